// Colours and small helpers shared by the list, party, clan and information handlers.
#pragma once

#include <cstdint>
#include <cstdio>

namespace liststyle {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kCyan = 0xFF00FFFFu;
constexpr uint32_t kRankOrange = 0xFFFF7F3Fu;
constexpr uint32_t kOrange = 0xFFFF7F00u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGreen = 0xFF00FF00u;
// The online status: a light blue, where pure blue at the list's small size reads at under 2:1
// on a ground that keeps the green names and the red "offline" readable.
constexpr uint32_t kOnlineBlue = 0xFF6C9CFFu;
constexpr uint32_t kRose = 0xFFFF7F7Fu;
constexpr uint32_t kPale = 0xFF7FFFFFu;
constexpr uint32_t kEvent = 0xFF7FBFFFu;

constexpr uint32_t kClanBase = 55000;  // a clan's name text is 55000 + its number
constexpr uint8_t kMemberRow = 2;
constexpr char16_t kBlanks[] = u"  ";

// A count from the wire cut to the message's slots.
constexpr uint32_t Clamp(uint32_t count, uint32_t slots) { return count < slots ? count : slots; }

// `value` in decimal; its length in units (at most 10).
inline uint32_t Decimal(uint32_t value, char16_t* out) {
  char digits[12];
  const int n = std::snprintf(digits, sizeof digits, "%u", value);
  for (int k = 0; k < n; ++k) out[k] = static_cast<char16_t>(digits[k]);
  return static_cast<uint32_t>(n);
}

}  // namespace liststyle
