// The per-frame pass over other characters: fading of the removed, resting of the dead and
// seated, jumps, animation sequences and the motion queues' poses; and the motion queues' samples
// and facings the movement handlers add.
#include <algorithm>

#include "client/game/Game.h"

namespace {

constexpr uint32_t kFadeMs = 1000;
constexpr float kNpcDrop = 3.0f;
constexpr uint32_t kFadedOut = 2;  // removal flag once the id is on the removal list

bool IsNpc(const CharacterRecord& r) { return r.loadState == 2; }

CBRG_Matrix Lowered(CBRG_Matrix pose, float drop) {
  CBRG_Vector3 at = pose.GetRow(3);
  at.y -= drop;
  pose.SetRow(3, at);
  return pose;
}

}  // namespace

float CHXO_Game::FadeAlpha(uint32_t now, uint32_t start) {
  const int32_t elapsed = static_cast<int32_t>(now - start);
  if (elapsed <= 0) return 1.0f;
  if (static_cast<uint32_t>(elapsed) >= kFadeMs) return 0.0f;
  return 1.0f - static_cast<float>(elapsed) / static_cast<float>(kFadeMs);
}

void CHXO_Game::FadeCharacter(CharacterRecord* c, uint32_t now) {
  if (c->removalPending == kFadedOut) return;
  const float alpha = c->handle ? FadeAlpha(now, c->removalStart) : 0.0f;
  if (alpha <= 0.0f) {
    AddPendingRemoval(c->id);
    c->removalPending = kFadedOut;
    return;
  }
  IHXO_CharacterModels& models = *m_pModels;
  if (c->pose == 1) {
    CBRG_Matrix pose;
    if (models.GetTransform(c->handle, &pose)) {
      pose.SetRow(3, CBRG_Vector3{c->x, c->y - (1.0f - alpha) * models.VerticalExtent(c->handle), c->z});
      models.SetTransform(c->handle, pose);
    }
  }
  models.SetAlpha(c->handle, alpha, 0.0f);
}

void CHXO_Game::StepAnimationSequence(CharacterRecord* c) {
  AnimationQueue& sequence = c->animations;
  IHXO_CharacterModels& models = *m_pModels;
  if (sequence.position >= std::min<uint32_t>(sequence.count, 5) || models.CurrentAction(c->handle) > 2) return;
  AnimateEntityNow(c->id, sequence.ids[sequence.position++], 0, false);
  if (sequence.position >= std::min<uint32_t>(sequence.count, 5)) {
    sequence = AnimationQueue{};
    models.SetAnimationSpeed(c->handle, 1.0f);
  } else {
    models.SetAnimationSpeed(c->handle, sequence.factor);
  }
}

