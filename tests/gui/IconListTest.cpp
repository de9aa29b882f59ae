// Icon list: the index rule, loading textures and system copies from the working folder,
// groups from "viconlist.dat" and refused or cut input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "gui/IconList.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// Writes icon list files and small TGA sheets into a temporary folder, loads them through
// CGUI_IconList and reads back icons, textures, system copies and groups. The list reads its files
// from the working folder, so Load enters the temporary one just for that call. Refusals are
// checked by the return value and by the lines the log passes to the sink. The group tests at the
// end feed text straight to the parser, with no renderer or files.
class IconListTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    fileSystem.AddSearchDir(dir.Path().c_str());
    log.SetSink(&sink);
    icons.SetLog(&log);
    icons.SetFileManager(&fileSystem);
  }
  // The log is declared before the sink and so outlives it; detaching the sink here keeps the log
  // from pointing at a destroyed object.
  void TearDown() override {
    log.SetSink(nullptr);
    GuiFixture::TearDown();
  }
  int Load() {
    WorkingFolder folder(dir.Path());
    return icons.Load(&renderer);
  }
  std::vector<int32_t> GroupSizes() const {
    std::vector<int32_t> sizes;
    for (int32_t g = 0; g < icons.GroupCount(); ++g) sizes.push_back(icons.GetGroup(g)->Count());
    return sizes;
  }

  CBRG_Log log;
  LineSink sink;
  CGUI_IconList icons;
};

// A sheet holds 15 x 15 icons, 33 texels apart and starting at texel 1. Icon 15 opens the second
// row at y 1 + 33 = 34, icon 224 is the last at 14 * 33 + 1 = 463, and 225 starts again at x 1 on
// the next sheet. Coordinates are texels divided by 511, from 1 to 32 for the first icon.
TEST_F(IconListTest, IndexRuleGivesTexelsAndCoordinates) {
  const GUIIconRecord first = icons.GetIcon(0);
  EXPECT_EQ(first.x, 1);
  EXPECT_EQ(first.y, 1);
  EXPECT_FLOAT_EQ(first.uv[0], 1.0f / 511.0f);
  EXPECT_FLOAT_EQ(first.uv[2], 32.0f / 511.0f);
  EXPECT_FLOAT_EQ(first.uv[5], 32.0f / 511.0f);
  EXPECT_EQ(icons.GetIcon(15).x, 1);
  EXPECT_EQ(icons.GetIcon(15).y, 34);
  EXPECT_EQ(icons.GetIcon(224).x, 14 * 33 + 1);
  EXPECT_EQ(icons.GetIcon(224).y, 14 * 33 + 1);
  EXPECT_EQ(icons.GetIcon(225).x, 1);
}

TEST_F(IconListTest, IndicesOutsideTheTexturesGiveEmptyRecordsWithALogLine) {
  // Eight sheets of 225 icons make 1800, so 1799 is the last index in range and 1800 the first
  // beyond it.
  for (int32_t index : {-1, 1800, 0x7fffffff}) {
    const GUIIconRecord record = icons.GetIcon(index);
    EXPECT_EQ(record.texture, nullptr);
    EXPECT_EQ(record.x, 0);
  }
  EXPECT_TRUE(sink.Contains("Icon index 1800 out of range"));
}

