// The README's key table names the window the clan key (L) opens by the word the demo's title bar
// of that window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/hxdemo/DemoData.h"
#include "tools/hxdemo/Screens.h"

namespace hx::demo {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The text drawn in the title bar `id` of the in-game description (the text line after it).
std::string TitleOf(int id) {
  std::string text;
  EXPECT_TRUE(ReadDescription(HX_SOURCE_DIR "/tools/hxdemo/source/game.txt", &text));
  std::istringstream lines(text);
  std::string line;
  bool after = false;
  while (std::getline(lines, line)) {
    std::vector<std::string> w;
    if (!SplitWords(line, &w) || w.empty()) continue;
    if (after && w[0] == "text") return w.back();
    after = w[0] == "panel" && w.size() >= 2 && w[1] == std::to_string(id);
  }
  return "<none>";
}

// What the README's key table says the L key opens: the third entry of the N / B / L / Q row.
std::string ReadmeWordForL() {
  std::ifstream in(HX_SOURCE_DIR "/README.md");
  std::string line;
  while (std::getline(in, line)) {
    if (line.find("| N / B / L / Q |") == std::string::npos) continue;
    std::vector<std::string> columns;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '|');) columns.push_back(cell);
    if (columns.size() < 3) return "<no column>";
    std::vector<std::string> entries;
    std::istringstream parts(columns[2]);
    for (std::string part; std::getline(parts, part, ',');) entries.push_back(part);
    return entries.size() >= 3 ? entries[2] : "<no entry>";
  }
  return "<no row>";
}

// The clan key asks for the guild and ally list, shown in the guild window (1230, title bar 1239).
TEST(DemoKeyWindows, TheReadmeNamesTheLKeysWindowByItsDemoTitle) {
  const std::string title = Lower(TitleOf(1239));
  EXPECT_EQ(title, "guild");
  EXPECT_NE(Lower(ReadmeWordForL()).find(title), std::string::npos) << ReadmeWordForL();
}

}  // namespace
}  // namespace hx::demo
