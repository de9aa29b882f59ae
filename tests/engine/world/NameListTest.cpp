// Id-name lists: pairs into a table indexed by id, gaps, replacements, bad pairs and ids.
#include "engine/world/NameList.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "foundation/FileSystem.h"
#include "tests/common/TempDir.h"

namespace {

using platform::E_FAIL;
using platform::S_OK;

// The length is passed separately and does not count a terminator, so the parser has to stop at
// the size.
platform::HRESULT Parse(CBRG_NameList& list, const std::string& text) {
  return list.LoadFromMemory(text.data(), static_cast<uint32_t>(text.size()));
}

TEST(NameListTest, PairsFillTheirIdsAndLeaveGapsEmpty) {
  CBRG_NameList list;
  // The table is as long as the highest id plus one, so ids 3 and 1 give four entries. A gap reads
  // as an empty string, while an id past the end reads as null.
  ASSERT_EQ(Parse(list, "3 fire.vfx\r\n1 smoke.vfx\r\n"), S_OK);
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_STREQ(list.Name(0), "");
  EXPECT_STREQ(list.Name(1), "smoke.vfx");
  EXPECT_STREQ(list.Name(2), "");
  EXPECT_STREQ(list.Name(3), "fire.vfx");
  EXPECT_EQ(list.Name(4), nullptr);
}

TEST(NameListTest, LaterLineReplacesEarlierAndWordsBeforeIdsAreSkipped) {
  CBRG_NameList list;
  // Both pairs carry id 0, so the table keeps one entry and the later name stands in it.
  ASSERT_EQ(Parse(list, "// effects\r\nheader 0 a.vfx 0 b.vfx\r\n"), S_OK);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_STREQ(list.Name(0), "b.vfx");
}

TEST(NameListTest, IdWithoutNameFailsAndLeavesTheTableEmpty) {
  CBRG_NameList list;
  ASSERT_EQ(Parse(list, "0 a.wav"), S_OK);
  // The first load succeeded, so this also shows that a failing load drops the earlier table and
  // does not keep it.
  EXPECT_EQ(Parse(list, "0 a.wav\r\n1"), E_FAIL);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Table(), nullptr);
}

TEST(NameListTest, TextWithoutPairsGivesAnEmptyTable) {
  CBRG_NameList list;
  ASSERT_EQ(Parse(list, "// nothing\r\n"), S_OK);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Name(0), nullptr);
}

TEST(NameListTest, NegativeIdsAreNotStored) {
  CBRG_NameList list;
  // Only id 2 sizes the table, giving three entries; the negative pair is read past without
  // failing the load.
  ASSERT_EQ(Parse(list, "-4 neg.wav 2 two.wav"), S_OK);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_STREQ(list.Name(2), "two.wav");
}

TEST(NameListTest, StrayHugeIdIsCappedInsteadOfSizingTheTable) {
  CBRG_NameList list;
  // The highest id the table takes here is 65535, hence 65536 entries. The last line follows both
  // stray ids, so its name must stand in the final entry whatever became of theirs.
  ASSERT_EQ(Parse(list, "1 one.wav\r\n2000000000 stray.wav\r\n99999999999999999999 worse.wav\r\n65535 last.wav"),
            S_OK);
  ASSERT_EQ(list.Count(), 65536u);
  EXPECT_STREQ(list.Name(1), "one.wav");
  EXPECT_STREQ(list.Name(65535), "last.wav");
}

TEST(NameListTest, NamesKeepThirtyOneCharactersAndIdsReadAsAtoi) {
  CBRG_NameList list;
  std::string name(40, 'x');
  // The id stops at the point, so 2.7 counts as 2, and the 40-character name is cut to 31.
  ASSERT_EQ(Parse(list, "2.7 " + name), S_OK);
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(std::string(list.Name(2)), name.substr(0, 31));
}

TEST(NameListTest, LoadsThroughTheFileSystemAndFailsForAMissingFile) {
  platform::ClearPathCache();
  hx::test::TempDir dir;
  dir.Write("VFXList.txt", "0 hit.vfx\r\n");
  CBRG_FileSystem fs;
  fs.AddSearchDir(dir.Path().c_str());
  CBRG_NameList list;
  ASSERT_EQ(list.Load(&fs, "VFXList.txt"), S_OK);
  EXPECT_STREQ(list.Name(0), "hit.vfx");
  EXPECT_EQ(list.Load(&fs, "SndList.txt"), E_FAIL);
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
