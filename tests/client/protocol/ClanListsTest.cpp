// The list window's pages, rows and headers; clan and guild offers, updates, names, wars, the
// treasury and the prestige log; the guild, hall and list requests.
#include <gtest/gtest.h>

#include <functional>

#include "client/data/GameEventQueue.h"
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Drives the list window and the clan and guild messages from raw payloads, and checks the stored
// rows, the host calls and the requests sent back. The builders below lay out pages by byte
// offset; Deliver passes them to the protocol, which fills the list in f.data, and ListRows prints
// each row as id, weight in hex, three texts, three colours and flags. List kind, total and
// remaining count persist between pages, so the order of deliveries matters within a test. A
// missing name leads to a request, and a later name message completes the row or replays the held
// message. SentLine prints a sent message as id, payload and packet class.
std::string SentLine(const SentMessage& s) {
  return Fmt("%04X %s class %d", s.id, Hex(s.payload).c_str(), s.packetClass);
}

// A clan member list page: ranks 1501.. by row, every second row online.
std::vector<uint8_t> ClanMembers(uint32_t count, uint32_t start, uint32_t total, uint32_t firstId = 100,
                                 bool longForm = false) {
  // Ten slots: ids from 0, 40-byte names from 40, ranks from 440, online bytes from 460. The count
  // is written as given while the loop stops at ten, so a page can claim more rows than it has
  // slots. The long form adds a clan text id and a value.
  PayloadBuilder b(longForm ? 484 : 476);
  for (uint32_t i = 0; i < 10 && i < count; ++i) {
    b.Put<uint32_t>(4 * i, firstId + i);
    PutName(b, 40 + 40 * i, Fmt("M%u", firstId + i).c_str());
    b.Put<uint16_t>(440 + 2 * i, static_cast<uint16_t>(1501 + i % 5));
    b.Put<uint8_t>(460 + i, i % 2 == 0 ? 1 : 0);
  }
  b.Put<uint8_t>(470, static_cast<uint8_t>(count)).Put<uint16_t>(472, static_cast<uint16_t>(start));
  b.Put<uint16_t>(474, static_cast<uint16_t>(total));
  if (longForm) b.Put<uint16_t>(476, 55007).Put<uint32_t>(480, 1234);
  return b.Bytes();
}

// A hall (0xE022) or guild (0xE03A) list page of `count` rows with ids from `firstId`.
std::vector<uint8_t> HallPage(uint32_t count, uint32_t start, uint32_t total, uint32_t firstId, uint16_t textId,
                              bool longForm = false) {
  // 22 slots: ids take bytes 0 to 87, text ids 88 to 131, then count, start and total. The long
  // form's fields at 140, 144, 148 and 156 feed header lines; the zero at 148 is deliberate input,
  // as that header appears just for a non-zero value.
  PayloadBuilder b(longForm ? 160 : 140);
  for (uint32_t i = 0; i < 22 && i < count; ++i) {
    b.Put<uint32_t>(4 * i, firstId + i);
    b.Put<uint16_t>(88 + 2 * i, textId);
  }
  b.Put<uint8_t>(132, static_cast<uint8_t>(count)).Put<uint16_t>(134, static_cast<uint16_t>(start));
  b.Put<uint16_t>(136, static_cast<uint16_t>(total));
  if (longForm) b.Put<uint16_t>(140, 777).Put<uint32_t>(144, 5).Put<uint16_t>(148, 0).Put<uint16_t>(156, 9);
  return b.Bytes();
}

// The id is followed by a name field at 4 in a 44-byte message. Delivering it as 0xE026 is how the
// tests make a missing guild name arrive.
std::vector<uint8_t> GuildName(uint32_t id, const char* name) {
  PayloadBuilder b(44);
  b.Put<uint32_t>(0, id);
  PutName(b, 4, name);
  return b.Bytes();
}

// Builds two layouts, told apart by countAt: 132 for officer pages, which also carry a 16-bit
// value per row from offset 70, and 70 for member pages. Just the first row is online, and the
// start field at countAt + 2 is left unset.
std::vector<uint8_t> MemberPage(size_t length, uint32_t countAt, uint32_t count, uint32_t total,
                                std::vector<uint16_t> ranks, uint32_t owner = 0, uint16_t title = 0) {
  PayloadBuilder b(length);
  for (uint32_t i = 0; i < ranks.size(); ++i) {
    b.Put<uint32_t>(4 * i, 200 + i).Put<uint16_t>(40 + 2 * i, ranks[i]).Put<uint8_t>(60 + i, i == 0 ? 1 : 0);
    if (countAt == 132) b.Put<uint16_t>(70 + 2 * i, static_cast<uint16_t>(40 + i));
  }
  b.Put<uint8_t>(countAt, static_cast<uint8_t>(count)).Put<uint16_t>(countAt + 4, static_cast<uint16_t>(total));
  const uint32_t ownerAt = countAt == 132 ? 140 : 76;
  // Owner and title exist in the long forms alone. A 140-byte officer page ends where the owner
  // would begin, as does a 76-byte member page, while 152 and 88 bytes have room for both.
  if (length > ownerAt) b.Put<uint32_t>(ownerAt, owner).Put<uint16_t>(ownerAt + 4, title);
  return b.Bytes();
}


// ---- Page algorithm ----

TEST(ListPage, TotalZeroChangesNothing) {
  ProtocolFixture f;
  f.Deliver(0xE017, ClanMembers(1, 0, 5));
  const auto before = ListRows(f.data);
  f.Deliver(0xE017, ClanMembers(3, 0, 0, 300));
  EXPECT_EQ(ListRows(f.data), before);
  EXPECT_EQ(f.data.m_nListTotal, 5);
  EXPECT_EQ(f.data.m_nListRemaining, 4);
}

