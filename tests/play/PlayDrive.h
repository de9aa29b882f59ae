// The play of a scene: the real client, driven as a player through a table of actions, against
// the local servers playing a scripted scene, each action with the effect it must have (a request
// in the zone's record, a window open or closed, a text in a text area, pixels read back). Every request the client
// sends is checked against its layout; a run fails naming the first step whose effect did not
// show, on a layout fault and on an error line in the client's logs. Screenshots of each step go
// beside the zone's record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/game/Game.h"
#include "tests/app/ClientRunFixture.h"

namespace hx::test {

inline const std::string kShots = HX_SHOT_DIR;
inline const std::string kPlayDir = HX_SOURCE_DIR "/tests/play";
constexpr int kChatList = 78, kSystemList = 68, kChatInput = 946;

// What a player does on a step.
enum class Act {
  kNone,        // waits (the scene acts; `key` may name a widget the effect compares with)
  kKey,         // presses and releases `key`
  kKeyAtSecond, // the same once the second character waits
  kKeySeated,   // the same once the own character sits
  kSayStanding, // the same as kSay once the own character stands (the zone answered its stand)
  kSay,         // clicks into the chat box, types `text`, Enter
  kRightClickSecond,  // right click on the second character once it is in view
  kEscape,      // types Escape
  kClickWidget, // left click at the centre of interface widget `key`
  kType,        // types `typed` ("\r" is Enter) into the focused text box
  kTypeKeys,    // types `typed` (small letters) with the keys, each key down and up around its character
  kShiftKey,    // presses and releases `key` with Shift held (let go when the next step acts)
  kLeftClickSecond,   // left click on the second character once it is in view
  kLeftClickNothing,  // left click on the sky, where nothing can be picked
  kDragTurn,          // the left button held and dragged sideways across the world
  kCloseWindow,       // the window's close button
  kRightClickWidget,  // right click at the centre of interface widget `key`
  kWheelUp,           // the wheel turned one notch away from the player over interface widget `key`
  kDragWidget,        // the left button pressed on interface widget `key`, dragged 30 pixels left, let go
};

// What must show after it.
enum class Effect {
  kRequest,       // a request `id` whose bytes start with `text` (hex) in the zone's record
  kWorldCommand,  // the world server's record took command `id` after the action
  kWindowOpen,    // the game window `id` open
  kWindowClosed,  // the game window `id` closed
  kChatText,      // `text` in the chat list of the chat layout shown
  kSystemText,    // `text` in the system messages
  kSystemLine,    // `text` on a line of its own in the system messages as shown
  kWidgetShown,   // interface widget `id` (a window) shown
  kWidgetText,    // `text` in the text of interface widget `id`
  kTurned,        // a position update whose heading differs from the last one before the action
  kWidgetHidden,  // interface widget `id` (a window) hidden
  kWidgetChecked, // interface widget `id` (a check button) checked
  kListScrolled,  // text area `id` shows another first line: its top line and its pixels changed
  kMouseLook,     // the input's mouse-look flag is `id` (the binding changes only the camera)
  kCameraFollow,  // the camera follows the character (`id` 1) or not (0)
  kScreenshot,    // the screenshot `text` written, showing the interface (`id` 0) or not (1)
  // Pixels read back: interface widget `id`'s box on the latest frame, against widget `key`'s box
  // on the same frame or against the same box on the shot of the step before (the frame the
  // drive saved just before that step acted).
  kBoxUnlike,     // unlike widget `key`'s box (a twin of the same size that shows nothing)
  kBoxFaded,      // drawn fainter (less contrast, as translucent) than on the shot of the step before
  kBoxUnfaded,    // drawn clearer (more contrast, as opaque) than on the shot of the step before
  kBarShorter,    // the bar's filled run from its left end shorter than on the shot of the step before
  kReadableText,  // the light text of interface widget `id` reads: it runs across at least a quarter of the
                  // box, at a contrast of at least 7 against what lies behind it
  kLabelled,      // a light label drawn in the 22 columns left of interface widget `id`
  kWidgetMoved,   // interface widget `id` lies elsewhere on the screen than when the step acted; after a
                  // kDragWidget, where the whole drag has taken it
  kTextInPlace,   // `text` in the text of interface widget `id`, which lies where it lay when the step acted
  kPointerHolds,  // the pointer holds a pick of kind `id` (the game's cursor mode: 3 a power)
  kFirstPlace,    // interface widget `id` lies where it lay when the first step with this effect on it acted
  kNpcLoaded,     // character `id` is in the client's world as a non-player character with its model
  kOwnStance,     // the own character holds stance `id` (the zone gives it)
};

struct PlayStep {
  const char* name;
  Act act;
  uint32_t key;
  const char* typed;
  Effect effect;
  uint32_t id;
  const char* text;
};

// A widget's box on the screen as read back: its rows of 0xAARRGGBB pixels (empty when the
// widget was not shown).
struct ShownBox {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// The play of one table against one scene: what the client showed on the latest frame, where the
// record stood when each step acted, and why the step the drive waits on has not shown yet.
class Play {
 public:
  Play(ClientRun& run, const std::vector<PlayStep>& steps) : m_Run(run), m_Steps(steps), m_Marks(steps.size(), 0) {}

