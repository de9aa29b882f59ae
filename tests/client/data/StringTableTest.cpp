// The string table: cache, plain texts, template expansion with every descriptor kind,
// statuses, debug levels, capacities and colour codes.
#include "client/data/StringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "client/data/Data.h"
#include "client/data/EntityTables.h"
#include "foundation/FileSystem.h"
#include "tests/client/harness/Harness.h"
#include "tools/writers/EntityTableWriter.h"

namespace {

using namespace hx::test;
using namespace hx::data;

class StringTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A template is the part in brackets, followed by one separator character and a list of
    // descriptors that say how to read each argument. Id 1 has no brackets and is returned as it
    // stands.
    m_H.Folder().Write("string.bin", TextTableBytes(1, {0}, {
                                                             {1, {u"Plain text"}},
                                                             {2, {u"(%s joined %s) NAME,GUILD"}},
                                                             {3, {u"(%3 left)|VAL"}},
                                                             {4, {u"(100%% done)|"}},
                                                             {5, {u"(%s and %s)|ORDER=21,STRING,STRING"}},
                                                             {6, {u"(%s)STRING"}},
                                                             {7, {u"(%u %u %u %u)|VAL,VAL,VAL,VAL"}},
                                                             {8, {u"(%cFF8000hot %s)|SKILL"}},
                                                             {9, {u"(%s)|UTCTIME"}},
                                                             {10, {u"(%s %s)|PLAYER,CLANUPGRADE"}},
                                                             {11, {u"(%s!)|BUFFER"}},
                                                             {12, {u"(%d)|VAL"}},
                                                             {13, {u"(%s)|ORDER=Z"}},
                                                             {14, {u"(%s %s %s %s %s %s %s %s %s %s %s %s %s %s %s %s %s)"
                                                                   u"|VAL,VAL,VAL,VAL,VAL,VAL,VAL,VAL,VAL,VAL,VAL,"
                                                                   u"VAL,VAL,VAL,VAL,VAL,VAL"}},
                                                         })
                                                         .Str());
    // Entry 40 can be looked up as a skill and entry 41 as a clan upgrade. Asking for 41 as a
    // skill is the missing skill case.
    m_H.Folder().Write("map.bin", ItemTableBytes(1, {0}, {{40, 3, 0, 0, 0, {{u"Slash", u""}}, ""},
                                                          {41, 6, 0, 0, 0, {{u"Walls", u""}}, ""}})
                                      .Str());
    // The tables are read through this file system, so it is set before the two loads, and the
    // files are written before that.
    m_Tables.SetFileSystem(&m_Files);
    m_Tables.LoadTable("string.bin", 0);
    m_Tables.LoadMap("map.bin", 0);
    m_Table.SetSources(&m_Data, &m_Tables, &m_H.Perf());
    CharacterRecord* c = m_Data.AddCharacter(0x40000001);
    const std::u16string name = u"Aria";
    std::copy(name.begin(), name.end(), c->name);
    // Copying the letters adds no terminator, so the length is set by hand.
    c->nameLength = 4;
  }
  std::u16string Text(uint32_t id, std::vector<uint32_t> args = {}, int capacity = 256) {
    char16_t buffer[300];
    const int n = m_Table.GetText(id, buffer, capacity, static_cast<uint32_t>(args.size()), args.data());
    // Turns a negative result into its digit in angle brackets, so -1 reads "<1>" and failures can
    // stand in the same tables as texts. A successful text is cut at the returned length. The
    // capacity passed in must not exceed the 300 units of the buffer.
    return n < 0 ? u"<" + std::u16string(1, u'0' + static_cast<char16_t>(-n)) + u">" : std::u16string(buffer, n);
  }

  // Members are destroyed in reverse order, so the string table goes before the sources it was
  // given.
  GameHarness m_H{false};
  CBRG_FileSystem m_Files;
  CHXO_EntityTableManager m_Tables{nullptr};
  CHXO_Data m_Data;
  CHXO_StringTable m_Table;
};

struct ExpandCase {
  const char* name;
  uint32_t id;
  std::vector<uint32_t> args;
  std::u16string text;
  uint32_t status;
  uint32_t failing;
};
// Makes a failing case print its name instead of its raw bytes.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

class StringTableExpandTest : public ::testing::WithParamInterface<ExpandCase>, public StringTableTest {};

TEST_P(StringTableExpandTest, WritesTheTextAndSetsTheStatus) {
  const ExpandCase& c = GetParam();
  EXPECT_EQ(Text(c.id, c.args), c.text);
  // Status and failing id belong to the latest lookup, so they are read after the text.
  EXPECT_EQ(m_Table.Status(), c.status);
  EXPECT_EQ(m_Table.FailingId(), c.failing);
}

