// The system refusing threads: while it lives, a start of a thread of one of the given names
// fails as a system without threads to give fails it; every other thread starts as usual.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "platform/sys/Sys.h"

namespace hx::test {

class RefusedThreadStart {
 public:
  explicit RefusedThreadStart(std::initializer_list<std::string> names) : m_names(names) {
    platform::SetThreadStarter([this](const char* name, std::function<void()> body) {
      if (m_names.count(name) != 0) {
        ++m_refused;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      return std::thread(std::move(body));
    });
  }
  ~RefusedThreadStart() { platform::SetThreadStarter(nullptr); }
  RefusedThreadStart(const RefusedThreadStart&) = delete;
  RefusedThreadStart& operator=(const RefusedThreadStart&) = delete;
  int Refused() const { return m_refused.load(); }

 private:
  const std::set<std::string> m_names;
  std::atomic<int> m_refused{0};
};

}  // namespace hx::test
