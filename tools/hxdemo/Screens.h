// UI projects of the demo data set from a readable description: widgets with their ids, kinds
// and places, nested in braces, and the looks drawn for them (packed into picture pages that
// the project's picture list names). One description gives a project for each `project` line,
// scaled from the 800 x 600 layout. See source/menu.txt for the grammar.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hx::demo {

// Builds every file the description makes (projects, picture lists, picture pages and named
// pictures): relative name -> bytes. False with the line's number in `error` on a bad line.
bool BuildScreens(const std::string& description, std::map<std::string, std::string>* files, std::string* error);

// The places of the description's widgets (ids 0 and up; the first of an id) at `scale`: left,
// top, right, bottom. False with the line in `error` on a bad description.
struct WidgetPlace {
  int32_t kind = 0;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
bool WidgetPlaces(const std::string& description, double scale, std::map<int32_t, WidgetPlace>* places,
                  std::string* error);

// Splits a description line into words; a "quoted text" is one word, '#' outside quotes ends
// the line. False on an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words);

}  // namespace hx::demo
