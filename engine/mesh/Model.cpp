// Model object: the ".brm" reader, copies, material sets, levels of detail, shared buffers.
#include "engine/mesh/Model.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "renderer/MaterialTextures.h"
#include "renderer/Renderer.h"
#include "renderer/UserShader.h"

using platform::ByteReader;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Turns a chunked model image into meshes, materials, boxes, attachment slots and levels of
// detail, and prepares one render item per mesh for the renderer. Read checks counts against the
// bytes present, dispatches each chunk to its reader and then selects material set 0. Changes of
// level or material set go through UpdateRenderItems, which rewrites the items from the model's
// state. BuildSharedBuffers packs the meshes into one vertex and one index buffer, and CopyFrom
// makes a separate model that shares textures and shaders by reference count. Level lists belong
// either to their mesh or to the model's pools, and the borrowed flag decides who frees them.
constexpr size_t kChunkHeaderSize = 8;
// Smallest mesh chunk: header, name, box, one vertex, one face, palette length, material.
constexpr size_t kMinMeshChunk = kChunkHeaderSize + 64 + 24 + 4 + 44 + 4 + 12 + 4 + 4;
// A vertex in the file: position 12, normal 12, colour 4 and two texture coordinate pairs of 8
// bytes each, 44 in all.
constexpr size_t kVertexSize = 44;
// Four one-byte palette entries and four float weights: 4 + 16.
constexpr size_t kInfluenceSize = 20;
// Shader word 4, four packed colours 16, power 4 and texture count 4; the texture names follow.
constexpr size_t kMaterialFixedSize = 28;
constexpr uint32_t kMaxTextures = 8;
// A weight below this ends an influence's list, so the bones behind it are not checked.
constexpr float kWeightEnd = 0.00001f;
constexpr int32_t kTangentStride = 52;
constexpr int32_t kTangentFvf = 0x402D2;
constexpr int32_t kManagedUsage = 0x20;
constexpr int32_t kTriangleList = 4;

float Channel(uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; }

// Unpacks alpha, red, green, blue from the top byte down into the r, g, b, a order of the
// structure. 0xFF804000 gives red 0.502, green 0.251, blue 0 and alpha 1.
platform::gfx::D3DCOLORVALUE ColourValue(uint32_t colour) {
  return {Channel(colour, 16), Channel(colour, 8), Channel(colour, 0), Channel(colour, 24)};
}

// Copies an array into new storage the caller must delete[]. A null source or a count of 0 gives
// null, so empty arrays need no special case in the callers.
template <typename T>
T* Duplicate(const T* source, size_t count) {
  if (source == nullptr || count == 0) return nullptr;
  T* copy = new T[count];
  std::copy(source, source + count, copy);
  return copy;
}

// The palette entries an influence's weights reach: the first always, each later one while
// the weights before it did not end the list.
bool InfluenceFits(const SkinInfluence& influence, uint32_t paletteLength) {
  if (influence.bones[0] >= paletteLength) return false;
  // With a palette of 3, bones 0, 2, 9, 9 and weights 0.6, 0.4, 0, 0 pass: the third weight ends
  // the list before the 9 is looked at.
  for (int i = 1; i < 4; ++i) {
    if (influence.weights[i] < kWeightEnd) break;
    if (influence.bones[i] >= paletteLength) return false;
  }
  return true;
}

// An empty list passes without the pointer being read, so a level with null lists is accepted.
bool IndicesBelow(const uint16_t* indices, int32_t count, int32_t limit) {
  for (int32_t i = 0; i < count; ++i)
    if (indices[i] >= limit) return false;
  return true;
}

}  // namespace

// ---- Mesh ----------------------------------------------------------------------------------

void CBRG_Mesh::FreeLevels() {
  // Borrowed levels point into the model's pools; deleting them here would free the middle of a
  // pool block. In that case just the pointers are dropped.
  if (!m_Borrowed && m_pLods != nullptr) {
    for (int32_t i = 0; i < m_LodCount; ++i) {
      delete[] m_pLods[i].indices;
      delete[] m_pLods[i].vertices;
    }
  }
  if (!m_Borrowed) delete[] m_pLods;
  m_pLods = nullptr;
  m_LodCount = 0;
  m_Borrowed = 0;
}

void CBRG_Mesh::Free() {
  CBRG_GeometryBuffer::Free();
  delete[] m_pPalette;
  delete[] m_pInfluences;
  delete[] m_pBindPose;
  m_pPalette = nullptr;
  m_pInfluences = nullptr;
  m_pBindPose = nullptr;
  FreeLevels();
  m_PaletteLength = 0;
  m_MaterialIndex = -1;
  m_BonesChecked = 0;
  m_Item = RenderItem{};
}

// Gives the mesh its own array of n empty levels. Whatever it had before is freed or, if borrowed,
// let go, and 0 or less leaves it without levels.
void CBRG_Mesh::SetLodCount(int32_t n) {
  FreeLevels();
  if (n <= 0) return;
  m_pLods = new MeshLodEntry[static_cast<size_t>(n)];
  m_LodCount = n;
}

