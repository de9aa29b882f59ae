// The game-object type list "GameObjL.txt" and the decal type list "Decal.txt".
#pragma once

#include <cstdint>

#include "engine/world/TypeListGrammar.h"

struct GOType {
  char mesh[32];
  char anim[32];
  int32_t flag;
};

struct DecalType {
  char texture[32];
  float size;
  float duration;
};

// Records "OBJ"; record n is game-object type n.
class CBRG_GOList : public CBRG_TypeRecordList<GOType> {
 public:
  platform::HRESULT LoadFromMemory(const char* text, uint32_t length) override;
};

// Records "Decal"; record n is decal type n.
class CBRG_DecalList : public CBRG_TypeRecordList<DecalType> {
 public:
  platform::HRESULT LoadFromMemory(const char* text, uint32_t length) override;
};
