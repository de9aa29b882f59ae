// The demo's page buttons say what they do: for every row of the client's page-button table, the
// demo's in-game project labels the next-page button "Next" and the back button "Back".
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/seams/Pagers.h"
#include "tools/hxdemo/DemoData.h"
#include "tools/hxdemo/Screens.h"

namespace hx::demo {
namespace {

// The label of every labelled button of the in-game description, by id.
std::map<int32_t, std::string> ButtonLabels() {
  std::string text;
  EXPECT_TRUE(ReadDescription(HX_SOURCE_DIR "/tools/hxdemo/source/game.txt", &text));
  std::map<int32_t, std::string> labels;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> w;
    if (!SplitWords(line, &w) || w.size() < 2 || w[0] != "button") continue;
    for (size_t i = 2; i + 1 < w.size(); ++i)
      if (w[i] == "label") labels[std::stoi(w[1])] = w[i + 1];
  }
  return labels;
}

TEST(DemoPagers, EveryNextPageButtonSaysNextAndEveryBackButtonBack) {
  const std::map<int32_t, std::string> labels = ButtonLabels();
  for (const HXO_PagerButtons& p : kPagerButtons) {
    const auto next = labels.find(static_cast<int32_t>(p.next)), back = labels.find(static_cast<int32_t>(p.back));
    ASSERT_NE(next, labels.end()) << p.next;
    ASSERT_NE(back, labels.end()) << p.back;
    EXPECT_EQ(next->second, "Next") << p.next;
    EXPECT_EQ(back->second, "Back") << p.back;
  }
}

}  // namespace
}  // namespace hx::demo
