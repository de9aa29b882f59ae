// Fuzz target: an action list read into a character; every action keeps at most ten clips.
#include <cstddef>
#include <cstdint>

#include "engine/model/CharBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  CBRG_CharBase character;
  if (character.ParseActionList(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)) != platform::S_OK)
    return 0;
  if (character.m_ModeCount != static_cast<int32_t>(character.m_ActionTable.size())) __builtin_trap();
  for (const CharMode& mode : character.m_ActionTable)
    for (const CharAction& action : mode.actions)
      if (action.count < 0 || action.count > CharAction::kMaxClips) __builtin_trap();
  return 0;
}
