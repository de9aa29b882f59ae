// Bitmap font and screen console on a recording device: ".fnt" checks, glyph coordinates,
// text quads, queued text, measuring, console layout and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/Font.h"
#include "engine/ScreenConsole.h"
#include "tests/common/FontFileWriter.h"
#include "tests/renderer/RendererTestSupport.h"

namespace {

using hx::test::FntGlyph;
using platform::E_FAIL;
using platform::S_OK;

// Loads small generated font files into CBRG_Font and CBRG_ScreenConsole and checks the glyph
// coordinates, vertices and queued items that result. SetUp writes the files but does not start
// the renderer, so a test can choose its configuration and replace font.fnt first. The order is
// then fixed: start the renderer, hand it to the font, load. Text becomes six vertices per
// character, and DrawText queues them as one item. The console loads a font of its own, keeps text
// and background in one vertex array and submits its items in Render.
class FontTest : public hx::test::RendererFixture {
 protected:
  void SetUp() override {
    fileSystem.AddSearchDir(dir.Path().c_str());
    std::vector<FntGlyph> glyphs = hx::test::GridGlyphs(8, 6);
    // A record is left, top and width in texels. 0, 'A' and 200 get widths unlike the 6 of the
    // other glyphs, so a lookup of the wrong record shows up in the numbers.
    glyphs[0] = {0, 0, 8};
    glyphs['A'] = {0, 8, 8};
    glyphs[200] = {40, 16, 11};
    dir.Write("font.fnt", hx::test::WriteFnt(8, glyphs));
    dir.Write("font.tga", hx::test::WriteGridFontTexture(8));  // 256 x 128
    dir.Write("shader.shd", "t.shd t.shd t.shd t.shd t.shd t.shd t.shd\r\n");
    dir.Write("t.shd", "name t\r\n");
  }
  // The renderer with seven stage shaders, so that queued text is linked and freed.
  platform::HRESULT StartWithShaders(RendererConfig config) {
    const platform::HRESULT result = Start(config);
    // The shaders are loaded just when the start succeeded; otherwise the start's own error is
    // returned.
    return platform::Succeeded(result) ? renderer.LoadShaderInit("shader.shd") : result;
  }
  void StartAndLoad(RendererConfig config = WindowedConfig()) {
    ASSERT_EQ(StartWithShaders(config), S_OK) << LogText();
    font.SetRenderer(&renderer);
    ASSERT_EQ(font.Load("font.fnt", "font.tga", "text.ush"), S_OK) << LogText();
  }
  // As a member of the derived fixture the font is destroyed before the members of the base
  // fixture, so the renderer it points to is still there at that time.
  CBRG_Font font;
};

struct BadSize {
  size_t size;
};
// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of BadSize.
void PrintTo(const BadSize& c, std::ostream* os) { *os << c.size << " bytes"; }
class FontSizeTest : public FontTest, public ::testing::WithParamInterface<BadSize> {};

TEST_P(FontSizeTest, WrongFileSizeIsRefused) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  dir.Write("bad.fnt", hx::test::WriteFnt(8, hx::test::GridGlyphs(8, 6), GetParam().size));
  hx::test::RendererLogCapture capture;
  font.SetRenderer(&renderer);
  EXPECT_EQ(font.Load("bad.fnt", "font.tga", "text.ush"), E_FAIL);
  EXPECT_TRUE(capture.Contains("ERROR: Font file size is invalid (bad.fnt) !"));
  EXPECT_FALSE(font.IsLoaded());
  // A refused load must also give its file buffer back.
  EXPECT_EQ(fileSystem.BuffersInUseCount(), 0u);
}
// 3075 and 3077 lie one byte to either side of 3076, so a check for a minimum size would not be
// enough.
const BadSize kBadSizes[] = {{3075}, {3077}, {0 + 4}};
INSTANTIATE_TEST_SUITE_P(Sizes, FontSizeTest, ::testing::ValuesIn(kBadSizes));

class FontCellTest : public FontTest, public ::testing::WithParamInterface<uint32_t> {};

