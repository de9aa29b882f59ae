// A log that keeps each message a test's code prints, instead of writing a file.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "platform/sys/Sys.h"

namespace hx::test {

class LineLog : public CBRG_Log {
 public:
  void PrintV(const char* format, va_list args) override {
    char line[kLineSize];
    platform::FormatBoundedV(line, sizeof(line), format, args);
    lines.emplace_back(line);
  }
  // How many messages hold `text`.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // The messages one after the other.
  std::string All() const {
    std::string s;
    for (const auto& l : lines) s += l;
    return s;
  }
  std::vector<std::string> lines;
};

}  // namespace hx::test
