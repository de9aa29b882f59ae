// The character's modes and actions: starting actions, modes and overlays, cross-fades, the
// sequence step and the per-frame update.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/mesh/AnimModel.h"
#include "engine/mesh/Skeleton.h"
#include "engine/model/CharBase.h"
#include "engine/world/VFXManager.h"

namespace {

// The text is cut to the buffer if it is too long.
void ReportBadClip(const char* format, int32_t clip, int32_t count) {
  char text[128];
  std::snprintf(text, sizeof(text), format, clip, count);
  platform::OutputDebugStringA(text);
}

constexpr const char* kPlayClipError = "ERROR:: Requested Animation idx %i is more than %i\r\n";
constexpr const char* kPlayExClipError = "ERROR:: Requested Animation idx %i if more than %i\r\n";

}  // namespace

// Null when no valid mode is selected. The pointer leads into m_ActionTable and stops being valid
// once a new action list is loaded.
const CharMode* CBRG_CharBase::CurrentModeRecord() const {
  if (m_CurrentMode < 0 || m_CurrentMode >= m_ModeCount || static_cast<size_t>(m_CurrentMode) >= m_ActionTable.size())
    return nullptr;
  return &m_ActionTable[static_cast<size_t>(m_CurrentMode)];
}

void CBRG_CharBase::PlayAction(int32_t action, float time, int32_t keep) {
  m_AnimTimer.Update(time);
  const float now = m_AnimTimer.GetTime();
  if (m_CurrentMode < 0 || m_CurrentMode >= m_ModeCount) m_CurrentMode = 0;
  const CharMode* mode = CurrentModeRecord();
  if (mode == nullptr || action < 0 || action >= mode->ActionCount()) return;
  m_DoNotReturnToIdle = keep;
  m_iPreferedAction = action;
  // Asking for the action that is already current does not restart it. It has been noted as the
  // preferred action above, though, so SequenceStep can play it again once its clips run out. A
  // change of mode overrides this, as the same index then means another action.
  if (action == m_CurrentAction && m_ModeChange == 0) return;
  if (m_CurrentAction < 0) m_Blending = 0;
  if (m_Blending == 0) {
    m_CurrentActionAnimIdx = 0;
    m_iPreferedAction = 0;
  }
  const int32_t clip = mode->actions[static_cast<size_t>(action)].clips[0];
  // Returning here leaves m_CurrentAction and m_ModeChange untouched, so the same request is tried
  // in full next time.
  if (clip < 0 || clip >= ClipCount()) {
    ReportBadClip(kPlayClipError, clip, ClipCount());
    return;
  }
  m_DesiredAnimation = clip;
  // Fades from whatever is current; with no action yet there is nothing to fade from, so the clip
  // starts directly.
  if (m_CurrentAction >= 0) {
    BlendTo(clip, now);
  } else {
    m_CurrentAnimation = clip;
    if (m_pModel != nullptr) m_pModel->PlayAnimation(clip, now, 0);
  }
  m_DontRenderChar = 0;
  SendActionMessage(action);
  m_ModeChange = 0;
  m_CurrentAction = action;
}

