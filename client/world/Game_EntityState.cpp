// Entity state changes of the own and other characters, and the log-out countdown they drive.
#include "client/game/Game.h"
#include "platform/crash/Crash.h"

namespace {

constexpr uint8_t kNormal = 0, kDead = 1, kSeated = 2, kHalfVisible = 3, kFurther = 4;
constexpr uint32_t kNoEffect = 0xDEADBEEFu;
constexpr uint32_t kSeatedEffect = 489;
constexpr uint32_t kFurtherEffect = 330;
constexpr uint32_t kQuitSeconds = 20;
constexpr uint32_t kRespawnText = 961;
constexpr uint32_t kNoRespawnBox = 0x08;  // game option (options page): death text instead of the box

// A sequence lower than the stored one (0 stored: any) is stale.
bool Stale(uint32_t stored, uint32_t sequence) { return stored != 0 && stored > sequence; }

}  // namespace

void CHXO_Game::SetEntityState(uint32_t entity, uint8_t state, uint32_t sequence) {
  if (entity == m_Data.m_dwOwnCharId) {
    SetOwnEntityState(state, sequence);
    return;
  }
  CharacterRecord* record = m_Data.FindCharacter(entity);
  if (!record) return;
  if (!record->handle) {
    RequestEntityData(record);
    return;
  }
  SetOtherEntityState(record, state, sequence);
}

void CHXO_Game::EndAttack() {
  if (m_byAttackMode == 2) m_byAttackMode = 1;
  m_AttackTimer.Stop();
}

void CHXO_Game::OwnDeathWindows() {
  IHXO_GameUI* ui = m_Services.ui;
  if (ui && ui->IsWindowOpen(kUiContainers)) ui->ShowWindow(kUiContainers, 0);
  if (IsItemViewOpen(ItemView::kMerchant)) {
    if (IHXO_GameRequests* r = Requests()) r->SendCloseMerchant();
  }
  ShowItemView(ItemView::kMerchant, 0, 0);
  ShowItemView(ItemView::kShop, 0, 0);
  ShowItemView(ItemView::kClanUpgrade, 0, 0);
  ShowItemView(ItemView::kAuction, 0, 0);
  if (ui && ui->IsWindowOpen(kUiAmount)) m_GoldEntryResponse.PostSlot3();
}

void CHXO_Game::ReleaseOwnMoveHold() {
  m_Front.ownMoveHold = 0;
  m_World.jumpHoldSeconds = 0.0f;
}

void CHXO_Game::SetOwnEntityState(uint8_t state, uint32_t sequence) {
  OwnEntityState& own = m_OwnEntity;
  if (Stale(own.sequence, sequence)) return;
  own.sequence = sequence;
  const uint8_t old = m_World.ownState;
  IHXO_GameUI* ui = m_Services.ui;
  IHXO_GameRequests* requests = Requests();

  if (state != old && (state == kDead || state == kSeated || state == kHalfVisible)) {
    m_Control.autoRun = 0;
    if (m_Follow.active && !m_Follow.second) ShowSystemText(2096);
    m_Follow.active = 0;
  }

  // The countdown runs only while seated.
  if (m_dwCountdownAction != 0) {
    if (state == kSeated) {
      if (!m_CountdownTimer.IsActive()) {
        m_dwCountdownStart = m_Services.clock->Now();
        m_CountdownTimer.Start(5000);
        if (requests) requests->SendQuitRequest(1);
        ShowColouredText(613, kSystemColour, 1, &kQuitSeconds);
      }
    } else {
      m_dwCountdownAction = 0;
      m_dwCountdownStart = 0;
      m_CountdownTimer.Stop();
      if (requests) requests->SendQuitRequest(0);
      ShowColouredText(612, kSystemColour, 0, nullptr);
    }
  }

  IHXO_CharacterModels& models = *m_pModels;
  ObjectHandle* model = models.OwnModel();
  {
    platform::CrashPlace place("MPC Handle at SetEntityState()", __FILE__, __LINE__);
    const float now = models.EngineTime();
    const int32_t stanceMode = m_Data.m_Own.stance;
    if (old == kDead && state != kDead) {
      if (model) models.SetMode(model, stanceMode, -1.0f);
      if (own.deathBoxOpen) {
        if (m_pUIEvent) m_pUIEvent->ShowRespawnBox(0, 0, 0, nullptr);
        own.deathBoxOpen = 0;
      }
    }
    if (old == kSeated && state != kSeated && model) models.SetMode(model, stanceMode, -1.0f);

    switch (state) {
      case kNormal:
        if (old != kNormal && model) {
          models.SetAlpha(model, 1.0f, 0.0f);
          models.PlayAction(model, 0, now, 0, 0);
        }
        break;
      case kDead:
        if (old != kDead) {
          m_byAttackMode = 1;
          m_AttackTimer.Stop();
          ReleaseOwnMoveHold();
          m_Data.RemoveCombatTextsOf(m_Data.m_dwOwnCharId);
          if (ui) ui->SetCursorPicture(1);
          if (model) {
            models.StopMotion(model);
            models.SetAlpha(model, 1.0f, 0.0f);
            models.SetMode(model, models.ModeCount(model) - 1, -1.0f);
            models.PlayAction(model, 0, now, 0, 0);
          }
          if (m_World.deathSound && m_Services.audio) m_Services.audio->PlaySound(m_World.deathSound, 0, 0, 0, 0);
          if (m_Data.m_Config.optionFlags & kNoRespawnBox) {
            AddInfoLine(784, 0, 0xFFFFFFFFu, true);
            OpenInfoWindow();
          } else if (m_pUIEvent) {
            m_pUIEvent->ShowRespawnBox(1, kRespawnText, 0, nullptr);
            own.deathBoxOpen = 1;
          }
        }
        OwnDeathWindows();
        break;
      case kSeated:
        if (old != kSeated) {
          m_byAttackMode = 1;
          m_AttackTimer.Stop();
          ReleaseOwnMoveHold();
          if (model) {
            models.StopMotion(model);
            models.SetAlpha(model, 1.0f, 0.0f);
            models.SetMode(model, models.ModeCount(model) - 2, -1.0f);
            models.PlayAction(model, 0, now, 0, 0);
          }
          if (OwnEffectSlot(0) == 0) SetOwnEffectSlot(0, kSeatedEffect);
        }
        break;
      case kHalfVisible:
        if (old != kHalfVisible) {
          if (model) models.SetAlpha(model, 0.5f, -0.5f);
          m_World.pulseRate = -0.5f;
        }
        break;
      case kFurther:
        if (OwnEffectSlot(3) == 0) SetOwnEffectSlot(3, kFurtherEffect);
        break;
      default: break;
    }
    if (state != kSeated && OwnEffectSlot(0) != 0) SetOwnEffectSlot(0, kNoEffect);
    if (state != kFurther && OwnEffectSlot(3) != 0) SetOwnEffectSlot(3, kNoEffect);
  }
  m_World.ownState = state;
  m_Control.autoRun = 0;
  m_World.standRequest = 0;
}

