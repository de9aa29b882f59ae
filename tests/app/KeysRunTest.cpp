// Keys in the demo world, pressed as a player presses them: the jump key standing and walking
// (the zone gets the jump request, the own model rises and lands), tapped shorter than a frame
// while the model cross-fades, and tapped or held for one jump; Shift with F2 to F6, each let
// go at once (Shift let go after the key or before it), toggles its window and leaves the hot bar's page, F1 to F4 alone choose the page;
// the hostile key picks the nearest character when the friendly filters mark no side friendly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>
#include <map>
#include <string>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "engine/mesh/AnimModel.h"
#include "engine/mesh/ModelParts.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "foundation/Matrix.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr platform::UINT kJumpKey = 0x20;  // the default jump key (Space)
// The own model's actions from the take-off to the landing follow its walk and turn actions.
constexpr int32_t kFirstJumpAction = 9;

class KeysRunTest : public DemoDriveSuite<KeysRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

// The own character on one frame.
struct OwnFrame {
  int32_t action = -1;
  float x = 0, y = 0, z = 0;
  bool fading = false;   // the model cross-fades two clips
  float handY = 0;       // the height of the hand's slot, carried by the root the clips move
  int32_t handRow = -1;  // the screen row the hand's slot is drawn at (-1: not on screen)
};

// The own character as the frame of `g` shows it (nothing outside the world).
OwnFrame ReadOwnFrame(CHXO_Game& g) {
  OwnFrame f;
  ObjectHandle* own = g.m_bInWorld ? g.Models().OwnModel() : nullptr;
  if (!own) return f;
  f.action = g.Models().CurrentAction(own);
  float heading = 0;
  g.OwnPose(&f.x, &f.y, &f.z, &heading);
  const CBRG_CharBase* body = static_cast<CBRG_CharHandle*>(own->m_pObject)->m_pCharacter;
  f.fading = body && body->m_Blending != 0;
  CBRG_Matrix hand;
  int32_t column = 0, row = 0;
  if (body && body->m_pModel && body->m_pModel->m_pSlots && body->m_pModel->m_pSlots->GetSlotMatrix(0, &hand)) {
    f.handY = hand.GetRow(3).y;
    if (g.WorldToScreen(hand.GetRow(3), &column, &row)) f.handRow = row;
  }
  return f;
}

// The drive into the world: the first walk's step ends the walk (and does `afterWalk`, settled
// for `settle`), then the world's steps; the run against the demo zone with `frame` at every pass.
// Whether the drive reached its last step.
::testing::AssertionResult DriveKeys(ClientRun& run, hx::drive::CHand hand, WorldDrive& world, const std::string& prefix,
                                     std::chrono::milliseconds settle,
                                     std::function<void(const hx::drive::CHand&, platform::HWND)> afterWalk,
                                     std::function<void(CHXO_Game&)> frame) {
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "world-moved") {
      step.settle = settle;
      step.act = [afterWalk](const hx::drive::CHand& h, platform::HWND w) {
        platform::InjectKey(w, hx::drive::kForwardKey, false);
        if (afterWalk) afterWalk(h, w);
      };
    }
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, prefix,
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300)));
  hx::server::ServerOptions options = run.ServerOptions(prefix);
  options.zonesPath = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
  EXPECT_EQ(run.RunInWindow(options,
                            [&](CHXO_Game& g, int n) {
                              frame(g);
                              drive.OnFrame(g, n);
                            }),
            0);
  EXPECT_EQ(FaultLines(run.Logs()), "");
  return run.Reached(drive);
}

