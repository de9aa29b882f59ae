// The scene-node interface of everything a scene places, and the scene object that adds a
// bounding box and part drawing.
#pragma once

#include <cstdint>

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"

class CBRG_Collision;
class CBRG_Model;

// The boxes of a model's collision mesh, in model space (ray tests of placed objects).
struct ModelCollisionBox {
  CBRG_Vector3 centre;
  CBRG_Vector3 half;
};
struct ModelCollisionMesh {
  uint32_t count = 0;
  const ModelCollisionBox* boxes = nullptr;
};

// Node flags.
constexpr uint32_t kNodeNeverCulled = 0x4;
constexpr uint32_t kNodeHidden = 0x10;       // not drawn or not placed
constexpr uint32_t kNodeNoBoxRay = 0x20;
constexpr uint32_t kNodeRaisedLevel = 0x100;  // drawn one projection level higher

// Node types.
enum SceneNodeType : int32_t { kNodeLodMesh = 0, kNodeOwnMesh = 1, kNodeBox = 2, kNodeNoRay = 4 };
// Node kinds.
enum SceneNodeKind : int32_t { kKindCharacter = 2, kKindEffect = 3, kKindWater = 4 };

// What a scene node's Render and OnVisible receive: the engine as the world sees it.
class IBRG_WorldHost;

class CBRG_SceneNode {
 public:
  static constexpr int kMaxCells = 10;

  CBRG_SceneNode() { Init(); }
  virtual ~CBRG_SceneNode() = default;

  // A node kind without motion, drawing or a visibility step of its own does nothing in these.
  virtual void Update(float /*frameTime*/) {}
  // A node kind with nothing to draw.
  virtual void Render(IBRG_WorldHost* /*host*/, float /*distance*/) {}
  // A node kind with no step of its own when seen.
  virtual void OnVisible(IBRG_WorldHost* /*host*/, float /*distance*/) {}
  // The collision boxes segment tests use: the model's mesh for type 0, the node's own for
  // type 1; none by default.
  virtual const ModelCollisionMesh* CollisionBoxes() const { return nullptr; }
  // The model whose triangles the portal ray trace tests, under the world matrix: the first
  // level of the LOD model for type 0, the node's own model for type 1; none by default.
  virtual const CBRG_Model* RayModel() const { return nullptr; }
  // The matrix that places the ray model's vertices in the world: the world matrix by default.
  virtual CBRG_Matrix RayWorld() const { return m_World; }
  // The sphere a ray must meet before the node's box or mesh is tested.
  virtual void RaySphere(CBRG_Vector3* centre, float* radius) const {
    *centre = m_Centre;
    *radius = m_Radius;
  }

  // Identity matrices, zero bounds, no flags, no cells.
  void Init();

  CBRG_Matrix m_World;
  CBRG_Matrix m_InvWorld;
  CBRG_Vector3 m_Centre{};
  CBRG_Vector3 m_HalfExtents{};
  float m_Radius = 0.0f;
  uint32_t m_Flags = 0;
  uint32_t m_Flags2 = 0;
  int32_t m_Queued = 0;
  float m_Distance = 0.0f;
  // Portal scenes: up to 10 cell indices; landscapes: the first four hold the recorded patch
  // range (first column, last column, first row, last row).
  int32_t m_Cells[kMaxCells] = {};
  int32_t m_CellCount = 0;
  int32_t m_Type = kNodeOwnMesh;
  int32_t m_Kind = 0;
  CBRG_Collision* m_pCollision = nullptr;
  void* m_pOwner = nullptr;
  char m_Name[64] = {};
};

class CBRG_SceneObject : public CBRG_SceneNode {
 public:
  CBRG_SceneObject() = default;
  // Centre and half extents of the object's box.
  virtual void GetBoundingBox(CBRG_Vector3* centre, CBRG_Vector3* halfExtents) const {
    *centre = m_Centre;
    *halfExtents = m_HalfExtents;
  }
  // An object without parts of its own has nothing more to draw; the placed and animated kinds do.
  virtual void DrawAllParts() {}
};

// Where a ray from `origin` along the unit `dir` meets a node's box (centre and half extents in
// the node's frame, placed by its world matrix), as the scene's ray trace picks: the distance, or
// false when it misses.
bool RayMeetsPlacedBox(const CBRG_Matrix& world, const CBRG_Vector3& centre, const CBRG_Vector3& half,
                       const CBRG_Vector3& origin, const CBRG_Vector3& dir, float* distance);
