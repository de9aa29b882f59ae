// The non-player-character type list "NPCList.txt" and the item lists ("NPCItemL.txt" and the
// per-type lists the player-character list names).
#pragma once

#include <cstdint>

#include "engine/world/TypeListGrammar.h"

struct NPCType {
  char model[128];
  char animation[128];
  char setup[128];
  char actionList[128];
  char animList[128];
  uint32_t weapon;  // item number in "NPCItemL.txt"; 0 for none
  uint32_t materialSet;
};

struct NPCItem {
  char mesh[32];
  char anim[32];
  int32_t effectId;
  int32_t attach;
  int32_t attachStore;
  float scale;
  float position[3];
  float rotation[3];
  float attachPosition[3];
  float attachRotation[3];
};

// Records "NPC"; record n is NPC type n.
class CBRG_NPCList : public CBRG_TypeRecordList<NPCType> {
 public:
  platform::HRESULT LoadFromMemory(const char* text, uint32_t length) override;
};

// Records "ITEM"; record n is item number n. Scale is 1.0 unless given.
class CBRG_NPCItemList : public CBRG_TypeRecordList<NPCItem> {
 public:
  platform::HRESULT LoadFromMemory(const char* text, uint32_t length) override;
};
