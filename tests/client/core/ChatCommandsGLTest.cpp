// Slash-command replies and the chat list through the OpenGL device (headless llvmpipe): the
// interpreter's replies land in the system-message list in magenta, and "/channel" refills the
// chat list from the chat line queue in the lines' colours; checked by read-back pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/core/Game.h"
#include "client/ui/UIEvent.h"
#include "gui/Project.h"
#include "gui/TextArea.h"
#include "gui/Window.h"
#include "renderer/Renderer.h"
#include "renderer/UserShaderCache.h"
#include "tests/client/core/GameStepsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/platform/gfx/GLTestScene.h"
#include "tools/writers/DataWriters.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kWhite = 0xffffffff, kMagenta = 0xffff00ff, kGreen = 0xff00ff00;
constexpr uint32_t kSystemList = 68, kChatList = 78;

class ChatCommandsGLTest : public GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartGuiOnGL());
    dir.Write("strip.tga", WriteTgaRow({kWhite, kWhite, kWhite, kWhite}));
    dir.Write("gui.ush", "blend srcalpha invsrcalpha\r\nzenable false\r\ncull none\r\n");
    shader = renderer.UserShaderCache().Acquire("gui.ush");
    ASSERT_NE(shader, nullptr);

    hx::data::UiProject p;
    p.list1 = {"strip.tga"};
    p.records = {hx::data::UiRecord::Tag(100), Area(kSystemList, 2, 2, 61, 21), Area(kChatList, 2, 34, 61, 53)};
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
    dir.Write("ui.bin", bytes.data(), bytes.size());
    ASSERT_EQ(project.Load((dir.Path() + "/ui.bin").c_str(), &renderer, shader, 1), 1);
    ui.AttachProject(&project);
    ui.SetTickInterval(50);  // as the game runs it
    // The cursor window sits in the corner, away from both lists.
    ui.GetCursorWindow()->MoveTo(62, 62);
    ui.GetDragWindow()->SetVisible(0);

    services = h.Services();
    services.ui = &ui;
    game = std::make_unique<CHXO_Game>(&services, &steps);
    game->SetInWorld(1);
    game->Data().m_dwOwnCharId = 1;
    game->Data().m_Config.windowOpen[0] = 0;
  }
  void TearDown() override {
    game.reset();
    ui.AttachProject(nullptr);
    GuiFixture::TearDown();
  }
  static hx::data::UiRecord Area(uint32_t id, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    hx::data::UiRecord area = hx::data::UiRecord::Tag(10);
    area.header.id = id;
    area.header.Rect(x0, y0, x1, y1);
    area.header.colour = 0xff000000;
    area.textHeader = area.header;
    area.textHeader.source = 3;
    area.textHeader.picture = 1;
    // Each list has its own rows of the text texture space.
    const float w = static_cast<float>(x1 - x0) / 511.0f, top = static_cast<float>(y0) / 511.0f,
                bottom = static_cast<float>(y1) / 511.0f;
    const float uv[8] = {0, top, w, top, w, bottom, 0, bottom};
    std::copy(uv, uv + 8, area.text.uv);
    area.text.maxLines = 5;
    return area;
  }
  void Type(const std::u16string& line) { game->PreprocessChatCommand(line.data(), static_cast<int32_t>(line.size())); }
  std::vector<D3DCOLOR> Frame() {
    h.Clock().Advance(1000);  // the text canvases redraw on the next tick
    renderer.BeginFrame(0xff000000, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    ui.Render();
    renderer.EndFrame(0.0f);
    return platform::gfx::test::Scene(renderer.GetDevice()).ReadBack();
  }
  // Pixels of the colour's hue inside the rows y0..y1: its full channels above 0x60, its empty
  // ones below 0x40 (glyph edges are blended into the black background).
  static int Count(const std::vector<D3DCOLOR>& pixels, int y0, int y1, D3DCOLOR colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < 64; ++x) {
        const D3DCOLOR c = pixels[static_cast<size_t>(y) * 64 + x];
        bool match = true;
        for (int shift : {16, 8, 0}) {
          const uint32_t want = (colour >> shift) & 0xFF, got = (c >> shift) & 0xFF;
          match = match && (want ? got > 0x60 : got < 0x40);
        }
        n += match;
      }
    return n;
  }

  CBRG_UserShader* shader = nullptr;
  CGUI_Project project;
  CHXO_UIEvent ui;
  GameHarness h{false};
  GameServices services;
  RecordingSteps steps;
  std::unique_ptr<CHXO_Game> game;
};

TEST_F(ChatCommandsGLTest, RepliesShowInMagentaInTheSystemList) {
  std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  EXPECT_EQ(Count(pixels, 0, 63, kMagenta), 0);
  Type(u"/nosuchword");
  auto* area = dynamic_cast<CGUI_TextArea*>(project.GetRoot()->FindById(kSystemList));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetText(), u"T147");
  pixels = Frame();
  EXPECT_GT(Count(pixels, 2, 21, kMagenta), 10);
  EXPECT_EQ(Count(pixels, 34, 53, kMagenta), 0);
  EXPECT_EQ(Count(pixels, 2, 21, kWhite), 0);
}

TEST_F(ChatCommandsGLTest, ChannelRefillsTheChatListFromTheQueue) {
  game->Data().m_ChatFilters[0] = 1;
  game->Data().m_ChatFilters[3] = 8;
  game->ChatQueue().Push(u"HHHH HHHH", 9, 1, u"Al: ", 4, kGreen);
  game->ChatQueue().Push(u"HHHH", 4, 8, u"Bo: ", 4, kMagenta);
  std::vector<D3DCOLOR> pixels = Frame();
  EXPECT_EQ(Count(pixels, 34, 53, kGreen), 0);
  Type(u"/channel gen");
  pixels = Frame();
  EXPECT_GT(Count(pixels, 34, 53, kGreen), 10);
  EXPECT_EQ(Count(pixels, 34, 53, kMagenta), 0);
  Type(u"/chn party");
  pixels = Frame();
  EXPECT_EQ(Count(pixels, 34, 53, kGreen), 0);
  EXPECT_GT(Count(pixels, 34, 53, kMagenta), 5);
}

}  // namespace
}  // namespace hx::test
