// The own character in the demo world, driven as a player with the mouse, the default keys and the
// chat line: with the follow camera, the troll picked with the nearest-NPC key, three left drags
// across the screen, the face-target key, then the forward key held: the character walks away from
// the viewer, its back toward the camera. A drag with the follow camera turns the view by its
// pixels and holds it while the button is held; a long drag released over a window of the head-up
// display swings back behind the character all the same. The emotes the README names, typed as
// commands and chosen on the menu: the own model plays each and stands again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>
#include <string>

#include "client/data/Data.h"
#include "client/game/Emotes.h"
#include "client/game/Game.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "engine/world/SceneNode.h"
#include "foundation/Matrix.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/common/TempDir.h"
#include "tests/tools/DemoScreenChecks.h"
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

// A move of the hand to a window point with the buttons `held`: the cursor goes there, then the
// message arrives.
void MoveHandTo(platform::HWND w, int x, int y, platform::WPARAM held) {
  platform::POINT cursor{x, y};
  platform::ClientToScreen(w, &cursor);
  platform::SetCursorPos(cursor.x, cursor.y);
  platform::PostMessageA(w, platform::WM_MOUSEMOVE, held, platform::MAKELPARAM(x, y));
}

// What a frame showed of the follow camera, the buttons and the own character.
struct CameraSeen {
  bool following = false, leftDown = false, dragging = false;
  int cursorX = -1;
  float yaw = 0, facing = 0, x = 0, z = 0;
  OwnViewLine view;
  void Read(CHXO_Game& g) {
    following = g.Engine().Camera().m_flags & CBRG_Camera::kFollow;
    leftDown = g.m_bLeftDown != 0;
    dragging = g.m_bDragging != 0;
    cursorX = g.m_nLastCursorX;
    yaw = g.Engine().Camera().m_yaw;
    float y = 0;
    g.OwnPose(&x, &y, &z, &facing);
    view = OwnViewLineOf(g);
  }
  // The camera stands behind the character, looking its way.
  bool Behind() const { return std::fabs(std::remainder(yaw - facing, kTwoPi)) < 0.02f && view.Behind(); }
};

