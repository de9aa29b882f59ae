// The current target's overlays in the world: four arrows at the corners of its outline as the
// camera sees it, and a health bar beside it. Both are built in view space on the engine's
// standard 44-byte vertex and drawn under the inverse view so that they face the camera.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;
struct TextureRecord;

// One textured quad: four vertices, indices 0, 2, 3, 0, 1, 2, its texture and user shader.
struct OverlayQuad {
  OverlayQuad();
  OverlayQuad(const OverlayQuad&) = delete;
  OverlayQuad& operator=(const OverlayQuad&) = delete;
  // Corners as vertex 0 left lower, 1 left upper, 2 right upper, 3 right lower, at depth z.
  void SetCorners(float left, float bottom, float right, float top, float z);
  StandardVertex vertices[4];
  uint16_t indices[6] = {0, 2, 3, 0, 1, 2};
  RenderItem item;
  TextureRecord* texture = nullptr;
  CBRG_UserShader* shader = nullptr;
};

// The view-space box of a target: its box half-extents about the world matrix's origin,
// transformed by the world matrix and the view.
void TargetViewBox(const CBRG_Matrix& view, const float half[3], const CBRG_Matrix& world, CBRG_Vector3* min,
                   CBRG_Vector3* max);

class CHXO_TargetMarker {
 public:
  CHXO_TargetMarker();
  virtual ~CHXO_TargetMarker();
  CHXO_TargetMarker(const CHXO_TargetMarker&) = delete;
  CHXO_TargetMarker& operator=(const CHXO_TargetMarker&) = delete;

  // Builds the arrows and loads their texture and "AlphaXZ.USH"; non-zero when loaded.
  int Init(CBRG_Renderer* renderer, const char* texture);
  void Animate(float seconds);
  void Place(const float half[3], const CBRG_Matrix& world);
  void Draw(const CBRG_Matrix& view);
  // Size above 0 only; the scaling flag sizes the arrows by the target's distance (size at 250).
  void SetSize(float size);
  void SetDistanceScaling(int32_t on) { m_bScaleByDistance = on; }

  int IsLoaded() const { return m_bLoaded; }
  float BobOffset() const { return m_fBob; }
  float Phase() const { return m_fPhase; }
  const OverlayQuad& Arrow(int i) const { return m_Arrows[i]; }

 private:
  void Release();
  OverlayQuad m_Arrows[4];
  CBRG_Renderer* m_pRenderer = nullptr;
  int32_t m_bLoaded = 0;
  float m_fSize = 12.0f;
  int32_t m_bScaleByDistance = 0;
  float m_fPhase = 0.0f;  // degrees
  float m_fBob = 0.0f;
};

class CHXO_HealthIndicator {
 public:
  CHXO_HealthIndicator();
  virtual ~CHXO_HealthIndicator();
  CHXO_HealthIndicator(const CHXO_HealthIndicator&) = delete;
  CHXO_HealthIndicator& operator=(const CHXO_HealthIndicator&) = delete;

  // Loads the texture and "Alpha.USH"; non-zero when loaded.
  int Init(CBRG_Renderer* renderer, const char* texture);
  // Orientation 1 vertical, else horizontal; alignment 1 start, 2 end, 3 full, else centred;
  // the length only when above 0.
  void SetLayout(int32_t orientation, float length, int32_t alignment);
  // Ignored outside 0..100.
  void SetPercent(int32_t percent);
  void Place(const float half[3], const CBRG_Matrix& world);
  void Draw(const CBRG_Matrix& view);

  int IsLoaded() const { return m_bLoaded; }
  const OverlayQuad& Bar() const { return m_Bar; }

 private:
  void Release();
  OverlayQuad m_Bar;
  CBRG_Renderer* m_pRenderer = nullptr;
  int32_t m_bLoaded = 0;
  int32_t m_nOrientation = 0;
  float m_fLength = 50.0f;
  int32_t m_nAlignment = 0;
};