// The PK page leaves one row of kind 15. If it survived the change to kind 1, the count below
// would be 3.
TEST(ListPage, AnotherKindEmptiesTheListFirst) {
  ProtocolFixture f;
  f.Deliver(0xE037, PayloadBuilder(84).Put<uint32_t>(0, 9).Put<uint8_t>(80, 1).Bytes());
  ASSERT_EQ(f.data.m_nListKind, 15);
  f.Deliver(0xE017, ClanMembers(2, 0, 2));
  EXPECT_EQ(f.data.m_nListKind, 1);
  EXPECT_EQ(ListRows(f.data).size(), 2u);
}

// The remaining count starts at 30 - 22 = 8 and the second page brings it to 0. The start value is
// that of the latest page, and a redraw follows each page, not just the last.
TEST(ListPage, TwoPagesOfThirtyLeaveNoneExpectedAndRedrawEach) {
  ProtocolFixture f;
  f.Deliver(0xE022, HallPage(22, 0, 30, 1000, 500));
  EXPECT_EQ(f.data.m_nListRemaining, 8);
  f.Deliver(0xE022, HallPage(8, 22, 30, 2000, 500));
  EXPECT_EQ(f.data.m_nListRemaining, 0);
  EXPECT_EQ(f.data.m_nListStart, 22);
  EXPECT_EQ(ListRows(f.data).size(), 30u);
  EXPECT_EQ(Joined(f.host.Calls()), "RefreshListWindow 16|RefreshListWindow 16");
}

// The second page adds no rows but raises the total from 30 to 32, so the 8 rows still expected
// become 8 + 2 = 10.
TEST(ListPage, GrowingTotalAddsToTheRowsExpected) {
  ProtocolFixture f;
  f.Deliver(0xE022, HallPage(22, 0, 30, 1000, 500));
  f.Deliver(0xE022, HallPage(0, 22, 32, 2000, 500));
  EXPECT_EQ(f.data.m_nListTotal, 32);
  EXPECT_EQ(f.data.m_nListRemaining, 10);
}

// Five rows against a total of two would give -3; the remaining count is held at 0 and the extra
// rows are kept.
TEST(ListPage, MoreRowsThanExpectedStopAtZero) {
  ProtocolFixture f;
  f.Deliver(0xE017, ClanMembers(5, 0, 2));
  EXPECT_EQ(f.data.m_nListRemaining, 0);
  EXPECT_EQ(ListRows(f.data).size(), 5u);
}

// The flag makes the next page replace the rows instead of adding to them, and is cleared by that
// page. Remaining is counted afresh from the total, 4 - 2 = 2; as a continuation it would have
// reached 0.
TEST(ListPage, PagingStartsANewList) {
  ProtocolFixture f;
  f.Deliver(0xE017, ClanMembers(2, 0, 4));
  f.data.m_bListNewPage = 1;
  f.Deliver(0xE017, ClanMembers(2, 2, 4, 500));
  EXPECT_EQ(ListRows(f.data).size(), 2u);
  EXPECT_EQ(f.data.m_bListNewPage, 0);
  EXPECT_EQ(f.data.m_nListRemaining, 2);
}

struct CountCase {
  const char* name;
  uint16_t id;
  std::vector<uint8_t> payload;
  size_t rows;
};

// Each payload claims more rows than its message has slots, for example 200 halls against 22. The
// officer and hall member pages fill three slots and one, yet give ten rows, so a zero id does not
// end those lists.
std::vector<CountCase> CountCases() {
  return {
      {"ClanMembers", 0xE017, ClanMembers(15, 0, 40), 10},
      {"Pk", 0xE037, [] {
         PayloadBuilder b(84);
         for (uint32_t i = 0; i < 10; ++i) b.Put<uint32_t>(4 * i, 50 + i);
         return b.Put<uint8_t>(80, 15).Bytes();
       }(), 10},
      {"Halls", 0xE022, HallPage(200, 0, 300, 1000, 500), 22},
      {"Officers", 0xE02F, MemberPage(140, 132, 255, 40, {1501, 1502, 1503}), 10},
      {"HallMembers", 0xE03C, MemberPage(76, 70, 99, 40, {1505}), 10},
  };
}

