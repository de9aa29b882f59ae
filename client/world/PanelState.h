// What the in-game panels, lists and targeting keep beside the data object and the item state:
// the page positions, the auction window's mode, the follow and guard state.
// Reset with the world state.
#pragma once

#include <cstdint>

#include "client/data/DataRecords.h"
#include "client/data/OwnSheet.h"

// One war entry as the journal window shows it, read from the war diary (or, for a game master,
// the game masters' war list).
struct JournalEntry {
  uint32_t type;  // 4: a single text
  uint32_t ids[2];
  uint32_t value;
  uint32_t state;
  uint32_t further;
};

struct CHXO_PanelState {

  // Ability lists: the first visible row of each.
  int32_t firstStance = 0, firstSkill = 0, firstPower = 0;
  // Auction window: the access and the mode of the sell dialog.
  uint32_t auctionAccess = 0;
  uint8_t auctionMode = 0;
  // List window: local scroll position.
  int32_t listPosition = 0;
  // Targeting, follow and guard.
  uint32_t followId = 0;
  int32_t followMode = 0;
  int32_t followFlag = 0;
  uint32_t guardedId = 0;
  float guardRangeSquared = 0.0f;
  int32_t guardShown = 0;
  int32_t guardInRange = 0;
};

// A typed gold amount: leading blanks, a sign and digits; negative gives 0, long input saturates.
uint32_t ReadGoldAmount(const char* text);
// The relation colour of a character's flags ((flags / 4) mod 8).
uint32_t RelationColour(uint32_t flags);