// Two guarded places for the crash handling: the checks and state (first half) and the clip
// lookup and start (second half).
void CBRG_CharBase::PlayActionEx(int32_t action, float time, int32_t blend, int32_t keep, int32_t startAtEnd) {
  m_AnimTimer.Update(time);
  const float now = m_AnimTimer.GetTime();
  if (m_pModel == nullptr || m_pSkeleton == nullptr || m_ModeCount == 0 || m_CurrentMode >= m_ModeCount) return;
  if (m_CurrentMode < 0) m_CurrentMode = 0;
  const CharMode* mode = CurrentModeRecord();
  if (mode == nullptr || action < 0 || action >= mode->ActionCount()) return;
  m_DoNotReturnToIdle = keep;
  // Set before the clip is checked, unlike in PlayAction, so the action counts as current even if
  // its clip is refused below.
  m_CurrentAction = action;
  m_iPreferedAction = action;
  // A fade that has run 0.25 or longer is taken as complete: its target becomes the current clip,
  // from which a new fade would start.
  if (m_Blending != 0 && m_pModel->GetAnimTime(now) >= 0.25f) {
    m_CurrentAnimation = m_DesiredAnimation;
    m_iPreferedAction = 0;
    m_Blending = 0;
  }
  m_CurrentActionAnimIdx = 0;
  const int32_t clip = mode->actions[static_cast<size_t>(action)].clips[0];
  if (clip < 0 || clip >= ClipCount()) {
    ReportBadClip(kPlayExClipError, clip, ClipCount());
    return;
  }
  m_DesiredAnimation = clip;
  if (startAtEnd != 0) {
    m_CurrentAnimation = clip;
    // Dates the start back by the clip's length, so the clip is at its end at once: at time 10 a 2
    // s clip starts at 8. This choice takes precedence over blend.
    m_pModel->PlayAnimation(clip, now - m_pSkeleton->ClipDuration(static_cast<uint32_t>(clip)), 0);
  } else if (blend != 0) {
    BlendTo(clip, now);
  } else {
    m_CurrentAnimation = clip;
    m_pModel->PlayAnimation(clip, now, 0);
  }
}

void CBRG_CharBase::SetMode(int32_t mode, float time) {
  // A mode the model lacks (a count taken from the end of too few modes is negative) changes nothing.
  if (mode < 0 || mode >= m_ModeCount) return;
  m_CurrentMode = mode;
  // Makes PlayAction go ahead even if action 0 is already current. A negative time selects the
  // mode without playing, and the flag then waits for the next PlayAction.
  m_ModeChange = 1;
  if (time >= 0.0f) PlayAction(0, time, 0);
}

void CBRG_CharBase::SetAction(int32_t action, float time) {
  m_AnimTimer.Update(time);
  // Lays the action's first clip over the base animation without changing the current action. An
  // index outside the mode, such as -1, stops the overlay. Update resets this field when the
  // overlay has finished.
  m_ModBlendAction = action;
  const CharMode* mode = CurrentModeRecord();
  if (mode != nullptr && action >= 0 && action < mode->ActionCount()) {
    if (m_pModel != nullptr)
      m_pModel->StartOverlay(mode->actions[static_cast<size_t>(action)].clips[0], m_AnimTimer.GetTime(), 0);
    SendActionMessage(action);
  } else if (m_pModel != nullptr) {
    m_pModel->StopOverlay();
  }
}

void CBRG_CharBase::BlendTo(int32_t clip, float time) {
  const int32_t clips = ClipCount();
  if (clip < 0 || clip >= clips) {
    ReportBadClip(kPlayClipError, clip, clips);
    return;
  }
  // m_CurrentAnimation stays on the outgoing clip for the length of the fade; EndFinishedBlend
  // moves it to the desired one.
  m_Blending = 1;
  m_DesiredAnimation = clip;
  if (m_pModel == nullptr || m_pSkeleton == nullptr) return;
  const AnimPlayState& state = m_pModel->PlayState();
  const float elapsed = time - state.startTime;
  const float d = m_CurrentAnimation >= 0 ? m_pSkeleton->ClipDuration(static_cast<uint32_t>(m_CurrentAnimation)) : 0.0f;
  float start = elapsed;
  // The outgoing clip goes on from where it stands. With a 2 s clip and 5 s elapsed, a looping
  // clip resumes at 1 and one that does not loop is held at 2.
  if (elapsed > d) start = state.loop == 1 && d > 0.0f ? std::fmod(elapsed, d) : d;
  float blendTime = std::min(0.3f, m_pSkeleton->ClipDuration(static_cast<uint32_t>(clip)));
  // The fade lasts 0.3 s at most and no longer than either clip: a new clip of 0.2 s and an old
  // one of 1 s give 0.2.
  blendTime = std::min(blendTime, d);
  m_pModel->BlendAnimations(m_CurrentAnimation, clip, time, blendTime, start, 0.0f, 0);
}

