// The page layout with pages that push its lengths: sizes in points past what the layout can
// hold are held to its range, and the page still loads and draws.
#include <gtest/gtest.h>

#include <string>

#include "gui/WebPage.h"
#include "platform/text/Text.h"

namespace {

struct BadPageCase {
  const char* name;
  const char* html;
  int64_t minHeight, maxHeight;  // the page height the layout gives
};
class WebPageBadInput : public ::testing::TestWithParam<BadPageCase> {};

TEST_P(WebPageBadInput, LoadsAndDrawsWithItsLengthsHeldToTheLayoutsRange) {
  const BadPageCase& c = GetParam();
  CGUI_WebPage page;
  page.SetViewSize(128, 96);
  ASSERT_TRUE(page.Load(c.html, std::string(), 128));
  EXPECT_GE(page.GetHeight(), c.minHeight);
  EXPECT_LE(page.GetHeight(), c.maxHeight);
  platform::text::Canvas canvas(128, 96);
  page.Draw(canvas, 0, 0);
  page.Draw(canvas, 0, page.GetHeight() / 2);
}
constexpr int64_t kHeld = CGUI_WebPage::kMaxLayoutPixels;
const BadPageCase kBadPages[] = {
    {"PointHeightPastTheRange", "<div style=\"height:99999999pt\">x</div>", kHeld, kHeld + 1000},
    {"NegativePointMarginPastTheRange", "<div style=\"margin-top:-99999999pt;height:10px\">x</div>", -kHeld - 1000,
     1000},
    // The paragraph's margins are one font size each: three held lengths at the most.
    {"PointFontSizePastTheRange", "<p style=\"font-size:99999999pt\">x</p>", kHeld, 3 * kHeld + 1000},
    {"PointHeightInRange", "<div style=\"height:72pt\">x</div>", 96, 200},
    {"UnclosedMarkup", "<div><p>open <b", 0, 1000},
};
INSTANTIATE_TEST_SUITE_P(Pages, WebPageBadInput, ::testing::ValuesIn(kBadPages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