void CBRG_Mesh::CopyFrom(const CBRG_Mesh& other, bool withoutLevels) {
  if (this == &other) return;
  Free();
  const auto v = static_cast<size_t>(other.m_VertexCount);
  // The vertex pointer is untyped and the two layouts differ in size, so the flag must choose the
  // type before the copy. A wrong choice would copy the wrong number of bytes.
  if (other.m_TangentFlag) {
    m_pVertices = Duplicate(static_cast<const TangentVertex*>(other.m_pVertices), v);
    m_TangentFlag = 1;
  } else {
    m_pVertices = Duplicate(static_cast<const StandardVertex*>(other.m_pVertices), v);
  }
  m_VertexCount = other.m_VertexCount;
  m_pIndices = Duplicate(other.m_pIndices, static_cast<size_t>(other.m_IndexCount));
  m_IndexCount = other.m_IndexCount;
  // Runs after both arrays and their counts are in place, because the tangents are computed from
  // this mesh's own geometry.
  if (m_TangentFlag) ComputeTangents();
  m_Item = other.m_Item;
  // The item was copied whole and still points at the other mesh's arrays, so both are redirected
  // to the copies. Its buffer pointer stays the source's until the model's UpdateRenderItems
  // replaces it.
  m_Item.vertexData = m_pVertices;
  m_Item.indexData = m_pIndices;
  std::memcpy(m_Name, other.m_Name, sizeof(m_Name));
  m_PaletteLength = other.m_PaletteLength;
  m_MaterialIndex = other.m_MaterialIndex;
  std::copy(other.m_BoxCentre, other.m_BoxCentre + 3, m_BoxCentre);
  std::copy(other.m_BoxHalf, other.m_BoxHalf + 3, m_BoxHalf);
  m_pBindPose = Duplicate(other.m_pBindPose, other.m_pBindPose != nullptr ? v : 0);
  if (other.IsSkinned()) {
    m_pPalette = Duplicate(other.m_pPalette, static_cast<size_t>(other.m_PaletteLength));
    m_pInfluences = Duplicate(other.m_pInfluences, v);
  }
  m_BonesChecked = other.m_BonesChecked;
  // With withoutLevels set, the model's CopyFrom fills the levels from its pools afterwards.
  if (withoutLevels || other.m_LodCount == 0) return;
  SetLodCount(other.m_LodCount);
  for (int32_t i = 0; i < m_LodCount; ++i) {
    const MeshLodEntry& from = other.m_pLods[i];
    m_pLods[i].indices = Duplicate(from.indices, static_cast<size_t>(from.indexCount));
    m_pLods[i].indexCount = from.indexCount;
    m_pLods[i].vertices = Duplicate(from.vertices, static_cast<size_t>(from.vertexCount));
    m_pLods[i].vertexCount = from.vertexCount;
  }
}

// Checks the palette against a skeleton and records the outcome. The flag becomes 1 only for a
// skinned mesh whose entries all lie below boneCount; entry 40 is refused by a skeleton of 40
// bones. An unskinned mesh passes with the flag left at 0.
bool CBRG_Mesh::CheckBones(uint32_t boneCount) {
  m_BonesChecked = 0;
  if (!IsSkinned()) return true;
  for (int32_t i = 0; i < m_PaletteLength; ++i)
    if (m_pPalette[i] >= boneCount) return false;
  m_BonesChecked = 1;
  return true;
}

// ---- Model: life ---------------------------------------------------------------------------

CBRG_Model::~CBRG_Model() {
  Release();
  // Release leaves the boxes alone, so they are freed here.
  m_Boxes.Free();
}

// Meshes that borrow from the pools must have let go of their levels, or been deleted, before this
// runs.
void CBRG_Model::FreeLevelPools() {
  delete[] m_pLodEntryPool;
  delete[] m_pLodIndexPool;
  delete[] m_pLodVertexPool;
  m_pLodEntryPool = nullptr;
  m_pLodIndexPool = nullptr;
  m_pLodVertexPool = nullptr;
}

void CBRG_Model::Release() {
  if (m_pRenderBuffer != nullptr) {
    // The renderer gets the buffer first to drop what it holds for it; the structure itself
    // belongs to the model and is deleted after.
    if (m_pRenderer != nullptr) m_pRenderer->ReleaseBuffer(m_pRenderBuffer);
    delete m_pRenderBuffer;
    m_pRenderBuffer = nullptr;
  }
  m_BuffersCreated = 0;
  delete[] m_pStartIndices;
  m_pStartIndices = nullptr;
  delete[] m_pMeshes;
  m_pMeshes = nullptr;
  delete m_pSlots;
  m_pSlots = nullptr;
  // The record count is worked out before the counts below are reset; it covers each material once
  // per set. The records are released from the last to the first.
  const size_t records = static_cast<size_t>(m_MaterialCount) * static_cast<size_t>(m_SetCount);
  for (size_t i = records; m_pMaterials != nullptr && i-- > 0;) m_pMaterials[i].Release(m_pRenderer);
  delete[] m_pMaterials;
  m_pMaterials = nullptr;
  m_MaterialCount = m_MeshCount = 0;
  m_ModelId = 0;
  m_CurrentSet = 0;
  m_SetCount = 1;
  m_LodCount = m_CurrentLod = 0;
  std::fill(m_BoxCentre, m_BoxCentre + 3, 0.0f);
  std::fill(m_BoxHalf, m_BoxHalf + 3, 0.0f);
  // Comes after the meshes are deleted, since their levels may point into these pools.
  FreeLevelPools();
}

// Loads the file, reads it and frees the file data whatever the result. Nothing the readers keep
// may therefore point into the image. A request from a resource is refused.
HRESULT CBRG_Model::LoadByName(CBRG_FileSystem* fileSystem, const char* name, int32_t fromResource, int32_t pool) {
  if (fromResource != 0 || fileSystem == nullptr || name == nullptr) return E_FAIL;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (fileSystem->LoadFile(name, &data, &size, 0) != S_OK) return E_FAIL;
  const HRESULT result = Read(data, size, pool);
  fileSystem->FreeFile(data);
  return result;
}

// ---- Model: reader -------------------------------------------------------------------------