void CBRG_CharBase::SendActionMessage(int32_t action) {
  const CharMode* mode = CurrentModeRecord();
  if (mode == nullptr || action < 0 || action >= mode->ActionCount() || m_pMessManager == nullptr) return;
  const int32_t effect = mode->actions[static_cast<size_t>(action)].effect;
  if (effect == 0) return;
  EventKey key{};
  key.command.id = 256;
  // The low 16 bits carry the effect number and bit 16 is set in addition: effect 5 gives 0x10005.
  // An action with effect 0 sends nothing.
  key.command.params[0] = (static_cast<uint32_t>(effect) & 0xFFFF) | 0x10000;
  key.command.target = this;
  m_pMessManager->ExecuteCommand(&key, 0.0f, EventSource{kEventSourceObject, nullptr});
}

// Chooses what follows a finished clip: the action's next clip, then a preferred action, then one
// of the first three actions at random.
void CBRG_CharBase::SequenceStep(float t) {
  const float now = m_AnimTimer.GetTime();
  if (m_Jumping != 0) {
    // The first finished clip of a jump takes the horizontal jump velocity and plays the next
    // action; bit 1 is swapped for bit 2, so 1 becomes 2. Later calls do nothing until m_Jumping
    // is cleared.
    if ((m_Jumping & 1) != 0) {
      m_Velocity = CBRG_Vector3{m_JumpVelocity.x, 0.0f, m_JumpVelocity.z};
      PlayAction(m_CurrentAction + 1, t, 0);
      m_Jumping = (m_Jumping & ~1) | 2;
    }
    return;
  }
  // During a fade EndFinishedBlend decides the next clip, so the sequence must not move on.
  if (m_Falling != 0 || m_Blending != 0) return;
  ++m_CurrentActionAnimIdx;
  if (m_CurrentMode < 0) m_CurrentMode = 0;
  if (m_CurrentMode >= m_ModeCount) {
    m_CurrentMode = 0;
    LogLine("ERROR:: iCurrentMode > Modecount =%d", m_ModeCount);
    if (m_ModeCount == 0) {
      LogLine("ERROR:: Modecount==0");
      return;
    }
  }
  const CharMode* mode = CurrentModeRecord();
  if (mode == nullptr) return;
  if (m_CurrentAction < 0) m_CurrentAction = 0;
  if (m_CurrentAction >= mode->ActionCount()) {
    m_CurrentAction = 0;
    if (mode->ActionCount() == 0) {
      LogLine("ERROR:: iActionCount==0 for Mode =%d", m_CurrentMode);
      return;
    }
  }
  const CharAction& action = mode->actions[static_cast<size_t>(m_CurrentAction)];
  // The count is tested against kMaxClips too, because the index goes into a fixed-size array.
  if (m_CurrentActionAnimIdx < action.count && m_CurrentActionAnimIdx < CharAction::kMaxClips) {
    const int32_t clip = action.clips[m_CurrentActionAnimIdx];
    if (action.blend != 0) {
      BlendTo(clip, now);
    } else if (clip >= 0 && clip < ClipCount()) {
      m_CurrentAnimation = clip;
      if (m_pModel != nullptr) m_pModel->PlayAnimation(clip, now, 0);
    } else {
      ReportBadClip(kPlayClipError, clip, ClipCount());
    }
    return;
  }
  // Actions 0 to 2 are the ones drawn at random below, so a preference counts from 3 on. It is
  // used once and then reset.
  if (m_iPreferedAction > 2 && m_iPreferedAction < mode->ActionCount()) {
    m_CurrentAction = m_iPreferedAction;
    m_CurrentActionAnimIdx = 0;
    const int32_t clip = mode->actions[static_cast<size_t>(m_CurrentAction)].clips[0];
    if (clip >= 0 && clip < ClipCount()) {
      m_CurrentAnimation = clip;
      if (m_pModel != nullptr) m_pModel->PlayAnimation(clip, now, 0);
    } else {
      ReportBadClip(kPlayClipError, clip, ClipCount());
    }
    m_iPreferedAction = 0;
    SendActionMessage(m_CurrentAction);
  } else if (m_DoNotReturnToIdle == 0) {
    m_CurrentActionAnimIdx = 0;
    PlayAction(platform::Rand15() % 3, t, 0);
  }
}

