// Character state messages: statistics into the own character's sheet, flags, appearance,
// inventory, the PC data steps, attributes, ability lists and target data.
#include <gtest/gtest.h>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// The id by which payloads address the own character. It is found through m_dwOwnCharId, whereas
// the other ids in these tests need a record added first.
constexpr uint32_t kOwn = 0x40000001;

// Gives each test a fresh protocol and the own character's id, which must be set before the first
// delivery so that messages carrying kOwn reach the own character.
class StateTest : public ::testing::Test {
 protected:
  StateTest() { f.data.m_dwOwnCharId = kOwn; }
  // Eight bytes with the value in the first four and zeros behind it, the form shared by the
  // single-value messages.
  static std::vector<uint8_t> Word(uint32_t v) { return PayloadBuilder(8).Put<uint32_t>(0, v).Bytes(); }
  std::vector<uint16_t> SentIds() {
    std::vector<uint16_t> ids;
    for (const SentMessage& m : f.Sent()) ids.push_back(m.id);
    return ids;
  }
  // Looks for an exact call anywhere in the record and ignores order, repeats and other calls.
  // Tests that must rule out extra calls compare the whole of Calls() instead.
  bool Called(const std::string& call) {
    for (const std::string& c : f.host.Calls())
      if (c == call) return true;
    return false;
  }
  OwnCharacterSheet& Sheet() { return f.data.m_Own.sheet; }
  ProtocolFixture f;
};

struct PointsCase {
  uint16_t id;
  int32_t wire;
  // A pointer to member lets the table name the sheet field that each message id must fill.
  uint32_t OwnCharacterSheet::*field;
  uint32_t stored;
};

// StateTest already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PointsTest : public ::testing::WithParamInterface<PointsCase>, public StateTest {};

// The wire value is signed but its magnitude is stored unsigned. INT32_MIN shows why: 2147483648
// does not fit in an int32_t, so negating it as a signed value would overflow.
TEST_P(PointsTest, StoresTheMagnitude) {
  f.Deliver(GetParam().id, Word(static_cast<uint32_t>(GetParam().wire)));
  EXPECT_EQ(Sheet().*GetParam().field, GetParam().stored);
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"RefreshWindowIfShown 8193"});
}
INSTANTIATE_TEST_SUITE_P(
    Values, PointsTest,
    ::testing::Values(PointsCase{0x2006, -5, &OwnCharacterSheet::hitPoints, 5},
                      PointsCase{0x2007, INT32_MIN, &OwnCharacterSheet::maxHitPoints, 2147483648u},
                      PointsCase{0x2008, 40, &OwnCharacterSheet::chiPoints, 40},
                      PointsCase{0x2009, -1, &OwnCharacterSheet::maxChiPoints, 1}));

TEST_F(StateTest, ProgressGainIsAnnouncedOnlyForIncreases) {
  f.Deliver(0x2014, Word(1000));
  // The first value raises progress from 0 to 1000 but is not announced as a gain.
  EXPECT_FALSE(Called("ShowGainText 80 1000 4278255360"));
  f.host.ClearCalls();
  f.Deliver(0x2014, Word(1150));
  // The gain is the difference, 1150 - 1000 = 150. The colour 4278255360 is 0xFF00FF00.
  EXPECT_TRUE(Called("ShowGainText 80 150 4278255360"));
  f.host.ClearCalls();
  f.Deliver(0x2014, Word(1100));
  // A drop to 1100 is stored and refreshes the sheet, but shows no gain text.
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"RefreshWindowIfShown 8193"});
  EXPECT_EQ(Sheet().progress, 1100);
}

TEST_F(StateTest, StatValueReachesTheOpenSheet) {
  // The value is read as a signed 16-bit number: 0xFFF6 is 65526, and 65526 - 65536 = -10. Taken
  // as 32 bits it would stay 65526.
  f.Deliver(0x2011, Word(0xFFF6));
  EXPECT_EQ(Sheet().valueF, -10);
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"RefreshWindowIfShown 8193"});
}

TEST_F(StateTest, LevelShowsTheNotice) {
  // A non-zero gauge makes the reset that comes with a new level visible.
  Sheet().levelGauge = 40;
  f.Deliver(0x200D, Word(12));
  EXPECT_EQ(Sheet().level, 12);
  EXPECT_EQ(Sheet().levelGauge, 0);
  EXPECT_EQ(f.host.Calls(),
            (std::vector<std::string>{"RefreshWindowIfShown 8193", "SetGauge 58 0", "ShowLevelNotice 963"}));
}

