// Character state applied to models: stances, weapons, attachments, hit reactions, actions,
// effect slots and the status-effect table.
#include <cmath>

#include "client/game/Game.h"
#include "platform/crash/Crash.h"

namespace {

// As an effect argument this asks for an empty slot. In the slots themselves 0 means empty.
constexpr uint32_t kNoEffect = 0xDEADBEEFu;
// AttachWeaponParts treats this item like 0: it has no parts to attach.
constexpr uint32_t kBareHands = 0x130001u;
constexpr uint32_t kWeaponPartKey = 1;  // the item model table: up to two part numbers
constexpr uint32_t kDataRequestMs = 3000;
constexpr uint32_t kEffectSlots = 10;
constexpr uint32_t kAttachmentPoints = 32;
constexpr int32_t kHitAction = 24;

bool IsDead(const CharacterRecord& r) { return r.pose == 1; }
// With any other load state a record is neither player nor NPC, and the methods that test for both
// leave it alone.
bool IsPlayer(const CharacterRecord& r) { return r.loadState == 1; }
bool IsNpc(const CharacterRecord& r) { return r.loadState == 2; }

// Ties a flag mask to the effect slot it controls and the effect shown there; UpdateStatusEffects
// walks the rows.
struct StatusRow {
  uint32_t flag;
  uint32_t slot;
  uint32_t effect;
};
// Slot 7 (0x10000 / 0x20000) is handled apart.
constexpr StatusRow kStatusRows[] = {
    {0x40, 1, 490}, {0x80, 2, 491}, {0x800, 4, 331}, {0x40000, 8, 806}, {0x80000, 9, 807},
};

}  // namespace

// Asks the server about an entity, at most once in 3000 ms for each record, since callers may come
// here again for as long as the model is missing. Asked at 10000, the next request can go out at
// 13000.
void CHXO_Game::RequestEntityData(EntityRecord* record) {
  if (!record) return;
  const uint32_t now = m_Services.clock->Now();
  if (record->lastUnknownRequest != 0 && now - record->lastUnknownRequest < kDataRequestMs) return;
  // 0 means never asked, so a clock reading of 0 is stored as 1.
  record->lastUnknownRequest = now ? now : 1;
  if (IHXO_GameRequests* r = Requests()) r->SendUnknownEntityRequest(record->id, 0, record);
}

// Gives the record only if it is known, alive and has a model. A missing model also starts a data
// request, so the call is more than a lookup.
CharacterRecord* CHXO_Game::LivingWithModel(uint32_t entity) {
  CharacterRecord* record = m_Data.FindCharacter(entity);
  if (!record || IsDead(*record)) return nullptr;
  if (!record->handle) {
    RequestEntityData(record);
    return nullptr;
  }
  return record;
}

// ---- Stances, weapons, attachments ----------------------------------------------------------

void CHXO_Game::SetEntityStance(uint32_t entity, uint32_t stance) {
  IHXO_CharacterModels& models = *m_pModels;
  // The own character has its own path: its model comes from OwnModel and its stance is kept in
  // m_Own, not in a record.
  if (entity == m_Data.m_dwOwnCharId) {
    if (ObjectHandle* model = models.OwnModel()) {
      models.SetMode(model, static_cast<int32_t>(stance), -1.0f);
      // Actions up to 24, the hit reaction included, play on; a later one is broken off. The move
      // hold is released before the model goes back to action 0.
      if (models.CurrentAction(model) > 24) {
        ReleaseOwnMoveHold();
        models.ClearMotionFlags(model);
        models.SetAnimationSpeed(model, 1.0f);
        models.PlayAction(model, 0, models.EngineTime(), 0, 0);
      }
    }
    // Stored even when there is no model yet.
    m_Data.m_Own.stance = static_cast<uint8_t>(stance);
    return;
  }
  CharacterRecord* record = LivingWithModel(entity);
  if (!record) return;
  ObjectHandle* model = record->handle;
  models.SetMode(model, static_cast<int32_t>(stance), -1.0f);
  // NPCs return to action 0 whatever they are playing; players only from action 25 on, the same
  // limit as for the own model.
  const bool idle = !IsPlayer(*record) || models.CurrentAction(model) >= 25;
  if (idle) {
    if (IsPlayer(*record)) models.ClearMotionFlags(model);
    models.SetAnimationSpeed(model, 1.0f);
    models.PlayAction(model, 0, models.EngineTime(), 0, 0);
  }
  record->stance = stance;
  // Both marks and the waiting animations are cleared even if the current action was left running.
  // PlayHitReaction refuses to act while either mark is set.
  record->actionBusy[0] = 0;
  record->actionBusy[1] = 0;
  record->animations.count = 0;
}

