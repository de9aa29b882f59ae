// Shared set-up of the window tests: a registered class whose procedure records every message
// it gets, one window of it, and helpers that read the queue.
#pragma once

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/Window.h"

namespace hx::test {

// What a message carries, for comparing with expectations.
struct Msg {
  platform::UINT message;
  platform::WPARAM wParam;
  platform::LPARAM lParam;
  bool operator==(const Msg&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Msg& m) {
  return os << std::hex << "{0x" << m.message << ", 0x" << m.wParam << ", 0x" << m.lParam << "}" << std::dec;
}

class WindowTest : public ::testing::Test {
 protected:
  static std::vector<platform::MSG>& Received() {
    static std::vector<platform::MSG> received;
    return received;
  }
  static platform::LRESULT RecordingProc(platform::HWND w, platform::UINT m, platform::WPARAM wp,
                                         platform::LPARAM lp) {
    Received().push_back(platform::MSG{w, m, wp, lp, 0, {0, 0}});
    return platform::DefWindowProcA(w, m, wp, lp);
  }

  // `headless` false makes an SDL window (the test program sets SDL_VIDEODRIVER=offscreen).
  void Open(bool headless, platform::UINT classStyle = platform::CS_DBLCLKS | platform::CS_CLASSDC,
            platform::DWORD style = platform::WS_POPUP | platform::WS_CAPTION, platform::DWORD exStyle = 0) {
    platform::SetHeadlessWindows(headless);
    platform::WNDCLASSEXA wc{};
    wc.cbSize = 48;
    wc.style = classStyle;
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "HxTestWindow";
    ASSERT_NE(platform::RegisterClassExA(&wc), 0);
    m_window = platform::CreateWindowExA(exStyle, "HxTestWindow", "Test", style, 100, 100, 640, 480, nullptr,
                                         nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    Drain();
    Received().clear();
  }

  void TearDown() override {
    if (m_window) platform::DestroyWindow(m_window);
    platform::UnregisterClassA("HxTestWindow", nullptr);
    Drain();  // a WM_QUIT left pending by a test
    platform::SetHeadlessWindows(false);
    Received().clear();
  }

  // Takes every queued message off the queue without dispatching it (WM_PAINT is answered by
  // validating, so it does not come again).
  std::vector<Msg> Drain() {
    std::vector<Msg> out;
    platform::MSG m;
    while (platform::PeekMessageA(&m, nullptr, 0, 0, platform::PM_REMOVE)) {
      if (m.message == platform::WM_PAINT) platform::ValidateRect(m.hwnd, nullptr);
      out.push_back(Msg{m.message, m.wParam, m.lParam});
    }
    return out;
  }

  platform::HWND m_window = nullptr;
};

}  // namespace hx::test
