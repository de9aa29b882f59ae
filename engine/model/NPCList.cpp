// Field tables of the non-player-character list and the item lists.
#include "engine/model/NPCList.h"

#include <cstddef>

namespace {

// Ties the keywords of the two list texts to byte offsets in NPCType and NPCItem, so that one
// shared parser can fill either record. Each LoadFromMemory passes ParseRecords its record
// keyword, its field table and a record holding the defaults. A new field needs both a struct
// member and a table row whose kind and size agree with it.
constexpr TypeField kNPCFields[] = {
    {"MODEL", TypeFieldKind::Name, offsetof(NPCType, model), sizeof(NPCType::model)},
    {"ANIMATION", TypeFieldKind::Name, offsetof(NPCType, animation), sizeof(NPCType::animation)},
    {"BXD", TypeFieldKind::Name, offsetof(NPCType, setup), sizeof(NPCType::setup)},
    {"ACTIONLIST", TypeFieldKind::Name, offsetof(NPCType, actionList), sizeof(NPCType::actionList)},
    {"ANIMLIST", TypeFieldKind::Name, offsetof(NPCType, animList), sizeof(NPCType::animList)},
    {"WEAPON", TypeFieldKind::Int, offsetof(NPCType, weapon), 4},
    {"MATID", TypeFieldKind::Int, offsetof(NPCType, materialSet), 4},
};

// Vector components have rows of their own, stepping by one float: Y is stored 4 bytes after X and
// Z 8 bytes after it.
constexpr size_t kF = sizeof(float);
constexpr TypeField kItemFields[] = {
    {"MESH", TypeFieldKind::Name, offsetof(NPCItem, mesh), sizeof(NPCItem::mesh)},
    {"ANIM", TypeFieldKind::Name, offsetof(NPCItem, anim), sizeof(NPCItem::anim)},
    {"EFFECTID", TypeFieldKind::Int, offsetof(NPCItem, effectId), 4},
    {"ATTACH", TypeFieldKind::Int, offsetof(NPCItem, attach), 4},
    {"ATTACHSTORE", TypeFieldKind::Int, offsetof(NPCItem, attachStore), 4},
    {"SCALE", TypeFieldKind::Float, offsetof(NPCItem, scale), kF},
    {"X", TypeFieldKind::Float, offsetof(NPCItem, position), kF},
    {"Y", TypeFieldKind::Float, offsetof(NPCItem, position) + kF, kF},
    {"Z", TypeFieldKind::Float, offsetof(NPCItem, position) + 2 * kF, kF},
    {"RotX", TypeFieldKind::Float, offsetof(NPCItem, rotation), kF},
    {"RotY", TypeFieldKind::Float, offsetof(NPCItem, rotation) + kF, kF},
    {"RotZ", TypeFieldKind::Float, offsetof(NPCItem, rotation) + 2 * kF, kF},
    {"AttachX", TypeFieldKind::Float, offsetof(NPCItem, attachPosition), kF},
    {"AttachY", TypeFieldKind::Float, offsetof(NPCItem, attachPosition) + kF, kF},
    {"AttachZ", TypeFieldKind::Float, offsetof(NPCItem, attachPosition) + 2 * kF, kF},
    {"AttachRotX", TypeFieldKind::Float, offsetof(NPCItem, attachRotation), kF},
    {"AttachRotY", TypeFieldKind::Float, offsetof(NPCItem, attachRotation) + kF, kF},
    {"AttachRotZ", TypeFieldKind::Float, offsetof(NPCItem, attachRotation) + 2 * kF, kF},
};

// The braces zero the whole record, leaving names empty and numbers 0; only the scale needs
// another default.
NPCItem BlankItem() {
  NPCItem item{};
  item.scale = 1.0f;
  return item;
}

}  // namespace

// The zeroed NPCType is the default record, and its weapon 0 means no weapon.
platform::HRESULT CBRG_NPCList::LoadFromMemory(const char* text, uint32_t length) {
  return ParseRecords(text, length, "NPC", kNPCFields, std::size(kNPCFields), NPCType{});
}

platform::HRESULT CBRG_NPCItemList::LoadFromMemory(const char* text, uint32_t length) {
  return ParseRecords(text, length, "ITEM", kItemFields, std::size(kItemFields), BlankItem());
}
