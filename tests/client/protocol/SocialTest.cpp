// Party data and updates, the social lists, journal data, chain powers and the information texts;
// and malformed messages of the party, list, clan and guild families.
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Lays out the 44-byte party payload: 32-bit ids from offset 0 and the count byte at 40. Ten ids
// fill bytes 0 to 39 exactly, so an eleventh would collide with the count. The count is passed
// apart from the ids so that a test can make the two disagree, as with 200 for ten ids.
std::vector<uint8_t> PartyData(std::vector<uint32_t> ids, uint8_t count) {
  PayloadBuilder b(44);
  for (uint32_t i = 0; i < ids.size(); ++i) b.Put<uint32_t>(4 * i, ids[i]);
  return b.Put<uint8_t>(40, count).Bytes();
}

// ---- Party ----

TEST(Party, DataOfFortyFourBytesNamesMembersAndAsksForTheRest) {
  ProtocolFixture f;
  // Member 10 has a cached name and member 11 has none, so one party message exercises both the
  // direct fill and the name request.
  f.data.AddName(10, 1, u"Ann", 3);
  f.host.partyShown = true;
  f.host.party = {10, 11};  // what the game answers from the party list
  // Starts away from 0 so that the later check shows the message resetting it.
  f.data.m_Party.firstShown = 5;
  f.Deliver(0xD018, PartyData({10, 11}, 2));
  const PartyList& p = f.data.m_Party;
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.firstShown, 0u);
  EXPECT_EQ(Narrow(p.members[0].name, p.members[0].nameLength), "Ann");
  EXPECT_EQ(p.members[1].nameLength, 0u);
  ASSERT_EQ(f.Sent().size(), 2u);
  EXPECT_EQ(f.Sent()[0].id, 0xC060);  // the missing name
  EXPECT_EQ(f.Sent()[1].id, 0xC015);  // the member update request
  EXPECT_EQ(Joined(f.host.Calls()), "RefreshPartyWindow");
  PayloadBuilder name(44);
  // The name answer carries the id at 0 and the text from 4. Its id matches member 11, whose empty
  // slot is then filled in place; p still refers to the same party.
  name.Put<uint32_t>(0, 11);
  PutName(name, 4, "Bob");
  f.Deliver(0xD005, name.Bytes());
  EXPECT_EQ(Narrow(p.members[1].name, p.members[1].nameLength), "Bob");
  // The shown party draws the name it learnt.
  const std::vector<std::string> calls = f.host.Calls();
  // The recorded calls accumulate over the test, so 2 means one refresh from the party data and
  // one from the name that arrived later.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "RefreshPartyWindow"), 2);
}

TEST(Party, EmptyDataEmptiesTheParty) {
  ProtocolFixture f;
  f.Deliver(0xD018, PartyData({10, 11}, 2));
  // An empty payload is a valid form of this message, which is why BadCases leaves 0xD018 out of
  // its empty cases. It has to clear the member ids as well as the count.
  f.Deliver(0xD018, {});
  EXPECT_EQ(f.data.m_Party.count, 0);
  EXPECT_EQ(f.data.m_Party.members[0].id, 0u);
}

TEST(Party, TwentyBytesAreRefused) {
  ProtocolFixture f;
  f.host.recvLog = 1;
  f.Deliver(0xD018, PartyData({10, 11}, 2));
  // Twenty bytes match neither accepted length, 0 or 44. The party stored by the previous message
  // must survive the refusal, hence the count of 2 afterwards.
  f.Deliver(0xD018, std::vector<uint8_t>(20, 1));
  EXPECT_EQ(f.data.m_Party.count, 2);
  ASSERT_FALSE(f.host.engineLog.empty());
  EXPECT_EQ(f.host.engineLog.back(), "CLIENT:: Msg for PARTY_DATA invalid or corrupt!\n");
}