// The camera follows the character's place up and down, so the jump shows on screen through the
// drawn body: standing, the hand's slot rises up the screen and comes back once the model lands.
TEST_F(KeysRunTest, TheJumpKeyStandingAndWalkingSendsTheJumpAndTheModelRisesOnScreenAndLands) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  OwnFrame now;
  float gameTime = 0;
  float ground = 0, highest = 0;  // the feet before a jump, the highest they came in it
  float rise[2] = {};
  int32_t standingRow = -1, topRow = -1, landedRow = -1;  // the hand's screen row in the standing jump
  float lastJump = -1.0f;  // the game time of the last tap
  int phase = -1;          // the jump being watched: 0 standing, 1 walking
  platform::HWND window = nullptr;
  // A tap: down and up before the next frame.
  const auto tap = [&] {
    lastJump = gameTime;
    platform::InjectKey(window, kJumpKey, true);
    platform::InjectKey(window, kJumpKey, false);
  };
  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return now.z >= 280.0f; });
  const auto jump = [&](int which) {
    return [&, which](const hx::drive::CHand&, platform::HWND) {
      ground = highest = now.y;
      if (which == 0) standingRow = topRow = now.handRow;
      phase = which;
      tap();
    };
  };
  const auto landed = [&](int which) {
    return [&, which] { return phase == which && highest > ground + 20.0f && now.y < highest - 1.0f && now.action >= 0 && now.action < kFirstJumpAction; };
  };
  // The model jumps at most once in three seconds of game time, counted from one second before
  // it starts.
  world.Add("standing", [&] { return now.action >= 0 && now.action <= 2 && gameTime > lastJump + 3.1f; }, jump(0));
  world.Add("jumped", landed(0), [&](const hx::drive::CHand&, platform::HWND w) {
    rise[0] = highest - ground;
    landedRow = now.handRow;
    platform::InjectKey(w, hx::drive::kForwardKey, true);
  });
  world.Add("walking", [&] { return (now.action == 3 || now.action == 5) && gameTime > lastJump + 3.1f; }, jump(1));
  world.Add("jumped-walking", landed(1), [&](const hx::drive::CHand&, platform::HWND w) {
    rise[1] = highest - ground;
    platform::InjectKey(w, hx::drive::kForwardKey, false);
  });
  ASSERT_TRUE(DriveKeys(run, std::move(hand), world, "jump-", std::chrono::milliseconds(0), nullptr, [&](CHXO_Game& g) {
    window = g.Window();
    gameTime = g.Engine().FrameTimer().m_GameTime;
    now = ReadOwnFrame(g);
    if (phase >= 0) highest = std::max(highest, now.y);
    if (phase == 0 && now.handRow >= 0 && topRow >= 0) topRow = std::min(topRow, now.handRow);
  }));
  // One request a tap, each tap jumped.
  EXPECT_EQ(Count(run.Record(), "zone message id=0xC00A "), 2u) << run.Record();
  EXPECT_GT(rise[0], 20.0f);
  EXPECT_GT(rise[1], 20.0f);
  // On screen: up by a visible amount, and back where it stood once landed.
  ASSERT_GE(standingRow, 0);
  EXPECT_GE(standingRow - topRow, 15) << "standing at row " << standingRow << ", highest at " << topRow;
  EXPECT_NEAR(landedRow, standingRow, 2);
}

// A tap of the jump key: let go in the same batch of events as the press, or in a later batch
// before the next frame.
struct JumpTapCase {
  const char* name;
  bool releaseInLaterBatch;
};
const JumpTapCase kJumpTapCases[] = {{"same-batch", false}, {"later-batch", true}};