HRESULT CBRG_Model::Read(const uint8_t* image, size_t size, int32_t pool) {
  if (image == nullptr || size < kHeaderSize) return E_FAIL;
  ByteReader header(image, kHeaderSize);
  const uint32_t magic = header.U32();
  const uint32_t version = header.U32();
  const uint32_t meshCount = header.U32();
  const uint32_t id = header.U32();
  const uint32_t materialCount = header.U16();
  uint32_t setCount = header.U16();
  if (setCount == 0) setCount = 1;
  if (magic != kMagic || version < 102 || version > 105 || meshCount == 0) return E_FAIL;
  // Counts the image cannot hold are refused before anything is allocated from them.
  const size_t body = size - kHeaderSize;
  // A mesh chunk takes at least 168 bytes, so a body of 1000 bytes can hold at most 5 meshes. Both
  // factors of the record product come from 16-bit fields, so it cannot overflow 32 bits.
  if (meshCount > body / kMinMeshChunk || materialCount > body / kChunkHeaderSize ||
      materialCount * setCount > kMaxMaterialRecords)
    return E_FAIL;

  // Release clears the id, so it is carried across: a model that already has an id accepts only an
  // image with the same one, while id 0 takes over the image's.
  const uint32_t keptId = m_ModelId;
  // From here on a refusal returns with the earlier content gone and the new content partly filled
  // in; the next Read or Release clears it.
  Release();
  m_ModelId = keptId;
  m_pMeshes = new CBRG_Mesh[meshCount];
  m_MeshCount = static_cast<int32_t>(meshCount);
  m_MaterialCount = static_cast<int32_t>(materialCount);
  m_SetCount = static_cast<int32_t>(setCount);
  if (materialCount > 0) m_pMaterials = new MaterialRecord[static_cast<size_t>(materialCount) * setCount];
  if (m_ModelId == 0) m_ModelId = id;
  else if (m_ModelId != id) return E_FAIL;

  uint32_t meshesRead = 0;
  uint32_t materialsRead = 0;
  size_t position = kHeaderSize;
  while (position < size) {
    if (size - position < kChunkHeaderSize) return E_FAIL;
    ByteReader chunk(image + position, kChunkHeaderSize);
    const uint32_t type = chunk.U32();
    const uint32_t chunkSize = chunk.U32();
    // The chunk size counts its own 8-byte header. At least 8 guarantees that the loop moves
    // forward, and at most the bytes left keeps position from passing size. Subtracting on the
    // right avoids an overflow that adding to position could cause.
    if (chunkSize < kChunkHeaderSize || chunkSize > size - position) return E_FAIL;
    const uint8_t* data = image + position + kChunkHeaderSize;
    const size_t dataSize = chunkSize - kChunkHeaderSize;
    ByteReader reader(data, dataSize);
    HRESULT result = S_OK;
    switch (type) {
      case 0:
        // Mesh chunks fill the array in file order. One more than the header announced is refused;
        // with fewer, the remaining meshes stay empty.
        result = meshesRead < meshCount ? ReadMesh(reader, m_pMeshes[meshesRead++], version) : E_FAIL;
        break;
      case 1:
        result = materialsRead < materialCount ? ReadMaterial(reader, static_cast<int32_t>(materialsRead++)) : E_FAIL;
        break;
      case 2: result = ReadBoxes(data, dataSize); break;
      case 4: result = ReadLevels(data, dataSize, pool); break;
      // Of the types that arrive here, only 3 is read; others are accepted and skipped.
      default: result = ReadChunk(type, data, dataSize); break;
    }
    if (result != S_OK) return E_FAIL;
    position += chunkSize;
  }
  // Level lists may come before their meshes: their indices are checked once all are read.
  for (int32_t m = 0; m < m_MeshCount; ++m) {
    const CBRG_Mesh& mesh = m_pMeshes[m];
    for (int32_t l = 0; l < mesh.m_LodCount; ++l) {
      const MeshLodEntry& level = mesh.m_pLods[l];
      if (!IndicesBelow(level.indices, level.indexCount, mesh.m_VertexCount) ||
          !IndicesBelow(level.vertices, level.vertexCount, mesh.m_VertexCount))
        return E_FAIL;
    }
  }
  // Release left set 0 as the current one, which would make SetMaterialSet(0) return at once. With
  // -1 it binds set 0 and has no earlier set to unbind.
  m_CurrentSet = -1;
  SetMaterialSet(0);
  return S_OK;
}

// Widens the model's box to take in another box, given as centre and half size. Centre 0, half 1
// joined with centre 4, half 1 spans -1 to 5 on that axis, so the result is centre 2, half 3.
void CBRG_Model::GrowBox(const float* centre, const float* half) {
  float low[3];
  float high[3];
  // A box of all zeros counts as not yet set, and the first mesh's box is then taken as it is.
  // This is decided before the loop, because the loop overwrites the values tested.
  const bool empty = std::all_of(m_BoxCentre, m_BoxCentre + 3, [](float v) { return v == 0.0f; }) &&
                     std::all_of(m_BoxHalf, m_BoxHalf + 3, [](float v) { return v == 0.0f; });
  for (int i = 0; i < 3; ++i) {
    low[i] = centre[i] - half[i];
    high[i] = centre[i] + half[i];
    if (!empty) {
      low[i] = std::min(low[i], m_BoxCentre[i] - m_BoxHalf[i]);
      high[i] = std::max(high[i], m_BoxCentre[i] + m_BoxHalf[i]);
    }
    m_BoxCentre[i] = (low[i] + high[i]) * 0.5f;
    m_BoxHalf[i] = (high[i] - low[i]) * 0.5f;
  }
}

