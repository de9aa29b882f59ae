// State of the game's item slots, dragged entry, chain powers, pop-up menu, filter window and
// announcement list. Kept by the game object; main thread only.
#pragma once

#include <cstdint>

#include "client/data/OwnSheet.h"

// What the cursor carries.
enum HXO_CursorMode : int32_t { kCursorEmpty, kCursorItem, kCursorSkill, kCursorPower, kCursorChainPower };

// The ways out of the world (`CHXO_Game::DoAction`): log out to the title, or quit the program
// after the seated count-down; quit at once.
enum HXO_LeaveAction : int32_t { kActionLogOut = 1, kActionQuit = 3, kActionQuitNow = 255 };

// Hot-bar entry kinds.
constexpr uint8_t kHotBarItem = 0x08;
constexpr uint8_t kHotBarWeapon = 0x10;
constexpr uint8_t kHotBarSkill = 0x20;
constexpr uint8_t kHotBarPower = 0x40;
constexpr uint8_t kHotBarChainPower = 0x80;

struct HXO_ItemCursor {
  int32_t mode = kCursorEmpty;
  uint32_t id = 0;
  uint8_t count = 0;
  uint8_t bound = 0;
  int32_t icon = 0;
};

struct HXO_ItemSlots {
  uint32_t stashGroup = 0;
  // The item of the item menu.
  uint32_t selectedId = 0;
  uint8_t selectedLock = 0;
  uint8_t selectedSlot = 0;
  // The slot of the last slot click sent: where an item the zone then puts on the pointer came
  // from.
  uint8_t lastClicked = 0;
};

// The chain-power window's state; the chains themselves and the number of unlocked positions
// are the data's (`ChainPowerSet`), which the chain power list fills.
struct HXO_ChainPowers {
  static constexpr uint32_t kChains = 10, kPositions = 5, kFirstMost = 7;
  uint32_t first = 0;
};

struct HXO_PopupMenu {
  static constexpr uint32_t kEntries = 10;
  uint32_t entries[kEntries] = {};
  uint32_t chosen = 0;
  uint32_t flags[2] = {};  // the chat option (796) and the loot option (937)
};

struct HXO_FilterWindow {
  uint32_t page = 0;     // 0 chat, 1 game, 2 friendly, 3 name tags
  uint32_t tab = 0;      // the chat tab the chat page edits
  uint32_t variant = 0;  // friendly page: 1 shows the bits inverted
  uint32_t rowPage = 0;
  uint32_t saved[4] = {};  // by page kind
};

struct HXO_Announcement {
  static constexpr uint32_t kUnits = 256;
  char16_t text[kUnits];
  uint32_t length;
  uint32_t colour;
  uint32_t time;  // seconds since 1970 (UTC)
};

// Saturating decimal reader of a typed gold amount: an optional sign, then digits; the absolute
// value, at most 0x7FFFFFFF.
uint32_t ParseGoldAmount(const char* text);