TEST(Party, DataCountIsCutToTenMembers) {
  ProtocolFixture f;
  // All ten slots hold a real id, so the result of 10 comes from limiting the 200 and not from
  // running into a zero id.
  f.Deliver(0xD018, PartyData({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 200));
  EXPECT_EQ(f.data.m_Party.count, 10);
}

TEST(Party, UpdateOfThreeWhileFourAreKnownAsksAgainAndUpdatesThree) {
  ProtocolFixture f;
  f.Deliver(0xD018, PartyData({10, 11, 12, 13}, 4));
  // The party data may already have sent requests of its own, so the update's request is counted
  // from this baseline.
  const size_t before = f.Sent().size();
  PayloadBuilder u(144);
  // The order differs from the party's 10, 11, 12, 13 and 99 belongs to no member. Entries must
  // therefore be matched by id: entry 0 goes to slot 2, entry 1 to slot 0, and entry 2 nowhere.
  const uint32_t ids[3] = {12, 10, 99};
  for (uint32_t i = 0; i < 3; ++i) {
    // Ten-slot columns: ids from 0, health from 40, energy from 50, then pairs of 32-bit effects
    // from 60, eight bytes apart. 60 + 8 * 10 = 140, where the count byte sits.
    u.Put<uint32_t>(4 * i, ids[i]).Put<uint8_t>(40 + i, static_cast<uint8_t>(50 + i));
    u.Put<uint8_t>(50 + i, static_cast<uint8_t>(60 + i)).Put<uint32_t>(60 + 8 * i, 0x100 + i).Put<uint32_t>(64 + 8 * i, 7);
  }
  u.Put<uint8_t>(140, 3);
  f.Deliver(0xD01C, u.Bytes());
  ASSERT_EQ(f.Sent().size(), before + 1);
  EXPECT_EQ(f.Sent().back().id, 0xC011);
  const PartyMember* m = f.data.m_Party.members;
  EXPECT_EQ(m[2].health, 50);
  EXPECT_EQ(m[2].energy, 60);
  EXPECT_EQ(m[2].effects1, 0x100u);
  // Member 10 was entry 1 of the update, so its health is 50 + 1 = 51 although it sits in slot 0.
  EXPECT_EQ(m[0].health, 51);
  EXPECT_EQ(m[0].effects2, 7u);
  // Members 11 and 13 are not named in the update and keep their zeros; a copy by position would
  // have put 51 here.
  EXPECT_EQ(m[1].health, 0);
  EXPECT_EQ(m[3].health, 0);
}

// ---- Social lists ----

TEST(SocialLists, BrotherhoodWithItsLeader) {
  ProtocolFixture f;
  f.data.AddName(5, 1, u"Lead", 4);
  f.data.AddName(6, 1, u"Bro", 3);
  // Member id at 0 with its status byte at 40, the count at 50, the leader id at 52 and the
  // leader's status byte at 56. Member status 1 yields T2118 and leader status 0 yields T2119 in
  // the rows below.
  f.Deliver(0xD020, PayloadBuilder(60).Put<uint32_t>(0, 6).Put<uint8_t>(40, 1).Put<uint8_t>(50, 1).Put<uint8_t>(51, 1)
                        .Put<uint32_t>(52, 5).Put<uint8_t>(56, 0).Bytes());
  // Rows with id 0 are headings. The leader's heading and row come before the members' heading and
  // rows, and the order is part of the check.
  const std::vector<std::string> want = {
      "0 40004 [T150||] FFFFFF00 00000000 00000000 1",
      "5 40003 [Lead||T2119] FFFF7F00 00000000 FFFF0000 19",
      "0 40002 [T151||] FFFFFF00 00000000 00000000 1",
      "6 20002 [Bro||T2118] FF00FF00 00000000 FF6C9CFF 2",
  };
  EXPECT_EQ(ListRows(f.data), want);
  EXPECT_EQ(Joined(f.host.Calls()), "RefreshListWindow 0");
}

TEST(SocialLists, BrotherhoodWithoutTotalOrLeaderChangesNothing) {
  ProtocolFixture f;
  // This form ends at byte 52, just where the longer 0xD020 form carries the leader id, and byte
  // 51 stays 0 here. One member is counted, yet no list is started and the kind keeps its initial
  // -1.
  f.Deliver(0xD019, PayloadBuilder(52).Put<uint32_t>(0, 6).Put<uint8_t>(50, 1).Bytes());
  EXPECT_EQ(f.data.m_nListKind, -1);
  EXPECT_TRUE(f.host.Calls().empty());
}

TEST(SocialLists, IgnoreAndFriendRows) {
  ProtocolFixture f;
  PayloadBuilder ig(448);
  PutName(ig, 0, "Pest");
  // Ten names of 20 UTF-16 units take 10 * 40 = 400 bytes, so the ids start at 400 and the count
  // follows them at 440. The 16-bit total is at 444.
  ig.Put<uint32_t>(400, 3).Put<uint8_t>(440, 1).Put<uint16_t>(444, 2);
  f.Deliver(0xD01E, ig.Bytes());
  EXPECT_EQ(ListRows(f.data), std::vector<std::string>{"3 0 [Pest||] FFFF0000 00000000 00000000 0"});
  f.data.AddName(8, 1, u"Pal", 3);
  f.Deliver(0xD01F, PayloadBuilder(60).Put<uint8_t>(0, 1).Put<uint32_t>(12, 8).Put<uint8_t>(52, 1)
                        .Put<uint16_t>(56, 1).Bytes());
  // Pest's row is gone although that list announced a total of 2 and delivered one: a message of
  // another list kind replaces the rows instead of adding to them.
  EXPECT_EQ(ListRows(f.data), std::vector<std::string>{"8 2 [Pal||T2118] FF00FF00 00000000 FF6C9CFF 2"});
}

// The payload is the same in both cases; the own character's flags alone decide which row is
// expected.
struct WhoCase {
  const char* name;
  uint32_t flags;
  const char* row;
};
// The wire value 42 appears twice in the game master's row, as hexadecimal 2A in the second field
// and as the argument of T3. Without flag 0x8000 both stay empty or 0.
const WhoCase kWho[] = {
    {"Player", 0, "4 0 [Who||] FF7FFFFF 00000000 00000000 2"},
    {"GameMaster", 0x8000, "4 2A [Who|T3:42|] FF7FFFFF FF00FF00 00000000 2"},
};
class WhoTest : public ::testing::TestWithParam<WhoCase> {};
TEST_P(WhoTest, SecondColumnOnlyForGameMasters) {
  ProtocolFixture f;
  f.data.m_Own.flags = GetParam().flags;
  f.data.AddName(4, 1, u"Who", 3);
  // Columns of ten slots again: 16-bit values from 0, ids from 20, the count at 60 and the total
  // at 64.
  f.Deliver(0xD021, PayloadBuilder(68).Put<uint16_t>(0, 42).Put<uint32_t>(20, 4).Put<uint8_t>(60, 1)
                        .Put<uint16_t>(64, 1).Bytes());
  EXPECT_EQ(ListRows(f.data), std::vector<std::string>{GetParam().row});
}
INSTANTIATE_TEST_SUITE_P(SocialLists, WhoTest, ::testing::ValuesIn(kWho),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers the four combinations of two optional text ids, where 0 stands for no text. The comma may
// appear only when both are present.
struct FinderCase {
  const char* name;
  uint16_t a, b;
  const char* third;
};
const FinderCase kFinder[] = {
    {"AOnly", 11, 0, "T11"}, {"BOnly", 0, 12, "T12"}, {"Both", 11, 12, "T11, T12"}, {"Neither", 0, 0, ""}};
class FinderTest : public ::testing::TestWithParam<FinderCase> {};
TEST_P(FinderTest, ThirdColumnJoinsOnlyTwoTexts) {
  ProtocolFixture f;
  PayloadBuilder b(408);
  PutName(b, 0, "Seek");
  // This message has eight slots, not ten: names take 8 * 40 = 320 bytes, three 16-bit columns
  // follow at 320, 336 and 352, ids at 368 and the count at 400.
  b.Put<uint16_t>(320, 5).Put<uint16_t>(336, GetParam().a).Put<uint16_t>(352, GetParam().b).Put<uint32_t>(368, 9);
  b.Put<uint8_t>(400, 1).Put<uint16_t>(404, 1);
  f.Deliver(0xD022, b.Bytes());
  const auto rows = ListRows(f.data);
  // The single entry gives two rows, because a heading precedes it. The assertion stops the test
  // before rows[1] is read out of range.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "0 40004 [T863||] FF00FF00 00000000 00000000 49");
  EXPECT_EQ(rows[1], Fmt("9 5 [Seek|T3:5|%s] FF7FFFFF FF00FF00 FFFFFF00 2", GetParam().third));
}
INSTANTIATE_TEST_SUITE_P(SocialLists, FinderTest, ::testing::ValuesIn(kFinder),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SocialLists, GameMastersAlwaysStartANewList) {
  ProtocolFixture f;
  PayloadBuilder gm(448);
  PutName(gm, 0, "Gm");
  gm.Put<uint32_t>(400, 3).Put<uint8_t>(440, 1).Put<uint16_t>(442, 4).Put<uint16_t>(444, 6);
  f.Deliver(0xD023, gm.Bytes());
  // The same page is delivered twice. Appending would leave two Gm rows or a second heading; the
  // expected single pair shows that the first result was discarded.
  f.Deliver(0xD023, gm.Bytes());
  EXPECT_EQ(ListRows(f.data), (std::vector<std::string>{"0 40004 [T55100||] FF00FF00 00000000 00000000 49",
                                                    "3 0 [Gm||] FF7FFFFF 00000000 00000000 2"}));
  EXPECT_EQ(f.data.m_nListStart, 4);
  // What remains is the announced total less the entries delivered: 6 - 1 = 5. The 4 at offset 442
  // is the list's start.
  EXPECT_EQ(f.data.m_nListRemaining, 5);
}

TEST(SocialLists, ArenaStopsAtItsFirstZeroId) {
  ProtocolFixture f;
  PayloadBuilder b(80);
  // Ids 20, 21, 22 start at 0 and their scores 100, 200, 300 at 40. The message has no count, so
  // the zero id at offset 12 is what ends the list.
  for (uint32_t i = 0; i < 3; ++i) b.Put<uint32_t>(4 * i, 20 + i).Put<uint32_t>(40 + 4 * i, 100 * (i + 1));
  b.Put<uint32_t>(16, 99);  // after the zero: never read
  f.data.AddName(20, 1, u"A", 1);
  f.Deliver(0xD027, b.Bytes());
  const auto rows = ListRows(f.data);
  ASSERT_EQ(rows.size(), 3u);
  // The last entry comes out first; this data fits reversed order and falling score alike. 12C is
  // 300 in hexadecimal. Id 22 has no cached name, so its name column is empty and the last field
  // is 130, 128 more than in the named row.
  EXPECT_EQ(rows[0], "22 12C [|300|] FFFFFF00 FF00FF00 00000000 130");
  EXPECT_EQ(rows[2], "20 64 [A|100|] FFFFFF00 FF00FF00 00000000 2");
  // With no total on the wire, the total is the number of entries found before the zero, and
  // nothing remains to be asked for.
  EXPECT_EQ(f.data.m_nListTotal, 3);
  EXPECT_EQ(f.data.m_nListRemaining, 0);
  EXPECT_EQ(f.data.m_nListKind, 11);
  EXPECT_EQ(Joined(f.host.Calls()), "RefreshListWindow 0");
}

// ---- Journal and chain powers ----

TEST(Journal, DynamicQuestsStopAtTheirZeros) {
  ProtocolFixture f;
  PayloadBuilder b(156);
  // Offset 4 is left 0, so the third id ends the list and 73 behind it must not be stored.
  b.Put<uint16_t>(0, 70).Put<uint16_t>(2, 71).Put<uint16_t>(6, 73);
  // The first quest's arguments are 1, 2, 0, 4. The zero at offset 24 ends them, so the 4 at
  // offset 28 is dropped and dynamicArgs[0][3] stays 0.
  b.Put<uint32_t>(16, 1).Put<uint32_t>(20, 2).Put<uint32_t>(28, 4).Put<uint32_t>(36, 5);
  f.Deliver(0xD01B, b.Bytes());
  const QuestJournalData& j = f.data.m_Journal;
  EXPECT_EQ(j.dynamicQuests[0], 70u);
  EXPECT_EQ(j.dynamicQuests[1], 71u);
  EXPECT_EQ(j.dynamicQuests[3], 0u);
  EXPECT_EQ(j.dynamicArgs[0][1], 2u);
  EXPECT_EQ(j.dynamicArgs[0][3], 0u);
  EXPECT_EQ(Joined(f.host.Calls()), "RefreshWindowIfShown 8218");
}

TEST(Journal, StoryQuestsAtIndexTwentyOfTwentyOneStoreOne) {
  ProtocolFixture f;
  PayloadBuilder b(114);
  // Total 21 and start index 20 leave 21 - 20 = 1 quest to store, although all 22 slots of the
  // payload are filled below.
  b.Put<uint16_t>(0, 21).Put<uint16_t>(2, 20);
  // Two 16-bit columns of 22 slots: ids from 4 to 47 and a second column from 48 to 91. The colour
  // bytes begin right after, at 92.
  for (uint32_t i = 0; i < 22; ++i) b.Put<uint16_t>(4 + 2 * i, static_cast<uint16_t>(i + 1)).Put<uint16_t>(48 + 2 * i, 90);
  b.Put<uint8_t>(92, 3);
  f.Deliver(0xD01D, b.Bytes());
  const QuestJournalData& j = f.data.m_Journal;
  EXPECT_EQ(j.storyIds[0], 1u);
  EXPECT_EQ(j.storyColours[0], 3);
  EXPECT_EQ(j.storyIds[1], 0u);
  EXPECT_EQ(j.storyStart, 20u);
  EXPECT_EQ(j.storyTotal, 21u);
}

TEST(Journal, WarDiaryCountIsCutToTenRecords) {
  ProtocolFixture f;
  PayloadBuilder b(148);
  // The count of 250 exceeds the ten records. Offset 40 is 4 + 4 * 9, the tenth value of the first
  // column, so the last record being filled shows that the cut keeps all ten.
  b.Put<uint8_t>(0, 250).Put<uint32_t>(40, 7).Put<uint8_t>(133, 9).Put<uint8_t>(144, 5);
  f.Deliver(0xD025, b.Bytes());
  const WarDiaryRecord& last = f.data.m_Journal.diary[9];
  EXPECT_EQ(last.a, 7u);
  EXPECT_EQ(last.d, 9);
  EXPECT_EQ(last.flags, 1);
}

// Whatever the count byte says, every chain of the list is taken up to its first 0.
struct ChainCase {
  const char* name;
  uint8_t count;
};
const ChainCase kChains[] = {{"None", 0}, {"Twelve", 12}, {"Three", 3}};
class ChainTest : public ::testing::TestWithParam<ChainCase> {};
TEST_P(ChainTest, EveryChainIsTakenUpToItsFirstZeroWhateverTheCount) {
  ProtocolFixture f;
  PayloadBuilder b(102);
  // Each chain takes five 16-bit powers from offset 2. The first reads 5, 6, 0, 8, so it ends
  // after two powers and the 8 is ignored.
  b.Put<uint8_t>(0, GetParam().count).Put<uint16_t>(2, 5).Put<uint16_t>(4, 6).Put<uint16_t>(8, 8);
  // Chain 9 begins at 2 + 10 * 9 = 92 and ends with the payload at 102. Even a count of 0 must not
  // keep it from being read.
  b.Put<uint16_t>(2 + 10 * 9, 11);  // the last chain
  f.Deliver(0xD024, b.Bytes());
  const ChainPowerSet& set = f.data.m_ChainPowers;
  EXPECT_EQ(set.chains[0].count, 2u);
  EXPECT_EQ(set.chains[0].powers[1], 6u);
  EXPECT_EQ(set.chains[9].count, 1u);
  EXPECT_EQ(set.chains[9].powers[0], 11u);
  EXPECT_EQ(set.unlocked, 3u);  // one past the longest chain's powers
  EXPECT_EQ(Joined(f.host.Calls()), "ShowChainPowerWindow 1 1|RefreshChainPowerSlots");
}
INSTANTIATE_TEST_SUITE_P(ChainPowers, ChainTest, ::testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Information ----

TEST(Information, ClanInfoStartingWithTheEndMarkShowsOnlyTheEmptyAllianceText) {
  ProtocolFixture f;
  PayloadBuilder b(372);
  // Clan 3 is shown as text 55000 + 3. The kinds start at 12 with the end mark 0xFF, so the 1 at
  // 13 is never reached and T2578 stands in place of the relation lines.
  b.Put<uint16_t>(0, 3).Put<uint32_t>(4, 10).Put<uint32_t>(8, 20).Put<uint8_t>(12, 0xFF).Put<uint8_t>(13, 1);
  f.Deliver(0xD026, b.Bytes());
  EXPECT_EQ(Joined(f.host.Calls()),
            "Widget 931 [T55003] 0xFFFFFF00 clear|Widget 931 [  ] 0xFFFFFFFF|Widget 931 [T931:10] 0xFFFFFFFF|"
            "Widget 931 [T2298:20] 0xFFFFFFFF|Widget 931 [  ] 0xFFFFFFFF|Widget 931 [  ] 0xFFFFFFFF|"
            "Widget 931 [T2578] 0xFFFFFFFF|ShowSocialList 0xF0000001");
}

TEST(Information, ClanInfoRelations) {
  ProtocolFixture f;
  PayloadBuilder b(372);
  b.Put<uint16_t>(0, 2);
  // Clan 1: war with T 61 (X shown); clan 3 (n = 2 skipped): T 5; clan 4: U 30; clan 5: U 90 (Y);
  // clan 6: U 0 (nothing); clan 7: allied; then the end.
  const uint8_t kinds[] = {1, 1, 1, 1, 1, 1, 2, 0xFF};
  // Index i describes clan i + 1, so the entry at index 1 is the own clan 2 and gets no line.
  for (uint32_t i = 0; i < 8; ++i) b.Put<uint8_t>(12 + i, kinds[i]);
  // The 32-bit columns have 20 slots of 4 bytes: X from 52, T from 132, Y from 212 and U from 292.
  // T 61 shows X, here 77, while T 5 shows itself; in the same way U 90 shows Y, here 88, while U
  // 30 shows itself.
  b.Put<uint32_t>(132, 61).Put<uint32_t>(52, 77);
  b.Put<uint32_t>(132 + 8, 5);
  b.Put<uint32_t>(292 + 12, 30);
  b.Put<uint32_t>(292 + 16, 90).Put<uint32_t>(212 + 16, 88);
  // Kind 2 at index 6 together with this byte gives clan 7 its allied line, T2576:55007.
  b.Put<uint8_t>(32 + 6, 1);
  f.Deliver(0xD026, b.Bytes());
  EXPECT_EQ(Joined(f.host.Calls()),
            "Widget 931 [T55002] 0xFFFFFF00 clear|Widget 931 [  ] 0xFFFFFFFF|Widget 931 [T931:0] 0xFFFFFFFF|"
            "Widget 931 [T2298:0] 0xFFFFFFFF|Widget 931 [  ] 0xFFFFFFFF|"
            "Widget 931 [T2438:55001,77] 0xFFFFFF00|Widget 931 [T2439:55003,5] 0xFFFFFF00|"
            "Widget 931 [T2441:55004,30] 0xFFFF7F7F|Widget 931 [T2440:55005,88] 0xFFFF7F7F|"
            "Widget 931 [T2576:55007] 0xFF00FF00|Widget 931 [  ] 0xFFFFFFFF|ShowSocialList 0xF0000001");
}

TEST(Information, GuildInfoWaitsForTheGuildName) {
  ProtocolFixture f;
  // Guild 66 has no cached name yet, so the message is held without any window call and a name
  // request goes out.
  f.Deliver(0xD02A, PayloadBuilder(12).Put<uint16_t>(0, 4).Put<uint32_t>(4, 9).Put<uint32_t>(8, 66).Bytes());
  EXPECT_TRUE(f.host.Calls().empty());
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].id, 0xC05B);
  PayloadBuilder name(44);
  name.Put<uint32_t>(0, 66);
  PutName(name, 4, "Owls");
  f.Deliver(0xE026, name.Bytes());
  // The held message is replayed while the name is being delivered, so its widgets appear without
  // a second 0xD02A. The wait list must be empty afterwards, or the text would be shown again with
  // a later name.
  EXPECT_EQ(Joined(f.host.Calls()),
            "RefreshWindowIfShown 8218|Widget 1232 [Owls] 0xFFFFFF00 clear|Widget 1232 [  ] 0xFFFFFFFF|"
            "Widget 1232 [T2604:9] 0xFFFFFFFF|Widget 1232 [T2603:55004] 0xFFFFFFFF|ShowSocialList 0xF0000002");
  EXPECT_EQ(f.protocol.WaitList().Count(), 0u);
}

TEST(Information, WhoisHeldForTheNameThenShown) {
  ProtocolFixture f;
  // Makes the host's text expansion fail with a missing id, which is what sends the message to the
  // wait list.
  f.host.expandStatus = 17;
  f.host.expandMissingId = 45;
  const auto whois = PayloadBuilder(16).Put<uint32_t>(0, 45).Put<uint16_t>(4, 3).Put<uint32_t>(8, 8)
                         .Put<uint16_t>(12, 2).Bytes();
  f.Deliver(0xD029, whois);
  EXPECT_TRUE(f.host.Calls().empty());
  EXPECT_EQ(f.protocol.WaitList().Count(), 1u);
  f.host.expandStatus = 0;
  // The message is delivered afresh once expansion succeeds; no name message is involved here.
  // Since no calls were recorded before, all the lines below come from this delivery. The value 2
  // at offset 12 is shown as text 1500 + 2.
  f.Deliver(0xD029, whois);
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [T1:45] 0xFF7FFFFF 0 1|Info [T2613:3] 0xFFFFFFFF 0 0|Info [T5:1502] 0xFFFFFFFF 0 0|"
            "Info [T2614:8] 0xFFFFFFFF 0 0|ShowInfoReader 1");
}

