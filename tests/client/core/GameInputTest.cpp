// The game's window messages and input on the harness: a recording GUI manager, engine view and
// later-part operations behind the seams, the engine's real camera and console, key state with
// Shift and Alt from the headless window, and the hand-moved clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/core/Game.h"
#include "tests/client/core/GameInputDoubles.h"
#include "tests/client/core/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"

namespace {

using platform::LPARAM;
using platform::MAKELPARAM;
using platform::WPARAM;

// GameSeamTest supplies the game, the harness h and the recording double w; this fixture adds the
// calls that drive input. Send enters at the window procedure, while Press, Release, Move, KeyUp
// and Char enter one step later, at the handlers the engine's input calls, so a test of message
// routing must use Send.
class GameInputTest : public hx::test::GameSeamTest {
 protected:
  // The own id and its record go in together, because tests look up character 1 and write to it
  // without a null check, as the left drag test does for the pose.
  GameInputTest() {
    game.Data().m_dwOwnCharId = 1;
    game.Data().AddCharacter(1);
  }
  // A test may end with Shift still down, as the screenshot test does. Releasing both modifiers
  // here keeps them from carrying over into what runs next.
  ~GameInputTest() override {
    h.ReleaseKey(platform::VK_SHIFT);
    h.ReleaseKey(platform::VK_MENU);
  }
  // The three conditions are separate, and tests undo them one at a time: clearing m_bZoneReady
  // afterwards gives the loading state, and another screen id gives a sub screen or the front end.
  void EnterWorld() {
    game.SetInWorld(1);
    game.m_bZoneReady = 1;
    h.Ui().SetScreenId(0x2000);
  }
  platform::LRESULT Send(platform::UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return game.HandleWindowMessage(h.Window(), message, wParam, lParam);
  }
  // Clicks of the world as the engine's input handler delivers them.
  void Press(int button) { game.OnButtonDown(&game.Engine().InputForwarder(), button); }
  void Release(int button) { game.OnButtonUp(&game.Engine().InputForwarder(), button); }
  // The mask turns a negative position into a 16-bit word, as a packed mouse message carries it:
  // -16 arrives as 0xFFF0, or 65520. The game has to read the word as signed again, which the zoom
  // test checks.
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