// The drive played against the demo zones; each frame in the world the camera is read, then
// `inWorld` runs.
int RunReadingTheCamera(ClientRun& run, const std::string& prefix, hx::drive::CDrive& drive, CameraSeen& now,
                        const std::function<void(CHXO_Game&)>& inWorld) {
  hx::server::ServerOptions options = run.ServerOptions(prefix);
  options.zonesPath = kZones;
  return run.RunInWindow(options, [&](CHXO_Game& g, int frame) {
    if (g.m_bInWorld) {
      now.Read(g);
      inWorld(g);
    }
    drive.OnFrame(g, frame);
  });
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
  const auto moveTo = [](platform::HWND w, int x, platform::WPARAM held) { MoveHandTo(w, x, kRow, held); };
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

// What a drawn frame showed of the camera, the troll and the guard: whether the camera stood
// inside the troll's box and how far behind its back, whether the troll's model and its name were
// drawn, whether the guard's model was.
struct BodyAtCamera {
  bool inside = false, drawn = false, named = false, guardModelled = false, guardDrawn = false;
  float behind = 0;
};
// Past the near reach the game hides a body within (twice the near distance, 5 units), with room
// for the frame's own step.
constexpr float kPastTheReach = 15.0f;

// A zone whose troll stands where the camera behind the entering character is placed, its back to
// the character (the camera stands 200 units behind, looking north along the entry's facing); a
// guard stands ahead and to the right of the character, in view and off the line of sight.
constexpr const char* kTrollAtTheCamera =
    "zone 1 entry 100 100\n"
    "npc troll type 4 name 5904 at 100 -100 facing 0\n"
    "npc halvard type 3 name 5903 at 180 220 facing 90\n";
// The default key that walks backwards (S).
constexpr platform::UINT kBackKey = 0x53;

// The character enters with the troll standing around the camera, picks it with the nearest-NPC
// key, and the backward key walks it on until the camera has left the troll's body well behind.
// While the camera stands inside the body the troll is drawn neither as a model nor as a name;
// once the camera stands behind it, past the near reach, the troll on the line of sight to the
// character is drawn and named; the guard off the line of sight is drawn in every frame.
TEST_F(OwnCharacterRunTest, ATrollAroundTheCameraIsNeitherDrawnNorNamedOnTheLineAheadOfItIsBothAndAGuardInViewStaysDrawn) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  TempDir folder;
  const std::string zones = folder.Write("zones.txt", kTrollAtTheCamera);
  const uint32_t troll = CrowdMemberId(zones, "troll"), guard = CrowdMemberId(zones, "halvard");
  ASSERT_NE(troll, 0u);
  ASSERT_NE(guard, 0u);
  float z = 0;
  // How far the camera stands behind the troll's back, along the character's facing.
  float cameraBehind = 0;
  bool reading = false;
  DrawnState<BodyAtCamera> drawnState;
  int frames = 0, insideFrames = 0, shownInside = 0, aheadFrames = 0, hiddenAhead = 0, guardSeen = 0, guardHidden = 0;
  uint32_t lastDrawn = 0;

  NearestNpcPicker picker(troll);
  WorldDrive world(run, true);
  uint32_t target = 0;
  // The troll picked with the nearest-NPC key before the walk, so its name is shown; then the backward key held until the camera stands well behind the troll.
  world.Add("targeted", [&] { return target == troll; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              picker.picking = false;
              platform::InjectKey(w, kBackKey, true);
            },
            std::chrono::milliseconds(0));
  world.Add("camera-past", [&] { return cameraBehind > 150.0f; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, kBackKey, false);
              reading = false;
            },
            std::chrono::milliseconds(0));
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps) {
    if (step.screen == "world") {
      // The entry picks the nearest non-player character instead of walking.
      step.act = [&](const hx::drive::CHand&, platform::HWND) { picker.picking = true; };
      step.holds = nullptr;
    }
    if (step.screen == "world-moved") {
      step.settle = std::chrono::milliseconds(0);
      step.act = nullptr;
    }
  }
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "body-at-camera-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::ServerOptions options = run.ServerOptions("body-at-camera-");
    options.zonesPath = zones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                if (g.m_bInWorld) {
                                  float x = 0, y = 0, facing = 0;
                                  g.OwnPose(&x, &y, &z, &facing);
                                  target = g.Data().m_pTarget ? g.Data().m_pTarget->id : 0;
                                  picker.OnFrame(g);
                                  BodyAtCamera body;
                                  const CBRG_Vector3 camera = g.Engine().Camera().m_world.GetRow(3);
                                  CharacterRecord* r = g.Data().FindCharacter(troll);
                                  CBRG_Vector3 centre;
                                  CBRG_Matrix boxWorld, toBox;
                                  if (r && r->handle && r->handle->m_pObject && g.GetEntityCenterMatrix(r->handle, &centre, &boxWorld)) {
                                    auto* model = static_cast<CBRG_CharHandle*>(r->handle->m_pObject);
                                    const float* box = model->m_pCharacter->GetBoundingBox();
                                    boxWorld.Inverse(&toBox);
                                    CBRG_Vector3 local;
                                    TransformPoint(&local, toBox, camera);
                                    body.inside = std::fabs(local.x) <= box[3] && std::fabs(local.y) <= box[4] && std::fabs(local.z) <= box[5];
                                    body.drawn = (model->m_Node.m_Flags & kNodeHidden) == 0;
                                    body.named = r->nameTag >= 0 || r->nameTag2 >= 0;
                                    cameraBehind = -local.z - box[5];
                                    body.behind = cameraBehind;
                                    // From the first frame the troll is modelled until the walk ends.
                                    reading = reading || frames == 0;
                                  }
                                  body.guardModelled = false;
                                  if (CharacterRecord* h = g.Data().FindCharacter(guard); h && h->handle && h->handle->m_pObject) {
                                    body.guardModelled = true;
                                    body.guardDrawn = (static_cast<CBRG_CharHandle*>(h->handle->m_pObject)->m_Node.m_Flags & kNodeHidden) == 0;
                                  }
                                  drawnState.Pass(g, body);
                                  const uint32_t drawn = g.Engine().FrameTimer().m_FrameCount;
                                  if (reading && drawn != lastDrawn && drawnState.Drawn()) {
                                    std::vector<uint32_t> argb;
                                    const uint32_t width = run.SaveScreenshot(g, "", &argb).first;
                                    ++frames;
                                    const BodyAtCamera& shown = *drawnState.Drawn();
                                    guardSeen += shown.guardModelled ? 1 : 0;
                                    guardHidden += shown.guardModelled && !shown.guardDrawn ? 1 : 0;
                                    if (shown.inside) {
                                      ++insideFrames;
                                      if ((shown.drawn || shown.named) && shownInside++ == 0)
                                        hx::drive::SavePixels(kShots + "/body-at-camera-inside.png", width, argb);
                                    } else if (shown.behind > kPastTheReach) {
                                      ++aheadFrames;
                                      if (!(shown.drawn && shown.named) && hiddenAhead++ == 0)
                                        hx::drive::SavePixels(kShots + "/body-at-camera-ahead-hidden.png", width, argb);
                                    }
                                  }
                                  lastDrawn = drawn;
                                }
                                drive.OnFrame(g, frame);
                              }),
              0);
  }
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  EXPECT_GT(frames, 0);
  // The camera stood inside the body for frames of the run.
  EXPECT_GT(insideFrames, 0);
  EXPECT_GT(aheadFrames, 0);
  EXPECT_EQ(hiddenAhead, 0) << "of " << aheadFrames << " frames with the troll ahead; the first: " << kShots
                            << "/body-at-camera-ahead-hidden.png";
  EXPECT_EQ(shownInside, 0) << "of " << insideFrames << " frames inside; the first: " << kShots << "/body-at-camera-inside.png";
  EXPECT_GT(guardSeen, 0);
  EXPECT_EQ(guardHidden, 0) << "of " << guardSeen << " frames";
}