// ---- Malformed messages ----

struct Message {
  uint16_t id;
  size_t length;
  const char* name;
};
// Each length is an accepted one for its id, and both suites below rely on that: BadCases steps
// off it by one byte, while FullCountTest uses it exactly to get past the length check.
const Message kMessages[] = {
    {0xD018, 44, "PARTY_DATA"}, {0xD01C, 144, "PARTY_UPDATE"}, {0xD019, 52, "BROTHERHOOD"},
    {0xD020, 60, "BROTHERHOOD"}, {0xD01E, 448, "IGNORELIST"}, {0xD01F, 60, "FRIENDLIST"}, {0xD021, 68, "WHO"},
    {0xD022, 408, "PARTY_FINDER"}, {0xD023, 448, "GM_LIST"}, {0xD027, 80, "ARENA_SCORE"},
    {0xD01B, 156, "QUEST_DYNAMIC"}, {0xD01D, 114, "QUEST_STORY"}, {0xD025, 148, "WAR_DIARY"},
    {0xD024, 102, "CHAINPOW_LIST"}, {0xD026, 372, "CLAN_INFO"}, {0xD029, 16, "WHOIS"}, {0xD02A, 12, "GUILD_INFO"},
    {0xE000, 16, "OFFER_JOIN_PARTY"}, {0xE004, 16, "OFFER_JOIN_BROTHER"}, {0xE008, 16, "OFFER_JOIN_CLAN"},
    {0xE042, 16, "OFFER_JOIN_GUILD"}, {0xE028, 16, "OFFER_GUILD_ALLY"}, {0xE017, 476, "CLAN_MEMBERLIST"},
    {0xE020, 484, "CLAN_MEMBERLIST"}, {0xE01E, 448, "CLANBARLIST"}, {0xE022, 140, "HALL_LIST"},
    {0xE03F, 160, "HALL_LIST"}, {0xE03A, 140, "GUILD_LIST"}, {0xE03B, 160, "GUILD_LIST"},
    {0xE03C, 76, "HALL_MEMBERLIST"}, {0xE03D, 88, "HALL_MEMBERLIST"}, {0xE024, 76, "GUILD_MEMBERLIST"},
    {0xE025, 88, "GUILD_MEMBERLIST"}, {0xE02F, 140, "CLAN_OFFICERLIST"}, {0xE030, 152, "CLAN_OFFICERLIST"},
    {0xE040, 140, "GUILD_OFFICERLIST"}, {0xE041, 152, "GUILD_OFFICERLIST"}, {0xE037, 84, "PK_LIST"},
    {0xE021, 16, "CLAN_UPDATE"}, {0xE026, 44, "GUILD_NAME"}, {0xE033, 84, "GUILD_WAR_DECLARE"},
    {0xE034, 84, "CLAN_WAR_DECLARE"}, {0xE031, 348, "GUILD_WAR_LIST"}, {0xE032, 348, "CLAN_WAR_LIST"},
    {0xE038, 344, "CLAN_PRESTIGE_LOG"},
};