  // w.picked holds this object's address, so it is a member and stays valid after ObjectAt
  // returns. Tests that click on a character fill it in by hand.
  ObjectHandle handle;
};

// ---- Window messages --------------------------------------------------------------------------

struct OwnCase {
  const char* name;
  platform::UINT message;
  WPARAM wParam;
  bool inWorld;
  platform::LRESULT result;
  const char* call;        // an operation the message reaches, or ""
  bool offeredToInterface;  // the default path ran
};

// Rows that take the default path expect 0 although the interface double answers 1, so a message
// taken by the interface ends with 0 from the game. The power rows differ in wParam and the two
// close rows in inWorld, to pin down the value that decides.
const OwnCase kOwnCases[] = {
    {"PowerQueryIsRefused", platform::WM_POWERBROADCAST, platform::PBT_APMQUERYSUSPEND, false, 0x424D5144, "", false},
    {"PowerResumeGivesOne", platform::WM_POWERBROADCAST, platform::PBT_APMRESUMESUSPEND, false, 1, "", false},
    {"OtherPowerEventsTakeTheDefaultPath", platform::WM_POWERBROADCAST, 10, false, 0, "", true},
    {"SizeIsDone", platform::WM_SIZE, 0, false, 0, "", false},
    {"EndOfSizeMoveIsDone", platform::WM_EXITSIZEMOVE, 0, false, 0, "", false},
    {"PaintValidates", platform::WM_PAINT, 0, false, 0, "", false},
    {"CloseInTheWorldRunsQuitAction3", platform::WM_CLOSE, 0, true, 0, "DoAction 3", false},
    {"CloseInTheFrontEndTakesTheDefaultPath", platform::WM_CLOSE, 0, false, 0, "", true},
    {"DestroyLogsOut", platform::WM_DESTROY, 0, false, 0, "Logout 0", false},
    {"SocketNoticeTakesTheDefaultPath", CNetClient::kSocketMessage, 5, false, 0, "", true},
};

// GameInputTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base. The other parameterised fixtures
// below follow the same pattern.
class WindowMessageTest : public ::testing::WithParamInterface<OwnCase>, public GameInputTest {};

TEST_P(WindowMessageTest, OwnCaseAndResult) {
  const OwnCase& c = GetParam();
  if (c.inWorld) EnterWorld();
  w.Return("Gui.HandleWindowMessage", 1);  // the interface takes what reaches it
  EXPECT_EQ(Send(c.message, c.wParam), c.result);
  if (c.call[0]) {
    EXPECT_TRUE(w.Has(c.call)) << c.call;
  }
  // Compared in both directions: a row that handles its message itself also has to keep it from
  // the interface.
  EXPECT_EQ(w.Has("Gui.HandleWindowMessage " + std::to_string(c.message)), c.offeredToInterface);
  if (c.message == platform::WM_DESTROY) {
    platform::MSG msg;
    // PM_REMOVE takes the quit message off the thread's queue while checking it. Left there, it
    // could end a message loop in a later test of the same process.
    EXPECT_TRUE(platform::PeekMessageA(&msg, nullptr, 0, 0, platform::PM_REMOVE) && msg.message == platform::WM_QUIT);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowMessageTest, ::testing::ValuesIn(kOwnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameInputTest, CloseInTheWorldWithTheZoneLoadingTakesTheDefaultPath) {
  EnterWorld();
  // In the world but still loading, a close goes where it goes in the front end: to the interface,
  // as message 16, which is WM_CLOSE.
  game.m_bZoneReady = 0;
  w.Return("Gui.HandleWindowMessage", 1);
  Send(platform::WM_CLOSE);
  EXPECT_FALSE(w.Has("DoAction 3"));
  EXPECT_TRUE(w.Has("Gui.HandleWindowMessage 16"));
}

// Peek answers 1 for an empty queue and 0 when it fills in an event. The two checks for 1
// therefore mean that nothing was posted, first because the loop is not running, then because the
// window is being deactivated.
TEST_F(GameInputTest, ActivationResetsAudioOnlyWhileTheLoopRuns) {
  uint32_t kind = 0, value = 0, param = 0;
  Send(platform::WM_ACTIVATE, platform::WA_CLICKACTIVE);
  EXPECT_EQ(game.EventQueue().Peek(&kind, &value, &param), 1);
  game.m_bLoopRunning = 1;
  Send(platform::WM_ACTIVATE, platform::WA_INACTIVE);
  EXPECT_EQ(game.EventQueue().Peek(&kind, &value, &param), 1);
  Send(platform::WM_ACTIVATE, platform::WA_ACTIVE);
  ASSERT_EQ(game.EventQueue().Peek(&kind, &value, &param), 0);
  EXPECT_EQ(kind, GAME_EVENT_AUDIO_RESET);
  EXPECT_EQ(value, 20u);
}

// The capture keeps mouse moves coming to the window while a button is held outside it, which is
// how positions past the edges, as in the zoom test, come about.
TEST_F(GameInputTest, ButtonsTakeAndReleaseTheCapture) {
  Send(platform::WM_RBUTTONDOWN);
  EXPECT_EQ(platform::GetCapture(), h.Window());
  Send(platform::WM_RBUTTONUP);
  EXPECT_EQ(platform::GetCapture(), nullptr);
}

TEST_F(GameInputTest, DefaultPathOffersTheInterfaceThenTheEngineInputOnceTheLoopRuns) {
  EnterWorld();
  Send(platform::WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  EXPECT_EQ(game.m_nLastCursorX, 0);  // the engine's input handler is not asked before the loop
  game.m_bLoopRunning = 1;
  // A prepared result serves one call. The second move finds the 1 and stops at the interface; the
  // third gets the default answer and goes on to the engine's input, which stores 30 and 40.
  w.Return("Gui.HandleWindowMessage", 1);
  Send(platform::WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  EXPECT_EQ(game.m_nLastCursorX, 0);  // taken by the interface
  Send(platform::WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
  EXPECT_EQ(game.m_nLastCursorX, 30);
  EXPECT_EQ(game.m_nLastCursorY, 40);
}

TEST_F(GameInputTest, DoubleClickGivesOneClickWithFlag4AndSwallowsItsRelease) {
  EnterWorld();
  game.m_bLoopRunning = 1;
  ObjectAt(100.0f);
  // A drawn weapon and a follow that answers 1 let the click end in an attack, so the log shows
  // that the double click acted on the target as well as reaching the interface.
  game.m_Control.weaponDrawn = 1;
  w.Return("FollowTarget", 1);
  Send(platform::WM_LBUTTONDBLCLK, platform::MK_LBUTTON, MAKELPARAM(10, 20));
  EXPECT_TRUE(w.Has("Gui.OnLButtonUp 10 20"));
  EXPECT_TRUE(w.Has("FollowTarget 1"));
  EXPECT_TRUE(w.Has("AttackTarget 1"));
  // Cleared so that the check below sees the release alone. That release must not count as a
  // second click, and it resets m_bDoubleClick so that the mark does not outlast it.
  w.ClearCalls();
  Send(platform::WM_LBUTTONUP, 0, MAKELPARAM(10, 20));
  EXPECT_FALSE(w.Has("Gui.OnLButtonUp 10 20"));
  EXPECT_EQ(game.m_bDoubleClick, 0);
}

TEST_F(GameInputTest, F10KeyMenuCountsAsAKeyReleaseWhenF10WasPressed) {
  EnterWorld();
  game.Data().m_Config.keys[kKeyGameMap] = platform::VK_F10;
  // Windows sends this menu command for a tapped Alt as well as for F10, so the message alone does
  // not name the key. Without an F10 press beforehand it must do nothing.
  Send(platform::WM_SYSCOMMAND, platform::SC_KEYMENU);
  EXPECT_FALSE(w.Has("ToggleWindow Map"));
  h.PressKey(platform::VK_F10);
  // F10 is already up when the command arrives, so the game has to go by the earlier press and not
  // by the key being down now.
  h.ReleaseKey(platform::VK_F10);
  Send(platform::WM_SYSCOMMAND, platform::SC_KEYMENU);
  EXPECT_TRUE(w.Has("ToggleWindow Map"));
}

// ---- Mouse ------------------------------------------------------------------------------------

struct DragCase {
  int dx, dy;
  bool drags;
};

class DragTest : public ::testing::WithParamInterface<DragCase>, public GameInputTest {};

TEST_P(DragTest, AMoveOfThreePixelsWithAButtonHeldStartsADrag) {
  EnterWorld();
  // Sets the position from which the drag distance is measured.
  Move(100, 100);
  Press(CBRG_InputHandler::kButtonLeft);
  Move(100 + GetParam().dx, 100 + GetParam().dy);
  EXPECT_EQ(game.m_bDragging != 0, GetParam().drags);
}

// The pair 2, 2 adds up to 4 and still starts no drag, so the axes are not summed; 3 pixels on one
// axis are enough in either direction.
INSTANTIATE_TEST_SUITE_P(Cases, DragTest,
                         ::testing::Values(DragCase{3, 0, true}, DragCase{0, -3, true}, DragCase{2, 2, false},
                                           DragCase{1, 0, false}));

// Deltas are taken between clamped positions. From 300 to 0 is -300, so 200 - 300 ends at the
// limit 1; the way down to 480 gives 1 + 480, cut to 400; from there 470 is -10, which gives 390.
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

// Speed 20 gives a factor of 3.5, so 20 pixels add 70 to the distance of 100. The stored cursor
// stays at the raw 120, since a scaled position would falsify the next delta.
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
  // A quarter turn is 1.5708 radians, which the double logs in thousandths cut to a whole number.
  // The 240 pixels downward push the tilt past its lower limit in the same move.
  Move(480, 480);
  EXPECT_TRUE(w.Has("TurnOwnCharacter 1570")) << ::testing::PrintToString(w.Calls());  // 160 / 640 of a turn
  EXPECT_FLOAT_EQ(camera.m_tiltTarget, -0.5f);
  Move(480, 0);
  EXPECT_FLOAT_EQ(camera.m_tiltTarget, 0.25f);
  // A resting character does not turn.
  game.Data().FindCharacter(1)->pose = 2;
  w.ClearCalls();
  // The y stays at 0, so the sideways part is tested alone. The move still reaches the interface,
  // and nothing else may be logged.
  Move(100, 0);
  EXPECT_EQ(w.Calls(), std::vector<std::string>{"Gui.OnMouseMove 100 0"});
}

// Dragging down raises m_pitch, the reverse of the tilt target in the plain left drag, and the
// limits are mirrored with it. The moves of 240 and 480 pixels are each large enough to overshoot
// a limit.
TEST_F(GameInputTest, MouseLookPitchStaysWithinItsLimits) {
  EnterWorld();
  game.m_Control.mouseLook = 1;
  CBRG_Camera& camera = game.Engine().Camera();
  camera.SetPitch(0.45f);
  Move(320, 240);
  Press(CBRG_InputHandler::kButtonLeft);
  Move(320, 480);
  EXPECT_FLOAT_EQ(camera.m_pitch, 0.5f);
  Move(320, 0);
  EXPECT_FLOAT_EQ(camera.m_pitch, -0.25f);
  // Free view turns with or without a button, without the limits.
  game.m_Control.viewMode = 1;
  Move(320, 240);
  // 240 pixels at 0.0034906585 radian each add about 0.838, so the pitch comes to about 0.588,
  // past the 0.5 that holds outside free view.
  EXPECT_NEAR(camera.m_pitch, -0.25f + 240 * 0.0034906585f, 1e-4f);
}

struct EdgeCase {
  int x, y, edge;
};

class ScreenEdgeTest : public ::testing::WithParamInterface<EdgeCase>, public GameInputTest {};

// The first move brings the cursor to its place and the second, without a change, is the still
// one. A nonzero edge also clears m_Follow.running, while 0 leaves it set.
TEST_P(ScreenEdgeTest, TheEdgeCodeOfAStillCursorWithMouseLook) {
  EnterWorld();
  game.m_Control.mouseLook = 1;
  game.m_Follow.active = 1;
  game.m_Follow.running = 1;
  Move(GetParam().x, GetParam().y);
  Move(GetParam().x, GetParam().y);
  EXPECT_EQ(game.m_nScreenEdge, GetParam().edge);
  EXPECT_EQ(game.m_Follow.running, GetParam().edge ? 0 : 1);
}

// In the 640 by 480 window the edge band takes in 2 and 638 across, and 2 and 478 down; 3, 637 and
// 477 lie outside it. The codes are 1 left, 2 top, 3 right and 4 bottom.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenEdgeTest,
                         ::testing::Values(EdgeCase{2, 100, 1}, EdgeCase{100, 2, 2}, EdgeCase{638, 100, 3},
                                           EdgeCase{100, 478, 4}, EdgeCase{3, 3, 0}, EdgeCase{637, 477, 0}));

// A turn of +120 scrolls the text by -1. A text area of 0 means that none is under the cursor; the
// wheel then goes to the camera, where -120 brings the tilt target to -0.18.
TEST_F(GameInputTest, WheelScrollsTheTextAreaUnderTheCursorElseTilts) {
  EnterWorld();
  w.textArea = 77;
  Send(platform::WM_MOUSEWHEEL, platform::MAKEWPARAM(0, 120), 0);
  EXPECT_TRUE(UiHas("ScrollTextArea 77 -1"));
  w.textArea = 0;
  Send(platform::WM_MOUSEWHEEL, platform::MAKEWPARAM(0, -120), 0);
  EXPECT_FLOAT_EQ(game.Engine().Camera().m_tiltTarget, -0.18f);
}

// ---- Clicks -----------------------------------------------------------------------------------

struct RangeCase {
  const char* name;
  float distance;
  uint32_t flags;  // 1 Shift
  const char* expected;  // the call that shows the click acted, or "" for none
};

// The two limits close differently: 3000 itself is already too far to target, whereas exactly 150
// still allows a use and 150.5 does not.
const RangeCase kRangeCases[] = {
    {"At3000Ignored", 3000.0f, 0, ""},
    {"Below3000Targets", 2999.0f, 0, "SendTargetRequest 50"},
    {"ShiftUseAtExactly150", 150.0f, 1, "SendUseObject 50 7"},
    {"ShiftUseBeyond150Refused", 150.5f, 1, ""},
};

class ClickRangeTest : public ::testing::WithParamInterface<RangeCase>, public GameInputTest {};

TEST_P(ClickRangeTest, EntityDistanceDecides) {
  EnterWorld();
  ObjectAt(GetParam().distance);
  game.OnClick(5, 5, CBRG_InputHandler::kButtonLeft, GetParam().flags);
  if (GetParam().expected[0]) {
    EXPECT_TRUE(w.Has(GetParam().expected)) << GetParam().expected;
  } else {
    EXPECT_FALSE(w.Has("SendUseObject 50 7"));
    // A refused Shift click is checked for the use request alone; whether it sends a target
    // request is left open here.
    if (GetParam().flags == 0) {
      EXPECT_FALSE(w.Has("SendTargetRequest 50"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Locked input is dropped without any answer, while a loading zone answers both a click and a key
// release with the flash. The calls are cleared between the steps so that each answer is seen by
// itself.
TEST_F(GameInputTest, LockedOrLoadingInputFlashesWidget0WithText130) {
  EnterWorld();
  h.Ui().ClearCalls();
  game.m_bInputLocked = 1;
  game.OnClick(1, 1, CBRG_InputHandler::kButtonLeft, 0);
  KeyUp('A');
  EXPECT_TRUE(h.Ui().Calls().empty());
  game.m_bInputLocked = 0;
  game.m_bZoneReady = 0;
  game.OnClick(1, 1, CBRG_InputHandler::kButtonLeft, 0);
  EXPECT_TRUE(UiHas("FlashWidget 0 1 5000 0xffff00ff"));
  EXPECT_TRUE(UiHas("AddSystemMsg \"T130\" 0xffff00ff 0"));
  h.Ui().ClearCalls();
  KeyUp('A');
  EXPECT_TRUE(UiHas("FlashWidget 0 1 5000 0xffff00ff"));
}

// The full list is compared, so the order counts: the interface gets the button first, then the
// target is requested and selected, and the menu is built last.
TEST_F(GameInputTest, RightClickOnACharacterTargetsAndOpensItsPopUpMenu) {
  EnterWorld();
  game.Data().AddCharacter(60);
  handle.m_Id = 60;
  handle.m_Type = kHandleNonPlayerCharacter;
  w.entityPosition = CBRG_Vector3{10.0f, 0.0f, 0.0f};
  w.picked = &handle;
  game.OnClick(5, 5, CBRG_InputHandler::kButtonRight, 0);
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"Gui.OnRButtonUp 5 5", "SendTargetRequest 60", "SelectTarget 60",
                                                  "BuildPopupMenu 2"}));
  w.ClearCalls();
  // For a character that cannot be selected the click stops after the interface, with neither a
  // target request nor a menu.
  w.notSelectable.insert(60);
  game.OnClick(5, 5, CBRG_InputHandler::kButtonRight, 0);
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"Gui.OnRButtonUp 5 5"}));
}

// The character is 30 away. A range of 29 refuses the power and a range of 30 lets it through, so
// the limit itself counts as in range.
TEST_F(GameInputTest, PendingPowerOutOfRangeShowsText1059InGreen) {
  EnterWorld();
  game.Data().AddCharacter(60);
  handle.m_Id = 60;
  handle.m_Type = kHandlePlayerCharacter;
  w.entityPosition = CBRG_Vector3{0.0f, 0.0f, 30.0f};
  w.picked = &handle;
  game.m_Control.selection = 3;
  game.m_Control.powerId = 12;
  game.m_Control.rangeCheck = 1;
  game.m_Control.range = 29.0f;
  game.OnClick(5, 5, CBRG_InputHandler::kButtonLeft, 0);
  EXPECT_TRUE(UiHas("AddSystemMsg \"T1059\" 0xff00ff00 0"));
  EXPECT_FALSE(w.Has("SendActivatePower 12 60"));
  EXPECT_EQ(game.m_Control.selection, 1);
  // The refused click has put the selection back to 1, so the pending power is armed again before
  // the second try.
  game.m_Control.selection = 3;
  game.m_Control.powerId = 12;
  game.m_Control.range = 30.0f;
  game.OnClick(5, 5, CBRG_InputHandler::kButtonLeft, 0);
  EXPECT_TRUE(w.Has("SendActivatePower 12 60"));
}

TEST_F(GameInputTest, GroundClickWithMouseLookWalksToTheHitPoint) {
  EnterWorld();
  game.m_Control.mouseLook = 1;
  game.m_Control.autoRun = 1;
  // With both scale terms at 1, the window centre at 320, 240 gives a ray straight ahead, so a hit
  // at distance 40 lands at z 40.
  w.projection.m[0][0] = w.projection.m[1][1] = 1.0f;
  w.rayDistance = 40.0f;
  game.OnClick(320, 240, CBRG_InputHandler::kButtonLeft, 0);
  EXPECT_TRUE(w.Has("CastRay 5000"));
  EXPECT_TRUE(w.Has("FaceOwnCharacterTo 40 1"));
  EXPECT_TRUE(w.Has("UpdateCameraFollow 0"));
  EXPECT_EQ(game.m_Follow.active, 1);
  EXPECT_FLOAT_EQ(game.m_Follow.destination.z, 40.0f);
  EXPECT_EQ(game.m_Control.autoRun, 0);
  // A negative distance stands for a ray that hits nothing; such a click ends the walk begun by
  // the first one.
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
  // The backtick opens the console for input, the tilde leaves its output showing, and the next
  // backtick closes it. The opening backtick is not typed: the input length is 1 after the letter.
  game.Data().m_Config.console = 1;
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
  // One interface call in the whole cycle: neither the toggles nor the letter typed into the
  // console got through to it.
  EXPECT_EQ(w.Calls().size(), 1u);
  // Without the "Console" setting the console never opens.
  game.Data().m_Config.console = 0;
  Char('`');
  EXPECT_EQ(console.State(), kConsoleClosed);
}

// The list is compared whole, so wide codes must pass unchanged: 0x80 stays 128 and 0x4E2D stays
// 20013, with no sign extension and no cut to a byte.
TEST_F(GameInputTest, OnlyCodesBelow0x20And0x7FAreControlCharacters) {
  for (int c : {0x1B, 0x08, 0x7F}) Char(c);
  for (int c : {0x20, 0xE9, 0x80, 0x4E2D, 0xFFFF}) Char(c);
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"Gui.InputControlChar 27 0", "Gui.InputControlChar 8 0",
                                                  "Gui.InputControlChar 127 0", "Gui.InputChar 32 0",
                                                  "Gui.InputChar 233 0", "Gui.InputChar 128 0",
                                                  "Gui.InputChar 20013 0", "Gui.InputChar 65535 0"}));
}

