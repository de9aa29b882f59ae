// Entity messages: the server's target, entity states, removal, attachments, the info messages
// that load models, and character names.
#include <cstdio>
#include <cstring>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "client/protocol/Wire.h"
#include "platform/crash/Crash.h"

using H = HandlerId;

namespace {

// The top four bits of an id choose the table it is looked up in: 0x20000001 >> 28 is 2 and
// 0x3FFFFFFF >> 28 is 3, so both are objects. OnTargeting treats an id with any other value there
// as a character.
bool IsObjectId(uint32_t id) { return (id >> 28) == 2 || (id >> 28) == 3; }

// The whole field is zeroed first, so a shorter name leaves no units of the longer one behind it.
// The length is not cut here: callers must pass no more units than record->name holds. Length 0
// just clears the name.
void SetName(EntityRecord* record, const char16_t* name, uint32_t length) {
  std::memset(record->name, 0, sizeof record->name);
  std::memcpy(record->name, name, length * sizeof(char16_t));
  record->nameLength = static_cast<int32_t>(length);
}

}  // namespace

void CHXO_GameProtocol::OnTargeting() {
  if (!LengthIs("TARGETING", 12, H::kTargeting)) return;
  const uint32_t source = wire::U32(m_RecvMsg, 4);
  const uint32_t target = wire::U32(m_RecvMsg, 8);
  Received(H::kTargeting, target, 0, "CLIENT:: Received TARGET, SRC=%u DEST=%u\n", source, target);
  // Zero has to pass this test, because it goes on to SelectServerTarget as a null record.
  if (target != 0 && target == m_Data.m_dwOwnCharId) return;
  EntityRecord* record = nullptr;
  if (target != 0) {
    bool pendingRemoval = false;
    if (IsObjectId(target)) {
      record = m_Data.FindObject(target);
    } else {
      CharacterRecord* c = m_Data.FindCharacter(target);
      pendingRemoval = c != nullptr && c->removalPending != 0;
      record = c;
    }
    // A nonzero id without a record, without a loaded model, or for a character being removed
    // cannot be selected. The answer is a request for target 0, and SelectServerTarget is not
    // called.
    if (record == nullptr || record->handle == nullptr || pendingRemoval) {
      SendTargetRequest(0);
      return;
    }
  }
  // The selection runs first, also for a null record. Only when it returns true and the record is
  // a character are the target's data requested; objects get no such request.
  if (m_Host.SelectServerTarget(record) && record != nullptr && record->kind == kEntityKindCharacter)
    SendTargetDataRequest(target);
}

void CHXO_GameProtocol::OnEntityState() {
  if (!LengthIs("ENTITY_STATE", 12, H::kEntityState)) return;
  const uint32_t cause = wire::U32(m_RecvMsg, 0);
  const uint32_t entity = wire::U32(m_RecvMsg, 4);
  const uint8_t state = wire::U8(m_RecvMsg, 8);
  Received(H::kEntityState, entity, 0, "CLIENT:: Received entity state, CHAR=%u STATE=%u\n", entity, state);
  m_Host.SetEntityState(entity, state, cause);
}

void CHXO_GameProtocol::OnRemoveEntity() {
  if (!LengthIs("REMOVE_ENTITY", 8, H::kRemoveEntity)) return;
  const uint32_t entity = wire::U32(m_RecvMsg, 4);
  Received(H::kRemoveEntity, entity, 0, "CLIENT:: Received remove entity, ID=%u", entity);
  m_Host.RemoveEntity(entity);
}

void CHXO_GameProtocol::OnAddAttachment() {
  if (!LengthIs("ADD_ATTACHMENT", 8, H::kAddAttachment)) return;
  const uint32_t entity = wire::U32(m_RecvMsg, 0);
  const uint16_t item = wire::U16(m_RecvMsg, 4);
  const uint8_t location = wire::U8(m_RecvMsg, 6);
  Received(H::kAddAttachment, entity, 0, "CLIENT:: Received Add Attachment, ENTITY=%u ITEM=%u LOC=%u\n", entity, item,
           location);
  m_Host.SetEntityAttachment(entity, item, location);
}