TEST_F(StateTest, PointsRefreshTheirOwnWindow) {
  f.Deliver(0x202C, Word(4));
  EXPECT_EQ(Sheet().powerPoints, 4);
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"RefreshWindowIfShown 8197"});
}

TEST_F(StateTest, TemplateFlagTexts) {
  f.Deliver(0x2020, {0});
  f.Deliver(0x2020, {1});
  EXPECT_TRUE(Called("ShowSystemText 570 0xFFFF00FF"));
  EXPECT_TRUE(Called("ShowSystemText 569 0xFFFF00FF"));
}

TEST_F(StateTest, SetFlagOperations) {
  CharacterRecord* r = f.data.AddCharacter(0x10000002);
  // Traced through the four operations: 0x2043 swaps 0x80 for 0x40 and keeps bit 1, giving 0x41;
  // 0x203F adds 0x100, giving 0x141; 0x2040 removes bit 1, giving 0x140. 0x2041 replaces the whole
  // value, tried on the own character.
  r->flags = 0x81;
  f.Deliver(0x2043, PayloadBuilder(8).Put<uint32_t>(0, 0x10000002).Put<uint32_t>(4, 0x40).Bytes());
  EXPECT_EQ(r->flags, 0x41u);
  f.Deliver(0x203F, PayloadBuilder(8).Put<uint32_t>(0, 0x10000002).Put<uint32_t>(4, 0x100).Bytes());
  EXPECT_EQ(r->flags, 0x141u);
  f.Deliver(0x2040, PayloadBuilder(8).Put<uint32_t>(0, 0x10000002).Put<uint32_t>(4, 0x1).Bytes());
  EXPECT_EQ(r->flags, 0x140u);
  f.Deliver(0x2041, PayloadBuilder(8).Put<uint32_t>(0, kOwn).Put<uint32_t>(4, 7).Bytes());
  EXPECT_EQ(f.data.m_Own.flags, 7u);
  EXPECT_EQ(f.host.Calls().back(), "UpdateEntityStatusEffects 0");
  f.host.ClearCalls();
  // No record has this id, so the message must pass without creating effects or calls.
  f.Deliver(0x2041, PayloadBuilder(8).Put<uint32_t>(0, 0x10000077).Bytes());
  EXPECT_TRUE(f.host.Calls().empty());
}

TEST_F(StateTest, SetFlagReachesAnObjectRecordWithoutStatusEffects) {
  EntityRecord* object = f.data.AddObject(0x20000005);
  ASSERT_NE(object, nullptr);
  // The position acts as a witness: changing an object's flags must not write into its other
  // fields.
  const float x = object->x = 12.5f;
  f.Deliver(0x2041, PayloadBuilder(8).Put<uint32_t>(0, 0x20000005).Put<uint32_t>(4, 0x81).Bytes());
  EXPECT_EQ(object->flags, 0x81u);
  f.Deliver(0x2040, PayloadBuilder(8).Put<uint32_t>(0, 0x20000005).Put<uint32_t>(4, 0x80).Bytes());
  EXPECT_EQ(object->flags, 0x1u);
  EXPECT_FLOAT_EQ(object->x, x);
  EXPECT_TRUE(f.host.Calls().empty());
}

TEST_F(StateTest, AppearanceChangeRunsInAGuardedBlock) {
  CharacterRecord* r = f.data.AddCharacter(77);
  r->handle = f.host.handle;
  // The trail setting is given again after the model change, because the new model does not carry
  // it over by itself.
  r->motionBlur = 1;
  f.Deliver(0x203E, PayloadBuilder(8).Put<uint32_t>(0, 77).Put<uint32_t>(4, 5).Bytes());
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"ChangeAppearance 77 5 place=PC Handle 77 at OnModelID()",
                                                      "SetModelMotionBlur 77 1"}));
  f.host.ClearCalls();
  f.Deliver(0x203E, PayloadBuilder(8).Put<uint32_t>(0, kOwn).Put<uint32_t>(4, 6).Bytes());
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"ChangeAppearance 0 6 place=MPC Handle OnModelID()",
                                                      "SetModelMotionBlur 0 1"}));
  // Without the option the own model's trail is left as the new model has it.
  f.host.ClearCalls();
  // Switches the option off for the own character; the model change still happens, but the second
  // call disappears.
  f.data.m_Config.showMotionBlur = 0;
  f.Deliver(0x203E, PayloadBuilder(8).Put<uint32_t>(0, kOwn).Put<uint32_t>(4, 6).Bytes());
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"ChangeAppearance 0 6 place=MPC Handle OnModelID()"});
}

