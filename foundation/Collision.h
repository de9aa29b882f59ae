// The collision interface every scene answers through. The landscape's terrain collision and
// the portal scene's collision mesh implement it; the camera, character movement, decals and
// picking use the current scene's instance.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"

class CBRG_Scene;
struct SceneBox;      // a scene's collision box (collider record)
struct CollisionHit;  // the sweep's contact record (five 32-bit words), zeroed by the sweep

class CBRG_Collision {
 public:
  // Files a collision box into the owner's cells / takes it out again.
  virtual void AddCollider(SceneBox* box) = 0;
  virtual void RemoveCollider(SceneBox* box) = 0;
  // Sweeps the ellipsoid of the given radii along velocity with sliding; body gets the new
  // position. Returns the collide-and-slide solver's result; contact may be null. Character
  // movement passes solver parameter 0 and solver flags 1.
  virtual int SweepMove(CBRG_Matrix* body, const CBRG_Vector3& radii, const CBRG_Vector3& velocity,
                        CollisionHit* contact, int solverParameter, int solverFlags) = 0;
  // Triangles near centre as three vertex records (44 bytes, position first) each, at most
  // `capacity` records; *triangleCount is set to the number written.
  virtual void CollectTriangles(const CBRG_Vector3& centre, float radius, void* vertexRecords, int capacity,
                                int* triangleCount) = 0;
  // 1 when the segment meets something within maxDistance.
  virtual int HitTestSegment(const CBRG_Vector3& start, const CBRG_Vector3& end, float maxDistance,
                             uint32_t exclusionMask) = 0;
  // Distance to the nearest hit along the unit direction. *value receives what was hit: a
  // box's ray value or the hit scene node (pointer-sized).
  virtual float RayCastNearest(uintptr_t* value, const CBRG_Vector3& origin, const CBRG_Vector3& dir,
                               float maxDistance, int32_t mask) = 0;
  // Distance to the first hit along the unit direction; *boxHit tells whether a box was hit.
  // Misses: the terrain answers -1, a collision mesh answers maxDistance.
  virtual float RayCast(const CBRG_Vector3& origin, const CBRG_Vector3& dir, float maxDistance, int* boxHit,
                        int coarse, int ignoreBoxes) = 0;
  // The query value (or object) of the first box containing the object's position whose
  // mask shares a bit with `mask`; 0 when none.
  virtual uintptr_t QueryPoint(const CBRG_Matrix* object, uint32_t mask) = 0;

  CBRG_Scene* m_pOwner = nullptr;

 protected:
  CBRG_Collision() = default;
  ~CBRG_Collision() = default;  // owned by the scenes as members, never deleted through this
};
