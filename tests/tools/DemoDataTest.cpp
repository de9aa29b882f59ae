// The demo data generator: deterministic output, the required files, the string-table source's
// bad lines and missing sources reported.
#include "tools/hxdemo/DemoData.h"

#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace hx::demo {
namespace {

const std::string kSource = std::string(HX_SOURCE_DIR) + "/tools/hxdemo/source";
const std::string kPrograms = std::string(HX_SOURCE_DIR) + "/data/Shaders";

TEST(DemoData, GeneratesTheSameBytesTwiceWithEveryRequiredFile) {
  test::TempDir a, b;
  std::vector<std::string> first, second;
  std::string error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, a.Path(), &first, &error)) << error;
  ASSERT_TRUE(GenerateDemoData(kSource, kPrograms, b.Path(), &second, &error)) << error;
  EXPECT_EQ(first, second);
  EXPECT_EQ(ChecksumFiles(a.Path(), first), ChecksumFiles(b.Path(), second));
  for (const char* name : {"setting.ini", "searchdir.ini", "cmdlist.txt", "HXConfig.ini", "string.bin", "alphanoz.ush", "Shaders/bboard.vso", "Shaders/Blur.pso", "FTFactor.ush", "FDAlpha.ush",
                           "kit_body.brm", "kit_body.bra", "kit_body.bxd", "kit_action.txt", "kit_anim.txt"})
    EXPECT_NE(std::find(first.begin(), first.end(), name), first.end()) << name;
  // A changed byte changes the checksum.
  const uint64_t before = ChecksumFiles(a.Path(), first);
  a.Write("cmdlist.txt", a.Read("cmdlist.txt") + " ");
  EXPECT_NE(ChecksumFiles(a.Path(), first), before);
}

TEST(DemoData, StringTableHoldsTheNewCharacterRowText) {
  std::string image, error;
  ASSERT_TRUE(BuildStringTable("# c\n99 New character\n960 Caf\xC3\xA9\n", &image, &error)) << error;
  const std::string header("\x01\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\x02\0\0\0", 20);
  ASSERT_EQ(image.substr(0, 20), header);
  const std::string row("\x63\0\0\0\x0D\0N\0e\0w\0", 12);
  EXPECT_EQ(image.substr(20, 12), row);
  EXPECT_EQ(image.substr(image.size() - 2), std::string("\xE9\0", 2));
}

struct BadSource {
  const char* text;
  const char* error;
};

class DemoStringSource : public ::testing::TestWithParam<BadSource> {};

TEST_P(DemoStringSource, BadLineIsRefusedWithItsNumber) {
  std::string image, error;
  EXPECT_FALSE(BuildStringTable(GetParam().text, &image, &error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Lines, DemoStringSource,
                         ::testing::ValuesIn(std::vector<BadSource>{
                             {"1 a\nnoid\n", "line 2: expected \"<id> <text>\""},
                             {"x1 a\n", "line 1: expected \"<id> <text>\""},
                             {"1234567890 a\n", "line 1: expected \"<id> <text>\""},
                             {"# c\n\n5 \xC3\n", "line 3: expected \"<id> <text>\""},
                             {"5 \xF0\x9F\x98\x80\n", "line 1: expected \"<id> <text>\""},
                         }));

TEST(DemoData, MissingSourceOrProgramsNameWhatIsMissing) {
  test::TempDir src, out;
  std::vector<std::string> files;
  std::string error;
  EXPECT_FALSE(GenerateDemoData(src.Path(), kPrograms, out.Path(), &files, &error));
  EXPECT_NE(error.find("setting.ini"), std::string::npos) << error;
  for (const char* name : kTextFiles) src.Write(name, "x");
  src.Write("strings.txt", "1 a\n");
  EXPECT_FALSE(GenerateDemoData(src.Path(), src.Path(), out.Path(), &files, &error));
  EXPECT_NE(error.find("no GPU programs"), std::string::npos) << error;
  src.Write("strings.txt", "bad\n");
  EXPECT_FALSE(GenerateDemoData(src.Path(), kPrograms, out.Path(), &files, &error));
  EXPECT_EQ(error, "strings.txt: line 1: expected \"<id> <text>\"");
}

}  // namespace
}  // namespace hx::demo