// A left drag with the follow camera on, held at its end for a second: each pixel of the drag
// turns the camera by 0.004363323 rad the other way and it stays turned while the button is held;
// once the button is up the camera swings back behind the character.
TEST_F(OwnCharacterRunTest, AFollowCameraDragTurnsTheViewByItsPixelsStaysWhileHeldAndSwingsBackBehindOnceReleased) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  constexpr int kFrom = 300, kTo = 500, kRow = 300, kStep = 10;
  constexpr float kPerPixel = -0.004363323f, kHeld = 1.0f;
  CameraSeen now;
  float pressedYaw = 0, draggedYaw = 0, heldYaw = 0, held = 0;
  int dragX = -1;
  enum { kIdle, kPress, kMoving, kHolding, kReleased } phase = kIdle;
  const auto moveTo = [](platform::HWND w, int x, platform::WPARAM held) { MoveHandTo(w, x, kRow, held); };
  // One move of the hand a frame; the press and the end are read once the game took them in.
  const auto dragFrame = [&](CHXO_Game& g) {
    const platform::HWND w = g.Window();
    switch (phase) {
      case kPress:
        if (dragX < 0) {
          dragX = kFrom;
          moveTo(w, dragX, 0);
          platform::PostMessageA(w, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MAKELPARAM(dragX, kRow));
        } else if (now.leftDown) {
          pressedYaw = now.yaw;
          phase = kMoving;
        }
        return;
      case kMoving:
        if (dragX < kTo) {
          dragX += kStep;
          moveTo(w, dragX, platform::MK_LBUTTON);
        } else if (now.cursorX == kTo) {
          draggedYaw = now.yaw;
          phase = kHolding;
        }
        return;
      case kHolding: held += g.Engine().FrameTimer().m_Step; return;
      default: return;
    }
  };

  WorldDrive world(run, true);
  world.Add("behind", [&] { return now.following && now.Behind(); },
            [&](const hx::drive::CHand&, platform::HWND) { phase = kPress; });
  world.Add("drag-held", [&] { return phase == kHolding && held >= kHeld; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              heldYaw = now.yaw;
              platform::PostMessageA(w, platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(dragX, kRow));
              phase = kReleased;
            },
            std::chrono::milliseconds(0));
  world.Add("behind-again", [&] { return !now.leftDown && now.following && now.Behind(); }, nullptr);
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "follow-drag-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  EXPECT_EQ(RunReadingTheCamera(run, "follow-drag-", drive, now, dragFrame), 0);
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  const float turn = kPerPixel * static_cast<float>(kTo - kFrom);
  EXPECT_NEAR(std::remainder(draggedYaw - pressedYaw, kTwoPi), turn, 0.02f);
  EXPECT_NEAR(std::remainder(heldYaw - pressedYaw, kTwoPi), turn, 0.02f);
  // The held view shows the turn: the world between the head-up display's edges changed, far
  // more than between the view before the drag and the one behind the character again. A probe
  // counts when a channel moved by more than 40: the swaying grass and the walkers change many
  // pixels a little between any two frames.
  const auto changed = [&drive](const std::string& a, const std::string& b) {
    const DemoPixels before = ShotOf(drive, a), after = ShotOf(drive, b);
    int n = 0;
    for (int py = 100; py < 440; py += 4)
      for (int px = 150; px < 650; px += 4) n += ChannelDistance(before.At(px, py), after.At(px, py)) > 40;
    return n;  // of 10625 probes
  };
  const int turned = changed("behind", "drag-held"), back = changed("behind", "behind-again");
  EXPECT_GT(turned, 3000);
  EXPECT_GT(turned, 2 * back);
}