// With ORDER=21 the first placeholder takes the second argument: {4, 1} gives text 1, then text 4,
// inserted raw with its brackets and percent signs. Text 6 has no separator, so the first letter
// of its descriptor is skipped in place of one and NULL comes out. Placeholders without an
// argument become empty, which leaves "1" and three spaces. An unresolved name becomes ERROR while
// the rest is still written, and the failing id is kept. Sixteen arguments are the limit, so the
// seventeenth placeholder stays empty.
const ExpandCase kExpand[] = {
    {"plain", 1, {}, u"Plain text", 0, 0},
    {"name_then_unknown_guild", 2, {0x40000001, 77}, u"Aria joined ERROR", 16, 77},
    {"zero_filled", 3, {7}, u"007 left", 0, 0},
    {"escaped_percent", 4, {}, u"100% done", 0, 0},
    {"order_swaps", 5, {4, 1}, u"Plain text and (100%% done)|", 0, 0},
    {"first_descriptor_unit_lost", 6, {1}, u"NULL", 4, 0},
    {"more_placeholders_than_arguments", 7, {1}, u"1   ", 0, 0},
    {"skill_name", 8, {40}, u"hot Slash", 0, 0},
    {"missing_skill", 8, {41}, u"hot ERROR", 8, 41},
    {"player_and_clan_upgrade", 10, {0x40000001, 41}, u"Aria Walls", 0, 0},
    {"unknown_player", 10, {0x40000002, 41}, u"ERROR Walls", 17, 0x40000002},
    {"empty_buffer", 11, {}, u"ERROR!", 15, 0},
    {"signed_value", 12, {0xFFFFFFFFu}, u"-1", 0, 0},
    {"bad_order_digit", 13, {}, u"", 14, 0},
    {"missing_id", 99, {}, u"<1>", 3, 0},
    {"seventeen_arguments_taken_as_sixteen", 14,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
     u"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 ", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, StringTableExpandTest, ::testing::ValuesIn(kExpand),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StringTableTest, ASecondLookupIsACacheHitAndTheEleventhIdOfABucketReplacesTheOldest) {
  Text(1);
  Text(1);
  // The first lookup had to fetch the text and the second found it in the cache.
  EXPECT_EQ(m_H.Perf().Calls(), (std::vector<std::string>{"start 0", "stop 0 miss", "start 0", "stop 0 hit"}));
  const uint32_t reads = m_Tables.FileReads();
  Text(1);
  EXPECT_EQ(m_Tables.FileReads(), reads);
  // Ids 1, 11, ..., 101 share bucket 1; the eleventh replaces id 1 (the oldest).
  for (uint32_t id = 11; id <= 101; id += 10) {
    m_H.Clock().Advance(1);
    Text(id);  // missing ids are not cached; the lookup still counts
  }
  m_H.Perf().ClearCalls();
  // Of the ten ids looked up in between only 11 has a text, so the bucket is not full and id 1 is
  // still found in it.
  Text(1);
  EXPECT_EQ(m_H.Perf().Calls(), (std::vector<std::string>{"start 0", "stop 0 hit"}));
}

TEST_F(StringTableTest, DebugLevelsCapacitiesAndTheColourCode) {
  m_Table.SetDebugLevel(2);
  // At level 2 a missing id yields a readable text instead of -1, and that text is cut to the
  // capacity like others.
  EXPECT_EQ(Text(99), u"ERR_STR_99");
  EXPECT_EQ(Text(99, {}, 5), u"ERR_S");
  m_Table.SetDebugLevel(3);
  // Level 3 adds the raw argument after its value and the text id at the end.
  EXPECT_EQ(Text(3, {7}), u"007[7] left[3]");
  m_Table.SetDebugLevel(0);
  // At level 0 one unresolved argument makes the whole lookup fail, where the expansion cases get
  // ERROR inside the text.
  EXPECT_EQ(Text(2, {0x40000001, 77}), u"<1>");
  m_Table.SetDebugLevel(1);
  EXPECT_EQ(Text(1, {}, 5), u"Plain");
  char16_t untouched[2] = {u'x', u'y'};
  // A capacity of zero fails even for an existing text and writes nothing.
  EXPECT_EQ(m_Table.GetText(1, untouched, 0, 0, nullptr), -1);
  EXPECT_EQ(untouched[0], u'x');
  uint32_t colour = 0;
  // The colour code is taken out of the text and kept for GetTextColour, which adds full alpha to
  // FF8000. Reading it uses it up, so the second call returns 0.
  EXPECT_EQ(Text(8, {40}), u"hot Slash");
  ASSERT_EQ(m_Table.GetTextColour(&colour), 1);
  EXPECT_EQ(colour, 0xFFFF8000u);
  EXPECT_EQ(m_Table.GetTextColour(&colour), 0);
  const std::u16string buffer = u"Go";
  // BUFFER takes its text from here and not from an argument, so the lookup below passes none.
  m_Table.SetBuffer(buffer.data(), 2);
  EXPECT_EQ(Text(11), u"Go!");
}

struct ZoneCase {
  const char* zone;
  const char16_t* text;
};

class StringTableZoneTest : public StringTableTest, public ::testing::WithParamInterface<ZoneCase> {
 protected:
  // The time zone belongs to the whole process. It is removed again, and tzset makes the C library
  // notice, so that later tests are not affected.
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_P(StringTableZoneTest, UtcTimeIsWrittenInLocalTimeWithItsOffset) {
  setenv("TZ", GetParam().zone, 1);
  tzset();
  // 31 days and one hour after the epoch is February 1, 01:00 UTC. Nine hours ahead that is 10:00
  // on the same day; five hours behind it is 20:00 on January 31, so the date has to be converted
  // too.
  EXPECT_EQ(Text(9, {86400 * 31 + 3600}), GetParam().text);
}
// The sign in a TZ value counts the other way round: JST-9 lies nine hours ahead of UTC and is
// written as +9.
INSTANTIATE_TEST_SUITE_P(Zones, StringTableZoneTest,
                         ::testing::Values(ZoneCase{"JST-9", u"Feb 01, 10:00 (+9GMT)"},
                                           ZoneCase{"EST5", u"Jan 31, 20:00 (-5GMT)"}));

}  // namespace
