// The text layer: which file each face name and character set resolves to (a changed package
// set fails here), cell metrics, glyph drawing over black, clipping and the CJK face.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/Text.h"

namespace platform::text {
namespace {

// Checks the text layer from font lookup down to single pixels. A table of requests goes through
// ResolveFace, and each row names the file and index that must come back. The other tests build
// fonts with CreateFont, measure them, then draw on small canvases and read the pixels. Lit
// reduces a canvas to a count, so glyph tests compare amounts of ink and need no stored images.
struct FaceCase {
  const char* name;
  const char* face;
  int32_t charset;
  int32_t weight;
  const char* file;  // base name
  // Position of the face inside a .ttc collection. uming.ttc serves both Chinese character sets,
  // so only the index tells them apart: 2 for 136, 0 for 134.
  int32_t index;
};

class FaceTableTest : public ::testing::TestWithParam<FaceCase> {};

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name comes back
// whole.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

TEST_P(FaceTableTest, ResolvesToThePackagedFile) {
  const FaceCase& c = GetParam();
  const FaceFile file = ResolveFace(c.face, c.charset, c.weight, false);
  EXPECT_EQ(BaseName(file.path), c.file) << file.path;
  EXPECT_EQ(file.index, c.index);
}

// Character set 134 beats a known face name, while an empty or unknown name with set 0 ends at
// DejaVuSans. The name field becomes part of the test's name, so it must be unique and hold no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceTableTest,
    ::testing::ValuesIn(std::vector<FaceCase>{
        {"Arial", "Arial", 0, 400, "LiberationSans-Regular.ttf", 0},
        {"ArialAnyCase", "aRiAl", 0, 400, "LiberationSans-Regular.ttf", 0},
        {"ArialBold", "Arial", 0, 700, "LiberationSans-Bold.ttf", 0},
        {"MingLiU", "MingLiU", 0, 400, "uming.ttc", 2},
        {"PMingLiU", "PMingLiU", 136, 400, "uming.ttc", 2},
        {"Big5EmptyFace", "", 136, 400, "uming.ttc", 2},
        {"Gb2312EmptyFace", "", 134, 400, "uming.ttc", 0},
        {"Gb2312WinsOverArial", "Arial", 134, 400, "uming.ttc", 0},
        {"FamilyFontconfigKnows", "DejaVu Sans Mono", 0, 400, "DejaVuSansMono.ttf", 0},
        {"UnknownFace", "No Such Face", 0, 400, "DejaVuSans.ttf", 0},
        {"EmptyAnsiFace", "", 0, 400, "DejaVuSans.ttf", 0},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFontTest, FallbackFaceIsTheCjkFaceOfTheCharacterSet) {
  EXPECT_EQ(BaseName(ResolveFallbackFace(0).path), "uming.ttc");
  EXPECT_EQ(ResolveFallbackFace(0).index, 2);
  EXPECT_EQ(ResolveFallbackFace(134).index, 0);
}

TEST(TextFontTest, ListsFamiliesOnce) {
  const std::vector<std::string> families = ListFamilies();
  EXPECT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end());
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  // adjacent_find only sees neighbours, so it proves there are no duplicates only because the list
  // is sorted.
  EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
}

TEST(TextFontTest, HeightIsTheCellAndMetricCompatibleWidthsHold) {
  auto font = CreateFont("Arial", 14, 400, false, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Height(), 14);
  EXPECT_EQ(font->Ascent() + font->Descent(), 14);
  // With the sum fixed at 14, an ascent of 11 or 12 leaves a descent of 3 or 2.
  EXPECT_GE(font->Ascent(), 11);
  EXPECT_LE(font->Ascent(), 12);
  EXPECT_EQ(font->FamilyName(), "Liberation Sans");
  const Size a = font->UnitExtent(u'A');
  EXPECT_EQ(a.cy, 14);
  EXPECT_GE(a.cx, 8);
  EXPECT_LE(a.cx, 10);
  EXPECT_EQ(font->RunExtent(u"AA").cx, 2 * a.cx);
  EXPECT_EQ(CreateFont("Arial", 0, 400, false, 0), nullptr);
}

// Pixels not black in the canvas.
int Lit(const Canvas& canvas) {
  int lit = 0;
  for (int32_t i = 0; i < canvas.Width() * canvas.Height(); ++i) lit += canvas.Pixels()[i] != 0;
  return lit;
}

TEST(TextCanvasTest, GlyphsScaleTheColourByCoverageOverBlack) {
  auto font = CreateFont("Arial", 20, 400, false, 0);
  ASSERT_NE(font, nullptr);
  Canvas canvas(64, 32);
  canvas.DrawUnit(*font, 2, 2, u'H', 0x00ff8000);
  // Guards the loop below, which a blank canvas would pass because zeros meet both conditions.
  ASSERT_GT(Lit(canvas), 20);
  for (int32_t i = 0; i < 64 * 32; ++i) {
    const uint32_t p = canvas.Pixels()[i];
    const uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
    EXPECT_EQ(b, 0u);
    // The colour is red 255, green 128. At full coverage the limit is 256 / 2 + 1 = 129, and at
    // red 0 it is 1, which leaves room for rounding.
    EXPECT_LE(g, (r + 1) / 2 + 1);  // red and green keep their ratio under coverage
  }
  // Black text leaves nothing: black is the key colour.
  Canvas black(64, 32);
  black.DrawRun(*font, 2, 2, u"Hello", 0);
  EXPECT_EQ(Lit(black), 0);
}

TEST(TextCanvasTest, WritesStayInsideTheClipAndTheCanvas) {
  auto font = CreateFont("Arial", 20, 400, false, 0);
  ASSERT_NE(font, nullptr);
  Canvas canvas(32, 32);
  canvas.SetClip({0, 0, 16, 32});
  // Starting at (-5, -7), six wide letters cross the left and top edges of the canvas and the
  // right edge of the clip.
  canvas.DrawRun(*font, -5, -7, u"WWWWWW", 0xffffff);
  // The clip's right edge is exclusive, so column 15 may change and column 16 may not.
  canvas.FillRect({-100, -100, 100, 100}, 0x123456);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 16; x < 32; ++x) EXPECT_EQ(canvas.Pixel(x, y), 0u);
  EXPECT_EQ(canvas.Pixel(0, 0), 0x123456u);
  canvas.ResetClip();
  canvas.FillRect({30, 30, 40, 40}, 0xffffff);
  EXPECT_EQ(canvas.Pixel(31, 31), 0xffffffu);
}

TEST(TextCanvasTest, OpaqueCellsClearTheirBackgroundTransparentOnesBlend) {
  auto font = CreateFont("Arial", 14, 400, false, 0);
  ASSERT_NE(font, nullptr);
  Canvas canvas(32, 16);
  canvas.FillRect({0, 0, 32, 16}, 0x0000ff);
  // A space has no ink, so any change at (1, 5) comes from the cell's background.
  canvas.DrawUnit(*font, 0, 0, u' ', 0xffffff);
  EXPECT_EQ(canvas.Pixel(1, 5), 0u);
  canvas.FillRect({0, 0, 32, 16}, 0x0000ff);
  canvas.SetTransparent(true);
  canvas.DrawUnit(*font, 0, 0, u' ', 0xffffff);
  EXPECT_EQ(canvas.Pixel(1, 5), 0x0000ffu);
}

TEST(TextCanvasTest, ChineseInAnArialFontComesFromTheCjkFace) {
  auto arial = CreateFont("Arial", 16, 400, false, 0);
  // An empty face with set 136 resolves to the same file and index as the fallback for set 0, so
  // both fonts should draw this character alike.
  auto ming = CreateFont("", 16, 400, false, 136);
  ASSERT_NE(arial, nullptr);
  ASSERT_NE(ming, nullptr);
  EXPECT_EQ(arial->UnitExtent(u'\u4e2d').cx, ming->UnitExtent(u'\u4e2d').cx);
  Canvas a(32, 32), m(32, 32);
  a.DrawUnit(*arial, 4, 4, u'\u4e2d', 0xffffff);
  m.DrawUnit(*ming, 4, 4, u'\u4e2d', 0xffffff);
  EXPECT_GT(Lit(a), 30);
  EXPECT_EQ(Lit(a), Lit(m));
}

}  // namespace
}  // namespace platform::text
