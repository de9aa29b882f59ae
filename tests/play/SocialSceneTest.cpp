// The play of the social scene: clan and guild information, the guild and ally list, guild
// creation, the clan treasury and the chain powers window, each with its effect; clean and over the
// simulated lossy network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/play/PlayDrive.h"

namespace hx::test {
namespace {

constexpr uint32_t kListText = 931, kGuildText = 1232, kGuildCreate = 911, kGuildName = 912, kGuildCreateButton = 913;
constexpr uint32_t kAmountBox = 106, kGiveButton = 102, kFirstChain = 957;

const std::vector<PlayStep> kSocial = {
    {"clan-joined-line", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "You are now Captain of Heron clan."},
    {"clan-information", Act::kNone, 0, nullptr, Effect::kWidgetText, kListText, "Members: 12"},
    {"clan-key-closes-information", Act::kKey, 'L', nullptr, Effect::kWindowClosed, kWinList927, nullptr},
    {"clan-key", Act::kKey, 'L', nullptr, Effect::kRequest, 0xC06B, "0000"},
    {"guild-name-asked", Act::kNone, 0, nullptr, Effect::kRequest, 0xC05B, "41060000"},
    {"guild-list-names", Act::kNone, 0, nullptr, Effect::kWidgetText, kGuildText, "Reed Wardens"},
    {"guild-creation-opens", Act::kNone, 0, nullptr, Effect::kWidgetShown, kGuildCreate, nullptr},
    {"guild-name-typed", Act::kType, 0, "Heron Guard", Effect::kWidgetText, kGuildName, "Heron Guard"},
    {"guild-create-button", Act::kClickWidget, kGuildCreateButton, nullptr, Effect::kRequest, 0xE027, "4800650072006F006E00"},
    {"treasury-dialog-opens", Act::kNone, 0, nullptr, Effect::kWindowOpen, kWinAmountDialog, nullptr},
    {"treasury-amount-typed", Act::kType, 0, "50", Effect::kWidgetText, kAmountBox, "50"},
    {"treasury-give", Act::kClickWidget, kGiveButton, nullptr, Effect::kRequest, 0xE036, "3200000001000000"},
    {"chain-powers-open", Act::kNone, 0, nullptr, Effect::kWindowOpen, kWinChainPower, nullptr},
    // A right click on the first chain's picture activates it (chain 0).
    {"chain-right-click-activates", Act::kRightClickWidget, kFirstChain, nullptr, Effect::kRequest, 0x502B, "????????00000000"},
};

// Reliable requests of the player that each must arrive once, in order.
const std::vector<std::string> kSocialOnce = {"zone message id=0xE027 ", "zone message id=0xE036 "};

class SocialSceneTest : public PlaySuite<SocialSceneTest> {};

TEST_F(SocialSceneTest, SocialStepsEachTakeEffectWithEveryRequestInItsLayout) {
  PlayScene({"social", &kSocial, kSocialOnce, {}, false});
}

TEST_F(SocialSceneTest, SocialStepsEachTakeEffectOverALossyNetwork) {
  PlayScene({"social", &kSocial, kSocialOnce, {}, true});
}

}  // namespace
}  // namespace hx::test
