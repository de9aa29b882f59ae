// The widgets that show an item, skill or power slot, and the slot a click on each names: one
// table per family, read by the drawing and by the click handlers alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hx::slots {

// A widget and the slot it shows: an item-slot number, or for container and chain rows the row's
// place as its family says.
struct SlotWidget {
  uint32_t widget;
  uint32_t slot;
};

// A family of slot widgets. A family with pages shows page p's slots at slot + p * pageStride.
struct SlotFamily {
  const char* name;
  const SlotWidget* rows;
  uint32_t count;
  uint32_t pages;
  uint32_t pageStride;
};

// Worn items, slots 2-10 in slot order; the weapon slot 10 is widget 309.
inline constexpr SlotWidget kWorn[9] = {{307, 2}, {301, 3}, {303, 4}, {297, 5}, {299, 6},
                                        {305, 7}, {293, 8}, {295, 9}, {309, 10}};
// The tool tip of an empty worn slot, by the same row.
inline constexpr uint32_t kWornEmptyTips[9] = {304, 301, 320, 302, 303, 318, 310, 310, 327};
inline constexpr uint32_t kWeaponSlot = 10;
// The line that ends a weapon's tip where a click on it draws or sheathes it (the worn weapon's
// slot, a weapon on the hot bar).
inline constexpr uint32_t kWeaponClickLine = 3822;

// The pack: 16 widgets, three pages of slots 86-133.
inline constexpr SlotWidget kPack[16] = {{311, 86},  {312, 87},  {313, 88},  {314, 89},  {315, 90},  {316, 91},
                                         {317, 92},  {318, 93},  {319, 94},  {320, 95},  {321, 96},  {322, 97},
                                         {323, 98},  {324, 99},  {325, 100}, {326, 101}};
inline constexpr uint32_t kPackPages = 3, kPackPageSlots = 16;

// The side pockets, slots 151-156.
inline constexpr SlotWidget kSidePockets[6] = {{181, 151}, {182, 152}, {183, 153}, {184, 154}, {185, 155}, {186, 156}};
// The own trade offer: the same slots, the last two widgets crossed.
inline constexpr SlotWidget kTradeOwn[6] = {{157, 151}, {158, 152}, {159, 153}, {160, 154}, {161, 156}, {162, 155}};
// The partner's offer, slots 163-168.
inline constexpr SlotWidget kTradePartner[6] = {{142, 163}, {143, 164}, {144, 165}, {145, 166}, {146, 167}, {147, 168}};
inline constexpr uint32_t kFirstOwnOfferSlot = 151, kFirstPartnerOfferSlot = 163;

// Container rows: the slot is the row (1 on). The loot window's six and the stash's sixteen, whose
// seventh and eighth widgets are crossed.
inline constexpr SlotWidget kLootRows[6] = {{169, 1}, {170, 2}, {171, 3}, {172, 4}, {173, 5}, {174, 6}};
inline constexpr SlotWidget kStashRows[16] = {{113, 1},  {114, 2},  {115, 3},  {116, 4},  {117, 5},  {118, 6},
                                              {120, 7},  {119, 8},  {121, 9},  {122, 10}, {123, 11}, {124, 12},
                                              {125, 13}, {126, 14}, {127, 15}, {128, 16}};
// The slot of container row r (1 on) by the open container's kind: loot 174 + r, stash
// 181 + group x 16 + r, the relic container 11 + r.
inline constexpr uint32_t kLootRowBase = 174, kStashRowBase = 181, kRelicRowBase = 11, kStashGroupSlots = 16;

// The hot bar: ten widgets, four pages of slots 28-67.
inline constexpr SlotWidget kHotBar[10] = {{24, 28}, {25, 29}, {26, 30}, {27, 31}, {28, 32},
                                           {29, 33}, {30, 34}, {31, 35}, {32, 36}, {33, 37}};
inline constexpr uint32_t kHotBarPages = 4, kHotBarPageSlots = 10;

// The chain grid: three rows of five positions; the slot is row x 8 + position (both from 1).
inline constexpr SlotWidget kChainGrid[15] = {{959, 9},  {961, 10}, {963, 11}, {965, 12}, {967, 13},
                                              {972, 17}, {974, 18}, {976, 19}, {978, 20}, {980, 21},
                                              {985, 25}, {987, 26}, {989, 27}, {991, 28}, {993, 29}};
