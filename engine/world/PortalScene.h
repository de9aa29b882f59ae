// The indoor scene of rooms joined by portals: brushes (static textured meshes with lightmaps)
// grouped into cells that portals join, a grid of cell boxes for filing, the cell traversal
// that finds what is visible, and the collision mesh of the scene's collision chunk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/PtrList.h"
#include "engine/world/CollisionMesh.h"
#include "engine/world/LightmapList.h"
#include "engine/world/Scene.h"
#include "renderer/RendererTypes.h"

struct LayerRenderStates;
class CBRG_Model;

// The ray against every triangle of the model's meshes put through the world matrix, from either
// side: 1 and the nearest distance within length, 0 when none is met.
int IntersectRayMesh(const CBRG_Matrix& world, const CBRG_Model* model, const CBRG_Vector3& origin,
                     const CBRG_Vector3& dir, float length, float* distance);

constexpr uint32_t kPortalVertexStride = 44;
// XYZ, normal, diffuse, two texture sets.
constexpr int32_t kPortalVertexFormat = 0x002 | 0x010 | 0x040 | 0x200;
constexpr uint32_t kBrushFixedSize = 72 + 2342;  // a brush without vertices and indices
constexpr float kCellSquare = 1500.0f;
constexpr uint32_t kMaxGridSquares = 1u << 20;  // the header bounds may give at most this many
constexpr uint32_t kRunVertices = 6000;
constexpr int32_t kTraversalDepth = 1000;

// Brush flags.
constexpr uint32_t kBrushNeverDrawn = 0x2;
constexpr uint32_t kBrushNeverFaded = 0x4;
constexpr uint32_t kBrushOverride = 0x8;
constexpr uint32_t kBrushRaised = 0x20;
constexpr uint32_t kBrushOverrideRaised = 0x40;

// Cell flags.
constexpr uint32_t kCellOpenToSky = 0x1;
constexpr uint32_t kCellSheltered = 0x2;

// Cell lists.
enum SceneCellList { kCellNodes, kCellBillboards, kCellLights, kCellSounds, kCellEvents, kCellListCount };

struct SceneBrush {
  RenderItem item;
  RenderItem fade;  // drawn instead of the brush near the end of the view distance
  uint32_t lightmap = 0;  // from 1; 0 none
  int32_t drawn = 0;
  CBRG_Vector3 centre{};
  CBRG_Vector3 half{};
  float radius = 0.0f;
  uint32_t flags = 0;
  float extra = 1.0f;
  uint32_t firstVertex = 0;  // in the scene's vertex array
  uint32_t firstIndex = 0;   // in the scene's index array
  uint32_t ownTextures = 0;  // textures of the brush's own stages (a lightmap stage is not)
  // With a lightmap at stage 1: the brush's own stage-1 texture it displaced (released with
  // the brush; the lightmap belongs to the lightmap list).
  int32_t lightmapped = 0;
  TextureRecord* displaced = nullptr;
  CBRG_AnimatedTexture* displacedAnimation = nullptr;
  char object[64] = {};
};

struct SceneCellBox {
  CBRG_Matrix world;
  CBRG_Vector3 half{};
  CBRG_Vector3 min{};
  CBRG_Vector3 max{};
  int32_t cell = 0;
};

struct ScenePortal {
  CBRG_Vector3 corners[4];
  CBRG_Vector3 centre{};
  CBRG_Vector3 normal{};
  int32_t neighbour = -1;
  int32_t number = 0;
  uint32_t mark = 0;
};

struct SceneSubBox {
  CBRG_Vector3 centre{};
  CBRG_Vector3 half{};
  uint32_t first = 0;  // into the cell's sub-box brush storage
  uint32_t count = 0;
};

struct SceneCell {
  CBRG_PtrList lists[kCellListCount];
  CBRG_Vector3 centre{};
  CBRG_Vector3 half{};
  std::vector<ScenePortal> portals;
  std::vector<int32_t> brushes;
  std::vector<SceneSubBox> subBoxes;
  std::vector<int32_t> subBrushes;
  std::vector<SceneCellBox> boxes;
  uint32_t flags = 0;
  char name[64] = {};
};

// What the engine tells the portal scene besides the host interface.
struct PortalSceneOptions {
  int32_t downsample = 0;
  int32_t disableDownsample = 0;
  int32_t useVBWorkaround = 0;
  int32_t skyOn = 1;
};