TEST_F(StateTest, InventoryGroupFillsItsSlotsAndEquipment) {
  PayloadBuilder b(164);
  // Groups count from 1 and hold 16 slots, so group 2 starts at (2 - 1) * 16 = 16. Ids run from 4,
  // 16-bit values from 68 and bytes from 100. The count 3 is the low byte of 0x0203.
  b.Put<uint8_t>(0, 2).Put<uint32_t>(4, 501).Put<uint16_t>(68, 0x0203).Put<uint8_t>(100, 9);
  // These ids are seven places apart on the wire but land in equipment slots 2 and 8, six apart,
  // so the mapping is not a straight copy.
  b.Put<uint32_t>(132, 600).Put<uint32_t>(160, 601);
  f.Deliver(0xD011, b.Bytes());
  EXPECT_EQ(Sheet().items[16].item, 501u);
  EXPECT_EQ(Sheet().items[16].count, 3);
  EXPECT_EQ(Sheet().items[16].flag, 1);
  EXPECT_EQ(Sheet().equipment[2].item, 600u);
  EXPECT_EQ(Sheet().equipment[8].count, 1);
  EXPECT_EQ(Sheet().equipment[0].count, 0);
  EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"RefreshWindowIfShown 8194"});
}

TEST_F(StateTest, PcDataAsksForTheNewMotdListOnce) {
  f.host.motdKnown = true;
  PayloadBuilder b(252);
  b.Put<uint16_t>(0, 50).Put<uint16_t>(2, 200).Put<uint32_t>(12, 0x000B0001).Put<uint8_t>(240, 2);
  b.Put<uint32_t>(20, 0x000C0005).Put<uint8_t>(180, 4).Put<uint8_t>(243, 1).Put<float>(248, 12.5f);
  f.Deliver(0xD012, b.Bytes());
  f.Deliver(0xD012, b.Bytes());
  // The first delivery sends 0xC009 and 0xA031, the second 0xC009 and 0xA019: the list request is
  // not repeated.
  EXPECT_EQ(SentIds(), (std::vector<uint16_t>{0xC009, 0xA031, 0xC009, 0xA019}));
  EXPECT_TRUE(f.protocol.m_bPCDataReceived);
  // Hit points 50 of 200 make 25 percent.
  EXPECT_TRUE(Called("SetGauge 56 25"));
  EXPECT_TRUE(Called("SetDragIcon 77"));
  EXPECT_TRUE(Called("MarkMotdToOpen"));
  EXPECT_EQ(Sheet().items[8].flag, 17);
  EXPECT_EQ(f.host.items.mouse.item, 0x000B0001u);
  EXPECT_EQ(f.host.items.mouse.count, 2);
  EXPECT_EQ(f.host.options & 1u, 1u);
}

TEST_F(StateTest, MalformedPcDataCountsAsReceivedButIsNotRead) {
  f.host.recvLog = 1;
  // One byte short of 252. The received mark is set before the length matters, but the 80 hit
  // points must not reach the sheet.
  f.Deliver(0xD012, PayloadBuilder(251).Put<uint16_t>(0, 80).Bytes());
  EXPECT_TRUE(f.protocol.m_bPCDataReceived);
  EXPECT_EQ(Sheet().hitPoints, 0u);
  EXPECT_TRUE(f.Sent().empty());
}