// The own model cross-fades from the walk to standing once the walk stops (for 0.3 s, and a frame
// steps the game's time by 0.075 s at most): a tap in the frame after the fade began is still in
// it, where the model takes no input. The tap jumps all the same, once, and the zone hears of it
// once.
TEST_F(KeysRunTest, ASpaceTapShorterThanAFrameWhileTheModelCrossFadesJumpsOnceAndTheZoneHearsOfItOnce) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  OwnFrame now;
  float gameTime = 0, lastJump = -1.0f;
  float ground = 0;  // the feet at the last tap
  int armed = -1;    // the case whose tap waits for the fade
  int watched = -1;  // the case whose jump is watched
  int tapping = -1;  // the case whose key is down, its release for a later batch
  uint32_t pressFrame = 0;
  std::vector<bool> inFade(std::size(kJumpTapCases)), sameFrame(std::size(kJumpTapCases));
  std::vector<float> rise(std::size(kJumpTapCases));
  platform::HWND window = nullptr;
  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return now.z >= 280.0f; });
  for (size_t i = 0; i < std::size(kJumpTapCases); ++i) {
    const std::string name = kJumpTapCases[i].name;
    // Standing, three seconds of game time after the last jump (the model jumps once in three).
    world.Add(name + "-standing", [&] { return now.action >= 0 && now.action <= 2 && !now.fading && gameTime > lastJump + 3.1f; },
              [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, true); });
    world.Add(name + "-walking", [&] { return now.action == 3 || now.action == 5; },
              [&, i](const hx::drive::CHand&, platform::HWND w) {
                platform::InjectKey(w, hx::drive::kForwardKey, false);
                armed = static_cast<int>(i);
              });
    world.Add(name + "-jumped", [&, i] {
      return watched == static_cast<int>(i) && tapping < 0 && rise[i] > 20.0f && now.y < ground + rise[i] - 1.0f &&
             now.action >= 0 && now.action < kFirstJumpAction;
    }, nullptr, std::chrono::milliseconds(0));
  }
  ASSERT_TRUE(DriveKeys(run, std::move(hand), world, "jump-tap-", std::chrono::milliseconds(0), nullptr, [&](CHXO_Game& g) {
    window = g.Window();
    gameTime = g.Engine().FrameTimer().m_GameTime;
    const uint32_t drawn = g.Engine().FrameTimer().m_FrameCount;
    now = ReadOwnFrame(g);
    if (tapping >= 0) {
      // The release in the next batch: the key's messages went through, no frame since.
      sameFrame[static_cast<size_t>(tapping)] = drawn == pressFrame;
      platform::InjectKey(window, kJumpKey, false);
      tapping = -1;
    } else if (armed >= 0 && now.fading) {
      const size_t i = static_cast<size_t>(armed);
      inFade[i] = true;
      watched = armed;
      ground = now.y;
      lastJump = gameTime;
      pressFrame = drawn;
      platform::InjectKey(window, kJumpKey, true);
      if (kJumpTapCases[i].releaseInLaterBatch) {
        tapping = armed;
      } else {
        sameFrame[i] = true;
        platform::InjectKey(window, kJumpKey, false);
      }
      armed = -1;
    }
    if (watched >= 0) rise[static_cast<size_t>(watched)] = std::max(rise[static_cast<size_t>(watched)], now.y - ground);
  }));
  for (size_t i = 0; i < std::size(kJumpTapCases); ++i) {
    EXPECT_TRUE(inFade[i]) << kJumpTapCases[i].name;
    EXPECT_TRUE(sameFrame[i]) << kJumpTapCases[i].name;
    EXPECT_GT(rise[i], 20.0f) << kJumpTapCases[i].name;
  }
  // One request a tap: the zone hears of each jump once.
  EXPECT_EQ(Count(run.Record(), "zone message id=0xC00A "), std::size(kJumpTapCases)) << run.Record();
}

// A press of the jump key: a tap let go in the same batch of events, or a hold kept down until the
// model has landed and its gap between two jumps (three seconds of game time) is over.
struct JumpPressCase {
  const char* name;
  bool hold;
};
const JumpPressCase kJumpPressCases[] = {{"tap", false}, {"hold", true}};

// Rises and falls of a value against its start, with hysteresis: off once it is more than `off`
// above the start, down again once less than `on` above it.
struct Hops {
  Hops(float offAbove, float onBelow) : off(offAbove), on(onBelow) {}
  float off, on;
  bool up = false;
  int leaves = 0, landings = 0;
  std::string seen;  // the values above the start, frame by frame
  void Add(float above) {
    seen += " " + std::to_string(static_cast<int>(std::lround(above)));
    if (!up && above > off) {
      up = true;
      ++leaves;
    } else if (up && above < on) {
      up = false;
      ++landings;
    }
  }
};

