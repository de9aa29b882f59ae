// Water: the scene's water meshes as world-space surfaces with a plane and their own scene
// node, the nearest visible surface reflecting the scene through a mirrored view into a
// 256 x 256 target, the water height above a point, and a pool of 500 ripples drawn as one quad
// batch. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/List.h"
#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "engine/world/SceneNode.h"
#include "engine/world/TargetTextures.h"
#include "engine/world/WaterBoxTree.h"
#include "platform/sys/Sys.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/QuadBatch.h"
#include "renderer/RendererTypes.h"

class CBRG_Mesh;
class CBRG_Renderer;
class CBRG_Scene;
class CBRG_UserShader;
class CBRG_WaterNode;
class IBRG_WorldHost;

struct WaterSurface {
  WaterSurface();
  ~WaterSurface();
  WaterSurface(const WaterSurface&) = delete;
  WaterSurface& operator=(const WaterSurface&) = delete;

  std::vector<uint32_t> indices;  // the mesh's index list
  float normal[3] = {0.0f, 1.0f, 0.0f};
  float d = 0.0f;  // n . p + d = 0 on the surface
  std::unique_ptr<CBRG_WaterNode> node;
  std::vector<StandardVertex> vertices;  // world space
  CBRG_WaterBoxTree tree;                 // over the triangles of a large surface
  CBRG_GeometryBuffer object;  // the draw object (its item only)
  const CBRG_Mesh* mesh = nullptr;
  CBRG_SceneObject* sceneObject = nullptr;
  int32_t visible = 0;
  float centre[3] = {};
  float distance = 0.0f;  // squared, from the camera
};

struct WaterRipple : CBRG_ListNode {
  float start = 0.0f;
  float centre[3] = {};
  float size = 0.0f;
  QuadVertex quad[4] = {};
};

// Screen position, colour and two coordinate pairs (format 580, 36 bytes).
struct FadeVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float uv0[2];
  float uv1[2];
};
static_assert(sizeof(FadeVertex) == 36);

class CBRG_WaterManager {
 public:
  enum ReflectionMode : int32_t { kOff = 0, kReflection = 1, kBump = 2 };
  static constexpr int32_t kRipples = 500;
  static constexpr int32_t kRippleQuads = 800;
  static constexpr int32_t kTargetSize = 256;
  static constexpr float kRayReach = 500.0f;

  CBRG_WaterManager();
  virtual ~CBRG_WaterManager();
  CBRG_WaterManager(const CBRG_WaterManager&) = delete;
  CBRG_WaterManager& operator=(const CBRG_WaterManager&) = delete;

  // Engine start: the ripple batch, shaders, textures and the fade quad; enables the manager.
  platform::HRESULT Init(IBRG_WorldHost* host);
  // 0 or 1 (2 gives 1); 0 without hardware transform and lighting or when the targets cannot
  // be made.
  void SetReflectionMode(int32_t mode);
  int32_t ReflectionMode() const { return m_ReflectionMode; }
  // A placed water object: its level-of-detail model's first mesh becomes a surface in the
  // host's current scene. Objects of another kind, or without a mesh, are left alone.
  virtual void AddSurface(CBRG_SceneObject* object);
  // A world-space copy of the mesh under the object's matrix with its plane from the first
  // triangle and a water node in the scene. E_FAIL for a mesh without a whole triangle or with
  // indices past its vertices.
  platform::HRESULT AddSurfaceMesh(CBRG_SceneObject* object, const CBRG_Mesh& mesh, CBRG_Scene* scene);
  virtual void MarkVisible(WaterSurface* surface) {
    if (surface != nullptr) surface->visible = 1;
  }
  // Minus the current surface's plane distance (its height for an upward normal); 0 without one.
  float GetWaterHeight() const;
  // 1 with the distance when the current surface lies straight above the point within 500.
  int32_t RayTestWater(const CBRG_Vector3& point, float* distance) const;
  // 1 with the distance when the current surface lies straight below the point within reach.
  int32_t RayTestWaterBelow(const CBRG_Vector3& point, float reach, float* distance) const;
  // Triangles the last ray test looked at (the box tree keeps this small on large surfaces).
  uint32_t LastTrianglesTested() const { return m_LastTested; }
  // A ripple where the point lies under the current surface no deeper than maxDepth.
  virtual void AddRipple(const CBRG_Vector3& point, float maxDepth, float size);
  // Before the scene: ripples aged, visible surfaces collected, the reflection drawn.
  void Render();
  // After the scene: the visible surfaces, nearest first, and the ripples.
  void RenderRipples();
  void ClearWaters();
  void ReleaseTargets();
  void RestoreTargets();
  void Release();

  uint32_t SurfaceCount() const { return static_cast<uint32_t>(m_Surfaces.size()); }
  WaterSurface* Surface(uint32_t i) const { return i < m_Surfaces.size() ? m_Surfaces[i].get() : nullptr; }
  WaterSurface* CurrentSurface() const { return m_pCurrent; }
  const std::vector<WaterSurface*>& VisibleSurfaces() const { return m_Visible; }
  uint32_t LiveRipples() const { return m_LiveRipples.Count(); }
  uint32_t FreeRipples() const { return m_FreeRipples.Count(); }
  const WaterRipple* FirstRipple() const { return static_cast<const WaterRipple*>(m_LiveRipples.First()); }
  const CBRG_QuadBatch* RippleBatch() const { return m_pRippleBatch.get(); }
  const RenderItem& FadeItem() const { return m_FadeItem; }
  bool HasTargets() const { return m_Targets.Exist(); }
  int32_t Enabled() const { return m_Enabled; }

 private:
  platform::HRESULT CreateTargets();
  void ApplyMode(WaterSurface* surface);
  void DrawReflection();
  // Nearest vertical hit of the current surface from the point, upwards (sign 1) or downwards
  // (sign -1), within reach; negative for none.
  float VerticalHit(const CBRG_Vector3& point, float sign, float reach) const;

  std::unique_ptr<WaterRipple[]> m_pRipples;
  std::vector<std::unique_ptr<WaterSurface>> m_Surfaces;
  std::vector<WaterSurface*> m_Visible;
  std::vector<WaterSurface*> m_SortScratch;
  CBRG_List m_FreeRipples;
  CBRG_List m_LiveRipples;
  std::unique_ptr<CBRG_QuadBatch> m_pRippleBatch;
  TextureRecord* m_pFadeTexture = nullptr;
  TextureRecord* m_pBumpTexture = nullptr;
  CBRG_TargetTextures m_Targets;  // "$BRG$WaterRen" and "$BRG$WaterRenTemp"
  CBRG_UserShader* m_pBumpShader = nullptr;
  CBRG_UserShader* m_pReflectShader = nullptr;
  CBRG_UserShader* m_pFadeShader = nullptr;
  WaterSurface* m_pCurrent = nullptr;
  FadeVertex m_FadeQuad[6] = {};
  RenderItem m_FadeItem;
  IBRG_WorldHost* m_pHost = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
  CBRG_Scene* m_pScene = nullptr;  // where the surfaces' nodes were added
  int32_t m_Enabled = 0;
  int32_t m_ReflectionMode = kOff;
  mutable uint32_t m_LastTested = 0;
};
