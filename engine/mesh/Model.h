// The drawable model of one ".brm" file: meshes with their skin data and level-of-detail
// lists, material sets, oriented boxes and attachment slots; drawn from system memory or from
// one shared vertex and index buffer after CreateBuffers. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Matrix.h"
#include "engine/mesh/ModelParts.h"
#include "renderer/GeometryBuffer.h"
#include "renderer/RenderQueue.h"

class CBRG_FileSystem;
class CBRG_Log;
class CBRG_Renderer;

// Four local bones (palette entries) and their weights, as the model file stores them.
struct SkinInfluence {
  uint8_t bones[4];
  float weights[4];
};

// One stored level of a mesh: its triangle list and the vertices skinning updates.
struct MeshLodEntry {
  uint16_t* indices = nullptr;
  int32_t indexCount = 0;
  uint16_t* vertices = nullptr;
  int32_t vertexCount = 0;
};

// Bind position and normal of one vertex.
struct BindVertex {
  float position[3];
  float normal[3];
};

class CBRG_Mesh : public CBRG_RenderObject {
 public:
  static constexpr uint32_t kMaxVertices = 65536;
  static constexpr size_t kNameSize = 64;

  CBRG_Mesh() = default;
  ~CBRG_Mesh() { Free(); }
  CBRG_Mesh(const CBRG_Mesh&) = delete;
  CBRG_Mesh& operator=(const CBRG_Mesh&) = delete;

  // Geometry, skin data and owned level lists go; counts, flags and material index reset.
  void Free();
  // Frees owned level lists and makes n empty entries.
  void SetLodCount(int32_t n);
  // This mesh as a copy of other; level lists copied unless withoutLevels.
  void CopyFrom(const CBRG_Mesh& other, bool withoutLevels);
  // Writes posed positions and normals into the skinning destination through the selected
  // routine; nothing without skin data, a destination, a skeleton check passed, with tangent
  // vertices or an empty item.
  void Skin(const CBRG_Matrix* bones, int32_t level, int32_t firstBoneNormals);
  // True when every palette entry names a bone below boneCount; the result is kept and Skin
  // runs only after a passed check.
  bool CheckBones(uint32_t boneCount);

  int32_t FaceCount() const { return m_IndexCount / 3; }
  bool IsSkinned() const { return m_PaletteLength != 0 && m_pInfluences != nullptr; }
  // Whether Skin poses this mesh (skin data, a skeleton check passed, no tangent vertices, a
  // non-empty item), the destination aside.
  bool SkinsItsVertices() const { return IsSkinned() && m_BonesChecked && !m_TangentFlag && m_Item.indexCount != 0; }

  char m_Name[kNameSize] = {};
  int32_t m_PaletteLength = 0;
  int32_t m_MaterialIndex = -1;
  int32_t m_LodCount = 0;
  int32_t m_Borrowed = 0;
  float m_BoxCentre[3] = {};
  float m_BoxHalf[3] = {};
  MeshLodEntry* m_pLods = nullptr;
  uint8_t* m_pPalette = nullptr;
  SkinInfluence* m_pInfluences = nullptr;
  BindVertex* m_pBindPose = nullptr;
  StandardVertex* m_pSkinDestination = nullptr;
  int32_t m_BonesChecked = 0;

 private:
  void FreeLevels();
};

class CBRG_Model {
 public:
  static constexpr uint32_t kMagic = 0x4D475242;  // "BRGM"
  static constexpr size_t kHeaderSize = 20;
  // Most material records a file may ask for (materials x sets).
  static constexpr uint32_t kMaxMaterialRecords = 65536;

  CBRG_Model() = default;
  explicit CBRG_Model(CBRG_Renderer* renderer) : m_pRenderer(renderer) {}
  virtual ~CBRG_Model();
  CBRG_Model(const CBRG_Model&) = delete;
  CBRG_Model& operator=(const CBRG_Model&) = delete;

  void SetRenderer(CBRG_Renderer* renderer) { m_pRenderer = renderer; }
  CBRG_Renderer* Renderer() const { return m_pRenderer; }

