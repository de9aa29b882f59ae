// The settings window's setters: each applies a setting at once (audio, engine, interface,
// camera, mouse scale), records it in the configuration that is written back at shut-down, and
// redraws the page that shows it. Also the layout rectangle of the loading screen's pictures.
#include <algorithm>
#include <cmath>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "engine/core/CommandHandler.h"
#include "platform/window/Window.h"

namespace {

// Engine commands that carry the detail settings (the console's ids).
enum EngineDetailCommand : uint32_t {
  kCmdCharacterCutOff = 80,
  kCmdMaxCharacters = 81,
  kCmdAnimationDetail = 82,
  kCmdShadowDetail = 83,
  kCmdSkyDetail = 84,
  kCmdWaterReflection = 88,
  kCmdBillboardDetail = 89,
};

CommandRecord WholeCommand(uint32_t id, int32_t value) {
  CommandRecord r{};
  r.id = id;
  r.params[0].i = value;
  return r;
}

CommandRecord RealCommand(uint32_t id, float value) {
  CommandRecord r{};
  r.id = id;
  r.params[0].f = value;
  return r;
}

// How a detail setting goes to the engine: its value as it is, as a real number, or as on/off.
enum class Sent { kWhole, kReal, kOnOff };

// A detail setting: the engine command that carries it and the configuration field that keeps it.
struct DetailSetting {
  uint32_t command;
  Sent sent;
  int32_t GameConfig::*kept;
};

// A detail slider: its three settings, their values at each of the four presets, and the
// configuration field that keeps the chosen preset.
struct DetailPresets {
  DetailSetting settings[3];
  int32_t values[4][3];
  uint8_t GameConfig::*chosen;
};

constexpr DetailPresets kCharacterDetail = {
    {{kCmdAnimationDetail, Sent::kWhole, &GameConfig::pcAnimDetail},
     {kCmdMaxCharacters, Sent::kWhole, &GameConfig::maxChar},
     {kCmdCharacterCutOff, Sent::kReal, &GameConfig::cutoffDistance}},
    {{2, 30, 2000}, {2, 50, 3000}, {1, 60, 4000}, {1, 70, 5000}},
    &GameConfig::pcDetailValue};

constexpr DetailPresets kEnvironmentDetail = {
    {{kCmdSkyDetail, Sent::kWhole, &GameConfig::skyDetail},
     {kCmdWaterReflection, Sent::kOnOff, &GameConfig::waterDetail},
     {kCmdBillboardDetail, Sent::kWhole, &GameConfig::billboardDetail}},
    {{2, 0, 0}, {1, 0, 1}, {0, 1, 2}, {0, 2, 2}},
    &GameConfig::environmentDetailValue};

// Sends the settings of `preset` (its low byte) to the engine through `run`, then keeps them and
// the preset in the configuration; a preset past the last changes nothing.
template <class Run>
void ApplyDetailPreset(const DetailPresets& d, int32_t preset, GameConfig& config, Run run) {
  const uint32_t p = static_cast<uint32_t>(preset) & 0xFF;
  if (p > 3) return;
  for (int i = 0; i < 3; ++i) {
    const DetailSetting& s = d.settings[i];
    const int32_t v = d.values[p][i];
    if (s.sent == Sent::kReal)
      run(RealCommand(s.command, static_cast<float>(v)));
    else
      run(WholeCommand(s.command, s.sent == Sent::kOnOff ? (v != 0 ? 1 : 0) : v));
  }
  for (int i = 0; i < 3; ++i) config.*(d.settings[i].kept) = d.values[p][i];
  config.*(d.chosen) = static_cast<uint8_t>(p);
}

}  // namespace

// ---- Sound page

int32_t CHXO_Game::VolumeFromPercent(int32_t percent) {
  const double p = static_cast<double>(percent & 0xFF);
  const int32_t level = static_cast<int32_t>(std::log(p + 1.0) / std::log(101.0) * 100.0) & 0xFF;
  return level * 100 - 10000;
}

void CHXO_Game::SetMusicVolume(int32_t percent) {
  const int32_t volume = VolumeFromPercent(percent);
  if (m_Services.audio) m_Services.audio->SetMusicVolume(volume);
  m_Data.m_Config.musicVolume = volume;
}

void CHXO_Game::SetSoundVolume(int32_t percent) {
  const int32_t volume = VolumeFromPercent(percent);
  if (m_Services.audio) m_Services.audio->SetSoundVolume(volume);
  m_Data.m_Config.soundVolume = volume;
}

void CHXO_Game::SetRepeatMusic(int32_t on) {
  m_Data.m_Config.repeatMusic = on;
  RefreshSoundOptions();
  if (on) UpdateMusic(0);
}

void CHXO_Game::ResetSoundOptions() {
  SetMusicVolume(75);
  SetSoundVolume(100);
  m_Data.m_Config.repeatMusic = 0;
  RefreshSoundOptions();
}

// ---- Detail page

void CHXO_Game::RunEngineCommand(const CommandRecord& record) {
  if (m_Services.engine) m_Services.engine->ExecuteCommand(record);
}

void CHXO_Game::SetGamma(int32_t value) {
  const int32_t gamma = value & 0xFF;
  m_pSceneWorld->SetGamma(static_cast<float>(gamma) / 100.0f);
  m_Data.m_Config.gamma = gamma;
}

void CHXO_Game::SetCharacterDetail(int32_t preset) {
  ApplyDetailPreset(kCharacterDetail, preset, m_Data.m_Config, [this](const CommandRecord& r) { RunEngineCommand(r); });
}

void CHXO_Game::SetEnvironmentDetail(int32_t preset) {
  ApplyDetailPreset(kEnvironmentDetail, preset, m_Data.m_Config, [this](const CommandRecord& r) { RunEngineCommand(r); });
}

