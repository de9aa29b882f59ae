// Models of the world messages: effects at a position or on a character, the constant effects,
// appearance changes, game objects made and moved, and the world upkeep's periodic requests.
#include <cmath>

#include "client/seams/ChatRequests.h"
#include "client/game/Game.h"

namespace {

constexpr uint32_t kPerfObjectLoad = 11;
constexpr uint32_t kPerfEffect = 12;
constexpr uint32_t kMotdWaitMs = 120000;
constexpr uint8_t kDead = 1;

bool IsCharacterModel(const ObjectHandle* model) {
  return model && (model->m_Type == kHandlePlayerCharacter || model->m_Type == kHandleNonPlayerCharacter);
}

bool Finite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Turned by `facing` about the vertical axis, standing at the position.
CBRG_Matrix Placement(float x, float y, float z, float facing) {
  CBRG_Matrix m;
  m.SetRotationY(std::isfinite(facing) ? facing : 0.0f);
  m.SetRow(3, CBRG_Vector3{x, y, z});
  return m;
}

// Runs `make` timed under the performance category; loads are counted as misses only.
template <class Make>
auto Timed(IHXO_PerfCounters* perf, uint32_t category, Make&& make) {
  if (perf) perf->Start(category);
  auto made = make();
  if (perf) perf->Stop(category, 0);
  return made;
}

}  // namespace

// The model an effect may go on: the own one unless dead, or a living character's that is not
// being removed (one without a model has its data asked for). Null when none.
ObjectHandle* CHXO_Game::EffectModelOf(uint32_t entity) {
  if (entity == m_Data.m_dwOwnCharId) return m_World.ownState == kDead ? nullptr : m_pModels->OwnModel();
  CharacterRecord* record = m_Data.FindCharacter(entity);
  if (!record || record->pose == kDead || record->removalPending) return nullptr;
  if (!record->handle) {
    RequestEntityData(record);
    return nullptr;
  }
  return IsCharacterModel(record->handle) ? record->handle : nullptr;
}

void CHXO_Game::ShowEffect(uint32_t effect, uint32_t target, float x, float y, float z) {
  if (target == 0) {
    if (!Finite(x, y, z)) return;
    Timed(m_Services.perf, kPerfEffect, [&] { return m_pModels->CreateEffectAt(effect, Placement(x, y, z, 0.0f)); });
    return;
  }
  ShowConstEffect(target, effect);
}

void CHXO_Game::ShowConstEffect(uint32_t entity, uint32_t effect) {
  ObjectHandle* model = EffectModelOf(entity);
  if (model) Timed(m_Services.perf, kPerfEffect, [&] { return m_pModels->PlayEffect(model, effect); });
}

// The mode in use before the change is set again without an action, then action 0 unblended.
void CHXO_Game::ChangeAppearance(CharacterRecord* record, uint32_t appearance) {
  ObjectHandle* model = record ? record->handle : m_pModels->OwnModel();
  if (!model) return;
  if (record && model->m_Type != kHandlePlayerCharacter) return;
  IHXO_CharacterModels& models = *m_pModels;
  const int32_t mode = models.CurrentMode(model);
  models.ChangeAppearance(model, appearance);
  models.SetMode(model, mode, -1.0f);
  models.PlayAction(model, 0, models.EngineTime(), 0, 0);
}

bool CHXO_Game::ModelOutOfDate(EntityRecord* record, bool clear) {
  return record && record->handle && m_pModels->ModelOutOfDate(record->handle, clear);
}

void CHXO_Game::PlaceObjectModel(EntityRecord* record, const float pos[3], float facing) {
  if (!record || !record->handle || record->handle->m_Type != kHandleGameObject) return;
  if (!Finite(pos[0], pos[1], pos[2]) || !std::isfinite(facing)) return;
  m_pModels->PlaceObject(record->handle, Placement(pos[0], pos[1], pos[2], facing));
}

ObjectHandle* CHXO_Game::CreateGameObjectHandle(uint32_t id, uint32_t model, float x, float y, float z, float facing,
                                                uint32_t label) {
  if (!Finite(x, y, z)) return nullptr;
  return Timed(m_Services.perf, kPerfObjectLoad,
               [&] { return m_pModels->CreateGameObjectHandle(id, model, Placement(x, y, z, facing), label); });
}

// Skills (key 3), powers (2) and stances (1): the entry's two values, 0 and 0 when the tables
// do not hold it.
void CHXO_Game::EntityTableValues(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) {
  if (!m_EntityTables.GetItemParams(id, key, a, b)) {
    *a = 0;
    *b = 0;
  }
}

void CHXO_Game::UpdateWorldRequests(uint32_t now) {
  if (m_pProtocol) {
    EntityRecord* target = m_Data.m_pTarget;
    if (target && target->kind == kEntityKindCharacter && m_bServerTargetData)
      m_pProtocol->SendTargetDataRequest(target->id);
    if (m_Panels.guardedId != 0) m_pProtocol->SendTargetDataRequest(m_Panels.guardedId);
    if (IsPartyShown()) m_pProtocol->SendPartyMemberUpdateRequest();
  }
  // A message of the day whose regular path stalled: the list is asked for, then it is shown.
  MotdDownload& motd = m_Motd;
  if (motd.state == 0 || motd.state == 3 || now - motd.startTick <= kMotdWaitMs) return;
  if (motd.state == 1) {
    motd.state = 2;
    IHXO_ChatRequests* chat = m_pProtocol ? m_pProtocol->ChatRequests() : nullptr;
    if (chat) chat->SendMOTDListRequest();
  } else if (motd.state == 2) {
    motd.state = 3;
    ShowMotd();
    ScrollInfoToFirstLine();
  }
}