struct BadCase {
  std::string label;
  uint16_t id;
  std::vector<uint8_t> payload;
  const char* name;
};

// Builds wrong lengths from the table: one byte short, one byte long and empty. The labels become
// test names, so they use just letters, digits and underscores and must be unique.
std::vector<BadCase> BadCases() {
  std::vector<BadCase> cases;
  for (const Message& m : kMessages) {
    cases.push_back({Fmt("Short_%04X_%zu", m.id, m.length), m.id, std::vector<uint8_t>(m.length - 1, 0xFF), m.name});
    cases.push_back({Fmt("Long_%04X_%zu", m.id, m.length), m.id, std::vector<uint8_t>(m.length + 1, 0xFF), m.name});
    if (m.id != 0xD018)
      cases.push_back({Fmt("Empty_%04X_%zu", m.id, m.length), m.id, {}, m.name});
  }
  // The added cases lie between the lengths of two messages that share a name, such as 480 between
  // 476 and 484. They would slip through a check that accepts a range instead of exact lengths.
  cases.push_back({"Between_E020", 0xE020, std::vector<uint8_t>(480, 1), "CLAN_MEMBERLIST"});
  cases.push_back({"Between_E022", 0xE022, std::vector<uint8_t>(150, 1), "HALL_LIST"});
  cases.push_back({"Between_E03C", 0xE03C, std::vector<uint8_t>(82, 1), "HALL_MEMBERLIST"});
  cases.push_back({"Between_E02F", 0xE02F, std::vector<uint8_t>(146, 1), "CLAN_OFFICERLIST"});
  cases.push_back({"Between_D019", 0xD019, std::vector<uint8_t>(56, 1), "BROTHERHOOD"});
  return cases;
}

