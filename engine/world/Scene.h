// The scene interface the engine drives: the landscape scene and the portal scene implement
// it. Loading, culling and drawing belong to the scene code; until it exists the scene
// objects read nothing and refuse every file (see each operation).
#pragma once

#include <cstdint>

#include "engine/core/Collision.h"
#include "engine/core/Frustum.h"
#include "engine/core/Matrix.h"
#include "platform/sys/Sys.h"

class CBRG_Engine;
class CBRG_Renderer;
class ObjectHandle;

// Counts of the last frame the statistics overlay shows.
struct SceneFrameCounts {
  uint32_t terrain = 0;  // terrain patches or brushes drawn
  uint32_t objects = 0;
  uint32_t animated = 0;
  uint32_t billboards = 0;
  uint32_t billboardGroups = 0;
  uint32_t lights = 0;
};

class CBRG_Scene {
 public:
  // Clear flags of GetFogColour: depth only, or target and depth.
  static constexpr uint32_t kClearDepth = 2;
  static constexpr uint32_t kClearTargetAndDepth = 3;

  CBRG_Scene() = default;
  virtual ~CBRG_Scene() = default;
  CBRG_Scene(const CBRG_Scene&) = delete;
  CBRG_Scene& operator=(const CBRG_Scene&) = delete;

  // Stores the engine and its renderer.
  virtual void SetEngine(CBRG_Engine* engine, CBRG_Renderer* renderer) {
    m_pEngine = engine;
    m_pRenderer = renderer;
  }
  // Negative when the data is no scene file of a supported version; else 0 and the kind from
  // the header (0 landscape, others portal). Interface only: E_NOTIMPL.
  virtual platform::HRESULT ReadSceneKind(const uint8_t* data, uint32_t size, int32_t* kind);
  // Reads the whole scene from the data. Interface only: E_NOTIMPL.
  virtual platform::HRESULT Load(const char* name, const uint8_t* data, uint32_t size);
  virtual void Unload() {}
  virtual void SetViewDistance(float /*distance*/) {}
  virtual void ReleaseDeviceObjects() {}
  virtual void RestoreDeviceObjects() {}
  // Per-frame render states after the projection reset. Interface only: E_NOTIMPL.
  virtual platform::HRESULT SetupRenderStates();
  // The frame's clear colour and flags. Interface only: leaves both outputs as they are.
  virtual void GetFogColour(uint32_t* /*colour*/, uint32_t* /*clearFlags*/) {}
  // Queues what the view sees; mode 1 marks the water reflection pass.
  virtual void Cull(const CBRG_Matrix& /*view*/, const CBRG_Frustum& /*frustum*/, int32_t /*mode*/,
                    uint32_t* /*extra*/) {}
  virtual void Render() {}
  // Render layer to continue drawing with after the scene.
  virtual uint32_t GetShaderIndex() { return 0; }
  // The scene's collision interface; null while the scene has no collision data.
  virtual CBRG_Collision* GetCollision() { return nullptr; }
  // The handle of the object owning a scene node that a ray hit, or null.
  virtual ObjectHandle* OwnerHandle(uintptr_t /*sceneNode*/) { return nullptr; }
  // Debug drawing of the collision data within `radius` of a position (collision view).
  virtual void DrawCollisionAround(const CBRG_Vector3& /*position*/, float /*radius*/) {}

  // Fields the engine reads or sets.
  int32_t m_Kind = 0;        // from the header
  float m_FogEnd = 0.0f;     // fog end distance
  uint32_t m_LoadSteps = 0;  // loading step count
  int32_t m_Mode = 0;        // set to 2 by the engine's start
  SceneFrameCounts m_Counts;

 protected:
  CBRG_Engine* m_pEngine = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
};
