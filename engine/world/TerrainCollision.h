// The landscape's collision: terrain heights marched in fixed steps, the objects and collision
// boxes filed in the terrain patches, the terrain triangles around a point, and the swept
// ellipsoid over both.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "foundation/Collision.h"
#include "engine/world/CollisionBox.h"
#include "engine/world/SceneNode.h"
#include "engine/world/SweepSolver.h"

class CBRG_LandscapeScene;
class CBRG_Renderer;

// Segment start .. end put through the matrix, clipped to the box: 1 and the distance from the
// transformed start to the entry point (model space). The length is not used.
int IntersectSegmentBox(const CBRG_Matrix& toModel, const CBRG_Vector3& centre, const CBRG_Vector3& half,
                        const CBRG_Vector3& start, const CBRG_Vector3& end, float length, float* distance);
// The same against the mesh's boxes from the last to the first: the first box entered ends it.
int IntersectSegmentMeshBoxes(const CBRG_Matrix& toModel, const ModelCollisionMesh* mesh, const CBRG_Vector3& start,
                              const CBRG_Vector3& end, float length, float* distance);

class CBRG_TerrainCollision : public CBRG_Collision {
 public:
  static constexpr uint32_t kTerrainSlots = 900;  // vertex records: 300 triangles

  explicit CBRG_TerrainCollision(CBRG_LandscapeScene* landscape);
  ~CBRG_TerrainCollision();
  CBRG_TerrainCollision(const CBRG_TerrainCollision&) = delete;
  CBRG_TerrainCollision& operator=(const CBRG_TerrainCollision&) = delete;

  // Files a box into the collider lists of the patches its square covers / takes it out.
  void AddCollider(SceneBox* box) override;
  void RemoveCollider(SceneBox* box) override;
  int SweepMove(CBRG_Matrix* body, const CBRG_Vector3& radii, const CBRG_Vector3& velocity, CollisionHit* contact,
                int groundPass, int slide) override;
  // Terrain triangles of the resident patches in 50-unit steps around the point, split as drawn.
  void CollectTriangles(const CBRG_Vector3& centre, float radius, void* vertexRecords, int capacity,
                        int* triangleCount) override;
  // The mask is not read: the terrain tests every object.
  int HitTestSegment(const CBRG_Vector3& start, const CBRG_Vector3& end, float limit, uint32_t mask) override;
  float RayCastNearest(uintptr_t* value, const CBRG_Vector3& origin, const CBRG_Vector3& dir, float length,
                       int32_t mask) override;
  float RayCast(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float length, int* boxHit, int coarse,
                int terrainOnly) override;
  // The value of the first collision box of the patch under the point sharing a bit with the
  // mask and holding the point; 0 when none.
  uintptr_t QueryPoint(const CBRG_Matrix* object, uint32_t mask) override;
  // Draws every solid collision box of the patches within the radius of the point (green).
  void CollectTerrainAround(const CBRG_Vector3& point, float radius, CBRG_Renderer* renderer);

  const CBRG_SweepSolver& Solver() const { return m_solver; }

 private:
  struct Range {
    int32_t c0, c1, r0, r1;
  };
  Range PatchRange(float x0, float z0, float x1, float z1) const;
  bool Visit(CBRG_SceneNode* node);
  bool Mark(SceneBox* box);
  void ClearMarks();
  // Marched step: the terrain height and patch index at p; 1 when the terrain is reached.
  int Reached(const CBRG_Vector3& p, int32_t* patch) const;
  // Steps of `step` a march of `length` takes: none past the distance after which no step point
  // can lie over the terrain or reach it (the floor beside the terrain included).
  uint64_t MarchSteps(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float length, float step) const;

  CBRG_LandscapeScene* m_pLandscape;
  CBRG_SweepSolver m_solver;
  std::vector<uint8_t> m_terrain;
  std::vector<SceneBox*> m_marks;
  std::unordered_set<const CBRG_SceneNode*> m_visited;
  bool m_inQuery = false;
};
