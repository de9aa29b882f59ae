// Scroll bars, sliders and progress bars: thumb layout, arrows, track clicks, drags, short
// bars, extreme ranges and the fill of progress bars.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "gui/Button.h"
#include "gui/Panel.h"
#include "gui/ProgressBar.h"
#include "gui/RangeBar.h"
#include "tests/gui/GuiTestSupport.h"

namespace hx::test {
namespace {

class RangeBarTest : public ::testing::Test {
 protected:
  // The fixture owns the bar, and the returned pointer is good until the test ends. The listener
  // is attached before the limits are set, but the 0 passed to SetMin, SetMax and SetPos keeps
  // them from sending events.
  template <class T>
  T* Make(float x0, float y0, float x1, float y1, int32_t min, int32_t max) {
    auto bar = std::make_unique<T>();
    bar->SetId(9);
    bar->Setup(nullptr, MakeQuad(x0, y0, x1, y1));
    bar->SetListener(&listener);
    bar->SetMin(min, 0);
    bar->SetMax(max, 0);
    T* raw = bar.get();
    m_Bars.push_back(std::move(bar));
    return raw;
  }
  std::vector<int32_t> Positions() const {
    std::vector<int32_t> p;
    for (const GuiEventRecord& e : listener.events)
      if (e.code == GUI_EV_SCROLLED || e.code == GUI_EV_SLIDERMOVED) p.push_back(e.a);
    return p;
  }
  static float ThumbTop(CGUI_RangeBar* bar) { return bar->GetThumb()->GetQuad().v[0].y; }
  static void Click(CGUI_Widget* bar, int32_t x, int32_t y) {
    bar->InputLButtonDown(x, y);
    bar->InputLButtonUp(x, y);
  }

  std::vector<std::unique_ptr<CGUI_Widget>> m_Bars;
  RecordingListener listener;
};

// The thumb is 12 rows long and starts 15 rows into the bar, with 15 rows kept at the far end too.
// That leaves 57 - 42 = 15 rows of travel, or 3 for each of the 5 steps, so the thumb top is 115 +
// 3 * position.
TEST_F(RangeBarTest, ThumbOfA57PixelBarSteps3PixelsPerPosition) {
  CGUI_VScrollBar* bar = Make<CGUI_VScrollBar>(0, 100, 15, 156, 0, 5);
  EXPECT_FLOAT_EQ(bar->Unit(), 3.0f);
  EXPECT_EQ(ThumbTop(bar), 115.0f);
  bar->SetPos(5, 0);
  EXPECT_EQ(ThumbTop(bar), 130.0f);
  EXPECT_EQ(bar->GetThumb()->GetQuad().v[3].y, 141.0f);
  EXPECT_TRUE(listener.events.empty());
  // Parts: arrows are 16 rows, the track the whole bar.
  EXPECT_EQ(bar->GetLowArrow()->GetQuad().v[3].y, 115.0f);
  EXPECT_EQ(bar->GetHighArrow()->GetQuad().v[0].y, 141.0f);
  EXPECT_EQ(bar->GetTrack()->GetQuad().v[3].y, 156.0f);
}

TEST_F(RangeBarTest, ArrowsStepOnceAndTheDownArrowAtTheMaximumSendsNothing) {
  CGUI_VScrollBar* bar = Make<CGUI_VScrollBar>(0, 100, 15, 156, 0, 5);
  bar->SetPos(5, 0);
  Click(bar, 5, 150);
  EXPECT_TRUE(Positions().empty());
  EXPECT_EQ(bar->GetPos(), 5);
  Click(bar, 5, 105);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{4}));
  EXPECT_EQ(ThumbTop(bar), 127.0f);
}

// With equal limits the range is 0, so there is no step to divide the travel by and a click on the
// track must leave the position alone.
TEST_F(RangeBarTest, EqualLimitsHideTheThumbAndFreezeClicksAndDrags) {
  CGUI_VScrollBar* bar = Make<CGUI_VScrollBar>(0, 100, 15, 156, 0, 5);
  bar->SetMax(0, 0);
  EXPECT_EQ(bar->GetThumb()->IsVisible(), 0);
  Click(bar, 5, 130);
  EXPECT_EQ(bar->GetPos(), 0);
  // The arrow stores an unclamped position without notice.
  Click(bar, 5, 150);
  EXPECT_EQ(bar->GetPos(), 1);
  EXPECT_TRUE(Positions().empty());
}