// Removal is an attachment of item 0 at the same location. The location sits at offset 6, as in
// the add message.
void CHXO_GameProtocol::OnRemoveAttachment() {
  if (!LengthIs("REMOVE_ATTACHMENT", 8, H::kRemoveAttachment)) return;
  const uint32_t entity = wire::U32(m_RecvMsg, 0);
  const uint8_t location = wire::U8(m_RecvMsg, 6);
  Received(H::kRemoveAttachment, entity, 0, "CLIENT:: Received Remove Attachment, ENTITY=%u LOC=%u\n", entity,
           location);
  m_Host.SetEntityAttachment(entity, 0, location);
}

// The mapping follows no formula: 55100 gives 323 but 55101 gives 320. A value outside the four
// cases, 0 included, gives 326.
uint32_t CHXO_GameProtocol::FlagTypeEffect(uint32_t flagType) {
  switch (flagType) {
    case 55100: return 323;
    case 55101: return 320;
    case 55102: return 324;
    case 55103: return 325;
    default: return 326;
  }
}

// Both flags and flagType are read from the record, so they must be stored before this call, as
// OnPCInfo does. With bit 0x8000 clear, slot 5 is left as it is and not emptied.
void CHXO_GameProtocol::ApplyFlagEffect(CharacterRecord* record) {
  if ((record->flags & 0x8000u) != 0) m_Host.SetEntityEffectSlot(record, 5, FlagTypeEffect(record->flagType));
}

