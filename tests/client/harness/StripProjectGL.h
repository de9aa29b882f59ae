// A GL fixture whose interface project draws from the colour strip (StripTexels.h): the headless
// GL device, the strip texture and the interface shader, the project written and loaded, and
// frames of the 64 x 64 target read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gui/Project.h"
#include "renderer/Renderer.h"
#include "renderer/UserShaderCache.h"
#include "tests/client/harness/StripTexels.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tools/writers/DataWriters.h"

namespace hx::test {

class StripProjectGLFixture : public GuiFixture {
 public:
  using D3DCOLOR = platform::gfx::D3DCOLOR;
  // The strip's texels.
  static constexpr D3DCOLOR kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

 protected:

  // The device, the strip of `texels` and the interface shader.
  void StartStrip(const std::vector<D3DCOLOR>& texels = {kRed, kGreen, kBlue, kWhite}) {
    ASSERT_NO_FATAL_FAILURE(StartGuiOnGL());
    dir.Write("strip.tga", WriteTgaRow(texels));
    dir.Write("gui.ush", "blend srcalpha invsrcalpha\r\nzenable false\r\ncull none\r\n");
    shader = renderer.UserShaderCache().Acquire("gui.ush");
    ASSERT_NE(shader, nullptr);
  }
  // `p`, its first texture list the strip, written and loaded into `project`.
  void LoadProject(hx::data::UiProject p) {
    p.list1 = {"strip.tga"};
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
    dir.Write("ui.bin", bytes.data(), bytes.size());
    ASSERT_EQ(project.Load((dir.Path() + "/ui.bin").c_str(), &renderer, shader, 1), 1);
  }
  void TearDown() override {
    if (shader) renderer.UserShaderCache().Release(shader);
    shader = nullptr;
    GuiFixture::TearDown();
  }
  // One frame cleared to `back`, drawn by `draw`, read back.
  template <class Draw>
  std::vector<D3DCOLOR> DrawnFrame(D3DCOLOR back, Draw draw) {
    renderer.BeginFrame(back, platform::gfx::D3DCLEAR_TARGET | platform::gfx::D3DCLEAR_ZBUFFER);
    draw();
    renderer.EndFrame(0.0f);
    return platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
  }
  // A black text box `id` over x0, y0 - x1, y1 that draws its text into `textWidth` by
  // `textHeight` pixels from row `textTop` of the 512-pixel text space.
  static hx::data::UiRecord TextBox(int32_t id, float x0, float y0, float x1, float y1, float textTop,
                                    float textWidth, float textHeight) {
    hx::data::UiRecord box = hx::data::UiRecord::Tag(GUI_KIND_TEXTBOX);
    box.header.id = id;
    box.header.Rect(x0, y0, x1, y1);
    box.header.colour = 0xff000000;
    box.header.source = 3;
    box.header.picture = 1;
    const float u = textWidth / 511.0f, v0 = textTop / 511.0f, v1 = v0 + textHeight / 511.0f;
    const float uv[8] = {0, v0, u, v0, u, v1, 0, v1};
    std::copy(uv, uv + 8, box.text.uv);
    return box;
  }
  // The opaque colour at x, y of a read-back frame.
  static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) {
    return pixels[static_cast<size_t>(y) * 64 + x] | 0xff000000;
  }

  CBRG_UserShader* shader = nullptr;
  // Before the derived fixtures' members: the project outlives the game and its interface.
  CGUI_Project project;
};

}  // namespace hx::test
