// Text boxes rendered into texture spaces, checked texel by texel: the key colour and the
// background texel, shadow, invisible black text, the ellipsis, at most ten icons, top line 3,
// CJK glyphs in an "Arial" box and writes clipped to the space.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/Log.h"
#include "gui/IconList.h"
#include "gui/TextBox.h"
#include "gui/TextContext.h"
#include "renderer/Renderer.h"
#include "tests/gui/FakeFont.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

// Puts characters into a text box, redraws it and compares a copy of space 4, a 512 by 512
// A4R4G4B4 texture, with expected texels. The fixture's box sits at texel (100, 40), so stray
// writes on any side of it can be seen. Exact positions are checked with the fake font's solid
// cells, while tests of real glyphs switch to the context's main font and only count texels. SetUp
// keeps a copy of the space taken before any drawing, which later checks use as the reference.
constexpr int32_t kOriginX = 100, kOriginY = 40;

class TextRenderTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ASSERT_TRUE(context.CreateSpaces(&renderer, nullptr));
    context.SetFonts(platform::text::CreateFont("Arial", 14, 400, false, 0), nullptr, nullptr);
    ASSERT_NE(context.MainFont(), nullptr);
    box = std::make_unique<CGUI_TextBox>();
    // The quad's edges are inclusive: 0 to 99 and 0 to 19 cover 100 by 20 texels, the size that
    // LitInBox and OutsideUnchanged scan.
    box->Setup(&renderer, MakeQuad(0, 0, 99, 19));
    box->SetTextContext(&context);
    box->SetPicture(context.Space(4), nullptr);
    SetOrigin(kOriginX / 511.0f, kOriginY / 511.0f);
    box->SetFont(&fake);
    box->SetFontHeight(14);
    box->SetLeftMargin(1);
    box->SetCharGap(0);
    box->SetLineGap(1);
    box->SetEditable(0);
    box->SetMaxLines(1);
    box->SetColour(0);
    box->SetTextColour(0xffffffff);
    // Must stay after the spaces are created and before the first Redraw, or the reference would
    // already hold drawn text.
    before = Space();
  }
  void TearDown() override {
    // The box holds pointers to the renderer and the context, so it goes before the base class
    // tears down.
    box.reset();
    GuiFixture::TearDown();
  }
  void SetOrigin(float u, float v) {
    // Corners run top left, top right, bottom right, bottom left. Coordinates are texel / 511, so
    // 100 / 511 stands for texel 100 and the right edge lands on 199.
    const float uv[8] = {u, v, u + 99 / 511.0f, v, u + 99 / 511.0f, v + 19 / 511.0f, u, v + 19 / 511.0f};
    box->SetTexCoords(uv);
  }
  void Insert(const std::u16string& text) { box->InsertText(text.data(), static_cast<int32_t>(text.size()), 0); }
  std::vector<uint16_t> Space() {
    auto* texture = static_cast<platform::gfx::Texture*>(context.Space(4)->texture);
    std::vector<uint16_t> texels(512 * 512);
    platform::gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, platform::gfx::D3DLOCK_READONLY), 0);
    // Rows are copied one at a time because the locked pitch may be larger than the 1024 bytes
    // that 512 two-byte texels take.
    for (int y = 0; y < 512; ++y)
      std::memcpy(&texels[static_cast<size_t>(y) * 512], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 1024);
    texture->UnlockRect(0);
    return texels;
  }
  // Texel of the box's cell at (x, y).
  static uint16_t At(const std::vector<uint16_t>& t, int x, int y) {
    return t[static_cast<size_t>(kOriginY + y) * 512 + kOriginX + x];
  }
  int LitInBox(const std::vector<uint16_t>& t, uint16_t background) {
    int lit = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 100; ++x) lit += At(t, x, y) != background;
    return lit;
  }
  bool OutsideUnchanged(const std::vector<uint16_t>& t) const {
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        const bool inside = x >= kOriginX && x < kOriginX + 100 && y >= kOriginY && y < kOriginY + 20;
        // Compares with the earlier copy and not with zero, so the check holds whatever the space
        // contained at the start.
        if (!inside && t[static_cast<size_t>(y) * 512 + x] != before[static_cast<size_t>(y) * 512 + x]) return false;
      }
    return true;
  }

  // One icon sheet and its groups, loaded from the working folder.
  bool LoadIcons(const std::string& sheet, const char* groups, CGUI_IconList* icons) {
    dir.Write("iconlist.dat", "icons.tga\n");
    dir.Write("icons.tga", sheet);
    dir.Write("viconlist.dat", groups);
    fileSystem.AddSearchDir(dir.Path().c_str());
    icons->SetFileManager(&fileSystem);
    // The list files name their sheet by a relative path, so the working folder has to be in place
    // while Load runs.
    WorkingFolder folder(dir.Path());
    return icons->Load(&renderer) == 1;
  }
  // A one-line box at the space's origin, `right` wide, font 10 high, no margins, with icons.
  void IconLine(CGUI_TextBox& line, float right, CGUI_IconList* icons) {
    line.Setup(&renderer, MakeQuad(0, 0, right, 19));
    line.SetTextContext(&context);
    line.SetPicture(context.Space(4), nullptr);
    const float uv[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    line.SetTexCoords(uv);
    line.SetFont(&fake);
    line.SetFontHeight(10);
    line.SetLeftMargin(0);
    line.SetCharGap(0);
    line.SetMaxLines(1);
    line.SetColour(0);
    line.SetIconList(icons);
  }

  FakeFont fake;
  CGUI_TextContext context;
  // Declared after the font and the context it points to, so it is also destroyed before them.
  std::unique_ptr<CGUI_TextBox> box;
  std::vector<uint16_t> before;
};