class CBRG_PortalScene : public CBRG_Scene {
 public:
  // Fills a texture stage from a name; the renderer's material texture loader by default.
  using TextureLoader = std::function<platform::HRESULT(TextureSlots* slots, const char* name, int32_t stage)>;
  // The debugger output the traversal and ray trace write to (DebugPrintf by default).
  using DebugOutput = std::function<void(const char* text)>;

  CBRG_PortalScene();
  ~CBRG_PortalScene() override;

  void SetEngine(IBRG_WorldHost* host, CBRG_Renderer* renderer) override;
  void SetTextureLoader(TextureLoader loader) { m_TextureLoader = std::move(loader); }
  void SetDebugOutput(DebugOutput output) { m_DebugOutput = std::move(output); }

  // ---- Scene operations
  uint32_t GetShaderIndex() override { return static_cast<uint32_t>(m_BaseLevel + 2); }
  void PrepareFrame() override;
  void Unload() override;
  void ReleaseDeviceObjects() override;
  void RestoreDeviceObjects() override;
  platform::HRESULT SetupRenderStates() override;
  void GetFogColour(uint32_t* colour) override;
  void Cull(const CBRG_Matrix& view, const CBRG_Frustum& frustum, int32_t mode,
            const CBRG_Vector3* cullPosition) override;
  void Render() override;
  platform::HRESULT Load(const char* name, const uint8_t* data, uint32_t size) override;
  void AddLight(SceneLight* light) override;
  void AddObject(CBRG_SceneNode* node) override;
  void RemoveObject(CBRG_SceneNode* node) override;
  void MoveObject(CBRG_SceneNode* node, const CBRG_Vector3& centre) override;
  void AddBillboard(CBRG_BillboardNode* billboard) override;
  void AddSound(SceneSound* sound) override;
  void AddEvent(SceneEventObject* event) override;
  void AddCollider(SceneBox* box) override { m_Collision.AddCollider(box); }
  void RemoveCollider(SceneBox* box) override { m_Collision.RemoveCollider(box); }
  CBRG_Collision* GetCollision() override { return &m_Collision; }
  void DrawCollisionAround(const CBRG_Vector3& position, float /*radius*/) override {
    m_Collision.DebugRender(position, m_pRenderer);
  }

  // ---- Lookups
  int32_t FindCameraCell(const CBRG_Vector3& point) const;
  int32_t FindNextCameraCell(const CBRG_Vector3& point, int32_t after) const;
  void GridSquareOf(const CBRG_Vector3& point, int32_t* column, int32_t* row) const;
  // The nearest scene node a ray meets within length (0.0 and no node when none).
  float RayTrace(CBRG_SceneNode** hit, const CBRG_Vector3& origin, const CBRG_Vector3& dir, float length);

  // ---- State the tests and the engine read
  int32_t CellCount() const { return m_CellCount; }
  SceneCell& Cell(int32_t i) { return m_pCells[i]; }
  int32_t BrushCount() const { return static_cast<int32_t>(m_Brushes.size()); }
  SceneBrush& Brush(int32_t i) { return m_Brushes[static_cast<size_t>(i)]; }
  int32_t GridColumns() const { return m_Columns; }
  int32_t GridRows() const { return m_Rows; }
  const CBRG_PtrList& GridSquare(int32_t column, int32_t row) const { return m_pSquares[row * m_Columns + column]; }
  uint32_t VertexBufferCount() const { return static_cast<uint32_t>(m_Buffers.size()); }
  const CBRG_GrowArray& VisibleOpaque() const { return m_VisibleOpaque; }
  const CBRG_GrowArray& VisibleBlended() const { return m_VisibleBlended; }
  const CBRG_LightmapList& Lightmaps() const { return m_Lightmaps; }
  CBRG_CollisionMesh& CollisionMesh() { return m_Collision; }
  int32_t OutsideVisible() const { return m_OutsideVisible; }
  int32_t Sheltered() const { return m_Sheltered; }
  int32_t Enclosed() const { return m_Enclosed; }
  // The light direction of shadows: the sun's by day in the kind with sky, else straight down.
  const CBRG_Vector3& ShadowDirection() const { return m_ShadowDirection; }
  // Cells entered by the last Cull, in order (a cell entered along two paths shows twice).
  const std::vector<int32_t>& CellsEntered() const { return m_CellsEntered; }

