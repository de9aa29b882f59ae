// Builds INI text for fixtures: sections in the order given, keys in the order given.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hx::test {

struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
};

inline std::string IniText(const std::vector<IniSection>& sections) {
  std::string out;
  for (const IniSection& s : sections) {
    out += "[" + s.name + "]\r\n";
    for (const auto& [key, value] : s.keys) out += key + "=" + value + "\r\n";
  }
  return out;
}

}  // namespace hx::test
