// The whole game-message dispatch: runs of records fed to it with quiet doubles.
// Record: byte kind; kind 0 = message {u16 id; u16 length; payload}, kind 1 = a character name
// arrives {u32 id}, kind 2 = a guild name arrives {u32 id}, kind 3 = the string table's next
// status {byte status; u32 missing id}.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "fuzz/client/FuzzFolder.h"
#include "tests/client/protocol/QuietDoubles.h"

using hx::test::NullNet;
using hx::test::QuietHost;
using hx::test::StepClock;

namespace {

// What the protocol works on, made anew for each run.
struct Neighbours {
  CHXO_Data gameData;
  NullNet net;
  StepClock clock;
  QuietHost host;
};

// The protocol lives for the whole process: a fresh one would make its held-message block
// (500 records of 1 KB) again in every run that holds a message. Each run starts from what a
// fresh protocol holds: new neighbours in the same place, the held and pending lists emptied
// and the protocol's own state and received bytes set back; the run's files go at its end.
class Dispatch {
 public:
  // The protocol only keeps references to its neighbours: they are made at each run's start.
  Dispatch() : m_Protocol(Get().gameData, Get().net, Get().clock, Get().host) {}

  CHXO_GameProtocol& Begin() {
    new (m_Storage) Neighbours();
    Get().host.protocol = &m_Protocol;
    CHXO_GameProtocol& p = m_Protocol;
    p.ResetForMainMenu();
    p.ForgetPendingOffer();
    p.m_bResyncClock = false;
    p.m_dwOwnServerTime = 0;
    p.m_OwnServerPos[0] = p.m_OwnServerPos[1] = p.m_OwnServerPos[2] = 0.0f;
    p.m_SelectedItem = SelectedItem{};
    p.m_dwLastJumpTick = 0;
    p.m_bJumped = false;
    std::memset(p.RecvMsg().payload, 0, kMaxMsgLength);
    p.RecvMsg().id = 0;
    p.RecvMsg().length = 0;
    return p;
  }

  QuietHost& Host() { return Get().host; }

  void End() {
    Get().~Neighbours();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
    platform::CreateDirectoryA("userdata");
    platform::ClearPathCache();
  }

 private:
  Neighbours& Get() { return *std::launder(reinterpret_cast<Neighbours*>(m_Storage)); }

  alignas(Neighbours) unsigned char m_Storage[sizeof(Neighbours)];
  CHXO_GameProtocol m_Protocol;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();  // the message of the day and the user files are written here
  static Dispatch* dispatch = new Dispatch();
  CHXO_GameProtocol& protocol = dispatch->Begin();
  QuietHost& host = dispatch->Host();
  platform::ByteReader in(data, size);
  while (in.Remaining() > 0) {
    const uint8_t kind = in.U8();
    if (kind % 4 == 0) {
      const uint16_t id = in.U16();
      const uint16_t length = in.U16();
      if (!in.Ok()) break;
      const size_t n = length < in.Remaining() ? length : in.Remaining();
      const size_t taken = n > kMaxMsgLength ? kMaxMsgLength : n;
      MsgHeader& m = protocol.RecvMsg();
      m.id = id;
      m.length = static_cast<uint16_t>(taken);
      in.Bytes(m.payload, taken);
      in.Skip(n - taken);
      protocol.DispatchGameMsg();
      protocol.HoldMessageForUnknownName();
    } else if (kind % 4 == 3) {
      host.status = in.U8();
      host.missing = in.U32();
    } else {
      const uint32_t id = in.U32();
      if (!in.Ok()) break;
      protocol.ReplayHeldMessages(id, kind % 4 == 1 ? 1 : 0);
    }
  }
  dispatch->End();
  return 0;
}
