// The zone server's weapon: each own-data request of its exact size (one at every scene entry)
// puts the sword on the hot bar and tells the stance and the weapon the character keeps; a weapon-change request of its exact size draws the sword when it asks for it and empties
// the hand otherwise; the next-stance request turns the stance round with the weapon in hand;
// other sizes are recorded as dropped or left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hxserver/LocalServer_Weapon.h"

namespace hx::server {
namespace {

peers::ZoneMessage Message(uint16_t id, std::vector<uint8_t> data) {
  peers::ZoneMessage m;
  m.id = id;
  m.data = std::move(data);
  return m;
}

// A weapon-change request of the own character 1001 for `weapon` from hot-bar slot 30.
std::vector<uint8_t> Change(uint32_t weapon) {
  return {0, 0, 0, 0, 0xE9, 0x03, 0, 0, static_cast<uint8_t>(weapon), static_cast<uint8_t>(weapon >> 8),
          static_cast<uint8_t>(weapon >> 16), static_cast<uint8_t>(weapon >> 24), 30, 0, 0, 0};
}

struct WeaponCase {
  const char* name;
  std::vector<peers::ZoneMessage> messages;
  std::vector<std::string> lines;
};
void PrintTo(const WeaponCase& c, std::ostream* os) { *os << c.name; }

class ZoneWeaponTest : public ::testing::TestWithParam<WeaponCase> {};

TEST_P(ZoneWeaponTest, AnswersExactSizesAndRecordsWhatItDid) {
  peers::ZonePeer zone;
  ZoneWeapon weapon;
  std::vector<std::string> lines;
  for (const peers::ZoneMessage& m : GetParam().messages)
    weapon.OnZoneMessage(m, zone, 5000, [&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(lines, GetParam().lines);
}

const std::string kOnHotBar = "zone hot bar weapon=720897 slot=30";

// The own-data request of character 1001.
peers::ZoneMessage OwnData1001() {
  std::vector<uint8_t> d(16, 0);
  d[0] = 0xE9;
  d[1] = 0x03;
  return Message(0xC008, d);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ZoneWeaponTest,
    ::testing::ValuesIn(std::vector<WeaponCase>{
        {"OwnDataPutsTheSwordOnTheHotBar", {Message(0xC008, std::vector<uint8_t>(16))}, {kOnHotBar}},
        {"OwnDataAtEachSceneEntryPutsItBackEachTime",
         {Message(0xC008, std::vector<uint8_t>(16)), Message(0xC008, std::vector<uint8_t>(16))},
         {kOnHotBar, kOnHotBar}},
        {"OwnDataShortIgnored", {Message(0xC008, std::vector<uint8_t>(15))}, {}},
        {"SwordIsDrawn", {Message(0x5004, Change(ZoneWeapon::kSword))},
         {"zone weapon change id=1001 weapon=720897 slot=30 -> drawn"}},
        {"BareHandsEmptyTheHand", {Message(0x5004, Change(0x130001))},
         {"zone weapon change id=1001 weapon=1245185 slot=30 -> hand empty"}},
        {"OtherWeaponEmptiesTheHand", {Message(0x5004, Change(0xB0002))},
         {"zone weapon change id=1001 weapon=720898 slot=30 -> hand empty"}},
        {"ChangeShort", {Message(0x5004, std::vector<uint8_t>(15))}, {"zone weapon change bad-length=15 dropped"}},
        {"ChangeLong", {Message(0x5004, std::vector<uint8_t>(4000))}, {"zone weapon change bad-length=4000 dropped"}},
        {"OtherIdIgnored", {Message(0x5005, Change(ZoneWeapon::kSword))}, {}},
        // The next stance: 1, then 0 again, with the weapon in hand.
        {"NextStanceTurnsToTheFightingStance", {OwnData1001(), Message(0x5006, {})},
         {kOnHotBar, "zone next stance id=1001 -> stance=1 weapon=0"}},
        {"NextStanceKeepsTheDrawnSword", {OwnData1001(), Message(0x5004, Change(ZoneWeapon::kSword)), Message(0x5006, {})},
         {kOnHotBar, "zone weapon change id=1001 weapon=720897 slot=30 -> drawn",
          "zone next stance id=1001 -> stance=1 weapon=720897"}},
        {"NextStanceTwiceComesRound", {OwnData1001(), Message(0x5006, {}), Message(0x5006, {})},
         {kOnHotBar, "zone next stance id=1001 -> stance=1 weapon=0", "zone next stance id=1001 -> stance=0 weapon=0"}},
        // A scene entry keeps the character's stance and the hand, and tells them; with neither
        // held nothing more is sent.
        {"OwnDataAgainKeepsAndTellsTheStanceAndTheHand",
         {OwnData1001(), Message(0x5004, Change(ZoneWeapon::kSword)), Message(0x5006, {}), OwnData1001(), Message(0x5006, {})},
         {kOnHotBar, "zone weapon change id=1001 weapon=720897 slot=30 -> drawn", "zone next stance id=1001 -> stance=1 weapon=720897",
          kOnHotBar, "zone entry keeps id=1001 stance=1 weapon=720897", "zone next stance id=1001 -> stance=0 weapon=720897"}},
        {"OwnDataAgainKeepsTheStanceWithAnEmptyHand", {OwnData1001(), Message(0x5006, {}), OwnData1001()},
         {kOnHotBar, "zone next stance id=1001 -> stance=1 weapon=0", kOnHotBar, "zone entry keeps id=1001 stance=1 weapon=0"}},
        {"OwnDataAgainAfterTheStanceCameRoundTellsNothing",
         {OwnData1001(), Message(0x5006, {}), Message(0x5006, {}), OwnData1001()},
         {kOnHotBar, "zone next stance id=1001 -> stance=1 weapon=0", "zone next stance id=1001 -> stance=0 weapon=0", kOnHotBar}},
        // Another character starts with no stance and an empty hand.
        {"AnotherCharacterStartsAfresh",
         {OwnData1001(), Message(0x5004, Change(ZoneWeapon::kSword)), Message(0x5006, {}), Message(0xC008, std::vector<uint8_t>(16)),
          Message(0x5006, {})},
         {kOnHotBar, "zone weapon change id=1001 weapon=720897 slot=30 -> drawn", "zone next stance id=1001 -> stance=1 weapon=720897",
          kOnHotBar, "zone next stance id=0 -> stance=1 weapon=0"}},
        {"NextStanceWithBytesDropped", {Message(0x5006, {1})}, {"zone next stance bad-length=1 dropped"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::server
