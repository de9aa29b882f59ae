// The character sheet's five damage ranges: the widget that shows each, in the order the zone
// sends them (the damage range, then R2 to R5). The sheet writes each range into its row's widget;
// the demo's layout puts each row's label beside that widget.
#pragma once

#include <cstdint>

namespace hx::sheet {

inline constexpr uint32_t kRanges = 5;
inline constexpr uint32_t kRangeWidgets[kRanges] = {267, 269, 271, 275, 273};

}  // namespace hx::sheet