void CHXO_Game::SetShadowDetail(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value) & 0xFF;
  if (v > 3) return;
  const int32_t detail = v == 0 ? 2 : (v == 1 ? 1 : 0);
  RunEngineCommand(WholeCommand(kCmdShadowDetail, detail));
  m_Data.m_Config.shadowDetail = detail;
  m_Data.m_Config.shadowDetailValue = static_cast<uint8_t>(std::min(v, 2u));
}

int32_t CHXO_Game::ViewDistanceOfPreset(int32_t preset) {
  switch (preset) {
    case 0: return 16000;
    case 1: return 20000;
    case 3: return 40000;
    case 4: return 50000;
    default: return 30000;
  }
}

void CHXO_Game::SetViewDistance(int32_t preset) {
  const int32_t distance = ViewDistanceOfPreset(preset);
  m_pSceneWorld->SetViewDistance(static_cast<float>(distance));
  m_Data.m_Config.maxViewDistance = distance;
}

void CHXO_Game::SetDetailPreset(int32_t preset) {
  const int32_t p = preset & 0xFF;
  if (p > 3) return;
  SetGamma(50);
  SetCharacterDetail(p);
  SetEnvironmentDetail(p);
  SetShadowDetail(p);
  SetViewDistance(p);
  RefreshDetailOptions();
}

void CHXO_Game::ResetDetailOptions() {
  // The first start's settings: the configuration's defaults.
  SetGamma(CHXO_Data::ConfigDefault("Gamma"));
  SetCharacterDetail(CHXO_Data::ConfigDefault("PCDetailValue"));
  SetEnvironmentDetail(CHXO_Data::ConfigDefault("EnvironmentDetailValue"));
  SetShadowDetail(CHXO_Data::ConfigDefault("ShadowDetailValue"));
  const int32_t distance = CHXO_Data::ConfigDefault("MaxViewDistance");
  m_pSceneWorld->SetViewDistance(static_cast<float>(distance));
  m_Data.m_Config.maxViewDistance = distance;
  RefreshDetailOptions();
}

void CHXO_Game::ApplyDetailSettings() {
  const GameConfig& c = m_Data.m_Config;
  SetCharacterDetail(c.pcDetailValue);
  SetShadowDetail(c.shadowDetailValue);
  SetEnvironmentDetail(c.environmentDetailValue);
  m_pSceneWorld->SetViewDistance(static_cast<float>(c.maxViewDistance));
  m_pSceneWorld->SetGamma(static_cast<float>(c.gamma) * 0.01f);
}

// ---- Control page

void CHXO_Game::SetMouseSpeed(int32_t speed) {
  SetMouseSpeedClamped(speed);
  m_Data.m_Config.mouseSpeed = speed;
  RefreshControlOptions();
}

void CHXO_Game::SetFeedbackMode(int32_t mode) {
  m_Data.m_Config.feedbackMode = mode & 0xFF;
  RefreshControlOptions();
}

void CHXO_Game::ApplyToolTipSettings() {
  m_pUIEvent->SetToolTipSpeed(static_cast<uint32_t>(std::max(m_Data.m_Config.toolTipSpeed, 0)));
  m_pUIEvent->EnableToolTips(m_Data.m_Config.enableToolTip);
}

void CHXO_Game::SetToolTipEnabled(int32_t on) {
  if (m_pUIEvent) m_pUIEvent->EnableToolTips(on);
  m_Data.m_Config.enableToolTip = on;
  RefreshControlOptions();
}

void CHXO_Game::SetToolTipSpeed(int32_t milliseconds) {
  if (m_pUIEvent) m_pUIEvent->SetToolTipSpeed(static_cast<uint32_t>(std::max(milliseconds, 0)));
  m_Data.m_Config.toolTipSpeed = milliseconds;
  RefreshControlOptions();
}

void CHXO_Game::SetCameraTurnSpeed(int32_t speed) {
  m_Data.m_Config.cameraTurnSpeed = speed;
  m_pSceneWorld->SetCameraTurnSpeed(m_Data.GetCameraTurnFactor());
  RefreshControlOptions();
}

void CHXO_Game::ResetControlOptions() {
  SetMouseSpeed(10);
  SetFeedbackMode(2);
  SetToolTipEnabled(1);
  SetToolTipSpeed(250);
  SetCameraTurnSpeed(2);
}

// ---- Game page

void CHXO_Game::SetShowVFX(int32_t value) {
  m_Data.m_Config.showVFX = value;
  RefreshGameOptions();
}

void CHXO_Game::SetGameOptionFlag(uint32_t flag, int32_t off) {
  uint32_t& flags = m_Data.m_Config.optionFlags;
  flags = off ? (flags & ~flag) : (flags | flag);
  RefreshGameOptions();
}

void CHXO_Game::SetGameOptionBit2(int32_t off) { SetGameOptionFlag(0x2, off); }
void CHXO_Game::SetGameOptionBit4(int32_t off) { SetGameOptionFlag(0x4, off); }
void CHXO_Game::SetGameOptionBit8(int32_t off) { SetGameOptionFlag(0x8, off); }

void CHXO_Game::SetShowMotionBlur(int32_t on) {
  m_Data.m_Config.showMotionBlur = on ? 1 : 0;
  RefreshGameOptions();
}

void CHXO_Game::ResetGameOptions() {
  GameConfig& config = m_Data.m_Config;
  config.showVFX = 1;
  config.optionFlags &= ~0xEu;
  config.showMotionBlur = 1;
  RefreshGameOptions();
}

// ---- A UI project that fails while the program runs

void CHXO_Game::EndOnMissingUIProject() {
  LogLine("CLIENT:: The UI project cannot be loaded: the program ends\n");
  platform::PostQuitMessage(-1);
}
