// Filling the player-character type list up to the engine's 16 types.
#include "tools/hxdemo/Types.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace hx::demo {

namespace {

// Upper case, because Records() upper-cases each keyword before it is compared with these.
constexpr const char* kFixed[] = {"MALE", "FEMALE", "MALE2", "FEMALE2", "MALE3", "FEMALE3"};
constexpr int kTempRecords = 10;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// A top-level record: its keyword and the text of its body from "(" to the matching ")".
struct Record {
  std::string keyword;
  std::string body;
};

// The list's records; "//" comments run to the end of their line.
std::vector<Record> Records(const std::string& text) {
  std::vector<Record> out;
  size_t at = 0;
  std::string keyword;
  while (at < text.size()) {
    // Looked for only between words and bodies; a body is copied whole, with whatever slashes it
    // holds.
    if (text.compare(at, 2, "//") == 0) {
      at = text.find('\n', at);
      if (at == std::string::npos) break;
      continue;
    }
    const char c = text[at];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++at;
      continue;
    }
    if (c == '(') {
      int depth = 0;
      size_t end = at;
      for (; end < text.size(); ++end) {
        if (text[end] == '(') ++depth;
        // For "(a (b) c)" the depth runs 1, 2, 1, 0, so the inner ")" does not end the body.
        if (text[end] == ')' && --depth == 0) break;
      }
      // An unclosed body ends the scan; the records before it are kept.
      if (end >= text.size()) break;
      out.push_back({Upper(keyword), text.substr(at, end + 1 - at)});
      keyword.clear();
      at = end + 1;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '(') ++end;
    // A later word replaces an earlier one, so in "A B (...)" the keyword is B.
    keyword = text.substr(at, end - at);
    at = end;
  }
  return out;
}

}  // namespace

bool CompletePlayerTypes(std::map<std::string, std::string>* files, std::string* error) {
  // A missing entry is created empty here and then fails the check below.
  std::string& list = (*files)["PCList.txt"];
  const std::vector<Record> records = Records(list);
  if (records.empty()) return *error = "PCList.txt holds no type to copy", false;
  // Refers to the parsed copy, not to `list`, so it stays valid while `list` grows.
  const std::string& body = records.front().body;
  int temps = 0;
  for (const Record& r : records) temps += r.keyword == "TEMP";
  for (const char* keyword : kFixed) {
    const bool present = std::any_of(records.begin(), records.end(), [keyword](const Record& r) { return r.keyword == keyword; });
    if (!present) list += std::string(keyword) + "\r\n" + body + "\r\n";
  }
  // With 3 TEMP records present, 7 are added; with ten or more, none.
  for (; temps < kTempRecords; ++temps) list += "TEMP\r\n" + body + "\r\n";
  return true;
}

}  // namespace hx::demo