// Puts the one or two parts of a weapon on the model: place 0 uses points 9 and 10, any other
// place 11 and 12.
void CHXO_Game::AttachWeaponParts(ObjectHandle* model, uint32_t item, int32_t place, bool npc) {
  const int32_t points[2] = {place == 0 ? 9 : 11, place == 0 ? 10 : 12};
  // Emptied before anything can return, so the former weapon goes even if the new item has no
  // parts or is missing from the table.
  m_pModels->EmptyPoint(model, points[0]);
  m_pModels->EmptyPoint(model, points[1]);
  if (item == 0 || item == kBareHands) return;
  uint32_t parts[2] = {};
  if (!m_EntityTables.GetItemParams(item, kWeaponPartKey, &parts[0], &parts[1])) return;
  for (int i = 0; i < 2; ++i) {
    if (parts[i] != 0) m_pModels->AttachPart(model, points[i], parts[i], npc, place == 0);
  }
}

// Changes the weapon shown and, with store set, the weapon remembered. For the own character place
// 0 also drives the attack state and the cursor; other places only change the model.
void CHXO_Game::SetEntityWeapon(uint32_t entity, uint32_t item, int32_t store, int32_t place) {
  if (entity == m_Data.m_dwOwnCharId) {
    if (ObjectHandle* model = m_pModels->OwnModel()) AttachWeaponParts(model, item, place, false);
    if (place != 0) return;
    if (item == 0) {
      // Item 0 without store only takes the parts off; with it the weapon is put away, which also
      // ends the attack.
      if (!store) return;
      m_OwnEntity.drawnWeapon = 0;
      m_Control.weaponDrawn = 0;
      EndAttack();
      if (m_Services.ui) m_Services.ui->SetCursorPicture(1);
      return;
    }
    // Without store the cursor still changes below, but the drawn weapon stays as remembered.
    if (store) {
      m_OwnEntity.drawnWeapon = item;
      m_Control.weaponDrawn = 1;
    }
    if (m_Services.ui) m_Services.ui->SetCursorPicture(2);
    return;
  }
  CharacterRecord* record = LivingWithModel(entity);
  if (!record) return;
  // NPCs are left out: their weapon is not changed here.
  if (!IsPlayer(*record)) return;
  AttachWeaponParts(record->handle, item, place, false);
  if (store && place == 0) record->weapon = item;
}

void CHXO_Game::SetEntityAttachment(uint32_t entity, uint16_t part, uint8_t point) {
  // point comes in as a byte up to 255, but only 0 to 31 are attachment points.
  if (point >= kAttachmentPoints) return;
  ObjectHandle* model = nullptr;
  bool npc = false;
  if (entity == m_Data.m_dwOwnCharId) {
    model = m_pModels->OwnModel();
  } else {
    CharacterRecord* record = LivingWithModel(entity);
    if (!record) return;
    model = record->handle;
    npc = IsNpc(*record);
  }
  if (!model) return;
  // Every early return lies above this, so each Start gets its Stop.
  if (m_Services.perf) m_Services.perf->Start(13);
  // The point is emptied first; a part of 0 therefore just removes what was there.
  m_pModels->EmptyPoint(model, point);
  if (part != 0) m_pModels->AttachPart(model, point, part, npc, true);
  if (m_Services.perf) m_Services.perf->Stop(13, 0);
}

// ---- Actions --------------------------------------------------------------------------------

void CHXO_Game::PlayHitReaction(uint32_t entity) {
  IHXO_CharacterModels& models = *m_pModels;
  if (entity == m_Data.m_dwOwnCharId) {
    ObjectHandle* model = models.OwnModel();
    // The own model reacts only while its current action is 2 or lower, so a hit does not break
    // off another action.
    if (model && models.CurrentAction(model) <= 2) models.PlayAction(model, kHitAction, models.EngineTime(), 0, 0);
    return;
  }
  CharacterRecord* record = m_Data.FindCharacter(entity);
  // Others are judged by their busy marks, not by the action playing: either mark holds the
  // reaction back.
  if (!record || !record->handle || IsDead(*record) || record->actionBusy[0] || record->actionBusy[1]) return;
  if (!IsPlayer(*record) && !IsNpc(*record)) return;
  models.PlayAction(record->handle, kHitAction, models.EngineTime(), 0, 0);
  // Mark 1 stands for a running hit reaction, mark 0 for an action started by AnimateEntityNow.
  record->actionBusy[1] = 1;
}

