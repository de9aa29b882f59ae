// The play-through of the town: the real client, driven as a player through a table of actions
// (default key bindings, slash commands, typed chat, mouse clicks, the window's close) against the
// local servers playing the town's scene, each action with the effect it must have; the same
// table runs a second time over the simulated lossy network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/play/PlayDrive.h"

namespace hx::test {
namespace {

// The table of the town: the scene's lines, every binding and command word the town answers.
const std::vector<std::string> kTownOnce = {"zone chat channel=1 text=give me a quick look",
                                           "zone chat channel=1 text=over here", "zone emote action=26"};

const std::vector<PlayStep> kTown = {
    {"scene-chat", Act::kNone, 0, nullptr, Effect::kChatText, 0, "welcome to town"},
    {"nearest-player-key", Act::kKeyAtSecond, platform::VK_F1 + 5, nullptr, Effect::kRequest, 0x1000, ""},
    {"target-menu-click", Act::kRightClickSecond, 0, nullptr, Effect::kWindowOpen, kWinPopupMenu, nullptr},
    {"escape-closes-menu", Act::kEscape, 0, nullptr, Effect::kWindowClosed, kWinPopupMenu, nullptr},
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
    {"typed-line-triggers-no-binding", Act::kSay, 0, "give me a quick look", Effect::kRequest, 0xC020, ""},
    {"typed-line-shown", Act::kNone, 0, nullptr, Effect::kChatText, 0, "give me a quick look"},
    {"say-command", Act::kSay, 0, "/say over here", Effect::kChatText, 0, "over here"},
    {"wave-command", Act::kSay, 0, "/wave", Effect::kRequest, 0xC019, "00000000" "1A00"},
    {"who-command", Act::kSay, 0, "/who", Effect::kRequest, 0xC025, ""},
    {"friend-list-command", Act::kSay, 0, "/friend", Effect::kRequest, 0xC023, ""},
    {"gm-list-command", Act::kSay, 0, "/gmlist", Effect::kRequest, 0xC02C, "0000"},
    {"find-party-command", Act::kSay, 0, "/findparty", Effect::kRequest, 0xC02B, "0000"},
    {"rating-command", Act::kSay, 0, "/rating", Effect::kRequest, 0xE049, ""},
    {"time-command", Act::kSay, 0, "/time", Effect::kSystemText, 0, "Game time"},
};

class PlayThroughTest : public PlaySuite<PlayThroughTest> {};

TEST_F(PlayThroughTest, TownStepsEachTakeEffectWithEveryRequestInItsLayout) {
  PlayScene({"town", &kTown, kTownOnce, {u"welcome to town"}, false, {45777, 46888, 47999}});
}

TEST_F(PlayThroughTest, TownStepsEachTakeEffectOverALossyNetwork) {
  PlayScene({"town", &kTown, kTownOnce, {u"welcome to town"}, true, {61777, 62888, 63999}});
}

}  // namespace
}  // namespace hx::test
