// The portal scene's collision: brush faces indexed by a 2D grid read from the scene's
// collision chunk, plus the scene's collision boxes filed into the grid cells.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/Collision.h"
#include "engine/world/BrushCache.h"
#include "engine/world/CollisionBox.h"
#include "engine/world/SweepSolver.h"

class CBRG_Renderer;

struct CollisionFaceRef {
  uint16_t mesh;
  uint16_t face;
};

struct CollisionCell {
  uint16_t faceCount = 0;
  const CollisionFaceRef* faces = nullptr;
  std::vector<SceneBox*> boxes;  // newest first
};

class CBRG_CollisionMesh : public CBRG_Collision {
 public:
  // The owner's own ray trace: distance of its hit (0 for none) and the hit's value.
  using RayTraceHook =
      std::function<float(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDistance, uintptr_t* value)>;

  CBRG_CollisionMesh();
  ~CBRG_CollisionMesh();

  // Reads a collision chunk against the owner's brush records. Fails (logged, nothing kept)
  // when the grid or any face reference does not fit the payload or the brushes.
  int LoadChunk(const uint8_t* payload, uint32_t size, const BrushRecord* brushes, uint32_t brushCount);
  void Clear();
  void SetRayTraceHook(RayTraceHook hook) { m_rayTrace = std::move(hook); }

  void AddCollider(SceneBox* box) override;
  void RemoveCollider(SceneBox* box) override;
  int SweepMove(CBRG_Matrix* body, const CBRG_Vector3& radii, const CBRG_Vector3& velocity, CollisionHit* contact,
                int groundPass, int slide) override;
  void CollectTriangles(const CBRG_Vector3& centre, float radius, void* vertexRecords, int capacity,
                        int* triangleCount) override;
  int HitTestSegment(const CBRG_Vector3& start, const CBRG_Vector3& end, float maxDistance,
                     uint32_t exclusionMask) override;
  float RayCastNearest(uintptr_t* value, const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDistance,
                       int32_t mask) override;
  float RayCast(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDistance, int* boxHit, int coarse,
                int ignoreBoxes) override;
  uintptr_t QueryPoint(const CBRG_Matrix* object, uint32_t mask) override;
  // Draws the faces of the grid cell under the point as blue edges and its boxes in yellow
  // (nothing outside the grid); the face count goes to the debugger output.
  void DebugRender(const CBRG_Vector3& point, CBRG_Renderer* renderer);
  float RayCastCore(uintptr_t* value, const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDistance,
                    int* boxHit, int32_t mask);

  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }
  const CollisionCell* Cell(int column, int row) const { return &m_cells[row * m_columns + column]; }
  const CBRG_SweepSolver& Solver() const { return m_solver; }
  const CBRG_BrushCache& Cache() const { return m_cache; }

 private:
  struct Range {
    int c0, c1, r0, r1;
  };
  // Clamped cell range of the square; 0 when it lies wholly below the grid origin.
  int RangeOf(float x0, float z0, float x1, float z1, Range* out) const;
  // The low edge of cell `index` along one axis; a cell spans its edge to the next one's.
  float CellEdge(float origin, int index) const;
  // The clamped cell along one axis whose edges hold v.
  int CellOf(float v, float origin, int limit) const;
  int CellCrossed(int column, int row, const CBRG_Vector3& a, const CBRG_Vector3& b) const;
  // Marks the face; 0 when it was already marked in this query.
  int MarkFace(const CollisionFaceRef& ref);
  int MarkBox(SceneBox* box);
  void ClearMarks();
  void ClearBoxMarks();
  int RayFace(const FaceEntry& f, const CBRG_Vector3& origin, const CBRG_Vector3& dir, float* t) const;

  CBRG_BrushCache m_cache;
  CBRG_SweepSolver m_solver;
  std::vector<CollisionFaceRef> m_pool;
  std::vector<CollisionCell> m_cells;
  std::vector<uint8_t> m_visited;      // one per face reference slot of the cache
  std::vector<uint32_t> m_faceBase;    // first visited slot of each brush
  std::vector<uint32_t> m_visitedList;
  std::vector<SceneBox*> m_boxList;
  float m_cellSize = 0.0f;
  float m_invCellSize = 0.0f;
  int m_columns = 0;
  int m_rows = 0;
  int m_cellCount = 0;
  float m_originX = 0.0f;
  float m_originZ = 0.0f;
  float m_centreX = 0.0f;
  float m_centreZ = 0.0f;
  bool m_inQuery = false;
  RayTraceHook m_rayTrace;
};
