// Runs the five type-list parsers over arbitrary text.
#include <cstdint>
#include <cstring>

#include "engine/world/GOList.h"
#include "engine/model/NPCList.h"
#include "engine/model/PCList.h"

namespace {

// The search stops at the field's size, so an unterminated name traps here instead of being read
// into the next field.
void CheckName(const char* field, size_t size) {
  if (std::memchr(field, '\0', size) == nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly 1048576 bytes still run; the limit also makes the casts to uint32_t lossless.
  if (size > 1u << 20) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  auto length = static_cast<uint32_t>(size);

  CBRG_PCList pcs;
  pcs.LoadFromMemory(text, length);
  // This table is walked over its fixed kTypeCount whatever the text held, so entries the text did
  // not set must have terminated names too. The lists below are walked only up to their Count().
  for (uint32_t i = 0; i < CBRG_PCList::kTypeCount; ++i) {
    const PCType& type = pcs.Type(i);
    CheckName(type.animation, sizeof(type.animation));
    CheckName(type.itemList, sizeof(type.itemList));
    for (const PCName& name : type.hair) CheckName(name.text, sizeof(name.text));
  }

  CBRG_NPCList npcs;
  npcs.LoadFromMemory(text, length);
  // sizeof on the member needs no object, so it gives the array's full size even when the list is
  // empty.
  for (uint32_t i = 0; i < npcs.Count(); ++i) CheckName(npcs.Type(i).model, sizeof(NPCType::model));
  CBRG_NPCItemList items;
  items.LoadFromMemory(text, length);
  for (uint32_t i = 0; i < items.Count(); ++i) CheckName(items.Type(i).mesh, sizeof(NPCItem::mesh));
  CBRG_GOList objects;
  objects.LoadFromMemory(text, length);
  for (uint32_t i = 0; i < objects.Count(); ++i) CheckName(objects.Type(i).mesh, sizeof(GOType::mesh));
  CBRG_DecalList decals;
  decals.LoadFromMemory(text, length);
  for (uint32_t i = 0; i < decals.Count(); ++i) CheckName(decals.Type(i).texture, sizeof(DecalType::texture));
  return 0;
}