void CHXO_Game::ResetEntityMode(ObjectHandle* model) {
  if (!model) return;
  CharacterRecord* record = m_Data.FindCharacter(model->m_Id);
  // The id may lead to a record that holds a different model. Then only the model passed in is
  // reset, and the record's marks and combat texts are left alone.
  if (record && record->handle != model) record = nullptr;
  if (record) m_Data.RemovePendingCombatTexts(record->id);
  IHXO_CharacterModels& models = *m_pModels;
  const float now = models.EngineTime();
  models.ClearMotionFlags(model);
  if (model->m_Type == kHandlePlayerCharacter) {
    const int32_t mode = models.CurrentMode(model);
    // Players drop one mode, never below 0: 3 becomes 2, and 0 stays 0.
    models.SetMode(model, mode > 0 ? mode - 1 : 0, -1.0f);
    models.PlayAction(model, 0, now, 0, 0);
  } else {
    // Everything else plays action 23; the last argument is the one PlayCharacterAction uses for
    // looping.
    models.PlayAction(model, 23, now, 0, 1);
  }
  models.StopLoopingEffects(model);
  if (record) {
    record->actionBusy[0] = 0;
    record->actionBusy[1] = 0;
  }
}

void CHXO_Game::ResetPCState() {
  platform::CrashPlace place("MPC Handle ResetPCState()", __FILE__, __LINE__);
  const uint32_t own = m_Data.m_dwOwnCharId;
  SetEntityStance(own, 0);
  // Item 0 with store set and place 0: this clears the drawn weapon, ends the attack and resets
  // the cursor as well.
  SetEntityWeapon(own, 0, 1, 0);
  // Only states 1 and 2 need action 0 started again; its start time is set 6.0 before the engine's
  // present time.
  if (m_World.ownState == 1 || m_World.ownState == 2) {
    if (ObjectHandle* model = m_pModels->OwnModel())
      m_pModels->PlayAction(model, 0, m_pModels->EngineTime() - 6.0f, 0, 0);
  }
  m_World.ownState = 0;
}

void CHXO_Game::PlayCharacterAction(CharacterRecord* record, uint32_t modeFromEnd, uint32_t action, bool loop) {
  if (!record || !record->handle) return;
  IHXO_CharacterModels& models = *m_pModels;
  ObjectHandle* model = record->handle;
  // Modes are counted from the end, so 1 is the last: with 5 modes, 1 selects mode 4 and 5 selects
  // mode 0. A larger value returns without playing anything, and 0 keeps the current mode.
  if (modeFromEnd != 0) {
    const int32_t count = models.ModeCount(model);
    if (modeFromEnd > static_cast<uint32_t>(count)) return;
    models.SetMode(model, count - static_cast<int32_t>(modeFromEnd), -1.0f);
  }
  models.PlayAction(model, static_cast<int32_t>(action), models.EngineTime(), 0, loop ? 1 : 0);
}

void CHXO_Game::AnimateEntity(uint32_t entity, uint32_t action, uint32_t faceTarget) {
  AnimateEntityNow(entity, action, faceTarget, false);
}