inline constexpr uint32_t ChainRowOf(uint32_t slot) { return slot / 8; }
inline constexpr uint32_t ChainPositionOf(uint32_t slot) { return slot % 8; }
// The chain pictures of the three rows.
inline constexpr uint32_t kChainPictures[3] = {957, 970, 983};

// A row of the stance, skill or power window: the widgets that show its entry's icon, name and
// level, and its raise button. Row r (0 on) shows the list's entry at the page's first + r.
struct ListRow {
  uint32_t icon, name, level, raise;
};
inline constexpr uint32_t kListRows = 7;
inline constexpr ListRow kStanceRows[kListRows] = {{386, 387, 388, 389}, {391, 392, 393, 394}, {396, 397, 398, 399},
                                                   {401, 402, 403, 404}, {406, 407, 408, 409}, {415, 416, 417, 418},
                                                   {420, 421, 422, 423}};
inline constexpr ListRow kSkillRows[kListRows] = {{431, 432, 433, 434}, {436, 437, 438, 439}, {441, 442, 443, 444},
                                                  {446, 447, 448, 449}, {451, 452, 453, 454}, {462, 463, 464, 465},
                                                  {467, 468, 469, 470}};
// The power rows' name and level boxes lie before their icons.
inline constexpr ListRow kPowerRows[kListRows] = {{480, 481, 482, 483}, {488, 485, 486, 487}, {493, 490, 491, 492},
                                                  {498, 495, 496, 497}, {503, 500, 501, 502}, {509, 510, 511, 512},
                                                  {514, 515, 516, 517}};

// A list window's rows; a click on an icon picks the entry onto the pointer where `iconPicks`
// (the stance icons only show their entry).
struct ListWindow {
  const ListRow* rows;  // kListRows of them
  bool iconPicks;
};
inline constexpr ListWindow kStanceList{kStanceRows, false};
inline constexpr ListWindow kSkillList{kSkillRows, true};
inline constexpr ListWindow kPowerList{kPowerRows, true};

// The row (0 on) whose `part` is `widget`, -1 when none is.
constexpr int32_t ListRowOf(const ListWindow& list, uint32_t ListRow::*part, uint32_t widget) {
  for (uint32_t r = 0; r < kListRows; ++r)
    if (list.rows[r].*part == widget) return static_cast<int32_t>(r);
  return -1;
}

// Every family, for what holds them all.
inline constexpr SlotFamily kFamilies[] = {
    {"worn", kWorn, 9, 1, 0},
    {"pack", kPack, 16, kPackPages, kPackPageSlots},
    {"side-pockets", kSidePockets, 6, 1, 0},
    {"trade-own", kTradeOwn, 6, 1, 0},
    {"trade-partner", kTradePartner, 6, 1, 0},
    {"loot", kLootRows, 6, 1, 0},
    {"stash", kStashRows, 16, 3, kStashGroupSlots},
    {"hot-bar", kHotBar, 10, kHotBarPages, kHotBarPageSlots},
    {"chain-grid", kChainGrid, 15, 1, 0},
};

// The row of `widget` in a family's table, -1 when it has none.
template <size_t N>
constexpr int32_t RowOf(const SlotWidget (&rows)[N], uint32_t widget) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].widget == widget) return static_cast<int32_t>(i);
  return -1;
}

// The widget that shows `slot` in a family's table, 0 when none does.
template <size_t N>
constexpr uint32_t WidgetOf(const SlotWidget (&rows)[N], uint32_t slot) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].slot == slot) return rows[i].widget;
  return 0;
}

// The trade window's item message (0x601D) names its slot n: 1-6 the own offer's slots in order,
// 7-12 the partner's. The widget that shows it, 0 for any other n.
constexpr uint32_t TradeMessageWidget(uint32_t n) {
  if (n >= 1 && n <= 6) return WidgetOf(kTradeOwn, kFirstOwnOfferSlot + n - 1);
  if (n >= 7 && n <= 12) return WidgetOf(kTradePartner, kFirstPartnerOfferSlot + n - 7);
  return 0;
}
inline constexpr uint32_t kTradeMessageSlots = 12;

}  // namespace hx::slots