class CountTest : public ::testing::TestWithParam<CountCase> {};
TEST_P(CountTest, CountsAreCutToTheMessagesSlots) {
  ProtocolFixture f;
  f.Deliver(GetParam().id, GetParam().payload);
  EXPECT_EQ(ListRows(f.data).size(), GetParam().rows);
}
INSTANTIATE_TEST_SUITE_P(Lists, CountTest, ::testing::ValuesIn(CountCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefreshCase {
  const char* name;
  uint16_t id;
  std::vector<uint8_t> payload;
  const char* redraw;
};

// The officer pages of guild and clan share one layout but redraw with 16 and 8, so the option
// depends on the message id and not on the payload's shape.
std::vector<RefreshCase> RefreshCases() {
  PayloadBuilder bar(448);
  bar.Put<uint32_t>(400, 7).Put<uint8_t>(440, 1).Put<uint16_t>(444, 3);
  return {
      {"ClanMembers", 0xE017, ClanMembers(1, 0, 3), "RefreshListWindow 0"},
      {"Bar", 0xE01E, bar.Bytes(), "RefreshListWindow 0"},
      {"Pk", 0xE037, PayloadBuilder(84).Put<uint32_t>(0, 5).Put<uint8_t>(80, 2).Bytes(), "RefreshListWindow 0"},
      {"Halls", 0xE022, HallPage(1, 0, 3, 1000, 500), "RefreshListWindow 16"},
      {"Guilds", 0xE03A, HallPage(1, 0, 3, 1000, 0), "RefreshListWindow 16"},
      {"GuildOfficers", 0xE040, MemberPage(140, 132, 1, 3, {1501}), "RefreshListWindow 16"},
      {"ClanOfficers", 0xE02F, MemberPage(140, 132, 1, 3, {1501}), "RefreshListWindow 8"},
  };
}

class RefreshTest : public ::testing::TestWithParam<RefreshCase> {};
// Names are cached first so that the officer, PK and guild rows find theirs. The second argument
// of AddName is 1 for characters and 0 for guilds.
TEST_P(RefreshTest, RedrawOptionFollowsTheList) {
  ProtocolFixture f;
  f.data.AddName(200, 1, u"Ann", 3);
  f.data.AddName(5, 1, u"Pk", 2);
  f.data.AddName(1000, 0, u"G", 1);
  f.Deliver(GetParam().id, GetParam().payload);
  EXPECT_EQ(Joined(f.host.Calls()), GetParam().redraw);
}
INSTANTIATE_TEST_SUITE_P(Lists, RefreshTest, ::testing::ValuesIn(RefreshCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Rows ----

TEST(ListRows, MemberRanksStatusAndHeaders) {
  ProtocolFixture f;
  f.data.m_Own.flags = 0x8000;
  f.Deliver(0xE020, ClanMembers(5, 0, 5, 100, true));
  EXPECT_EQ(f.data.m_dwListOwnerId, 7u);
  const std::vector<std::string> want = {
      "0 40004 [T55007||] FF00FF00 00000000 00000000 33",
      "0 40003 [T931:1234||] FFFFFFFF 00000000 00000000 33",
      "100 40002 [M100|T1501|T2118] FFFF0000 FFFF0000 FF6C9CFF 2",
      "101 30001 [M101|T1502|T2119] FFFFFF00 FFFFFF00 FFFF0000 2",
      "102 20002 [M102|T1503|T2118] FF00FFFF FF00FFFF FF6C9CFF 2",
      "103 10001 [M103|T1504|T2119] FFFF7F3F FFFF7F3F FFFF0000 2",
      "104 2 [M104|T1505|T2118] FFFFFFFF FFFFFFFF FF6C9CFF 2",
  };
  EXPECT_EQ(ListRows(f.data), want);
}

// Officer weights count from 1503, so rank 1501 online is 20002. The first two ranks show their
// value on a second status line and turn its colour white; the third has the value 42 in the
// payload but shows its status alone.
TEST(ListRows, OfficerWeightsAndTheValueLine) {
  ProtocolFixture f;
  for (uint32_t id = 200; id < 203; ++id) f.data.AddName(id, 1, u"Off", 3);
  f.Deliver(0xE030, MemberPage(152, 132, 3, 3, {1501, 1502, 1503}, 77, 55003));
  const std::vector<std::string> want = {
      "0 40004 [T55003||] FF00FF00 00000000 00000000 97",
      "200 20002 [Off|T1501|T2118\\nT2299:40] FFFF0000 FFFF0000 FFFFFFFF 2",
      "201 10001 [Off|T1502|T2119\\nT2299:41] FFFFFF00 FFFFFF00 FFFFFFFF 2",
      "202 1 [Off|T1503|T2119] FF00FFFF FF00FFFF FFFF0000 2",
  };
  EXPECT_EQ(ListRows(f.data), want);
  EXPECT_EQ(f.data.m_dwListOwnerId, 77u);
}

// The same layout as the clan officer page, yet the value 40 is not shown, and the header is the
// cached name of guild 77 although a title is present. With both names cached, nothing is
// requested.
TEST(ListRows, GuildOfficersHaveNoValueLineAndTheCachedHeader) {
  ProtocolFixture f;
  f.data.AddName(200, 1, u"Off", 3);
  f.data.AddName(77, 0, u"Wolves", 6);
  f.Deliver(0xE041, MemberPage(152, 132, 1, 1, {1501}, 77, 55003));
  const std::vector<std::string> want = {
      "0 40004 [Wolves||] FF00FF00 00000000 00000000 97",
      "200 20002 [Off|T1501|T2118] FFFF0000 FFFF0000 FF6C9CFF 2",
  };
  EXPECT_EQ(ListRows(f.data), want);
  EXPECT_TRUE(f.Sent().empty());
}

// Header weights run from 40004 down to 40001. 40002 is missing here because the field at 148 is
// 0, which leaves out text 2293.
TEST(ListRows, HallListHeadersOfTheLongForm) {
  ProtocolFixture f;
  f.Deliver(0xE023, HallPage(1, 0, 1, 1000, 600, true));
  const std::vector<std::string> want = {
      "0 40004 [T777||] FF00FF00 00000000 00000000 97",
      "0 40003 [T2292:9||] FF00FF00 00000000 00000000 97",
      "0 40001 [T931:5||] FFFFFFFF 00000000 00000000 113",
      "1000 3E8 [T600||] FFFFFFFF 00000000 00000000 0",
  };
  EXPECT_EQ(ListRows(f.data), want);
}

// Id 200 is cached and id 201 is not, so one request goes out, with 201 as c9000000.
TEST(ListRows, MissingCharacterNameIsRequestedAndFilledByItsName) {
  ProtocolFixture f;
  f.data.AddName(200, 1, u"Cached", 6);
  f.Deliver(0xE03C, MemberPage(76, 70, 2, 2, {1505, 1505}));
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(SentLine(f.Sent()[0]), "C060 c9000000 class 3");
  auto rows = ListRows(f.data);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "200 2 [Cached|T1505|T2118] FFFFFFFF FFFFFFFF FF6C9CFF 2");
  // The row is added at once with an empty name, and its flags read 130, which is 2 plus 128. The
  // arriving name fills the same row and brings the flags back to 2.
  EXPECT_EQ(rows[1], "201 1 [|T1505|T2119] FFFFFFFF FFFFFFFF FFFF0000 130");
  PayloadBuilder name(44);
  name.Put<uint32_t>(0, 201);
  PutName(name, 4, "Late");
  f.Deliver(0xD005, name.Bytes());
  EXPECT_EQ(ListRows(f.data)[1], "201 1 [Late|T1505|T2119] FFFFFFFF FFFFFFFF FFFF0000 2");
}

// With a text id of 0 the row falls back on the guild name for its id, 4000, sent as a00f0000.
// When the name arrives the row is filled in place and the list redrawn, and the request count
// stays at one.
TEST(ListRows, HallRowWithoutTextAsksOnceForItsGuildAndTakesTheName) {
  ProtocolFixture f;
  f.Deliver(0xE022, HallPage(1, 0, 2, 4000, 0));
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(SentLine(f.Sent()[0]), "C05B a00f0000 class 7");
  f.host.ClearCalls();
  f.Deliver(0xE026, GuildName(4000, "Ravens"));
  EXPECT_EQ(ListRows(f.data)[0], "4000 0 [Ravens||] FFFFFFFF 00000000 00000000 0");
  EXPECT_EQ(Joined(f.host.Calls()), "RefreshListWindow 16|RefreshWindowIfShown 8218");
  EXPECT_EQ(f.Sent().size(), 1u);
}

// Guild 66 has no cached name, so the page gives just its member row. Once the name arrives the
// header is inserted, and its weight of 40004 puts it first.
TEST(ListRows, GuildMemberHeaderArrivesWithTheGuildName) {
  ProtocolFixture f;
  f.data.AddName(200, 1, u"A", 1);
  f.Deliver(0xE025, MemberPage(88, 70, 1, 2, {1505}, 66));
  EXPECT_EQ(ListRows(f.data).size(), 1u);  // header from the cache only
  f.Deliver(0xE026, GuildName(66, "Owls"));
  EXPECT_EQ(ListRows(f.data)[0], "0 40004 [Owls||] FF00FF00 00000000 00000000 33");
}

// The title takes priority: with 55009 present, guild 66 is not asked for although its name is
// unknown. Without a title the cached name is used, and again nothing is sent.
TEST(ListRows, HallMemberHeaderIsItsTitleOrItsCachedGuild) {
  ProtocolFixture f;
  f.data.AddName(200, 1, u"A", 1);
  f.Deliver(0xE03D, MemberPage(88, 70, 1, 1, {1505}, 66, 55009));
  EXPECT_EQ(ListRows(f.data)[0], "0 40004 [T55009||] FF00FF00 00000000 00000000 33");
  EXPECT_EQ(f.data.m_dwListOwnerId, 66u);
  // Clears the earlier header and row, so that the first row below can come just from the second
  // page.
  f.data.ClearListWindowEntries();
  f.data.AddName(66, 0, u"Hall", 4);
  f.Deliver(0xE03D, MemberPage(88, 70, 1, 1, {1505}, 66));
  EXPECT_EQ(ListRows(f.data)[0], "0 40004 [Hall||] FF00FF00 00000000 00000000 33");
  EXPECT_TRUE(f.Sent().empty());
}

// The non-zero field at 148 brings in the 2293 header at 40002, which the hall list above leaves
// out. The row shows the cached guild name and ignores the text id 600.
TEST(ListRows, GuildListHeadersAndCachedNames) {
  ProtocolFixture f;
  f.data.AddName(1000, 0, u"Foxes", 5);
  auto page = HallPage(1, 0, 1, 1000, 600, true);
  page[148] = 4;  // text 2293's value
  f.Deliver(0xE03B, page);
  const std::vector<std::string> want = {
      "0 40004 [T777||] FF00FF00 00000000 00000000 97",
      "0 40003 [T2292:9||] FF00FF00 00000000 00000000 97",
      "0 40002 [T2293:4||] FF00FF00 00000000 00000000 97",
      "0 40001 [T931:5||] FFFFFFFF 00000000 00000000 113",
      "1000 0 [Foxes||] FFFFFFFF 00000000 00000000 0",
  };
  EXPECT_EQ(ListRows(f.data), want);
}

// Neither a title nor a cached name is there, which is the one combination of the three tried for
// this header that sends a request; 66 is 0x42.
TEST(ListRows, HallMemberHeaderAsksForTheGuildWithoutATitle) {
  ProtocolFixture f;
  f.data.AddName(200, 1, u"A", 1);
  f.Deliver(0xE03D, MemberPage(88, 70, 1, 1, {1505}, 66));
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(SentLine(f.Sent()[0]), "C05B 42000000 class 7");
}

// The count is 3 but the middle slot has id 0 and gives no row, unlike in the officer lists. The
// total is taken from the count, and the skipped slot is not subtracted: 3 - 2 = 1. The PK count
// also serves as the weight, 12 printed as C.
TEST(ListRows, PkRowsCarryTheirCounts) {
  ProtocolFixture f;
  f.data.AddName(5, 1, u"Kid", 3);
  f.Deliver(0xE037, PayloadBuilder(84).Put<uint32_t>(0, 5).Put<uint32_t>(8, 6).Put<uint32_t>(40, 12)
                        .Put<uint32_t>(48, 3).Put<uint8_t>(80, 3).Bytes());
  const std::vector<std::string> want = {
      "5 C [Kid|12|] FFFFFFFF FFFFFF00 00000000 2",
      "6 3 [|3|] FFFFFFFF FFFFFF00 00000000 130",
  };
  EXPECT_EQ(ListRows(f.data), want);
  EXPECT_EQ(f.data.m_nListTotal, 3);
  EXPECT_EQ(f.data.m_nListRemaining, 1);
}

// ---- Offers ----

struct OfferCase {
  const char* name;
  uint16_t id;
  uint8_t kind;
  const char* box;
  const char* accept;
  const char* decline;
};

// The kind byte matters to the clan offer alone in this table: 1, 2 and 7 each give another text.
// The ally offer also passes the third field, 44, to its box.
const OfferCase kOffers[] = {
    {"Party", 0xE000, 0, "ShowConfirmBox 109 9", "E001", "E002"},
    {"Brother", 0xE004, 0, "ShowConfirmBox 110 9", "E005", "E006"},
    {"ClanKind1", 0xE008, 1, "ShowConfirmBox 292 9", "E009", "E00A"},
    {"ClanKind2", 0xE008, 2, "ShowConfirmBox 2190 9", "E009", "E00A"},
    {"ClanKind7", 0xE008, 7, "ShowConfirmBox 111 9", "E009", "E00A"},
    {"Guild", 0xE042, 0, "ShowConfirmBox 2189 9", "E043", "E044"},
    {"Ally", 0xE028, 0, "ShowConfirmBox 2000 9 44", "E029", "E02A"},
};

// Offsets 0, 4 and 8 hold the offering id, the target id and an extra id. The u suffix matters, as
// it makes the deduced Put write 32 bits; the kind is a single byte.
std::vector<uint8_t> Offer(uint32_t to, uint8_t kind) {
  return PayloadBuilder(16).Put(0, 9u).Put(4, to).Put(8, 44u).Put<uint8_t>(12, kind).Bytes();
}

class OfferTest : public ::testing::TestWithParam<OfferCase> {};
// The answer repeats the offering id and the own id in the order they came, and leaves the last
// eight bytes zero, so 44 is not sent back. Each answer gets a new fixture, so no earlier box or
// answer can carry over.
TEST_P(OfferTest, AsksAndAnswersWithTheSixteenByteResponse) {
  const OfferCase& c = GetParam();
  for (bool accept : {true, false}) {
    OfferFixture f;
    f.Deliver(c.id, Offer(1, c.kind));
    EXPECT_EQ(Joined(f.host.Calls()), c.box);
    EXPECT_EQ(f.Answer(accept), Fmt("%s 09000000010000000000000000000000 class 7", accept ? c.accept : c.decline));
  }
}
// The target id is 2 while the fixture's character answers to 1. No box is opened, so there is
// nothing for Answer to send.
TEST_P(OfferTest, OfferToAnotherCharacterShowsNothing) {
  OfferFixture f;
  f.Deliver(GetParam().id, Offer(2, GetParam().kind));
  EXPECT_EQ(Joined(f.host.Calls()), "Debug Wrong target ID - not offering to me!!!\n");
  EXPECT_EQ(f.Answer(true), "none");
}
INSTANTIATE_TEST_SUITE_P(Offers, OfferTest, ::testing::ValuesIn(kOffers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Clan update, guild creation, treasury ----

struct UpdateCase {
  const char* name;
  uint32_t guild;
  uint16_t str, r;
  uint8_t flags;
  const char* calls;
};

// A flagged update that lacks its data stays silent, such as flag 1 with r at 0 or flag 2 without
// a guild id. With no flags the fields decide: guild 1501 gives the guild text, guild 9 the clan
// text, and a zero text id or r gives text 2012.
const UpdateCase kUpdates[] = {
    {"Joined", 0, 55003, 4, 1, "System T1355:4,55003 0xFFFF7F00"},
    {"JoinedWithoutR", 0, 55003, 0, 1, ""},
    {"Left", 0, 0, 4, 4, "System T2012 0xFFFF7F00"},
    {"Guild", 9, 55003, 4, 2, "System T2633:4,9 0xFFFF7F00"},
    {"GuildWithoutId", 0, 55003, 4, 2, ""},
    {"Created", 0, 55003, 4, 8, "System T2187 0xFFFF7F00"},
    {"PlainBigGuild", 1501, 55003, 4, 0, "System T2633:4,1501 0xFFFF7F00"},
    {"PlainClan", 9, 55003, 4, 0, "System T1355:4,55003 0xFFFF7F00"},
    {"PlainNothing", 9, 0, 4, 0, "System T2012 0xFFFF7F00"},
    {"PlainWithoutR", 9, 55003, 0, 0, "System T2012 0xFFFF7F00"},
};

class ClanUpdateTest : public ::testing::TestWithParam<UpdateCase> {};
// The ids must be stored even in the cases that show no text.
TEST_P(ClanUpdateTest, OwnUpdateStoresAndTells) {
  ProtocolFixture f;
  f.data.m_dwOwnCharId = 1;
  f.data.m_Allegiance.statusStringId = 8;
  const UpdateCase& c = GetParam();
  f.Deliver(zone::kClanUpdate, zone::ClanUpdate(1, c.guild, c.str, c.r, c.flags));
  EXPECT_EQ(Joined(f.host.Calls()), c.calls);
  EXPECT_EQ(f.data.m_Allegiance.clanStringId, c.str);
  EXPECT_EQ(f.data.m_Allegiance.guildId, c.guild);
  // The status text set to 8 above survives an update that names a clan and is reset to 0 when the
  // clan text id is 0.
  EXPECT_EQ(f.data.m_Allegiance.statusStringId, c.str == 0 ? 0u : 8u);
}
INSTANTIATE_TEST_SUITE_P(Clans, ClanUpdateTest, ::testing::ValuesIn(kUpdates),
                         [](const auto& info) { return std::string(info.param.name); });

// The host is set to report that expanding the text needs the name of id 9. The message is then
// put on the wait list and no partial text appears.
TEST(ClanUpdate, OwnGuildTextHeldForAMissingName) {
  ProtocolFixture f;
  f.data.m_dwOwnCharId = 1;
  f.host.expandStatus = 16;
  f.host.expandMissingId = 9;
  f.Deliver(zone::kClanUpdate, zone::ClanUpdate(1, 9, 55003, 4, 2));
  EXPECT_TRUE(f.host.Calls().empty());
  EXPECT_EQ(f.protocol.WaitList().Count(), 1u);
}

// A character with a handle takes the new ids, and its old tag is freed and set to -1 before the
// tag is updated. One with a null handle keeps its old ids and is asked for instead, which is the
// single request counted below.
TEST(ClanUpdate, OtherCharactersTakeTheirTagsOrAreAskedFor) {
  ProtocolFixture f;
  CharacterRecord* shown = f.data.AddCharacter(5);
  shown->handle = f.host.handle;
  shown->nameTag = 3;
  CharacterRecord* unloaded = f.data.AddCharacter(6);
  unloaded->handle = nullptr;
  f.Deliver(zone::kClanUpdate, zone::ClanUpdate(5, 9, 55004, 1, 1));
  EXPECT_EQ(shown->clanStringId, 55004u);
  EXPECT_EQ(shown->guildId, 9u);
  EXPECT_EQ(shown->nameTag, -1);
  f.Deliver(zone::kClanUpdate, zone::ClanUpdate(6, 9, 55004, 1, 1));
  f.Deliver(zone::kClanUpdate, zone::ClanUpdate(7, 9, 55004, 1, 1));  // no record: nothing
  EXPECT_EQ(Joined(f.host.Calls()), Fmt("FreeNameTag 3|UpdateNameTag %u", 5u));
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0].id, 0xC005);  // the unknown-entity request
  EXPECT_EQ(unloaded->clanStringId, 0u);
}

// The payload bytes are arbitrary; the message's arrival is what opens the window and sets the
// flag.
TEST(GuildCreate, OpensTheWindowAndAllowsCreation) {
  ProtocolFixture f;
  f.Deliver(0xE027, {1, 2, 3});
  EXPECT_EQ(Joined(f.host.Calls()), "OpenGuildCreateWindow [T2195]");
  EXPECT_TRUE(f.data.m_Allegiance.guildCreateAllowed);
}

TEST(ClanTreasury, OpensTheAmountDialog) {
  ProtocolFixture f;
  f.Deliver(0xE036, {});
  EXPECT_EQ(Joined(f.host.Calls()), "OpenTreasuryAmount");
}

// ---- Wars and the prestige log ----

std::vector<uint8_t> Declare(std::vector<uint32_t> entries) {
  PayloadBuilder b(84);
  for (uint32_t i = 0; i < entries.size(); ++i) b.Put<uint32_t>(4 * i, entries[i]);
  return b.Put<uint8_t>(80, static_cast<uint8_t>(entries.size())).Bytes();
}

// Output stops at guild 12, the first without a name, and the reader is not opened. The whole
// message is held and not the rest of it, so the arriving name prints heading and first guild
// again, then the others, and opens the reader.
TEST(Wars, GuildDeclarationWaitsForItsSecondGuildAndShowsOnce) {
  ProtocolFixture f;
  f.data.AddName(11, 0, u"One", 3);
  f.data.AddName(13, 0, u"Three", 5);
  f.Deliver(0xE033, Declare({11, 12, 13}));
  EXPECT_EQ(Joined(f.host.Calls()), "Info [T2216] 0xFFFFFF00 0 1|Info [One] 0xFF7FBFFF 11 0");
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(SentLine(f.Sent()[0]), "C05B 0c000000 class 7");
  f.host.ClearCalls();
  f.Deliver(0xE026, GuildName(12, "Two"));
  EXPECT_EQ(Joined(f.host.Calls()),
            "RefreshWindowIfShown 8218|Info [T2216] 0xFFFFFF00 0 1|Info [One] 0xFF7FBFFF 11 0|"
            "Info [Two] 0xFF7FBFFF 12 0|Info [Three] 0xFF7FBFFF 13 0|ShowInfoReader 0");
  EXPECT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.protocol.WaitList().Count(), 0u);
}

// A clan number becomes a text id by adding 55000, so 3 is shown as text 55003. No name lookup is
// needed and the list is complete at once.
TEST(Wars, ClanDeclarationNamesEachClan) {
  ProtocolFixture f;
  f.Deliver(0xE034, Declare({3, 4}));
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [T2217] 0xFFFFFF00 0 1|Info [T55003] 0xFF7FBFFF 55003 0|Info [T55004] 0xFF7FBFFF 55004 0|"
            "ShowInfoReader 0");
}

struct WarEvent {
  uint8_t type;
  uint32_t a, b, value;
};

// Five parallel arrays of twenty: ids from 0, side A from 80, side B from 160, values from 240 and
// type bytes from 320. The generated ids 900, 901 and so on return as the number after the colour
// in the Info lines, which ties a line to its event.
std::vector<uint8_t> WarList(uint16_t listType, uint16_t listValue, std::vector<WarEvent> events) {
  PayloadBuilder b(348);
  for (uint32_t i = 0; i < events.size(); ++i) {
    b.Put<uint32_t>(4 * i, 900 + i).Put<uint32_t>(80 + 4 * i, events[i].a).Put<uint32_t>(160 + 4 * i, events[i].b);
    b.Put<uint32_t>(240 + 4 * i, events[i].value).Put<uint8_t>(320 + i, events[i].type);
  }
  b.Put<uint16_t>(340, listType).Put<uint16_t>(342, listValue).Put<uint8_t>(344, static_cast<uint8_t>(events.size()));
  return b.Bytes();
}

// Both events have the own guild, 70, on side A. In a type 99 list these are left out, so the list
// counts as empty and text 2242 stands in; the type 5 list in the next test does show such an
// event.
TEST(Wars, OwnGuildOnlyOnSideAOfATypeNinetyNineListShowsTheEmptyText) {
  ProtocolFixture f;
  f.data.m_Allegiance.guildId = 70;
  f.Deliver(0xE031, WarList(99, 0, {{1, 70, 71, 0}, {1, 70, 72, 0}}));
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [T2281:1] 0xFFFFFF00 0 1|Info [  ] 0xFFFFFFFF 0 0|Info [T2242] 0xFFFFFF00 0 1|ShowInfoReader 0");
}

// The line names the opposing guild, and the text depends on the own side: 2247 when 70 is on side
// B, 2249 when it is on side A. The type 2 event gives no line in a guild list.
TEST(Wars, GuildEventsForBothSides) {
  ProtocolFixture f;
  f.data.m_Allegiance.guildId = 70;
  f.Deliver(0xE031, WarList(5, 0, {{1, 71, 70, 0}, {1, 70, 72, 0}, {2, 71, 70, 0}}));
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [  ] 0xFFFFFFFF 0 1|Info [T2247:71] 0xFF7FBFFF 900 0|Info [T2249:72] 0xFF7FBFFF 901 0|"
            "ShowInfoReader 0");
}

