// Combat messages: the combat text table, floating numbers, stance, wagers, cooldowns.
#include <gtest/gtest.h>

#include "platform/crash/Crash.h"
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

using NameState = IHXO_ProtocolHost::NameState;

// The helper fixes the 0x5002 layout the tests rely on: attacker at 0, target at 4, the signed
// feedback at 8 and the kind at 13. Byte 12 is a constant 40, which comes back as the last number
// of every expected ApplyCombatHealth call.
std::vector<uint8_t> Feedback(uint32_t attacker, uint32_t target, int32_t feedback, uint8_t kind) {
  return PayloadBuilder(16).Put(0, attacker).Put(4, target).Put(8, feedback).Put<uint8_t>(12, 40).Put(13, kind).Bytes();
}

// Each row pairs one message and one client state with the exact host calls it must cause. The
// calls are joined with '|' in the order they are made, so a missing, extra or reordered call
// fails the row.
struct FeedbackCase {
  uint32_t attacker, target;
  // Positive values are amounts. In the rows below -1 floats as MISS and makes no PlayCombatHit
  // call, while -2 floats as AVOID and does make one. Zero skips PlayCombatHit too, yet an own
  // attack of 0 with kind 0 still prints its line and floats "-0".
  int32_t feedback;
  // Where a floating text appears, the kind is passed on as its last argument. Kind 3 also adds
  // "!" to the amount and selects another text and colour, and kinds 4 and 5 print a line without
  // floating anything.
  uint8_t kind;
  // Mode 2 gives the text line and the floating number, 1 gives the line alone and 0 gives
  // neither. The health and hit calls do not depend on it: compare the three rows for an own
  // attack of 250 with kind 0.
  int32_t mode;
  // State of the other side's name. With kUnusable the text line is dropped but the number still
  // floats. With kNoRecord, when the own character is hit, a text without a name is used instead,
  // such as T128 in place of T63.
  NameState other;
  const char* calls;
};

