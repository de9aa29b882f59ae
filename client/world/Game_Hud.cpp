// The compass, the game clock and its time line, the low-health warning and the choice of area or
// combat music.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/game/Game.h"
#include "platform/sys/Sys.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kCompassWidget = 46, kClockWidget = 37, kHealthBar = 56;
constexpr int32_t kLowHealth = 33;
constexpr int32_t kFirstCombatTrack = 40;

float Wrap(float angle) {
  angle = std::fmod(angle, kTwoPi);
  return angle < 0.0f ? angle + kTwoPi : angle;
}

}  // namespace

float CHXO_Game::CompassStep(float compass, float heading, float seconds) {
  float d = Wrap(heading) - Wrap(compass);
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  const float most = kPi * 0.5f * std::max(seconds, 0.0f);
  return std::clamp(d, -most, most);
}

void CHXO_Game::UpdateCompass(float seconds) {
  if (!std::isfinite(seconds)) return;
  const float step = CompassStep(m_World.compassAngle, m_fOwnHeading, seconds);
  if (step == 0.0f) return;
  m_World.compassAngle = Wrap(m_World.compassAngle + step);
  if (m_pUIEvent) m_pUIEvent->RotateGUIObject(kCompassWidget, step, 0);
}

void CHXO_Game::GetGameClock(uint32_t* hours, uint32_t* minutes) const {
  // Any finite clock the server set is kept within a day's range.
  const float h = std::clamp(std::isfinite(m_fGameSeconds) ? m_fGameSeconds : 0.0f, 0.0f, 86399.0f) / 3600.0f;
  const uint32_t whole = static_cast<uint32_t>(h);
  if (hours) *hours = whole;
  if (minutes) *minutes = std::min<uint32_t>(static_cast<uint32_t>((h - static_cast<float>(whole)) * 60.0f), 59);
}

void CHXO_Game::UpdateClock() {
  if (!m_Services.ui) return;
  uint32_t hours = 0, minutes = 0;
  GetGameClock(&hours, &minutes);
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%.2u:%.2u", hours, minutes);
  char16_t wide[16];
  for (int i = 0; i < n; ++i) wide[i] = static_cast<char16_t>(text[i]);
  m_Services.ui->SetWidgetText(kClockWidget, wide, n);
}

uint32_t CHXO_Game::LowHealthBlinkMs(int32_t healthPercent) {
  return static_cast<uint32_t>((std::clamp(healthPercent, 0, kLowHealth) + kLowHealth) * 250 / 66);
}

void CHXO_Game::UpdateLowHealthWarning(int32_t healthPercent, uint32_t now) {
  if (!m_Services.ui) return;
  if (!m_World.lowHealthWarning) {
    if (healthPercent > kLowHealth) return;
    m_World.lowHealthWarning = 1;
    m_World.lowHealthVisible = 1;
    m_World.lowHealthToggleTick = now;
    m_Services.ui->ShowWidget(kHealthBar, 1);
    return;
  }
  if (healthPercent > kLowHealth) {
    m_World.lowHealthWarning = 0;
    m_World.lowHealthVisible = 1;
    m_Services.ui->ShowWidget(kHealthBar, 1);
    return;
  }
  if (now - m_World.lowHealthToggleTick >= LowHealthBlinkMs(healthPercent)) {
    m_World.lowHealthVisible ^= 1;
    m_World.lowHealthToggleTick = now;
    m_Services.ui->ShowWidget(kHealthBar, m_World.lowHealthVisible);
  }
}

CHXO_Game::MusicChoice CHXO_Game::ChooseMusic(int32_t weaponDrawn, int32_t playing, int32_t area, int32_t repeat,
                                              int32_t restart, int (*draw)()) {
  MusicChoice c;
  if (weaponDrawn) {
    if (restart || playing <= 0 || playing < kFirstCombatTrack) {
      c.track = kFirstCombatTrack + draw() % 6;
      c.flags = restart ? 3 : 1;
      c.post = true;
    }
    return c;
  }
  c.track = area;
  if (playing >= kFirstCombatTrack) {
    c.post = true;
  } else if (playing <= 0 && !repeat && !restart) {
    c.post = draw() % 100 < 2;
  } else {
    c.flags = restart ? 2 : 0;
    c.post = true;
  }
  return c;
}

void CHXO_Game::UpdateMusic(int32_t restart) {
  if (!m_bInWorld) return;
  const int32_t playing = m_Services.audio ? m_Services.audio->GetCurrentMusic() : 0;
  const MusicChoice c = ChooseMusic(m_Control.weaponDrawn, playing, static_cast<int32_t>(m_World.sceneMusic),
                                    m_Data.m_Config.repeatMusic, restart, &platform::Rand15);
  if (c.post) m_EventQueue.Post(GAME_EVENT_PLAY_MUSIC, static_cast<uint32_t>(c.track), c.flags, 0);
}

void CHXO_Game::UpdateAreaMusic() {
  if (!m_bInWorld) return;
  uint32_t area = 0;
  if (const CharacterRecord* own = m_Data.FindCharacter(m_Data.m_dwOwnCharId))
    area = m_pSceneWorld->MusicAreaAt(CBRG_Vector3{own->x, own->y, own->z});
  if (area == 0) area = m_Data.GetSceneMusic(m_Front.sceneId);
  if (area == m_World.sceneMusic) return;
  m_World.sceneMusic = area;
  if (!m_Control.weaponDrawn) m_EventQueue.Post(GAME_EVENT_PLAY_MUSIC, area, 0, 0);
}

void CHXO_Game::ShowGameTime() {
  // The server's clock may be any finite value: kept within a range the hour fits.
  const float hours = std::clamp(m_fGameSeconds, 0.0f, 3600.0f * 1000000.0f) / 3600.0f;
  const uint32_t hour = static_cast<uint32_t>(hours);
  const uint32_t args[2] = {hour, static_cast<uint32_t>((hours - static_cast<float>(hour)) * 60.0f)};
  ShowColouredText(112, kMagenta, 2, args);
}