// A line is the cell height + 2: a cell whose line height wraps past 32 bits cannot lay out a line.
TEST_P(FontCellTest, CellHeightWhoseLineHeightWrapsIsRefused) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  dir.Write("cell.fnt", hx::test::WriteFnt(GetParam(), hx::test::GridGlyphs(8, 6)));
  hx::test::RendererLogCapture capture;
  font.SetRenderer(&renderer);
  EXPECT_EQ(font.Load("cell.fnt", "font.tga", "text.ush"), E_FAIL);
  EXPECT_TRUE(capture.Contains("ERROR: Font cell height " + std::to_string(GetParam()) + " is invalid (cell.fnt) !"));
  EXPECT_FALSE(font.IsLoaded());
  EXPECT_EQ(font.CellHeight(), 0u);
}
// Adding 2 wraps these heights to 0 and 1.
INSTANTIATE_TEST_SUITE_P(Heights, FontCellTest, ::testing::Values(0xFFFFFFFEu, 0xFFFFFFFFu));

class FontOddCellTest : public FontTest, public ::testing::WithParamInterface<uint32_t> {};

// No cell, a cell taller than the 128-texel texture, or one whose line height only just fits
// 32 bits: the font loads as the file says.
TEST_P(FontOddCellTest, CellHeightWhoseLineHeightFitsLoads) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  dir.Write("cell.fnt", hx::test::WriteFnt(GetParam(), hx::test::GridGlyphs(8, 6)));
  font.SetRenderer(&renderer);
  EXPECT_EQ(font.Load("cell.fnt", "font.tga", "text.ush"), S_OK) << LogText();
  EXPECT_TRUE(font.IsLoaded());
  EXPECT_EQ(font.CellHeight(), GetParam());
}
// 0xFFFFFFFD + 2 is 0xFFFFFFFF, the largest line height that fits, so this value and the refused
// 0xFFFFFFFE mark the exact limit.
INSTANTIATE_TEST_SUITE_P(Heights, FontOddCellTest, ::testing::Values(0u, 12u, 129u, 0xFFFFFFFDu));

TEST_F(FontTest, MissingFilesAreRefused) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  hx::test::RendererLogCapture capture;
  font.SetRenderer(&renderer);
  EXPECT_EQ(font.Load("none.fnt", "font.tga", "text.ush"), E_FAIL);
  EXPECT_TRUE(capture.Contains("ERROR: Cannot find font none.fnt !"));
  // Here the font file is found and just the texture is missing; the font must not count as loaded
  // on the strength of its records alone.
  EXPECT_EQ(font.Load("font.fnt", "none.tga", "text.ush"), E_FAIL);
  EXPECT_FALSE(font.IsLoaded());
}

TEST_F(FontTest, GlyphCoordinatesComeFromTheCellAndTheTexture) {
  StartAndLoad();
  EXPECT_EQ(font.CellHeight(), 8u);
  const GlyphCoords& zero = font.Coords(0);
  EXPECT_FLOAT_EQ(zero.left, 0.0f);
  // The right edge is left + width - 1 = 0 + 8 - 1 = 7. Top and bottom are moved down by one
  // texel: 0 + 1 = 1 and 0 + 8 + 1 = 9. Each is then divided by the texture side.
  EXPECT_FLOAT_EQ(zero.right, 7.0f / 256.0f);
  EXPECT_FLOAT_EQ(zero.top, 1.0f / 128.0f);
  EXPECT_FLOAT_EQ(zero.bottom, 9.0f / 128.0f);
  const GlyphCoords& high = font.Coords(200);
  EXPECT_FLOAT_EQ(high.left, 40.0f / 256.0f);
  // 40 + 11 - 1 = 50, and below 16 + 1 = 17 and 16 + 8 + 1 = 25.
  EXPECT_FLOAT_EQ(high.right, 50.0f / 256.0f);
  EXPECT_FLOAT_EQ(high.top, 17.0f / 128.0f);
  EXPECT_FLOAT_EQ(high.bottom, 25.0f / 128.0f);
}