// One press, one jump: the drawn body (the hand's slot, carried by the root that the clips lift on
// top of the model's place) leaves the ground once and lands once in the five seconds of game time
// after the press, in the world (units above its height at the press; the body is 100 high) and
// on the screen (rows up from its row at the press), the held key starting no second jump; the
// zone hears of each press once.
TEST_F(KeysRunTest, OnePressOfTheJumpKeyTappedOrHeldLiftsTheDrawnBodyOffTheGroundOnceAndTheZoneHearsOfItOnce) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  OwnFrame now;
  float gameTime = 0, pressTime = -10.0f;
  float groundY = 0;     // the hand's height at the press
  int32_t groundRow = -1;  // its screen row at the press
  int watched = -1;                  // the case whose jump is watched
  bool holding = false;
  std::vector<Hops> inWorld(std::size(kJumpPressCases), Hops(10.0f, 3.0f));
  std::vector<Hops> onScreen(std::size(kJumpPressCases), Hops(10.0f, 3.0f));
  platform::HWND window = nullptr;
  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return now.z >= 280.0f; });
  const auto standing = [&] { return now.action >= 0 && now.action <= 2 && !now.fading; };
  for (size_t i = 0; i < std::size(kJumpPressCases); ++i) {
    const std::string name = kJumpPressCases[i].name;
    world.Add(name + "-standing", [&] { return watched < 0 && standing() && now.handRow >= 0 && gameTime > pressTime + 3.1f; },
              [&, i](const hx::drive::CHand&, platform::HWND w) {
                watched = static_cast<int>(i);
                groundY = now.handY;
                groundRow = now.handRow;
                pressTime = gameTime;
                platform::InjectKey(w, kJumpKey, true);
                if (kJumpPressCases[i].hold) holding = true;
                else platform::InjectKey(w, kJumpKey, false);
              });
    world.Add(name + "-over",
              [&, i] { return watched == static_cast<int>(i) && !holding && standing() && gameTime > pressTime + 5.0f; },
              [&](const hx::drive::CHand&, platform::HWND) { watched = -1; }, std::chrono::milliseconds(0));
  }
  ASSERT_TRUE(DriveKeys(run, std::move(hand), world, "jump-once-", std::chrono::milliseconds(0), nullptr, [&](CHXO_Game& g) {
    window = g.Window();
    gameTime = g.Engine().FrameTimer().m_GameTime;
    now = ReadOwnFrame(g);
    if (watched < 0) return;
    const size_t i = static_cast<size_t>(watched);
    inWorld[i].Add(now.handY - groundY);
    if (now.handRow >= 0) onScreen[i].Add(static_cast<float>(groundRow - now.handRow));
    // The held key goes up once the model stands again past its gap between two jumps.
    if (holding && standing() && gameTime > pressTime + 3.5f) {
      platform::InjectKey(window, kJumpKey, false);
      holding = false;
    }
  }));
  for (size_t i = 0; i < std::size(kJumpPressCases); ++i) {
    for (const Hops* hops : {&inWorld[i], &onScreen[i]}) {
      const char* where = hops == &inWorld[i] ? " in the world:" : " on the screen:";
      EXPECT_EQ(hops->leaves, 1) << kJumpPressCases[i].name << where << hops->seen;
      EXPECT_EQ(hops->landings, 1) << kJumpPressCases[i].name << where << hops->seen;
    }
  }
  // One request a press.
  EXPECT_EQ(Count(run.Record(), "zone message id=0xC00A "), std::size(kJumpPressCases)) << run.Record();
}

// The windows the fixed Shift+F-keys toggle, and the hot bar's page, as one frame shows them.
struct KeyWindows {
  bool hotBar = false, panel = false, radar = false, system = false, chat = false;
  uint32_t page = 0;
  bool shown = false;
};

KeyWindows KeyWindowsOf(CHXO_Game& g) {
  KeyWindows k;
  CHXO_UIEventType* ui = g.UIEventIfAny();
  if (!ui || !g.m_bInWorld) return k;
  k.shown = true;
  k.hotBar = ui->IsWindowFlagSet(UIWIN_HOTBAR);
  k.panel = ui->IsKeyWindowOpen(kWinPanel0) != 0;
  k.radar = ui->IsKeyWindowOpen(kWinRadar) != 0;
  k.system = ui->IsKeyWindowOpen(kWinSystemMsg) != 0;
  k.chat = ui->IsKeyWindowOpen(kWinChat) != 0;
  k.page = ui->GetHotbarGroup();
  return k;
}