// The newcomer's long drag with the follow camera on: pressed at (200, 250), moved to (680, 250)
// 20 pixels a frame and released there, over the lag window of the head-up display, which takes
// the release. Four seconds on the camera stands behind the character again; the face key (no
// target) and the forward key walk it away from the viewer; mouse-look off keeps the view behind
// it and mouse-look on again brings the camera back behind it.
TEST_F(OwnCharacterRunTest, ALongDragReleasedOverAWindowSwingsBackBehindAndStaysBehindThroughMouseLookOffAndOn) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  constexpr int kFrom = 200, kTo = 680, kRow = 250, kStep = 20;
  constexpr platform::UINT kMouseLookKey = 0x4D;
  constexpr float kWait = 4.0f, kMouseLookWait = 2.0f;
  CameraSeen now;
  struct Look {
    bool taken = false, following = false, dragging = false, behind = false;
    float apart = 0;
    OwnViewLine view;
  };
  const auto lookNow = [&now] {
    return Look{true, now.following, now.dragging, now.Behind(), std::remainder(now.yaw - now.facing, kTwoPi), now.view};
  };
  Look waited, mouseLookOff, mouseLookOn;
  bool releaseOnWindow = false;
  float since = 0;  // game seconds since the last timed act
  int dragX = -1;
  enum { kIdle, kPress, kMoving, kReleased } phase = kIdle;
  TimedWalk walk(1.5f);
  const auto moveTo = [](platform::HWND w, int x, platform::WPARAM held) { MoveHandTo(w, x, kRow, held); };
  const auto dragFrame = [&](CHXO_Game& g) {
    const platform::HWND w = g.Window();
    since += g.Engine().FrameTimer().m_Step;
    if (phase == kPress && dragX < 0) {
      dragX = kFrom;
      moveTo(w, dragX, 0);
      platform::PostMessageA(w, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MAKELPARAM(dragX, kRow));
    } else if (phase == kPress && now.leftDown) {
      phase = kMoving;
    } else if (phase == kMoving && dragX < kTo) {
      dragX += kStep;
      moveTo(w, dragX, platform::MK_LBUTTON);
    } else if (phase == kMoving && now.cursorX == kTo) {
      CGUI_Widget* root = g.UIEvent().GetRoot();
      releaseOnWindow = root && root->HitTest(kTo, kRow) != nullptr;
      platform::PostMessageA(w, platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(kTo, kRow));
      phase = kReleased;
      since = 0;
    }
  };

  WorldDrive world(run, true);
  world.Add("behind", [&] { return now.following && now.Behind(); },
            [&](const hx::drive::CHand&, platform::HWND) { phase = kPress; });
  world.Add("released-4s", [&] { return phase == kReleased && !now.leftDown && since >= kWait; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              waited = lookNow();
              h.Press(w, kFaceKey);
            },
            std::chrono::milliseconds(0));
  world.Add("face-key", [&] { return true; },
            [&](const hx::drive::CHand&, platform::HWND w) { walk.Begin(w, now.x, now.z); },
            std::chrono::milliseconds(0));
  world.Add("walked", [&] { return walk.Held(); },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              walk.End(w, now.x, now.z, now.view);
              h.Press(w, kMouseLookKey);
              since = 0;
            },
            std::chrono::milliseconds(0));
  world.Add("mouse-look-off", [&] { return !now.following && since >= kMouseLookWait; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              mouseLookOff = lookNow();
              h.Press(w, kMouseLookKey);
              since = 0;
            },
            std::chrono::milliseconds(0));
  world.Add("mouse-look-on", [&] { return now.following && since >= kMouseLookWait; },
            [&](const hx::drive::CHand&, platform::HWND) { mouseLookOn = lookNow(); }, std::chrono::milliseconds(0));
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "long-drag-",
                          world.Timing(std::chrono::milliseconds(500), std::chrono::milliseconds(500)));
  EXPECT_EQ(RunReadingTheCamera(run, "long-drag-", drive, now,
                                [&](CHXO_Game& g) {
                                  dragFrame(g);
                                  walk.OnFrame(g);
                                }),
            0);
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  EXPECT_TRUE(releaseOnWindow) << "a window of the head-up display should lie under the drag's end";
  const auto says = [](const Look& l) {
    return ::testing::Message() << "camera " << l.apart << " rad from the facing, " << l.view.cameraBehind
                                << " units behind; drag running " << l.dragging;
  };
  EXPECT_FALSE(waited.dragging);
  EXPECT_TRUE(waited.following);
  EXPECT_TRUE(waited.behind) << says(waited);
  walk.ExpectWalkedOnWithTheCameraBehind();
  EXPECT_FALSE(mouseLookOff.following);
  EXPECT_TRUE(mouseLookOff.view.Behind()) << says(mouseLookOff);
  EXPECT_TRUE(mouseLookOn.following);
  EXPECT_TRUE(mouseLookOn.behind) << says(mouseLookOn);
}