// Turns the character towards faceTarget if it can, then plays the action at once. A turn that
// can't be worked out is left out, and the action still plays. The own character is not handled
// here.
void CHXO_Game::AnimateEntityNow(uint32_t entity, uint32_t action, uint32_t faceTarget, bool clearQueue) {
  CharacterRecord* record = m_Data.FindCharacter(entity);
  if (!record || entity == m_Data.m_dwOwnCharId) return;
  // Done before the checks below, so a dead character or one without a model loses its waiting
  // animations too.
  if (clearQueue) record->animations.count = 0;
  if ((!IsPlayer(*record) && !IsNpc(*record)) || IsDead(*record) || record->pose == 2) return;
  // The action itself is not kept: only the data is asked for.
  if (!record->handle) {
    RequestEntityData(record);
    return;
  }
  IHXO_CharacterModels& models = *m_pModels;
  ObjectHandle* model = record->handle;
  if (faceTarget != 0) {
    ObjectHandle* target = nullptr;
    // The own model is taken from OwnModel, other targets from their records; a target without a
    // model leaves the facing as it is.
    if (faceTarget == m_Data.m_dwOwnCharId) {
      target = models.OwnModel();
    } else if (EntityRecord* other = m_Data.FindEntity(faceTarget)) {
      target = other->handle;
    }
    CBRG_Matrix transform, aim;
    if (target && models.GetTransform(model, &transform) && models.GetTransform(target, &aim)) {
      const CBRG_Vector3 from = transform.GetRow(3), to = aim.GetRow(3);
      const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
      const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Two models at the same place, or broken coordinates, give no direction; dividing by such a
      // length would spoil the transform.
      if (std::isfinite(length) && length > 0.00001f) {
        const CBRG_Vector3 forward{dx / length, dy / length, dz / length};
        // side = up x forward, up = (0, 1, 0)
        transform.SetRow(2, forward);
        // For a forward of (0, 0, 1) this gives a side of (1, 0, 0).
        transform.SetRow(0, CBRG_Vector3{forward.z, 0.0f, -forward.x});
        // The motion queue keeps a facing of its own, so it is given the same direction as the
        // model.
        if (CHXO_MotionQueue* queue = MotionQueueOf(record))
          queue->SetFacing(GetEntityHeading(forward, 1.0f));
        if (IsNpc(*record)) {
          CBRG_Vector3 at = transform.GetRow(3);
          at.y -= 3.0f;
          transform.SetRow(3, at);
        }
        models.SetTransform(model, transform);
      }
    }
  }
  // The new action takes the place of a player's hit reaction, so that mark and the motion flags
  // are cleared first.
  if (IsPlayer(*record) && record->actionBusy[1]) {
    record->actionBusy[1] = 0;
    models.ClearMotionFlags(model);
  }
  models.PlayAction(model, static_cast<int32_t>(action), models.EngineTime(), 1, 0);
  // Blocks PlayHitReaction for this character until the mark is cleared, as a new stance or
  // ResetEntityMode does.
  record->actionBusy[0] = 1;
}

// ---- Effect slots and status effects --------------------------------------------------------

void CHXO_Game::SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) {
  if (!record || slot >= kEffectSlots) return;
  // The former effect is removed first; overwriting the slot would lose the only handle kept here
  // for removing it.
  EmptyEffectSlot(record, slot);
  if (effect == kNoEffect || !record->handle) return;
  record->effectSlots[slot] = m_pModels->CreateEffect(record->handle, effect);
}

// The slot is set to 0 even if the model is gone and there is nothing to remove the effect from.
void CHXO_Game::EmptyEffectSlot(CharacterRecord* record, uint32_t slot) {
  if (!record || slot >= kEffectSlots || record->effectSlots[slot] == 0) return;
  if (record->handle) m_pModels->RemoveEffect(record->handle, record->effectSlots[slot]);
  record->effectSlots[slot] = 0;
}

void CHXO_Game::UpdateEntityStatusEffects(CharacterRecord* record) {
  // A null record stands for the own character, just as its own id does.
  if (!record || record->id == m_Data.m_dwOwnCharId)
    UpdateStatusEffects(m_Data.FindCharacter(m_Data.m_dwOwnCharId), true);
  else
    UpdateStatusEffects(record, false);
}

void CHXO_Game::UpdateStatusEffects(CharacterRecord* record, bool own) {
  // On the own path record may be null, because the character need not have one; nothing there
  // reads it. Otherwise a record with a model is required.
  if (own ? m_pModels->OwnModel() == nullptr : !record || record->handle == nullptr) return;
  if (!own && !IsPlayer(*record)) return;
  auto put = [&](uint32_t slot, uint32_t effect) {
    if (own)
      SetOwnEffectSlot(slot, effect);
    else
      SetEntityEffectSlot(record, slot, effect);
  };
  auto take = [&](uint32_t slot) {
    if (own)
      SetOwnEffectSlot(slot, kNoEffect);
    else
      EmptyEffectSlot(record, slot);
  };
  // The own character's flags and effect slots are the game's, not its record's.
  auto present = [&](uint32_t slot) { return (own ? OwnEffectSlot(slot) : record->effectSlots[slot]) != 0; };
  const uint32_t flags = own ? m_Data.m_Own.flags : record->flags;
  for (const StatusRow& row : kStatusRows) {
    const bool set = (flags & row.flag) != 0;
    const bool shown = present(row.slot);
    // Acts only where flag and slot disagree, so repeated calls do not restart an effect that is
    // already shown.
    if (set && !shown) put(row.slot, row.effect);
    if (!set && shown) take(row.slot);
  }
  // Two flags share slot 7, and 0x10000 wins if both are set. put runs even when the slot is
  // filled, because a filled slot doesn't tell which of the two effects it holds.
  if (flags & 0x10000) {
    put(7, 1503);
  } else if (flags & 0x20000) {
    put(7, 1502);
  } else if (present(7)) {
    take(7);
  }
}