// The control character is offered to the interface first. The reply prefix is tried before the
// broadcast text goes in, and the focus moves last, when the line is ready.
TEST_F(GameInputTest, EnterTypesTheGmBroadcastWithoutAReplyNameAndFocusesTheChatInput) {
  EnterWorld();
  game.m_nGmBroadcast = 1;
  w.chatPrompt = 1;
  Char(platform::VK_RETURN);
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"Gui.InputControlChar 13 0", "SetChatInputPrompt 0", "TypeReplyPrefix",
                                                  "TypeIntoChatInput \"/gm broadcast \"", "Gui.SetFocusWidget 946"}));
}

struct EscapeCase {
  const char* name;
  uint32_t screen;
  std::vector<GameWindow> open;
  std::vector<std::string> calls;  // of the operations
  bool closesScreen;
};

class EscapeTest : public ::testing::WithParamInterface<EscapeCase>, public GameInputTest {};

// The windows go into a set, so their order in the row has no influence and the game's own list
// decides which one closes. Interface calls are filtered out to leave the operations.
TEST_P(EscapeTest, ClosesOnlyTheFirstOpenWindowOfItsList) {
  EnterWorld();
  h.Ui().SetScreenId(GetParam().screen);
  for (GameWindow window : GetParam().open) w.open.insert(window);
  Char(platform::VK_ESCAPE);
  std::vector<std::string> calls;
  for (const std::string& call : w.Calls())
    if (call.rfind("Gui.", 0) != 0) calls.push_back(call);
  EXPECT_EQ(calls, GetParam().calls);
  EXPECT_EQ(UiHas("CloseGameScreen"), GetParam().closesScreen);
}