// Types 1 to 3 compare clan numbers, with the own text id 55003 standing for 3, and type 4
// compares character ids with 500. Each pair of events swaps the sides and so gets another text
// about the same opponent. Types 2 and 3 add the value, and the last event involves neither the
// own clan nor the own character, so it is dropped.
TEST(Wars, ClanEventTypesOneToFour) {
  ProtocolFixture f;
  f.data.m_dwOwnCharId = 500;
  f.data.m_Allegiance.clanStringId = 55003;
  f.Deliver(0xE032, WarList(100, 6, {{1, 4, 3, 0}, {1, 3, 4, 0}, {2, 4, 3, 7}, {2, 3, 4, 7}, {3, 4, 3, 8},
                                     {3, 3, 4, 8}, {4, 600, 500, 0}, {4, 500, 600, 0}, {1, 5, 6, 0}}));
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [T2244:6] 0xFFFFFF00 0 1|Info [  ] 0xFFFFFFFF 0 0|"
            "Info [T2246:55004] 0xFF7FBFFF 900 0|Info [T2248:55004] 0xFF7FBFFF 901 0|"
            "Info [T2250:55004,7] 0xFF7FBFFF 902 0|Info [T2251:55004,7] 0xFF7FBFFF 903 0|"
            "Info [T2252:55004,8] 0xFF7FBFFF 904 0|Info [T2253:55004,8] 0xFF7FBFFF 905 0|"
            "Info [T2383:600] 0xFF7FBFFF 906 0|Info [T2382:600] 0xFF7FBFFF 907 0|ShowInfoReader 0");
}

