// The emotes: each one's chat command words and its entry of the pop-up menu's emote pages. The
// slash commands and the menu both read this one table, so a word and its entry send the same
// emote (the request carries the emote number + 25 as the action).
#pragma once

#include <cstdint>

struct HXO_Emote {
  const char* words[3];
  uint32_t id;         // the emote number the request sends
  uint32_t menuEntry;  // the pop-up menu entry (and its label's text id)
};

inline constexpr HXO_Emote kEmoteTable[] = {
    {{"wave"}, 1, 534},       {{"salute"}, 2, 536},    {{"greet"}, 3, 533},
    {{"beg"}, 4, 535},        {{"laugh", "lol"}, 5, 545}, {{"jeer", "mock", "taunt"}, 6, 537},
    {{"angry"}, 7, 532},      {{"sigh"}, 8, 546},      {{"victory"}, 9, 547},
    {{"surrender"}, 10, 538}, {{"yes"}, 11, 539},      {{"no"}, 12, 540},
    {{"beckon"}, 13, 541},    {{"wait"}, 14, 542},     {{"warn"}, 15, 543},
    {{"point"}, 16, 544},     {{"cry"}, 17, 648},      {{"shrug"}, 18, 649},
    {{"kill"}, 19, 650},      {{"chicken"}, 20, 651},  {{"applaud"}, 21, 652},
    {{"flex"}, 22, 653},      {{"shoo"}, 23, 654},
};

// The emote of a pop-up menu entry; null for an entry that is no emote.
inline const HXO_Emote* EmoteOfMenuEntry(uint32_t entry) {
  for (const HXO_Emote& e : kEmoteTable)
    if (e.menuEntry == entry) return &e;
  return nullptr;
}