TEST_F(TextRenderTest, ColourZeroGivesATransparentBackgroundAndOpaqueText) {
  Insert(u"A");
  box->Redraw(1);
  const std::vector<uint16_t> t = Space();
  // With margin 1 and gap 1 the cell covers x 1 to 10 and y 1 to 14; the checks take two opposite
  // corners and the first texel past the right edge.
  EXPECT_EQ(At(t, 1, 1), 0xFFFF);
  EXPECT_EQ(At(t, 10, 14), 0xFFFF);
  EXPECT_EQ(At(t, 11, 1), 0x0000);
  EXPECT_EQ(At(t, 0, 0), 0x0000);
  EXPECT_TRUE(OutsideUnchanged(t));
}

TEST_F(TextRenderTest, WhiteBoxGivesOpaqueWhiteBehindRealGlyphs) {
  box->SetFont(context.MainFont());
  box->SetColour(0xffffffff);
  box->SetTextColour(0xffff0000);
  Insert(u"Hello");
  box->Redraw(1);
  const std::vector<uint16_t> t = Space();
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint16_t texel = At(t, x, y);
      EXPECT_EQ(texel >> 12, 0xF) << x << "," << y;
      // Counts only texels with no green or blue, which are fully covered by the red text; blended
      // glyph edges keep some of the white and are left out.
      red += texel != 0xFFFF && (texel & 0x0FF) == 0;
    }
  EXPECT_GT(red, 20);
}

TEST_F(TextRenderTest, ShadowLiesOnePixelRightAndBelow) {
  box->SetShadow(1);
  Insert(u"A");
  box->Redraw(1);
  const std::vector<uint16_t> t = Space();
  EXPECT_EQ(At(t, 1, 1), 0xFFFF);     // text over its own shadow
  EXPECT_EQ(At(t, 11, 15), 0xF000);   // shadow corner: the nearest visible black
  // The shadow is the cell moved by (1, 1), so it spans x 2 to 11 and y 2 to 15. That leaves (11,
  // 1) above it and (1, 15) to its left, both still background.
  EXPECT_EQ(At(t, 11, 1), 0x0000);
  EXPECT_EQ(At(t, 2, 15), 0xF000);
  EXPECT_EQ(At(t, 1, 15), 0x0000);
}

TEST_F(TextRenderTest, BlackTextIsInvisible) {
  box->SetFont(context.MainFont());
  box->SetTextColour(0xff000000);
  Insert(u"Hello");
  box->Redraw(1);
  // A texel of 0x0000 is also the transparent background, so no lit texel means the glyphs left no
  // trace.
  EXPECT_EQ(LitInBox(Space(), 0x0000), 0);
}

