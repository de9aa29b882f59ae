// Front-end messages from the world server: the first byte picks the message (character list,
// creation data followed by a walk through the creation pages, template data, OK to play), the
// rest is its payload; after creation data each further byte is one page action.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "client/game/Game.h"
#include "fuzz/client/FuzzFolder.h"

namespace {

// A network client that answers a log-out at once and takes every message sent.
class QuietNet final : public IHXO_Network {
 public:
  int Init(void*) override { return 0; }
  int Poll(MsgHeader& header) override {
    header.id = MSG_NET_DISCONNECTED;
    header.length = 0;
    return 1;
  }
  int Send(const MsgHeader&, int) override { return 0; }
  int32_t GetState() const override { return 0; }
  uint32_t GetLastError() const override { return 0; }
  int Disconnect() override { return 0; }
};

// Stands in for the lobby without any connection: the calls return 0 and the world list is null.
class QuietLobby final : public IHXO_Lobby {
 public:
  int Start() override { return 0; }
  int Login(const char*, const char*, const char*) override { return 0; }
  const WorldListEntry* WorldListOp(int) override { return nullptr; }
  int SelectWorld(uint16_t) override { return 0; }
  int EnterWorld(uint8_t) override { return 0; }
  int Logout() override { return 0; }
  uint32_t GetRoundTripTime() override { return 0; }
};

// Hands one message to the game, with the payload cut to kMaxMsgLength. The buffer is shared by
// all deliveries, so only the first m.length bytes belong to this message.
void Deliver(CHXO_Game& game, uint16_t id, const uint8_t* data, size_t size) {
  static uint8_t buffer[kMaxMsgLength];
  const size_t n = size < kMaxMsgLength ? size : kMaxMsgLength;
  if (n) std::memcpy(buffer, data, n);
  MsgHeader m;
  m.id = id;
  m.length = static_cast<uint16_t>(n);
  m.payload = buffer;
  game.OnMenuMessageNow(m);
}

}  // namespace

// The low two bits of the first byte pick the message: 5 & 3 = 1 gives creation data. The game is
// built on the first run that has input and then kept, so pages and choices left by one input are
// the starting point of the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  if (size < 1) return 0;
  static QuietNet net;
  static QuietLobby lobby;
  // Static because the game is given a pointer to it; being made before the game, it is also
  // destroyed after it.
  static GameServices services = [] {
    GameServices s;
    s.net = &net;
    return s;
  }();
  static std::unique_ptr<CHXO_Game> game = [] {
    auto g = std::make_unique<CHXO_Game>(&services);
    g->SetFrontEndServices(&lobby, nullptr, nullptr);
    return g;
  }();
  const uint8_t* payload = data + 1;
  const size_t length = size - 1;
  switch (data[0] & 3) {
    case 0: Deliver(*game, MSG_CHAR_LIST, payload, length); break;
    case 1: {
      // The payload is split at kNewCharDataSize: what lies before goes into the message, what
      // follows is page actions. A shorter payload therefore has no actions.
      const size_t creation = length < kNewCharDataSize ? length : kNewCharDataSize;
      Deliver(*game, MSG_NEW_CHAR_DATA, payload, creation);
      for (size_t i = creation; i < length; ++i) {
        const uint8_t action = payload[i];
        const int32_t value = action & 31;
        // The top three bits pick the action and the low five carry its value: 0x4A gives action 2
        // and value 10, so SelectCreationOption(2).
        switch (action >> 5) {
          case 0: game->ShowCharScreenPage(value % 10); break;
          case 1: game->ConfirmCharScreenPage(value & 1); break;
          // Subtracting 8 gives a range of -8 to 23, so negative options are tried too;
          // StepCreationChoice gets -4 to 27 in the same way.
          case 2: game->SelectCreationOption(value - 8); break;
          case 3: game->StepCreationSelection(value & 1); break;
          case 4: game->StepCreationAttribute(value % 7, value & 1); break;
          case 5: game->StepCreationChoice(value - 4); break;
          case 6: game->ApplyCreationPreset(value & 1); break;
          default: game->SetCreationChoice(value % 7); break;
        }
      }
      break;
    }
    case 2: Deliver(*game, MSG_TEMPLATE_DATA, payload, length); break;
    default: Deliver(*game, MSG_NET_ZONE_OK, payload, length); break;
  }
  uint32_t kind, value, param;
  // Empties the event queue, since the game outlives the run and events left here would be carried
  // into the next one. Take returns 0 as long as it delivers an event.
  while (game->EventQueue().Take(&kind, &value, &param) == 0) {
  }
  return 0;
}
