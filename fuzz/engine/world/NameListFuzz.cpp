// Runs the id-name list parser over arbitrary text.
#include <cstdint>
#include <cstring>

#include "engine/world/NameList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  CBRG_NameList list;
  platform::HRESULT hr = list.LoadFromMemory(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  // A refused text must leave the list empty, not half filled.
  if (platform::Failed(hr) && list.Count() != 0) __builtin_trap();
  // Ids start at 0, so a full list counts kMaxId + 1 entries.
  if (list.Count() > static_cast<uint32_t>(CBRG_NameList::kMaxId) + 1) __builtin_trap();
  for (uint32_t id = 0; id < list.Count(); ++id) {
    // The terminator must lie inside the name's own array.
    if (std::memchr(list.Name(id), '\0', sizeof(NameListEntry::name)) == nullptr) __builtin_trap();
  }
  return 0;
}