// The opening line is already out when the event's text turns out to need a name. The message is
// held and processing stops there, which is why ShowInfoReader is absent.
TEST(Wars, HeldEventEndsTheList) {
  ProtocolFixture f;
  f.data.m_Allegiance.guildId = 70;
  f.host.expandStatus = 16;
  f.host.expandMissingId = 71;
  f.Deliver(0xE031, WarList(5, 0, {{1, 71, 70, 0}}));
  EXPECT_EQ(Joined(f.host.Calls()), "Info [  ] 0xFFFFFFFF 0 1");
  EXPECT_EQ(f.protocol.WaitList().Count(), 1u);
}

std::vector<uint8_t> Prestige() {
  // Twenty entries in parallel arrays: B from 4, text ids from 84, the last argument from 124, A
  // from 164, C from 244 and the flag bytes from 324. Entry 1 thus has its flag at 325 and its C
  // at 248.
  PayloadBuilder b(344);
  // Entry 0: no C; entry 1: B a clan number with C; entry 2: text 0 (skipped).
  b.Put<uint16_t>(84, 3001).Put<uint32_t>(164, 1).Put<uint32_t>(4, 2).Put<uint16_t>(124, 4);
  b.Put<uint16_t>(86, 3002).Put<uint32_t>(168, 5).Put<uint32_t>(8, 6).Put<uint8_t>(325, 1).Put<uint32_t>(248, 7)
      .Put<uint16_t>(126, 8);
  b.Put<uint32_t>(172, 9);
  return b.Bytes();
}

