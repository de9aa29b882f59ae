// The party list panel's member rows: the widgets that show each row's member, read by the
// drawing and by the click alike. Row r (0 on) shows the member at the page's first + r; a click
// on any widget of the row targets that member.
#pragma once

#include <cstdint>

namespace hx::party {

struct PanelRow {
  uint32_t row;  // the row's ground
  uint32_t name, health, energy;
};
inline constexpr uint32_t kPanelRows = 5;
inline constexpr PanelRow kPanel[kPanelRows] = {{532, 528, 529, 530},
                                                {559, 545, 546, 547},
                                                {566, 562, 563, 564},
                                                {593, 579, 580, 581},
                                                {600, 596, 597, 598}};

// The party window's nine rows: row r's name is kWindowFirstName + r x kWindowStride, its health
// bar two on (the bar a click targets).
inline constexpr uint32_t kWindowRows = 9, kWindowFirstName = 1195, kWindowStride = 4, kWindowBarOffset = 2;

// The row (1 on) that `widget` belongs to, 0 when none.
constexpr int32_t PanelRowOf(uint32_t widget) {
  for (uint32_t r = 0; r < kPanelRows; ++r) {
    const PanelRow& p = kPanel[r];
    if (widget == p.row || widget == p.name || widget == p.health || widget == p.energy) return static_cast<int32_t>(r + 1);
  }
  return 0;
}

}  // namespace hx::party