TEST_F(TextRenderTest, OverflowDrawsFitCountMinusThreeCellsAndAnEllipsis) {
  box->SetLeftMargin(0);
  Insert(u"abcdefghijklmno");
  // Ten cells of 10 texels fill the 100 wide box, and 15 characters overflow it. Seven cells are
  // then drawn, over x 0 to 69, and the rest is left to the dots.
  ASSERT_EQ(box->GetFitCount(), 10);
  box->Redraw(1);
  const std::vector<uint16_t> t = Space();
  EXPECT_EQ(At(t, 65, 3), 0xFFFF);  // the seventh cell
  EXPECT_EQ(At(t, 75, 3), 0x0000);  // no eighth
  EXPECT_EQ(At(t, 69, 14), 0xFFFF);  // dots from x 69 on the bottom rows
  EXPECT_EQ(At(t, 79, 14), 0xFFFF);
  EXPECT_EQ(At(t, 89, 14), 0xFFFF);
}

TEST_F(TextRenderTest, TopLineThreeDrawsTheThirdLineAtTheLineGap) {
  box->Setup(&renderer, MakeQuad(0, 0, 99, 19));
  CGUI_TextBox multi;
  multi.Setup(&renderer, MakeQuad(0, 0, 99, 19));
  multi.SetTextContext(&context);
  multi.SetPicture(context.Space(4), nullptr);
  // Only the first corner is set: it gives the origin, and the drawn extent does not depend on the
  // other three.
  const float uv[8] = {kOriginX / 511.0f, kOriginY / 511.0f, 0, 0, 0, 0, 0, 0};
  multi.SetTexCoords(uv);
  multi.SetFont(&fake);
  multi.SetFontHeight(14);
  multi.SetLineGap(3);
  multi.SetMaxLines(10);
  multi.SetColour(0);
  multi.InsertText(u"a\\nbb\\nccc\\nd", 12, 0);
  multi.SetTopLine(3);
  multi.Redraw(1);
  const std::vector<uint16_t> t = Space();
  EXPECT_EQ(At(t, 25, 3), 0xFFFF);   // "ccc" is three cells wide from the margin
  EXPECT_EQ(At(t, 25, 2), 0x0000);
  EXPECT_EQ(At(t, 35, 3), 0x0000);
}

TEST_F(TextRenderTest, ChineseInAnArialBoxDrawsACjkGlyph) {
  box->SetFont(context.MainFont());
  Insert(u"\u4e2d\u6587");
  box->Redraw(1);
  EXPECT_GT(LitInBox(Space(), 0x0000), 30);
}

