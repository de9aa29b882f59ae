// Field tables of the game-object and decal lists.
#include "engine/world/GOList.h"

#include <cstddef>

namespace {

// Ties each key to a place in GOType; the size is the room the name has there. An empty mesh or
// anim name reads as "none" in CBRG_GOManager::TypeInfo.
constexpr TypeField kGOFields[] = {
    {"MESH", TypeFieldKind::Name, offsetof(GOType, mesh), sizeof(GOType::mesh)},
    {"ANIM", TypeFieldKind::Name, offsetof(GOType, anim), sizeof(GOType::anim)},
    {"FLAG", TypeFieldKind::Int, offsetof(GOType, flag), 4},
};

// AddDecal lays nothing for a SIZE that is not above zero, and a DURATION of 1 or less gets the
// default lifetime.
constexpr TypeField kDecalFields[] = {
    {"TEX", TypeFieldKind::Name, offsetof(DecalType, texture), sizeof(DecalType::texture)},
    {"SIZE", TypeFieldKind::Float, offsetof(DecalType, size), 4},
    {"DURATION", TypeFieldKind::Float, offsetof(DecalType, duration), 4},
};

}  // namespace

platform::HRESULT CBRG_GOList::LoadFromMemory(const char* text, uint32_t length) {
  return ParseRecords(text, length, "OBJ", kGOFields, std::size(kGOFields), GOType{});
}

platform::HRESULT CBRG_DecalList::LoadFromMemory(const char* text, uint32_t length) {
  return ParseRecords(text, length, "Decal", kDecalFields, std::size(kDecalFields), DecalType{});
}