// The first two rows have two windows open and expect a single close. The radar is not on the
// list. With nothing to close, 0x2000 stays and 0x2005 closes, while on 0x1001 not even the open
// map reacts.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeTest,
    ::testing::Values(EscapeCase{"MapBeforeLoot", 0x2000, {kWinLoot, kWinMap}, {"CloseWindow Map"}, false},
                      EscapeCase{"LootBeforeFilter", 0x2000, {kWinFilterOptions, kWinLoot}, {"CloseWindow Loot"}, false},
                      EscapeCase{"LastOfTheList", 0x2003, {kWinFilterOptions}, {"CloseWindow FilterOptions"}, false},
                      EscapeCase{"NoneOnTheMainScreenDoesNothing", 0x2000, {kWinRadar}, {}, false},
                      EscapeCase{"NoneOnASubScreenClosesIt", 0x2005, {}, {}, true},
                      EscapeCase{"NotInGameScreens", 0x1001, {kWinMap}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Key releases -----------------------------------------------------------------------------

TEST_F(GameInputTest, AKeyReleaseEndsTextEntryOneFrameAfterTheNext) {
  // KeyUp does not clear the flag itself. The first Update after it still leaves text entry
  // active, and the second one ends it.
  EnterWorld();
  game.m_bTextEntry = 1;
  KeyUp('Q');
  game.Update(1);
  EXPECT_EQ(game.m_bTextEntry, 1);
  game.Update(1);
  EXPECT_EQ(game.m_bTextEntry, 0);
}

TEST_F(GameInputTest, AFocusedTextBoxSwallowsEditingKeysAndTakesTheOthers) {
  EnterWorld();
  w.textFocused = 1;
  game.Data().m_Config.keys[kKeyGameMap] = 'M';
  for (int key : {platform::VK_BACK, platform::VK_TAB, platform::VK_RETURN, platform::VK_ESCAPE}) KeyUp(key);
  EXPECT_TRUE(w.Calls().empty());
  // A single answer of 1 is prepared: the box takes the first M and the binding stays quiet; the
  // second M is offered, refused, and toggles the map.
  w.Return("Gui.InputControlChar", 1);
  KeyUp('M');
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"Gui.InputControlChar 77 0"}));
  KeyUp('M');  // not taken: the binding acts
  EXPECT_TRUE(w.Has("ToggleWindow Map"));
}