// Own character 1; others 5 and 6.
const FeedbackCase kFeedback[] = {
    // Own character attacks.
    {1, 5, 250, 0, 2, NameState::kNamed,
     "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250|System T67:5,250 0xFF0080FF|Float 5 0 -250 0"},
    {1, 5, 250, 1, 2, NameState::kNamed,
     "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250|System T67:5,250 0xFF0080FF|Float 5 0 -250 1"},
    {1, 5, 250, 3, 2, NameState::kNamed,
     "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250|System T889:5,250 0xFF80BFFF|Float 5 0 -250! 3"},
    {1, 5, 250, 4, 2, NameState::kNamed, "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250|System T700:250,5 0xFFFF0000"},
    {1, 5, 250, 5, 2, NameState::kNamed, "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250|System T697:250 0xFF0080FF"},
    {1, 5, 250, 6, 2, NameState::kNamed,
     "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250|System T67:5,250 0xFF0080FF|Float 5 0 -250 6"},
    {1, 5, -1, 0, 2, NameState::kNamed, "ApplyCombatHealth 1 5 40|System T65:5 0xFF0080FF|Float 5 0 MISS 0"},
    {1, 5, -2, 4, 2, NameState::kNamed, "ApplyCombatHealth 1 5 40|PlayCombatHit 5 -2|System T66:5 0xFF0080FF"},
    {1, 5, -2, 0, 2, NameState::kNamed,
     "ApplyCombatHealth 1 5 40|PlayCombatHit 5 -2|System T66:5 0xFF0080FF|Float 5 0 AVOID 0"},
    {1, 5, 0, 0, 2, NameState::kNamed, "ApplyCombatHealth 1 5 40|System T67:5,0 0xFF0080FF|Float 5 0 -0 0"},
    {1, 5, 250, 0, 2, NameState::kUnusable, "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250|Float 5 0 -250 0"},
    {1, 5, 250, 0, 1, NameState::kNamed, "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250|System T67:5,250 0xFF0080FF"},
    {1, 5, 250, 0, 0, NameState::kNamed, "ApplyCombatHealth 1 5 40|PlayCombatHit 5 250"},
    // Own character is hit.
    {5, 1, 250, 0, 2, NameState::kNamed,
     "ApplyCombatHealth 5 1 40|PlayCombatHit 1 250|System T64:5,250 0xFFFF0000|Float 1 1 -250 0"},
    {5, 1, 250, 1, 2, NameState::kNamed,
     "ApplyCombatHealth 5 1 40|PlayCombatHit 1 250|System T294:5,250 0xFFFF0000|Float 1 1 -250 1"},
    {5, 1, 250, 3, 2, NameState::kNamed,
     "ApplyCombatHealth 5 1 40|PlayCombatHit 1 250|System T890:5,250 0xFFFF8080|Float 1 1 -250! 3"},
    {5, 1, 250, 4, 2, NameState::kNamed, "ApplyCombatHealth 5 1 40|PlayCombatHit 1 250|System T699:250 0xFF0080FF"},
    {5, 1, 0, 5, 2, NameState::kNamed, "ApplyCombatHealth 5 1 40"},
    {5, 1, -1, 0, 2, NameState::kNamed, "ApplyCombatHealth 5 1 40|System T62:5 0xFFFF0000|Float 1 1 MISS 0"},
    {5, 1, -2, 6, 2, NameState::kNamed,
     "ApplyCombatHealth 5 1 40|PlayCombatHit 1 -2|System T63:5 0xFFFF0000|Float 1 1 AVOID 6"},
    {5, 1, -2, 0, 2, NameState::kNoRecord,
     "ApplyCombatHealth 5 1 40|PlayCombatHit 1 -2|System T128 0xFFFF0000|Float 1 1 AVOID 0"},
    {5, 1, -1, 0, 1, NameState::kNoRecord, "ApplyCombatHealth 5 1 40|System T127 0xFFFF0000"},
    {5, 1, 250, 4, 1, NameState::kNoRecord, "ApplyCombatHealth 5 1 40|PlayCombatHit 1 250|System T129:250 0xFFFF0000"},
    {5, 1, 250, 0, 2, NameState::kUnusable, "ApplyCombatHealth 5 1 40|PlayCombatHit 1 250|Float 1 1 -250 0"},
    // Neither side is the own character: no line.
    {5, 6, 250, 0, 2, NameState::kNamed, "ApplyCombatHealth 5 6 40|PlayCombatHit 6 250|Float 6 0 -250 0"},
    {5, 6, -1, 0, 1, NameState::kNamed, "ApplyCombatHealth 5 6 40"},
};

class CombatFeedbackTest : public ::testing::TestWithParam<FeedbackCase> {};

// Every row runs on a fresh fixture, so no call or setting leaks from one row to the next. Deliver
// must return 1 even for rows in which no text is shown.
TEST_P(CombatFeedbackTest, LineColourAndFloatingTextFollowTheTable) {
  const FeedbackCase& c = GetParam();
  ProtocolFixture f;
  // The rows are written for own id 1. It decides whether a message counts as an own attack, a hit
  // taken or somebody else's fight.
  f.data.m_dwOwnCharId = 1;
  f.data.m_Config.feedbackMode = c.mode;
  f.host.nameState = c.other;
  EXPECT_EQ(f.Deliver(0x5002, Feedback(c.attacker, c.target, c.feedback, c.kind)), 1);
  EXPECT_EQ(Joined(f.host.Calls()), c.calls);
}
INSTANTIATE_TEST_SUITE_P(Table, CombatFeedbackTest, ::testing::ValuesIn(kFeedback));

// The filter value 6 matches the target of the first message and the attacker of the second. The
// third, 5 against 7, names it on neither side, so two console lines remain out of three.
TEST(CombatFeedback, ReceivedLineFilteredByEitherSide) {
  ProtocolFixture f;
  f.host.recvLog = 1;
  f.host.idFilter = 6;
  f.Deliver(0x5002, Feedback(5, 6, 3, 0));
  f.Deliver(0x5002, Feedback(6, 5, 3, 0));
  f.Deliver(0x5002, Feedback(5, 7, 3, 0));
  ASSERT_EQ(f.host.console.size(), 2u);
  EXPECT_EQ(f.host.console[0], "CLIENT:: Received Combat Feedback ATT=5 TAR=6 FEEDBACK=3\n");
}