TEST_F(StateTest, CharAttributesFillTheSheetAndTheFlagEffect) {
  f.data.m_Own.flags = 0x8000;
  PayloadBuilder b(124);
  b.Put<uint32_t>(0, 42).Put<char16_t>(14, u'M').Put<uint8_t>(54, 11).Put<uint8_t>(56, 12).Put<uint8_t>(62, 13);
  // The maximum comes first here, 300 and then 150, for a gauge of 50 percent. In the PC data
  // message the current value comes first.
  b.Put<uint16_t>(68, 300).Put<uint16_t>(70, 150).Put<uint8_t>(100, 9).Put<uint16_t>(102, 55100);
  f.Deliver(0xD013, b.Bytes());
  EXPECT_EQ(Sheet().progress, 42);
  EXPECT_EQ(f.data.m_Own.nameLength, 1u);
  EXPECT_EQ(Sheet().attribute[OwnCharacterSheet::kStr], 11);
  EXPECT_EQ(Sheet().attribute[OwnCharacterSheet::kPer], 12);
  EXPECT_EQ(Sheet().attribute[OwnCharacterSheet::kCon], 13);
  EXPECT_EQ(Sheet().level, 9);
  EXPECT_TRUE(Called("SetGauge 56 50"));
  EXPECT_TRUE(Called("SetOwnEffectSlot 5 323"));
  // The same message without flag 0x8000 must replace effect 323 in slot 5, so the effect follows
  // the flag and not the payload.
  f.data.m_Own.flags = 0;
  f.Deliver(0xD013, b.Bytes());
  EXPECT_TRUE(Called("SetOwnEffectSlot 5 3735928559"));
}

TEST_F(StateTest, SkillListBeyondTheTableIsDropped) {
  PayloadBuilder b(60);
  // The list starts at index 18 and brings three ids. They would go to 18, 19 and 20, but the
  // table ends at 19, so 102 is dropped and not looked up either. The announced 21 is still stored
  // as the count.
  b.Put<uint16_t>(0, 21).Put<uint16_t>(2, 18).Put<uint16_t>(4, 6);
  b.Put<uint32_t>(8, 100).Put<uint32_t>(12, 101).Put<uint32_t>(16, 102).Put<uint8_t>(48, 3);
  f.Deliver(0xD014, b.Bytes());
  EXPECT_EQ(Sheet().skills[18].id, 100u);
  EXPECT_EQ(Sheet().skills[18].level, 3);
  EXPECT_EQ(Sheet().skills[18].a, 101u);
  EXPECT_EQ(Sheet().skills[19].id, 101u);
  EXPECT_EQ(Sheet().skillPoints, 6);
  EXPECT_EQ(Sheet().skillCount, 21);
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"EntityTableValues 3 100", "EntityTableValues 3 101",
                                                      "RefreshWindowIfShown 8195"}));
}

TEST_F(StateTest, InventoryGroupOutOfRangeChangesNothing) {
  f.host.recvLog = 1;
  // Values on both sides of the valid groups. The 116-byte payload has an accepted length, so the
  // refusal comes from the group check and its own console text.
  for (uint8_t group : {0, 4, 255}) {
    f.Deliver(0xD011, PayloadBuilder(116).Put<uint8_t>(0, group).Put<uint32_t>(4, 9).Bytes());
    EXPECT_EQ(f.host.console.back(), "CLIENT:: Invalid inventory group, VALUE=" + std::to_string(group) + "\n");
  }
  EXPECT_TRUE(f.host.Calls().empty());
  for (const ItemSlot& s : Sheet().items) EXPECT_EQ(s.item, 0u);
}

TEST_F(StateTest, TargetDataMapsTheRelation) {
  CharacterRecord* r = f.data.AddCharacter(0x10000004);
  f.data.m_pTarget = r;
  f.host.targetPanelOpen = true;
  f.Deliver(0xD017, PayloadBuilder(8).Put<uint32_t>(0, 0x10000004).Put<uint8_t>(4, 60).Put<uint8_t>(5, 1).Bytes());
  // Relation 1 on the wire is stored as 2, so the two numberings must not be mixed.
  EXPECT_EQ(r->relation, 2);
  EXPECT_EQ(r->healthPercent, 60);
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"SetTargetHealth 60", "RefreshTargetPanel"}));
  f.host.ClearCalls();
  f.Deliver(0xD017, PayloadBuilder(8).Put<uint32_t>(0, 0x10000004).Put<uint8_t>(4, 50).Put<uint8_t>(5, 1).Bytes());
  // The relation is unchanged this time, so the health alone is updated instead of refreshing the
  // whole panel.
  EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"SetTargetHealth 50", "SetTargetPanelHealth 50"}));
}

}  // namespace
}  // namespace hx::test
