// The play-through of the town: the real client, driven as a player through a table of actions
// (default key bindings, slash commands, typed chat, mouse clicks, the window's close) against the
// local servers playing the town's scene, each action with the effect it must have; the same
// table runs a second time over the simulated lossy network.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/TempDir.h"
#include "tests/play/PlayDrive.h"

namespace hx::test {
namespace {

// The table of the town: the scene's lines, every binding and command word the town answers.
const std::vector<std::string> kTownOnce = {"zone chat channel=1 text=give me a quick look",
                                           "zone chat channel=1 text=over here", "zone emote action=26"};

// The second character (0x10000002) as request bytes, and the entries of its pop-up menu.
#define HX_SECOND "02000010"
constexpr uint32_t kAttack = 673, kEvaluate = 675, kParty = 677, kClan = 679, kGuild = 681, kBrotherhood = 683,
                   kTrade = 685, kFollow = 687, kMore = 689;

// The hot bar, its first slot group's check button and the bare hands as request bytes (time,
// own character, weapon 0x130001).
constexpr uint32_t kHotBar = 6, kGroupButton = 8;
#define HX_BARE_HANDS "????????????????01001300"

// The second character stays while the steps that target it play: over the lossy network the
// six of them took more than the 15 s it once stayed (each may take up to its 40 s wait), and the
// client dropped the target as the character left, so a click on nothing had none to clear.
constexpr uint32_t kSecondStays = 600000;

const std::vector<PlayStep> kTown = {
    {"scene-chat", Act::kNone, 0, nullptr, Effect::kChatText, 0, "welcome to town"},
    {"nearest-player-key", Act::kKeyAtSecond, platform::VK_F1 + 5, nullptr, Effect::kRequest, 0x1000, ""},
    {"target-menu-click", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"escape-closes-menu", Act::kEscape, 0, nullptr, Effect::kWindowClosed, kWinPopupMenu, nullptr},
    {"click-on-nothing-clears-target", Act::kLeftClickNothing, 0, nullptr, Effect::kRequest, 0x1000, "00000000????????00000000"},
    {"left-click-second-targets-it", Act::kLeftClickSecond, 0, nullptr, Effect::kRequest, 0x1000, "00000000????????" HX_SECOND},
    {"click-on-nothing-clears-second", Act::kLeftClickNothing, 0, nullptr, Effect::kRequest, 0x1000, "00000000????????00000000"},
    {"nearest-hostile-key-targets-second", Act::kKey, platform::VK_F1 + 9, nullptr, Effect::kRequest, 0x1000, "00000000????????" HX_SECOND},
    // Each entry of the player's menu, opened by a right click on the second character: its
    // request names the target and the menu closes; "More" opens the challenges. Following turns
    // the own character to face the second (in front of it on the screen) until the target goes.
    {"menu-for-evaluate", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-evaluate-entry", Act::kClickWidget, kEvaluate, nullptr, Effect::kRequest, 0x9003, HX_SECOND},
    {"menu-for-party", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-party-entry", Act::kClickWidget, kParty, nullptr, Effect::kRequest, 0xE000, "????????" HX_SECOND},
    {"menu-for-clan", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-clan-entry", Act::kClickWidget, kClan, nullptr, Effect::kRequest, 0xE008, "01000000" HX_SECOND},
    {"menu-for-guild", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-guild-entry", Act::kClickWidget, kGuild, nullptr, Effect::kRequest, 0xE042, "01000000" HX_SECOND},
    {"menu-for-brotherhood", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-brotherhood-entry", Act::kClickWidget, kBrotherhood, nullptr, Effect::kRequest, 0xE004, "????????" HX_SECOND},
    {"menu-for-trade", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-trade-entry", Act::kClickWidget, kTrade, nullptr, Effect::kRequest, 0x7007, "????????" HX_SECOND},
    {"menu-for-more", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-more-entry-lists-challenges", Act::kClickWidget, kMore, nullptr, Effect::kWidgetText, kAttack, "Duel"},
    {"more-duel-entry", Act::kClickWidget, kAttack, nullptr, Effect::kRequest, 0x500A, "????????" HX_SECOND "00000000"},
    {"menu-for-follow", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-follow-entry", Act::kClickWidget, kFollow, nullptr, Effect::kSystemText, 0, "You follow your target."},
    {"menu-for-attack", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"menu-attack-entry", Act::kClickWidget, kAttack, nullptr, Effect::kRequest, 0x5000, "01000000????????" HX_SECOND},
    {"click-on-nothing-ends-the-follow", Act::kLeftClickNothing, 0, nullptr, Effect::kRequest, 0x1000, "00000000????????00000000"},
    // No side is friendly until the friendly filters say so.
    {"nearest-friendly-key-finds-no-one", Act::kKey, platform::VK_F1 + 8, nullptr, Effect::kSystemText, 0, "No one to target."},
    {"inventory-key", Act::kKey, 'I', nullptr, Effect::kRequest, 0x6004, "01"},
    {"skills-key", Act::kKey, 'K', nullptr, Effect::kRequest, 0xC00B, ""},
    {"powers-key", Act::kKey, 'P', nullptr, Effect::kRequest, 0xC00C, ""},
    {"stances-key", Act::kKey, 'T', nullptr, Effect::kRequest, 0xC00D, ""},
    {"journal-key", Act::kKey, 'Q', nullptr, Effect::kRequest, 0xC01D, "0000"},
    {"brotherhood-key", Act::kKey, 'B', nullptr, Effect::kRequest, 0xC012, ""},
    {"combat-mode-key", Act::kKey, 'E', nullptr, Effect::kRequest, 0x5006, ""},
    {"clan-key", Act::kKey, 'L', nullptr, Effect::kRequest, 0xC06B, "0000"},
    {"sit-key", Act::kKey, 'Z', nullptr, Effect::kRequest, 0x801F, "01"},
    {"stand-key", Act::kKeySeated, 'Z', nullptr, Effect::kRequest, 0x801F, "02"},
    {"map-key-opens-map", Act::kKey, 'G', nullptr, Effect::kWindowOpen, kWinMap, nullptr},
    {"map-key-closes-map", Act::kKey, 'G', nullptr, Effect::kWindowClosed, kWinMap, nullptr},
    {"settings-key-opens-options", Act::kKey, 'O', nullptr, Effect::kWindowOpen, kWinOptions, nullptr},
    {"settings-key-closes-options", Act::kKey, 'O', nullptr, Effect::kWindowClosed, kWinOptions, nullptr},
    {"party-key-opens-party", Act::kKey, 'N', nullptr, Effect::kWindowOpen, kWinParty, nullptr},
    {"party-key-closes-party", Act::kKey, 'N', nullptr, Effect::kWindowClosed, kWinParty, nullptr},
    {"character-key-asks-attributes", Act::kKey, 'C', nullptr, Effect::kRequest, 0xC009, ""},
    {"run-key", Act::kKey, 'V', nullptr, Effect::kRequest, 0x4004, ""},
    {"attack-key", Act::kKey, platform::VK_CONTROL, nullptr, Effect::kRequest, 0x5000, ""},
    {"shift-radar-key-closes-radar", Act::kShiftKey, platform::VK_F1 + 3, nullptr, Effect::kWindowClosed, kWinRadar, nullptr},
    {"shift-radar-key-opens-radar", Act::kShiftKey, platform::VK_F1 + 3, nullptr, Effect::kWindowOpen, kWinRadar, nullptr},
    {"shift-messages-key-closes-them", Act::kShiftKey, platform::VK_F1 + 4, nullptr, Effect::kWindowClosed, kWinSystemMsg, nullptr},
    {"shift-messages-key-opens-them", Act::kShiftKey, platform::VK_F1 + 4, nullptr, Effect::kWindowOpen, kWinSystemMsg, nullptr},
    // The slot group keys show the hot bar at their group; a number key uses its slot of the group
    // shown (an empty slot asks for bare hands at that slot: 28 + 10 x group + slot).
    {"shift-hot-bar-key-closes-hot-bar", Act::kShiftKey, platform::VK_F1 + 1, nullptr, Effect::kWidgetHidden, kHotBar, nullptr},
    {"slot-group-2-key-shows-hot-bar", Act::kKey, platform::VK_F1 + 1, nullptr, Effect::kWidgetShown, kHotBar, nullptr},
    {"slot-group-2-key-checks-group-2", Act::kNone, 0, nullptr, Effect::kWidgetChecked, kGroupButton + 1, nullptr},
    {"slot-1-key-uses-group-2-slot-1", Act::kKey, '1', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "26"},
    {"slot-group-3-key-checks-group-3", Act::kKey, platform::VK_F1 + 2, nullptr, Effect::kWidgetChecked, kGroupButton + 2, nullptr},
    {"slot-2-key-uses-group-3-slot-2", Act::kKey, '2', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "31"},
    {"slot-group-4-key-checks-group-4", Act::kKey, platform::VK_F1 + 3, nullptr, Effect::kWidgetChecked, kGroupButton + 3, nullptr},
    {"slot-3-key-uses-group-4-slot-3", Act::kKey, '3', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "3C"},
    {"slot-4-key-uses-group-4-slot-4", Act::kKey, '4', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "3D"},
    {"slot-5-key-uses-group-4-slot-5", Act::kKey, '5', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "3E"},
    {"slot-6-key-uses-group-4-slot-6", Act::kKey, '6', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "3F"},
    {"slot-7-key-uses-group-4-slot-7", Act::kKey, '7', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "40"},
    {"slot-8-key-uses-group-4-slot-8", Act::kKey, '8', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "41"},
    {"slot-9-key-uses-group-4-slot-9", Act::kKey, '9', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "42"},
    {"slot-10-key-uses-group-4-slot-10", Act::kKey, '0', nullptr, Effect::kRequest, 0x5004, HX_BARE_HANDS "43"},
    {"slot-group-1-key-checks-group-1", Act::kKey, platform::VK_F1, nullptr, Effect::kWidgetChecked, kGroupButton, nullptr},
    // Free view and mouse-look change only the camera and what later clicks do: nothing on the
    // screen or the wire shows them, so the input's and the camera's own state is read.
    // The world begins with the follow camera on, which is mouse-look: the free-view key waits until
    // the mouse-look key has switched it off.
    {"mouse-look-key-frees-the-camera", Act::kKey, 'M', nullptr, Effect::kCameraFollow, 0, nullptr},
    {"mouse-look-key-puts-the-camera-behind", Act::kKey, 'M', nullptr, Effect::kCameraFollow, 1, nullptr},
    {"mouse-look-key-frees-the-camera-again", Act::kKey, 'M', nullptr, Effect::kMouseLook, 0, nullptr},
    {"free-view-key-turns-mouse-look-on", Act::kKey, platform::VK_TAB, nullptr, Effect::kMouseLook, 1, nullptr},
    {"free-view-key-turns-mouse-look-off", Act::kKey, platform::VK_TAB, nullptr, Effect::kMouseLook, 0, nullptr},
    {"screenshot-key-writes-it-with-interface", Act::kKey, platform::VK_F1 + 11, nullptr, Effect::kScreenshot, 0, "scr000.jpg"},
    {"shift-screenshot-key-writes-it-without-interface", Act::kShiftKey, platform::VK_F1 + 11, nullptr, Effect::kScreenshot, 1, "scr001.jpg"},
    // The menus of the head-up display's buttons and an entry of each.
    {"character-menu-button", Act::kClickWidget, 50, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"character-menu-skills-entry", Act::kClickWidget, 677, nullptr, Effect::kRequest, 0xC00B, ""},
    {"social-menu-button", Act::kClickWidget, 51, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"social-menu-clan-rating-entry", Act::kClickWidget, 681, nullptr, Effect::kRequest, 0xE049, ""},
    {"window-menu-button", Act::kClickWidget, 49, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"window-menu-chat-entry-closes-chat", Act::kClickWidget, 679, nullptr, Effect::kWindowClosed, kWinChat, nullptr},
    {"shift-chat-key-opens-chat", Act::kShiftKey, platform::VK_F1 + 5, nullptr, Effect::kWindowOpen, kWinChat, nullptr},
    {"drag-turns-character", Act::kDragTurn, 0, nullptr, Effect::kTurned, 0, nullptr},
    {"window-close-sits-first", Act::kCloseWindow, 0, nullptr, Effect::kRequest, 0x801F, "01"},
    {"stand-after-close", Act::kKeySeated, 'Z', nullptr, Effect::kRequest, 0x801F, "02"},
    {"typed-line-triggers-no-binding", Act::kSay, 0, "give me a quick look", Effect::kRequest, 0xC020, ""},
    {"typed-line-shown", Act::kNone, 0, nullptr, Effect::kChatText, 0, "give me a quick look"},
    {"say-command", Act::kSay, 0, "/say over here", Effect::kChatText, 0, "over here"},
    // An emote of a seated character is refused: over the lossy network the zone's answer to the
    // stand can come seconds after the request.
    {"wave-command", Act::kSayStanding, 0, "/wave", Effect::kRequest, 0xC019, "????????" "1A00"},
    {"who-command", Act::kSay, 0, "/who", Effect::kRequest, 0xC025, ""},
    {"friend-list-command", Act::kSay, 0, "/friend", Effect::kRequest, 0xC023, ""},
    {"gm-list-command", Act::kSay, 0, "/gmlist", Effect::kRequest, 0xC02C, "0000"},
    {"find-party-command", Act::kSay, 0, "/findparty", Effect::kRequest, 0xC02B, "0000"},
    {"rating-command", Act::kSay, 0, "/rating", Effect::kRequest, 0xE049, ""},
    {"time-command", Act::kSay, 0, "/time", Effect::kSystemText, 0, "Game time"},
    {"chat-menu-button", Act::kClickWidget, 44, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"chat-menu-say-entry-types-command", Act::kClickWidget, 677, nullptr, Effect::kWidgetText, kChatInput, "/say "},
    {"line-after-say-entry-sends-it", Act::kType, 0, "hello all\r", Effect::kRequest, 0xC020, "680065006C006C006F00200061006C006C00"},
    // Lines enough that the chat list holds more than it shows, then the wheel over it.
    {"fifth-chat-line", Act::kSay, 0, "the fifth line", Effect::kChatText, 0, "the fifth line"},
    {"sixth-chat-line", Act::kSay, 0, "the sixth line", Effect::kChatText, 0, "the sixth line"},
    {"seventh-chat-line", Act::kSay, 0, "the seventh line", Effect::kChatText, 0, "the seventh line"},
    {"eighth-chat-line", Act::kSay, 0, "the eighth line", Effect::kChatText, 0, "the eighth line"},
    {"wheel-scrolls-chat-list", Act::kWheelUp, kChatList, nullptr, Effect::kListScrolled, kChatList, nullptr},
};

class PlayThroughTest : public PlaySuite<PlayThroughTest> {};

TEST_F(PlayThroughTest, TownStepsEachTakeEffectWithEveryRequestInItsLayout) {
  PlayScene({"town", &kTown, kTownOnce, {u"welcome to town"}, false, kSecondStays});
}

TEST_F(PlayThroughTest, TownStepsEachTakeEffectOverALossyNetwork) {
  PlayScene({"town", &kTown, kTownOnce, {u"welcome to town"}, true, kSecondStays});
}

// The clean run of a scene and its lossy run play at once (in the test's two shards): the clean
// run's clearing at its start took the lossy run's record from under its servers, and the lossy
// run then waited in vain for the world list in it. A failed try's files are kept where the
// rerun's clearing leaves them.
TEST(PlayRunFiles, ARunClearsAndKeepsOnlyItsOwnFiles) {
  TempDir shots;
  const std::vector<std::string> clean = {"play-town-record.txt", "play-town-1-title.png", "play-town-timeout-world-list.png"};
  const std::vector<std::string> lossy = {"play-town-lossy-record.txt", "play-town-lossy-2-login.png"};
  const std::vector<std::string> other = {"play-fight-record.txt", "play-townsfolk.txt", "drive-1-title.png"};
  for (const auto* names : {&clean, &lossy, &other})
    for (const std::string& name : *names) std::ofstream(shots.File(name)) << name;
  const auto there = [](const std::string& path) { return std::filesystem::exists(path); };

  const std::string kept = KeepFailedRun(shots.Path(), "town", false);
  EXPECT_EQ(kept, shots.File("failed"));
  ClearRunFiles(shots.Path(), "town", false);
  for (const std::string& name : clean) {
    EXPECT_FALSE(there(shots.File(name))) << name;
    EXPECT_EQ(ReadWholeFile(kept + "/" + name), name);
  }
  for (const auto* names : {&lossy, &other})
    for (const std::string& name : *names) {
      EXPECT_TRUE(there(shots.File(name))) << name;
      EXPECT_FALSE(there(kept + "/" + name)) << name;
    }

  // The lossy run's failure joins the clean run's kept files; its own earlier ones are replaced.
  std::ofstream(kept + "/play-town-lossy-3-world.png") << "an earlier failure";
  KeepFailedRun(shots.Path(), "town", true);
  ClearRunFiles(shots.Path(), "town", true);
  for (const std::string& name : lossy) {
    EXPECT_FALSE(there(shots.File(name))) << name;
    EXPECT_EQ(ReadWholeFile(kept + "/" + name), name);
  }
  EXPECT_FALSE(there(kept + "/play-town-lossy-3-world.png"));
  for (const std::string& name : clean) EXPECT_TRUE(there(kept + "/" + name)) << name;
  for (const std::string& name : other) EXPECT_TRUE(there(shots.File(name))) << name;
}

}  // namespace
}  // namespace hx::test
