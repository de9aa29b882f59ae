// The options window's control page drawn through the OpenGL device (headless llvmpipe): the
// game's setters store the settings, the page opens refreshed from them, and the read-back
// pixels show each slider's thumb at its stored value and the chosen buttons checked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/StripProjectGL.h"
#include "tests/client/harness/Harness.h"

using namespace platform::gfx;

namespace hx::test {
namespace {

constexpr D3DCOLOR kGrey = 0xff404040;

// Rows of the page: three sliders across the whole width, then the feedback buttons and the
// tool-tip buttons.
struct SliderRow {
  int32_t id, y, min, max;
};
constexpr SliderRow kSliders[3] = {{230, 2, 1, 20}, {231, 12, 0, 1000}, {232, 22, 1, 4}};
constexpr int32_t kFeedback[3] = {224, 222, 223};  // modes 0, 1, 2
constexpr int32_t kToolTips[2] = {225, 226};       // on, off

hx::data::UiRecord Record(uint32_t kind, int32_t id, float x0, float y0, float x1, float y1) {
  hx::data::UiRecord r = hx::data::UiRecord::Tag(kind);
  r.header.id = id;
  r.header.source = 0;
  r.header.Rect(x0, y0, x1, y1);
  return r;
}

struct ControlCase {
  const char* name;
  int32_t mouse, toolTipMs, camera, feedback, toolTips;
  bool reset;  // through the page's reset instead
  int32_t shownMouse;  // the slider's clamped value
};

class OptionsPageGLTest : public ::testing::WithParamInterface<ControlCase>, public StripProjectGLFixture {
 protected:
  OptionsPageGLTest() : services(h.Services()), game(&services, &steps) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartStrip());
    hx::data::UiProject p;
    // Horizontal scroll bars: arrows white, thumb blue, track red, all from the strip.
    for (int s = 6; s <= 9; ++s) Texel(3, p.styles[s].uv);
    Texel(2, p.styles[10].uv);
    Texel(0, p.styles[11].uv);
    p.records.push_back(hx::data::UiRecord::Tag(100));
    hx::data::UiRecord window = Record(GUI_KIND_PANEL, 211, 0, 56, 64, 64);
    Texel(3, window.uv);
    p.records.push_back(window);
    for (const SliderRow& s : kSliders)
      p.records.push_back(Record(GUI_KIND_HSCROLLBAR, s.id, 0, static_cast<float>(s.y), 64, static_cast<float>(s.y + 8)));
    auto box = [&](int32_t id, float x, float y) {
      hx::data::UiRecord b = Record(GUI_KIND_CHECKBOX, id, x, y, x + 12, y + 8);
      Texel(0, b.uv);
      Texel(1, b.uv2);
      p.records.push_back(b);
    };
    for (int i = 0; i < 3; ++i) box(kFeedback[i], 2.0f + 20.0f * static_cast<float>(i), 34);
    for (int i = 0; i < 2; ++i) box(kToolTips[i], 2.0f + 20.0f * static_cast<float>(i), 45);
    ASSERT_NO_FATAL_FAILURE(LoadProject(std::move(p)));
    game.UIEvent().AttachProject(&project);
    game.UIEvent().ResetGameUI();  // slider ranges and start values, windows closed
  }
  void TearDown() override {
    game.UIEvent().AttachProject(nullptr);
    StripProjectGLFixture::TearDown();
  }
  std::vector<D3DCOLOR> Frame() {
    return DrawnFrame(kGrey, [this] { project.GetRoot()->Draw(nullptr); });
  }
  static bool Near(D3DCOLOR a, D3DCOLOR b) { return platform::gfx::test::ColorDistance(a, b) <= 8; }
  // The first blue column of a row: the thumb's left edge, -1 when none.
  static int ThumbStart(const std::vector<D3DCOLOR>& pixels, int y) {
    for (int x = 0; x < 64; ++x)
      if (Near(At(pixels, x, y), kBlue)) return x;
    return -1;
  }

  GameHarness h{false};
  RecordingSteps steps;
  GameServices services;
  CHXO_Game game;
};

TEST_P(OptionsPageGLTest, ControlPageShowsSlidersAndChecksAtTheStoredSettings) {
  const ControlCase& c = GetParam();
  if (c.reset) {
    game.SetMouseSpeed(3);
    game.SetToolTipSpeed(900);
    game.SetCameraTurnSpeed(4);
    game.SetFeedbackMode(0);
    game.SetToolTipEnabled(0);
    game.ResetControlOptions();
  } else {
    game.SetMouseSpeed(c.mouse);
    game.SetToolTipSpeed(c.toolTipMs);
    game.SetCameraTurnSpeed(c.camera);
    game.SetFeedbackMode(c.feedback);
    game.SetToolTipEnabled(c.toolTips);
  }
  // Closed: the window's strip is the clear colour.
  std::vector<D3DCOLOR> pixels = Frame();
  ASSERT_EQ(pixels.size(), 64u * 64u);
  EXPECT_TRUE(Near(At(pixels, 32, 60), kGrey)) << platform::gfx::test::ColorText(At(pixels, 32, 60));

  game.UIEvent().OpenOptionsPage(2);
  pixels = Frame();
  EXPECT_TRUE(Near(At(pixels, 32, 60), kWhite)) << platform::gfx::test::ColorText(At(pixels, 32, 60));
  const int32_t values[3] = {c.shownMouse, c.toolTipMs, c.camera};
  for (int i = 0; i < 3; ++i) {
    const SliderRow& s = kSliders[i];
    // Arrows 16 pixels each end, a 12-pixel thumb: 22 pixels of travel over the range.
    const int expected = 15 + (values[i] - s.min) * 22 / (s.max - s.min);
    const int start = ThumbStart(pixels, s.y + 4);
    EXPECT_NEAR(start, expected, 1) << "slider " << s.id << " value " << values[i];
    EXPECT_TRUE(Near(At(pixels, 20, s.y + 4), start <= 20 ? kBlue : kRed));
  }
  for (int i = 0; i < 3; ++i) {
    const D3DCOLOR pixel = At(pixels, 8 + 20 * i, 38);
    EXPECT_TRUE(Near(pixel, i == c.feedback ? kGreen : kRed))
        << "feedback box " << kFeedback[i] << " " << platform::gfx::test::ColorText(pixel);
  }
  for (int i = 0; i < 2; ++i) {
    const D3DCOLOR pixel = At(pixels, 8 + 20 * i, 49);
    EXPECT_TRUE(Near(pixel, (i == 0) == (c.toolTips != 0) ? kGreen : kRed))
        << "tool-tip box " << kToolTips[i] << " " << platform::gfx::test::ColorText(pixel);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, OptionsPageGLTest,
                         ::testing::Values(ControlCase{"highest", 20, 1000, 4, 1, 0, false, 20},
                                           ControlCase{"lowest", 1, 0, 1, 0, 1, false, 1},
                                           ControlCase{"mouse25ShowsTwenty", 25, 500, 3, 2, 1, false, 20},
                                           ControlCase{"reset", 10, 250, 2, 2, 1, true, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hx::test