// The colour comes from the text expansion when it supplies one; the next test has none and gets
// white. The flag on entry 1 turns B from 6 into 55006 and adds 7 as the C argument.
TEST(Prestige, EntriesWithTheirArgumentsAndColours) {
  ProtocolFixture f;
  f.host.hasExpandColour = true;
  f.host.expandColour = 0xFF123456;
  f.Deliver(0xE038, Prestige());
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [T966] 0xFFFFFF00 0 1|Info [T3001:1,2,4] 0xFF123456 0 0|Info [T3002:5,55006,7,8] 0xFF123456 0 0|"
            "ScrollInfoToFirstLine|ShowInfoReader 0");
}

// Id 2 is an argument of entry 0 alone, so that entry is missing while entry 1 is still printed
// and the reader opens. This differs from the war list, where a held event ends the output.
TEST(Prestige, HeldAtTheFirstMissingNameThatEntrySkipped) {
  ProtocolFixture f;
  f.host.expandStatus = 17;
  f.host.expandMissingId = 2;
  f.Deliver(0xE038, Prestige());
  EXPECT_EQ(Joined(f.host.Calls()),
            "Info [T966] 0xFFFFFF00 0 1|Info [T3002:5,55006,7,8] 0xFFFFFFFF 0 0|ScrollInfoToFirstLine|ShowInfoReader 0");
  EXPECT_EQ(f.protocol.WaitList().Count(), 1u);
  EXPECT_EQ(f.Sent().size(), 1u);
}