TEST_F(TextRenderTest, OutOfRangeCoordinatesWriteNothing) {
  Insert(u"AAAA");
  // NaN needs its own case because every ordered comparison with it is false, so a test such as u
  // < 0 or u > 1 lets it through. Each value is tried as u and then as v.
  for (float u : {-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SetOrigin(u, 0.1f);
    box->Redraw(1);
    SetOrigin(0.1f, u);
    box->Redraw(1);
  }
  EXPECT_EQ(Space(), before);
  // A cell near the edge is cut at the space's border.
  SetOrigin(500 / 511.0f, 500 / 511.0f);
  box->Redraw(1);
  const std::vector<uint16_t> t = Space();
  // Margin and gap of 1 put the first cell at (501, 501). Its rows would run to 514, past the last
  // row 511, yet the part inside must still be drawn.
  EXPECT_EQ(t[static_cast<size_t>(501) * 512 + 501], 0xFFFF);
}

TEST_F(TextRenderTest, AtMostTenIconsAndNoneBeyondTheList) {
  CGUI_IconList icons;
  // The groups text reads as two groups: the first has one icon, number 0, and the second has
  // none.
  ASSERT_TRUE(LoadIcons(SolidTga(64, 0xffff0000), "2 1 0 0", &icons));
  CGUI_TextBox wide;
  // At 199 the line is 200 texels wide, room for twenty icons of 10, so the width is not what
  // stops the drawing after ten.
  IconLine(wide, 199, &icons);
  for (int i = 0; i < 11; ++i) wide.InsertChar(0);
  wide.InsertChar(1);  // a group with no icons
  wide.InsertChar(7);  // no such group
  wide.Redraw(1);
  const std::vector<uint16_t> t = Space();
  // Samples the middle of each 10 texel slot: icon 3 is read at x 35. The line starts at the
  // space's origin, so At and its offset do not apply.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t[5 * 512 + i * 10 + 5], 0xFF00) << i;
  EXPECT_EQ(t[5 * 512 + 105], 0x0000);
  EXPECT_EQ(t[5 * 512 + 115], 0x0000);
  EXPECT_EQ(t[5 * 512 + 125], 0x0000);
}

// Icon sheets of 16 and 24 bits load and their icons show in a text line, opaque where the
// sheet has no alpha.
struct SheetCase {
  const char* name;
  uint8_t bits;
  uint8_t descriptor;
  uint32_t pixel;  // little-endian, bits / 8 bytes
  uint16_t texel;  // A4R4G4B4 in the text's space
};
class IconSheetTest : public TextRenderTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(IconSheetTest, SheetLoadsAndItsIconShowsInATextLine) {
  const SheetCase& c = GetParam();
  TgaRecord sheet;
  sheet.width = sheet.height = 64;
  sheet.bits = c.bits;
  sheet.descriptor = c.descriptor;
  for (int i = 0; i < 64 * 64; ++i)
    for (int b = 0; b < c.bits / 8; ++b) sheet.pixels.push_back(static_cast<uint8_t>(c.pixel >> (8 * b)));
  CGUI_IconList icons;
  ASSERT_TRUE(LoadIcons(WriteTga(sheet), "1 1 0", &icons));
  CGUI_TextBox line;
  IconLine(line, 99, &icons);
  line.InsertChar(0);
  line.Redraw(1);
  const std::vector<uint16_t> t = Space();
  EXPECT_EQ(t[5 * 512 + 5], c.texel);
  EXPECT_EQ(t[5 * 512 + 15], 0x0000);  // past the one icon
}
INSTANTIATE_TEST_SUITE_P(
    Depths, IconSheetTest,
    ::testing::ValuesIn(std::vector<SheetCase>{
        {"Bits24Red", 24, 0, 0xFF0000, 0xFF00},
        {"Bits16NoAlphaGreen", 16, 0, 0x03E0, 0xF0F0},
        {"Bits16OneAlphaBitBlue", 16, 1, 0x801F, 0xF00F},
        {"Bits16AlphaBitClearLeavesTheBackground", 16, 1, 0x001F, 0x0000},
        {"Bits16FourAlphaBits", 16, 4, 0x8F00, 0x8F00},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextRenderTest, DirtyTextRendersOnlyOnATick) {
  // Uses up the immediate first render while the box is still empty, so that the inserted text has
  // to wait for the clock.
  box->Draw(nullptr);  // first show renders at once
  Insert(u"A");
  box->Draw(nullptr);
  EXPECT_EQ(At(Space(), 1, 1), 0x0000);
  context.Clock().Raise();
  box->Draw(nullptr);
  context.Clock().Lower();
  EXPECT_EQ(At(Space(), 1, 1), 0xFFFF);
  EXPECT_EQ(box->IsDirty(), 0);
}

TEST_F(TextRenderTest, BlitIconWithAnEmptyTargetDoesNothing) {
  auto* space = static_cast<platform::gfx::Texture*>(context.Space(4)->texture);
  // The target runs from x 10 to x 10 and so has no width. The next two calls try rectangles
  // reaching past the texture on all sides and a null texture.
  CGUI_TextBox::BlitIcon(space, 0, 0, 31, 31, space, 10, 10, 10, 20);
  CGUI_TextBox::BlitIcon(space, -50, -50, 900, 900, space, -5, -5, 600, 600);
  CGUI_TextBox::BlitIcon(nullptr, 0, 0, 31, 31, space, 0, 0, 10, 10);
  EXPECT_EQ(Space(), before);
}

}  // namespace
}  // namespace hx::test
