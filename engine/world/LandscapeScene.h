// The outdoor scene: a square height-field terrain cut into patches of 2000 units and blocks of
// 12 x 12 patches, with the scene's objects filed into the patches they cover.
#pragma once

#include <cstdint>

#include "engine/world/Scene.h"
#include "engine/world/Terrain.h"
#include "engine/world/TerrainCollision.h"

class CBRG_LandscapeScene : public CBRG_Scene {
 public:
  CBRG_LandscapeScene() = default;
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

  // ---- Collision: the terrain's queries over the patches, colliders filed into the patches
  CBRG_Collision* GetCollision() override { return &m_Collision; }
  CBRG_TerrainCollision& TerrainCollision() { return m_Collision; }
  void AddCollider(SceneBox* box) override { m_Collision.AddCollider(box); }
  void RemoveCollider(SceneBox* box) override { m_Collision.RemoveCollider(box); }
  // Draws the collision boxes around a position (the collision display).
  void CollectTerrainAround(const CBRG_Vector3& position, float radius) {
    m_Collision.CollectTerrainAround(position, radius, m_pRenderer);
  }
  void DrawCollisionAround(const CBRG_Vector3& position, float /*radius*/) override {
    CollectTerrainAround(position, 200.0f);
  }

 protected:
  // Sets up the n x n patches and their blocks: sizes, origin, centres, defaults. n must be
  // a positive multiple of 12 (checked by the reader).
  void InitGrid(int32_t n);
  void FreeGrid();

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
  CBRG_TerrainCollision m_Collision{this};
};