// ---- Models of records ----------------------------------------------------------------------

bool CHXO_Game::LoadCharacterModel(CharacterRecord* record, uint32_t model, bool player) {
  if (!record) return false;
  // Takes the name tags and effects of the former model with it. If the creation below fails, the
  // record is left without a model.
  if (record->handle) ReleaseEntityModel(record);
  CBRG_Matrix transform;
  // A facing that is not finite would spoil the whole matrix, so 0 is used instead.
  transform.SetRotationY(std::isfinite(record->facing) ? record->facing : 0.0f);
  transform.SetRow(3, CBRG_Vector3{record->x, record->y, record->z});
  // Player and non-player model loads are timed apart (counted as misses).
  const uint32_t category = player ? 9 : 10;
  if (m_Services.perf) m_Services.perf->Start(category);
  ObjectHandle* handle = player ? m_pModels->CreatePCHandle(record->id, model, transform)
                                : m_pModels->CreateNPCHandle(record->id, model, transform);
  // Stopped before the result is tested, so a failed load closes its timing too.
  if (m_Services.perf) m_Services.perf->Stop(category, 0);
  if (!handle) return false;
  record->handle = handle;
  record->model = model;
  return true;
}

// Effects go before the model because EmptyEffectSlot needs the handle to remove them. The fields
// are reset as each thing is freed, so a second call finds nothing left to free.
void CHXO_Game::ReleaseEntityModel(EntityRecord* record) {
  if (!record) return;
  // Only character records have effect slots and a second name tag, so the kind must be tested
  // before the cast.
  if (record->kind == kEntityKindCharacter) {
    auto* character = static_cast<CharacterRecord*>(record);
    for (uint32_t slot = 0; slot < kEffectSlots; ++slot) EmptyEffectSlot(character, slot);
    if (character->nameTag2 >= 0 && m_Services.ui) m_Services.ui->FreeNameTag(character->nameTag2);
    character->nameTag2 = -1;
  }
  if (record->nameTag >= 0 && m_Services.ui) m_Services.ui->FreeNameTag(record->nameTag);
  record->nameTag = -1;
  if (record->handle) m_pModels->FreeHandle(record->handle);
  record->handle = nullptr;
}

void CHXO_Game::SetModelMotionBlur(CharacterRecord* record, bool on) {
  if (!record) {
    // The own model: its sprint trail again, when it had one.
    if (on && m_bSprintTrail && m_Data.m_Config.showMotionBlur) m_pSceneWorld->SetOwnTrail(1);
    return;
  }
  if (!record->handle || !IsPlayer(*record)) return;
  // The setting stops blur from being switched on, not off, so a model can still lose its blur
  // after the setting is turned off.
  if (on && !m_Data.m_Config.showMotionBlur) return;
  m_pModels->SetMotionBlur(record->handle, on);
  record->motionBlur = on ? 1 : 0;
}

void CHXO_Game::SetModelSpeedFactor(CharacterRecord* record, float factor) {
  // Unlike in the two methods around it, a null record does not mean the own model here: the call
  // is ignored.
  if (!record || !record->handle || !std::isfinite(factor)) return;
  m_pModels->SetAnimationSpeed(record->handle, factor);
}

bool CHXO_Game::IsPlayerCharacterModel(CharacterRecord* record) {
  // Null asks about the own model, which counts as a player character as soon as it exists.
  if (!record) return m_pModels->OwnModel() != nullptr;
  return record->handle && record->handle->m_Type == kHandlePlayerCharacter;
}

// Returns false for an unknown character, one without a model or a null result pointer, and writes
// nothing then; the caller must test the result before using the distance.
bool CHXO_Game::DistanceSquaredTo(uint32_t character, float* squared) {
  CharacterRecord* record = m_Data.FindCharacter(character);
  if (!record || !record->handle || !squared) return false;
  *squared = GetDistanceToEntity(record->handle, 1);
  return true;
}
