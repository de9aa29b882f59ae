// The game's radar and map markers, target arrows and health bar.
#include "client/core/Game.h"

// Sets up the radar, map markers, target marker and health bar, and keeps the radar and map
// showing the same markers. Both sets share the renderer, turn and textures, and each marker is
// set in both under one id. Only the radar takes its scale from the configuration and is zoomed.
// The result returned is the health bar's alone.
int CHXO_Game::InitWorldMarkers(const char* healthTexture) {
  CBRG_Renderer* renderer = &m_Engine.Renderer();
  const GameConfig& config = m_Data.m_Config;
  for (CHXO_RadarMarkerSet* set : {&m_Radar, &m_MapMarkers}) {
    set->SetRenderer(renderer);
    set->SetQuarterTurn(3);
    set->SetTextureNames(m_Data.m_szAvatarNodeTexture, m_Data.m_szNodeTexture);
    set->SetLog([this](const char* line) { EngineLogLine(line); });
  }
  m_Radar.SetScale(config.radarScale, 1);
  m_MapMarkers.SetScale(1.0f, 0);
  m_TargetMarker.SetDistanceScaling(config.scaleRecticle);
  m_TargetMarker.SetSize(static_cast<float>(config.recticleSize));
  m_TargetMarker.Init(renderer, config.selectionRecticleTexture);
  m_HealthIndicator.SetLayout(config.indicatorPosition, static_cast<float>(config.indicatorLength),
                              config.indicatorAlignment);
  return m_HealthIndicator.Init(renderer, healthTexture);
}

void CHXO_Game::SetRadarMarker(uint32_t id, const float pos[3], uint32_t flags) {
  m_Radar.SetMarker(id, pos, flags);
  m_MapMarkers.SetMarker(id, pos, flags);
}

void CHXO_Game::SetRelicMarker(uint32_t id, const float pos[3]) {
  const uint32_t flags = CHXO_RadarMarkerSet::kBlink | CHXO_RadarMarkerSet::kReplaceFlags;
  m_Radar.SetMarker(id, pos, flags);
  m_MapMarkers.SetMarker(id, pos, flags);
}

void CHXO_Game::ZoomRadar(int32_t in) {
  // Zooming in halves the scale and zooming out doubles it: 2.0 becomes 1.0 or 4.0.
  m_Radar.SetScale(in ? m_Radar.Scale() / 2.0f : m_Radar.Scale() * 2.0f, 1);
  // Read back from the radar, so the configuration holds the scale it really has.
  m_Data.m_Config.radarScale = m_Radar.Scale();
}
