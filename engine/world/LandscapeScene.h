// The outdoor scene: a square height-field terrain cut into patches of 2000 units and blocks of
// 12 x 12 patches, with the scene's objects filed into the patches they cover. Only the blocks
// around the camera have vertices (block slots); shadows and layer alpha maps of the near
// blocks come from the open companion files through texture block caches.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/List.h"
#include "engine/world/Scene.h"
#include "engine/world/Terrain.h"
#include "engine/world/TerrainTextures.h"

class CBRG_UserShader;

struct TerrainLayer {
  char name[256] = {};
  TextureRecord* texture = nullptr;
  float scale = 0.0f;
};
#include "engine/world/TerrainCollision.h"

class CBRG_LandscapeScene : public CBRG_Scene {
 public:
  static constexpr uint32_t kLoadSteps = 11;
  static constexpr int kShaderCount = 9;
  enum TerrainShader { kAlpha, kNoTex, kSH5Alpha, kShdmy, kShblend, kSHAlpha, kSH3Alpha, kSH2Alpha, kSH4Alpha };
  // The stage shader of a layered terrain's layer passes.
  static constexpr uint16_t kLayerPassStages = 16;
  static constexpr int kIndexCount = 1200;
  static constexpr int kLodStart[3] = {0, 600, 960};
  static constexpr int kLodIndices[3] = {600, 360, 240};

  CBRG_LandscapeScene();
  ~CBRG_LandscapeScene() override;

  // ---- Patch grid and height (what the terrain collision reads)
  int32_t PatchesPerSide() const { return m_N; }
  int32_t BlocksPerSide() const { return m_BlocksPerSide; }
  int32_t PatchCount() const { return m_PatchCount; }
  int32_t BlockCount() const { return m_BlockCount; }
  // Patch record by index row x n + column; null outside the grid.
  TerrainPatch* Patch(int32_t index) { return index >= 0 && index < m_PatchCount ? &m_pPatches[index] : nullptr; }
  TerrainBlock* Block(int32_t index) { return index >= 0 && index < m_BlockCount ? &m_pBlocks[index] : nullptr; }
  const CBRG_Vector3& Origin() const { return m_Origin; }
  float Extent() const { return m_Extent; }
  // Patch column and row of a world point (row 0 the northern edge), clamped into the grid.
  void PatchAt(const CBRG_Vector3& position, int32_t* column, int32_t* row) const;
  void BlockAt(const CBRG_Vector3& position, int32_t* column, int32_t* row) const;
  // Patch under a point (clamped); null without a terrain.
  TerrainPatch* GetPatch(const CBRG_Vector3& position);
  // Terrain height at (x, z) on the drawn triangles: -1000 and index -1 outside the terrain,
  // 0.0 on a patch whose block is not resident.
  float GetHeight(float x, float z, int32_t* patchIndex) const;

  // ---- Scene operations
  uint32_t GetShaderIndex() override;
  void PrepareFrame() override;
  void Unload() override;
  void SetViewDistance(float distance) override;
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
  void AddCollider(SceneBox* box) override;
  void RemoveCollider(SceneBox* box) override;
  // ---- Collision: the terrain's queries over the patches, colliders filed into the patches
  CBRG_Collision* GetCollision() override { return &m_Collision; }
  CBRG_TerrainCollision& TerrainCollision() { return m_Collision; }
  // Draws the collision boxes around a position (the collision display).
  void CollectTerrainAround(const CBRG_Vector3& position, float radius) {
    m_Collision.CollectTerrainAround(position, radius, m_pRenderer);
  }
  void DrawCollisionAround(const CBRG_Vector3& position, float /*radius*/) override {
    CollectTerrainAround(position, 200.0f);
  }

  // ---- Loading
  platform::HRESULT ReadTerrainChunk(const uint8_t* payload, uint32_t size);
  // Opens the terrain mesh file (kept open) and reads its header, patch table and tail.
  platform::HRESULT ReadTerrainMesh(const char* path);
  platform::HRESULT LoadTileTextures(int32_t all);
  void ReleaseTileTextures();
  platform::HRESULT SetColourMap(const char* name);
  void LoadShaders();
  void ReleaseShaders();

  // ---- Block streaming
  void UpdateStreaming(const CBRG_Vector3& position);
  platform::HRESULT LoadBlock(int32_t column, int32_t row, TerrainBlockSlot* slot);
  void DetachBlock(TerrainBlockSlot* slot);
  TerrainBlockSlot* FindFarthestSlot(int32_t column, int32_t row);
  int IsBlockResident(int32_t column, int32_t row);
  void ReleaseAllBlocks();
  // Gives every slot its vertex memory (kept from earlier slots where there is some, contents
  // left for LoadBlock to write); all slots free.
  void AllocateGroupVertices();
  // Tile coordinates of 121 vertices for quarter turns (bits 0-1) and mirror bits 0x80, 0x100.
  static void SetPatchTexCoords(TerrainVertex* vertices, uint32_t flags);

  // ---- Shadows and layers
  platform::HRESULT OpenShadowFile(const char* path);
  platform::HRESULT LoadShadowGroup(int32_t column, int32_t row, const uint8_t* image);
  platform::HRESULT OpenLayerFile(const char* path);
  platform::HRESULT LoadLayerGroup(int32_t column, int32_t row, const uint16_t* grid);
  void AcquireLayerTextures();
  void ReleaseLayerTextures();