struct BindingCase {
  int32_t binding;  // KeyBinding index; -1 the "/" key
  const char* plain;
  const char* shifted;  // "" nothing
};

// The plain column names the first operation of a release without Shift, and an empty one is not
// checked. An empty shifted column is checked and means that Shift silences the binding; attack
// and face target are the two rows with a Shift form of their own.
const BindingCase kBindingCases[] = {
    {kKeyToggleIME, "Gui.ClosePhoneticInput", ""},
    {-1, "TypeIntoChatInput \"/\"", ""},
    {kKeyMLook, "ResetCamera 1", ""},
    {kKeyMView, "", ""},  // toggles the mouse look, checked below
    {kKeyGameMap, "ToggleWindow Map", ""},
    {kKeyAttack, "AttackTarget 0", "AttackTarget 1"},
    {kKeyRunToggle, "ToggleRunMode", ""},
    {kKeyCharacterScreen, "ToggleCharSheet", ""},
    {kKeyInventoryScreen, "ToggleInventory", ""},
    {kKeySkillScreen, "ToggleSkills", ""},
    {kKeyStance, "ToggleStances", ""},
    {kKeyPower, "TogglePowers", ""},
    {kKeyParty, "TogglePartyList 16", ""},
    {kKeyBrotherhood, "SendBrotherListRequest", ""},
    {kKeyClan, "SendGuildAllyListRequest", ""},
    {kKeySettings, "ToggleOptionsWindow", ""},
    {kKeyQuestJournal, "ToggleJournal", ""},
    {kKeyScreenShot, "", ""},  // events, checked below
    {kKeyTargetLastAttacker, "TargetLastAttacker", ""},
    {kKeyTargetNearestPC, "TargetNextNearest 1", ""},
    {kKeyTargetNearestNPC, "TargetNextNearest 2", ""},
    {kKeyTargetNearestObject, "TargetNextNearest 3", ""},
    {kKeyTargetNearestFriendly, "TargetNextNearest 4", ""},
    {kKeyTargetNearestHostile, "TargetNextNearest 5", ""},
    {kKeyAutoRunToggle, "ToggleAutoRun", ""},
    {kKeyFaceTarget, "FaceTarget", "FollowTarget 0"},
    {kKeyActivateSlot1, "UseHotBarKey 0", ""},
    {kKeyActivateSlot1 + 9, "UseHotBarKey 9", ""},
    {kKeySlotGroup1, "ShowHotBarGroup 0", ""},
    {kKeySlotGroup1 + 3, "ShowHotBarGroup 3", ""},
    {kKeyToggleSit, "SendAction 1", ""},
    {kKeyToggleCombatMode, "SendNextStanceRequest", ""},
};

