// Widgets through the OpenGL device (headless llvmpipe): a window with an outline, a button
// normal and pressed, a check box, a slider and a progress bar, checked by read-back pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/Button.h"
#include "gui/Panel.h"
#include "gui/Project.h"
#include "tools/writers/DataWriters.h"
#include "gui/ProgressBar.h"
#include "gui/RangeBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/TextContext.h"
#include "renderer/UserShader.h"
#include "renderer/UserShaderCache.h"
#include "gui/Window.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

// u, v of the four corners covering texel i of a four-texel strip.
void Texel(int i, float uv[8]) {
  // For i = 2 the strip runs from u = 0.5 to 0.75. The corners go top left, top right, bottom
  // right, bottom left, as in the quads.
  const float l = 0.25f * static_cast<float>(i), r = l + 0.25f;
  const float values[8] = {l, 0, r, 0, r, 1, l, 1};
  std::copy(values, values + 8, uv);
}

class GuiGLTest : public GuiFixture {
 protected:
  void SetUp() override {
    // A failed ASSERT inside the helper returns only from the helper; this wrapper also stops
    // SetUp, so nothing below runs without a device.
    ASSERT_NO_FATAL_FAILURE(StartGuiOnGL());
    // The file must exist before the texture manager is asked for it. Its four texels are the ones
    // Texel selects.
    dir.Write("strip.tga", WriteTgaRow({kRed, kGreen, kBlue, kWhite}));
    strip = renderer.TextureManager().FindOrLoad("strip.tga", 5, 1, 0, 0);
    ASSERT_NE(strip, nullptr);
  }
  // Draws one complete frame on black and reads it back after EndFrame, as 64 x 64 pixels in row
  // order.
  std::vector<D3DCOLOR> Picture(CGUI_Widget* root) {
    renderer.BeginFrame(0xff000000, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    root->Draw(nullptr);
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  void Expect(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected) {
    // The size is checked before indexing. A failure here leaves only this helper, and the test
    // goes on.
    ASSERT_EQ(pixels.size(), 64u * 64u);
    // Alpha is forced to opaque, so only red, green and blue are compared, with a small tolerance
    // for rounding.
    const D3DCOLOR got = pixels[static_cast<size_t>(y) * 64 + x] | 0xff000000;
    EXPECT_LE(platform::gfx::test::ColorDistance(got, expected), 3)
        << "pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(got) << ", wanted "
        << platform::gfx::test::ColorText(expected);
  }
  template <class T>
  T* Add(CGUI_Widget* parent, float x0, float y0, float x1, float y1) {
    auto widget = std::make_unique<T>();
    widget->Setup(&renderer, MakeQuad(x0, y0, x1, y1));
    widget->SetPicture(strip, nullptr);
    // The parent takes ownership; the returned pointer is for further setup and lasts as long as
    // the parent.
    return static_cast<T*>(parent->AddChild(std::move(widget)));
  }

  TextureRecord* strip = nullptr;
};

TEST_F(GuiGLTest, WindowOfControlsDrawsTheirPicturesStatesAndOutline) {
  CGUI_Window window;
  window.Setup(&renderer, MakeQuad(2, 2, 61, 61));
  window.SetOutlineColour(0xffffff00);
  window.ShowOutline();
  float uv[8];

  // The probe at (12, 9) lies inside this button: red texel when normal, green when pressed.
  auto* button = Add<CGUI_Button>(&window, 5, 5, 20, 14);
  Texel(0, uv);
  button->SetNormalTexCoords(uv);
  Texel(1, uv);
  button->SetPressedTexCoords(uv);

  auto* check = Add<CGUI_CheckBox>(&window, 25, 5, 34, 14);
  Texel(3, uv);
  check->SetNormalTexCoords(uv);
  Texel(2, uv);
  check->SetPressedTexCoords(uv);
  // Checked makes the box show its pressed picture, so the probe at (29, 9) expects blue and not
  // white.
  check->SetChecked(1);

  auto* slider = Add<CGUI_VSlider>(&window, 40, 5, 45, 40);
  slider->SetPartsPicture(strip);
  Texel(3, uv);
  slider->GetTrack()->SetTexCoords(uv);
  // The white texel multiplied by this colour gives the colour itself, so the track can be checked
  // as plain grey at y = 8, above the thumb.
  slider->GetTrack()->SetColour(0xff808080);
  Texel(0, uv);
  slider->GetThumb()->SetTexCoords(uv);
  slider->SetMax(10, 0);
  slider->SetPos(5, 0);  // thumb 17..28

  auto* progress = Add<CGUI_HProgressBar>(&window, 5, 30, 34, 37);
  Texel(3, uv);
  progress->SetTexCoords(uv);
  progress->SetColour(0xff000080);
  progress->GetFill()->SetPicture(strip, nullptr);
  Texel(3, uv);
  progress->GetFill()->SetTexCoords(uv);
  progress->SetFillColour(kGreen);
  progress->SetMax(10);
  // The bar is 30 pixels wide and 5 of 10 fills half, 15 pixels. The probe at x = 10 is in the
  // fill, and the one at x = 28 shows the bar's own colour.
  progress->SetValue(5);  // fill 5..19

  std::vector<D3DCOLOR> pixels = Picture(&window);
  Expect(pixels, 12, 9, kRed);
  Expect(pixels, 29, 9, kBlue);
  Expect(pixels, 42, 8, 0xff808080);
  Expect(pixels, 42, 22, kRed);
  Expect(pixels, 10, 33, kGreen);
  Expect(pixels, 28, 33, 0xff000080);
  Expect(pixels, 50, 50, 0xff000000);
  // The outline runs along the window's edges.
  bool edge = false;
  // Three columns around the edge at x = 2 are accepted, as a line may land a pixel to either
  // side.
  for (int x = 1; x <= 3; ++x) edge = edge || (pixels[30 * 64 + x] | 0xff000000) == 0xffffff00;
  EXPECT_TRUE(edge);

  button->InputLButtonDown(10, 9);
  pixels = Picture(&window);
  Expect(pixels, 12, 9, kGreen);
  // The button is still held down, so the green texel stays and only the colour changes; half grey
  // times full green gives 0x80 in green.
  button->SetEnabled(0);
  pixels = Picture(&window);
  Expect(pixels, 12, 9, 0xff008000);  // grey colour x green texel
}

TEST_F(GuiGLTest, TextAreaAndShadowedNameTagShowTheirTextures) {
  // Declared before the widget tree that uses it, so it is destroyed after the tree.
  CGUI_TextContext context;
  ASSERT_TRUE(context.CreateSpaces(&renderer, nullptr));
  context.SetFonts(platform::text::CreateFont("Arial", 12, 400, false, 0), nullptr, nullptr);
  ASSERT_NE(context.MainFont(), nullptr);
  dir.Write("gui.ush", "blend srcalpha invsrcalpha\r\nzenable false\r\ncull none\r\n");
  CBRG_UserShader* shader = renderer.UserShaderCache().Acquire("gui.ush");
  ASSERT_NE(shader, nullptr);
  CGUI_Widget root;
  root.SetGroup(1);
  auto* area = static_cast<CGUI_TextArea*>(root.AddChild(std::make_unique<CGUI_TextArea>()));
  area->Setup(&renderer, MakeQuad(2, 2, 61, 29));
  CGUI_TextBox* text = area->GetTextBox();
  text->SetTextContext(&context);
  text->SetFont(context.MainFont());
  text->SetFontHeight(12);
  text->SetPicture(context.Space(1), nullptr);
  // The area is 60 pixels wide and 28 high, so its corners are 59 and 27 texels apart, and 1.0
  // stands for texel 511. Drawing one texel per pixel keeps the glyphs sharp enough to count by
  // colour.
  const float areaUv[8] = {0, 0, 59 / 511.0f, 0, 59 / 511.0f, 27 / 511.0f, 0, 27 / 511.0f};
  text->SetTexCoords(areaUv);
  text->SetColour(0xff000080);
  text->SetMaxLines(20);
  text->InsertText(u"HHHH HHHH HHHH", 14, 0);

  auto* tag = static_cast<CGUI_TextBox*>(root.AddChild(std::make_unique<CGUI_TextBox>()));
  tag->Setup(&renderer, MakeQuad(2, 40, 61, 55));
  tag->SetTextContext(&context);
  tag->SetFont(context.MainFont());
  tag->SetFontHeight(12);
  tag->SetPicture(context.Space(4), nullptr);
  // The tag reads its own part of the texture from texel (255, 20): 314 - 255 = 59 and 35 - 20 =
  // 15 match the size of its quad, again one texel per pixel.
  const float tagUv[8] = {255 / 511.0f, 20 / 511.0f, 314 / 511.0f, 20 / 511.0f, 314 / 511.0f, 35 / 511.0f,
                          255 / 511.0f, 35 / 511.0f};
  tag->SetTexCoords(tagUv);
  // Zero alpha makes the background vanish under the source-alpha blend, leaving only the glyphs
  // and their shadow.
  tag->SetColour(0);
  tag->SetShadow(1);
  tag->SetEditable(0);
  tag->SetMaxLines(1);
  tag->InsertText(u"HHHHHH", 6, 0);
  root.SetUserShader(shader);

  renderer.BeginFrame(0xff404040, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  root.Draw(nullptr);
  renderer.EndFrame(0.0f);
  const std::vector<D3DCOLOR> pixels = platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
  // Pixels are counted by colour instead of probed at fixed points, because where glyph strokes
  // fall depends on the font. The limits sit well below the areas: 60 x 28 = 1680 pixels for the
  // text area and 60 x 16 = 960 for the tag.
  int white = 0, blue = 0, tagWhite = 0, tagShadow = 0, tagBackdrop = 0;
  for (int y = 2; y <= 29; ++y)
    for (int x = 2; x <= 61; ++x) {
      const D3DCOLOR c = pixels[static_cast<size_t>(y) * 64 + x] | 0xff000000;
      // Each comparison adds 0 or 1. The wider tolerance of 20 also takes in pixels slightly off
      // pure white.
      white += platform::gfx::test::ColorDistance(c, kWhite) <= 20;
      blue += platform::gfx::test::ColorDistance(c, 0xff000088) <= 20;
    }
  for (int y = 40; y <= 55; ++y)
    for (int x = 2; x <= 61; ++x) {
      const D3DCOLOR c = pixels[static_cast<size_t>(y) * 64 + x] | 0xff000000;
      tagWhite += platform::gfx::test::ColorDistance(c, kWhite) <= 20;
      tagShadow += platform::gfx::test::ColorDistance(c, 0xff000000) <= 20;
      tagBackdrop += platform::gfx::test::ColorDistance(c, 0xff404040) <= 3;
    }
  EXPECT_GT(white, 40);
  EXPECT_GT(blue, 800);
  EXPECT_GT(tagWhite, 20);
  EXPECT_GT(tagShadow, 10);  // the shadow is opaque near-black
  EXPECT_GT(tagBackdrop, 500);  // colour 0: the backdrop shows through
  // Gives back the reference taken by Acquire, once the last frame that uses the shader is drawn.
  renderer.UserShaderCache().Release(shader);
}

// Fills a texture with green, then writes red to all of it under a lock of one corner. Only the
// locked corner may turn red on screen, which shows that the upload follows the rectangle.
TEST_F(GuiGLTest, UnlockingARectangleUploadsOnlyThatRectangle) {
  Texture* texture = nullptr;
  ASSERT_EQ(renderer.GetDevice()->CreateTexture(8, 8, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Each 16-bit texel holds four bits per channel, alpha first, so 0xF0F0 is opaque green and
  // 0xFF00 below is opaque red. Rows are stepped by Pitch, which may be larger than 8 texels.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xF0F0;
  texture->UnlockRect(0);
  // Lock the top-left 4 x 4; write inside it and, behind the lock's back, outside it.
  const platform::RECT rect{0, 0, 4, 4};
  ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
  // The rectangle starts at (0, 0), so pBits is also the texture's first texel and this loop
  // covers the same 8 x 8 texels as the first one.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF00;
  texture->UnlockRect(0);
  // A record filled in by hand lets the panels draw a texture that did not come from the texture
  // manager. They are given its address, so it must live until the last Draw.
  TextureRecord record;
  record.texture = texture;
  record.flags = TextureRecord::k2D;
  CGUI_Panel left, right;
  left.Setup(&renderer, MakeQuad(0, 0, 31, 63));
  right.Setup(&renderer, MakeQuad(32, 0, 63, 63));
  // A quarter of 8 texels is 2, so the left panel shows texels 0 and 1, inside the locked 4 x 4,
  // and the right one shows 6 and 7, well outside it. The gap keeps filtering from mixing the two
  // colours.
  const float leftUv[8] = {0.0f, 0.0f, 0.25f, 0.0f, 0.25f, 0.25f, 0.0f, 0.25f};
  const float rightUv[8] = {0.75f, 0.75f, 1.0f, 0.75f, 1.0f, 1.0f, 0.75f, 1.0f};
  left.SetTexCoords(leftUv);
  right.SetTexCoords(rightUv);
  left.SetPicture(&record, nullptr);
  right.SetPicture(&record, nullptr);
  CGUI_Widget root;
  root.SetGroup(1);
  renderer.BeginFrame(0xff000000, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  left.Draw(nullptr);
  right.Draw(nullptr);
  renderer.EndFrame(0.0f);
  const std::vector<D3DCOLOR> pixels = platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
  Expect(pixels, 10, 10, kRed);
  Expect(pixels, 50, 50, kGreen);
  // Drops the reference that CreateTexture returned, after the frame has been drawn and read back.
  texture->Release();
}

}  // namespace
}  // namespace hx::test

namespace hx::test {
namespace {

// A written project attached to a manager and drawn by Render: the picture-list panel, a
// text area's text, the tooltip with its frame and the cursor window.
TEST_F(GuiGLTest, WrittenProjectDrawsThroughTheManager) {
  // The test clock is set up before the manager, so the tooltip delay runs on time the test
  // controls and no real waiting is needed.
  GuiTestClock clock(50000);
  dir.Write("gui.ush", "blend srcalpha invsrcalpha\r\nzenable false\r\ncull none\r\n");
  // The manager's browse shader is checked below, so this file must be there before the project is
  // attached.
  dir.Write("Browse.ush", "blend srcalpha invsrcalpha\r\nzenable false\r\ncull none\r\n");
  CBRG_UserShader* shader = renderer.UserShaderCache().Acquire("gui.ush");
  ASSERT_NE(shader, nullptr);
  hx::data::UiProject p;
  p.list1 = {"strip.tga"};
  hx::data::UiRecord panel = hx::data::UiRecord::Tag(0);
  panel.header.id = 1;
  panel.header.source = 0;
  panel.header.Rect(2, 2, 29, 19);
  Texel(0, panel.uv);
  hx::data::UiRecord area = hx::data::UiRecord::Tag(10);
  area.header.id = 2;
  area.header.Rect(2, 22, 61, 41);
  area.header.colour = 0xff000080;
  // The inner text starts with the area's id, rectangle and colour, and then gets its own picture
  // source and index. Copying any later would overwrite those two.
  area.textHeader = area.header;
  area.textHeader.source = 3;
  area.textHeader.picture = 1;
  // The rectangle spans 59 by 19 pixels, from (2, 22) to (61, 41), so these coordinates map one
  // texel to one pixel.
  const float areaUv[8] = {0, 0, 59 / 511.0f, 0, 59 / 511.0f, 19 / 511.0f, 0, 19 / 511.0f};
  std::copy(areaUv, areaUv + 8, area.text.uv);
  area.text.maxLines = 5;
  p.records = {hx::data::UiRecord::Tag(100), panel, area};
  const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
  dir.Write("ui.bin", bytes.data(), bytes.size());

  CGUI_Project project;
  ASSERT_EQ(project.Load((dir.Path() + "/ui.bin").c_str(), &renderer, shader, 1), 1);
  // The dynamic_cast also checks that the record with tag 10 was built as a text area; a different
  // widget type gives null and stops the test.
  auto* text = dynamic_cast<CGUI_TextArea*>(project.GetRoot()->FindById(2));
  ASSERT_NE(text, nullptr);
  text->InsertText(u"HHHH HHHH", 9, 0);
  project.GetRoot()->FindById(1)->SetTooltip(u"HH", 2);
  {
    // The inner scope destroys the manager before the project it is attached to and before the
    // shader is released.
    RecordingListener manager;
    manager.AttachProject(&project);
    ASSERT_NE(manager.GetBrowseShader(), nullptr);
    manager.SetCursorOffset(0, 0);
    // The point lies inside the panel, which covers (2, 2) to (29, 19). The move must come before
    // the clock advances, so that the two seconds count as resting on the panel.
    manager.OnMouseMove(6, 6);
    clock.Advance(2000);
    auto frame = [&] {
      renderer.BeginFrame(0xff404040, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
      manager.Render();
      renderer.EndFrame(0.0f);
      return platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
    };
    // The first frame is drawn for its effect on the tooltip and its pixels are dropped; the
    // checks use the second frame.
    frame();  // the panel's tooltip step takes the box
    ASSERT_EQ(manager.GetTooltipOwner(), project.GetRoot()->FindById(1));
    // The cursor window (untextured, white) is moved away from the panel's probe point.
    manager.GetCursorWindow()->MoveTo(40, 44);
    // Hidden so that it cannot cover any of the points probed below.
    manager.GetDragWindow()->SetVisible(0);
    const std::vector<D3DCOLOR> pixels = frame();
    Expect(pixels, 25, 4, kRed);          // list-1 picture texel 0
    Expect(pixels, 50, 55, 0xff000000);  // the cursor window (no picture: black) over the grey
    // This corner lies outside every widget, so it must keep the grey clear colour that the other
    // checks tell apart from drawn pixels.
    Expect(pixels, 62, 62, 0xff404040);
    int textWhite = 0;
    for (int y = 22; y <= 41; ++y)
      for (int x = 2; x <= 61; ++x)
        textWhite += platform::gfx::test::ColorDistance(pixels[static_cast<size_t>(y) * 64 + x] | 0xff000000, kWhite) <= 20;
    EXPECT_GT(textWhite, 20);
    // The tooltip box and its frame: strip 1 above the box is drawn, the box shows its text.
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    manager.GetTooltipBox()->GetRect(&bx, &by, &bw, &bh);
    // The next probe reads one row above the box and one column into it. These asserts stop the
    // test if the tooltip was placed where that probe would fall outside the picture.
    ASSERT_GE(by, 2);
    ASSERT_LE(bx + 4, 63);
    Expect(pixels, bx + 1, by - 1, 0xff000000);
    int tipWhite = 0;
    // The box may reach past the 64-pixel picture, so both loops are clamped to stay within the
    // pixel array.
    for (int y = by; y < std::min(by + bh, 64); ++y)
      for (int x = bx; x < std::min(bx + bw, 64); ++x)
        tipWhite += (pixels[static_cast<size_t>(y) * 64 + x] | 0xff000000) != 0xff404040;
    EXPECT_GT(tipWhite, 10);
  }
  renderer.UserShaderCache().Release(shader);
}

}  // namespace
}  // namespace hx::test