TEST_F(FontTest, TextQuadsFollowTheGlyphWidths) {
  StartAndLoad();
  // Character 200 is negative where char is signed, so it must be turned into an unsigned value
  // before it picks a record.
  const char text[] = {'A', static_cast<char>(200), 'b', '\0'};
  TextVertex vertices[18];
  // Three characters of six vertices fill the capacity exactly; a full array is not an error.
  ASSERT_EQ(font.BuildTextQuads(10, 20, text, 0xFF112233, vertices, 18), 18u);
  // First glyph: (X + w, bottom), (X, bottom), (X, Y), (X, Y), (X + w, Y), (X + w, bottom).
  const float xs[6] = {18, 10, 10, 10, 18, 18};
  // The bottom is 20 + 8 + 1 = 29: the quad ends one pixel below the cell, although MeasureText
  // reports a height of 8.
  const float ys[6] = {29, 29, 20, 20, 20, 29};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(vertices[i].x, xs[i]) << i;
    EXPECT_FLOAT_EQ(vertices[i].y, ys[i]) << i;
    EXPECT_FLOAT_EQ(vertices[i].z, 0.0f);
    EXPECT_FLOAT_EQ(vertices[i].rhw, 1.0f);
    EXPECT_EQ(vertices[i].colour, 0xFF112233u);
  }
  EXPECT_FLOAT_EQ(vertices[0].u, font.Coords('A').right);
  EXPECT_FLOAT_EQ(vertices[2].v, font.Coords('A').top);
  // Character 200 uses its own record: 11 wide, starting where 'A' ended.
  EXPECT_FLOAT_EQ(vertices[7].x, 18.0f);
  EXPECT_FLOAT_EQ(vertices[6].x, 29.0f);
  EXPECT_FLOAT_EQ(vertices[7].u, font.Coords(200).left);
  // Vertex 13 is the left edge of the third glyph: 10 + 8 + 11 = 29.
  EXPECT_FLOAT_EQ(vertices[13].x, 29.0f);
  uint32_t width = 0, height = 0;
  // The result is 1 for success and 0 for refusal, so it must not be tested like an HRESULT.
  EXPECT_EQ(font.MeasureText(text, &width, &height), 1);
  EXPECT_EQ(width, 8u + 11u + 6u);
  EXPECT_EQ(height, 8u);
  EXPECT_EQ(font.MeasureText(text, nullptr, nullptr), 0);
  EXPECT_EQ(font.MeasureText(nullptr, &width, nullptr), 0);
}

TEST_F(FontTest, TextQuadsStayWithinTheCapacityAndTheViewport) {
  StartAndLoad();
  TextVertex vertices[60];
  // A marker in the first vertex past the capacity of 24. The ten characters would need 60, and
  // the marker must survive the call.
  vertices[24].colour = 0xDEADBEEF;
  EXPECT_EQ(font.BuildTextQuads(0, 0, "abcdefghij", 0xFFFFFFFF, vertices, 24), 24u);
  EXPECT_EQ(vertices[24].colour, 0xDEADBEEFu);
  // 640 wide, glyphs 6 wide from x = 630: the second character passes the edge and is the last.
  EXPECT_EQ(font.BuildTextQuads(630, 0, "abcdefghij", 0xFFFFFFFF, vertices, 60), 12u);
}

TEST_F(FontTest, DrawTextQueuesOneItemAndRefusesEmptyText) {
  StartAndLoad();
  EXPECT_EQ(font.DrawText(0, 0, "", 0xFFFFFFFF, 0), E_FAIL);
  EXPECT_EQ(font.DrawText(0, 0, nullptr, 0xFFFFFFFF, 0), E_FAIL);
  // Refused text leaves no empty item in the queue.
  EXPECT_EQ(renderer.Frame().itemCount, 0u);
  EXPECT_EQ(font.DrawText(5, 5, "abc", 0xFFFFFFFF, 2), S_OK);
  ASSERT_EQ(renderer.Frame().itemCount, 1u);
  const RenderItem& item = renderer.Frame().items[0].item;
  EXPECT_EQ(item.vertexCount, 18);
  EXPECT_EQ(item.primitiveCount, 6);
  EXPECT_EQ(item.vertexFormat, kTextVertexFormat);
  // Four position floats, a colour and two texture coordinates: 16 + 4 + 8 = 28 bytes, which has
  // to agree with the vertex format.
  EXPECT_EQ(item.stride, 28);
  EXPECT_EQ(item.stageShader, 2);
  EXPECT_EQ(item.freeAfterFrame, 1);
  EXPECT_EQ(item.textures.textureCount, 1);
  EXPECT_EQ(item.textures.textures[0], font.Texture());
  renderer.EndFrame(0.0f);  // the queue frees the vertices
}

