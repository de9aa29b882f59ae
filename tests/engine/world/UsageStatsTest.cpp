/*
 * Runs usage counts through load, count and save against files in a temporary folder, with a
 * settable tick in place of the clock. A visit loads a scene's record, counts uses of id 5, moves
 * the tick on and saves, so the tick distance between load and save is the time the scene was
 * shown. A save after less than 120000 ms leaves the file as it was, while a longer visit is
 * averaged with the stored counts. Damaged or empty files are loaded too and must leave the stored
 * counts at zero.
 */
#include "engine/world/UsageStats.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "foundation/FileSystem.h"
#include "tests/common/TempDir.h"
#include "tools/writers/WorldWriters.h"

namespace {

class UsageStatsTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetTickSourceForTest([this] { return m_Tick; });
  }
  // The source set in SetUp captures this fixture, so it must be removed before the fixture is
  // destroyed.
  void TearDown() override { platform::SetTickSourceForTest(nullptr); }
  std::unique_ptr<CBRG_UsageStats> Visit(const char* scene, uint32_t uses, uint32_t shownMs,
                                         platform::HRESULT* loadResult = nullptr) {
    auto stats = std::make_unique<CBRG_UsageStats>();
    platform::HRESULT hr = stats->Load(&m_Files, m_Path.c_str(), scene);
    if (loadResult != nullptr) *loadResult = hr;
    for (uint32_t i = 0; i < uses; ++i) stats->Count(5);
    m_Tick += shownMs;
    EXPECT_EQ(stats->Save(&m_Files), 0);
    return stats;
  }

  hx::test::TempDir m_Dir;
  // Built from m_Dir, so it has to stay declared after it.
  std::string m_Path = m_Dir.File("sound.bhv");
  CBRG_FileSystem m_Files;
  uint32_t m_Tick = 500000;
};

TEST_F(UsageStatsTest, FirstVisitWritesRecordThenAveragesTenAndTwenty) {
  platform::HRESULT first = 0;
  Visit("maps\\Town.bsc", 10, 120000, &first);
  EXPECT_EQ(first, platform::E_FAIL);  // no file yet
  EXPECT_EQ(m_Dir.Read("sound.bhv").size(), 8u + 8448u);
  // The scene is matched without its folder and without regard to case. The stored 10 and the new
  // 20 average to (10 + 20) / 2 = 15.
  auto second = Visit("maps/TOWN.bsc", 20, 130000);
  EXPECT_EQ(second->Stored()[5].m_Count, 15u);
  CBRG_UsageStats third;
  ASSERT_EQ(third.Load(&m_Files, m_Path.c_str(), "town.bsc"), 0);
  EXPECT_EQ(third.Stored()[5].m_Count, 15u);
  EXPECT_EQ(third.Sorted()[0].m_Id, 5u);
  EXPECT_EQ(third.Sorted()[0].m_Count, 15u);
  EXPECT_EQ(third.Sorted()[1].m_Count, 0u);
}

TEST_F(UsageStatsTest, SecondSceneAppendsAndFirstStaysInPlace) {
  Visit("a.bsc", 3, 200000);
  Visit("b.bsc", 4, 200000);
  std::string bytes = m_Dir.Read("sound.bhv");
  ASSERT_EQ(bytes.size(), 8u + 2u * 8448u);
  EXPECT_EQ(bytes.substr(8, 5), std::string("a.bsc"));
  EXPECT_EQ(bytes.substr(8 + 8448, 5), std::string("b.bsc"));
}

TEST_F(UsageStatsTest, SceneShownFor119SecondsIsNotSaved) {
  Visit("a.bsc", 3, 200000);
  std::string before = m_Dir.Read("sound.bhv");
  // This is 65536 ms before the wrap: 119999 ms later the tick reads 54463, and unsigned
  // subtraction still gives 119999.
  m_Tick = 0xFFFF0000u;  // the rule holds across the tick's wrap
  Visit("a.bsc", 30, 119999);
  EXPECT_EQ(m_Dir.Read("sound.bhv"), before);
  Visit("a.bsc", 30, 120000);
  EXPECT_NE(m_Dir.Read("sound.bhv"), before);
  before = m_Dir.Read("sound.bhv");
  Visit("a.bsc", 30, 119999);
  EXPECT_EQ(m_Dir.Read("sound.bhv"), before);
}

