// The whole game-message dispatch: runs of records fed to it with quiet doubles.
// Record: byte kind; kind 0 = message {u16 id; u16 length; payload}, kind 1 = a character name
// arrives {u32 id}, kind 2 = a guild name arrives {u32 id}, kind 3 = the string table's next
// status {byte status; u32 missing id}.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "fuzz/client/FuzzFolder.h"
#include "tests/client/protocol/QuietDoubles.h"

using hx::test::NullNet;
using hx::test::QuietHost;
using hx::test::StepClock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();  // the message of the day and the user files are written here
  CHXO_Data gameData;
  NullNet net;
  StepClock clock;
  QuietHost host;
  CHXO_GameProtocol protocol(gameData, net, clock, host);
  host.protocol = &protocol;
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
  return 0;
}