  // ---- Drawing
  platform::HRESULT BuildBuffers();
  void ReleaseBuffers();
  // The three level-of-detail tables back to back (1200 indices).
  static const uint16_t* IndexTables();

  // State tests and the engine read.
  int32_t SlotCount() const { return m_SlotCount; }
  TerrainBlockSlot* Slot(int32_t index) { return index >= 0 && index < m_SlotCount ? &m_pSlots[index] : nullptr; }
  CBRG_List& ResidentSlotList() { return m_Resident; }
  CBRG_List& FreeSlotList() { return m_Free; }
  int32_t WideStreaming() const { return m_WideStreaming; }
  float LandscapeViewDistance() const { return m_ViewDistance; }
  int32_t Layered() const { return m_Layered; }
  int32_t ShadowsOff() const { return m_ShadowsOff; }
  int32_t BuffersBuilt() const { return m_BuffersBuilt; }
  float ColourScale() const { return m_ColourScale; }
  const char* ColourMapName() const { return m_ColourMapName; }
  TextureRecord* ColourMap() const { return m_pColourMap; }
  const char* MeshPath() const { return m_MeshPath; }
  const CBRG_TileSetList& TileSets() const { return m_TileSets; }
  TextureRecord* TileTexture(uint32_t index) const {
    return index < m_TileTextures.size() ? m_TileTextures[index] : nullptr;
  }
  const TerrainLayer& Layer(int index) const { return m_Layers[index]; }
  CBRG_TextureBlockCache& ShadowCache() { return m_ShadowCache; }
  CBRG_TextureBlockCache& LayerCache(int index) { return m_LayerCaches[index]; }
  const CBRG_GrowArray& VisiblePatches() const { return m_VisiblePatches; }
  int32_t LastPass() const { return m_PassFlag; }
  // Simultaneous textures the device offers (from its caps once a renderer is set).
  uint32_t DeviceTextureCount() const;

 protected:
  platform::HRESULT ReadChunk(int32_t id, const uint8_t* payload, uint32_t size, uint32_t version) override;
  // Sets up the n x n patches and their blocks: sizes, origin, centres, defaults.
  void InitGrid(int32_t n);
  void FreeGrid();
  void MakeSlots(int32_t count);
  // The slots go; their vertex memory is kept for the next slots (FreeSpareVertices lets it go).
  void FreeSlots();
  void FreeSpareVertices();
  void PatchRange(float x0, float z0, float x1, float z1, int32_t range[4]) const;
  void CloseFiles();
  // Each patch of the block notes the layers that weigh on the texels it samples of `grid`.
  void MarkWeightedLayers(const TerrainBlock& block, const uint16_t* grid);
  void SubmitPatch(TerrainPatch* patch);
  void RenderTiled(float viewDistance);
  void RenderLayered(float viewDistance);
  // Sun or moon light record from a day track and a direction.
  void FillSkyLight(platform::gfx::D3DLIGHT9* light, int track, const CBRG_Vector3& direction);

  int32_t m_N = 0;
  int32_t m_PatchCount = 0;
  int32_t m_BlocksPerSide = 0;
  int32_t m_BlockCount = 0;
  float m_Extent = 0.0f;
  float m_ExtentScaled = 0.0f;
  CBRG_Vector3 m_Origin{};
  CBRG_Vector3 m_CullExtents{1200.0f, 10000.0f, 1200.0f};
  TerrainPatch* m_pPatches = nullptr;
  TerrainBlock* m_pBlocks = nullptr;

  std::unique_ptr<uint8_t[]> m_pReadBuffer;
  std::unique_ptr<uint16_t[]> m_pLayerWords;  // one layer group as read, kept for the next
  char m_MeshPath[256] = {};
  char m_ColourMapName[256] = {};
  CBRG_TileSetList m_TileSets;
  CBRG_List m_Resident;
  CBRG_List m_Free;
  CBRG_GrowArray m_VisiblePatches{5000};
  std::vector<TerrainPatch*> m_SortScratch;
  std::vector<TextureRecord*> m_TileTextures;
  TextureRecord* m_pColourMap = nullptr;
  TerrainLayer m_Layers[4];
  CBRG_TextureBlockCache m_ShadowCache;
  CBRG_TextureBlockCache m_LayerCaches[4];
  CBRG_UserShader* m_pShaders[kShaderCount] = {};
  RenderBuffer* m_pIndexBuffer = nullptr;
  std::vector<RenderBuffer*> m_VertexBuffers;
  TerrainBlockSlot* m_pSlots = nullptr;
  int32_t m_SlotsMade = 0;  // length of m_pSlots
  std::vector<void*> m_SpareVertices;  // malloc'ed vertex memory of slots that went
  int32_t m_SlotCount = 12;
  int32_t m_CentreColumn = -1;
  int32_t m_CentreRow = -1;
  float m_ViewDistance = 18000.0f;
  float m_LodScale = 30.5f;
  float m_NearDistance = 5200.0f;
  int32_t m_WideStreaming = 0;
  int32_t m_BuffersBuilt = 0;
  int32_t m_ShadowsOff = 1;
  int32_t m_PassFlag = 0;
  float m_ColourScale = 1.0f;
  int32_t m_Layered = 0;
  FILE* m_pMeshFile = nullptr;
  FILE* m_pShadowFile = nullptr;
  FILE* m_pLayerFile = nullptr;
  CBRG_TerrainCollision m_Collision{this};
};
