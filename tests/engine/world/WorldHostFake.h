// A world host for scene tests: fixed clocks and distances, optional sky, fog and day tracks.
#pragma once

#include "engine/world/WorldHost.h"

namespace hx::test {

// Answers the world host interface largely from plain public members: a test sets a field and the
// code under test reads it through the matching call. Nothing advances by itself, so time, frame
// step and frame number stay put until the test changes them. Two calls carry data the other way,
// the shadow direction and the scene view, and keep what they receive for the test to inspect. The
// pointers are borrowed, never freed here, and start out null, so sky, fog, collision and the like
// are absent until wired.
class FakeWorldHost : public IBRG_WorldHost {
 public:
  float WorldTime() override { return time; }
  float WorldFrameStep() override { return frameStep; }
  float WorldTimeOfDay() override { return timeOfDay; }
  float WorldViewDistance() override { return viewDistance; }
  float WorldBillboardDistance() override { return 3500.0f; }
  int32_t WorldContinueOnError() override { return 0; }
  float WorldSunRotation() override { return sunRotation; }
  void WorldLoadingProgress(const char*, int32_t, int32_t, float) override {}
  CBRG_Log* WorldLog() override { return log; }
  CBRG_Renderer* WorldRenderer() override { return renderer; }
  CBRG_Sky* WorldSky() override { return sky; }
  CBRG_FogManager* WorldFog() override { return fog; }
  IBRG_WorldSound* WorldSound() override { return sound; }
  CBRG_Vector3 WorldSunDirection() override { return sunDirection; }
  CBRG_Vector3 WorldMoonDirection() override { return moonDirection; }
  void SetWorldShadowDirection(const CBRG_Vector3& direction) override { shadowDirection = direction; }
  float WorldCharacterCutOff() override { return characterCutOff; }
  CBRG_Collision* WorldCollision() override { return collision; }
  CBRG_ShadowManager* WorldShadows() override { return shadows; }
  const CBRG_Frustum* WorldFrustum() override { return frustum; }
  uint32_t WorldBillboardDetail() override { return detailLevel; }
  // Nothing is drawn. Only the latest view is kept: after two calls sceneViews is 2 and
  // lastSceneView holds the second matrix.
  int32_t WorldRenderSceneView(const CBRG_Matrix& view) override {
    ++sceneViews;
    lastSceneView = view;
    return 0;
  }
  uint32_t WorldFrameNumber() override { return frame; }
  CBRG_Scene* WorldScene() override { return scene; }
  float WorldSwayFactor() override { return sway; }
  float WorldSwayPhase() override { return swayPhase; }
  CBRG_VFXManager* WorldEffects() override { return effects; }
  CBRG_GOManager* WorldGameObjects() override { return objects; }
  CBRG_LODModelManager* WorldLODModels() override { return lod; }
  // An index of -1 or kDayTracks gives null, just like a track that was not set, so a caller
  // cannot tell the two apart.
  CBRG_TimeOfDayKeys* WorldDayTrack(int index) override {
    return index >= 0 && index < kDayTracks ? tracks[index] : nullptr;
  }

  float time = 0.0f;
  float frameStep = 0.0f;
  float timeOfDay = 0.0f;
  float viewDistance = 16000.0f;
  float sunRotation = 0.0f;
  float characterCutOff = 6000.0f;
  CBRG_Collision* collision = nullptr;
  CBRG_ShadowManager* shadows = nullptr;
  const CBRG_Frustum* frustum = nullptr;
  uint32_t detailLevel = 2;
  int sceneViews = 0;
  CBRG_Matrix lastSceneView;
  // Sun and moon both start as the same unit vector along negative Y, so a test that must tell
  // them apart has to change one.
  CBRG_Vector3 sunDirection{0.0f, -1.0f, 0.0f};
  CBRG_Vector3 moonDirection{0.0f, -1.0f, 0.0f};
  CBRG_Vector3 shadowDirection{};
  CBRG_Log* log = nullptr;
  CBRG_Renderer* renderer = nullptr;
  CBRG_Sky* sky = nullptr;
  CBRG_FogManager* fog = nullptr;
  IBRG_WorldSound* sound = nullptr;
  CBRG_TimeOfDayKeys* tracks[kDayTracks] = {};
  // Placed objects (none unless a test wires them).
  uint32_t frame = 0;
  CBRG_Scene* scene = nullptr;
  float sway = 0.0f;
  float swayPhase = 0.0f;
  CBRG_VFXManager* effects = nullptr;
  CBRG_GOManager* objects = nullptr;
  CBRG_LODModelManager* lod = nullptr;
};

}  // namespace hx::test
