// Movement input of the player's own character.
#include "engine/model/ControlledCharacter.h"

#include <algorithm>

void CBRG_ControlledCharacter::HandleMoveInput(uint32_t bits, float time, float step) {
  // Drawn or not (a camera outside the character's cell draws nothing of it), a cross-fade and a
  // jump's take-off end on time, so the keys below are never locked out for good.
  if (m_Jumping != 0) {
    Tick(time);
  } else if (m_pModel != nullptr) {
    m_AnimTimer.Update(time);
    EndFinishedBlend(m_AnimTimer.GetTime());
  }
  if (m_Falling != 0 || m_Jumping != 0) return;
  // A cross-fade holds back a new action, not the turn: a held turn key turns by its time from
  // the first frame, whatever the clips are fading between.
  if (m_Blending != 0) {
    Turn(bits, step);
    return;
  }
  if (bits == 0 || bits == kRun) {
    if ((m_CurrentAction > 2 || m_CurrentAction < 0 || m_ModeChange != 0) && m_CurrentAction < 21)
      PlayAction(0, time, 0);
    m_TurnSpeed = kBaseTurnSpeed;
    return;
  }
  if ((bits & kJump) != 0) {
    if (m_Sliding != 0) {
      bits &= ~kJump;
    } else {
      if (time - m_LastJumpTime < 0.0f) m_LastJumpTime = time;
      if (time - m_LastJumpTime < kJumpGap) {
        bits &= ~kJump;
      } else {
        m_LastJumpTime = time;
      }
    }
  }
  if ((bits & kMove) != 0) {
    const bool backwards = (bits & kBackwards) != 0;
    const bool running = (bits & kRun) != 0;
    PlayAction(running ? (backwards ? 6 : 5) : (backwards ? 4 : 3), time, 0);
    if ((bits & kJump) != 0 && m_Jumping == 0)
      StartJump(0x20u | (running ? 0x100u : 0x80u) | (backwards ? 0x10u : 0x08u), time);
  } else if ((bits & kJump) != 0) {
    StartJump(0x24, time);
    m_TurnSpeed = kBaseTurnSpeed;
    return;
  } else {
    if ((bits & kTurnLeft) != 0) PlayAction(7, time, 0);
    if ((bits & kTurnRight) != 0) PlayAction(8, time, 0);
  }
  Turn(bits, step);
}

void CBRG_ControlledCharacter::Turn(uint32_t bits, float step) {
  float turn = 0.0f;
  if ((bits & kTurnLeft) != 0) turn -= m_TurnSpeed * step;
  if ((bits & kTurnRight) != 0) turn += m_TurnSpeed * step;
  // A held key keeps its speed through a frame of no time; both keys cancel, and none stops.
  const uint32_t keys = bits & (kTurnLeft | kTurnRight);
  if (keys == kTurnLeft || keys == kTurnRight) {
    m_TurnSpeed = std::min(m_TurnSpeed + step, kMaxTurnSpeed);
    if (turn != 0.0f) RotateYaw(turn);
  } else {
    m_TurnSpeed = kBaseTurnSpeed;
  }
}
