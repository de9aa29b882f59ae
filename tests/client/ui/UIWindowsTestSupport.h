// The in-game tree with every panel, item, list, option and tool window the handlers use,
// a handler that records the flashes it starts and stops, and a fixture with modifier keys.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/client/ui/UIEventTestSupport.h"

namespace hx::test {

// The in-game tree plus the widgets of the panels and windows (added where missing).
hx::data::UiProject WindowsProject();

// Records "Flash <id> <on> <colour>" for every flash start and stop it is asked for.
class FlashRecordingUI final : public CHXO_UIEvent {
 public:
  void FlashWidget(uint32_t id, int32_t on, uint32_t durationMs, uint32_t colour) override;
  std::vector<std::string> flashes;
  std::set<uint32_t> flashedIds;
};

// Modifier keys as the handlers read them.
struct HeldKeys {
  static int32_t shift;
  static int32_t alt;
  static int16_t State(int virtualKey);
};

class UIWindowsFixture : public UIEventFixture {
 public:
  void SetUp() override;
  void TearDown() override { HeldKeys::shift = HeldKeys::alt = 0; UIEventFixture::TearDown(); }
  FlashRecordingUI* flashUi = nullptr;
};

}  // namespace hx::test