HRESULT CBRG_Model::ReadMesh(ByteReader& reader, CBRG_Mesh& mesh, uint32_t version) {
  reader.FixedString(mesh.m_Name, CBRG_Mesh::kNameSize, CBRG_Mesh::kNameSize);
  for (float& v : mesh.m_BoxCentre) v = reader.F32();
  for (float& v : mesh.m_BoxHalf) v = reader.F32();
  const uint32_t vertexCount = reader.U32();
  // Dividing the bytes left, rather than multiplying the count, keeps the test free of overflow
  // and bounds the allocation below by the chunk's size.
  if (!reader.Ok() || vertexCount == 0 || vertexCount > CBRG_Mesh::kMaxVertices ||
      vertexCount > reader.Remaining() / kVertexSize)
    return E_FAIL;
  GrowBox(mesh.m_BoxCentre, mesh.m_BoxHalf);

  // The arrays stay in unique_ptrs until the whole chunk has been read, so each early return frees
  // them; the mesh takes them over at the end.
  auto vertices = std::make_unique<StandardVertex[]>(vertexCount);
  for (uint32_t i = 0; i < vertexCount; ++i) {
    StandardVertex& v = vertices[i];
    for (float& f : v.position) f = reader.F32();
    for (float& f : v.normal) f = reader.F32();
    v.colour = reader.U32();
    for (float& f : v.uv0) f = reader.F32();
    for (float& f : v.uv1) f = reader.F32();
    // Up to version 103 the second texture coordinate is negated on reading: 0.25 becomes -0.25.
    if (version <= 103) {
      v.uv0[1] = -v.uv0[1];
      v.uv1[1] = -v.uv1[1];
    }
  }
  const uint32_t faceCount = reader.U32();
  // A face is three 32-bit indices, 12 bytes.
  if (!reader.Ok() || faceCount == 0 || faceCount > reader.Remaining() / 12) return E_FAIL;
  const size_t indexCount = static_cast<size_t>(faceCount) * 3;
  auto indices = std::make_unique<uint16_t[]>(indexCount);
  for (size_t i = 0; i < indexCount; ++i) {
    const uint32_t index = reader.U32();
    // The test uses the full 32-bit value, before the cast: in a mesh of 100 vertices an index of
    // 65536 is refused instead of being cut to 0.
    if (index >= vertexCount) return E_FAIL;
    indices[i] = static_cast<uint16_t>(index);
  }
  const uint32_t paletteLength = reader.U32();
  if (!reader.Ok()) return E_FAIL;
  std::unique_ptr<uint8_t[]> palette;
  std::unique_ptr<SkinInfluence[]> influences;
  // For version 102 the length word is read but ignored, and the next word is already the material
  // index. Later versions have the palette and one influence per vertex in between, unless the
  // length is 0.
  if (version > 102 && paletteLength > 0) {
    if (paletteLength > reader.Remaining()) return E_FAIL;
    palette = std::make_unique<uint8_t[]>(paletteLength);
    reader.Bytes(palette.get(), paletteLength);
    if (vertexCount > reader.Remaining() / kInfluenceSize) return E_FAIL;
    influences = std::make_unique<SkinInfluence[]>(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
      SkinInfluence& influence = influences[i];
      reader.Bytes(influence.bones, 4);
      for (float& w : influence.weights) w = reader.F32();
      // Influences index the palette and the palette indexes the skeleton's bones. This checks the
      // first step; CheckBones checks the second once a skeleton is known.
      if (!InfluenceFits(influence, paletteLength)) return E_FAIL;
    }
  }
  // Taken as it stands; UpdateRenderItems and BuildSharedBuffers set an index outside the material
  // range to 0 before using it.
  mesh.m_MaterialIndex = reader.I32();
  if (!reader.Ok()) return E_FAIL;

  mesh.SetGeometry(vertices.release(), static_cast<int32_t>(vertexCount), indices.release(),
                   static_cast<int32_t>(indexCount));
  if (palette) {
    mesh.m_PaletteLength = static_cast<int32_t>(paletteLength);
    mesh.m_pPalette = palette.release();
    mesh.m_pInfluences = influences.release();
    // The positions and normals as read are kept as a separate bind pose. SetGeometry must have
    // run, since they are copied from the mesh's own vertices.
    mesh.m_pBindPose = new BindVertex[vertexCount];
    const StandardVertex* source = mesh.Vertices();
    for (uint32_t i = 0; i < vertexCount; ++i) {
      std::copy(source[i].position, source[i].position + 3, mesh.m_pBindPose[i].position);
      std::copy(source[i].normal, source[i].normal + 3, mesh.m_pBindPose[i].normal);
    }
  }
  return S_OK;
}

// Reads one material's records for the sets in turn, all from the same chunk. If the bytes end
// after a complete record, the remaining sets keep their default records.
HRESULT CBRG_Model::ReadMaterial(ByteReader& reader, int32_t material) {
  for (int32_t set = 0; set < m_SetCount && reader.Remaining() > 0; ++set) {
    if (reader.Remaining() < kMaterialFixedSize) return E_FAIL;
    MaterialRecord& record = *Material(set, material);
    record.stageShader = reader.U32();
    record.colour.Ambient = ColourValue(reader.U32());
    record.colour.Diffuse = ColourValue(reader.U32());
    record.colour.Specular = ColourValue(reader.U32());
    record.colour.Emissive = ColourValue(reader.U32());
    record.colour.Power = reader.F32();
    const uint32_t textureCount = reader.U32();
    if (textureCount > kMaxTextures || textureCount > reader.Remaining() / MaterialNames::kNameSize) return E_FAIL;
    // A record without textures hands its colours to the render item instead; see
    // UpdateRenderItems.
    record.untextured = textureCount == 0 ? 1 : 0;
    delete record.names;
    record.names = new MaterialNames(textureCount);
    for (uint32_t t = 0; t < textureCount; ++t)
      reader.FixedString(record.names->textures[t], MaterialNames::kNameSize, MaterialNames::kNameSize);
    // No byte left where the user shader name begins: no shader, and later sets stay empty.
    if (reader.Remaining() == 0) break;
    if (reader.Remaining() < MaterialNames::kNameSize) return E_FAIL;
    reader.FixedString(record.names->userShader, MaterialNames::kNameSize, MaterialNames::kNameSize);
  }
  return reader.Ok() ? S_OK : E_FAIL;
}

HRESULT CBRG_Model::ReadBoxes(const uint8_t* body, size_t size) {
  ByteReader reader(body, size);
  const uint32_t count = reader.U32();
  if (!reader.Ok()) return E_FAIL;
  // A count of 0 is accepted and leaves the boxes as they were.
  if (count < 1) return S_OK;
  const uint64_t n = count;
  size_t recordSize = 0;
  // The file does not say which of two record layouts it uses, so the layout follows from the
  // chunk size, which must match one of them exactly. The 64-bit count keeps the product from
  // wrapping round to a false match.
  if (size == 4 + OrientedBox::kRecordSize * n) recordSize = OrientedBox::kRecordSize;
  else if (size == 4 + OrientedBox::kShortRecordSize * n) recordSize = OrientedBox::kShortRecordSize;
  else return E_FAIL;
  m_Boxes.Allocate(count);
  for (uint32_t i = 0; i < count; ++i) {
    OrientedBox& box = m_Boxes.m_pBoxes[i];
    for (auto& row : box.frame.m)
      for (float& v : row) v = reader.F32();
    for (float& v : box.halfExtents) v = reader.F32();
    reader.Bytes(box.carried, sizeof(box.carried));
    // Just the long layout has a bone index and the tail; in the short one both keep their
    // defaults.
    if (recordSize == OrientedBox::kRecordSize) {
      box.bone = reader.I32();
      reader.Bytes(box.carriedTail, sizeof(box.carriedTail));
    }
    // The frame as read is also kept as the bind frame.
    box.bindFrame = box.frame;
  }
  return reader.Ok() ? S_OK : E_FAIL;
}