void CHXO_Game::SetOtherEntityState(CharacterRecord* record, uint8_t state, uint32_t sequence) {
  if (Stale(record->stateSequence, sequence)) return;
  record->stateSequence = sequence;
  const uint8_t old = record->pose;
  const bool player = record->loadState == 1;
  IHXO_CharacterModels& models = *m_pModels;
  ObjectHandle* model = record->handle;
  {
    platform::CrashPlace place(player ? "PC Handle %u at SetEntityState()" : "NPC Handle %u at SetEntityState()",
                               record->id, __FILE__, __LINE__);
    const float now = models.EngineTime();
    if (player && ((old == kDead && state != kDead) || (old == kSeated && state != kSeated)))
      models.SetMode(model, static_cast<int32_t>(record->stance), -1.0f);
    if (!record->removalPending) {
      switch (state) {
        case kNormal:
          if (old != kNormal) {
            models.SetAlpha(model, 1.0f, 0.0f);
            models.PlayAction(model, 0, now, 0, 0);
          }
          break;
        case kDead:
          m_Data.RemoveCombatTextsOf(record->id);
          if (old != kDead) {
            if (m_Data.m_pTarget == record) DropTargetIfItIs(record->id);
            CBRG_Matrix newest;
            if (CHXO_MotionQueue* queue = MotionQueueOf(record); queue && queue->FindPositionSample(&newest))
              models.SetTransform(model, newest);
            ResetEntityMode(model);
            for (uint32_t slot = 0; slot < 10; ++slot) EmptyEffectSlot(record, slot);
            if (record->flags & 0x8000) SetEntityEffectSlot(record, 5, FlagTypeToTextId(record->flagType));
            UpdateStatusEffects(record, false);
          }
          break;
        case kSeated:
          if (old != kSeated) {
            if (player) {
              models.StopMotion(model);
              models.SetAlpha(model, 1.0f, 0.0f);
              models.SetMode(model, models.ModeCount(model) - 2, -1.0f);
              models.PlayAction(model, 0, now, 0, 0);
              if (record->effectSlots[0] == 0) SetEntityEffectSlot(record, 0, kSeatedEffect);
            } else {
              models.SetAlpha(model, 1.0f, 0.0f);
              models.PlayAction(model, 25, now, 0, 0);
            }
            record->pendingJump = 0;
            record->animations.count = 0;
          }
          break;
        case kHalfVisible:
          if (old != kHalfVisible) models.SetAlpha(model, 0.5f, 0.0f);
          break;
        default: break;
      }
      if (player && record->effectSlots[0] != 0 && state != kSeated) EmptyEffectSlot(record, 0);
    }
  }
  record->pose = state;
  // The target's panel and health bar show its pose: redrawn from its state, and its health,
  // unknown since a fall, asked for when it rises.
  if (m_Data.m_pTarget == record && old != state) {
    SetTargetHealth(record->healthPercent);
    RefreshTargetPanel();
    if (old == kDead && m_pProtocol) m_pProtocol->SendTargetDataRequest(record->id);
  }
}
