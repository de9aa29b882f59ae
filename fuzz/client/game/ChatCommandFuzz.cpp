// Typed lines and macro slots through the slash-command interpreter on recording doubles.
// Input: byte state (bit 0 game master, bit 1 a player target, bit 2 an NPC target, bit 3 a
// reply slot, bit 4 a spawn-point target), then records: byte op; even: a macro slot {byte slot;
// byte units; units as u16}; odd: a typed line {byte units; units as u16}.
// Aborts when a line reaches the engine's commands, or when administrator requests or raw
// messages go out without the game-master flag.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/ChatDoubles.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/Harness.h"

using namespace hx::test;

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

void Check(bool ok) {
  if (!ok) std::abort();
}

// One game for the whole run (making and ending a game costs far more than a run): each run
// starts it again from the state byte, on a new recording protocol with the call logs cleared.
struct ChatGame {
  ChatGame() : h(false), services(h.Services()), game(&services, &steps) {
    game.SetRequests(&req);
    game.SetInputSeams(&world, &world);
  }
  GameHarness h;
  GameServices services;
  RecordingSteps steps;
  RecordingRequests req;
  RecordingInputWorld world;
  CHXO_Game game;
  // Empties every call log. Done at the end of each run too: lines kept to the next run made
  // each run end with more allocations than frees, so libFuzzer ran it again under a leak scan.
  void ClearLogs() {
    h.Engine().ClearCalls();
    h.Ui().ClearCalls();
    h.Audio().ClearCalls();
    h.Perf().ClearCalls();
    steps.ClearCalls();
    req.ClearCalls();
    world.ClearCalls();
    h.Net().ClearSent();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ByteReader in(data, size);
  const uint8_t state = in.U8();
  if (!in.Ok()) return 0;
  static ChatGame* shared = new ChatGame();
  GameHarness& h = shared->h;
  CHXO_Game& game = shared->game;
  shared->ClearLogs();
  auto owned = std::make_unique<ChatRecordingProtocol>();
  ChatRecordingProtocol* protocol = owned.get();
  game.SetProtocol(std::move(owned));
  game.SetInWorld(1);  // a log-out in an earlier run left the world
  CHXO_Data& d = game.Data();
  d.ClearEntities(false);
  d.ClearChatNames();
  d.m_dwOwnCharId = 1;
  d.AddCharacter(1);
  game.Macros().LoadMacroFile(1);
  const bool gm = state & 1;
  if (gm)
    d.m_Own.flags |= 0x8000;
  else
    d.m_Own.flags &= ~0x8000u;
  if (state & 6) {
    CharacterRecord* r = d.AddCharacter(7);
    r->kind = kEntityKindCharacter;
    r->loadState = state & 2 ? 1 : 2;
    d.m_pTarget = r;
  } else if (state & 16) {
    EntityRecord* r = d.AddObject(0x50000009);
    r->kind = kEntityKindObject;
    r->loadState = 5;
    r->nameTag = -1;
    d.m_pTarget = r;
  }
  if (state & 8) d.m_nChatNameSelected = d.RememberChatName(u"Zed", 3);

  char16_t units[256];
  while (in.Remaining() > 0) {
    const uint8_t op = in.U8();
    const uint8_t slot = op % 2 == 0 ? in.U8() : 0;
    const uint8_t count = in.U8();
    uint32_t n = 0;
    for (; n < count && in.Remaining() >= 2; ++n) units[n] = static_cast<char16_t>(in.U16());
    if (!in.Ok()) break;
    if (op % 2 == 0)
      game.Macros().SetSlot(slot % 10, units, n);
    else
      game.PreprocessChatCommand(units, static_cast<int32_t>(n));
  }

  for (const std::string& c : h.Engine().Calls()) Check(!StartsWith(c, "ExecuteCommand"));
  if (!gm) {
    for (const std::string& c : protocol->chat.Calls()) Check(!StartsWith(c, "SendAdmin"));
    for (const std::string& c : protocol->Calls())
      Check(!StartsWith(c, "SendAdmin") && !StartsWith(c, "SendClanMemberListRequest"));
    Check(h.Net().Sent().empty());
  }
  shared->ClearLogs();
  protocol->ClearCalls();
  protocol->chat.ClearCalls();
  return 0;
}
