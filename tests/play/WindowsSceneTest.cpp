// The play of the windows scene in the demo's own windows: every pager's next-page button pages
// forward and its back button back (the skill window's fourteen skills, the who list of thirty
// listed players), and the windows the demo holds open and close as a player expects: the bug
// report, the chat filter from a right click on a channel button, the reader with an NPC's text,
// the list window's close button, the hot bar's title and the camera mode's name legible, the
// power list's icon (drawn, lifted and put on the hot bar), the character sheet's combat numbers
// labelled, each chat channel named by the title and the prompt, its line shown or refused and
// every line back on the Say tab (the say command's line too), the chat window's three layouts in turn, the emote menu's pages opening where the first one
// stood, the hot bar closed by its button, dragged by its title bar and closed again, the
// inventory's "..." menu with the categories' names, and Escape closing the brothers window (after
// the map open under it, which its order names first).
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "client/seams/Pagers.h"
#include "tests/play/PlayDrive.h"

namespace hx::test {
namespace {

constexpr uint32_t kSkillsWindow = 428, kSkillName1 = 432, kHotBar = 6, kHotBarTitle = 22, kHotBarClose = 7;
constexpr uint32_t kBugClose = 825, kFilterUndo = 803, kReaderClose = 666, kList927Close = 932, kFriendsClose = 655;
constexpr uint32_t kPartyChannel = 72, kInventoryMenu = 335, kFirstMenuEntry = 673, kWhoClose = 753, kWhoList = 750;
constexpr uint32_t kPowerIcon1 = 480, kPowerIcon2 = 488, kHotSlot4 = 27, kHotSlot5 = 28, kCursorEmpty = 0, kCursorPower = 3;
constexpr uint32_t kCameraMode = 1, kChatTitle = 84, kActions = 53, kMenu = 671, kMenuEntry6 = 683, kMenuEntry10 = 691;
const HXO_PagerButtons& kSkills = PagerButtons(HXO_Pager::kSkills);
const HXO_PagerButtons& kWho = PagerButtons(HXO_Pager::kWho);

// A chat channel as the player meets it: its button, the title and prompt that name it, the word
// said on it and what shows then: the line in the chat list, or the system line that says why it
// reached no one (the demo's character is in no clan, party, alliance or guild).
struct ChannelRow {
  uint32_t button;
  const char* title;
  const char* prompt;
  const char* word;
  const char* refusal;  // null: the line shows in the chat list
};
constexpr ChannelRow kChannelRows[] = {
    {74, "Say", "Say:", "c0", nullptr},
    {72, "World", "World:", "c1", nullptr},
    {73, "Clan", "Clan:", "c2", "You are not in a clan"},
    {79, "Party", "Party:", "c3", "You are not in a party"},
    {81, "Alliance", "Alliance:", "c4", "You are not in an alliance"},
    {82, "Guild", "Guild:", "c5", "You are not in a guild"},
};

// The character sheet's combat numbers, each with its label left of it.
constexpr uint32_t kSheet = 249, kFirstCombatNumber = 265, kCombatNumbers = 16;
std::vector<PlayStep> CombatLabelSteps() {
  static std::vector<std::string> names;
  for (uint32_t k = 0; k < kCombatNumbers; ++k) names.push_back("combat-number-" + std::to_string(kFirstCombatNumber + k) + "-labelled");
  std::vector<PlayStep> steps = {{"character-key", Act::kKey, 'C', nullptr, Effect::kWidgetShown, kSheet, nullptr}};
  for (uint32_t k = 0; k < kCombatNumbers; ++k)
    steps.push_back({names[k].c_str(), Act::kNone, 0, nullptr, Effect::kLabelled, kFirstCombatNumber + k, nullptr});
  steps.push_back({"character-key-closes", Act::kKey, 'C', nullptr, Effect::kWidgetHidden, kSheet, nullptr});
  return steps;
}

// Each channel row: its button ticked names it in the title and the prompt, and a line typed then
// shows or is refused. A channel's button also turns the chat list to that channel's lines; the
// Chat button turns it back to every line, the earlier channels' ones too. Then the ">>" button
// turns the chat window through its three layouts, each keeping the lines.
constexpr uint32_t kLayoutWindows[3] = {71, 1036, 1055}, kNextLayout[3] = {80, 1052, 1071};
std::vector<PlayStep> ChannelSteps() {
  static std::vector<std::string> names;
  for (const ChannelRow& r : kChannelRows)
    for (const char* what : {"-button-names-it-in-the-title", "-prompt-names-it", r.refusal ? "-line-refused" : "-line-shown"})
      names.push_back(std::string("channel-") + r.title + what);
  std::vector<PlayStep> steps;
  for (size_t k = 0; k < std::size(kChannelRows); ++k) {
    const ChannelRow& r = kChannelRows[k];
    steps.push_back({names[3 * k].c_str(), Act::kClickWidget, r.button, nullptr, Effect::kWidgetText, kChatTitle, r.title});
    steps.push_back({names[3 * k + 1].c_str(), Act::kNone, 0, nullptr, Effect::kWidgetText, kChatInput, r.prompt});
    if (r.refusal != nullptr)
      steps.push_back({names[3 * k + 2].c_str(), Act::kSay, 0, r.word, Effect::kSystemText, 0, r.refusal});
    else
      steps.push_back({names[3 * k + 2].c_str(), Act::kSay, 0, r.word, Effect::kChatText, 0, r.word});
  }
  steps.push_back({"say-button-again-names-it", Act::kClickWidget, kChannelRows[0].button, nullptr, Effect::kWidgetText, kChatTitle,
                   kChannelRows[0].title});
  steps.push_back({"say-tab-shows-the-say-line", Act::kNone, 0, nullptr, Effect::kChatText, 0, kChannelRows[0].word});
  steps.push_back({"say-tab-shows-the-world-line", Act::kNone, 0, nullptr, Effect::kChatText, 0, kChannelRows[1].word});
  // The say command speaks on the Say tab's channel: its line shows there.
  steps.push_back({"say-command-line-in-the-say-tab", Act::kSay, 0, "/say hello", Effect::kChatText, 0, "hello"});
  // In each layout the chat box below the window stays clear of it: a click on the box gives it the
  // keys, the letters typed go into it and open no window (C the character sheet), Enter says them.
  // After the third step the first layout's window stands where it stood.
  static const char* const kLayoutNames[3][7] = {
      {"next-layout-button-shows-the-second-layout", "first-layout-hidden", "second-layout-keeps-the-lines",
       "second-layout-chat-box-click", "second-layout-chat-box-takes-the-keys", "second-layout-keys-open-no-window",
       "second-layout-chat-box-says-them"},
      {"next-layout-button-shows-the-third-layout", "second-layout-hidden", "third-layout-keeps-the-lines",
       "third-layout-chat-box-click", "third-layout-chat-box-takes-the-keys", "third-layout-keys-open-no-window",
       "third-layout-chat-box-says-them"},
      {"next-layout-button-shows-the-first-layout-again", "third-layout-hidden", "first-layout-keeps-the-lines",
       "first-layout-chat-box-click", "first-layout-chat-box-takes-the-keys", "first-layout-keys-open-no-window",
       "first-layout-chat-box-says-them"}};
  static const char* const kTyped[3] = {"cka", "ckb", "ckd"};
  steps.push_back({"first-layout-place-noted", Act::kNone, 0, nullptr, Effect::kFirstPlace, kLayoutWindows[0], nullptr});
  for (uint32_t l = 0; l < 3; ++l) {
    const uint32_t next = kLayoutWindows[(l + 1) % 3];
    steps.push_back({kLayoutNames[l][0], Act::kClickWidget, kNextLayout[l], nullptr, Effect::kWidgetShown, next, nullptr});
    steps.push_back({kLayoutNames[l][1], Act::kNone, 0, nullptr, Effect::kWidgetHidden, kLayoutWindows[l], nullptr});
    steps.push_back({kLayoutNames[l][2], Act::kNone, 0, nullptr, Effect::kChatText, 0, kChannelRows[1].word});
    steps.push_back({kLayoutNames[l][3], Act::kClickWidget, kChatInput, nullptr, Effect::kWidgetShown, next, nullptr});
    steps.push_back({kLayoutNames[l][4], Act::kTypeKeys, 0, kTyped[l], Effect::kWidgetText, kChatInput, kTyped[l]});
    steps.push_back({kLayoutNames[l][5], Act::kNone, 0, nullptr, Effect::kWidgetHidden, kSheet, nullptr});
    steps.push_back({kLayoutNames[l][6], Act::kType, 0, "\r", Effect::kChatText, 0, kTyped[l]});
  }
  steps.push_back({"first-layout-back-where-it-stood", Act::kNone, 0, nullptr, Effect::kFirstPlace, kLayoutWindows[0], nullptr});
  return steps;
}

const std::vector<PlayStep> kWindowsFirst = {
    // Fourteen skills: the first page shows the first, "Next" the eighth, "Back" the first again.
    {"skills-key", Act::kKey, 'K', nullptr, Effect::kRequest, 0xC00B, "0000"},
    {"skills-first-page", Act::kNone, 0, nullptr, Effect::kWidgetText, kSkillName1, "Swordplay"},
    {"skills-next-shows-the-second-page", Act::kClickWidget, kSkills.next, nullptr, Effect::kWidgetText, kSkillName1,
     "Tailoring"},
    {"skills-back-shows-the-first-page", Act::kClickWidget, kSkills.back, nullptr, Effect::kWidgetText, kSkillName1,
     "Swordplay"},
    {"skills-key-closes", Act::kKey, 'K', nullptr, Effect::kWidgetHidden, kSkillsWindow, nullptr},
    // Thirty listed players and the own character: "Next" asks from row 22, "Back" from row 0.
    // The window opens with the request; the first page's names come with the answer.
    {"who-command", Act::kSay, 0, "/who", Effect::kWindowOpen, kWinWhoList, nullptr},
    {"who-first-page-names-a-listed-player", Act::kNone, 0, nullptr, Effect::kWidgetText, kWhoList, "Wanderer1"},
    {"who-next-asks-the-second-page", Act::kClickWidget, kWho.next, nullptr, Effect::kRequest, 0xC025, "1600"},
    {"who-second-page-names-a-listed-player", Act::kNone, 0, nullptr, Effect::kWidgetText, kWhoList, "Wanderer22"},
    {"who-back-asks-the-first-page", Act::kClickWidget, kWho.back, nullptr, Effect::kRequest, 0xC025, "0000"},
    {"who-close", Act::kClickWidget, kWhoClose, nullptr, Effect::kWindowClosed, kWinWhoList, nullptr},
    // The bug report, and the chat filter of a channel button's right click.
    {"bug-command-opens-the-report", Act::kSay, 0, "/bug", Effect::kWidgetShown, 816, nullptr},
    {"bug-report-close", Act::kClickWidget, kBugClose, nullptr, Effect::kWindowClosed, kWinBugReport, nullptr},
    {"channel-right-click-opens-its-filter", Act::kRightClickWidget, kPartyChannel, nullptr, Effect::kWidgetShown, 775,
     nullptr},
    {"filter-undo-closes", Act::kClickWidget, kFilterUndo, nullptr, Effect::kWindowClosed, kWinFilterOptions, nullptr},
    // The friend list's request brings an NPC's text into the reader.
    {"npc-text-opens-the-reader", Act::kSay, 0, "/friend", Effect::kWidgetText, 670, "Welcome to Greenhill"},
    {"reader-shows", Act::kNone, 0, nullptr, Effect::kWidgetShown, 665, nullptr},
    {"reader-close", Act::kClickWidget, kReaderClose, nullptr, Effect::kWindowClosed, kWinInfo, nullptr},
    {"friend-list-close", Act::kClickWidget, kFriendsClose, nullptr, Effect::kWindowClosed, kWinFriendList, nullptr},
    // The clan key's answer opens the list window; its X closes it.
    {"clan-key-opens-the-list-window", Act::kKey, 'L', nullptr, Effect::kWindowOpen, kWinList927, nullptr},
    {"list-window-x-closes-it", Act::kClickWidget, kList927Close, nullptr, Effect::kWindowClosed, kWinList927, nullptr},
    // The hot bar's title and the camera mode's name under the radar read.
    {"hot-bar-title-reads", Act::kNone, 0, nullptr, Effect::kReadableText, kHotBarTitle, nullptr},
    {"camera-mode-name-reads", Act::kNone, 0, nullptr, Effect::kReadableText, kCameraMode, nullptr},
    // The power list draws its power's icon, unlike the empty row under it; a click on the icon
    // lifts the power, and a click on an empty hot-bar slot puts it there.
    {"powers-key", Act::kKey, 'P', nullptr, Effect::kRequest, 0xC00C, "0000"},
    {"power-icon-drawn", Act::kNone, kPowerIcon2, nullptr, Effect::kBoxUnlike, kPowerIcon1, nullptr},
    {"power-icon-click-lifts-it", Act::kClickWidget, kPowerIcon1, nullptr, Effect::kPointerHolds, kCursorPower, nullptr},
    {"hot-bar-slot-click-puts-it-down", Act::kClickWidget, kHotSlot4, nullptr, Effect::kPointerHolds, kCursorEmpty,
     nullptr},
    {"put-power-shows-on-the-hot-bar", Act::kNone, kHotSlot5, nullptr, Effect::kBoxUnlike, kHotSlot4, nullptr},
    {"powers-key-closes", Act::kKey, 'P', nullptr, Effect::kWidgetHidden, 475, nullptr},
    // Actions -> Emotes, and each "More..." pages the menu where the first page stood.
    {"actions-menu", Act::kClickWidget, kActions, nullptr, Effect::kWidgetText, kFirstMenuEntry, "Emotes"},
    {"emotes-first-page", Act::kClickWidget, kFirstMenuEntry, nullptr, Effect::kWidgetText, kFirstMenuEntry, "Angry"},
    {"emotes-second-page-in-place", Act::kClickWidget, kMenuEntry10, nullptr, Effect::kTextInPlace, kFirstMenuEntry,
     "Beckon"},
    {"emotes-third-page-in-place", Act::kClickWidget, kMenuEntry10, nullptr, Effect::kTextInPlace, kFirstMenuEntry,
     "Kill"},
    {"emotes-back-to-the-first-in-place", Act::kClickWidget, kMenuEntry6, nullptr, Effect::kTextInPlace, kFirstMenuEntry,
     "Angry"},
    {"emotes-escape-closes", Act::kEscape, 0, nullptr, Effect::kWidgetHidden, kMenu, nullptr},
};

const std::vector<PlayStep> kWindowsLast = {
    // The hot bar closes with its button, follows its title bar, and closes with its button where
    // the drag took it.
    {"hot-bar-close-button", Act::kClickWidget, kHotBarClose, nullptr, Effect::kWidgetHidden, kHotBar, nullptr},
    {"slot-group-1-key-shows-the-hot-bar", Act::kKey, platform::VK_F1, nullptr, Effect::kWidgetShown, kHotBar, nullptr},
    {"hot-bar-dragged-by-its-title", Act::kDragWidget, kHotBarTitle, nullptr, Effect::kWidgetMoved, kHotBar, nullptr},
    {"dragged-hot-bar-closes-with-its-button", Act::kClickWidget, kHotBarClose, nullptr, Effect::kWidgetHidden, kHotBar, nullptr},
    // The inventory's "..." menu names its entries.
    {"inventory-key", Act::kKey, 'I', nullptr, Effect::kRequest, 0x6004, "01"},
    {"inventory-menu-names-its-entries", Act::kClickWidget, kInventoryMenu, nullptr, Effect::kWidgetText,
     kFirstMenuEntry, "Armour"},
    {"escape-closes-the-inventory-menu", Act::kEscape, 0, nullptr, Effect::kWidgetHidden, kMenu, nullptr},
    // Escape closes the brothers window at its first press, also right after a line said in the
    // chat box.
    {"brothers-key-opens-the-brothers-window", Act::kKey, 'B', nullptr, Effect::kWindowOpen, kWinBrotherList, nullptr},
    {"escape-closes-the-brothers-window", Act::kEscape, 0, nullptr, Effect::kWindowClosed, kWinBrotherList, nullptr},
    {"brothers-key-opens-it-again", Act::kKey, 'B', nullptr, Effect::kWindowOpen, kWinBrotherList, nullptr},
    {"a-line-said-beside-it", Act::kSay, 0, "by the brothers", Effect::kChatText, 0, "by the brothers"},
    {"escape-after-the-line-closes-the-brothers-window", Act::kEscape, 0, nullptr, Effect::kWindowClosed, kWinBrotherList,
     nullptr},
    // With the map open under it, the first press closes the map, which comes first in Escape's
    // order, and the next one the brothers window.
    {"map-key-opens-the-map", Act::kKey, 'G', nullptr, Effect::kWindowOpen, kWinMap, nullptr},
    {"brothers-key-opens-it-over-the-map", Act::kKey, 'B', nullptr, Effect::kWindowOpen, kWinBrotherList, nullptr},
    {"escape-closes-the-map-first", Act::kEscape, 0, nullptr, Effect::kWindowClosed, kWinMap, nullptr},
    {"escape-again-closes-the-brothers-window", Act::kEscape, 0, nullptr, Effect::kWindowClosed, kWinBrotherList, nullptr},
};

// The scene's steps: the first ones, the combat numbers' labels, every chat channel's row, the last
// ones.
const std::vector<PlayStep> kWindows = [] {
  std::vector<PlayStep> steps = kWindowsFirst;
  for (const std::vector<PlayStep>& rows : {CombatLabelSteps(), ChannelSteps()}) steps.insert(steps.end(), rows.begin(), rows.end());
  steps.insert(steps.end(), kWindowsLast.begin(), kWindowsLast.end());
  return steps;
}();

class WindowsSceneTest : public PlaySuite<WindowsSceneTest> {
 public:
  // The NPC's text and its answer.
  static std::map<std::string, std::string> ExtraSources() {
    return {{"strings.txt", "9301 Welcome to Greenhill, traveller.\n9302 Farewell.\n"}};
  }
};

TEST_F(WindowsSceneTest, PagersPageEachWayAndTheDemoWindowsOpenAndClose) {
  PlayRun run{"windows", &kWindows, {}, {}, false};
  run.whoPlayers = 30;
  run.entryWalk = false;
  PlayScene(run);
}

}  // namespace
}  // namespace hx::test