// The emotes the README names, each once typed into the chat line and once chosen on the
// Actions menu's Emotes pages (the row whose label reads its word, through the pages' "more"
// entry when it stands on a later page): both send the same action to the zone, which echoes it,
// and the own model plays that action and then stands again.
const char* const kReadmeEmotes[] = {"wave", "greet", "salute", "laugh"};

// What a frame showed of the own model and the pop-up menu.
struct EmoteSeen {
  int32_t action = -1;
  float z = 0;
  bool menuOpen = false;
  std::vector<uint32_t> entries;
  DemoBox actionsButton{}, rows[HXO_PopupMenu::kEntries] = {};
  bool Standing() const { return action >= 0 && action <= 2 && !menuOpen; }
  std::u16string labels[HXO_PopupMenu::kEntries];
  int RowOf(uint32_t entry) const {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == entry) return static_cast<int>(i);
    return -1;
  }
  // The row whose label reads the word, as a player finds it (case-blind); -1 without one.
  int RowLabelled(const std::string& word) const {
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::u16string& l = labels[i];
      bool same = l.size() == word.size();
      for (size_t c = 0; same && c < l.size(); ++c) same = std::tolower(static_cast<unsigned char>(l[c] < 0x80 ? l[c] : 0)) == word[c];
      if (same) return static_cast<int>(i);
    }
    return -1;
  }
};

