// Entity tables from written fixtures: languages, item versions, look-ups, the cache and bad input.
#include "client/data/EntityTables.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/FileSystem.h"
#include "tests/client/harness/Harness.h"
#include "tools/writers/EntityTableWriter.h"

namespace {

using namespace hx::test;
using namespace hx::data;

// Gives each test a file folder, captured debug lines and a clock through m_H, and a table manager
// that reads through m_Files. Tests write a table file first and then load it by its bare name.
class EntityTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { m_Tables.SetFileSystem(&m_Files); }
  std::u16string String(uint32_t id, uint32_t capacity = 64) {
    char16_t buffer[300];
    uint32_t length = capacity;
    return m_Tables.GetString(id, buffer, &length) ? std::u16string(buffer, length) : u"<none>";
  }
  // Same contract as String, but items are found by id and key together.
  std::u16string Name(uint32_t id, uint32_t key, uint32_t capacity = 64) {
    char16_t buffer[300];
    uint32_t length = capacity;
    return m_Tables.GetItemName(id, key, buffer, &length) ? std::u16string(buffer, length) : u"<none>";
  }

  // Declared first, so it outlives the file system and the tables that work on its folder.
  GameHarness m_H{false};
  CBRG_FileSystem m_Files;
  TestPerfCounters m_Perf;
  CHXO_EntityTableManager m_Tables{&m_Perf};
};

TEST_F(EntityTablesTest, StringTableTakesTheRequestedLanguage) {
  // The file holds languages 1 and 3, so asking for 3 must pick the second text of an entry. Ids 5
  // and 2053 differ by 2048 and fall into the same bucket, which makes the look-up compare ids
  // within it.
  m_H.Folder().Write("string.bin",
                     TextTableBytes(1, {1, 3}, {{5, {u"five", u"fünf"}}, {2053, {u"x", u"bucket five too"}}}).Str());
  m_Tables.LoadTable("string.bin", 3);
  EXPECT_TRUE(m_Tables.IsLoaded(CHXO_EntityTableManager::kStrings));
  EXPECT_EQ(String(5), u"fünf");
  EXPECT_EQ(String(2053), u"bucket five too");
  EXPECT_EQ(String(6), u"<none>");
  // A second manager starts empty, so the failed load for language 2 can't be hidden by the
  // strings already loaded into m_Tables.
  CHXO_EntityTableManager other;
  other.SetFileSystem(&m_Files);
  other.LoadTable("string.bin", 2);
  EXPECT_EQ(m_H.DebugLines().back(), "CHXO_EntityTableManager::LoadTable() - Unable to find requested language\n");
  char16_t buffer[8];
  uint32_t length = 8;
  EXPECT_EQ(other.GetString(5, buffer, &length), 0);
}

TEST_F(EntityTablesTest, SmallCapacityReadsTheStartAndALaterLargerReadsAll) {
  const std::u16string text(25, u'q');
  m_H.Folder().Write("string.bin", TextTableBytes(1, {0}, {{1, {text}}}).Str());
  m_Tables.LoadTable("string.bin", 0);
  // The short read comes first on purpose: if its 10 units were kept as the whole text, the next
  // read could not return all 25.
  EXPECT_EQ(String(1, 10), text.substr(0, 10));
  EXPECT_EQ(String(1, 64), text);
}

TEST_F(EntityTablesTest, TipTableKeepsTheHighestId) {
  // The highest id stands in the middle, so taking the first id (4) or the last (2) would fail.
  m_H.Folder().Write("tip.bin", TextTableBytes(7620, {0}, {{4, {u"a"}}, {9, {u"b"}}, {2, {u"c"}}}).Str());
  m_Tables.LoadTOTD("tip.bin", 0);
  EXPECT_EQ(m_Tables.HighestTipId(), 9u);
  char16_t buffer[4];
  uint32_t length = 4;
  EXPECT_EQ(m_Tables.GetTip(9, buffer, &length), 1);
  EXPECT_EQ(buffer[0], u'b');
}