// A miss text of 200 characters must reach the floating text as its first 31. Neither 5 nor 6 is
// the own character, so no text line comes in between and the two calls are the health update and
// the float.
TEST(CombatFeedback, LongMissTextIsCut) {
  ProtocolFixture f;
  std::memset(f.data.m_szMissText, 'M', 200);
  // memset writes no terminator, so the string has to be ended by hand at index 200.
  f.data.m_szMissText[200] = '\0';
  f.Deliver(0x5002, Feedback(5, 6, -1, 0));
  ASSERT_EQ(f.host.Calls().size(), 2u);
  EXPECT_EQ(f.host.Calls()[1], "Float 6 0 " + std::string(31, 'M') + " 0");
}

// The stance message always sets stance and weapon on the entity, but SetOwnWeapon follows only
// for the own character. Its value is the 2 from byte 16 when a weapon is named and 0 when the
// weapon id is 0.
TEST(Stance, OwnWeaponRangeKeptOnlyWithAWeapon) {
  ProtocolFixture f;
  f.data.m_dwOwnCharId = 1;
  const auto stance = [](uint32_t character, uint32_t weapon) {
    return PayloadBuilder(20).Put(4, character).Put(8, weapon).Put<uint16_t>(12, 3).Put<uint16_t>(14, 12).Put<uint8_t>(16, 2).Bytes();
  };
  f.Deliver(0x5003, stance(1, 77));
  f.Deliver(0x5003, stance(1, 0));
  f.Deliver(0x5003, stance(5, 77));
  EXPECT_EQ(Joined(f.host.Calls()),
            "SetEntityStance 1 3|SetEntityWeapon 1 77 1 0|SetOwnWeapon 2|"
            "SetEntityStance 1 3|SetEntityWeapon 1 0 1 0|SetOwnWeapon 0|"
            "SetEntityStance 5 3|SetEntityWeapon 5 77 1 0");
}

// Dead and resting poses are kept through the stance change inside their place marks; standing
// characters, unknown ones and ones without a loaded player model are left alone.
TEST(Stance, DeadOrRestingPoseKeptInsideItsPlaceMark) {
  ProtocolFixture f;
  f.data.m_dwOwnCharId = 1;
  // Calls are cleared first, so each answer belongs to one message. KeepPose has to be the last
  // call made; anything else, or no call at all, gives "none".
  const auto pose = [&f](uint32_t character) {
    f.host.ClearCalls();
    f.Deliver(0x5003, PayloadBuilder(20).Put(4, character).Bytes());
    const auto& calls = f.host.Calls();
    return !calls.empty() && calls.back().rfind("KeepPose", 0) == 0 ? calls.back() : std::string("none");
  };
  // The own character's pose is read from the host, where 1 is dead, 2 resting and 0 standing.
  // Other characters take theirs from their record, and the mark then says PC with the id instead
  // of MPC.
  f.host.ownPose = 1;
  EXPECT_EQ(pose(1), "KeepPoseAfterStance 1 place=DEAD MPC Handle at OnStance()");
  f.host.ownPose = 2;
  EXPECT_EQ(pose(1), "KeepPoseAfterStance 1 place=RESTING MPC Handle at OnStance()");
  f.host.ownPose = 0;
  EXPECT_EQ(pose(1), "none");
  CharacterRecord* r = f.data.AddCharacter(7);
  r->handle = f.host.handle;
  r->loadState = 1;
  r->pose = 1;
  EXPECT_EQ(pose(7), "KeepPoseAfterStance 7 place=DEAD PC Handle 7 at OnStance()");
  r->pose = 2;
  EXPECT_EQ(pose(7), "KeepPoseAfterStance 7 place=RESTING PC Handle 7 at OnStance()");
  r->pose = 0;
  EXPECT_EQ(pose(7), "none");
  // The pose stays at 2 from here on, so each "none" below is caused by a single broken condition:
  // first a load state other than 1, then a null handle. Id 8 has no record at all.
  r->pose = 2;
  r->loadState = 2;
  EXPECT_EQ(pose(7), "none");
  r->loadState = 1;
  r->handle = nullptr;
  EXPECT_EQ(pose(7), "none");
  EXPECT_EQ(pose(8), "none");
  // The place mark must be gone again once the handlers have returned.
  EXPECT_EQ(platform::CrashPlace::Innermost(), nullptr);
}

