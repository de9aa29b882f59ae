// What the in-game panels, lists and targeting keep beside the data object: party, merchant,
// auction and journal records that the message handlers fill, the page positions, the filter
// window's working word, the follow and guard state. Reset with the world state.
#pragma once

#include <cstdint>

#include "client/core/DataRecords.h"
#include "client/core/OwnSheet.h"

struct PartyMember {
  uint32_t id;
  char16_t name[kNameUnits];
  uint32_t nameLength;
  uint8_t health;  // percent
  uint8_t energy;  // percent
  uint32_t effects[2];
};

struct MerchantEntry {
  uint32_t item;
  uint32_t price;
};

struct AuctionEntry {
  static constexpr uint32_t kAttached = 4;
  uint32_t item;
  uint32_t price;
  char16_t seller[kNameUnits];
  uint32_t sellerLength;
  uint32_t attached[kAttached];  // 0 none
};

struct JournalEntry {
  uint32_t type;  // 4: a single text
  uint32_t ids[2];
  uint32_t value;
  uint32_t state;
  uint32_t further;
};

struct JournalLine {
  uint32_t textId;
  uint32_t colourCode;  // 1 yellow, 2 green, 3 red, else white
};

struct CHXO_PanelState {
  static constexpr int32_t kPartyMembers = 10;
  static constexpr int32_t kMerchantEntries = 64;
  static constexpr int32_t kAuctionEntries = 50;
  static constexpr int32_t kJournalEntries = 10;
  static constexpr int32_t kJournalLines = 22;
  static constexpr int32_t kListRows = 7;

  // Ability lists: the first visible row of each.
  int32_t firstStance = 0, firstSkill = 0, firstPower = 0;
  int32_t inventoryGroup = 1;
  int32_t stashGroup = 1;
  // Party (its count bounded by the member array).
  PartyMember party[kPartyMembers] = {};
  int32_t partyCount = 0;
  int32_t partyFirst = 0;
  // Merchant list.
  int32_t merchantPresent = 0;
  MerchantEntry merchant[kMerchantEntries] = {};
  int32_t merchantCount = 0;
  int32_t merchantSelected = -1;
  int32_t merchantFirst = 0;
  uint32_t merchantListType = 0;  // 4: hero items
  // Auctions.
  uint32_t auctionSet = 0;
  uint32_t auctionRows[kAuctionEntries] = {};  // 0 empty
  AuctionEntry auctions[kAuctionEntries] = {};
  int32_t auctionFirst = 0;
  int32_t auctionSelected = -1;
  uint32_t auctionCategory = 0;
  uint32_t auctionAccess = 0;
  uint8_t auctionMode = 0;
  // Guild creation allowed by the server's answer.
  int32_t guildCreateAllowed = 0;
  // Journal record and lines.
  int32_t journalPresent = 0;
  JournalEntry journal[kJournalEntries] = {};
  int32_t journalCount = 0;
  JournalLine journalLines[kJournalLines] = {};
  int32_t journalLineCount = 0;
  int32_t storyStart = 0, storyCount = 0;
  // List window: local scroll position.
  int32_t listPosition = 0;
  // Filter window: the filter being edited (0 chat, 1 game, 2 friendly, 3 name tags), the chat
  // window whose word is edited (1 to 6), the page, the working and the saved word.
  int32_t filterKind = 0;
  int32_t filterChatWindow = 1;
  int32_t activeChatWindow = 1;
  int32_t filterPage = 0;
  int32_t filterInverted = 0;
  uint32_t filterSaved = 0;
  // Open container (loot 6 slots, stash and relic 16), side pockets and trade.
  ItemSlot container[16] = {};
  uint32_t containerGold = 0;
  uint32_t containerTitle = 0;  // text id
  ItemSlot pockets[6] = {};
  ItemSlot tradeOwn[6] = {}, tradePartner[6] = {};
  uint32_t tradeGoldOwn = 0, tradeGoldPartner = 0;
  int32_t tradeAgreeOwn = 0, tradeAgreePartner = 0;
  // Targeting, follow and guard.
  uint32_t lastAttacker = 0;
  uint32_t followId = 0;
  int32_t followMode = 0;
  int32_t followFlag = 0;
  int32_t followCamera = 0;  // the follow camera is on
  int32_t cameraLocked = 0;  // the server locked the camera
  uint32_t friendlyMask = 0;
  uint32_t guardedId = 0;
  float guardRangeSquared = 0.0f;
  int32_t guardShown = 0;
  int32_t guardInRange = 0;
  uint16_t containerKind = 0;
  uint32_t targetDataFlag = 0;
};

// A Windows-1252 byte as a UTF-16 unit.
char16_t Cp1252ToUnit(uint8_t byte);
// A typed gold amount: leading blanks, a sign and digits; negative gives 0, long input saturates.
uint32_t ReadGoldAmount(const char* text);
// The relation colour of a character's flags ((flags / 4) mod 8).
uint32_t RelationColour(uint32_t flags);
