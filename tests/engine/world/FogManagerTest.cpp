/*
 * Checks how a fog table is read from a text list and how the current fog follows a target. A row
 * of the parameter table is written to a temporary file, loaded and probed at one id, the id being
 * the zero-based number of its line. Two further tests set a target, directly or by id, and move
 * the current fog with Blend or Snap. Each test builds its own manager, so no fog carries over.
 */
#include "engine/world/FogManager.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/FileSystem.h"
#include "tests/common/TempDir.h"

namespace {

struct FogFileCase {
  const char* name;
  std::string text;
  platform::HRESULT result;
  uint32_t checkId;
  uint32_t colour;
  float distance;
  bool given;  // the list holds a line for checkId
};

// Line i holds red i, green 1, blue 2 and distance i * 100 + 0.5, so a probed entry shows which
// line filled it: id 2 reads back as 0x020102 and 200.5.
std::string Lines(int count, const char* end) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i) + " 1 2 " + std::to_string(i * 100) + ".5 0" + end;
  return text;
}

class FogListTest : public testing::TestWithParam<FogFileCase> {};

TEST_P(FogListTest, LoadsTheLinesItCanAndContainsOnlyThose) {
  hx::test::TempDir dir;
  std::string path = dir.Write("FogList.txt", GetParam().text);
  CBRG_FileSystem files;
  CBRG_FogManager fog;
  EXPECT_EQ(fog.Load(path.c_str(), &files), GetParam().result);
  const FogEntry& entry = fog.Entry(GetParam().checkId);
  EXPECT_EQ(entry.m_Colour, GetParam().colour);
  EXPECT_FLOAT_EQ(entry.m_Distance, GetParam().distance);
  EXPECT_EQ(fog.Contains(GetParam().checkId), GetParam().given);
}

// The table holds 100 ids: further lines are dropped without an error, and id 100 reads back the
// values of entry 0. A colour part keeps its low byte, so 300 becomes 0x2C.
const FogFileCase kFogFiles[] = {
    {"HundredTwentyLinesFillsHundred", Lines(120, "\r\n"), 0, 99, 0x630102u, 9900.5f, true},
    {"HundredTwentyLinesHoldNoHundredth", Lines(120, "\r\n"), 0, 100, 0x000102u, 0.5f, false},
    {"FinalCrLf", Lines(3, "\r\n"), 0, 2, 0x020102u, 200.5f, true},
    {"LfOnly", Lines(3, "\n"), 0, 2, 0x020102u, 200.5f, true},
    {"NoFinalLineEnd", "1 2 3 40.0 0\r\n300 2 3 50", 0, 1, 0x2C0203u, 50.0f, true},
    {"EmptyMiddleLineFailsKeepingEarlier", "1 2 3 40.0 0\r\n\r\n4 5 6 7 0\r\n", platform::E_FAIL, 0, 0x010203u, 40.0f, true},
    {"EmptyMiddleLineStopsBeforeLater", "1 2 3 40.0 0\r\n\r\n4 5 6 7 0\r\n", platform::E_FAIL, 1, 0, 0.0f, false},
    {"TrailingEmptyLineFails", "1 2 3 40.0 0\r\n\r\n", platform::E_FAIL, 0, 0x010203u, 40.0f, true},
    {"TextLineFails", "fog\r\n", platform::E_FAIL, 0, 0, 0.0f, false},
    {"MissingIdIsBlackAtZero", Lines(2, "\r\n"), 0, 5, 0, 0.0f, false},
};
INSTANTIATE_TEST_SUITE_P(Files, FogListTest, testing::ValuesIn(kFogFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FogManagerTest, MissingFileFails) {
  CBRG_FileSystem files;
  CBRG_FogManager fog;
  EXPECT_EQ(fog.Load("/nonexistent/FogList.txt", &files), platform::E_FAIL);
}

// The distance moves at half the colour's rate: 0 to 500 at fraction 1, then a quarter of the
// remaining 500 gives 625. The last blend halves the colour bytes, 0xC8 to 0x64.
TEST(FogManagerTest, BlendAtOneReachesColourAndHalfTheDistance) {
  CBRG_FogManager fog;
  fog.SetTargetColour(0x00C86432u, 1000.0f);
  const FogEntry& current = fog.Blend(1.0f);
  EXPECT_EQ(current.m_Colour, 0xFFC86432u);
  EXPECT_FLOAT_EQ(current.m_Distance, 500.0f);
  fog.Blend(0.5f);
  EXPECT_FLOAT_EQ(fog.Current().m_Distance, 625.0f);
  fog.SetTargetColour(0, 0.0f);
  fog.Blend(0.5f);
  EXPECT_EQ(fog.Current().m_Colour, 0xFF643219u);
}

// Ids from 100 up leave the target as it was. Snap copies the colour with its alpha byte of 0,
// whereas Blend gives 0xFF.
TEST(FogManagerTest, SetTargetOutOfTableKeepsTargetAndSnapCopies) {
  hx::test::TempDir dir;
  std::string path = dir.Write("FogList.txt", "10 20 30 500 0\r\n");
  CBRG_FileSystem files;
  CBRG_FogManager fog;
  ASSERT_EQ(fog.Load(path.c_str(), &files), 0);
  fog.SetTarget(0);
  fog.SetTarget(100);
  fog.SetTarget(0xFFFFFFFFu);
  EXPECT_EQ(fog.Target().m_Colour, 0x0A141Eu);
  fog.Snap();
  EXPECT_EQ(fog.Current().m_Colour, 0x0A141Eu);
  EXPECT_FLOAT_EQ(fog.Current().m_Distance, 500.0f);
}

}  // namespace
