// What the combat messages change on characters: health, hit reactions, the naming of combat
// lines and dead or resting poses kept through stance changes.
#include "client/game/Game.h"

namespace {
constexpr int32_t kPainAction = 49;
constexpr uint32_t kAvoidSound = 109;
}  // namespace

void CHXO_Game::ApplyCombatHealth(uint32_t attacker, uint32_t target, uint8_t percent) {
  if (target != 0 && target == m_Data.m_dwOwnCharId) {
    if (attacker != 0) m_World.lastAttacker = attacker;
  } else if (target != 0) {
    if (CharacterRecord* record = m_Data.FindCharacter(target)) {
      record->healthPercent = percent;
      if (m_Data.m_pTarget == record) {
        m_HealthIndicator.SetPercent(percent);
        if (IsTargetPanelOpen()) {
          if (record->flags & 1)
            RefreshTargetPanel();
          else
            SetTargetPanelHealth(percent);
        }
      }
    }
  }
  // A blow of the own fight ends the approach into reach; blows between others leave it.
  const uint32_t own = m_Data.m_dwOwnCharId, approached = m_Panels.followId;
  const bool ownFight = (own != 0 && (attacker == own || target == own)) || attacker == approached || target == approached;
  if (approached != 0 && m_Panels.followMode == 1 && ownFight) CancelPendingAction(2096);
}

void CHXO_Game::PlayCombatHit(uint32_t target, int32_t feedback) {
  IHXO_CharacterModels& models = *m_pModels;
  const bool own = target != 0 && target == m_Data.m_dwOwnCharId;
  EntityRecord* record = own ? nullptr : m_Data.FindEntity(target);
  if (feedback > 0) {
    if (own) {
      if (m_World.hitSound && m_Services.audio) m_Services.audio->PlaySound(m_World.hitSound, models.EngineTime(), 0, 0, 0);
      if (ObjectHandle* model = models.OwnModel()) models.SetAction(model, kPainAction, models.EngineTime());
    } else if (record && record->handle && record->handle->m_Type == kHandlePlayerCharacter) {
      models.SetAction(record->handle, kPainAction, models.EngineTime());
    }
    return;
  }
  if (feedback != -2) return;
  PlayHitReaction(target);
  if (!m_Services.audio) return;
  if (own) {
    m_Services.audio->PlaySound(kAvoidSound, 0, 0, 0, 0);
  } else if (record && record->handle) {
    CBRG_Vector3 at = GetEntityPosition(record->handle), from{};
    GetOwnPosition(&from);
    m_Services.audio->PlaySound(kAvoidSound, 0, at.x - from.x, at.y - from.y, at.z - from.z);
  }
}

IHXO_ProtocolHost::NameState CHXO_Game::CombatNameState(uint32_t character) {
  const CharacterRecord* record = m_Data.FindCharacter(character);
  if (!record) return NameState::kNoRecord;
  if (!record->handle || record->removalPending || record->nameLength <= 0) return NameState::kUnusable;
  return NameState::kNamed;
}

void CHXO_Game::KeepPoseAfterStance(uint32_t character) {
  IHXO_CharacterModels& models = *m_pModels;
  if (character == m_Data.m_dwOwnCharId) {
    const int32_t offset = m_World.ownState == 1 || m_World.ownState == 2 ? m_World.ownState : 0;
    if (!offset) return;
    ReleaseOwnMoveHold();
    if (ObjectHandle* model = models.OwnModel()) models.SetMode(model, models.ModeCount(model) - offset, -1.0f);
    return;
  }
  CharacterRecord* record = m_Data.FindCharacter(character);
  if (!record || !record->handle || record->loadState != 1 || (record->pose != 1 && record->pose != 2)) return;
  record->movementFreeze = 0;
  record->actionBusy[1] = 0;
  models.SetMode(record->handle, models.ModeCount(record->handle) - record->pose, -1.0f);
}
