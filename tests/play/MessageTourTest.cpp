// The message tour: the zone sends every message the client handles once, with a valid length,
// most of them about nobody the client knows; the client logs no error, keeps running, every
// request it answers with fits its layout, and a sample of the texts and windows shows.
#include <gtest/gtest.h>

#include <vector>

#include "tests/play/PlayDrive.h"

namespace hx::test {
namespace {

const std::vector<PlayStep> kTour = {
    {"tour-chat", Act::kNone, 0, nullptr, Effect::kChatText, 0, "the tour begins"},
    {"tour-string", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "Level 7"},
    {"tour-announced-string", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "Rank 3"},
    {"tour-var-string", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "Plains"},
    {"tour-end", Act::kNone, 0, nullptr, Effect::kChatText, 0, "the tour ends"},
    // The windows the last messages leave open.
    {"tour-merchant-open", Act::kNone, 0, nullptr, Effect::kWindowOpen, kWinMerchant, nullptr},
    {"tour-side-pockets-open", Act::kNone, 0, nullptr, Effect::kWindowOpen, kWinSidePocket, nullptr},
    {"tour-clan-upgrades-open", Act::kNone, 0, nullptr, Effect::kWindowOpen, kWinClanUpgrade, nullptr},
    {"tour-treasury-amount-open", Act::kNone, 0, nullptr, Effect::kWindowOpen, kWinAmountDialog, nullptr},
    // The guild's information waited for the guild's name, which came after it.
    {"tour-guild-information-open", Act::kNone, 0, nullptr, Effect::kWindowOpen, kWinGuild, nullptr},
};

class MessageTourTest : public PlaySuite<MessageTourTest> {};

TEST_F(MessageTourTest, EveryZoneMessageOnceLogsNoErrorAndShowsItsTexts) {
  // The character stands where it entered: the merchant's and the clan upgrades' windows close
  // while it moves.
  PlayScene({.scene = "tour",
             .steps = &kTour,
             .onceInOrder = {},
             .shownOnce = {u"the tour begins", u"the tour ends"},
             .lossy = false,
             .entryWalk = false});
}

}  // namespace
}  // namespace hx::test