int32_t CBRG_CharBase::Update(float time, int32_t lod) {
  if (m_pModel == nullptr) return 0;
  m_AnimTimer.Update(time);
  const float now = m_AnimTimer.GetTime();
  if (m_CurrentAction < 0) PlayAction(0, time, 0);
  // Done before the pose, so a completed fade is already replaced by its plain target clip when
  // the bones are evaluated.
  EndFinishedBlend(now);
  AnimPlayState& state = m_pModel->PlayState();
  int32_t evaluate = 1;
  if (m_UpdateStatus > 0) {
    // Counts down the updates to pass over: from 3, two calls skip the pose and the third
    // evaluates it.
    --m_UpdateStatus;
    if (m_UpdateStatus > 0) evaluate = 0;
  }
  m_pModel->UpdateTime(now);
  if (evaluate != 0) {
    if (m_pModel->EvaluatePose(now, m_Matrix, 1, lod) != 0) SequenceStep(time);
    if (m_ModBlendAction >= 0 && m_pModel->OverlayFinished(now) != 0) {
      m_ModBlendAction = -1;
      m_pModel->StopOverlay();
    }
    // An animated attachment on the same skeleton poses its bones again: the root comes first.
    const CBRG_Vector3 root = RootPosition();
    // Stored before attachments are placed, since posing them can overwrite the shared bones this
    // position is read from.
    m_PosedRoot = root;
    m_HasPosedRoot = true;
    if (m_pModel->m_pSlots != nullptr) PlaceAttachments(now);
    PlaceEffects(now, root);
  } else if (m_pSkeleton != nullptr) {
    // Layer times and weights keep moving while the bones hold their last pose. The end report is
    // not used here, so the sequence moves on at a later evaluated update.
    m_pSkeleton->AdvanceWithoutPose(now, &state);
  }
  ExpireEffects(now, true);
  return evaluate;
}

void CBRG_CharBase::EndFinishedBlend(float now) {
  const AnimPlayState& state = m_pModel->PlayState();
  // The callers have checked m_pModel. The fade is over once the time since its start reaches its
  // length.
  if (m_Blending == 0 || (now - state.startTime) - state.primary.blendDuration < 0.0f) return;
  m_Blending = 0;
  // The new clip has been running from 0 since the fade began, so after a 0.3 s fade it must
  // continue at 0.3. Starting it at now would make it jump back.
  m_pModel->PlayAnimation(m_DesiredAnimation, now - state.primary.blendDuration, 0);
  m_CurrentAnimation = m_DesiredAnimation;
  // Lifts a pending countdown, so the plain clip is posed in the next evaluation instead of being
  // skipped.
  m_UpdateStatus = 0;
  m_iPreferedAction = 0;
}

void CBRG_CharBase::Tick(float time) {
  if (m_pModel == nullptr) return;
  m_AnimTimer.Update(time);
  const float now = m_AnimTimer.GetTime();
  EndFinishedBlend(now);
  m_pModel->UpdateTime(now);
  // Advances the character without posing its bones, yet a finished clip still moves the sequence
  // on.
  if (m_pSkeleton != nullptr && m_pSkeleton->AdvanceWithoutPose(now, &m_pModel->PlayState()) != 0) SequenceStep(time);
  for (CharAttachment* attachment : Attachments()) {
    // Attached characters receive this character's timer time, not the time passed in, and tick
    // their own attachments in turn.
    if (attachment->character != nullptr) attachment->character->Tick(now);
  }
  for (CBRG_VFXInstance* instance : Effects()) instance->effect.AdvanceEvents(now);
  ExpireEffects(now, false);
}