class ScreenConsoleTest : public FontTest {
 protected:
  // Derives the width from the height, 1024 for 768 and 640 otherwise. Create reads font.fnt, so a
  // test that wants another cell height must rewrite the file before calling this.
  void Create(int32_t height) {
    RendererConfig config = FullscreenConfig();
    config.width = height == 768 ? 1024 : 640;
    config.height = height;
    ASSERT_EQ(StartWithShaders(config), S_OK) << LogText();
    ASSERT_EQ(console.Create(&renderer, "font.fnt", "font.tga", "text.ush"), S_OK);
  }
  CBRG_ScreenConsole console;
};

TEST_F(ScreenConsoleTest, PanelCoversTheTopHalfInWholeLines) {
  dir.Write("font.fnt", hx::test::WriteFnt(12, hx::test::GridGlyphs(8, 6)));
  Create(768);
  // A line is 12 + 2 = 14 pixels, and 384 / 14 gives 27 whole lines. The panel is 27 * 14 + 3 =
  // 381 high, not the full 384.
  EXPECT_EQ(console.VisibleLines(), 27);
  EXPECT_FLOAT_EQ(console.PanelHeight(), 381.0f);
  // 768 vertices are 128 characters per visible line, and the extra 6 are the background quad at
  // the start of the array.
  EXPECT_EQ(console.VertexCapacity(), 27 * 768 + 6);
  console.SetColours(0xFFFFFFFF, 0xFF00C5FF, 0x9000006E);
  const TextVertex* background = console.Vertices();
  EXPECT_FLOAT_EQ(background[5].x, 1023.0f);  // back-buffer width - 1
  EXPECT_FLOAT_EQ(background[5].y, 381.0f);
  EXPECT_EQ(background[0].colour, 0x9000006Eu);
  const TextVertex* border = console.BorderVertices();
  EXPECT_FLOAT_EQ(border[8].y, 381.0f - 12.0f - 1.0f);  // separator above the input line
  EXPECT_EQ(border[9].colour, 0xFF00C5FFu);
  EXPECT_EQ(console.BorderItem().primitiveCount, 5);
}

TEST_F(ScreenConsoleTest, LayoutWritesTheNewestLinesAndTheInputLine) {
  Create(480);  // (480 / 2) / 10 = 24 lines
  ASSERT_EQ(console.VisibleLines(), 24);
  console.SetColours(0xFFFFFFFF, 0xFF00C5FF, 0x9000006E);
  for (int i = 0; i < 30; ++i) console.Printf("line %d", i);  // 6 or 7 characters
  // The backtick does not become part of the input line: the count below has six vertices for the
  // 'x' and none for this key.
  console.OnChar('`');
  console.HandleChar('x', true);
  // Steps over the background quad, which shares the array with the text.
  const TextVertex* text = console.Vertices() + 6;
  // Lines 6 to 29 are shown; the first of them at y = 1.
  EXPECT_FLOAT_EQ(text[2].y, 1.0f);
  EXPECT_EQ(text[0].colour, 0xFF00C5FFu);
  // 4 lines of 6 characters and 20 of 7, then "x" at y = 243 - 8 - 1.
  const int32_t written = 4 * 36 + 20 * 42 + 6;
  EXPECT_EQ(console.TextItem().vertexCount, written);
  // Counts the triangles of the whole array and takes off the two of the background: 996 / 3 - 2 =
  // 330.
  EXPECT_EQ(console.TextItem().primitiveCount, (written + 6) / 3 - 2);
  EXPECT_FLOAT_EQ(text[written - 6 + 2].y, 243.0f - 8.0f - 1.0f);
  EXPECT_EQ(text[written - 1].colour, 0xFFFFFFFFu);

  renderer.BeginFrame(0, 0);
  console.Render();
  EXPECT_EQ(renderer.Frame().itemCount, 3u);
}

TEST_F(ScreenConsoleTest, InputLineIsNotCutAt127Characters) {
  Create(768);  // 1024 wide: 6-pixel glyphs from x = 5 reach the edge after 170
  console.OnChar('`');
  // 150 characters need 900 vertices, more than the 768 of one line's share. They fit because the
  // capacity is one pool for all the text and no other line has been added.
  for (int i = 0; i < 150; ++i) console.HandleChar('x', true);
  EXPECT_EQ(console.TextItem().vertexCount, 150 * 6);
}