DemoBox WidgetBox(CHXO_UIEventType* ui, int id) {
  CGUI_Widget* w = ui ? ui->FindWidget(id) : nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
  if (w) w->GetRect(&x, &y, &width, &height);
  return {w ? id : -1, x, y, x + width, y + height};
}

void ClickBox(platform::HWND w, const DemoBox& b) { LeftClickAt(w, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2); }

const HXO_Emote& EmoteOfWord(const std::string& word) {
  for (const HXO_Emote& e : kEmoteTable)
    if (word == e.words[0]) return e;
  throw std::invalid_argument(word);
}

TEST_F(OwnCharacterRunTest, EachReadmeEmoteFromTheChatLineAndFromTheMenuSendsTheSameActionAndTheModelPlaysItsOwnClip) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  // Actions menu button of the head-up display, the pop-up menu's first row (the rows are every
  // second widget), the Actions menu's Emotes entry and the first emote page's first entry.
  constexpr int kActionsButton = 53, kFirstRow = 673;
  constexpr uint32_t kEmotesEntry = 174, kFirstEmotePageEntry = 532;
  constexpr int kSystemMessages = 68;
  EmoteSeen now;
  std::map<int32_t, int> played;  // how often each emote action began on the own model
  std::map<int32_t, int32_t> clipOf;  // the clip the own model's skeleton played for each emote action
  int32_t last = -1;  // the own model's action on the frame before
  std::u16string systemList;                    // the system messages' lines
  std::map<std::string, std::u16string> lines;  // each emote's own line, alone
  WorldDrive world(run, true);
  world.ReadyWhen("world-moved", [&] { return now.z >= 280.0f; });
  for (const char* word : kReadmeEmotes) {
    const HXO_Emote& e = EmoteOfWord(word);
    const int32_t action = static_cast<int32_t>(e.id + 25);
    const std::string w = word;
    world.Add("stand-" + w, [&] { return now.Standing(); },
              [w](const hx::drive::CHand&, platform::HWND h) { SayWithKeys(h, "/" + w); });
    world.Add("typed-" + w, [&, action] { return now.action == action; }, nullptr, std::chrono::milliseconds(0));
    world.Add("stand-again-" + w, [&] { return now.Standing(); },
              [&](const hx::drive::CHand&, platform::HWND h) { ClickBox(h, now.actionsButton); });
    world.Add("actions-menu-" + w, [&] { return now.menuOpen && now.RowOf(kEmotesEntry) >= 0; },
              [&](const hx::drive::CHand&, platform::HWND h) { ClickBox(h, now.rows[now.RowOf(kEmotesEntry)]); });
    // The first emote page shows; its entry is clicked, or its last entry, which leads on to the
    // second page (the README's emotes stand on the first two).
    const auto clickEntryOrMore = [&, w](const hx::drive::CHand&, platform::HWND h) {
      if (!now.menuOpen || now.entries.empty()) return;
      const int row = now.RowLabelled(w);
      ClickBox(h, now.rows[row >= 0 ? row : static_cast<int>(now.entries.size()) - 1]);
    };
    world.Add("emote-page-" + w, [&] { return now.menuOpen && now.RowOf(kFirstEmotePageEntry) >= 0; }, clickEntryOrMore);
    world.Add("emote-chosen-" + w,
              [&, action, w] { return now.action == action || (now.menuOpen && now.RowLabelled(w) >= 0); },
              clickEntryOrMore);
    world.Add("menu-" + w, [&, action] { return now.action == action; }, nullptr, std::chrono::milliseconds(0));
  }
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "world-moved") {
      step.settle = std::chrono::milliseconds(0);
      step.act = [](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, false); };
    }
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "emote-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  {
    hx::server::ServerOptions options = run.ServerOptions("emote-");
    options.zonesPath = kZones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                ObjectHandle* own = g.m_bInWorld ? g.Models().OwnModel() : nullptr;
                                now.action = own ? g.Models().CurrentAction(own) : -1;
                                if (now.action != last && now.action >= 26) ++played[now.action];
                                const CBRG_CharBase* model = own ? static_cast<CBRG_CharHandle*>(own->m_pObject)->m_pCharacter : nullptr;
                                if (model && now.action >= 26 && model->m_CurrentAnimation >= 0)
                                  clipOf[now.action] = model->m_CurrentAnimation;
                                last = now.action;
                                float x = 0, y = 0, heading = 0;
                                if (own) g.OwnPose(&x, &y, &now.z, &heading);
                                if (g.m_bInWorld) {
                                  systemList = ListText(g, kSystemMessages);
                                  for (const char* word : kReadmeEmotes)
                                    lines[word] = Expanded(g, CHXO_Game::EmoteText(EmoteOfWord(word).id + 25, true, false, false), {});
                                }
                                CHXO_UIEventType* ui = g.UIEventIfAny();
                                now.menuOpen = ui && ui->IsWindowFlagSet(UIWIN_POPUP_MENU);
                                now.entries.clear();
                                for (uint32_t entry : g.m_Popup.entries)
                                  if (entry) now.entries.push_back(entry);
                                now.actionsButton = WidgetBox(ui, kActionsButton);
                                for (uint32_t i = 0; i < HXO_PopupMenu::kEntries; ++i) {
                                  const int row = kFirstRow + 2 * static_cast<int>(i);
                                  now.rows[i] = WidgetBox(ui, row);
                                  const auto* box = ui ? dynamic_cast<const CGUI_TextBox*>(ui->FindWidget(row)) : nullptr;
                                  now.labels[i] = box ? box->GetText() : std::u16string();
                                }
                                drive.OnFrame(g, frame);
                              }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  for (const char* word : kReadmeEmotes) {
    const int32_t action = static_cast<int32_t>(EmoteOfWord(word).id + 25);
    const std::string line = "zone emote action=" + std::to_string(action) + " ";
    size_t sent = 0;
    for (size_t at = rec.find(line); at != std::string::npos; at = rec.find(line, at + 1)) ++sent;
    EXPECT_EQ(sent, 2u) << word << "\n" << rec;
    EXPECT_EQ(played[action], 2) << word;
    // Each time the system messages tell it, in the emote's own line.
    ASSERT_FALSE(lines[word].empty()) << word;
    size_t told = 0;
    for (size_t at = systemList.find(lines[word]); at != std::u16string::npos; at = systemList.find(lines[word], at + 1)) ++told;
    EXPECT_EQ(told, 2u) << word;
  }
  // Each of the four played a clip of its own.
  std::map<int32_t, std::string> byClip;
  for (const char* word : kReadmeEmotes) {
    const auto clip = clipOf.find(static_cast<int32_t>(EmoteOfWord(word).id + 25));
    ASSERT_NE(clip, clipOf.end()) << word;
    EXPECT_TRUE(byClip.emplace(clip->second, word).second) << word << " plays the clip of " << byClip[clip->second];
  }
}