// Both messages end in SetEntityWeapon and differ in its last argument, 0 for 0x5004 and 1 for
// 0x5029. In 0x5001 the byte 3 becomes attack mode 2.
TEST(Weapons, EquipAndReadyCallSetEntityWeapon) {
  ProtocolFixture f;
  f.Deliver(0x5004, PayloadBuilder(20).Put(4, 9u).Put(8, 33u).Put<uint8_t>(12, 1).Bytes());
  f.Deliver(0x5029, PayloadBuilder(8).Put(0, 9u).Put(4, 34u).Bytes());
  f.Deliver(0x5001, {3});
  EXPECT_EQ(Joined(f.host.Calls()), "SetEntityWeapon 9 33 1 0|SetEntityWeapon 9 34 1 1|SetAttackMode 2");
}

// The own character may stand in either field; BeginWager gets the other one, so both orders yield
// 8. A pair without the own id only writes the debug line. 0x500E ends the wager without naming
// anyone.
TEST(Wager, OpensOnlyForTheOwnCharacter) {
  ProtocolFixture f;
  f.data.m_dwOwnCharId = 1;
  f.Deliver(0x500D, PayloadBuilder(8).Put(0, 1u).Put(4, 8u).Bytes());
  f.Deliver(0x500D, PayloadBuilder(8).Put(0, 8u).Put(4, 1u).Bytes());
  f.Deliver(0x500D, PayloadBuilder(8).Put(0, 8u).Put(4, 9u).Bytes());
  f.Deliver(0x500E, {1, 2, 3});
  EXPECT_EQ(Joined(f.host.Calls()),
            "BeginWager 8|BeginWager 8|Debug This trading session is not for me!!!\n|EndWager");
}

// Time is given in seconds and the clock in milliseconds: 30 applied at 1000 ends at 1000 + 30 *
// 1000 = 31000. Entries are found by id and kind together, so kind 3 finds nothing.
TEST(Cooldowns, StartEndEarlyAndSaturate) {
  CHXO_CooldownList list;
  list.Apply(7, 2, 0, 1000);
  EXPECT_EQ(list.Count(), 0u);  // time 0 without an entry
  list.Apply(7, 2, 30, 1000);
  ASSERT_NE(list.Find(7, 2), nullptr);
  EXPECT_EQ(list.Find(7, 2)->end, 31000u);
  EXPECT_EQ(list.Find(7, 3), nullptr);
  // Time 0 on a running entry keeps the entry and marks it as ended early.
  list.Apply(7, 2, 0, 2000);
  EXPECT_EQ(list.Find(7, 2)->flags & CHXO_CooldownList::kEndedEarly, 1);
  // The product does not fit in 32 bits, so the end stops at the maximum instead of wrapping into
  // the past. Reapplying also renews the start, clears the early-end flag and reuses the entry,
  // which keeps the count at 1.
  list.Apply(7, 2, 0xFFFFFFFFu, 4000);
  EXPECT_EQ(list.Find(7, 2)->end, 0xFFFFFFFFu);
  EXPECT_EQ(list.Find(7, 2)->start, 4000u);
  EXPECT_EQ(list.Find(7, 2)->flags, 0);
  EXPECT_EQ(list.Count(), 1u);
}

// All three messages carry id 12, so only the message id can tell their kinds 2, 3 and 100 apart.
// The time must not be 0, since that would create no entry.
TEST(Cooldowns, KindComesFromTheId) {
  ProtocolFixture f;
  for (uint16_t id : {0x5032, 0x5033, 0x5034}) f.Deliver(id, PayloadBuilder(8).Put<uint16_t>(0, 12).Put(4, 5u).Bytes());
  EXPECT_NE(f.host.cooldowns.Find(12, 2), nullptr);
  EXPECT_NE(f.host.cooldowns.Find(12, 3), nullptr);
  EXPECT_NE(f.host.cooldowns.Find(12, 100), nullptr);
  EXPECT_EQ(f.host.cooldowns.Count(), 3u);
}

}  // namespace
}  // namespace hx::test
