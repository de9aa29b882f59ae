// The play of the windows scene in the demo's own windows: every pager's next-page button pages
// forward and its back button back (the skill window's fourteen skills, the who list of thirty
// listed players), and the windows the demo holds open and close as a player expects: the bug
// report, the chat filter from a right click on a channel button, the reader with an NPC's text,
// the list window's close button, the hot bar closed by its button, dragged by its title bar and closed again,
// the inventory's "..." menu with the categories' names.
#include <gtest/gtest.h>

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
const HXO_PagerButtons& kSkills = PagerButtons(HXO_Pager::kSkills);
const HXO_PagerButtons& kWho = PagerButtons(HXO_Pager::kWho);

const std::vector<PlayStep> kWindows = {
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
};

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