// Version 1 yields neither the third value nor extra data, version 2 adds the extra data, and
// version 3 yields both.
struct VersionCase {
  uint32_t version;
  uint32_t value3;
  bool extra;
};
class ItemVersionTest : public ::testing::WithParamInterface<VersionCase>, public EntityTablesTest {};

TEST_P(ItemVersionTest, ValueThreeAndExtraDataFollowTheVersion) {
  ItemTableEntry e{7, 3, 10, 20, 0x13, {{u"Sword", u"Sharp"}}, "ab"};
  m_H.Folder().Write("map.bin", ItemTableBytes(GetParam().version, {0}, {e}).Str());
  m_Tables.LoadMap("map.bin", 0);
  // v3 starts at 99 so that versions 1 and 2 must actively write 0, not leave the caller's
  // variable alone.
  uint32_t v1 = 0, v2 = 0, v3 = 99;
  ASSERT_EQ(m_Tables.GetItemData(7, 3, &v1, &v2, &v3), 1);
  EXPECT_EQ(v1, 10u);
  EXPECT_EQ(v2, 20u);
  EXPECT_EQ(v3, GetParam().value3);
  char16_t ext[4];
  uint32_t length = 4;
  // The two bytes "ab" come back as one 16-bit unit, hence length 1. Without extra data the call
  // fails and sets the length to 0.
  EXPECT_EQ(m_Tables.GetItemExtData(7, 3, ext, &length), GetParam().extra ? 1 : 0);
  EXPECT_EQ(length, GetParam().extra ? 1u : 0u);
  EXPECT_EQ(Name(7, 3), u"Sword");
}
INSTANTIATE_TEST_SUITE_P(Versions, ItemVersionTest,
                         ::testing::Values(VersionCase{1, 0, false}, VersionCase{2, 0, true}, VersionCase{3, 0x13, true}));