// The inn's taproom entered at a place and facing (a byte of 2 degrees: 105 walks at 30 degrees
// from the door's way towards the east, 135 straight east); its east wall stands at x 400, the
// front wall at z 0, and the demo's characters are 18 units wide.
struct WallWalk {
  const char* name;
  float x, z;
  int facing;
};
void PrintTo(const WallWalk& w, std::ostream* os) { *os << w.name; }
const WallWalk kWallWalks[] = {
    {"ReportedIntoTheEastCorner", 0.0f, 152.0f, 105},
    {"HeadOnIntoTheEastWall", 0.0f, 300.0f, 135},
    {"ObliquelyDownTheEastWall", 0.0f, 300.0f, 122},
};

class WallWalkRunTest : public OwnCharacterRunTest, public ::testing::WithParamInterface<WallWalk> {};

// Held forwards from the entry, the character walks into the east wall (or the corner) and stops
// there; the backward key then walks it away from the wall; forwards into the wall again, then
// steered away (turned, then forwards) towards the room's middle, it walks there.
TEST_P(WallWalkRunTest, PushedAgainstTheTaproomsEastWallTheCharacterWalksBackAndAwayAfterTurning) {
  const WallWalk& c = GetParam();
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  TempDir folder;
  const std::string zones = folder.Write(
      "zones.txt", "zone 2 entry " + std::to_string(c.x) + " " + std::to_string(c.z) + " facing " + std::to_string(c.facing) + "\n");
  const std::string prefix = std::string("wall-") + c.name + "-";
  float x = 0, z = 0;
  std::chrono::steady_clock::time_point movedAt = std::chrono::steady_clock::now();
  const auto stillFor = [&](int ms) { return std::chrono::steady_clock::now() - movedAt > std::chrono::milliseconds(ms); };
  float wall[2] = {}, back[2] = {}, again[2] = {}, away[2] = {};
  const auto from = [&](const float* p) { return std::hypot(x - p[0], z - p[1]); };
  hx::drive::CWalk toMiddle{{0.0f, 500.0f}};
  bool steering = false;
  WorldDrive world(run, true);
  // Each place is taken when its step's readiness first answers yes (the act comes a look later).
  const auto reached = [&](float* place, bool now) {
    if (now && place[0] == 0.0f && place[1] == 0.0f) place[0] = x, place[1] = z;
    return now;
  };
  world.Add("walk-in", [] { return true; },
            [&](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, hx::drive::kForwardKey, true); },
            std::chrono::milliseconds(0));
  world.Add("against-the-wall", [&] { return reached(wall, x > 300.0f && stillFor(1500)); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, hx::drive::kForwardKey, false);
              platform::InjectKey(w, kBackKey, true);
            },
            std::chrono::milliseconds(0));
  world.Add("backed-off", [&] { return reached(back, from(wall) > 60.0f); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, kBackKey, false);
              platform::InjectKey(w, hx::drive::kForwardKey, true);
            },
            std::chrono::milliseconds(0));
  world.Add("against-again", [&] { return reached(again, x > 370.0f && stillFor(1500)); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, hx::drive::kForwardKey, false);
              steering = true;
            },
            std::chrono::milliseconds(0));
  world.Add("walked-away", [&] { return reached(away, from(again) > 100.0f); },
            [&](const hx::drive::CHand&, platform::HWND) { steering = false; }, std::chrono::milliseconds(0));
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, prefix,
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(200)));
  {
    hx::server::ServerOptions options = run.ServerOptions(prefix);
    options.zonesPath = zones;
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& g, int frame) {
                                float y = 0, facing = 0, nx = 0, nz = 0;
                                if (g.m_bInWorld && g.OwnPose(&nx, &y, &nz, &facing)) {
                                  if (std::hypot(nx - x, nz - z) >= 0.5f) movedAt = std::chrono::steady_clock::now();
                                  x = nx;
                                  z = nz;
                                }
                                if (steering) toMiddle.OnFrame(g);
                                else toMiddle.Stop(g.Window());
                                drive.OnFrame(g, frame);
                              }),
              0);
  }
  ASSERT_TRUE(run.Reached(drive)) << "at " << x << "," << z;
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // Stopped by the wall: its body touches the east wall, not past it.
  EXPECT_GT(wall[0], 370.0f);
  EXPECT_LE(wall[0], 382.5f);
  EXPECT_GE(wall[1], 17.5f);
  EXPECT_LE(again[0], 382.5f);
  EXPECT_GT(std::hypot(back[0] - wall[0], back[1] - wall[1]), 60.0f);
  EXPECT_LT(away[0], again[0] - 30.0f) << "off the wall, towards the room's middle";
}
INSTANTIATE_TEST_SUITE_P(Walks, WallWalkRunTest, ::testing::ValuesIn(kWallWalks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