  // Loads the file by name through the file system and reads it. Resources do not exist
  // here: fromResource != 0 fails. E_FAIL when the file cannot be loaded, else Read's result.
  platform::HRESULT LoadByName(CBRG_FileSystem* fileSystem, const char* name, int32_t fromResource, int32_t pool);
  // Parses a file image; 0 or E_FAIL (a refused image leaves a partly filled model for the
  // owner to release). Logs nothing.
  platform::HRESULT Read(const uint8_t* image, size_t size, int32_t pool);
  // Chunk types the reader does not read itself: 3 builds the slot table, others are skipped.
  virtual platform::HRESULT ReadChunk(uint32_t type, const uint8_t* body, size_t size);
  // One shared vertex and index buffer; stageShader >= 0 replaces every mesh's stage shader.
  virtual platform::HRESULT CreateBuffers(int32_t stageShader);
  platform::HRESULT CopyFrom(const CBRG_Model& source, int32_t pool);
  void SetMaterialSet(int32_t n);
  void SetLOD(int32_t n);
  void UpdateRenderItems();
  // Queues every mesh with indices; returns the mesh count.
  int32_t Submit();
  uint32_t GetVertexCount() const;
  uint32_t GetFaceCount() const;
  uint32_t GetIndexCount() const;
  virtual void Release();
  // Checks the palettes of the skinned meshes and the bones of slots and boxes against a
  // skeleton's bone count once; each mesh that does not fit is left unskinned with one log line
  // (slots and boxes with such bones are skipped by their updates). Number of meshes refused.
  uint32_t CheckSkeleton(uint32_t boneCount, CBRG_Log* log);

  MaterialRecord* Material(int32_t set, int32_t material) {
    return m_pMaterials + static_cast<size_t>(set) * static_cast<size_t>(m_MaterialCount) + material;
  }

  CBRG_Mesh* m_pMeshes = nullptr;
  MaterialRecord* m_pMaterials = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
  RenderBuffer* m_pRenderBuffer = nullptr;
  int32_t* m_pStartIndices = nullptr;
  int32_t m_MaterialCount = 0;
  int32_t m_MeshCount = 0;
  uint32_t m_ModelId = 0;
  int32_t m_CurrentSet = 0;
  int32_t m_SetCount = 1;
  int32_t m_LodCount = 0;
  int32_t m_CurrentLod = 0;
  int32_t m_BuffersCreated = 0;
  float m_BoxCentre[3] = {};
  float m_BoxHalf[3] = {};
  OrientedBoxList m_Boxes;
  AttachSlotTable* m_pSlots = nullptr;
  // Pool mode: every mesh's level entries and lists in three blocks.
  MeshLodEntry* m_pLodEntryPool = nullptr;
  uint16_t* m_pLodIndexPool = nullptr;
  uint16_t* m_pLodVertexPool = nullptr;

 protected:
  platform::HRESULT ReadMesh(platform::ByteReader& reader, CBRG_Mesh& mesh, uint32_t version);
  platform::HRESULT ReadMaterial(platform::ByteReader& reader, int32_t material);
  platform::HRESULT ReadBoxes(const uint8_t* body, size_t size);
  platform::HRESULT ReadLevels(const uint8_t* body, size_t size, int32_t pool);
  void GrowBox(const float* centre, const float* half);
  // The shared vertex and index buffers from the meshes' vertices and every level's lists,
  // with textures and colour material from `materialSet`. The blocks are handed back when
  // asked for (else freed). On failure the render buffer is gone and E_FAIL returned.
  platform::HRESULT BuildSharedBuffers(int32_t stageShader, int32_t materialSet, std::vector<uint16_t>* indexBlock,
                                       std::vector<uint8_t>* vertexBlock);
  void FreeLevelPools();
  // The record whose textures and stage shader a mesh draws with (set, material), or null.
  MaterialRecord* MeshMaterial(int32_t set, const CBRG_Mesh& mesh);
};