// ---- Requests ----

struct RequestCase {
  const char* name;
  std::function<int(CHXO_GameProtocol&)> call;
  const char* sent;
  const char* calls;
  int32_t kind;  // the list kind after the request (-1 none)
};

// For the list requests a last argument of 1 hides the other clan windows and starts a new list
// kind; with 0 the window is shown and the list stays. That argument is not in the payload. The
// invite, ally and kick requests use ids that also arrive as incoming messages: 0xE020 is sent to
// kick but received as a member list.
const RequestCase kRequests[] = {
    {"HallList", [](auto& p) { return p.SendHallListRequest(3, 0); }, "C06D 0300 class 7", "ShowClanWindow 0", 5},
    {"HallListNew", [](auto& p) { return p.SendHallListRequest(0, 1); }, "C06D 0000 class 7",
     "HideClanWindows|ShowClanWindow 0", -1},
    {"GuildAllies", [](auto& p) { return p.SendGuildAllyListRequest(2, 1); }, "C06B 0200 class 7",
     "HideClanWindows|ShowClanWindow 1", -1},
    {"HallMembers", [](auto& p) { return p.SendHallMemberListRequest(0x1234, 5, 1); }, "C06C 3412000005000000 class 7",
     "HideClanWindows|ShowClanWindow 2", 9},
    {"GuildMembers", [](auto& p) { return p.SendGuildMemberListRequest(9, 1, 1); }, "C05A 0900000001000000 class 7",
     "HideClanWindows|ShowClanWindow 3", 13},
    {"GuildMembersPage", [](auto& p) { return p.SendGuildMemberListRequest(9, 1, 0); }, "C05A 0900000001000000 class 7",
     "ShowClanWindow 3", 5},
    {"ClanOfficers", [](auto& p) { return p.SendClanOfficerListRequest(0, 1); }, "C05C 0000 class 7",
     "HideClanWindows|ShowClanWindow 4", 10},
    {"GuildOfficers", [](auto& p) { return p.SendGuildOfficerListRequest(7, 1); }, "C06E 0700 class 7",
     "HideClanWindows|ShowClanWindow 5", 14},
    {"GuildInvite", [](auto& p) { return p.SendGuildInvite(1, 0x22); }, "E042 0100000022000000 class 7", "", 5},
    {"GuildSetRank", [](auto& p) { return p.SendGuildSetRank(3, 2, 0); }, "E047 0302000000000000 class 7", "", 5},
    {"GuildStepdown", [](auto& p) { return p.SendGuildStepdown(4, 0); }, "E046 0400000000000000 class 7", "", 5},
    {"GuildAlly", [](auto& p) { return p.SendGuildAlly(0, 0xABCDEF01); }, "E028 0000000001efcdab class 7", "", 5},
    {"LeaveGuild", [](auto& p) { return p.SendLeaveGuild(); }, "E045  class 7", "", 5},
    {"BreakAllegiance", [](auto& p) { return p.SendBreakAllegiance(); }, "E048  class 7", "", 5},
    {"GuildInfo", [](auto& p) { return p.SendGuildInfoRequest(); }, "C06F  class 7", "", 5},
    {"PkList", [](auto& p) { return p.SendPKListRequest(); }, "C070  class 7", "", 5},
    {"ClanInviteKeepsItsId", [](auto& p) { return p.SendClanInvite(0, 7); }, "E008 0000000007000000 class 7", "", 5},
    {"KickBrotherKeepsItsId", [](auto& p) { return p.SendKickBrother(7, 1); }, "E020 0700000001000000 class 7", "", 5},
};

class RequestTest : public ::testing::TestWithParam<RequestCase> {};
// A bar list of kind 5 with one row is put up first, so a request that wrongly touches the list
// can be told from one that leaves it alone. The log is then cleared, as the bar list causes a
// redraw of its own.
TEST_P(RequestTest, SendsGoldenBytesAndOpensItsWindow) {
  ProtocolFixture f;
  PayloadBuilder bar(448);
  bar.Put<uint32_t>(400, 7).Put<uint8_t>(440, 1).Put<uint16_t>(444, 3);
  f.Deliver(0xE01E, bar.Bytes());  // a bar list is shown
  f.host.ClearCalls();
  GetParam().call(f.protocol);
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(SentLine(f.Sent()[0]), GetParam().sent);
  EXPECT_EQ(Joined(f.host.Calls()), GetParam().calls);
  EXPECT_EQ(f.data.m_nListKind, GetParam().kind);
  // Kind 5 means that the bar list was kept, with its one row. Any other kind means a new list was
  // started, which must be empty until its first page arrives.
  EXPECT_EQ(f.data.ListWindowCount(), GetParam().kind == 5 ? 1u : 0u);
}
INSTANTIATE_TEST_SUITE_P(Guilds, RequestTest, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
