// The game's window messages and input on the harness: a recording GUI manager and engine view
// behind the seams, the game's own operations and interface, its protocol over the harness's
// network, the engine's real camera and console, key state with Shift and Alt from the headless
// window, and the hand-moved clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tools/writers/EntityTableWriter.h"
#include "foundation/FileSystem.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"

namespace {

using platform::LPARAM;
using platform::MAKELPARAM;
using platform::WPARAM;

class GameInputTest : public hx::test::GameSeamTest {
 protected:
  explicit GameInputTest(int width = 0) : GameSeamTest(width) {
    // Nothing but the scene entry sets the own id, and no scene loads here.
    game.Data().m_dwOwnCharId = 1;
    game.Data().AddCharacter(1);
  }
  ~GameInputTest() override {
    h.ReleaseKey(platform::VK_SHIFT);
    h.ReleaseKey(platform::VK_MENU);
  }
  void EnterWorld() {
    game.SetInWorld(1);
    h.Ui().SetScreenId(0x2000);
  }
  // The zone server's scene record: input waits until the scene has loaded.
  void ZoneOk() { hx::test::DeliverZoneOk(game, SceneEntry{1, 1, 0, 0.0f, 0.0f, 0.0f, 0.0f}); }
  // The options file with these key bindings, loaded as at start-up.
  void Bind(const std::vector<std::pair<int32_t, int32_t>>& keys) { hx::test::LoadOptions(game, h, keys); }
  // The mouse-look key: the follow camera on (or off again).
  void MouseLookKey() {
    Bind({{kKeyMLook, 'M'}, {kKeyMView, 'V'}, {kKeyAutoRunToggle, 'R'}});
    KeyUp('M');
  }
  // A ground click with mouse-look on that reaches the scene 40 units ahead: the walk to it.
  void WalkToAClickedPoint() {
    w.projection.m[0][0] = w.projection.m[1][1] = 1.0f;
    w.rayDistance = 40.0f;
    game.OnClick(320, 240, CBRG_InputHandler::kButtonLeft, 0);
  }
  platform::LRESULT Send(platform::UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return game.HandleWindowMessage(h.Window(), message, wParam, lParam);
  }
  // Clicks of the world as the engine's input handler delivers them.
  void Press(int button) { game.OnButtonDown(&game.Engine().InputForwarder(), button); }
  void Release(int button) { game.OnButtonUp(&game.Engine().InputForwarder(), button); }
  void Move(int x, int y) { game.OnMouseMove(&game.Engine().InputForwarder(), x & 0xFFFF, y & 0xFFFF); }
  void KeyUp(int key) { game.OnKeyUp(&game.Engine().InputForwarder(), key); }
  void Char(int c) { game.OnChar(&game.Engine().InputForwarder(), c); }
  // An object entity at distance `d` straight ahead of the own character at the origin.
  ObjectHandle* ObjectAt(float d, uint32_t label = 7) {
    EntityRecord* record = game.Data().AddObject(50);
    record->label = label;
    handle.m_Id = 50;
    handle.m_Type = kHandleGameObject;
    w.entityPosition = CBRG_Vector3{0.0f, 0.0f, d};
    w.picked = &handle;
    return &handle;
  }
  bool UiHas(const std::string& line) {
    const auto& calls = h.Ui().Calls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  }