TEST_F(EntityTablesTest, ItemsByIdAndKeyColoursAndEmptyExtraData) {
  // Language 0 is listed second, so its texts are the second pair of each item. Id 1 with key 0
  // occurs twice, and the earlier entry must win: "first", not "second".
  m_H.Folder().Write("map.bin", ItemTableBytes(3, {2, 0},
                                               {{1, 0, 0, 0, 0x13, {{u"x", u""}, {u"first", u"d"}}, ""},
                                                {1, 2, 0, 0, 0, {{u"x", u""}, {u"other key", u""}}, ""},
                                                {1, 0, 0, 0, 4, {{u"x", u""}, {u"second", u""}}, "zz"}})
                                    .Str());
  m_Tables.LoadMap("map.bin", 7);  // no such language: the first is used
  EXPECT_EQ(Name(1, 0), u"x");
  CHXO_EntityTableManager tables;
  tables.SetFileSystem(&m_Files);
  tables.LoadMap("map.bin", 0);
  char16_t buffer[16];
  uint32_t length = 16;
  ASSERT_EQ(tables.GetItemName(1, 0, buffer, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"first");
  length = 16;
  ASSERT_EQ(tables.GetItemName(1, 2, buffer, &length), 1);
  EXPECT_EQ(std::u16string(buffer, length), u"other key");
  // The entry written with 0x13 gives 0xFFFF0000 and the one written with 0 gives 0xFF0C0C0C. An
  // unknown item gives -1.
  EXPECT_EQ(tables.GetItemColour(1, 0), static_cast<int32_t>(0xFFFF0000u));
  EXPECT_EQ(tables.GetItemColour(1, 2), static_cast<int32_t>(0xFF0C0C0Cu));
  EXPECT_EQ(tables.GetItemColour(9, 0), -1);
  length = 8;
  EXPECT_EQ(tables.GetItemExtData(1, 0, buffer, &length), 0);  // length 0 is no extra data
  EXPECT_EQ(length, 0u);
  // Set again before the call because the length is both input and output; the failed look-up must
  // bring it down to 0.
  length = 8;
  EXPECT_EQ(tables.GetItemDescription(5, 0, buffer, &length), 0);
  EXPECT_EQ(length, 0u);
}

TEST_F(EntityTablesTest, CacheAnswersRepeatsAndKeepsWholeTexts) {
  const std::u16string name(30, u'n');
  m_H.Folder().Write("map.bin", ItemTableBytes(1, {0}, {{4, 0, 0, 0, 0, {{name, u"desc"}}, ""}}).Str());
  m_Tables.LoadMap("map.bin", 0);
  m_Perf.ClearCalls();
  // Asks for 10 of the 30 units first, so the cache is filled by a call that itself returns a cut
  // name.
  EXPECT_EQ(Name(4, 0, 10), name.substr(0, 10));
  const uint32_t reads = m_Tables.FileReads();
  EXPECT_EQ(Name(4, 0, 64), name);  // the cache holds the whole name
  EXPECT_EQ(m_Tables.FileReads(), reads);
  EXPECT_EQ(m_Perf.Calls(), (std::vector<std::string>{"start 1", "stop 1 miss", "start 1", "stop 1 hit"}));
  char16_t buffer[8];
  uint32_t length = 8;
  ASSERT_EQ(m_Tables.GetItemDescription(4, 0, buffer, &length), 1);  // cached apart from the name
  EXPECT_EQ(std::u16string(buffer, length), u"desc");
  EXPECT_EQ(m_Tables.FileReads(), reads + 1);
}

TEST_F(EntityTablesTest, NewCacheEntryIsNotTheFirstEvicted) {
  std::vector<ItemTableEntry> items;
  // Ids 0, 64, 128 up to 1024 share one cache set, which holds 16 entries, so the seventeenth
  // forces an eviction. The names run from "na" to "nq".
  for (uint32_t i = 0; i < 17; ++i) items.push_back({64 * i, 0, 0, 0, 0, {{u"n" + std::u16string(1, char16_t(u'a' + i)), u""}}, ""});
  m_H.Folder().Write("map.bin", ItemTableBytes(1, {0}, items).Str());
  m_Tables.LoadMap("map.bin", 0);
  for (uint32_t i = 0; i < 16; ++i) {
    m_H.Clock().Advance(10);
    // The result is ignored; the call is made to put the item in the cache with its own use time.
    Name(64 * i, 0);
  }
  m_H.Clock().Advance(10);
  Name(64 * 16, 0);  // evicts the oldest (id 0), not a fresh one
  const uint32_t reads = m_Tables.FileReads();
  Name(64 * 15, 0);
  EXPECT_EQ(m_Tables.FileReads(), reads);
  // Comes last because reloading id 0 pushes out another entry, which would disturb the check on
  // id 960 above.
  Name(0, 0);
  EXPECT_EQ(m_Tables.FileReads(), reads + 1);
}

TEST_F(EntityTablesTest, SetItemPartsUpToTheCapacity) {
  m_H.Folder().Write("setitem.bin",
                     SetTableBytes({{5, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20}}},
                                    {2053, {{99, 0, 0, 0}}}})
                         .Str());
  uint32_t texts[2] = {}, p1[2] = {}, p2[2] = {}, custom[2] = {};
  // The results differ by cause: -1 while no set table is loaded, 0 for an unknown set, otherwise
  // the number of parts copied.
  EXPECT_EQ(m_Tables.GetSetItemStrings(5, 2, texts, p1, p2, custom), -1);  // not loaded
  m_Tables.LoadSetItem("setitem.bin");
  // Set 5 has five parts, but the arrays hold two, so the count returned is 2. The second part {5,
  // 6, 7, 8} is spread over index 1 of texts, p1, p2 and custom.
  EXPECT_EQ(m_Tables.GetSetItemStrings(5, 2, texts, p1, p2, custom), 2);
  EXPECT_EQ(texts[1], 5u);
  EXPECT_EQ(custom[1], 8u);
  // The last array is optional: null skips that value and leaves the count and the other arrays
  // the same.
  EXPECT_EQ(m_Tables.GetSetItemStrings(5, 2, texts, p1, p2, nullptr), 2);
  EXPECT_EQ(p2[1], 7u);
  EXPECT_EQ(m_Tables.GetSetItemStrings(2053, 2, texts, p1, p2, nullptr), 1);
  EXPECT_EQ(texts[0], 99u);
  EXPECT_EQ(m_Tables.GetSetItemStrings(6, 2, texts, p1, p2, nullptr), 0);
}

