// A log sink that keeps every line a test's log writes.
#pragma once

#include <string>
#include <vector>

#include "foundation/Log.h"

namespace hx::test {

class LineSink : public CBRG_LogSink {
 public:
  void Line(const char* text) override { lines.emplace_back(text); }
  bool Contains(const std::string& part) const {
    for (const std::string& line : lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;
};

}  // namespace hx::test
