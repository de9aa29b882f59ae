// A hot-bar slot flashed by the server's window command, drawn through the OpenGL device
// (headless llvmpipe) on an injected clock: the flash colour in the first half of each second,
// the slot's own colour in the second half, and the own colour for good once stopped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/UIEvent.h"
#include "gui/Project.h"
#include "renderer/Renderer.h"
#include "tests/client/ui/UIEventTestSupport.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tools/writers/DataWriters.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kWhite = 0xffffffff, kGreen = 0xff00ff00, kBlack = 0xff000000;

class HotbarFlashGLTest : public GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartGuiOnGL());
    dir.Write("white.tga", WriteTgaRow({kWhite, kWhite, kWhite, kWhite}));

    hx::data::UiProject p;
    p.list1 = {"white.tga"};
    hx::data::UiRecord slot = hx::data::UiRecord::Tag(0);
    slot.header.id = 24;  // the first hot-bar slot
    slot.header.source = 0;
    slot.header.Rect(2, 2, 29, 19);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    std::copy(uv, uv + 8, slot.uv);
    p.records = {hx::data::UiRecord::Tag(100), slot};
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
    ASSERT_EQ(project.LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0), 1);
    ui = std::make_unique<CHXO_UIEvent>();
    ui->SetGame(&game);
    ui->AttachProject(&project);
    ui->SetScreenId(SCREEN_IN_GAME);
  }
  void TearDown() override {
    ui.reset();
    GuiFixture::TearDown();
  }
  D3DCOLOR SlotPixel() {
    renderer.BeginFrame(kBlack, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    project.GetRoot()->Draw(nullptr);
    renderer.EndFrame(0.0f);
    const std::vector<D3DCOLOR> pixels = platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
    return pixels.size() == 64u * 64u ? (pixels[10 * 64 + 10] | 0xff000000) : 0;
  }
  static bool Near(D3DCOLOR a, D3DCOLOR b) { return platform::gfx::test::ColorDistance(a, b) <= 3; }

  GuiTestClock clock{50000};
  RecordingUIGame game;
  CGUI_Project project;
  std::unique_ptr<CHXO_UIEvent> ui;
};

TEST_F(HotbarFlashGLTest, ServerCommandFlashesSlotOnTicksAndStopRestoresIt) {
  EXPECT_TRUE(Near(SlotPixel(), kWhite));
  ui->ExecuteUICommand(2, 1, 2, kGreen);  // group 2 (hot bar), kind 1 (slot 24), flash
  EXPECT_TRUE(Near(SlotPixel(), kGreen)) << platform::gfx::test::ColorText(SlotPixel());
  clock.Advance(600);  // second half of the second: the slot's own colour
  EXPECT_TRUE(Near(SlotPixel(), kWhite)) << platform::gfx::test::ColorText(SlotPixel());
  clock.Advance(400);
  EXPECT_TRUE(Near(SlotPixel(), kGreen));
  ui->ExecuteUICommand(2, 11, 3, 0);  // kind 11 names the same slot: stop
  EXPECT_TRUE(Near(SlotPixel(), kWhite));
  clock.Advance(1000);
  EXPECT_TRUE(Near(SlotPixel(), kWhite));
  EXPECT_EQ(ui->GetActiveFlashCount(), 0);
}

}  // namespace
}  // namespace hx::test
