// The web page control through the OpenGL device (headless llvmpipe): a local help page with
// a heading, text, a PNG image and a link, drawn into the control's texture and onto the
// screen; read-back pixels show the image and the text where the layout puts them, and
// scrolling moves the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Webform.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

class WebformGLTest : public GuiFixture {
 protected:
  void SetUp() override {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    ASSERT_EQ(StartGL(config), platform::S_OK) << LogText();
    // The page quad draws with stage shader 6: texture times diffuse, point sampled.
    std::string list;
    for (int i = 0; i < 8; ++i) {
      const std::string stage = i >= 6 ? "magfilter POINT minfilter POINT mipfilter NONE colorop MODULATE colorarg1 "
                                         "TEXTURE colorarg2 DIFFUSE alphaop SELECTARG1 alphaarg1 DIFFUSE"
                                       : "colorop SELECTARG1 colorarg1 DIFFUSE";
      list += dir.Write("s" + std::to_string(i) + ".shd", "name s" + std::to_string(i) + "\nstage ( " + stage + " )\n") + "\n";
    }
    ASSERT_EQ(renderer.LoadShaderInit(dir.Write("shader.shd", list).c_str()), platform::S_OK) << LogText();
    webform = CGUI_Webform::CreateInstance(nullptr, 1006, &renderer);
    ASSERT_NE(webform, nullptr);
    webform->SetRect(0, 0, 64, 64);
  }
  void TearDown() override { DeleteWebform(&webform); }
  std::vector<D3DCOLOR> Picture() {
    renderer.BeginFrame(0xff000000, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    webform->Render(nullptr);
    renderer.EndFrame(0.0f);
    platform::gfx::test::Scene scene(renderer.GetDevice());
    return scene.ReadBack();
  }
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)] | 0xff000000;
  }
  void Expect(const std::vector<D3DCOLOR>& pixels, int x, int y, D3DCOLOR expected) {
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_LE(platform::gfx::test::ColorDistance(At(pixels, x, y), expected), 3)
        << "pixel (" << x << ", " << y << ") is " << platform::gfx::test::ColorText(At(pixels, x, y));
  }

  CGUI_Webform* webform = nullptr;
};

TEST_F(WebformGLTest, HelpPageShowsImageAndTextAndScrolls) {
  std::vector<uint8_t> red;
  for (int i = 0; i < 16 * 16; ++i) red.insert(red.end(), {255, 0, 0});
  dir.Write("help/red.png", WritePng(16, 16, red, false));
  const std::string page = dir.Write(
      "help/page.html",
      "<html><body style=\"margin:0\"><h1 style=\"margin:0;height:16px;font-size:8px\">Help</h1>"
      "<img src=\"red.png\"><p style=\"margin:0;font-size:20px\"><a href=\"next.html\">MMMM</a></p>"
      "<p>Paragraph</p><div style=\"height:400px\"></div>"
      "<div style=\"background-color:#0000ff;height:10px\"></div></body></html>");
  webform->Go(page.c_str());
  std::vector<D3DCOLOR> pixels = Picture();
  Expect(pixels, 4, 20, 0xffff0000);   // the image under the heading
  Expect(pixels, 40, 20, 0xffffffff);  // page background beside it
  int dark = 0, blue = 0;              // heading text (black) and link text (blue) where laid out
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 40; ++x) dark += (At(pixels, x, y) & 0xffffff) < 0x404040;
  for (int y = 32; y < 56; ++y)
    for (int x = 0; x < 64; ++x) {
      const D3DCOLOR c = At(pixels, x, y);
      blue += (c & 0xff) > 0xc0 && ((c >> 16) & 0xff) < 0x40;
    }
  EXPECT_GT(dark, 5);
  EXPECT_GT(blue, 20);
  int32_t width = 0, height = 0;
  webform->GetScrollSize(&width, &height);
  EXPECT_GT(height, 16 + 16 + 400 + 10);
  webform->ScrollTo(0, height - 64);
  pixels = Picture();
  Expect(pixels, 10, 60, 0xff0000ff);  // the blue strip at the page's end
  Expect(pixels, 10, 20, 0xffffffff);
}

TEST_F(WebformGLTest, TypedTextAndTheCaretShowInTheFocusedTextField) {
  webform->Go(dir.Write("form.html",
                        "<html><body style=\"margin:0\"><input name=\"q\" style=\"width:60px;height:20px;"
                        "border:0;background-color:#ffffff\"></body></html>")
                  .c_str());
  auto darkIn = [](const std::vector<D3DCOLOR>& pixels, int x0, int x1) {
    int dark = 0;
    for (int y = 1; y < 16; ++y)
      for (int x = x0; x < x1; ++x) dark += (At(pixels, x, y) & 0xffffff) < 0x404040;
    return dark;
  };
  std::vector<D3DCOLOR> pixels = Picture();
  EXPECT_EQ(darkIn(pixels, 0, 60), 0);  // an empty field, no caret
  webform->ForwardMouseMessage(platform::WM_LBUTTONDOWN, 1, 10 | (8 << 16));
  webform->ForwardMouseMessage(platform::WM_LBUTTONUP, 0, 10 | (8 << 16));
  for (char16_t c : std::u16string(u"WW")) webform->InputChar(c);
  pixels = Picture();
  ASSERT_EQ(webform->IsCaretShown(), 1);
  const int caretX = static_cast<int>(webform->GetCaretQuad()[0].x);
  EXPECT_GT(darkIn(pixels, 0, caretX), 10);  // the typed text
  Expect(pixels, caretX, 6, 0xff000000);     // the caret behind it
  Expect(pixels, caretX + 1, 10, 0xff000000);
  EXPECT_EQ(darkIn(pixels, caretX + 3, 60), 0);
}

}  // namespace
}  // namespace hx::test