class SocialBadInputTest : public ::testing::TestWithParam<BadCase> {};
TEST_P(SocialBadInputTest, DroppedWithTheCorruptLineAndNothingChanged) {
  ProtocolFixture f;
  // The 0xFF fill spells this id wherever an id is read, so a handler acting on a bad payload
  // would take the message as concerning the own character.
  f.data.m_dwOwnCharId = 0xFFFFFFFF;
  f.host.recvLog = 1;
  f.Deliver(GetParam().id, GetParam().payload);
  // Exactly one line is expected: the message must be refused once and cause no further output.
  ASSERT_EQ(f.host.engineLog.size(), 1u);
  EXPECT_EQ(f.host.engineLog[0], Fmt("CLIENT:: Msg for %s invalid or corrupt!\n", GetParam().name));
  EXPECT_TRUE(f.host.Calls().empty());
  EXPECT_TRUE(f.Sent().empty());
  EXPECT_TRUE(f.host.console.empty());
  EXPECT_EQ(f.data.ListWindowCount(), 0u);
  EXPECT_EQ(f.data.m_Party.count, 0);
}
INSTANTIATE_TEST_SUITE_P(Messages, SocialBadInputTest, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return info.param.label; });

// Every count byte at 255 and every name unterminated: nothing is read past the slots.
class FullCountTest : public ::testing::TestWithParam<Message> {};
TEST_P(FullCountTest, CountsPastTheSlotsReadOnlyTheSlots) {
  ProtocolFixture f;
  // Matches the ids in the 0x01 payload, so the second delivery also takes the paths for the own
  // character. The 0xFF payload before it covers an id that is not the own one.
  f.data.m_dwOwnCharId = 0x01010101;
  f.Deliver(GetParam().id, std::vector<uint8_t>(GetParam().length, 0xFF));
  f.Deliver(GetParam().id, std::vector<uint8_t>(GetParam().length, 0x01));
  EXPECT_LE(f.data.ListWindowCount(), 30u);
  EXPECT_LE(f.data.m_Party.count, 10);
  for (const ChainPowerSet::Chain& chain : f.data.m_ChainPowers.chains) EXPECT_LE(chain.count, 5u);
  // In ChainTest the value is one past the longest chain. With five powers in a chain that would
  // give 6, so it has to be limited to 5.
  EXPECT_LE(f.data.m_ChainPowers.unlocked, 5u);
  EXPECT_GE(f.data.m_nListRemaining, 0);
  // Moves the list cursor back to the start; NextListWindowEntry then walks it until it returns
  // null.
  f.data.FirstListWindowEntry();
  while (ListWindowEntry* e = f.data.NextListWindowEntry()) EXPECT_LE(e->length[0], ListWindowEntry::kTextUnits);
}
INSTANTIATE_TEST_SUITE_P(Messages, FullCountTest, ::testing::ValuesIn(kMessages), [](const auto& info) {
  return Fmt("Full_%04X_%zu", info.param.id, info.index);
});

TEST(SocialBadInput, UnterminatedNamesStopAtTwentyUnits) {
  ProtocolFixture f;
  PayloadBuilder b(448);
  // 200 units fill all ten name slots of 20 with no terminator between them. A reader looking for
  // a zero would run on through the neighbouring names.
  for (int i = 0; i < 200; ++i) b.Put<char16_t>(2 * i, u'n');
  b.Put<uint32_t>(400, 3).Put<uint8_t>(440, 10).Put<uint16_t>(444, 10);
  f.Deliver(0xD01E, b.Bytes());
  f.data.FirstListWindowEntry();
  ListWindowEntry* e = f.data.NextListWindowEntry();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->length[0], 20u);
  PayloadBuilder name(44);
  name.Put<uint32_t>(0, 7);
  // Units 4 to 43 fill the payload to its last byte, so here the length of 20 also marks the end
  // of the message.
  for (int i = 0; i < 20; ++i) name.Put<char16_t>(4 + 2 * i, u'g');
  f.Deliver(0xE026, name.Bytes());
  NameEntry* cached = f.data.FindName(7, 0);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->length, 20u);
}

}  // namespace
}  // namespace hx::test