HRESULT CBRG_Model::ReadLevels(const uint8_t* body, size_t size, int32_t pool) {
  ByteReader reader(body, size);
  const uint32_t levelCount = reader.U32();
  if (!reader.Ok()) return E_FAIL;
  // Each level takes at least its two count words: K is bounded by the chunk before use.
  const uint64_t entries = static_cast<uint64_t>(levelCount) * static_cast<uint64_t>(m_MeshCount);
  // Three levels for two meshes make 6 entries and need at least 48 bytes. This also bounds the
  // entry allocation below.
  if (entries > reader.Remaining() / 8) return E_FAIL;
  // First walk: every count and list inside the chunk; totals for the pools.
  uint64_t totalIndices = 0;
  uint64_t totalVertices = 0;
  // Nothing in the model changes during this walk, so a bad list is refused before the old levels
  // are dropped.
  for (uint64_t e = 0; e < entries; ++e) {
    const uint32_t indexCount = reader.U32();
    if (!reader.Ok() || indexCount > reader.Remaining() / 2) return E_FAIL;
    reader.Skip(static_cast<size_t>(indexCount) * 2);
    const uint32_t vertexCount = reader.U32();
    if (!reader.Ok() || vertexCount > reader.Remaining() / 2) return E_FAIL;
    reader.Skip(static_cast<size_t>(vertexCount) * 2);
    totalIndices += indexCount;
    totalVertices += vertexCount;
  }
  // A second level chunk replaces the first.
  for (int32_t m = 0; m < m_MeshCount; ++m) m_pMeshes[m].SetLodCount(0);
  // The loop above has already made the meshes let go of their levels, so no mesh points into the
  // pools when they are freed.
  FreeLevelPools();
  m_LodCount = static_cast<int32_t>(levelCount);
  m_CurrentLod = 0;
  if (levelCount == 0) return S_OK;

  // Back to just behind the level count for the second walk. It reads the same words again, now
  // known to lie inside the chunk.
  reader.Seek(4);
  uint16_t* indexCursor = nullptr;
  uint16_t* vertexCursor = nullptr;
  if (pool) {
    m_pLodEntryPool = new MeshLodEntry[entries];
    m_pLodIndexPool = totalIndices > 0 ? new uint16_t[totalIndices] : nullptr;
    m_pLodVertexPool = totalVertices > 0 ? new uint16_t[totalVertices] : nullptr;
    indexCursor = m_pLodIndexPool;
    vertexCursor = m_pLodVertexPool;
  }
  for (int32_t m = 0; m < m_MeshCount; ++m) {
    CBRG_Mesh& mesh = m_pMeshes[m];
    if (pool) {
      // Entries are laid out mesh by mesh, as in the file: with 3 levels, mesh 1 starts at entry
      // 3. The borrowed flag set below keeps the mesh from deleting its part of the pool.
      mesh.m_pLods = m_pLodEntryPool + static_cast<size_t>(m) * levelCount;
      mesh.m_LodCount = static_cast<int32_t>(levelCount);
      mesh.m_Borrowed = 1;
    } else {
      mesh.SetLodCount(static_cast<int32_t>(levelCount));
    }
    for (uint32_t l = 0; l < levelCount; ++l) {
      MeshLodEntry& level = mesh.m_pLods[l];
      level.indexCount = static_cast<int32_t>(reader.U32());
      level.indices = pool ? indexCursor : (level.indexCount > 0 ? new uint16_t[level.indexCount] : nullptr);
      for (int32_t i = 0; i < level.indexCount; ++i) level.indices[i] = reader.U16();
      level.vertexCount = static_cast<int32_t>(reader.U32());
      level.vertices = pool ? vertexCursor : (level.vertexCount > 0 ? new uint16_t[level.vertexCount] : nullptr);
      for (int32_t i = 0; i < level.vertexCount; ++i) level.vertices[i] = reader.U16();
      // The cursors move past the lists just stored, so the lists lie end to end in the pools. An
      // empty list gets null, because its cursor would point at the next list or past the end.
      if (pool) {
        indexCursor += level.indexCount;
        vertexCursor += level.vertexCount;
        if (level.indexCount == 0) level.indices = nullptr;
        if (level.vertexCount == 0) level.vertices = nullptr;
      }
    }
  }
  return reader.Ok() ? S_OK : E_FAIL;
}

