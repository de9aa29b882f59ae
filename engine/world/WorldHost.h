// The boundary of the world code: what it reads of the engine (clocks, day clock, settings,
// distances, loading progress, log) and the sibling services the engine wires, through
// interfaces the engine and the audio manager implement. World code never includes the engine.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "platform/sys/Sys.h"

class CBRG_Log;
class CBRG_Renderer;
class CBRG_Sky;
class CBRG_FogManager;
class CBRG_TimeOfDayKeys;
class CBRG_WaterManager;
class CBRG_ShadowManager;
class CBRG_Collision;
class CBRG_Frustum;
class CBRG_Scene;
class CBRG_VFXManager;
class CBRG_GOManager;
class CBRG_GOInstanceManager;
class CBRG_LODModelManager;
struct SoundInstance;

// The sound calls the world makes; the audio manager implements them.
class IBRG_WorldSound {
 public:
  virtual ~IBRG_WorldSound() = default;
  // Environment value of a scene (0 is taken as 1).
  virtual void SetEnvironment(uint32_t value) = 0;
  virtual SoundInstance* PlaySound(uint32_t index, float time, const CBRG_Vector3& position, uint32_t flags) = 0;
  virtual SoundInstance* LoadSound(uint32_t index) = 0;
  // Starts a sound now at a transform it follows (the scene's looping sound objects).
  virtual SoundInstance* LoadSoundAt(uint32_t index, float time, const CBRG_Matrix* attached, uint32_t flags) = 0;
  virtual void StopSound(SoundInstance* instance) = 0;
  // 0 when there is an instance to act on, else E_FAIL.
  virtual platform::HRESULT CheckSound(SoundInstance* instance, uint32_t unused) const = 0;
  // Puts an instance back into the cache (after a stop and at scene unload).
  virtual void CacheSound(SoundInstance* instance) = 0;
  // The weather's looping sounds: restart at once, fade in or out, scale, ask whether playing.
  virtual platform::HRESULT ReplaySound(SoundInstance* /*instance*/, float /*time*/, const CBRG_Vector3& /*position*/,
                                        uint32_t /*flags*/) {
    return 0;
  }
  // A host without sound (the tools' and tests' hosts) has nothing to fade; the audio manager fades.
  virtual void FadeInSound(SoundInstance* /*instance*/, float /*unused*/, float /*seconds*/) {}
  // No sound, nothing to fade out.
  virtual void FadeOutSound(SoundInstance* /*instance*/, float /*unused*/, float /*seconds*/) {}
  // No sound, no fade factor to set.
  virtual void SetInstanceFade(SoundInstance* /*instance*/, float /*factor*/) {}
  // No sound, so none is playing.
  virtual int32_t IsSoundPlaying(SoundInstance* /*instance*/) { return 0; }
};

// The engine as the world sees it.
class IBRG_WorldHost {
 public:
  static constexpr int kDayTracks = 9;

  virtual ~IBRG_WorldHost() = default;
  // Frame timer: current time and last step, seconds.
  virtual float WorldTime() = 0;
  virtual float WorldFrameStep() = 0;
  // Day clock: seconds of the day, 0 to 86400.
  virtual float WorldTimeOfDay() = 0;
  virtual float WorldViewDistance() = 0;
  virtual float WorldBillboardDistance() = 0;
  virtual int32_t WorldContinueOnError() = 0;
  // The texture reduction level while placed models load: the "downsample" setting unless
  // "disabledownsample" is on; 0 for none.
  virtual uint32_t WorldTextureReduction() { return 0; }
  // The sun rotation in radians (also the landscape's light rotation).
  virtual float WorldSunRotation() = 0;
  virtual void WorldLoadingProgress(const char* message, int32_t done, int32_t total, float percent) = 0;
  virtual CBRG_Log* WorldLog() = 0;
  // Siblings the engine owns (null in a host that has none).
  virtual CBRG_Renderer* WorldRenderer() = 0;
  virtual CBRG_Sky* WorldSky() = 0;
  virtual CBRG_FogManager* WorldFog() = 0;
  virtual IBRG_WorldSound* WorldSound() = 0;
  // A host without water (tools, tests) has no water manager.
  virtual CBRG_WaterManager* WorldWater() { return nullptr; }
  // Track 0 sun, 1 moon, 2 to 6 and 8 sky, 6 fog, 7 ambient.
  virtual CBRG_TimeOfDayKeys* WorldDayTrack(int index) = 0;
  // Where the sun and the moon stand (their orbit positions); the scenes light along minus these,
  // turned by the sun rotation. A host without a sky path has both straight overhead.
  virtual CBRG_Vector3 WorldSunDirection() { return CBRG_Vector3{0.0f, 1.0f, 0.0f}; }
  virtual CBRG_Vector3 WorldMoonDirection() { return CBRG_Vector3{0.0f, 1.0f, 0.0f}; }
  // The direction shadows are cast in, set by the scene's render states.
  virtual void SetWorldShadowDirection(const CBRG_Vector3& /*direction*/) {}
  // The shadow manager visible characters offer themselves to (null in a host without one) and
  // the distance beyond which characters are not drawn.
  virtual CBRG_ShadowManager* WorldShadows() { return nullptr; }
  virtual float WorldCharacterCutOff() { return 1.0e30f; }
  // The collision of the current scene while one is loaded (else null) and the view frustum of
  // the frame.
  virtual CBRG_Collision* WorldCollision() { return nullptr; }
  // No frame drawn yet in a host without a view: no frustum.
  virtual const CBRG_Frustum* WorldFrustum() { return nullptr; }
  // Draws the current scene once more from another view (the water's mirrored view); 0 when
  // it was drawn.
  virtual int32_t WorldRenderSceneView(const CBRG_Matrix& /*view*/) { return -1; }

  // ---- Placed objects: what game objects, billboards, sounds and events read (a host without
  // them has no managers, frame 0, full billboard detail and no sway).
  virtual uint32_t WorldFrameNumber() { return 0; }
  // A host without a loaded scene.
  virtual CBRG_Scene* WorldScene() { return nullptr; }
  // Billboard detail 0 (none drawn, no decals placed) to 2 (swaying).
  virtual uint32_t WorldBillboardDetail() { return 2; }
  virtual float WorldSwayFactor() { return 0.0f; }
  // The sway phase in radians.
  virtual float WorldSwayPhase() { return 0.0f; }
  // Sky detail 0 to 2; at 2 event objects spawn nothing.
  virtual uint32_t WorldSkyDetail() { return 0; }
  // A host without effects.
  virtual CBRG_VFXManager* WorldEffects() { return nullptr; }
  // A host without placed objects.
  virtual CBRG_GOManager* WorldGameObjects() { return nullptr; }
  // A host without instanced placed objects.
  virtual CBRG_GOInstanceManager* WorldGOInstances() { return nullptr; }
  // A host without distance-switched models.
  virtual CBRG_LODModelManager* WorldLODModels() { return nullptr; }

  // ---- Portal scenes: the engine's own camera matrix, or null in free-look mode (the scene
  // then takes the matrix of the view it culls); the portal debug level, 0 to 2; the fade of
  // the precipitation sounds under a roof (1 open sky, 0 silent).
  virtual const CBRG_Matrix* WorldCameraMatrix() { return nullptr; }
  // Portal debug drawing off.
  virtual int32_t WorldPortalDebugLevel() { return 0; }
  // A host without weather sounds has nothing to fade.
  virtual void SetWorldWeatherSoundFade(float /*fade*/) {}
};
