// The own character's statistics, lists and item slots that the state messages fill and the
// character sheet, lists and gauges show.
#pragma once

#include <cstdint>

#include "client/data/DataRecords.h"

struct AbilityEntry {
  uint32_t id;
  uint32_t a, b;  // from the entity tables
  uint8_t level;
};

struct ItemSlot {
  uint32_t item;
  uint8_t count;
  uint8_t flag;
};

struct OwnCharacterSheet {
  static constexpr uint32_t kSkills = 20, kPowers = 100, kStances = 10;
  static constexpr uint32_t kItemSlots = 48;  // groups 1 to 3 of 16; slots 9 to 48 also from the PC data
  static constexpr uint32_t kEquipment = 9;
  enum Attribute : uint32_t { kStr, kAgl, kCon, kMin, kPer, kAttributes };

  uint32_t hitPoints = 0, maxHitPoints = 0;
  uint32_t chiPoints = 0, maxChiPoints = 0;
  uint16_t level = 0;
  int32_t progress = -1;  // -1 none yet
  uint16_t attribute[kAttributes] = {};
  uint16_t attributeBase[kAttributes] = {};
  int32_t attributePoints = 0;
  uint32_t valueA = 0, valueB = 0;
  uint16_t rangeMin[5] = {}, rangeMax[5] = {};
  int16_t valueC = 0, valueD = 0, valueE = 0, valueF = 0, valueG = 0;
  uint16_t valueH = 0;
  uint32_t valueI = 0, valueJ = 0, valueK = 0;
  uint32_t further[4] = {};  // the inventory's four further values
  uint16_t attrFurther[2] = {};
  float attrFurtherF = 0.0f;
  int32_t skillPoints = 0, powerPoints = 0, stancePoints = 0;
  int32_t skillCount = 0, powerCount = 0, stanceCount = 0;
  AbilityEntry skills[kSkills] = {};
  AbilityEntry powers[kPowers] = {};
  AbilityEntry stances[kStances] = {};
  uint8_t templateFlag = 0, levelGauge = 0;
  uint8_t allowedMoveMode = 2;
  uint16_t flagType = 0;
  ItemSlot items[kItemSlots] = {};
  ItemSlot equipment[kEquipment] = {};
};
