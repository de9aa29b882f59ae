// The player's own character: a player-character model that turns movement input into actions,
// turning and jumps, and moves itself with collision every frame.
#pragma once

#include "engine/model/PCModel.h"

class CBRG_ControlledCharacter : public CBRG_PCModel {
 public:
  static constexpr uint32_t kMove = 0x01;
  static constexpr uint32_t kBackwards = 0x02;
  static constexpr uint32_t kRun = 0x04;
  static constexpr uint32_t kTurnLeft = 0x08;
  static constexpr uint32_t kTurnRight = 0x10;
  static constexpr uint32_t kJump = 0x20;
  static constexpr float kBaseTurnSpeed = 1.2217305f;  // 70 degrees a second
  static constexpr float kMaxTurnSpeed = 2.1816616f;   // 125 degrees a second
  static constexpr float kJumpGap = 3.00001f;

  CBRG_ControlledCharacter() { m_ControlledChar = 1; }

  // Time and step: the engine's frame timer.
  void HandleMoveInput(uint32_t bits, float time, float step);
  int32_t ApplyMovement(CBRG_Collision* collision, float time, float step) {
    return MoveWithCollision(collision, GetVelocity(), time, step);
  }

  float m_LastJumpTime = -1.0f;
  float m_TurnSpeed = kBaseTurnSpeed;

 private:
  // Turns by the held turn key for `step` seconds, the speed growing while a key is held.
  void Turn(uint32_t bits, float step);
};
