// The party, the journal data, the chain powers and the own clan and guild, as the party,
// list and journal messages leave them for the windows that draw them.
#pragma once

#include <cstdint>

#include "client/data/DataRecords.h"

struct PartyMember {
  uint32_t id;
  char16_t name[kNameUnits];
  uint32_t nameLength;  // 0 while the name is not known
  uint8_t health;       // percent
  uint8_t energy;       // percent
  uint32_t effects1;
  uint32_t effects2;
};

struct PartyList {
  static constexpr uint32_t kMembers = 10;
  PartyMember members[kMembers];
  uint8_t count;
  uint32_t firstShown;  // first member shown in the party screen
};

struct WarDiaryRecord {
  uint32_t a, b, c;
  uint8_t d, e;
  uint8_t flags;  // bit 0: the message's flag
};

struct QuestJournalData {
  static constexpr uint32_t kDynamic = 7;
  static constexpr uint32_t kDynamicArgs = 5;
  static constexpr uint32_t kStory = 22;
  static constexpr uint32_t kDiary = 10;
  uint32_t dynamicQuests[kDynamic];
  uint32_t dynamicArgs[kDynamic][kDynamicArgs];
  uint32_t storyStart;
  uint32_t storyTotal;
  uint32_t storyTextIds[kStory];
  uint32_t storyIds[kStory];
  uint8_t storyColours[kStory];
  WarDiaryRecord diary[kDiary];
};

struct ChainPowerSet {
  static constexpr uint32_t kChains = 10;
  static constexpr uint32_t kPowers = 5;
  struct Chain {
    uint32_t powers[kPowers];
    uint32_t count;
  };
  // Positions open in every chain: one past the longest listed chain (at most all), so that no
  // listed power is drawn locked and a character without chains can place its first power.
  uint32_t unlocked;
  Chain chains[kChains];
};

// The own clan and guild: the clan's string id is 55000 + the clan number.
struct OwnAllegiance {
  uint32_t clanStringId;
  uint32_t guildId;
  uint32_t statusStringId;   // cleared with the clan
  bool guildCreateAllowed;   // set once the server offered guild creation
};
