// The own character in the demo world, driven as a player with the mouse, the default keys and the
// chat line: with the follow camera, the troll picked with the nearest-NPC key, three left drags
// across the screen, the face-target key, then the forward key held: the character walks away from
// the viewer, its back toward the camera. The wave emote typed as a command: the own model waves and
// stands again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
const std::string kZones = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
// The default key that faces the target (F).
constexpr platform::UINT kFaceKey = 0x46;
constexpr float kTwoPi = 6.2831853f;

class OwnCharacterRunTest : public DemoDriveSuite<OwnCharacterRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

// What a frame showed of the own character, its target and the camera.
struct Seen {
  uint32_t target = 0;
  bool following = false, leftDown = false;
  int cursorX = -1;
  float x = 0, z = 0, facing = 0;
  float toTarget = 0;  // the facing that looks at the target
  OwnViewLine view;
  bool FacesTarget() const { return std::fabs(std::remainder(facing - toTarget, kTwoPi)) < 0.05f; }
};

Seen SeenOf(CHXO_Game& g) {
  Seen s;
  s.target = g.Data().m_pTarget ? g.Data().m_pTarget->id : 0;
  s.following = g.Engine().Camera().m_flags & CBRG_Camera::kFollow;
  s.leftDown = g.m_bLeftDown != 0;
  s.cursorX = g.m_nLastCursorX;
  float y = 0;
  g.OwnPose(&s.x, &y, &s.z, &s.facing);
  if (const EntityRecord* t = g.Data().m_pTarget) s.toTarget = std::atan2(-(t->x - s.x), t->z - s.z);
  s.view = OwnViewLineOf(g);
  return s;
}

TEST_F(OwnCharacterRunTest, ThreeLeftDragsThenFacingTheTargetAndWalkingShowTheCharactersBack) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  const uint32_t troll = CrowdMemberId(kZones, "troll");
  ASSERT_NE(troll, 0u);
  Seen now;
  NearestNpcPicker picker(troll);
  TimedWalk walk(1.5f);
  // Three drags, each 400 pixels to the right along the middle row, one move of 20 pixels a
  // frame as a hand moves: the game turns between the moves.
  constexpr int kFrom = 200, kTo = 600, kRow = 300, kStep = 20;
  int dragsLeft = 0, dragX = -1;
  const auto moveTo = [](platform::HWND w, int x, platform::WPARAM held) {
    platform::POINT cursor{x, kRow};
    platform::ClientToScreen(w, &cursor);
    platform::SetCursorPos(cursor.x, cursor.y);
    platform::PostMessageA(w, platform::WM_MOUSEMOVE, held, platform::MAKELPARAM(x, kRow));
  };
  const auto dragFrame = [&](platform::HWND w) {
    if (dragsLeft == 0) return;
    if (dragX < 0) {
      dragX = kFrom;
      moveTo(w, dragX, 0);
      platform::PostMessageA(w, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MAKELPARAM(dragX, kRow));
      return;
    }
    dragX = std::min(dragX + kStep, kTo);
    moveTo(w, dragX, platform::MK_LBUTTON);
    if (dragX < kTo) return;
    platform::PostMessageA(w, platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(dragX, kRow));
    dragX = -1;
    --dragsLeft;
  };

  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return now.z >= 280.0f; });
  // The world begins with the follow camera on.
  world.Add("targeted", [&] { return now.target == troll && now.following; },
            [&](const hx::drive::CHand&, platform::HWND) {
              picker.picking = false;
              dragsLeft = 3;
            });
  // The last drag's end taken in: the button up, the cursor at its end.
  world.Add("dragged", [&] { return dragsLeft == 0 && !now.leftDown && now.cursorX == kTo; },
            [&](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, kFaceKey); }, std::chrono::milliseconds(0));
  world.Add("faced", [&] { return now.FacesTarget(); },
            [&](const hx::drive::CHand&, platform::HWND w) { walk.Begin(w, now.x, now.z); }, std::chrono::milliseconds(0));
  world.Add("walked", [&] { return walk.Held(); },
            [&](const hx::drive::CHand&, platform::HWND w) { walk.End(w, now.x, now.z, now.view); },
            std::chrono::milliseconds(0));
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  PickAfterTheFirstWalk(steps, &picker.picking);
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "camera-behind-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::ServerOptions options = run.ServerOptions("camera-behind-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                if (g.m_bInWorld) {
                                  now = SeenOf(g);
                                  dragFrame(g.Window());
                                  walk.OnFrame(g);
                                  picker.OnFrame(g);
                                }
                                drive.OnFrame(g, frame);
                              }),
              0);
  }
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The forward key walked the character on, away from the viewer.
  walk.ExpectWalkedOnWithTheCameraBehind();
}

// The first walk's end lets go of the forward key; once the own model stands idle the wave emote is
// typed into the chat line; the zone echoes it, the model plays the wave and then stands again.
TEST_F(OwnCharacterRunTest, TheWaveCommandPlaysTheWaveOnTheOwnModelAndItStandsAgain) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  constexpr int32_t kWaveAction = 26;  // the wave emote (1) and 25
  int32_t action = -1;
  float z = 0;
  bool waved = false;
  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return z >= 280.0f; });
  world.Add("standing", [&] { return action >= 0 && action <= 2; },
            [&](const hx::drive::CHand&, platform::HWND w) { SayWithKeys(w, "/wave"); });
  world.Add("waving", [&] { return action == kWaveAction; }, nullptr, std::chrono::milliseconds(0));
  world.Add("waved", [&] { return waved && action >= 0 && action <= 2; }, nullptr, std::chrono::milliseconds(0));
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "world-moved") {
      step.settle = std::chrono::milliseconds(0);
      step.act = [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, false); };
    }
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "wave-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::ServerOptions options = run.ServerOptions("wave-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                ObjectHandle* own = g.m_bInWorld ? g.Models().OwnModel() : nullptr;
                                action = own ? g.Models().CurrentAction(own) : -1;
                                waved = waved || action == kWaveAction;
                                float x = 0, y = 0, heading = 0;
                                if (own) g.OwnPose(&x, &y, &z, &heading);
                                drive.OnFrame(g, frame);
                              }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  EXPECT_NE(rec.find("zone emote action=26"), std::string::npos) << rec;
}

}  // namespace
}  // namespace hx::test
