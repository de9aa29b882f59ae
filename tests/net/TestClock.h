// A tick source the test moves by hand, installed for the life of the object.
#pragma once

#include "platform/sys/Sys.h"

#include <atomic>

namespace hx::test {

class ManualClock {
 public:
  explicit ManualClock(uint32_t start = 1000) : m_now(start) {
    platform::SetTickSourceForTest([this] { return m_now.load(); });
  }
  ~ManualClock() { platform::SetTickSourceForTest(nullptr); }
  uint32_t Now() const { return m_now.load(); }
  void Advance(uint32_t ms) { m_now += ms; }
  void Set(uint32_t t) { m_now = t; }

 private:
  std::atomic<uint32_t> m_now;
};

}  // namespace hx::test