HRESULT CBRG_Model::ReadChunk(uint32_t type, const uint8_t* body, size_t size) {
  // An unknown type is no error, so images with further chunk types still load.
  if (type != 3) return S_OK;
  // A later slot chunk replaces an earlier one; if it cannot be read, the model is left without a
  // table.
  delete m_pSlots;
  m_pSlots = new AttachSlotTable();
  if (m_pSlots->Read(body, size) != S_OK) {
    delete m_pSlots;
    m_pSlots = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

// ---- Model: drawing state ------------------------------------------------------------------

MaterialRecord* CBRG_Model::MeshMaterial(int32_t set, const CBRG_Mesh& mesh) {
  // Set -1 stands for no set and gives null, as does a model without materials. The mesh's
  // material index is not tested here, so callers must bring it into range first.
  if (m_pMaterials == nullptr || set < 0 || set >= m_SetCount) return nullptr;
  return Material(set, mesh.m_MaterialIndex);
}

// Rebuilds each mesh's render item from the current level, material set and buffers. It must run
// after a change to one of these, or the renderer keeps drawing from the old values.
void CBRG_Model::UpdateRenderItems() {
  for (int32_t m = 0; m < m_MeshCount; ++m) {
    CBRG_Mesh& mesh = m_pMeshes[m];
    RenderItem& item = mesh.m_Item;
    if (mesh.m_MaterialIndex < 0 || mesh.m_MaterialIndex >= m_MaterialCount) mesh.m_MaterialIndex = 0;
    item.primitiveType = kTriangleList;
    std::copy(mesh.m_BoxCentre, mesh.m_BoxCentre + 3, item.centre);
    item.buffer = m_pRenderBuffer;
    // Level 0 is the full mesh and level n is entry n - 1. A mesh that lacks the chosen level is
    // drawn in full.
    if (m_CurrentLod == 0 || mesh.m_pLods == nullptr || m_CurrentLod > mesh.m_LodCount) {
      item.indexData = mesh.m_pIndices;
      item.indexCount = mesh.m_IndexCount;
    } else {
      const MeshLodEntry& level = mesh.m_pLods[m_CurrentLod - 1];
      item.indexData = level.indices;
      item.indexCount = level.indexCount;
    }
    item.primitiveCount = item.indexCount / 3;
    // Without shared buffers the indices count from the mesh's own first vertex, so the base is 0.
    // With them the base from BuildSharedBuffers stands, and the start index comes from its table:
    // level 2 of mesh 1 in a model of 3 meshes is slot 7.
    if (!m_BuffersCreated) {
      item.baseVertex = 0;
    } else if (m_LodCount > 0 && m_pStartIndices != nullptr) {
      item.startIndex = m_pStartIndices[static_cast<size_t>(m_CurrentLod) * m_MeshCount + m];
    }
    item.vertexData = mesh.m_pVertices;
    item.vertexCount = mesh.m_VertexCount;
    item.stride = mesh.m_TangentFlag ? kTangentStride : CBRG_Renderer::kStandardStride;
    item.vertexFormat = mesh.m_TangentFlag ? kTangentFvf : static_cast<int32_t>(CBRG_Renderer::kStandardFvf);
    MaterialRecord* record = MeshMaterial(m_CurrentSet, mesh);
    if (record != nullptr) {
      item.textures = record->textures;
      // Colours are passed on for untextured records only; a textured one gets null.
      item.material = record->untextured ? &record->colour : nullptr;
      item.userShader = record->userShader;
      // The stage shader comes from set 0, whichever set is current, while textures, colours and
      // user shader follow the current set.
      item.stageShader = static_cast<uint16_t>(Material(0, mesh.m_MaterialIndex)->stageShader);
    } else {
      item.textures = TextureSlots{};
      item.material = nullptr;
      item.userShader = nullptr;
      item.stageShader = 0;
    }
  }
}

void CBRG_Model::SetLOD(int32_t n) {
  if (m_LodCount == 0 || n == m_CurrentLod) return;
  // Below 0 becomes the full mesh, and above the last level becomes the last level.
  m_CurrentLod = std::clamp(n, 0, m_LodCount);
  UpdateRenderItems();
}

void CBRG_Model::SetMaterialSet(int32_t n) {
  if (n < -1) n = -1;  // every negative set means none
  if (n >= m_SetCount || n == m_CurrentSet) return;
  const size_t count = static_cast<size_t>(m_MaterialCount);
  // The new set is bound before the old one is unbound, so a resource both use keeps a user
  // throughout the change.
  if (n >= 0) {
    for (size_t i = 0; i < count; ++i) Material(n, static_cast<int32_t>(i))->Bind(m_pRenderer);
  }
  if (m_CurrentSet >= 0) {
    for (size_t i = 0; i < count; ++i) Material(m_CurrentSet, static_cast<int32_t>(i))->Unbind(m_pRenderer);
  }
  m_CurrentSet = n;
  // With set -1 no record is found, and the items lose their textures, colours and shaders.
  UpdateRenderItems();
}

int32_t CBRG_Model::Submit() {
  if (m_pRenderer == nullptr) return m_MeshCount;
  for (int32_t m = 0; m < m_MeshCount; ++m) {
    // A mesh whose current level has no indices is skipped, yet the return value still counts it.
    if (m_pMeshes[m].m_Item.indexCount != 0) m_pRenderer->SubmitObject(&m_pMeshes[m]);
  }
  return m_MeshCount;
}

uint32_t CBRG_Model::GetVertexCount() const {
  uint32_t total = 0;
  for (int32_t m = 0; m < m_MeshCount; ++m) total += static_cast<uint32_t>(m_pMeshes[m].m_VertexCount);
  return total;
}

// This and the two counts around it cover the meshes at full detail, whatever level is current.
uint32_t CBRG_Model::GetFaceCount() const {
  uint32_t total = 0;
  for (int32_t m = 0; m < m_MeshCount; ++m) total += static_cast<uint32_t>(m_pMeshes[m].FaceCount());
  return total;
}

uint32_t CBRG_Model::GetIndexCount() const {
  uint32_t total = 0;
  for (int32_t m = 0; m < m_MeshCount; ++m) total += static_cast<uint32_t>(m_pMeshes[m].m_IndexCount);
  return total;
}

// ---- Model: shared buffers -----------------------------------------------------------------

HRESULT CBRG_Model::CreateBuffers(int32_t stageShader) {
  if (m_MeshCount == 0 || m_pMeshes == nullptr) return E_FAIL;
  // Calling again once the buffers exist does nothing and succeeds.
  if (m_BuffersCreated || m_pRenderBuffer != nullptr) return S_OK;
  if (BuildSharedBuffers(stageShader, 0, nullptr, nullptr) == S_OK) return S_OK;
  // A failed build may have pointed the items at a buffer that has since been deleted; this puts
  // them back on the meshes' own arrays with no buffer.
  UpdateRenderItems();
  return E_FAIL;
}

HRESULT CBRG_Model::BuildSharedBuffers(int32_t stageShader, int32_t materialSet, std::vector<uint16_t>* keptIndices,
                                       std::vector<uint8_t>* keptVertices) {
  // One buffer has one stride and one vertex format, so a model that mixes plain and tangent
  // meshes is refused before anything is allocated.
  const int32_t tangent = m_pMeshes[0].m_TangentFlag;
  for (int32_t m = 1; m < m_MeshCount; ++m)
    if (m_pMeshes[m].m_TangentFlag != tangent) return E_FAIL;
  if (m_pRenderer == nullptr) return E_FAIL;

  const size_t stride = tangent ? kTangentStride : sizeof(StandardVertex);
  // The items are filled with full-detail counts below, so the current level must match.
  m_CurrentLod = 0;
  size_t vertexTotal = 0;
  size_t faceTotal = 0;
  size_t meshIndexTotal = 0;
  for (int32_t m = 0; m < m_MeshCount; ++m) {
    vertexTotal += static_cast<size_t>(m_pMeshes[m].m_VertexCount);
    faceTotal += static_cast<size_t>(m_pMeshes[m].FaceCount());
    meshIndexTotal += static_cast<size_t>(m_pMeshes[m].m_IndexCount);
  }
  std::vector<uint16_t> indexBlock;
  indexBlock.reserve(meshIndexTotal);
  delete[] m_pStartIndices;
  m_pStartIndices = nullptr;
  if (m_LodCount > 0) {
    // The start table has one row per level, the full mesh first. Two meshes with 300 and 600
    // indices and one level of 150 and 300 give starts 0, 300, 900 and 1050.
    m_pStartIndices = new int32_t[static_cast<size_t>(m_LodCount + 1) * m_MeshCount];
    for (int32_t level = 0; level <= m_LodCount; ++level) {
      for (int32_t m = 0; m < m_MeshCount; ++m) {
        const CBRG_Mesh& mesh = m_pMeshes[m];
        m_pStartIndices[static_cast<size_t>(level) * m_MeshCount + m] = static_cast<int32_t>(indexBlock.size());
        if (level == 0) {
          indexBlock.insert(indexBlock.end(), mesh.m_pIndices, mesh.m_pIndices + mesh.m_IndexCount);
        } else if (mesh.m_pLods != nullptr && level <= mesh.m_LodCount) {
          const MeshLodEntry& entry = mesh.m_pLods[level - 1];
          if (entry.indices != nullptr) indexBlock.insert(indexBlock.end(), entry.indices, entry.indices + entry.indexCount);
        }
      }
    }
  } else {
    for (int32_t m = 0; m < m_MeshCount; ++m)
      indexBlock.insert(indexBlock.end(), m_pMeshes[m].m_pIndices, m_pMeshes[m].m_pIndices + m_pMeshes[m].m_IndexCount);
  }
  std::vector<uint8_t> vertexBlock(vertexTotal * stride);
  size_t vertexOffset = 0;
  int32_t baseVertex = 0;
  int32_t startIndex = 0;
  m_pRenderBuffer = new RenderBuffer();
  InitRenderBuffer(m_pRenderBuffer);
  for (int32_t m = 0; m < m_MeshCount; ++m) {
    CBRG_Mesh& mesh = m_pMeshes[m];
    const size_t bytes = static_cast<size_t>(mesh.m_VertexCount) * stride;
    if (bytes > 0) std::memcpy(vertexBlock.data() + vertexOffset, mesh.m_pVertices, bytes);
    vertexOffset += bytes;
    RenderItem& item = mesh.m_Item;
    item.stride = static_cast<int32_t>(stride);
    item.primitiveType = kTriangleList;
    item.vertexCount = mesh.m_VertexCount;
    item.indexCount = mesh.m_IndexCount;
    item.primitiveCount = mesh.FaceCount();
    // The indices are copied unchanged and the base shifts them: behind a mesh of 100 vertices the
    // next has base 100, so its index 5 reaches vertex 105. The start index is the running sum of
    // full-detail counts, which equals row 0 of the start table.
    item.baseVertex = baseVertex;
    item.startIndex = startIndex;
    item.buffer = m_pRenderBuffer;
    std::copy(mesh.m_BoxCentre, mesh.m_BoxCentre + 3, item.centre);
    if (mesh.m_MaterialIndex < 0 || mesh.m_MaterialIndex >= m_MaterialCount) mesh.m_MaterialIndex = 0;
    MaterialRecord* record = MeshMaterial(materialSet, mesh);
    if (record != nullptr) {
      item.textures = record->textures;
      // Tangent meshes get the record's colours even when they are textured.
      item.material = (tangent || record->untextured) ? &record->colour : nullptr;
    }
    // A stage shader of 0 or more overrides the materials; a negative one takes the record's own,
    // or 0 without a record.
    item.stageShader = static_cast<uint16_t>(stageShader >= 0 ? stageShader : (record ? record->stageShader : 0));
    baseVertex += mesh.m_VertexCount;
    startIndex += mesh.m_IndexCount;
  }
  RenderBuffer& buffer = *m_pRenderBuffer;
  // These pointers lead into local vectors and serve just for the CreateBuffer call. They are
  // cleared right after it, before the vectors are moved out or destroyed.
  buffer.vertexData = vertexBlock.data();
  buffer.stride = static_cast<int32_t>(stride);
  buffer.vertexFormat = tangent ? kTangentFvf : static_cast<int32_t>(CBRG_Renderer::kStandardFvf);
  buffer.indexData = indexBlock.data();
  buffer.primitiveType = kTriangleList;
  buffer.flags = kManagedUsage;
  buffer.vertexCount = static_cast<int32_t>(vertexTotal);
  buffer.indexCount = static_cast<int32_t>(indexBlock.size());
  buffer.ownerWords[0] = static_cast<int32_t>(faceTotal);
  const HRESULT result = m_pRenderer->CreateBuffer(m_pRenderBuffer, 1);
  buffer.vertexData = nullptr;
  buffer.indexData = nullptr;
  if (keptIndices != nullptr) *keptIndices = std::move(indexBlock);
  if (keptVertices != nullptr) *keptVertices = std::move(vertexBlock);
  // On failure the buffer and start table go, but the items still hold the deleted buffer. The
  // caller must run UpdateRenderItems, as CreateBuffers does.
  if (result != S_OK) {
    delete m_pRenderBuffer;
    m_pRenderBuffer = nullptr;
    delete[] m_pStartIndices;
    m_pStartIndices = nullptr;
    return E_FAIL;
  }
  m_BuffersCreated = 1;
  return S_OK;
}

// ---- Model: copies and skeleton checks -----------------------------------------------------

HRESULT CBRG_Model::CopyFrom(const CBRG_Model& source, int32_t pool) {
  if (this == &source) return S_OK;
  // Release needs this model's own renderer, counts and records, so it comes before they are
  // overwritten from the source.
  Release();
  m_pRenderer = source.m_pRenderer;
  m_MaterialCount = source.m_MaterialCount;
  m_MeshCount = source.m_MeshCount;
  m_ModelId = source.m_ModelId;
  m_CurrentSet = source.m_CurrentSet;
  m_SetCount = source.m_SetCount;
  m_LodCount = source.m_LodCount;
  m_CurrentLod = 0;
  std::copy(source.m_BoxCentre, source.m_BoxCentre + 3, m_BoxCentre);
  std::copy(source.m_BoxHalf, source.m_BoxHalf + 3, m_BoxHalf);
  m_Boxes.CopyFrom(source.m_Boxes);

  const size_t records = static_cast<size_t>(m_MaterialCount) * static_cast<size_t>(m_SetCount);
  if (records > 0) {
    m_pMaterials = new MaterialRecord[records];
    for (size_t i = 0; i < records; ++i) {
      const MaterialRecord& from = source.m_pMaterials[i];
      MaterialRecord& to = m_pMaterials[i];
      to.stageShader = from.stageShader;
      to.untextured = from.untextured;
      to.colour = from.colour;
      to.textureCount = from.textureCount;
      to.names = from.names != nullptr ? from.names->Clone() : nullptr;
      // Records are stored set after set, so the division gives the set: with 3 materials, record
      // 4 belongs to set 1. Only the current set's textures and shader are taken over; the others
      // keep their names until SetMaterialSet binds them.
      const bool current = m_CurrentSet >= 0 && i / static_cast<size_t>(m_MaterialCount) == static_cast<size_t>(m_CurrentSet);
      if (!current) continue;
      to.textures = from.textures;
      for (int s = 0; s < 8; ++s) {
        if (from.textures.animated[s] != nullptr) {
          // Each copy animates on its own.
          auto* animated = new CBRG_AnimatedTexture();
          animated->CopyFrom(*from.textures.animated[s]);
          to.textures.animated[s] = animated;
          // The plain slot shows the copied animation's own first frame, not the source's.
          to.textures.textures[s] = animated->m_FrameCount > 0 ? animated->m_pFrames[0] : nullptr;
        } else if (from.textures.textures[s] != nullptr) {
          // The copy uses the same texture object, so it has to count as one more user; the user
          // shader below is handled alike.
          ++to.textures.textures[s]->refCount;
        }
      }
      to.userShader = from.userShader;
      if (to.userShader != nullptr) ++to.userShader->m_RefCount;
    }
  }

  if (m_MeshCount > 0) m_pMeshes = new CBRG_Mesh[static_cast<size_t>(m_MeshCount)];
  // With pooling, the meshes are copied without levels and the block below lays the levels out in
  // this model's own pools. Otherwise each mesh duplicates its own.
  const bool pooled = pool && m_LodCount > 0;
  for (int32_t m = 0; m < m_MeshCount; ++m) m_pMeshes[m].CopyFrom(source.m_pMeshes[m], pooled);
  if (pooled) {
    size_t totalIndices = 0;
    size_t totalVertices = 0;
    const size_t entries = static_cast<size_t>(m_LodCount) * m_MeshCount;
    for (int32_t m = 0; m < m_MeshCount; ++m) {
      for (int32_t l = 0; l < source.m_pMeshes[m].m_LodCount; ++l) {
        totalIndices += static_cast<size_t>(source.m_pMeshes[m].m_pLods[l].indexCount);
        totalVertices += static_cast<size_t>(source.m_pMeshes[m].m_pLods[l].vertexCount);
      }
    }
    m_pLodEntryPool = new MeshLodEntry[entries];
    m_pLodIndexPool = totalIndices > 0 ? new uint16_t[totalIndices] : nullptr;
    m_pLodVertexPool = totalVertices > 0 ? new uint16_t[totalVertices] : nullptr;
    uint16_t* indexCursor = m_pLodIndexPool;
    uint16_t* vertexCursor = m_pLodVertexPool;
    for (int32_t m = 0; m < m_MeshCount; ++m) {
      const CBRG_Mesh& from = source.m_pMeshes[m];
      CBRG_Mesh& to = m_pMeshes[m];
      // Each mesh gets a row of m_LodCount entries in the pool. The lists are copied, so the
      // source may be released without harm to this model.
      to.m_pLods = m_pLodEntryPool + static_cast<size_t>(m) * m_LodCount;
      to.m_LodCount = from.m_LodCount;
      to.m_Borrowed = 1;
      for (int32_t l = 0; l < from.m_LodCount; ++l) {
        const MeshLodEntry& level = from.m_pLods[l];
        MeshLodEntry& entry = to.m_pLods[l];
        entry.indexCount = level.indexCount;
        entry.vertexCount = level.vertexCount;
        // For an empty list the entry's pointer is not set and the cursor stays where it is.
        if (level.indexCount > 0) {
          std::copy(level.indices, level.indices + level.indexCount, indexCursor);
          entry.indices = indexCursor;
          indexCursor += level.indexCount;
        }
        if (level.vertexCount > 0) {
          std::copy(level.vertices, level.vertices + level.vertexCount, vertexCursor);
          entry.vertices = vertexCursor;
          vertexCursor += level.vertexCount;
        }
      }
    }
  }
  if (source.m_pSlots != nullptr) {
    m_pSlots = new AttachSlotTable();
    m_pSlots->CopyFrom(*source.m_pSlots);
  }
  // The copied items still name the source's buffer. This points them at this model's state, with
  // no buffer until CreateBuffers is called.
  UpdateRenderItems();
  return S_OK;
}

// Checks each mesh's palette against the skeleton and returns how many were refused. A refused
// mesh stays in the model with its checked flag at 0, and the rest are still examined.
uint32_t CBRG_Model::CheckSkeleton(uint32_t boneCount, CBRG_Log* log) {
  uint32_t refused = 0;
  for (int32_t m = 0; m < m_MeshCount; ++m) {
    CBRG_Mesh& mesh = m_pMeshes[m];
    if (mesh.CheckBones(boneCount)) continue;
    ++refused;
    if (log != nullptr)
      log->Print("WARNING:: Mesh %s names a bone past the skeleton's %u bones, not skinned\n", mesh.m_Name, boneCount);
  }
  return refused;
}