  ObjectHandle handle;
};

// The game's own start-up and main loop on the harness; its main menu's interface needs a screen
// 800 wide.
class GameLoopInputTest : public GameInputTest {
 protected:
  GameLoopInputTest() : GameInputTest(800) { h.Folder().Write("FmleSAnims.bxd", "login.example\r\n"); }
  // Runs the game: `steps` run at the start of the first loop pass in which `ready` holds, then
  // the loop ends. The start-up puts the interface on the main menu's screen.
  void InTheLoop(const std::function<void()>& steps, const std::function<bool()>& ready = [] { return true; }) {
    bool ran = false;
    EXPECT_EQ(hx::test::RunGame(game,
                                [&] {
                                  if (ran || !ready()) return;
                                  ran = true;
                                  steps();
                                  platform::PostQuitMessage(0);
                                }),
              0);
    EXPECT_TRUE(ran);
  }
};

// ---- Window messages --------------------------------------------------------------------------

struct OwnCase {
  const char* name;
  platform::UINT message;
  WPARAM wParam;
  bool inWorld;
  platform::LRESULT result;
  uint16_t sent;            // the request the message puts on the wire, or 0
  bool offeredToInterface;  // the default path ran
};

const OwnCase kOwnCases[] = {
    {"PowerQueryIsRefused", platform::WM_POWERBROADCAST, platform::PBT_APMQUERYSUSPEND, false, 0x424D5144, 0, false},
    {"PowerResumeGivesOne", platform::WM_POWERBROADCAST, platform::PBT_APMRESUMESUSPEND, false, 1, 0, false},
    {"OtherPowerEventsTakeTheDefaultPath", platform::WM_POWERBROADCAST, 10, false, 0, 0, true},
    {"SizeIsDone", platform::WM_SIZE, 0, false, 0, 0, false},
    {"EndOfSizeMoveIsDone", platform::WM_EXITSIZEMOVE, 0, false, 0, 0, false},
    {"PaintValidates", platform::WM_PAINT, 0, false, 0, 0, false},
    // The quit procedure of a standing character asks to sit first.
    {"CloseInTheWorldRunsTheQuitProcedure", platform::WM_CLOSE, 0, true, 0, 0x801F, false},
    {"CloseInTheFrontEndTakesTheDefaultPath", platform::WM_CLOSE, 0, false, 0, 0, true},
    {"DestroyLogsOut", platform::WM_DESTROY, 0, false, 0, 0, false},
    {"SocketNoticeTakesTheDefaultPath", CNetClient::kSocketMessage, 5, false, 0, 0, true},
};

class WindowMessageTest : public ::testing::WithParamInterface<OwnCase>, public GameInputTest {};

TEST_P(WindowMessageTest, OwnCaseAndResult) {
  const OwnCase& c = GetParam();
  if (c.inWorld) EnterWorld();
  w.Return("Gui.HandleWindowMessage", 1);  // the interface takes what reaches it
  EXPECT_EQ(Send(c.message, c.wParam), c.result);
  EXPECT_EQ(SentIds(), c.sent ? std::vector<uint16_t>{c.sent} : std::vector<uint16_t>{});
  EXPECT_EQ(w.Has("Gui.HandleWindowMessage " + std::to_string(c.message)), c.offeredToInterface);
  if (c.message == platform::WM_DESTROY) {
    EXPECT_EQ(h.Net().DisconnectCalls(), 1);
    platform::MSG msg;
    EXPECT_TRUE(platform::PeekMessageA(&msg, nullptr, 0, 0, platform::PM_REMOVE) && msg.message == platform::WM_QUIT);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowMessageTest, ::testing::ValuesIn(kOwnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameInputTest, CloseInTheWorldWithTheZoneLoadingTakesTheDefaultPath) {
  EnterWorld();
  ZoneOk();
  w.Return("Gui.HandleWindowMessage", 1);
  Send(platform::WM_CLOSE);
  EXPECT_TRUE(SentIds().empty());
  EXPECT_TRUE(w.Has("Gui.HandleWindowMessage 16"));
}

TEST_F(GameLoopInputTest, ActivationResetsAudioOnlyWhileTheLoopRuns) {
  uint32_t kind = 0, value = 0, param = 0;
  Send(platform::WM_ACTIVATE, platform::WA_CLICKACTIVE);
  EXPECT_EQ(game.EventQueue().Peek(&kind, &value, &param), 1);
  // In the loop once the start-up's events are carried out.
  InTheLoop(
      [&] {
        Send(platform::WM_ACTIVATE, platform::WA_INACTIVE);
        EXPECT_EQ(game.EventQueue().Peek(&kind, &value, &param), 1);
        Send(platform::WM_ACTIVATE, platform::WA_ACTIVE);
        ASSERT_EQ(game.EventQueue().Peek(&kind, &value, &param), 0);
        EXPECT_EQ(kind, GAME_EVENT_AUDIO_RESET);
        EXPECT_EQ(value, 20u);
      },
      [&] { return game.EventQueue().Peek(&kind, &value, &param) == 1; });
}

TEST_F(GameInputTest, ButtonsTakeAndReleaseTheCapture) {
  Send(platform::WM_RBUTTONDOWN);
  EXPECT_EQ(platform::GetCapture(), h.Window());
  Send(platform::WM_RBUTTONUP);
  EXPECT_EQ(platform::GetCapture(), nullptr);
}

TEST_F(GameLoopInputTest, DefaultPathOffersTheInterfaceThenTheEngineInputOnceTheLoopRuns) {
  EnterWorld();
  Send(platform::WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  EXPECT_EQ(game.m_nLastCursorX, 0);  // the engine's input handler is not asked before the loop
  InTheLoop([&] {
    w.Return("Gui.HandleWindowMessage", 1);
    Send(platform::WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(game.m_nLastCursorX, 0);  // taken by the interface
    Send(platform::WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(game.m_nLastCursorX, 30);
    EXPECT_EQ(game.m_nLastCursorY, 40);
  });
}

TEST_F(GameLoopInputTest, DoubleClickGivesOneClickWithFlag4AndSwallowsItsRelease) {
  InTheLoop([&] {
    EnterWorld();
    ObjectAt(100.0f);
    // The zone equips the own character with weapon 9: drawn.
    ReceiveMessage(0x5004, {0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(game.m_Control.weaponDrawn, 1);
    Send(platform::WM_LBUTTONDBLCLK, platform::MK_LBUTTON, MAKELPARAM(10, 20));
    EXPECT_TRUE(w.Has("Gui.OnLButtonUp 10 20"));
    ASSERT_NE(game.Data().m_pTarget, nullptr);
    EXPECT_EQ(game.Data().m_pTarget->id, 50u);
    w.ClearCalls();
    Send(platform::WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
    EXPECT_FALSE(w.Has("Gui.OnLButtonUp 10 20"));
    EXPECT_EQ(game.m_bDoubleClick, 0);
  });
}

TEST_F(GameInputTest, F10KeyMenuCountsAsAKeyReleaseWhenF10WasPressed) {
  EnterWorld();
  Bind({{kKeyGameMap, platform::VK_F10}});
  hx::test::WindowTree windows(game, {891});
  Send(platform::WM_SYSCOMMAND, platform::SC_KEYMENU);
  EXPECT_EQ(game.IsWindowOpen(kWinMap), 0);
  h.PressKey(platform::VK_F10);
  h.ReleaseKey(platform::VK_F10);
  Send(platform::WM_SYSCOMMAND, platform::SC_KEYMENU);
  EXPECT_EQ(game.IsWindowOpen(kWinMap), 1);
}

// ---- Mouse ------------------------------------------------------------------------------------

struct DragCase {
  int dx, dy;
  bool drags;
};

class DragTest : public ::testing::WithParamInterface<DragCase>, public GameInputTest {};

TEST_P(DragTest, AMoveOfThreePixelsWithAButtonHeldStartsADrag) {
  EnterWorld();
  Move(100, 100);
  Press(CBRG_InputHandler::kButtonLeft);
  Move(100 + GetParam().dx, 100 + GetParam().dy);
  EXPECT_EQ(game.m_bDragging != 0, GetParam().drags);
}

INSTANTIATE_TEST_SUITE_P(Cases, DragTest,
                         ::testing::Values(DragCase{3, 0, true}, DragCase{0, -3, true}, DragCase{2, 2, false},
                                           DragCase{1, 0, false}));

// A window of the interface under the cursor takes the release; the drag ends all the same.
class DragReleaseTest : public ::testing::WithParamInterface<int>, public GameInputTest {};

TEST_P(DragReleaseTest, ADragReleasedOverAWindowEnds) {
  EnterWorld();
  const int button = GetParam();
  Move(100, 100);
  Press(button);
  Move(140, 100);
  ASSERT_EQ(game.m_bDragging, 1);
  w.Return(button == CBRG_InputHandler::kButtonLeft ? "Gui.OnLButtonUp" : "Gui.OnRButtonUp", 1);
  Release(button);
  EXPECT_EQ(game.m_bDragging, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, DragReleaseTest,
                         ::testing::Values(CBRG_InputHandler::kButtonLeft, CBRG_InputHandler::kButtonRight));

TEST_F(GameInputTest, RightDragZoomStaysWithinOneTo400PastTheWindowEdges) {
  EnterWorld();
  CBRG_Camera& camera = game.Engine().Camera();
  camera.m_distance = 200.0f;
  Move(100, 300);
  Press(CBRG_InputHandler::kButtonRight);
  Move(100, -16);  // captured above the window: clamps to 0, not to the far edge
  EXPECT_EQ(game.m_nLastCursorY, 0);
  EXPECT_FLOAT_EQ(camera.m_distance, 1.0f);
  Move(100, 5000);  // below the window: clamps to its height
  EXPECT_EQ(game.m_nLastCursorY, 480);
  EXPECT_FLOAT_EQ(camera.m_distance, 400.0f);
  Move(-40, 470);
  EXPECT_EQ(game.m_nLastCursorX, 0);
  EXPECT_FLOAT_EQ(camera.m_distance, 390.0f);
}

TEST_F(GameInputTest, MouseSpeedScalesTheDeltasNeverTheStoredPosition) {
  EnterWorld();
  game.SetMouseSpeedClamped(20);  // 3.5
  CBRG_Camera& camera = game.Engine().Camera();
  camera.m_distance = 100.0f;
  Move(100, 100);
  Press(CBRG_InputHandler::kButtonRight);
  Move(100, 120);
  EXPECT_FLOAT_EQ(camera.m_distance, 170.0f);
  EXPECT_EQ(game.m_nLastCursorY, 120);
}

TEST_F(GameInputTest, LeftDragTurnsTheOwnCharacterAndKeepsTheTiltWithinItsLimits) {
  EnterWorld();
  CBRG_Camera& camera = game.Engine().Camera();
  Move(320, 240);
  Press(CBRG_InputHandler::kButtonLeft);
  Move(480, 480);
  EXPECT_FLOAT_EQ(camera.m_tiltTarget, -0.5f);
  Move(480, 0);
  EXPECT_FLOAT_EQ(camera.m_tiltTarget, 0.25f);
  // A resting character does not turn.
  hx::test::DeliverEntityState(game, 1, 2);  // the zone seats it
  w.ClearCalls();
  Move(100, 0);
  EXPECT_EQ(w.Calls(), std::vector<std::string>{"Gui.OnMouseMove 100 0"});
}

TEST_F(GameInputTest, TheMouseLookKeySwitchesTheFollowCameraOnAndOffAndWithItWhatALeftDragTurns) {
  EnterWorld();
  CBRG_Camera& camera = game.Engine().Camera();
  MouseLookKey();
  EXPECT_EQ(game.m_Control.mouseLook, 1);
  EXPECT_NE(camera.m_flags & CBRG_Camera::kFollow, 0u);
  // Mouse-look: a drag turns the camera round the character.
  const float yaw = camera.m_yaw, tilt = camera.m_tiltTarget;
  Move(320, 240);
  Press(CBRG_InputHandler::kButtonLeft);
  Move(480, 240);
  EXPECT_NEAR(camera.m_yaw, yaw + 160 * -0.004363323f, 1e-4f);
  EXPECT_FLOAT_EQ(camera.m_tiltTarget, tilt);
  Release(CBRG_InputHandler::kButtonLeft);
  // The same key switches it off: the camera keeps to the character, and a drag tilts it.
  KeyUp('M');
  EXPECT_EQ(game.m_Control.mouseLook, 0);
  EXPECT_EQ(camera.m_flags & CBRG_Camera::kFollow, 0u);
  Press(CBRG_InputHandler::kButtonLeft);
  Move(480, 480);
  EXPECT_FLOAT_EQ(camera.m_tiltTarget, -0.5f);
}

TEST_F(GameInputTest, MouseLookPitchStaysWithinItsLimits) {
  EnterWorld();
  MouseLookKey();
  ASSERT_EQ(game.m_Control.mouseLook, 1);
  CBRG_Camera& camera = game.Engine().Camera();
  camera.SetPitch(0.45f);
  Move(320, 240);
  Press(CBRG_InputHandler::kButtonLeft);
  Move(320, 480);
  EXPECT_FLOAT_EQ(camera.m_pitch, 0.5f);
  Move(320, 0);
  EXPECT_FLOAT_EQ(camera.m_pitch, -0.25f);
  // Free view turns with or without a button, without the limits: the mouse-look key switches the
  // follow camera off, the free-view key on again in free view.
  Release(CBRG_InputHandler::kButtonLeft);
  KeyUp('M');
  ASSERT_EQ(game.m_Control.mouseLook, 0);
  KeyUp('V');
  ASSERT_EQ(game.m_Control.mouseLook, 1);
  ASSERT_EQ(game.m_Control.viewMode, 1);
  const float pitch = camera.m_pitch;
  Move(320, 240);
  EXPECT_NEAR(camera.m_pitch, pitch + 240 * 0.0034906585f, 1e-4f);
  EXPECT_GT(camera.m_pitch, 0.5f);
}

// Free view left by the free-view key (V) or the mouse-look key (M): the mouse-look key then
// gives the camera behind the character at the pitch it had there, not free view's, and the
// wheel tilts it.
class LeaveFreeViewTest : public ::testing::WithParamInterface<int>, public GameInputTest {};

TEST_P(LeaveFreeViewTest, TheNextMouseLookIsTheFollowCameraAtItsOwnPitchAndTheWheelTiltsIt) {
  EnterWorld();
  CBRG_Camera& camera = game.Engine().Camera();
  MouseLookKey();
  Move(320, 240);
  Press(CBRG_InputHandler::kButtonLeft);
  Move(320, 480);
  Release(CBRG_InputHandler::kButtonLeft);
  const float followPitch = camera.m_pitch;
  ASSERT_GT(followPitch, 0.3f);
  KeyUp('M');
  KeyUp('V');
  ASSERT_EQ(game.m_Control.mouseLook, 1);
  ASSERT_EQ(game.m_Control.viewMode, 1);
  Move(320, 0);
  ASSERT_LT(camera.m_pitch, -1.0f);  // the mouse pitches free view far up
  KeyUp(GetParam());
  EXPECT_EQ(game.m_Control.mouseLook, 0);
  EXPECT_EQ(game.m_Control.viewMode, 0);
  KeyUp('M');
  EXPECT_EQ(game.m_Control.mouseLook, 1);
  EXPECT_EQ(game.m_Control.viewMode, 0);
  EXPECT_FLOAT_EQ(camera.m_pitch, followPitch);
  // A move without a button no longer pitches it; the wheel tilts it.
  Move(320, 200);
  EXPECT_FLOAT_EQ(camera.m_pitch, followPitch);
  const float tilt = camera.m_tiltTarget;
  Send(platform::WM_MOUSEWHEEL, platform::MAKEWPARAM(0, 120), 0);
  EXPECT_FLOAT_EQ(camera.m_tiltTarget, std::clamp(tilt + 0.18f, -0.5f, 0.25f));
  EXPECT_NE(camera.m_tiltTarget, tilt);
}

INSTANTIATE_TEST_SUITE_P(Keys, LeaveFreeViewTest, ::testing::Values('V', 'M'),
                         [](const auto& info) { return std::string(1, static_cast<char>(info.param)); });

struct EdgeCase {
  int x, y, edge;
};

class ScreenEdgeTest : public ::testing::WithParamInterface<EdgeCase>, public GameInputTest {};

TEST_P(ScreenEdgeTest, TheEdgeCodeOfAStillCursorWithMouseLook) {
  EnterWorld();
  MouseLookKey();
  WalkToAClickedPoint();
  ASSERT_EQ(game.m_Follow.active, 1);
  Move(GetParam().x, GetParam().y);
  Move(GetParam().x, GetParam().y);
  EXPECT_EQ(game.m_nScreenEdge, GetParam().edge);
  EXPECT_EQ(game.m_Follow.active, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenEdgeTest,
                         ::testing::Values(EdgeCase{2, 100, 1}, EdgeCase{100, 2, 2}, EdgeCase{638, 100, 3},
                                           EdgeCase{100, 478, 4}, EdgeCase{3, 3, 0}, EdgeCase{637, 477, 0}));

TEST_F(GameInputTest, WheelScrollsTheTextAreaUnderTheCursorElseTilts) {
  EnterWorld();
  hx::test::WindowTree windows(game, {});
  windows.AddTextArea(77);
  game.UIEvent().OnMouseMove(50, 50);  // the interface's pointer over the area
  ASSERT_EQ(game.TextAreaUnderCursor(), 77u);
  Send(platform::WM_MOUSEWHEEL, platform::MAKEWPARAM(0, 120), 0);
  EXPECT_TRUE(UiHas("ScrollTextArea 77 -1"));
  game.UIEvent().OnMouseMove(500, 400);
  Send(platform::WM_MOUSEWHEEL, platform::MAKEWPARAM(0, -120), 0);
  EXPECT_FLOAT_EQ(game.Engine().Camera().m_tiltTarget, -0.18f);
}

// ---- Clicks -----------------------------------------------------------------------------------

constexpr uint16_t kTargetRequest = 0x1000;
constexpr uint16_t kUseObjectRequest = 0xB000;
constexpr uint16_t kTargetDataRequest = 0xC00E;

struct RangeCase {
  const char* name;
  float distance;
  uint32_t flags;  // 1 Shift
  std::vector<uint16_t> sent;  // what the click put on the wire
};

const RangeCase kRangeCases[] = {
    {"At3000Ignored", 3000.0f, 0, {}},
    {"Below3000Targets", 2999.0f, 0, {kTargetRequest, kTargetDataRequest, kUseObjectRequest}},
    {"ShiftUseAtExactly150", 150.0f, 1, {kTargetRequest, kTargetDataRequest, kUseObjectRequest}},
    {"ShiftUseBeyond150Refused", 150.5f, 1, {kTargetRequest, kTargetDataRequest}},
};

class ClickRangeTest : public ::testing::WithParamInterface<RangeCase>, public GameInputTest {};

TEST_P(ClickRangeTest, EntityDistanceDecides) {
  EnterWorld();
  ObjectAt(GetParam().distance);
  game.OnClick(5, 5, CBRG_InputHandler::kButtonLeft, GetParam().flags);
  EXPECT_EQ(SentIds(), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Locked input is ignored; while a zone loads a click blinks the round trip's light out with
// text 130, and a key (the map's, pressed just after walking into a gate) is dropped without a
// line or a blink.
TEST_F(GameInputTest, LockedInputIsIgnoredAndWhileAZoneLoadsAClickBlinksTheLagLightOutWithText130AndAKeyIsDroppedSilently) {
  EnterWorld();
  // The server's camera orbit locks the input from the next frame on.
  hx::test::StartServerCameraOrbit(game);
  game.UpdateOwnCharacter(0.01f);
  ASSERT_EQ(game.m_bInputLocked, 1);
  h.Ui().ClearCalls();
  game.OnClick(1, 1, CBRG_InputHandler::kButtonLeft, 0);
  KeyUp('A');
  EXPECT_TRUE(h.Ui().Calls().empty());
  // Its stop command frees it.
  hx::test::DispatchWithGameProtocol(game, 0x6020, {0, 0, 0, 0, 0, 0, 0, 0});
  game.UpdateOwnCharacter(0.01f);
  ASSERT_EQ(game.m_bInputLocked, 0);
  ZoneOk();
  game.OnClick(1, 1, CBRG_InputHandler::kButtonLeft, 0);
  // The light of the round trip (green, widget 3) blinks out; the window keeps its colours.
  EXPECT_TRUE(UiHas("FlashWidget 3 1 5000 0xff000000"));
  EXPECT_TRUE(UiHas("AddSystemMsg \"T130\" 0xffff00ff 1"));
  h.Ui().ClearCalls();
  KeyUp('A');
  KeyUp('G');
  EXPECT_TRUE(h.Ui().Calls().empty());
  EXPECT_EQ(game.IsWindowOpen(kWinMap), 0);
}

TEST_F(GameInputTest, RightClickOnACharacterTargetsAndOpensItsPopUpMenu) {
  EnterWorld();
  constexpr uint32_t kNpc = 0x1000003C;  // a non-player character's id
  game.Data().AddCharacter(kNpc);
  handle.m_Id = kNpc;
  handle.m_Type = kHandleNonPlayerCharacter;
  w.entityPosition = CBRG_Vector3{10.0f, 0.0f, 0.0f};
  w.picked = &handle;
  game.OnClick(5, 5, CBRG_InputHandler::kButtonRight, 0);
  EXPECT_EQ(SentIds(), (std::vector<uint16_t>{kTargetRequest, kTargetDataRequest}));
  ASSERT_NE(game.Data().m_pTarget, nullptr);
  EXPECT_EQ(game.Data().m_pTarget->id, kNpc);
  EXPECT_EQ(game.m_Popup.entries[1], 164u);  // an NPC's menu: attack, then talk
  // A character on its way out takes no click.
  game.SelectTarget(nullptr, 1);
  ReceiveMessage(0x1003, {0, 0, 0, 0, 0x3C, 0, 0, 0x10});  // the zone removes it
  ASSERT_EQ(game.Data().FindCharacter(kNpc)->removalPending, 1);
  game.OnClick(5, 5, CBRG_InputHandler::kButtonRight, 0);
  EXPECT_EQ(game.Data().m_pTarget, nullptr);
  EXPECT_EQ(SentIds().size(), 2u);
}

// The menu of a non-player character the zone reports fallen is its body's "Use", which asks the
// zone for its loot (the use request with the body's id, also after an item's menu was opened);
// standing again, it has its own menu.
TEST_F(GameInputTest, RightClickOnAFallenCharacterOpensItsUseWhichAsksTheZoneForItsLootNotForAnItemChosenBefore) {
  EnterWorld();
  constexpr uint32_t kNpc = 0x1000003C;
  constexpr uint16_t kUseEntityRequest = 0x1004;
  CharacterRecord* npc = game.Data().AddCharacter(kNpc);
  handle.m_Id = kNpc;
  handle.m_Type = kHandleNonPlayerCharacter;
  npc->handle = &handle;
  w.entityPosition = CBRG_Vector3{10.0f, 0.0f, 0.0f};
  w.picked = &handle;
  ReceiveMessage(0x1002, hx::test::EntityStatePayload(kNpc, 1, 1));  // it falls
  ASSERT_EQ(npc->pose, 1);
  // An item's menu opened before (a draught in slot 28) does not stand for the body's "Use".
  game.ShowItemMenu(4, 28);
  game.OnClick(5, 5, CBRG_InputHandler::kButtonRight, 0);
  EXPECT_EQ(std::vector<uint32_t>(std::begin(game.m_Popup.entries), std::begin(game.m_Popup.entries) + 2),
            (std::vector<uint32_t>{170, 0}));
  h.Net().ClearSent();
  game.RunPopupMenuEntry(1);
  ASSERT_EQ(SentIds(), std::vector<uint16_t>{kUseEntityRequest});
  const std::vector<uint8_t>& use = h.Net().Sent()[0].payload;
  ASSERT_EQ(use.size(), 12u);
  EXPECT_EQ(platform::LoadU32LE(use.data() + 8), kNpc);
  ReceiveMessage(0x1002, hx::test::EntityStatePayload(kNpc, 0, 2));  // up again
  game.OnClick(5, 5, CBRG_InputHandler::kButtonRight, 0);
  EXPECT_EQ(game.m_Popup.entries[0], 529u);  // attack first
}

TEST_F(GameInputTest, GroundClickWithMouseLookWalksToTheHitPoint) {
  EnterWorld();
  MouseLookKey();
  KeyUp('R');  // auto-run
  ASSERT_EQ(game.m_Control.autoRun, 1);
  WalkToAClickedPoint();
  EXPECT_TRUE(w.Has("CastRay 5000"));
  EXPECT_EQ(game.m_Follow.active, 1);
  EXPECT_FLOAT_EQ(game.m_Follow.destination.z, 40.0f);
  EXPECT_EQ(game.m_Control.autoRun, 0);
  w.rayDistance = -1.0f;
  game.OnClick(320, 240, CBRG_InputHandler::kButtonLeft, 0);
  EXPECT_EQ(game.m_Follow.active, 0);
}

TEST_F(GameInputTest, SuppressWorldClickAndTextEntrySetTheirFlagsWhenPosted) {
  EXPECT_EQ(game.SuppressWorldClick(), 0);
  EXPECT_EQ(game.m_bClickUsed, 1);
  EXPECT_EQ(game.SetTextEntryActive(), 0);
  EXPECT_EQ(game.m_bTextEntry, 1);
  EXPECT_EQ(game.IsKeyDown('A'), 0);  // the game's own window does not have the focus
}

// ---- Characters -------------------------------------------------------------------------------

TEST_F(GameInputTest, ConsoleCycleWithBacktickAndTilde) {
  hx::test::LoadOptions(game, h, {}, {{"Console", "1"}});
  ASSERT_EQ(game.Data().m_Config.console, 1);
  const CBRG_Console& console = game.Engine().Console();
  Char('`');
  EXPECT_EQ(console.State(), kConsoleInput);
  Char('a');  // typed into the console
  EXPECT_EQ(console.InputLength(), 1u);
  Char('~');
  EXPECT_EQ(console.State(), kConsoleOutputOnly);
  Char('a');  // the interface's again
  EXPECT_TRUE(w.Has("Gui.InputChar 97 0"));
  Char('`');
  EXPECT_EQ(console.State(), kConsoleClosed);
  EXPECT_EQ(w.Calls().size(), 1u);
  // Without the "Console" setting the console never opens.
  hx::test::LoadOptions(game, h, {}, {{"Console", "0"}});
  Char('`');
  EXPECT_EQ(console.State(), kConsoleClosed);
}

TEST_F(GameInputTest, OnlyCodesBelow0x20And0x7FAreControlCharacters) {
  for (int c : {0x1B, 0x08, 0x7F}) Char(c);
  for (int c : {0x20, 0xE9, 0x80, 0x4E2D, 0xFFFF}) Char(c);
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"Gui.InputControlChar 27 0", "Gui.InputControlChar 8 0",
                                                  "Gui.InputControlChar 127 0", "Gui.InputChar 32 0",
                                                  "Gui.InputChar 233 0", "Gui.InputChar 128 0",
                                                  "Gui.InputChar 20013 0", "Gui.InputChar 65535 0"}));
}

TEST_F(GameInputTest, EnterTypesTheGmBroadcastWithoutAReplyNameAndFocusesTheChatInput) {
  EnterWorld();
  // The zone flags the own character a game master (0x8000), who turns the broadcast on.
  ReceiveMessage(0x203F, {1, 0, 0, 0, 0x00, 0x80, 0, 0});
  const std::u16string command = u"/gm br 1";
  game.UIOps().PreprocessChatCommand(command.data(), static_cast<int32_t>(command.size()));
  ASSERT_EQ(game.m_nGmBroadcast, 1);
  w.ClearCalls();
  Char(platform::VK_RETURN);
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"Gui.InputControlChar 13 0", "Gui.SetFocusWidget 946"}));
  EXPECT_EQ(h.Ui().Typed(946), u"/gm broadcast ");
}

struct EscapeCase {
  const char* name;
  uint32_t screen;
  std::vector<GameWindow> open;
  GameWindow closed;  // kWinCount: none
  bool closesScreen;
};

class EscapeTest : public ::testing::WithParamInterface<EscapeCase>, public GameInputTest {};

TEST_P(EscapeTest, ClosesOnlyTheFirstOpenWindowOfItsList) {
  EnterWorld();
  h.Ui().SetScreenId(GetParam().screen);
  // The map, loot, filter-options and radar windows of the interface.
  hx::test::WindowTree windows(game, {891, 163, 775, 34});
  for (GameWindow window : GetParam().open) game.ToggleWindow(window);
  for (GameWindow window : GetParam().open) ASSERT_EQ(game.IsWindowOpen(window), 1) << GameWindowName(window);
  Char(platform::VK_ESCAPE);
  // The loot window closes through the game's own close, which asks the server to close it.
  for (GameWindow window : GetParam().open) {
    if (window != kWinLoot) {
      EXPECT_EQ(game.IsWindowOpen(window), window == GetParam().closed ? 0 : 1) << GameWindowName(window);
    }
  }
  EXPECT_EQ(WasSent(0x703A), GetParam().closed == kWinLoot);
  EXPECT_EQ(UiHas("CloseGameScreen"), GetParam().closesScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeTest,
    ::testing::Values(EscapeCase{"MapBeforeLoot", 0x2000, {kWinLoot, kWinMap}, kWinMap, false},
                      EscapeCase{"LootBeforeFilter", 0x2000, {kWinFilterOptions, kWinLoot}, kWinLoot, false},
                      EscapeCase{"LastOfTheList", 0x2003, {kWinFilterOptions}, kWinFilterOptions, false},
                      EscapeCase{"NoneOnTheMainScreenDoesNothing", 0x2000, {kWinRadar}, kWinCount, false},
                      EscapeCase{"NoneOnASubScreenClosesIt", 0x2005, {}, kWinCount, true},
                      EscapeCase{"NotInGameScreens", 0x1001, {kWinMap}, kWinCount, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Key releases -----------------------------------------------------------------------------

TEST_F(GameInputTest, AKeyReleaseEndsTextEntryOneFrameAfterTheNext) {
  EnterWorld();
  // The interface's text entry begins; the frames carry its event out.
  ASSERT_EQ(game.SetTextEntryActive(), 0);
  for (int frame = 0; frame < 3 && game.EventQueue().Count() != 0; ++frame) game.Update(1);
  ASSERT_EQ(game.EventQueue().Count(), 0u);
  ASSERT_EQ(game.m_bTextEntry, 1);
  KeyUp('Q');
  game.Update(1);
  EXPECT_EQ(game.m_bTextEntry, 1);
  game.Update(1);
  EXPECT_EQ(game.m_bTextEntry, 0);
}

TEST_F(GameInputTest, AFocusedTextBoxSwallowsEditingKeysAndTakesTheOthers) {
  EnterWorld();
  hx::test::WindowTree windows(game, {891}, true);
  game.UIEvent().SetFocusWidget(946);
  ASSERT_EQ(game.IsTextEntryFocused(), 1);
  Bind({{kKeyGameMap, 'M'}});
  for (int key : {platform::VK_BACK, platform::VK_TAB, platform::VK_RETURN, platform::VK_ESCAPE}) KeyUp(key);
  EXPECT_TRUE(w.Calls().empty());
  w.Return("Gui.InputControlChar", 1);
  KeyUp('M');
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"Gui.InputControlChar 77 0"}));
  EXPECT_EQ(game.IsWindowOpen(kWinMap), 0);
  KeyUp('M');  // not taken: the binding acts
  EXPECT_EQ(game.IsWindowOpen(kWinMap), 1);
}

// What a key release left behind: the interface's and the wire's state.
struct Seen {
  CHXO_Game& game;
  hx::test::GameHarness& h;
  hx::test::RecordingInputWorld& w;
  std::vector<uint16_t> sent;
  bool Sent(uint16_t id) const { return std::find(sent.begin(), sent.end(), id) != sent.end(); }
  bool Said(const std::string& text) const {
    for (const std::string& c : h.Ui().Calls())
      if (c.find(text) != std::string::npos) return true;
    return false;
  }
  bool Screen(uint32_t screen) const { return game.UIEvent().GetScreenId() == screen; }
  bool TargetIs(uint32_t id) const { return game.Data().m_pTarget && game.Data().m_pTarget->id == id; }
};
using Probe = bool (*)(const Seen&);

// The hot-bar items the slot-key rows use: the first page's first and last slot.
constexpr uint32_t kFirstSlotItem = 41, kLastSlotItem = 42;
constexpr uint16_t kActivateItemRequest = 0x7002;

// The only request sent activates `item` on the own character (1) from hot-bar slot `slot`.
bool ActivatedItem(const Seen& s, uint32_t item, uint8_t slot) {
  if (s.sent != std::vector<uint16_t>{kActivateItemRequest}) return false;
  const std::vector<uint8_t>& p = s.h.Net().Sent().back().payload;
  return p.size() == 12 && platform::LoadU32LE(p.data()) == item && platform::LoadU32LE(p.data() + 4) == 1 &&
         p[8] == slot;
}

struct BindingCase {
  const char* name;
  int32_t binding;  // KeyBinding index; -1 the "/" key
  Probe plain;      // what the key did
  Probe shifted;    // with Shift; null: nothing at all
};

constexpr uint16_t kAttackRequest = 0x5000;

const BindingCase kBindingCases[] = {
    {"ToggleIME", kKeyToggleIME, [](const Seen& s) { return s.w.Has("Gui.ClosePhoneticInput"); }, nullptr},
    {"Slash", -1, [](const Seen& s) { return s.h.Ui().Typed(946) == u"/"; }, nullptr},
    {"MLook", kKeyMLook, [](const Seen& s) { return s.game.m_Control.mouseLook == 1; }, nullptr},
    {"MView", kKeyMView, [](const Seen& s) { return s.game.m_Control.mouseLook == 1; }, nullptr},
    {"GameMap", kKeyGameMap, [](const Seen& s) { return s.game.IsWindowOpen(kWinMap) == 1; }, nullptr},
    {"Attack", kKeyAttack, [](const Seen& s) { return s.sent == std::vector<uint16_t>{kAttackRequest}; },
     [](const Seen& s) { return s.sent == std::vector<uint16_t>{kAttackRequest}; }},
    {"RunToggle", kKeyRunToggle, [](const Seen& s) { return s.Sent(0x4004); }, nullptr},
    {"CharacterScreen", kKeyCharacterScreen, [](const Seen& s) { return s.Screen(SCREEN_CHAR_SHEET); }, nullptr},
    {"InventoryScreen", kKeyInventoryScreen, [](const Seen& s) { return s.Screen(SCREEN_INVENTORY); }, nullptr},
    {"SkillScreen", kKeySkillScreen, [](const Seen& s) { return s.Screen(SCREEN_SKILLS); }, nullptr},
    {"Stance", kKeyStance, [](const Seen& s) { return s.Screen(SCREEN_STANCES); }, nullptr},
    {"Power", kKeyPower, [](const Seen& s) { return s.Screen(SCREEN_POWERS); }, nullptr},
    {"Party", kKeyParty, [](const Seen& s) { return s.Screen(SCREEN_PARTY_LIST); }, nullptr},
    {"Brotherhood", kKeyBrotherhood, [](const Seen& s) { return s.Sent(0xC012); }, nullptr},
    {"Clan", kKeyClan, [](const Seen& s) { return s.Sent(0xC06B); }, nullptr},
    {"Settings", kKeySettings, [](const Seen& s) { return s.game.IsWindowOpen(kWinOptions) == 1; }, nullptr},
    {"QuestJournal", kKeyQuestJournal, [](const Seen& s) { return s.Screen(SCREEN_JOURNAL); }, nullptr},
    {"TargetLastAttacker", kKeyTargetLastAttacker, [](const Seen& s) { return s.TargetIs(70); }, nullptr},
    {"TargetNearestPC", kKeyTargetNearestPC, [](const Seen& s) { return s.TargetIs(70); }, nullptr},
    {"TargetNearestNPC", kKeyTargetNearestNPC, [](const Seen& s) { return s.TargetIs(71); }, nullptr},
    {"AutoRunToggle", kKeyAutoRunToggle, [](const Seen& s) { return s.game.m_Control.autoRun == 1; }, nullptr},
    // Without a target facing and following say so.
    {"FaceTarget", kKeyFaceTarget, [](const Seen& s) { return s.Said("T1105\" 0xff00ff00"); },
     [](const Seen& s) { return s.Said("T1105\" 0xffff00ff"); }},
    {"SlotGroup1", kKeySlotGroup1, [](const Seen& s) { return s.game.UIEvent().GetHotbarGroup() == 0; }, nullptr},
    {"SlotGroup4", kKeySlotGroup1 + 3, [](const Seen& s) { return s.game.UIEvent().GetHotbarGroup() == 3; }, nullptr},
    {"ActivateSlot1", kKeyActivateSlot1, [](const Seen& s) { return ActivatedItem(s, kFirstSlotItem, 28); }, nullptr},
    {"ActivateSlot10", kKeyActivateSlot1 + 9, [](const Seen& s) { return ActivatedItem(s, kLastSlotItem, 37); },
     nullptr},
    {"ToggleSit", kKeyToggleSit, [](const Seen& s) { return s.sent == std::vector<uint16_t>{0x801F}; }, nullptr},
    {"ToggleCombatMode", kKeyToggleCombatMode, [](const Seen& s) { return s.sent == std::vector<uint16_t>{0x5006}; },
     nullptr},
};

class BindingTest : public ::testing::WithParamInterface<BindingCase>, public GameInputTest {
 protected:
  // Every binding on its own key, away from the arrows and function keys.
  int KeyOf(int32_t binding) {
    std::vector<std::pair<int32_t, int32_t>> keys;
    for (int32_t i = 0; i < static_cast<int32_t>(kKeyBindingCount); ++i) keys.emplace_back(i, 0x200 + i);
    Bind(keys);
    return binding < 0 ? static_cast<int>(platform::MapVirtualKeyA(0x35, platform::MAPVK_VSC_TO_VK)) : 0x200 + binding;
  }
  Seen Now() { return Seen{game, h, w, SentIds()}; }
};

TEST_P(BindingTest, ReachesItsOperationWithAndWithoutShift) {
  EnterWorld();
  hx::test::WindowTree windows(game, {891, 189, 6});
  game.TogglePartyList();  // the party list button: the party key then opens the list screen
  ASSERT_EQ(game.Data().m_Config.optionFlags, 0x10u);
  // A player character that attacked last and a non-player character, both near.
  ObjectHandle pcHandle, npcHandle;
  CharacterRecord* pc = game.Data().AddCharacter(70);
  pc->loadState = 1;
  pc->x = 10.0f;
  pc->handle = &pcHandle;
  CharacterRecord* npc = game.Data().AddCharacter(71);
  npc->loadState = 2;
  npc->x = 20.0f;
  npc->handle = &npcHandle;
  // Character 70 hits the own character; the zone puts the two items on the first page's first and
  // last hot-bar slots (28 and 37).
  ReceiveMessage(0x5002, {70, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 0});
  ReceiveMessage(0x7046, {kFirstSlotItem, 0, 0, 0, 1, 28, 0, 0});
  ReceiveMessage(0x7046, {kLastSlotItem, 0, 0, 0, 1, 37, 0, 0});
  ASSERT_EQ(game.m_World.lastAttacker, 70u);
  ASSERT_EQ(game.Data().m_Own.hotBar[9].objectId, kLastSlotItem);
  const int key = KeyOf(GetParam().binding);
  KeyUp(key);
  EXPECT_TRUE(GetParam().plain(Now())) << ::testing::PrintToString(h.Ui().Calls()) << ::testing::PrintToString(w.Calls());
  // With Shift: only the keys that have a Shift meaning act.
  game.SelectTarget(nullptr, 1);
  const size_t sentBefore = SentIds().size();
  w.ClearCalls();
  h.Ui().ClearCalls();
  const uint32_t screen = game.UIEvent().GetScreenId();
  h.PressKey(platform::VK_SHIFT);
  KeyUp(key);
  h.ReleaseKey(platform::VK_SHIFT);
  Seen shifted = Now();
  shifted.sent.erase(shifted.sent.begin(), shifted.sent.begin() + static_cast<std::ptrdiff_t>(sentBefore));
  if (GetParam().shifted) {
    EXPECT_TRUE(GetParam().shifted(shifted)) << ::testing::PrintToString(h.Ui().Calls());
  } else {
    EXPECT_TRUE(shifted.sent.empty());
    EXPECT_TRUE(w.Calls().empty()) << w.Calls().front();
    EXPECT_EQ(game.UIEvent().GetScreenId(), screen);
    EXPECT_TRUE(h.Ui().Calls().empty()) << h.Ui().Calls().front();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingTest, ::testing::ValuesIn(kBindingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameInputTest, ScreenShotKeysPostUrgentEventsWithAndWithoutTheInterface) {
  EnterWorld();
  Bind({{kKeyScreenShot, 'P'}});
  KeyUp('P');
  h.PressKey(platform::VK_SHIFT);
  KeyUp('P');
  uint32_t kind = 0, value = 0, param = 0;
  std::vector<uint32_t> shots;
  for (int i = 0; i < 6; ++i)
    if (game.EventQueue().Take(&kind, &value, &param) == 0 && kind == GAME_EVENT_SCREENSHOT) shots.push_back(value);
  std::sort(shots.begin(), shots.end());
  EXPECT_EQ(shots, (std::vector<uint32_t>{0, 1}));
}

TEST_F(GameInputTest, ShiftFunctionKeysToggleWindowsAndArrowsDoNothing) {
  EnterWorld();
  Bind({{kKeyGameMap, platform::VK_LEFT}});
  // The hot bar, the radar, the system messages and the chat window of the interface.
  hx::test::WindowTree windows(game, {891, 6, 34, 66, 71});
  h.PressKey(platform::VK_SHIFT);
  for (int key = platform::VK_LEFT; key <= static_cast<int>(platform::VK_DOWN); ++key) KeyUp(key);
  EXPECT_EQ(game.IsWindowOpen(kWinMap), 0);
  for (int f = 0; f < 6; ++f) KeyUp(static_cast<int>(platform::VK_F1) + f);
  EXPECT_EQ(game.UIEvent().IsWindowFlagSet(UIWIN_HOTBAR), 1);
  for (GameWindow window : {kWinRadar, kWinSystemMsg, kWinChat})
    EXPECT_EQ(game.IsWindowOpen(window), 1) << GameWindowName(window);
  h.ReleaseKey(platform::VK_SHIFT);
  KeyUp(platform::VK_LEFT);
  EXPECT_EQ(game.IsWindowOpen(kWinMap), 0);
}

TEST_F(GameInputTest, MViewTogglesMouseLookIntoFreeViewAndClanClosesOpenClanWindows) {
  EnterWorld();
  Bind({{kKeyMView, 'V'}, {kKeyClan, 'C'}});
  KeyUp('V');
  EXPECT_EQ(game.m_Control.mouseLook, 1);
  EXPECT_EQ(game.m_Control.viewMode, 1);
  EXPECT_NE(game.Engine().Camera().m_flags & CBRG_Camera::kFollow, 0u);
  KeyUp('V');
  EXPECT_EQ(game.m_Control.mouseLook, 0);
  hx::test::WindowTree windows(game, {916, 927});
  game.ToggleWindow(kWinClanHallList);
  game.ToggleWindow(kWinList927);
  KeyUp('C');
  EXPECT_EQ(game.IsWindowOpen(kWinClanHallList), 0);
  EXPECT_EQ(game.IsWindowOpen(kWinList927), 0);
  EXPECT_TRUE(SentIds().empty());  // closing is all: no list request
}

TEST_F(GameInputTest, TargetNearestObjectTakesAllLootFromAnOpenLootWindow) {
  EnterWorld();
  Bind({{kKeyTargetNearestObject, 'O'}});
  hx::test::WindowTree windows(game, {163});
  game.ToggleWindow(kWinLoot);
  KeyUp('O');
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{0x701E});
  // Another container (a stash, kind 3): the key targets the nearest object instead.
  ReceiveMessage(0x701F, std::vector<uint8_t>(108, 0));
  ASSERT_EQ(game.m_Items.container.kind, 3u);
  KeyUp('O');
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{0x701E});
}

}  // namespace
