// The play of the fight: a monster runs in, blows go both ways (hits, misses, avoided blows, a
// critical), hit points and the target's health bar fall, a power is used and its hot-bar icon
// dims for its cooldown, the monster dies, its loot is taken with take-all (the emptied loot
// closes) and the stash takes gold through its gold dialog; clean and over the simulated lossy
// network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/play/PlayDrive.h"

namespace hx::test {
namespace {

// The monster of the scene (tests/play/scenes/fight.txt), and as the bytes of a request.
constexpr uint32_t kLurker = 0x10000100;
#define HX_LURKER "00010010"

// The hot bar's slots of the zone's power (its second) and of its fourth, empty one; the target
// panel's health bar.
constexpr uint32_t kPowerSlot = 25, kEmptySlot = 27, kTargetHealth = 885;
// The loot's slots of the draught and the shield and its third, empty one; the stash's slot of
// the cloak and its second, empty one.
constexpr uint32_t kLootDraught = 169, kLootShield = 170, kLootEmpty = 171, kStashCloak = 113, kStashEmpty = 114;

const std::vector<PlayStep> kFight = {
    {"lurker-stops", Act::kNone, 0, nullptr, Effect::kChatText, 0, "the reeds stir"},
    {"power-icon-drawn-in-its-slot", Act::kNone, kEmptySlot, nullptr, Effect::kBoxUnlike, kPowerSlot, nullptr},
    // The lurker's model data can come after the line of the reeds: the key finds it only then.
    {"lurker-loaded", Act::kNone, 0, nullptr, Effect::kNpcLoaded, kLurker, nullptr},
    {"nearest-npc-key", Act::kKey, platform::VK_F1 + 6, nullptr, Effect::kRequest, 0x1000, "00000000????????" HX_LURKER},
    {"attack-key", Act::kKey, platform::VK_CONTROL, nullptr, Effect::kRequest, 0x5000, "??000000????????" HX_LURKER},
    // The attack's first blow takes the targeted lurker from full health to 80 percent.
    {"target-health-bar-shrinks", Act::kNone, 0, nullptr, Effect::kBarShorter, kTargetHealth, nullptr},
    {"own-hit-line", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "You hit Marsh lurker for 25."},
    {"lurker-hit-line", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "Marsh lurker hits you for 12."},
    // The target request travels on the unreliable class: the target panel (875) tells these two.
    {"click-on-nothing-hides-target-panel", Act::kLeftClickNothing, 0, nullptr, Effect::kWidgetHidden, 875, nullptr},
    {"last-attacker-key-targets-lurker", Act::kKey, platform::VK_F1 + 4, nullptr, Effect::kWidgetShown, 875, nullptr},
    {"hit-points-fall", Act::kNone, 0, nullptr, Effect::kWidgetText, 60, "HP: 88%"},
    {"own-miss-line", Act::kNone, 0, nullptr, Effect::kSystemLine, 0, "You miss Marsh lurker."},
    {"lurker-avoids-line", Act::kNone, 0, nullptr, Effect::kSystemLine, 0, "Marsh lurker avoids your blow."},
    {"lurker-miss-line", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "Marsh lurker misses you."},
    {"own-avoid-line", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "You avoid the blow of Marsh lurker."},
    // The power needs the stance the zone gives at the start, which over the lossy network can
    // come after the blows.
    {"stance-taken", Act::kNone, 0, nullptr, Effect::kOwnStance, 1, nullptr},
    {"power-key", Act::kKey, '2', nullptr, Effect::kRequest, 0x5005, "????????07000000"},
    {"power-slot-dims-for-its-cooldown", Act::kNone, 0, nullptr, Effect::kBoxFaded, kPowerSlot, nullptr},
    {"critical-line", Act::kNone, 0, nullptr, Effect::kSystemText, 0, "Critical! You hit Marsh lurker for 60."},
    // The critical line's step acts on a frame drawn after the slot showed dimmed, within the
    // power's 15 s cooldown (the take-all key's came after it on a loaded machine over the lossy
    // network); the slot is drawn clear once it ends.
    {"power-slot-clear-after-its-cooldown", Act::kNone, 0, nullptr, Effect::kBoxUnfaded, kPowerSlot, nullptr},
    {"death-clears-target", Act::kNone, 0, nullptr, Effect::kRequest, 0x1000, "00000000????????00000000"},
    {"loot-window-opens", Act::kNone, 0, nullptr, Effect::kWindowOpen, kWinLoot, nullptr},
    // The loot's items show their icons (the item table's pictures), unlike the empty slot.
    {"loot-draught-icon-drawn", Act::kNone, kLootEmpty, nullptr, Effect::kBoxUnlike, kLootDraught, nullptr},
    {"loot-shield-icon-drawn", Act::kNone, kLootEmpty, nullptr, Effect::kBoxUnlike, kLootShield, nullptr},
    {"take-all-key", Act::kKey, platform::VK_F1 + 7, nullptr, Effect::kRequest, 0x701E, ""},
    {"emptied-loot-closes", Act::kNone, 0, nullptr, Effect::kRequest, 0x703A, ""},
    {"loot-window-closed", Act::kNone, 0, nullptr, Effect::kWindowClosed, kWinLoot, nullptr},
    {"stash-opens", Act::kNone, 0, nullptr, Effect::kWidgetShown, 107, nullptr},
    {"stash-cloak-icon-drawn", Act::kNone, kStashEmpty, nullptr, Effect::kBoxUnlike, kStashCloak, nullptr},
    {"stash-gold-shown", Act::kNone, 0, nullptr, Effect::kWidgetText, 130, "500"},
    {"stash-gold-click", Act::kClickWidget, 130, nullptr, Effect::kWindowOpen, kWinAmountDialog, nullptr},
    {"gold-amount-typed", Act::kType, 0, "120", Effect::kWidgetText, 106, "120"},
    {"give-button", Act::kClickWidget, 102, nullptr, Effect::kRequest, 0x7006, "????????????????78000000"},
    {"stash-gold-grows", Act::kNone, 0, nullptr, Effect::kWidgetText, 130, "620"},
};

// Reliable requests of the player that each must arrive once, in order.
const std::vector<std::string> kFightOnce = {"zone message id=0x5005 ", "zone message id=0x701E ",
                                             "zone message id=0x703A ", "zone message id=0x7006 "};

const std::vector<std::u16string> kFightShownOnce = {u"the reeds stir"};

class FightSceneTest : public PlaySuite<FightSceneTest> {};

TEST_F(FightSceneTest, FightStepsEachTakeEffectWithEveryRequestInItsLayout) {
  PlayScene({"fight", &kFight, kFightOnce, kFightShownOnce, false});
}

TEST_F(FightSceneTest, FightStepsEachTakeEffectOverALossyNetwork) {
  PlayScene({"fight", &kFight, kFightOnce, kFightShownOnce, true});
}

}  // namespace
}  // namespace hx::test