TEST_F(UsageStatsTest, WritePathIsUsedUnchangedWhileReadingSearchesFolders) {
  hx::test::TempDir other;
  other.Write("npc.bhv", hx::data::WriteBhvd({{"town.bsc", {{9, 40}}}}));
  m_Files.AddSearchDir(other.Path().c_str());
  std::string writePath = m_Dir.File("npc.bhv");
  CBRG_UsageStats stats;
  ASSERT_EQ(stats.Load(&m_Files, "npc.bhv", "town.bsc"), 0);
  EXPECT_EQ(stats.Stored()[9].m_Count, 40u);
  // Save writes "npc.bhv" relative to the working folder, not into the search folder.
  m_Tick += 120000;
  std::string cwd = platform::GetWorkingDirectory();
  ASSERT_EQ(::chdir(m_Dir.Path().c_str()), 0);
  // A failed EXPECT does not end the test, so the working folder is put back in either case.
  EXPECT_EQ(stats.Save(&m_Files), 0);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_EQ(other.Read("npc.bhv").size(), 8u + 8448u);
  EXPECT_EQ(m_Dir.Read("npc.bhv").size(), 8u + 8448u);
}

struct BadBhvdCase {
  const char* name;
  std::string bytes;
  platform::HRESULT load;
};

class UsageStatsBadFileTest : public testing::TestWithParam<BadBhvdCase> {};

TEST_P(UsageStatsBadFileTest, LeavesTablesZero) {
  hx::test::TempDir dir;
  std::string path = dir.Write("vfx.bhv", GetParam().bytes);
  CBRG_FileSystem files;
  CBRG_UsageStats stats;
  EXPECT_EQ(stats.Load(&files, path.c_str(), "town.bsc"), GetParam().load);
  for (uint32_t i = 0; i < CBRG_UsageStats::kIds; ++i) ASSERT_EQ(stats.Stored()[i].m_Count, 0u) << i;
}

std::string Truncated() {
  std::string bytes = hx::data::WriteBhvd({{"town.bsc", {{1, 9}}}});
  return bytes.substr(0, bytes.size() - 1);
}

// A bad header fails the load. A bad or absent record behind a good header only leaves the scene
// without counts, and the load still returns 0.
const BadBhvdCase kBadFiles[] = {
    {"WrongMagic", hx::data::WriteBhvd({{"town.bsc", {{1, 9}}}}, 0x12345678u), platform::E_FAIL},
    {"WrongVersion", hx::data::WriteBhvd({{"town.bsc", {{1, 9}}}}, 0x44564842u, 101), platform::E_FAIL},
    {"ShortHeader", std::string("BHVD", 4), platform::E_FAIL},
    {"RecordCutShortIsNotUsed", Truncated(), 0},
    {"NameWithoutTerminator", hx::data::WriteBhvd({{std::string(256, 'x'), {{1, 9}}}}), 0},
    {"HeaderOnly", hx::data::WriteBhvd({}), 0},
};
INSTANTIATE_TEST_SUITE_P(Files, UsageStatsBadFileTest, testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The sign follows the qsort convention for descending order: a positive result, as for counts 3
// and 9, puts the second pair first.
TEST(UsageStatsCompareTest, LargerCountFirst) {
  UsagePair a{1, 3}, b{2, 9};
  EXPECT_GT(CBRG_UsageStats::Compare(&a, &b), 0);
  EXPECT_LT(CBRG_UsageStats::Compare(&b, &a), 0);
  EXPECT_EQ(CBRG_UsageStats::Compare(&a, &a), 0);
}

}  // namespace