TEST_F(ScreenConsoleTest, ScrollingStopsAtTheOldestLine) {
  Create(480);
  for (int i = 0; i < 30; ++i) console.AddLine("l");
  for (int i = 0; i < 10; ++i) console.ScrollUp();
  // 30 lines with 24 visible leave 6 to scroll, so the last four of the ten calls change nothing.
  EXPECT_EQ(console.ScrollOffset(), 6);
  console.ScrollDown();
  EXPECT_EQ(console.ScrollOffset(), 5);
  console.AddLine("new");  // a change returns to the newest lines
  EXPECT_EQ(console.ScrollOffset(), 0);
}

TEST_F(ScreenConsoleTest, FewLinesNeverScroll) {
  Create(480);
  for (int i = 0; i < 5; ++i) console.AddLine("l");
  for (int i = 0; i < 3; ++i) console.ScrollUp();
  // 5 lines minus 24 visible is negative, and the limit has to be held at 0 or the offset would
  // move the wrong way.
  EXPECT_EQ(console.ScrollOffset(), 0);
  console.ScrollDown();
  EXPECT_EQ(console.ScrollOffset(), 0);
}

class ScreenConsoleCellTest : public ScreenConsoleTest, public ::testing::WithParamInterface<uint32_t> {};

// A cell taller than half the screen leaves no visible line: the panel is the border only, and
// lines, the input line and drawing write nothing beyond the background.
TEST_P(ScreenConsoleCellTest, CellTallerThanHalfTheScreenLeavesNoVisibleLine) {
  dir.Write("font.fnt", hx::test::WriteFnt(GetParam(), hx::test::GridGlyphs(8, 6)));
  Create(480);
  EXPECT_EQ(console.VisibleLines(), 0);
  // No lines leave just the 3 pixels that are added to the panel's height.
  EXPECT_FLOAT_EQ(console.PanelHeight(), 3.0f);
  EXPECT_EQ(console.VertexCapacity(), 6);
  for (int i = 0; i < 5; ++i) console.Printf("line %d", i);
  console.OnChar('`');
  console.HandleChar('x', true);
  console.ScrollUp();
  // The array has room for the background's six vertices alone, so text written here would run
  // past its end.
  EXPECT_EQ(console.TextItem().vertexCount, 0);
  renderer.BeginFrame(0, 0);
  console.Render();
  EXPECT_EQ(renderer.Frame().itemCount, 2u);  // background and border
}
// 239 + 2 = 241 is the first line height above 240, half the screen. The other two exceed the
// signed 32-bit range once 2 is added, so the division must be unsigned: 0xFFFFFFFF read as -1
// would give a negative line count.
INSTANTIATE_TEST_SUITE_P(Heights, ScreenConsoleCellTest, ::testing::Values(239u, 0x7FFFFFFFu, 0xFFFFFFFDu));

TEST_F(ScreenConsoleTest, FontWithoutCellHeightLaysOutTwoTexelLines) {
  dir.Write("font.fnt", hx::test::WriteFnt(0, hx::test::GridGlyphs(8, 6)));
  Create(480);
  // The line height is 0 + 2, which keeps the division valid: 240 / 2 = 120 lines, and 120 * 2 + 3
  // = 243.
  EXPECT_EQ(console.VisibleLines(), 120);
  EXPECT_FLOAT_EQ(console.PanelHeight(), 243.0f);
}

TEST_F(ScreenConsoleTest, FontThatDoesNotLoadLeavesNothingToDraw) {
  ASSERT_EQ(StartWithShaders(WindowedConfig()), S_OK);
  EXPECT_EQ(console.Create(&renderer, "none.fnt", "font.tga", "text.ush"), E_FAIL);
  EXPECT_EQ(console.Vertices(), nullptr);
  // There is no vertex array after the failed Create, so adding a line must store the text and
  // leave the layout alone.
  console.AddLine("still a console");
  EXPECT_EQ(console.Output().Count(), 1u);
  renderer.BeginFrame(0, 0);
  console.Render();
  EXPECT_EQ(renderer.Frame().itemCount, 0u);
}

}  // namespace