// A key of the table: with Shift or alone, the window it toggles (none: a page key) and the page
// the hot bar shows after it; `shiftFirst`: Shift let go before the key, as xdotool's
// "key shift+F2" does.
struct KeyCase {
  const char* name;
  platform::UINT key;
  bool shift;
  bool KeyWindows::*window;
  uint32_t page;
  bool shiftFirst = false;
};

const KeyCase kKeyCases[] = {
    {"F2", platform::VK_F1 + 1, false, nullptr, 1},
    {"Shift-F2", platform::VK_F1 + 1, true, &KeyWindows::hotBar, 1},
    {"Shift-F2-again", platform::VK_F1 + 1, true, &KeyWindows::hotBar, 1},
    {"Shift-F3", platform::VK_F1 + 2, true, &KeyWindows::panel, 1},
    {"Shift-F3-again", platform::VK_F1 + 2, true, &KeyWindows::panel, 1},
    {"Shift-F4", platform::VK_F1 + 3, true, &KeyWindows::radar, 1},
    {"Shift-F4-again", platform::VK_F1 + 3, true, &KeyWindows::radar, 1},
    {"Shift-F5", platform::VK_F1 + 4, true, &KeyWindows::system, 1},
    {"Shift-F5-again", platform::VK_F1 + 4, true, &KeyWindows::system, 1},
    {"Shift-F6", platform::VK_F1 + 5, true, &KeyWindows::chat, 1},
    {"Shift-F6-again", platform::VK_F1 + 5, true, &KeyWindows::chat, 1},
    {"Shift-F2-Shift-up-first", platform::VK_F1 + 1, true, &KeyWindows::hotBar, 1, true},
    {"Shift-F2-Shift-up-first-again", platform::VK_F1 + 1, true, &KeyWindows::hotBar, 1, true},
    {"Shift-F5-Shift-up-first", platform::VK_F1 + 4, true, &KeyWindows::system, 1, true},
    {"Shift-F5-Shift-up-first-again", platform::VK_F1 + 4, true, &KeyWindows::system, 1, true},
    {"F3", platform::VK_F1 + 2, false, nullptr, 2},
    {"F4", platform::VK_F1 + 3, false, nullptr, 3},
    {"F1", platform::VK_F1, false, nullptr, 0},
};

TEST_F(KeysRunTest, ShiftWithF2ToF6LetGoAtOnceTogglesItsWindowAndF1ToF4AloneChooseTheHotBarPage) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  KeyWindows now, before;
  std::vector<KeyWindows> after(std::size(kKeyCases));
  int panelFrames = 0;  // frames drawn since the lag window opened
  std::vector<uint32_t> panelShot;
  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return now.shown && now.hotBar; });
  const auto press = [&](size_t i) {
    return [&, i](const hx::drive::CHand&, platform::HWND w) {
      before = now;
      // Down and up before the next frame, Shift let go right after the F-key or right before it.
      const KeyCase& c = kKeyCases[i];
      if (c.shift) platform::InjectKey(w, platform::VK_LSHIFT, true);
      platform::InjectKey(w, c.key, true);
      if (c.shiftFirst) platform::InjectKey(w, platform::VK_LSHIFT, false);
      platform::InjectKey(w, c.key, false);
      if (c.shift && !c.shiftFirst) platform::InjectKey(w, platform::VK_LSHIFT, false);
    };
  };
  for (size_t i = 0; i < std::size(kKeyCases); ++i) {
    const KeyCase& c = kKeyCases[i];
    // The first key goes once the world shows; each later one once the key before it acted.
    world.Add(c.name, [&, i] {
      const KeyCase& k = kKeyCases[i];
      const bool acted = k.window ? now.*k.window != before.*k.window : now.page == k.page;
      if (acted) after[i] = now;
      return acted;
    }, i + 1 < std::size(kKeyCases) ? std::function<void(const hx::drive::CHand&, platform::HWND)>(press(i + 1)) : nullptr,
              std::chrono::milliseconds(300));
  }
  ASSERT_TRUE(DriveKeys(run, std::move(hand), world, "shift-keys-", std::chrono::milliseconds(500), press(0), [&](CHXO_Game& g) {
    now = KeyWindowsOf(g);
    panelFrames = now.panel ? panelFrames + 1 : 0;
    // A few frames after it opened, the window is on the screen.
    if (panelFrames == 3 && panelShot.empty()) run.SaveScreenshot(g, "shift-keys-lag-window.png", &panelShot);
  }));
  for (size_t i = 0; i < std::size(kKeyCases); ++i) EXPECT_EQ(after[i].page, kKeyCases[i].page) << kKeyCases[i].name;
  // The lag window Shift+F3 opened shows its light, green on the local servers' short round trip.
  ASSERT_EQ(panelShot.size(), 800u * 600u);
  const uint32_t light = panelShot[249 * 800 + 729];
  const int r = light >> 16 & 0xFF, gr = light >> 8 & 0xFF, b = light & 0xFF;
  EXPECT_GT(gr, r + 60) << std::hex << light;
  EXPECT_GT(gr, b + 60) << std::hex << light;
}