TEST_F(RangeBarTest, DragsPastBothEndsSetTheLimitsOnceEach) {
  CGUI_VScrollBar* bar = Make<CGUI_VScrollBar>(0, 100, 15, 156, 0, 5);
  bar->SetPos(2, 0);  // thumb 121..132
  // The press is one row below the thumb top, and the drag keeps that distance. Each end is passed
  // by two moves but reported once, because a move that leaves the position unchanged sends
  // nothing.
  bar->InputLButtonDown(5, 122);
  EXPECT_EQ(bar->IsDragging(), 1);
  bar->InputMouseMove(5, 0);
  bar->InputMouseMove(5, -50);
  EXPECT_EQ(ThumbTop(bar), 115.0f);
  bar->InputMouseMove(5, 400);
  bar->InputMouseMove(5, 500);
  EXPECT_EQ(ThumbTop(bar), 130.0f);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{0, 5}));
  // Inside the track the thumb follows the cursor exactly and snaps to the nearest step.
  bar->InputMouseMove(5, 123);  // thumb top 122: c = 8, k = 2, rest 2 > 1.5
  EXPECT_EQ(ThumbTop(bar), 122.0f);
  EXPECT_EQ(bar->GetPos(), 3);
  // Releasing the button moves the thumb from under the cursor to the place of its position: 115 +
  // 3 * 3 = 124.
  bar->InputLButtonUp(5, 123);
  EXPECT_EQ(bar->IsDragging(), 0);
  EXPECT_EQ(ThumbTop(bar), 124.0f);
}

// The entries are filled by position, and bottom comes before top.
struct TrackClickCase {
  const char* name;
  float bottom;  // bar from y 0 (or 100) to bottom
  float top;
  int32_t min, max, pos;
  int32_t y;
  int32_t expected;
};

class TrackClickTest : public RangeBarTest, public ::testing::WithParamInterface<TrackClickCase> {};

TEST_P(TrackClickTest, SetsThePositionByTheClickRule) {
  const TrackClickCase& c = GetParam();
  CGUI_VScrollBar* bar = Make<CGUI_VScrollBar>(0, c.top, 15, c.bottom, c.min, c.max);
  bar->SetPos(c.pos, 0);
  bar->InputLButtonDown(5, c.y);
  EXPECT_EQ(bar->GetPos(), c.expected);
}