void CHXO_Game::UpdateEntities() {
  const uint32_t now = m_Services.clock->Now();
  IHXO_CharacterModels& models = *m_pModels;
  const float time = models.EngineTime();
  for (CharacterRecord* c = m_Data.FirstCharacter(); c; c = m_Data.NextCharacter()) {
    if (c->id == m_Data.m_dwOwnCharId) continue;
    if (c->removalPending) {
      FadeCharacter(c, now);
      continue;
    }
    ObjectHandle* model = c->handle;
    CHXO_MotionQueue* queue = MotionQueueOf(c);
    if (!model || !queue) continue;
    // Acting and hit last until the model has played the action out (or moves on to another).
    if (models.CurrentAction(model) < kFirstPlayedOutAction) c->actionBusy[0] = c->actionBusy[1] = 0;
    const bool npc = IsNpc(*c);
    const float drop = npc ? kNpcDrop : 0.0f;
    if (c->loadState == 1) models.SetAlpha(model, (c->flags & 0x100000) ? 0.33f : 1.0f, 0.0f);
    const bool sequencePending = c->animations.position < std::min<uint32_t>(c->animations.count, 5);
    CBRG_Matrix pose;
    if (c->pose == 1 || c->pose == 2) {
      if (queue->FindPositionSample(&pose)) models.SetTransform(model, pose);
      continue;
    }
    if (c->pendingJump) {
      if (models.UpdateJump(model, time)) {
        c->pendingJump = 0;
        queue->Advance();
      }
      continue;
    }
    const bool turn = !sequencePending && !c->pendingWeaponChange;
    if (c->pendingWeaponChange && !IsEmoteAction(models.CurrentAction(model))) {
      c->pendingWeaponChange = 0;
      SetEntityWeapon(c->id, c->weapon, 0, 0);
    }
    if (sequencePending) StepAnimationSequence(c);
    uint32_t code = CHXO_MotionQueue::kNoNewAction;
    if (queue->Update(&pose, &code, turn ? 1 : 0) == 1) {
      const CBRG_Vector3 at = pose.GetRow(3);
      c->x = at.x;
      c->y = at.y;
      c->z = at.z;
      // Standing (code 0) leaves an action that plays out playing: the model goes idle at its end.
      const bool playingOut = code == 0 && models.CurrentAction(model) >= kFirstPlayedOutAction;
      if (!sequencePending && code != CHXO_MotionQueue::kNoNewAction && !playingOut) {
        models.PlayAction(model, static_cast<int32_t>(code), time, 1, 0);
        if (c->loadState == 1) models.SetAnimationSpeed(model, queue->AnimationRate());
      }
      models.SetTransform(model, Lowered(pose, drop));
      continue;
    }
    uint32_t jumpKind = 0;
    float facing = 0.0f;
    if (queue->PeekStopSample(&jumpKind, &pose, &facing) && jumpKind != CHXO_MotionQueue::kNoNewAction) {
      queue->SetFacing(facing);
      models.SetTransform(model, Lowered(pose, drop));
      models.StartJump(model, jumpKind, time);
      c->pendingJump = 1;
    }
  }
}

void CHXO_Game::RemoveFadedCharacter(uint32_t id) {
  if (id == m_Data.m_dwOwnCharId) return;
  if (CharacterRecord* c = m_Data.FindCharacter(id)) ForgetEntity(c);
}

// ---- Motion queues: the movement handlers' samples and facings ---------------------------------

CHXO_MotionQueue* CHXO_Game::MotionQueueOf(CharacterRecord* record) {
  if (!record || !record->motionQueue) return nullptr;
  CHXO_MotionQueue* queue = record->motionQueue;
  queue->Bind(CHXO_SamplePools::Process(), m_Services.clock);
  return queue;
}

void CHXO_Game::StartMotionQueue(CharacterRecord* record, const float speeds[4]) {
  CHXO_MotionQueue* queue = MotionQueueOf(record);
  if (!queue || !speeds) return;
  queue->SetSpeeds(speeds[0], speeds[1], speeds[2], speeds[3]);
  queue->AddPositionSample(m_Data.GetServerTime(), record->x, record->y, record->z, record->facing, 0);
  queue->SetFacing(record->facing);
}

void CHXO_Game::AddPositionSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing,
                                  uint32_t speed) {
  CHXO_MotionQueue* queue = MotionQueueOf(record);
  if (queue && pos) queue->AddPositionSample(time, pos[0], pos[1], pos[2], facing, static_cast<uint8_t>(speed));
}

void CHXO_Game::AddStopSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing,
                              uint32_t speed, uint32_t moveFlags) {
  CHXO_MotionQueue* queue = MotionQueueOf(record);
  if (queue && pos) queue->AddStopSample(time, pos[0], pos[1], pos[2], facing, static_cast<uint8_t>(speed), moveFlags);
}

void CHXO_Game::ClearMotion(CharacterRecord* record) {
  if (CHXO_MotionQueue* queue = MotionQueueOf(record)) queue->Clear();
}

void CHXO_Game::SetMotionFacing(CharacterRecord* record, float facing) {
  if (CHXO_MotionQueue* queue = MotionQueueOf(record)) queue->SetFacing(facing);
}