// The nearest living character other than the own one.
struct Nearest {
  uint32_t id = 0;
};

Nearest NearestCharacterOf(CHXO_Game& g) {
  Nearest n;
  float x = 0, y = 0, z = 0, heading = 0, best = 0;
  if (!g.m_bInWorld || !g.OwnPose(&x, &y, &z, &heading)) return n;
  for (CharacterRecord* r = g.Data().FirstCharacter(); r; r = g.Data().NextCharacter()) {
    if (r->id == g.Data().m_dwOwnCharId || r->removalPending || r->pose == 1 || !r->handle) continue;
    const float d = (r->x - x) * (r->x - x) + (r->y - y) * (r->y - y) + (r->z - z) * (r->z - z);
    if (n.id != 0 && d >= best) continue;
    best = d;
    n.id = r->id;
  }
  return n;
}

TEST_F(KeysRunTest, TheHostileKeyWithTheDefaultFriendlyFiltersPicksTheNearestCharacterAndOnToAVillagerOnNoSide) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  constexpr platform::UINT kHostileKey = platform::VK_F1 + 9;  // the default F10
  const uint32_t troll = CrowdMemberId(HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt", "troll");
  ASSERT_NE(troll, 0u);
  uint32_t target = 0, picked = 0, villager = 0;
  bool targetIsVillager = false;
  int presses = 0;
  uint32_t pressFrame = 0;
  Nearest nearest, atPick;
  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return nearest.id != 0; });
  world.Add("hostile", [&] {
    if (target != 0 && picked == 0) {
      picked = target;
      atPick = nearest;
    }
    return picked != 0;
  }, nullptr, std::chrono::milliseconds(0));
  // Pressed on, the key cycles outward through the characters until it comes to a villager.
  world.Add("villager", [&] {
    if (targetIsVillager && villager == 0) villager = target;
    return villager != 0;
  }, nullptr, std::chrono::milliseconds(0));
  const auto press = [kHostileKey](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, kHostileKey); };
  ASSERT_TRUE(DriveKeys(run, std::move(hand), world, "hostile-key-", std::chrono::milliseconds(500), press, [&](CHXO_Game& g) {
    nearest = NearestCharacterOf(g);
    const EntityRecord* t = g.m_bInWorld ? g.Data().m_pTarget : nullptr;
    target = t ? t->id : 0;
    const CharacterRecord* c = t ? g.Data().FindCharacter(t->id) : nullptr;
    targetIsVillager = c && c->loadState == 2 && c->flagType == 0 && c->id != troll;
    // After the first pick, once more every second drawn frame until a villager.
    const uint32_t drawn = g.Engine().FrameTimer().m_FrameCount;
    if (picked != 0 && !targetIsVillager && presses < 8 && drawn >= pressFrame + 2) {
      pressFrame = drawn;
      ++presses;
      platform::InjectKey(g.Window(), kHostileKey, true);
      platform::InjectKey(g.Window(), kHostileKey, false);
    }
  }));
  // The first press took the nearest living character (player or not); pressing on reached a
  // villager, whom the zone puts on no side, so the default filters count it hostile.
  EXPECT_EQ(picked, atPick.id);
  EXPECT_NE(villager, 0u);
}

}  // namespace
}  // namespace hx::test
