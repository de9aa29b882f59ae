// What the client knows of items, trade, merchants and auctions, the chat reply name and the
// scripted camera motion: written by the protocol's handlers, read by the windows. Main thread only.
#pragma once

#include <cstdint>

#include "client/data/DataRecords.h"
#include "client/data/OwnSheet.h"  // ItemSlot: flag = identified

// A merchant's or the store's list, or the clan-upgrade list.
struct MerchantList {
  static constexpr uint32_t kEntries = 50;
  static constexpr uint32_t kStoreId = 0xFEEDFACEu;
  uint32_t merchantId;
  uint32_t listType;   // 0 items, 1 skills, 2 powers, 3 stances, 4 hero items
  uint32_t panelKind;  // 0 inventory, 1 stances, 2 powers, 3 skills (clan upgrades: window kind)
  uint32_t entries[kEntries];
  uint32_t prices[kEntries];
  uint32_t count;
  uint32_t firstRow;
  int32_t selected;  // -1 none
};

struct TradeSession {
  uint32_t partner;
  uint32_t partnerItems[6];
  uint32_t partnerGold;
  uint32_t ownGold;
  uint8_t partnerCounts[6];
  uint8_t partnerIdentified[6];
  uint32_t partnerAgreed;
  uint32_t ownAgreed;
};

struct OpenContainer {
  static constexpr uint32_t kSlots = 16;
  uint32_t id;    // the name text id
  uint32_t kind;  // 0 loot, 3 stash, 5 relic vault
  char16_t name[kNameUnits];
  uint32_t nameLength;
  uint8_t value;
  uint32_t gold;
  ItemSlot slots[kSlots];
  float openedAt[3];  // the own position when the message came; walking 250 units off closes it
};

struct AuctionList {
  static constexpr uint32_t kRows = 50;
  uint32_t set;
  uint32_t item[kRows];
  uint32_t key[kRows];
  uint32_t attached[kRows][5];
  uint32_t price[kRows];
  uint32_t valueA[kRows];
  uint32_t valueB[kRows];
  uint32_t valueC[kRows];
  char16_t seller[kRows][kNameUnits];
  uint32_t sellerLength[kRows];
  uint8_t attachedCount[kRows];
  uint32_t firstRow;
  int32_t selected;
};

// The scripted camera motion the own-character update plays.
struct CameraCommand {
  uint32_t active;
  uint32_t mode;  // 1 orbit, 2 zoom
  float step;
  float accumulated;  // orbit: angle; zoom: start distance
  float distance;
  uint32_t bounced;
};

struct ItemState {
  MerchantList merchant{};
  MerchantList clanUpgrades{};
  MerchantList* pMerchant = nullptr;
  MerchantList* pClanUpgradeList = nullptr;
  TradeSession trade{};
  TradeSession* pTrade = nullptr;
  OpenContainer container{};
  ItemSlot sidePockets[6] = {};  // slots 151-156: the side pockets, and the own offer while trading
  ItemSlot mouse{};
  uint32_t gold = 0;
  uint32_t stashGold = 0;
  uint32_t weight = 0;
  uint32_t maxWeight = 0;
  AuctionList auction{};
  char16_t replyName[kNameUnits] = {};
  uint32_t replyLength = 0;
  CameraCommand camera{};
};