// Only a 92-byte 0xD00D carries a name; either id is accepted at either length, and a 52-byte
// 0xD00D takes its name like 0xD030 (from the cache, else requested).
void CHXO_GameProtocol::OnPCInfo() {
  if (!LengthIsEither("PC_INFO", 92, 52, H::kPCInfo)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t id = wire::U32(m, 0);
  const uint32_t model = wire::U32(m, 4);
  const uint32_t stance = wire::U32(m, 12);
  const uint32_t weapon = wire::U32(m, 16);
  const uint32_t readied = wire::U32(m, 20);
  const uint32_t guild = wire::U32(m, 24);
  const uint8_t pose = wire::U8(m, 50);
  Received(H::kPCInfo, id, 0, "CLIENT:: Received PC model data CHAR=%u MODEL=%u STANCE=%u WEAPON=%u\n", id, model,
           stance, weapon);
  CharacterRecord* r = m_Data.FindCharacter(id);
  // This message creates no records. An unknown character, or one waiting for removal, is dropped
  // before anything is loaded or requested.
  if (r == nullptr || r->removalPending != 0) return;
  // A reload: the old model goes with its texts, effects and tags; a target stays the target.
  bool wasTarget = false;
  if (r->handle != nullptr) {
    // The comparison comes before the model is released, and wasTarget carries the result past the
    // load. If the load fails, the early return skips the line that puts m_pTarget back.
    if (m_Data.m_pTarget == r) {
      m_Host.ClearTarget();
      wasTarget = true;
    }
    m_Host.ReleaseEntityModel(r);
    r->handle = nullptr;
    m_Data.RemoveCombatTextsOf(id);
  }
  r->model = model;
  char line[160];
  // On failure the record already has the new model number, but loadState, flags, guild, name and
  // equipment keep their earlier values, because they are written only after this point.
  if (!m_Host.LoadCharacterModel(r, model, true)) {
    std::snprintf(line, sizeof line, "CLIENT:: Error loading PC character ID %u Model %u\n", id, model);
    m_Host.EngineLogLine(line);
    return;
  }
  std::snprintf(line, sizeof line, "CLIENT:: Loaded PC character ID %u Model %u Stance %u Weapon %u\n", id, model,
                stance, weapon);
  m_Host.ConsoleLine(line);
  if (wasTarget) m_Data.m_pTarget = r;
  static constexpr float kSpeeds[4] = {230.0f, 160.0f, 80.0f, 60.0f};
  m_Host.StartMotionQueue(r, kSpeeds);
  r->loadState = 1;
  r->flagType = wire::U16(m, 48);
  r->guildId = guild;
  r->flags = wire::U32(m, 8);
  // Only the low four bits are kept: model 37 is 0x25, so its group is 5.
  r->modelGroup = model & 0xF;

  char16_t name[kNameUnits];
  if (m.id == 0xD00D && m.length == 92) {
    const uint32_t n = wire::Name(m, 52, name);
    SetName(r, name, n);
    // An empty name blanks the record but is not put in the cache, so it cannot replace a name
    // cached earlier.
    if (n > 0) m_Data.AddName(id, 1, name, n);
  } else if (r->nameLength <= 0) {
    if (const NameEntry* e = m_Data.FindName(id, 1)) {
      // The cached length is cut to kNameUnits because SetName copies as many units as it is told
      // to.
      SetName(r, e->text, e->length < kNameUnits ? e->length : kNameUnits);
    } else {
      // The name stays empty for now; OnCharName fills the record when the name arrives.
      SendCharNameRequest(id);
    }
  }
  // Names are looked up by id and kind: 1 for characters, 0 for guilds. Guild 0 requests nothing.
  if (guild != 0 && m_Data.FindName(guild, 0) == nullptr) SendGuildNameRequest(guild);

  m_Host.SetEntityStance(id, stance);
  m_Host.SetEntityWeapon(id, weapon, 1, 0);
  m_Host.SetEntityWeapon(id, readied, 1, 1);
  // Eight 16-bit items start at offset 28, so location 3 reads offset 32 and location 8 reads
  // offset 42. A zero item is skipped, which means this loop removes no attachment.
  for (uint8_t location = 1; location <= 8; ++location) {
    const uint16_t item = wire::U16(m, 28 + 2 * (location - 1));
    if (item != 0) m_Host.SetEntityAttachment(id, item, location);
  }
  r->pose = pose;
  if (pose == 1) {
    // The object needs a name: it then lives until the closing brace and covers the action call,
    // while an unnamed temporary would be gone before that call.
    platform::CrashPlace place("DEAD PC Handle %u at OnPCInfo()", id, __FILE__, __LINE__);
    m_Host.PlayCharacterAction(r, 1, 0, true);
  } else if (pose == 2) {
    platform::CrashPlace place("RESTING PC Handle %u at OnPCInfo()", id, __FILE__, __LINE__);
    m_Host.PlayCharacterAction(r, 2, 0, true);
    // The effect is set only when slot 0 is empty, so one already there is not replaced.
    if (r->effectSlots[0] == 0) m_Host.SetEntityEffectSlot(r, 0, 489);
  } else {
    m_Host.PlayCharacterAction(r, 0, 0, false);
  }
  m_Host.UpdateEntityStatusEffects(r);
  ApplyFlagEffect(r);
  m_bResyncClock = true;
}

// The length returned by ExpandText is cut to the buffer size before it is used for copying. A
// text that expands to nothing leaves the record without a name and the cache untouched.
void CHXO_GameProtocol::NameFromText(EntityRecord* record, uint32_t textId) {
  char16_t name[kNameUnits] = {};
  uint32_t n = m_Host.ExpandText(textId, 0, name, kNameUnits);
  if (n > kNameUnits) n = kNameUnits;
  SetName(record, name, 0);
  if (n == 0) return;
  SetName(record, name, n);
  m_Data.CacheEntityName(record->id, name, n);
}

void CHXO_GameProtocol::OnNPCInfo() {
  if (!LengthIs("NPC_INFO", 36, H::kNPCInfo)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t id = wire::U32(m, 0);
  uint32_t model = wire::U32(m, 4);
  const uint32_t stance = wire::U32(m, 12);
  const uint32_t nameText = wire::U32(m, 24);
  const uint8_t moveRate = wire::U8(m, 30);
  const uint8_t pose = wire::U8(m, 31);
  const uint8_t halfRate = wire::U8(m, 32);
  Received(H::kNPCInfo, id, 0,
           "CLIENT:: Received NPC model data CHAR=%u MODEL=%u NAME=%u STANCE=%u MOVERATE=%u HALFMOVE=%u\n", id, model,
           nameText, stance, moveRate, halfRate);
  CharacterRecord* r = m_Data.FindCharacter(id);
  // An NPC that already has a model is left alone, whereas OnPCInfo releases the old model and
  // loads again.
  if (r == nullptr || r->removalPending != 0 || r->handle != nullptr) return;
  // Rates are bytes in steps of 5: a moveRate of 32 gives 160.0 for the first two speeds, and a
  // halfRate of 16 gives 80.0 for the last two.
  const float speeds[4] = {moveRate * 5.0f, moveRate * 5.0f, halfRate * 5.0f, halfRate * 5.0f};
  m_Host.StartMotionQueue(r, speeds);
  if (!m_Host.LoadCharacterModel(r, model, false)) {
    // Model 425 stands in when the requested one fails. The variable is overwritten so that
    // r->model later names the model really loaded. If 425 fails too, the record's fields below
    // stay unset.
    model = 425;
    if (!m_Host.LoadCharacterModel(r, model, false)) return;
  }
  // loadState tells which path loaded the record: 1 for OnPCInfo, 2 here, 3 for the object queue
  // and 4 for OnSPObjInfo.
  r->loadState = 2;
  r->label = wire::U32(m, 20);
  r->flags = wire::U32(m, 8);
  r->flagType = wire::U16(m, 28);
  r->model = model;
  NameFromText(r, nameText);
  m_Host.SetEntityStance(id, stance);
  r->pose = pose;
  if (pose == 1) {
    platform::CrashPlace place("DEAD NPC Handle %u at OnNPCInfo()", id, __FILE__, __LINE__);
    // NPC poses keep action 0 and vary the third argument, 23 or 25; players use action 1 or 2
    // with 0 there.
    m_Host.PlayCharacterAction(r, 0, 23, true);
  } else if (pose == 2) {
    platform::CrashPlace place("RESTING NPC Handle %u at OnNPCInfo()", id, __FILE__, __LINE__);
    m_Host.PlayCharacterAction(r, 0, 25, true);
  } else {
    m_Host.PlayCharacterAction(r, 0, 0, false);
  }
  m_bResyncClock = true;
}

// The record is written only after the handle exists, so a failure leaves it unchanged. Callers
// must make sure record->handle is null, since it is overwritten without a release. The label also
// serves as the text id of the name.
bool CHXO_GameProtocol::LoadObject(EntityRecord* record, uint32_t model, uint32_t label, uint8_t loadState) {
  ObjectHandle* handle =
      m_Host.CreateGameObjectHandle(record->id, model, record->x, record->y, record->z, record->facing, label);
  if (handle == nullptr) return false;
  record->loadState = loadState;
  record->handle = handle;
  record->label = label;
  record->model = model;
  NameFromText(record, label);
  return true;
}

void CHXO_GameProtocol::OnObjectInfo() {
  if (!LengthIs("OBJECT_INFO", 12, H::kObjectInfo)) return;
  const uint32_t id = wire::U32(m_RecvMsg, 0);
  const uint32_t model = wire::U32(m_RecvMsg, 4);
  const uint32_t label = wire::U32(m_RecvMsg, 8);
  Received(H::kObjectInfo, id, 0, "CLIENT:: Received game object model data OBJ=%u MODEL=%u LABEL=%u\n", id, model,
           label);
  // The object is only queued here; LoadPendingObjects creates it later, so its record is looked
  // up at that time and not now.
  m_PendingObjects.Append(id, model, label);
}

// The limit counts successful loads, not entries taken. Entries whose object is gone, already
// loaded or fails to load are dropped uncounted: with max 2 and a queue of one missing and three
// good objects, three entries are taken and 2 is returned.
uint32_t CHXO_GameProtocol::LoadPendingObjects(uint32_t max) {
  uint32_t loaded = 0;
  ObjectInfo e;
  while (loaded < max && m_PendingObjects.TakeFront(&e)) {
    EntityRecord* r = m_Data.FindObject(e.objectId);
    if (r != nullptr && r->handle == nullptr && LoadObject(r, e.model, e.label, 3)) ++loaded;
  }
  return loaded;
}

void CHXO_GameProtocol::OnSPObjInfo() {
  if (!LengthIs("SPOBJ_INFO", 60, H::kSPObjInfo)) return;
  const uint32_t id = wire::U32(m_RecvMsg, 0);
  const uint32_t model = wire::U32(m_RecvMsg, 4);
  const uint32_t label = wire::U32(m_RecvMsg, 8);
  Received(H::kSPObjInfo, id, 0, "CLIENT:: Received game object model data OBJ=%u MODEL=%u LABEL=%u\n", id, model,
           label);
  EntityRecord* r = m_Data.FindObject(id);
  if (r == nullptr) return;
  if (r->handle != nullptr) {
    // Unlike a player reload, the target is given up for good: the server gets a request for 0 and
    // the local selection is cleared before the model goes.
    if (m_Data.m_pTarget == r) {
      SendTargetRequest(0);
      m_Host.ClearTarget();
    }
    m_Host.ReleaseEntityModel(r);
    r->handle = nullptr;
  }
  if (LoadObject(r, model, label, 4)) m_bResyncClock = true;
}

void CHXO_GameProtocol::OnCharName() {
  if (!LengthIs("CHAR_NAME", 44, H::kCharName)) return;
  const uint32_t id = wire::U32(m_RecvMsg, 0);
  char16_t name[kNameUnits];
  const uint32_t n = wire::Name(m_RecvMsg, 4, name);
  Received(H::kCharName, id, 0, "CLIENT:: Received char name, ID=%u\n", id);
  if (n > 0) m_Data.AddName(id, 1, name, n);

  const int32_t kind = m_Data.m_nListKind;
  if (kind != -1 && kind != 8 && kind != 12 && m_Data.ListWindowCount() > 0) {
    m_Data.FirstListWindowEntry();
    while (ListWindowEntry* e = m_Data.NextListWindowEntry()) {
      // Only a row still waiting for its name is filled, and the loop ends after the first one, so
      // a second row with the same id would stay pending.
      if (e->id != id || (e->flags & ListWindowEntry::kFlagNamePending) == 0) continue;
      std::memcpy(e->text[0], name, n * sizeof(char16_t));
      // A terminator is written only if there is room; length[0] gives the end of a name that
      // fills the text.
      if (n < ListWindowEntry::kTextUnits) e->text[0][n] = 0;
      e->length[0] = n;
      e->flags = static_cast<uint8_t>(e->flags & ~ListWindowEntry::kFlagNamePending);
      // The refresh argument depends on the list kind: 10 passes 8, 14 passes 16 and the others
      // pass 0.
      if (m_Data.m_nListRemaining < m_Data.m_nListTotal) m_Host.RefreshListWindow(kind == 10 ? 8 : kind == 14 ? 16 : 0);
      break;
    }
  }
  if (CharacterRecord* r = m_Data.FindCharacter(id)) {
    SetName(r, name, n);
    m_Host.UpdateNameTag(r);
  }
  PartyNameKnown(id, name, n);
  m_Host.CharacterNameKnown(id, name, n);
  // Replay comes last, so the held messages run when the cache and the character record have
  // already been given the name.
  ReplayHeldMessages(id, 1);
}