class BindingTest : public ::testing::WithParamInterface<BindingCase>, public GameInputTest {
 protected:
  // Every binding on its own key, away from the arrows and function keys.
  int KeyOf(int32_t binding) {
    // Codes from 0x200 up lie beyond the one-byte virtual keys, so no binding can meet a key the
    // game treats by itself. For -1 the platform turns scan code 0x35 into its key, which none of
    // the bindings then holds.
    for (uint32_t i = 0; i < kKeyBindingCount; ++i) game.Data().m_Config.keys[i] = 0x200 + static_cast<int32_t>(i);
    return binding < 0 ? static_cast<int>(platform::MapVirtualKeyA(0x35, platform::MAPVK_VSC_TO_VK)) : 0x200 + binding;
  }
  // Focus calls are noise for these rows, but other interface calls stay in, since the IME row
  // expects Gui.ClosePhoneticInput.
  std::vector<std::string> OpCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : w.Calls())
      if (call != "Gui.InputControlChar" && call.rfind("Gui.SetFocus", 0) != 0) calls.push_back(call);
    return calls;
  }
};

TEST_P(BindingTest, ReachesItsOperationWithAndWithoutShift) {
  EnterWorld();
  // The party row depends on this value: 0x10 is the 16 in its TogglePartyList 16.
  game.Data().m_Config.optionFlags = 0x10;
  const int key = KeyOf(GetParam().binding);
  KeyUp(key);
  const std::vector<std::string> plain = OpCalls();
  if (GetParam().plain[0]) {
    ASSERT_FALSE(plain.empty());
    // The first call is compared and others may follow it; with Shift, below, the whole list has
    // to match.
    EXPECT_EQ(plain.front(), GetParam().plain);
  }
  w.ClearCalls();
  h.PressKey(platform::VK_SHIFT);
  KeyUp(key);
  h.ReleaseKey(platform::VK_SHIFT);
  const std::vector<std::string> shifted = OpCalls();
  if (GetParam().shifted[0])
    EXPECT_EQ(shifted, std::vector<std::string>{GetParam().shifted});
  else
    EXPECT_TRUE(shifted.empty()) << shifted.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, BindingTest, ::testing::ValuesIn(kBindingCases));