  PortalSceneOptions m_Options;
  CBRG_SmoothedVector m_SunColour;
  CBRG_SmoothedVector m_MoonColour;

 protected:
  platform::HRESULT ReadChunk(int32_t id, const uint8_t* payload, uint32_t size, uint32_t version) override;

 private:
  struct RayState {
    CBRG_SceneNode* hit = nullptr;
    CBRG_Vector3 origin{};
    CBRG_Vector3 dir{};
    CBRG_Vector3 end{};
    float length = 0.0f;
    float best = 0.0f;
  };

  platform::HRESULT ReadBrushChunk(const uint8_t* payload, uint32_t size, uint32_t version);
  platform::HRESULT ReadCellChunk(const uint8_t* payload, uint32_t size);
  platform::HRESULT ReadPortalChunk(const uint8_t* payload, uint32_t size);
  platform::HRESULT ReadCollisionChunk(const uint8_t* payload, uint32_t size);
  platform::HRESULT BuildGrid();
  void BuildCellBounds();
  void BuildFadeItem(SceneBrush& brush);
  void ReleaseBuffers();
  void ReleaseBrushes();
  void FreeCells();
  void ResetColours();
  // Cells whose boxes overlap the box, in grid order, at most 10; marks them.
  int32_t CollectCells(const CBRG_Vector3& centre, const CBRG_Vector3& half, int32_t* cells);
  void FileEntry(int list, void* entry, const CBRG_Vector3& centre, const CBRG_Vector3& half);
  int CellContains(int32_t cell, const CBRG_Vector3& centre, const CBRG_Vector3& half) const;
  void TraverseCells(int32_t previous, int32_t cell, int32_t portal, const CBRG_Frustum& frustum);
  // The frustum through the portal's screen rectangle; corners gets the rectangle in view space.
  void NarrowFrustum(const ScenePortal& portal, const CBRG_Frustum& parent, CBRG_Frustum* out,
                     CBRG_Vector3 corners[4]) const;
  // The four edges of a narrowed volume as white lines (portal debug display).
  void DrawVolume(const CBRG_Vector3 corners[4]);
  void RayTraceCell(int32_t cell, RayState* ray);
  void SetLevel(int32_t level);
  void Debug(const char* text);

  CBRG_CollisionMesh m_Collision;
  CBRG_LightmapList m_Lightmaps;
  CBRG_GrowArray m_VisibleOpaque{5000};
  CBRG_GrowArray m_VisibleBlended{5000};
  CBRG_GrowArray m_ExaminedPortals{3000};
  CBRG_GrowArray m_RayNodes{6000};
  CBRG_GrowArray m_RayCells{6000};
  std::unique_ptr<CBRG_PtrList[]> m_pSquares;
  std::vector<uint8_t> m_CellMarks;
  float m_Bounds[6] = {};
  int32_t m_SquareCount = 0;
  int32_t m_Columns = 0;
  int32_t m_Rows = 0;
  std::vector<uint8_t> m_Vertices;
  std::vector<uint16_t> m_Indices;
  std::vector<RenderBuffer> m_Buffers;
  int32_t m_Stack[kTraversalDepth] = {};
  int32_t m_Depth = 0;
  std::vector<SceneBrush> m_Brushes;
  std::vector<BrushRecord> m_BrushRecords;
  std::unique_ptr<SceneCell[]> m_pCells;
  int32_t m_CellCount = 0;
  int32_t m_Enclosed = 0;
  CBRG_UserShader* m_pLightmapShader = nullptr;
  CBRG_Matrix m_TraversalCamera;
  CBRG_Matrix m_TraversalView;
  CBRG_Vector3 m_TraversalPosition{};
  CBRG_Vector3 m_Forward{};
  CBRG_Vector3 m_ShadowDirection{0.0f, -1.0f, 0.1f};
  int32_t m_OutsideVisible = 0;
  int32_t m_Sheltered = 0;
  int32_t m_Reflection = 0;
  int32_t m_DebugLevel = 0;  // the engine's portal debug level, read by each visibility pass
  int32_t m_PortalsRead = 0;
  std::string m_DebugLine;
  std::vector<int32_t> m_CellsEntered;
  std::vector<int32_t> m_RayCellMarks;
  TextureLoader m_TextureLoader;
  DebugOutput m_DebugOutput;
};