  void OnFrame(CHXO_Game& game);
  // The chat list as last shown in the world.
  const std::u16string& Chat() const { return m_Chat; }
  // The record, read again when it grew.
  const std::string& Record();
  // Whether step i's effect shows.
  bool Shown(size_t i);
  void Perform(size_t i, platform::HWND w);
  // Where the second character stands on the screen.
  bool SecondOnScreen(int32_t* x, int32_t* y);
  // Whether the client shows the second character where it stopped.
  bool SecondInPlace();
  const std::string& LastWhy(size_t i) { return m_Why[i]; }
  // Whether step i may act: the step before took effect and what the act needs is there.
  bool Ready(size_t i);

 private:
  // Whether the record holds request `id` with bytes starting `hex` since step i acted.
  bool RequestAfter(size_t i, uint16_t id, const char* hex);
  // The heading of the last position update in the record before `end`, or -1.
  int LastHeading(size_t end);
  // Whether a position update after `from` has a heading other than `heading`.
  bool HeadingAfter(size_t from, int heading);
  // Whether step i's pixel effect shows.
  bool BoxShown(size_t i);
  // The pointer moved to the middle of interface widget `id` (the window's corner when it is not
  // shown); that point in the window.
  std::pair<int32_t, int32_t> PointerToWidget(platform::HWND w, uint32_t id);
  bool Why(size_t i, const std::string& why) {
    m_Why[i] = why;
    return false;
  }
  ClientRun& m_Run;
  const std::vector<PlayStep>& m_Steps;
  std::vector<size_t> m_Marks;  // the record's length when each step acted
  platform::HWND m_ShiftHeld = nullptr;  // the window Shift is held down in
  std::map<size_t, std::string> m_Why;
  // The top line and the pixels of the text area a step scrolls, when it acted.
  int32_t m_TopBefore = -1;
  std::vector<uint32_t> m_AreaBefore;
  // The boxes pixel effects compare with by step, taken when the step before acted.
  std::map<size_t, ShownBox> m_BoxBefore;
  std::string m_Record;
  CHXO_Game* m_Game = nullptr;
  // Frames seen, and the frame on which the effect the next act waits on first showed (a step
  // that takes pixels to compare acts on a frame drawn after it).
  // Where the widget a step looks to see moved lay when the step acted (x, y).
  int32_t m_PlaceBefore[2] = {-1, -1};
  // Where each widget of a kFirstPlace step lay when the first such step acted.
  std::map<uint32_t, std::pair<int32_t, int32_t>> m_FirstPlace;
  uint64_t m_Frames = 0, m_ShownFrame = 0;
  size_t m_ShownFor = 0;
  std::u16string m_Chat;
};

struct PlayRun {
  const char* scene;
  const std::vector<PlayStep>* steps;
  // Record lines of reliable requests that each must arrive once, in this order, and chat lines
  // of the scene that each must show once.
  std::vector<std::string> onceInOrder;
  std::vector<std::u16string> shownOnce;
  bool lossy;
  // How long the zone's second character waits after it was targeted before it sits (and leaves).
  uint32_t secondSitAfterMs = 3000;
  // Whether the character walks forward on entering the world. The scene's times run from the
  // first position update, and a loaded client may still be walking when the timed messages
  // come: a scene whose messages open windows the client closes while the character moves
  // stands where it entered.
  bool entryWalk = true;
  // Demo players the zone's who list names besides those in the zone.
  uint32_t whoPlayers = 0;
};

// The files of a scene's run in the shots folder are named after this ("play-town-",
// "play-town-lossy-").
std::string RunPrefix(const char* scene, bool lossy);
// Removes the files of the scene's run from `dir`, none of another run's (the lossy run of the
// same scene may be playing meanwhile).
void ClearRunFiles(const std::string& dir, const char* scene, bool lossy);
// Copies the files of the scene's run from `dir` into `dir`/failed (replacing that run's earlier
// ones), where the run's next try does not clear them; the folder.
std::string KeepFailedRun(const std::string& dir, const char* scene, bool lossy);

// Plays `p.scene` on the data set in `dataDir` with the hand that knows the demo's screens; the
// run's failures are the test's.
void PlayScene(const PlayRun& p, const std::string& dataDir, hx::drive::CHand& hand);

// A suite of scene plays on one demo data set.
template <class Suite>
class PlaySuite : public DemoDriveSuite<Suite> {
 public:
  // The game time's text, which the demo's string table does not carry.
  static std::map<std::string, std::string> ExtraSources() { return {}; }

 protected:
  void PlayScene(const PlayRun& p) { hx::test::PlayScene(p, this->s_data->Path(), this->hand); }
};

}  // namespace hx::test