// Rows are counted from one at the start of the travel. In the first case the unit is 10 and row
// 50 is the 36th, so 36 / 10 gives step 3. If the step found is the current one, a click below
// goes one further. From position 2 with unit 30, row 40 gives step 0 and the result is 1; from
// position 1 that would not move the thumb, so it stays 0. With minimum 3, 16 / 3 gives 5, not 3 +
// 5.
INSTANTIATE_TEST_SUITE_P(
    Clicks, TrackClickTest,
    ::testing::ValuesIn(std::vector<TrackClickCase>{
        {"BelowTheThumb", 141, 0, 0, 10, 2, 50, 3},
        {"BelowAtCurrentStepGoesOneOn", 101, 0, 0, 2, 0, 30, 1},
        {"AboveWithinOneThumb", 156, 100, 0, 5, 2, 118, 1},
        {"AboveNearestStep", 156, 100, 0, 5, 3, 121, 2},
        {"AboveFarGoesOneOn", 101, 0, 0, 2, 2, 40, 1},
        {"AboveFarButCurrentStaysBelow", 101, 0, 0, 2, 1, 40, 0},
        {"CountedFromZeroNotFromMinimum", 156, 100, 3, 8, 3, 130, 5},
        {"ClampedToMaximum", 156, 100, 3, 8, 3, 138, 8},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The travel is what is left after 42 pixels for a scroll bar and 12 for a slider, so both lengths
// here leave none. SetPos still stores a position, but there is no step to turn a cursor row into
// one.
TEST_F(RangeBarTest, BarsWithoutATrackKeepTheThumbAtTheStartAndIgnoreInput) {
  CGUI_VScrollBar* bar = Make<CGUI_VScrollBar>(0, 0, 15, 41, 0, 5);  // 42 pixels
  EXPECT_EQ(bar->Unit(), 0.0f);
  bar->SetPos(4, 0);
  EXPECT_EQ(ThumbTop(bar), 15.0f);
  bar->InputLButtonDown(5, 20);
  bar->InputMouseMove(5, 30);
  bar->InputLButtonUp(5, 30);
  EXPECT_EQ(bar->GetPos(), 4);
  CGUI_VSlider* slider = Make<CGUI_VSlider>(0, 0, 15, 11, 0, 5);  // 12 pixels
  slider->SetPos(3, 0);
  slider->InputLButtonDown(5, 2);
  slider->InputMouseMove(5, 9);
  EXPECT_EQ(slider->GetPos(), 3);
  EXPECT_EQ(ThumbTop(slider), 0.0f);
}

// The range is 4294967295 steps, which does not fit int32, so the difference of the limits needs a
// wider type. The arrows must not step past the limits either, since INT_MAX + 1 and INT_MIN - 1
// overflow.
TEST_F(RangeBarTest, ExtremeRangesStayInsideTheTrack) {
  CGUI_VScrollBar* bar = Make<CGUI_VScrollBar>(0, 0, 15, 141, INT_MIN, INT_MAX);
  bar->SetPos(INT_MAX, 0);
  EXPECT_LE(ThumbTop(bar), 15.0f + 100.0f);
  EXPECT_GE(ThumbTop(bar), 15.0f + 99.0f);
  Click(bar, 5, 130);  // the down arrow at the maximum
  EXPECT_EQ(bar->GetPos(), INT_MAX);
  bar->SetPos(INT_MIN, 0);
  Click(bar, 5, 5);
  EXPECT_EQ(bar->GetPos(), INT_MIN);
  bar->InputLButtonDown(5, 60);  // 46 pixels into the track: a step count beyond int32, clamped
  EXPECT_GT(bar->GetPos(), 0);
  EXPECT_GE(ThumbTop(bar), 15.0f);
  EXPECT_LE(ThumbTop(bar), 115.0f);
}

TEST_F(RangeBarTest, HorizontalBarWorksAlongX) {
  CGUI_HScrollBar* bar = Make<CGUI_HScrollBar>(100, 0, 156, 15, 0, 5);
  bar->SetPos(5, 0);
  EXPECT_EQ(bar->GetThumb()->GetQuad().v[0].x, 130.0f);
  EXPECT_EQ(bar->GetLowArrow()->GetQuad().v[1].x, 115.0f);
  Click(bar, 105, 5);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{4}));
}

// A slider has no arrows, so its travel is 112 - 12 = 100. The thumb jumps to the step while it is
// dragged, here to 70 for position 7, whereas the thumb of a scroll bar follows the cursor until
// release.
TEST_F(RangeBarTest, SliderPlacesItsThumbAndDragsToTheNearestStep) {
  CGUI_VSlider* slider = Make<CGUI_VSlider>(0, 0, 15, 111, 0, 10);  // L = 100, unit 10
  slider->SetPos(5, 0);
  EXPECT_EQ(ThumbTop(slider), 50.0f);
  slider->InputLButtonDown(5, 55);
  slider->InputMouseMove(5, 78);  // d = 79, unit' = 11.2: k = 7, rest 0.6
  EXPECT_EQ(slider->GetPos(), 7);
  EXPECT_EQ(ThumbTop(slider), 70.0f);
  slider->InputMouseMove(5, 1000);
  EXPECT_EQ(slider->GetPos(), 10);
  EXPECT_EQ(Positions(), (std::vector<int32_t>{7, 10}));
  EXPECT_EQ(listener.events.back().code, GUI_EV_SLIDERMOVED);
  CGUI_HSlider* horizontal = Make<CGUI_HSlider>(0, 0, 111, 15, 0, 10);
  // Both slider directions report the same kind, so GetKind cannot tell them apart.
  EXPECT_EQ(horizontal->GetKind(), GUI_KIND_VSLIDER);
}

TEST_F(RangeBarTest, ScrollBarMovesWithItsParts) {
  CGUI_VScrollBar* bar = Make<CGUI_VScrollBar>(0, 100, 15, 156, 0, 5);
  bar->SetPos(5, 0);
  bar->MoveTo(200, 0);
  EXPECT_EQ(ThumbTop(bar), 30.0f);
  EXPECT_EQ(bar->GetThumb()->GetQuad().v[0].x, 200.0f);
  EXPECT_EQ(bar->GetHighArrow()->GetQuad().v[0].y, 41.0f);
}

// ---- Progress bars ------------------------------------------------------------------------

TEST_F(RangeBarTest, ProgressAtTheMinimumHasNoVisibleFill) {
  // Draw sets the fill colour, so the test has to draw before it reads the colour. At the minimum
  // the colour is 0, and above it the fill grows from the bottom edge by 10 rows a step.
  auto bar = std::make_unique<CGUI_VProgressBar>();
  bar->Setup(nullptr, MakeQuad(0, 0, 9, 99));
  bar->SetFillColour(0xff00ff00);
  bar->SetMax(10);
  bar->SetValue(0);
  bar->Draw(nullptr);
  EXPECT_EQ(bar->GetFill()->GetColour(), 0u);
  bar->SetValue(5);
  bar->Draw(nullptr);
  EXPECT_EQ(bar->GetFill()->GetColour(), 0xff00ff00u);
  EXPECT_EQ(bar->GetFill()->GetQuad().v[0].y, 50.0f);  // 99 - 5 * 10 + 1
  EXPECT_EQ(bar->GetFill()->GetQuad().v[3].y, 99.0f);
}

// The value is not clamped to the maximum, so the fill runs past the bar's right edge at 99.
// Setting the minimum to 5 makes the range 0, and the fill keeps its old corners instead of
// dividing by it.
TEST_F(RangeBarTest, ProgressAboveTheMaximumOverrunsTheBar) {
  auto bar = std::make_unique<CGUI_HProgressBar>();
  bar->Setup(nullptr, MakeQuad(0, 0, 99, 9));
  bar->SetMax(5);
  bar->SetValue(10);
  EXPECT_EQ(bar->GetValue(), 10);
  EXPECT_EQ(bar->GetFill()->GetQuad().v[1].x, 199.0f);  // 0 + 10 * 100 / 5 - 1
  bar->SetMin(5);  // equal limits: nothing changes
  EXPECT_EQ(bar->GetFill()->GetQuad().v[1].x, 199.0f);
}

}  // namespace
}  // namespace hx::test