TEST_F(IconListTest, LoadsTexturesSystemCopiesAndGroupsWithNoErrorForTheirTgaFiles) {
  RendererLogCapture rendererLog;
  dir.Write("iconlist.dat", "icons0.tga\nicons1.tga\n");
  dir.Write("icons0.tga", SolidTga(64, 0xff336699));
  dir.Write("icons1.tga", SolidTga(64, 0xffffffff));
  // Two groups: the first has 3 icons, 0, 1 and 225, and the second has 1 icon, 15. Icon 225
  // belongs to the second sheet, which is why the last icon of group 0 must carry texture 1.
  dir.Write("viconlist.dat", "2\n3 0 1 225\n1 15\n");
  ASSERT_EQ(Load(), 1);
  ASSERT_NE(icons.GetTexture(0), nullptr);
  ASSERT_NE(icons.GetTexture(1), nullptr);
  EXPECT_EQ(icons.GetIcon(225).texture, icons.GetTexture(1));
  EXPECT_EQ(icons.GetIcon(0).texture, icons.GetTexture(0));
  // A 64-texel texture keeps its size; icons past its edge still name it.
  EXPECT_EQ(icons.GetIcon(1).texture, icons.GetTexture(0));
  EXPECT_EQ(GroupSizes(), (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(icons.GetGroup(0)->icons[2].texture, icons.GetTexture(1));
  EXPECT_EQ(icons.GetGroup(2), nullptr);
  EXPECT_EQ(icons.GetGroup(-1), nullptr);
  // The system copy holds the top four bits of each channel.
  platform::gfx::Texture* copy = icons.GetSystemCopy(0);
  ASSERT_NE(copy, nullptr);
  platform::gfx::D3DSURFACE_DESC desc{};
  ASSERT_EQ(copy->GetLevelDesc(0, &desc), 0);
  EXPECT_EQ(desc.Format, platform::gfx::D3DFMT_A4R4G4B4);
  EXPECT_EQ(desc.Width, 64u);
  platform::gfx::D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(0, &locked, nullptr, platform::gfx::D3DLOCK_READONLY), 0);
  // The colour ff336699 keeps the upper digit of each channel: f, 3, 6 and 9.
  EXPECT_EQ(static_cast<const uint16_t*>(locked.pBits)[5], 0xf369);
  copy->UnlockRect(0);
  // A TGA, which has no signature, is not taken for an image of unknown format.
  EXPECT_FALSE(rendererLog.Contains("ERROR")) << (rendererLog.lines.empty() ? "" : rendererLog.lines[0]);
}

TEST_F(IconListTest, AtMostEightTextures) {
  std::string list;
  for (int i = 0; i < 9; ++i) {
    const std::string name = "t" + std::to_string(i) + ".tga";
    dir.Write(name, SolidTga(4, 0xffffffff));
    list += name + "\n";
  }
  dir.Write("iconlist.dat", list);
  dir.Write("viconlist.dat", "0");
  // A ninth name is logged and skipped, and the load still succeeds with the first eight.
  ASSERT_EQ(Load(), 1);
  EXPECT_NE(icons.GetTexture(7), nullptr);
  EXPECT_TRUE(sink.Contains("t8.tga ignored"));
}

TEST_F(IconListTest, MissingListFileLoadsNoTexturesButSucceeds) {
  // One group with one icon, index 0. The icon keeps its place in the group although no sheet
  // gives it a texture.
  dir.Write("viconlist.dat", "1 1 0");
  ASSERT_EQ(Load(), 1);
  EXPECT_EQ(icons.GetTexture(0), nullptr);
  EXPECT_EQ(GroupSizes(), (std::vector<int32_t>{1}));
  EXPECT_EQ(icons.GetGroup(0)->icons[0].texture, nullptr);
}

TEST_F(IconListTest, FailsWithoutAFileManager) {
  dir.Write("iconlist.dat", "bad.tga\n");
  icons.SetFileManager(nullptr);
  EXPECT_EQ(Load(), 0);
  EXPECT_TRUE(sink.Contains("Failed to find file manager"));
}

// A 4 x 4 sheet of 8 bits a pixel: no depth an icon sheet has.
std::string EightBitTga() {
  TgaRecord tga;
  tga.width = tga.height = 4;
  tga.bits = 8;
  tga.descriptor = 0;
  // 4 x 4 pixels at one byte each make 16 bytes.
  tga.pixels.assign(16, 0x80);
  return WriteTga(tga);
}

// Lists whose textures cannot be copied into system memory: the load fails with its line.
struct BadListCase {
  const char* name;
  std::string list;
  std::vector<std::pair<std::string, std::string>> files;
  const char* line;  // a further line the failure logs ("" none)
};
class IconListBadInput : public IconListTest, public ::testing::WithParamInterface<BadListCase> {};

TEST_P(IconListBadInput, LoadFailsAsACopyThatCannotBeMade) {
  dir.Write("iconlist.dat", GetParam().list);
  dir.Write("viconlist.dat", "0");
  for (const auto& [name, contents] : GetParam().files) dir.Write(name, contents);
  EXPECT_EQ(Load(), 0);
  EXPECT_TRUE(sink.Contains("Failed to create system memory texture"));
  EXPECT_TRUE(sink.Contains(GetParam().line));
}
// One bad entry fails the whole load: in the last two cases the first sheet is good and the second
// name is missing from disk or 300 characters long.
INSTANTIATE_TEST_SUITE_P(
    Lists, IconListBadInput,
    ::testing::ValuesIn(std::vector<BadListCase>{
        {"UnreadableTexture", "bad.tga\n", {{"bad.tga", "not an image"}}, ""},
        {"EightBitSheet", "grey.tga\n", {{"grey.tga", EightBitTga()}}, ""},
        {"MissingTextureFile", "icons0.tga\nnothere.tga\n", {{"icons0.tga", SolidTga(4, 0xffffffff)}}, ""},
        {"NameLongerThanTheLimit", "icons0.tga\n" + std::string(300, 'x') + "\n",
         {{"icons0.tga", SolidTga(4, 0xffffffff)}}, "name too long"},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// Every icon of a loaded texture, however small the texture, comes with it and its copy.
TEST_F(IconListTest, IconsOfASmallLoadedTextureComeWithTheTexture) {
  dir.Write("iconlist.dat", "tiny.tga\n");
  dir.Write("tiny.tga", SolidTga(2, 0xffffffff));
  dir.Write("viconlist.dat", "0");
  ASSERT_EQ(Load(), 1);
  ASSERT_NE(icons.GetTexture(0), nullptr);
  // On a 2 x 2 texture even icon 15, at y 34, lies outside the image. The texture is chosen by the
  // index alone (index / 225), not by whether the texels exist.
  for (int32_t index : {0, 15, 16, 224}) {
    const GUIIconRecord record = icons.GetIcon(index);
    EXPECT_EQ(record.texture, icons.GetTexture(0)) << index;
    EXPECT_EQ(record.systemCopy, icons.GetSystemCopy(0)) << index;
  }
}

struct GroupCase {
  const char* name;
  std::string text;
  std::vector<int32_t> sizes;
};

class IconGroupTest : public ::testing::TestWithParam<GroupCase> {};

// No textures are loaded here, so the sizes show only how the text is split into counts and
// indices.
TEST_P(IconGroupTest, ParsesCheckedCounts) {
  CGUI_IconList icons;
  icons.ParseGroups(GetParam().text.data(), static_cast<uint32_t>(GetParam().text.size()));
  std::vector<int32_t> sizes;
  for (int32_t g = 0; g < icons.GroupCount(); ++g) sizes.push_back(icons.GetGroup(g)->Count());
  EXPECT_EQ(sizes, GetParam().sizes);
}

// Makes 10005 numbers: the group count, the icon count and 10003 zeros. The parser keeps the first
// 10000, and the two counts use up two of those, leaving 9998 icons.
std::string ManyNumbers() {
  std::string text = "1 10005";
  for (int i = 0; i < 10003; ++i) text += " 0";
  return text;
}

// Counts are cut to what the text really holds: "1 5 1 2" asks for 5 icons, has 2 and gets 2. In
// "2 -3 1 4" the negative count gives an empty group and reading goes on with 1 icon, 4. Indices
// out of range still fill a place, and a comment runs to the end of its line.
INSTANTIATE_TEST_SUITE_P(
    Texts, IconGroupTest,
    ::testing::ValuesIn(std::vector<GroupCase>{
        {"TwoGroups", "2 1 5 2 6 7", {1, 2}},
        {"MoreGroupsThanData", "3 1 5", {1}},
        {"CountPastTheEndIsCut", "1 5 1 2", {2}},
        {"NegativeCountIsZero", "2 -3 1 4", {0, 1}},
        {"NegativeGroupCount", "-1 1 2", {}},
        {"Empty", "", {}},
        {"NotNumbers", "abc def", {}},
        {"BadIndicesStillCount", "1 3 -5 1800 2147483647", {3}},
        {"Comments", "1 // two\r\n 2 3 4", {2}},
        {"NumbersPast10000Ignored", ManyNumbers(), {9998}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