// The table number both selects the loader and is passed to IsLoaded. The message pointer refers
// to a string literal, so it stays valid after BadTables returns.
struct BadTable {
  const char* name;
  int table;  // 0 strings, 1 items, 3 sets
  std::string bytes;
  const char* message;
};

std::vector<BadTable> BadTables() {
  const char* strings = "CHXO_EntityTableManager::LoadTable() - Invalid file format!\n";
  const char* items = "CHXO_EntityTableManager::LoadMap() - Invalid file format!\n";
  const char* sets = "CHXO_EntityTableManager::LoadSetItem() - Invalid file format!\n";
  const Bytes text = TextTableBytes(1, {0}, {{1, {u"abc"}}});
  // Version 2 is needed here: it stores extra data, so cutting one byte from the end damages "xy"
  // and not a name.
  const Bytes item = ItemTableBytes(2, {0}, {{1, 0, 0, 0, 0, {{u"n", u"d"}}, "xy"}});
  const Bytes set = SetTableBytes({{1, {{1, 2, 3, 4}}}});
  // Starts from valid bytes and cuts them short, or writes headers with counts the file can't
  // hold. The count 0x40000000 is chosen well for this: times 4 bytes it is 0 in 32 bits, so a
  // size check in that width would pass it.
  std::vector<BadTable> cases = {
      {"short header", 0, text.Cut(6), strings},
      {"no language", 0, TextTableBytes(1, {}, {}).Str(), strings},
      {"language count beyond the file", 0, Bytes().U32(1).U32(0).U32(0x40000000).Str(), strings},
      {"entry count beyond the file", 0, Bytes().U32(1).U32(0).U32(1).U32(0).U32(0xFFFFFFFF).Str(), strings},
      {"text past the end", 0, text.Cut(text.Size() - 1), strings},
      {"wrong magic", 0, TextTableBytes(2, {0}, {}).Str(), strings},
      {"item name past the end", 1, item.Cut(item.Size() - 5), items},
      {"extra data past the end", 1, item.Cut(item.Size() - 1), items},
      {"item version 4", 1, ItemTableBytes(4, {0}, {}).Str(), items},
      {"parts past the end", 3, set.Cut(set.Size() - 1), sets},
      {"set count beyond the file", 3, Bytes().U32(1139).U32(0).U32(1000).Str(), sets},
  };
  return cases;
}

class BadTableTest : public ::testing::WithParamInterface<BadTable>, public EntityTablesTest {};

TEST_P(BadTableTest, LogsTheFormatMessageAndStaysEmpty) {
  m_H.Folder().Write("t.bin", GetParam().bytes);
  switch (GetParam().table) {
    case 0: m_Tables.LoadTable("t.bin", 0); break;
    case 1: m_Tables.LoadMap("t.bin", 0); break;
    default: m_Tables.LoadSetItem("t.bin"); break;
  }
  // Must be an ASSERT, since back() on an empty list is undefined.
  ASSERT_FALSE(m_H.DebugLines().empty());
  EXPECT_EQ(m_H.DebugLines().back(), GetParam().message);
  EXPECT_FALSE(m_Tables.IsLoaded(GetParam().table));
  // The cut tables contain string 1 and item 1 with key 0, so entries kept from a half-read file
  // would show up here.
  EXPECT_EQ(String(1), u"<none>");
  EXPECT_EQ(Name(1, 0), u"<none>");
}
INSTANTIATE_TEST_SUITE_P(Cases, BadTableTest, ::testing::ValuesIn(BadTables()));

// An absent file is treated differently from a malformed one: the table stays unloaded, and no
// debug line is written.
TEST_F(EntityTablesTest, MissingFileLeavesTheTableEmptySilently) {
  m_Tables.LoadTable("absent.bin", 0);
  EXPECT_FALSE(m_Tables.IsLoaded(CHXO_EntityTableManager::kStrings));
  EXPECT_TRUE(m_H.DebugLines().empty());
}

}  // namespace