TEST_F(GameInputTest, ScreenShotKeysPostUrgentEventsWithAndWithoutTheInterface) {
  EnterWorld();
  game.Data().m_Config.keys[kKeyScreenShot] = 'P';
  KeyUp('P');
  h.PressKey(platform::VK_SHIFT);
  KeyUp('P');
  uint32_t kind = 0, value = 0, param = 0;
  std::vector<uint32_t> shots;
  // Other kinds of event may be queued as well, so up to six are taken and the screenshots picked
  // out. Sorting them leaves open which of the two was delivered first.
  for (int i = 0; i < 6; ++i)
    if (game.EventQueue().Take(&kind, &value, &param) == 0 && kind == GAME_EVENT_SCREENSHOT) shots.push_back(value);
  std::sort(shots.begin(), shots.end());
  EXPECT_EQ(shots, (std::vector<uint32_t>{0, 1}));
}

// Left to down are four consecutive codes. The map binding on the left arrow shows that arrows are
// refused even when bound, with Shift and without. Six function keys give five calls, so one of
// them does nothing here.
TEST_F(GameInputTest, ShiftFunctionKeysToggleWindowsAndArrowsDoNothing) {
  EnterWorld();
  game.Data().m_Config.keys[kKeyGameMap] = platform::VK_LEFT;
  h.PressKey(platform::VK_SHIFT);
  for (int key = platform::VK_LEFT; key <= static_cast<int>(platform::VK_DOWN); ++key) KeyUp(key);
  for (int f = 0; f < 6; ++f) KeyUp(static_cast<int>(platform::VK_F1) + f);
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"ToggleHotBar", "ToggleWindow Panel0", "ToggleWindow Radar",
                                                  "ToggleWindow SystemMsg", "ToggleWindow Chat"}));
  h.ReleaseKey(platform::VK_SHIFT);
  KeyUp(platform::VK_LEFT);
  EXPECT_EQ(w.Calls().size(), 5u);
}

