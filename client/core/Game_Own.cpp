// The own character from frame to frame: movement keys to flags, speed byte and place, the
// character's model and the camera behind it.
#include <algorithm>
#include <cmath>
#include <string>

#include "client/core/Game.h"

namespace {

// Moves the player's character each frame and fills the HUD bars. OwnMovement only decides: it
// turns keys and world state into flags, speed, speed byte and turn. UpdateOwnCharacter collects
// the keys, applies that result to facing and position, and gives one transform to the scene and
// camera before copying the place to the character's record.
constexpr float kTurnRate = 3.14159265f;  // radians a second
constexpr uint32_t kMoveForward = 0x08, kMoveBack = 0x10, kMoveRunning = 0x100;

}  // namespace

CHXO_Game::OwnMoveResult CHXO_Game::OwnMovement(const OwnMoveInput& in, const WorldState& world) {
  OwnMoveResult r;
  if (in.typing) return r;
  const bool forward = in.forward || in.autoRun;
  if (world.ownState == 2) {
    // Seated or resting: moving forward only asks to stand.
    r.standRequest = forward ? 1 : 0;
    return r;
  }
  const int speed = world.currentSpeed;
  // Forward and back cancel each other but turning still works. Autorun counts as forward, so
  // holding back halts it without switching it off.
  if (forward && in.back) {
    r.turn = (in.left ? 1.0f : 0.0f) - (in.right ? 1.0f : 0.0f);
    return r;
  }
  if (forward) {
    r.flags = kMoveForward | (speed >= 2 ? kMoveRunning : 0);
    r.speed = speed == 1 ? world.walkSpeed : world.runSpeed;
    r.speedByte = static_cast<uint8_t>(speed);
  } else if (in.back) {
    r.flags = kMoveBack | (speed >= 2 ? kMoveRunning : 0);
    r.speed = speed == 1 ? world.walkBackSpeed : world.runBackSpeed;
    // Backward movement has only two speed bytes: a speed of 3 is sent as 2 here, while forward
    // passes 3 on.
    r.speedByte = static_cast<uint8_t>(speed >= 2 ? 2 : 1);
  }
  r.turn = (in.left ? 1.0f : 0.0f) - (in.right ? 1.0f : 0.0f);
  return r;
}

void CHXO_Game::UpdateOwnCharacter(float seconds) {
  // The finite test is needed beside the sign test because NaN is not below zero and would spoil
  // facing and position for good.
  if (!m_bInWorld || !std::isfinite(seconds) || seconds < 0.0f) return;
  const GameConfig& c = m_Data.m_Config;
  OwnMoveInput in;
  in.typing = m_bTextEntry || !m_Front.inputReady;
  in.forward = IsKeyDown(c.keys[kKeyForward]) != 0;
  in.back = IsKeyDown(c.keys[kKeyBack]) != 0;
  in.left = IsKeyDown(c.keys[kKeyTurnLeft]) != 0;
  in.right = IsKeyDown(c.keys[kKeyTurnRight]) != 0;
  in.autoRun = m_Control.autoRun != 0;
  const OwnMoveResult r = OwnMovement(in, m_World);
  m_World.moveFlags = r.flags;
  m_World.standRequest = r.standRequest;
  m_Front.ownSpeed = r.speedByte;
  if (r.turn != 0.0f) {
    // fmod keeps the sign of its first operand, so a right turn can end below zero: 0.1 less 0.2
    // gives -0.1, which the next line brings to about 6.183.
    m_World.facing = std::fmod(m_World.facing + r.turn * kTurnRate * seconds, 6.28318531f);
    if (m_World.facing < 0.0f) m_World.facing += 6.28318531f;
  }
  CBRG_Vector3 position = m_World.ownTransform.GetRow(3);
  CBRG_Matrix transform;
  transform.SetRotationY(m_World.facing);
  // Row 2 comes from the new facing, so the step follows this frame's turn. Nothing negates it for
  // backward movement, so the back speeds must carry their own sign.
  if (r.speed != 0.0f) position = position + transform.GetRow(2) * (r.speed * seconds);
  transform.SetRow(3, position);
  m_World.ownTransform = transform;
  m_pSceneWorld->PlaceOwnCharacter(transform);
  m_pSceneWorld->SetCameraView(transform);
  if (CharacterRecord* own = m_Data.FindCharacter(m_Data.m_dwOwnCharId)) {
    own->x = position.x;
    own->y = position.y;
    own->z = position.z;
    own->facing = m_World.facing;
  }
}

int32_t CHXO_Game::HudPercent(uint64_t current, uint64_t maximum) {
  if (maximum == 0) return 0;
  // Multiplying first keeps the fraction: 1 of 3 gives 33, where dividing first would give 0.
  // Values above the maximum stop at 100.
  return static_cast<int32_t>(std::min<uint64_t>(current * 100 / maximum, 100));
}

void CHXO_Game::UpdateHudBars(int32_t animate) {
  if (!m_Services.ui) return;
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  const int32_t values[3] = {HudPercent(s.hitPoints, s.maxHitPoints), HudPercent(s.chiPoints, s.maxChiPoints),
                             std::min<int32_t>(s.levelGauge, 100)};
  static const char16_t* const kFormats[3] = {u"HP: ", u"Chi: ", u"Exp: "};
  for (int i = 0; i < 3; ++i) {
    std::u16string text = kFormats[i];
    for (char ch : std::to_string(values[i])) text.push_back(static_cast<char16_t>(ch));
    text.push_back(u'%');
    m_Services.ui->SetWidgetText(60 + i, text.c_str(), static_cast<int32_t>(text.size()));
    int32_t& shown = m_World.hudShown[i];
    // The text shows the true value at once, but an animated bar moves one point a call, so going
    // from 40 to 100 takes 60 calls.
    if (!animate)
      shown = values[i];
    else if (shown < values[i])
      ++shown;
    else if (shown > values[i])
      --shown;
    m_Services.ui->SetProgressValue(56 + i, static_cast<float>(shown) * 0.01f);
  }
}
