// A game whose interface is an in-game project of text areas drawn through the OpenGL device
// (headless llvmpipe) into a 64 x 64 target, with read-back pixel counts by colour.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "gui/TextArea.h"
#include "gui/Window.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/StripProjectGL.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"

namespace hx::test {

class TextAreasGLFixture : public StripProjectGLFixture {
 protected:
  struct AreaRect {
    uint32_t id;
    int32_t x0, y0, x1, y1;
  };

  // The device, a project of the text areas attached to the listener, and the game on it.
  void StartWithAreas(const std::vector<AreaRect>& areas) {
    ASSERT_NO_FATAL_FAILURE(StartStrip({kWhite, kWhite, kWhite, kWhite}));
    hx::data::UiProject p;
    p.records = {hx::data::UiRecord::Tag(100)};
    for (const AreaRect& a : areas) p.records.push_back(Area(a));
    ASSERT_NO_FATAL_FAILURE(LoadProject(std::move(p)));
    ui.AttachProject(&project);
    ui.SetTickInterval(50);  // as the game runs it
    // The cursor window sits in the corner, away from the areas.
    ui.GetCursorWindow()->MoveTo(62, 62);
    ui.GetDragWindow()->SetVisible(0);

    services = h.Services();
    services.ui = &ui;
    game = std::make_unique<CHXO_Game>(&services, &steps);
    EnterWorld(*game, 1);
  }
  void TearDown() override {
    game.reset();
    ui.AttachProject(nullptr);
    StripProjectGLFixture::TearDown();
  }
  static hx::data::UiRecord Area(const AreaRect& a) {
    hx::data::UiRecord area = hx::data::UiRecord::Tag(10);
    area.header.id = a.id;
    area.header.Rect(a.x0, a.y0, a.x1, a.y1);
    area.header.colour = 0xff000000;
    area.textHeader = area.header;
    area.textHeader.source = 3;
    area.textHeader.picture = 1;
    // Each area has its own rows of the text texture space.
    const float w = static_cast<float>(a.x1 - a.x0) / 511.0f, top = static_cast<float>(a.y0) / 511.0f,
                bottom = static_cast<float>(a.y1) / 511.0f;
    const float uv[8] = {0, top, w, top, w, bottom, 0, bottom};
    std::copy(uv, uv + 8, area.text.uv);
    area.text.maxLines = 5;
    return area;
  }
  std::vector<platform::gfx::D3DCOLOR> Frame() {
    h.Clock().Advance(1000);  // the text canvases redraw on the next tick
    return DrawnFrame(0xff000000, [this] { ui.Render(); });
  }
  // Pixels of the colour's hue inside the rows y0..y1: its full channels above 0x60, its empty
  // ones below 0x40 (glyph edges are blended into the black background).
  static int Count(const std::vector<platform::gfx::D3DCOLOR>& pixels, int y0, int y1, platform::gfx::D3DCOLOR colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < 64; ++x) {
        const platform::gfx::D3DCOLOR c = pixels[static_cast<size_t>(y) * 64 + x];
        bool match = true;
        for (int shift : {16, 8, 0}) {
          const uint32_t want = (colour >> shift) & 0xFF, got = (c >> shift) & 0xFF;
          match = match && (want ? got > 0x60 : got < 0x40);
        }
        n += match;
      }
    return n;
  }
  std::u16string AreaText(uint32_t id) {
    auto* area = dynamic_cast<CGUI_TextArea*>(project.GetRoot()->FindById(id));
    return area ? area->GetText() : u"<none>";
  }

  CHXO_UIEvent ui;
  GameHarness h{false};
  GameServices services;
  RecordingSteps steps;
  std::unique_ptr<CHXO_Game> game;
};

}  // namespace hx::test