TEST_F(GameInputTest, MViewTogglesMouseLookIntoFreeViewAndClanClosesOpenClanWindows) {
  EnterWorld();
  game.Data().m_Config.keys[kKeyMView] = 'V';
  game.Data().m_Config.keys[kKeyClan] = 'C';
  KeyUp('V');
  EXPECT_EQ(game.m_Control.mouseLook, 1);
  EXPECT_EQ(game.m_Control.viewMode, 1);
  EXPECT_NE(game.Engine().Camera().m_flags & CBRG_Camera::kFollow, 0u);
  KeyUp('V');
  EXPECT_EQ(game.m_Control.mouseLook, 0);
  // With clan windows open the key closes them and sends no list request, unlike the clan row of
  // kBindingCases, where none is open.
  w.open = {kWinClanHallList, kWinList927};
  KeyUp('C');
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"CloseWindow ClanHallList", "CloseWindow List927"}));
}

// With the initial container kind the key empties the open loot window. Kind 2 sends the key on to
// its normal binding, so the open window alone does not decide.
TEST_F(GameInputTest, TargetNearestObjectTakesAllLootFromAnOpenLootWindow) {
  EnterWorld();
  game.Data().m_Config.keys[kKeyTargetNearestObject] = 'O';
  w.open = {kWinLoot};
  KeyUp('O');
  game.m_Control.containerKind = 2;
  KeyUp('O');
  EXPECT_EQ(w.Calls(), (std::vector<std::string>{"TakeAllLoot", "TargetNextNearest 3"}));
}

}  // namespace
