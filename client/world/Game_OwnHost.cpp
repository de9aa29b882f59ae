// What the protocol's handlers reach of the own character: its pose, places the server sets,
// animations, speeds, effect slots and weapon, the gauges and the level and gain notices; and the
// own place the position command reports and a teleport sets.
#include <algorithm>
#include <cmath>

#include "client/game/Game.h"

namespace {

constexpr float kBaseRunSpeed = 230.0f;
constexpr uint32_t kLevelNoticeOff = 0x04;  // option flag: no level notice box
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr float kTwoPi = 6.28318531f;

}  // namespace

bool CHXO_Game::OwnPose(float* x, float* y, float* z, float* heading) {
  if (!m_bInWorld || !m_pSceneWorld->HasOwnCharacter()) return false;
  const CBRG_Vector3 p = m_World.ownTransform.GetRow(3);
  if (x) *x = p.x;
  if (y) *y = p.y;
  if (z) *z = p.z;
  if (heading) *heading = m_World.facing;
  return true;
}

uint8_t CHXO_Game::OwnPoseByte() {
  return m_World.ownState == 1 ? 1 : (m_World.ownState == 2 ? 2 : 0);
}

// A power activated: auto-run off, a follow (text 2096) and a move to a clicked point end.
void CHXO_Game::StopSteeringForPower() {
  m_Control.autoRun = 0;
  EndOwnPursuit();
}

bool CHXO_Game::IsMoveLockSuppressed() { return m_World.moveLockSuppressed != 0; }

// Only an end naming one zone brings a transfer and so a scene load that clears the hold again.
void CHXO_Game::ZoneEnded(bool transfer) {
  m_bZoneTransfer = transfer ? 1 : 0;
  if (transfer) m_World.moveLockSuppressed = 1;
}

void CHXO_Game::SnapOwnCharacter(const float pos[3], float facing) {
  if (!m_bInWorld || pos == nullptr) return;
  if (!std::isfinite(pos[0]) || !std::isfinite(pos[1]) || !std::isfinite(pos[2]) || !std::isfinite(facing)) return;
  const CBRG_Vector3 target{pos[0], pos[1], pos[2]};
  const CBRG_Vector3 current = m_World.ownTransform.GetRow(3);
  if (current.x == target.x && current.y == target.y && current.z == target.z && m_World.facing == facing) return;
  SetOwnPlace(target, facing, 1);
}

void CHXO_Game::SetOwnAnimation(uint32_t animation, uint32_t, uint32_t target, float factor,
                                const uint32_t* followUps, uint32_t count) {
  if (animation >= 0x7FFFFFFF) return;
  m_World.pendingAnimation = animation + 1;
  m_World.animationFace = target;
  const uint32_t n = followUps ? std::min(count, WorldState::kMaxSequence) : 0;
  std::copy(followUps, followUps + n, m_World.sequence);
  m_World.sequenceCount = n;
  m_World.sequenceIndex = 0;
  m_World.sequenceMarked = 0;
  m_World.animationRate = std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
}

void CHXO_Game::SetOwnPlaybackFactor(float factor) {
  m_World.animationRate = std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
}

void CHXO_Game::SetOwnMoveSpeed(float speed) {
  if (!std::isfinite(speed) || speed < 0.0f) return;
  m_World.runSpeed = speed;
  m_World.sprintRate = speed / kBaseRunSpeed;
  ApplyOwnMoveSpeeds();
}

uint32_t CHXO_Game::OwnEffectSlot(uint32_t slot) {
  return slot < std::size(m_World.ownEffectSlots) ? m_World.ownEffectSlots[slot] : 0;
}

void CHXO_Game::SetOwnEffectSlot(uint32_t slot, uint32_t effect) {
  if (slot >= std::size(m_World.ownEffectSlots)) return;
  // The slot's effect leaves the own model first (without a model it went with it); 0xDEADBEEF
  // only takes it away.
  IHXO_CharacterModels& models = *m_pModels;
  ObjectHandle* model = models.OwnModel();
  if (m_World.ownEffectKeys[slot] != 0 && model) models.RemoveEffect(model, m_World.ownEffectKeys[slot]);
  m_World.ownEffectKeys[slot] = 0;
  m_World.ownEffectSlots[slot] = effect == 0xDEADBEEFu ? 0 : effect;
  if (m_World.ownEffectSlots[slot] != 0 && model) m_World.ownEffectKeys[slot] = models.CreateEffect(model, effect);
}

void CHXO_Game::SetOwnWeapon(uint8_t location) {
  m_World.weaponLocation = location;
  RefreshCharacterSheetIfOpen();
}

void CHXO_Game::SetGauge(uint32_t widget, uint32_t percent) {
  if (!m_Services.ui || widget > 0x7FFFFFFF) return;
  m_Services.ui->SetProgressValue(widget, static_cast<int32_t>(std::min<uint32_t>(percent, 100)));
}

void CHXO_Game::ShowLevelNotice(uint32_t textId) {
  if ((m_Data.m_Config.optionFlags & kLevelNoticeOff) != 0 || !m_pUIEvent) return;
  if (m_pUIEvent->IsWindowOpen(UIWIN_RESPAWN_BOX)) return;
  m_pUIEvent->ShowRespawnBox2(1, textId, 0, 0);
}

void CHXO_Game::ShowGainText(uint32_t textId, uint32_t value, uint32_t colour) {
  ShowColouredText(textId, colour, 1, &value);
}

// ---- The position command and teleport --------------------------------------------------------

uint32_t CHXO_Game::HeadingSectorText(float degrees) {
  if (degrees < 22.5f || degrees > 337.5f) return 114;
  if (degrees <= 67.5f) return 118;
  if (degrees < 112.5f) return 117;
  if (degrees <= 157.5f) return 119;
  if (degrees < 202.5f) return 115;
  if (degrees <= 247.5f) return 121;
  if (degrees < 292.5f) return 116;
  return 120;
}

void CHXO_Game::ShowPositionAndHeading() {
  float heading = 0.0f;
  if (!OwnPose(nullptr, nullptr, nullptr, &heading) || !std::isfinite(heading)) return;
  float turned = std::fmod(heading + 1.5707964f, kTwoPi);
  if (turned < 0.0f) turned += kTwoPi;
  const uint32_t args[2] = {HeadingSectorText(turned * 57.29578f), 0};
  ShowColouredText(113, kMagenta, 2, args);
}

void CHXO_Game::Teleport(float x, float y, float z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
  if (!m_bInWorld || !m_pSceneWorld->HasOwnCharacter()) {
    ConsoleLine("CLIENT:: No avatar model currently loaded!\n");
    return;
  }
  SetOwnPlace(CBRG_Vector3{x, y, z}, m_World.facing, 1);
  ConsoleLine("CLIENT:: Teleport!!!\n");
}
