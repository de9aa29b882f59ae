// Landscape scene: patch grid and lookups, the terrain height, loading of the scene file and
// the terrain mesh file, tile textures, colour map, filing of objects into patches, unload.
#include "engine/world/LandscapeScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "foundation/FileSystem.h"
#include "renderer/ImageFiles.h"
#include "renderer/Renderer.h"

using namespace terrain;
using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

TerrainPatch::~TerrainPatch() = default;

CBRG_LandscapeScene::CBRG_LandscapeScene() {
  m_Resident.SetOwns(false);
  m_Free.SetOwns(false);
}

// The owner unloads first; by now the host and renderer may be gone, so only the scene's own
// memory and files are let go.
CBRG_LandscapeScene::~CBRG_LandscapeScene() {
  m_pHost = nullptr;
  m_pRenderer = nullptr;
  CBRG_LandscapeScene::Unload();
  m_Resident.Clear();
  m_Free.Clear();
  FreeSpareVertices();
}

void CBRG_LandscapeScene::InitGrid(int32_t n) {
  FreeGrid();
  m_N = n;
  m_PatchCount = n * n;
  m_BlocksPerSide = n / kPatchesPerBlockSide;
  m_BlockCount = m_BlocksPerSide * m_BlocksPerSide;
  m_Extent = static_cast<float>(n) * kPatchSide;
  m_ExtentScaled = m_Extent * 0.02f;
  float half = -static_cast<float>(m_BlocksPerSide) * kBlockSide * 0.5f;
  m_Origin = CBRG_Vector3{half, 0.0f, half};
  m_CullExtents = CBRG_Vector3{1000.0f * 1.2f, 10000.0f, 1000.0f * 1.2f};
  m_pPatches = new TerrainPatch[static_cast<size_t>(m_PatchCount)];
  m_pBlocks = new TerrainBlock[static_cast<size_t>(m_BlockCount)];
  for (int32_t row = 0; row < n; ++row) {
    for (int32_t column = 0; column < n; ++column) {
      TerrainPatch& patch = m_pPatches[row * n + column];
      patch.item.primitiveType = 4;  // triangle list
      patch.item.vertexCount = kVertsPerPatch;
      patch.item.vertexFormat = kVertexFormat;
      patch.item.stride = kVertexStride;
      patch.centre = CBRG_Vector3{(static_cast<float>(column) + 0.5f) * kPatchSide + m_Origin.x, 128.0f,
                                  (static_cast<float>(n - 1 - row) + 0.5f) * kPatchSide + m_Origin.z};
      patch.extents = CBRG_Vector3{1000.0f * 1.2f, 6400.0f * 1.2f, 1000.0f * 1.2f};
      int32_t blockRow = row / kPatchesPerBlockSide;
      int32_t blockColumn = column / kPatchesPerBlockSide;
      patch.block = blockRow * m_BlocksPerSide + blockColumn;
    }
  }
  for (int32_t b = 0; b < m_BlockCount; ++b) {
    int32_t blockRow = b / m_BlocksPerSide;
    int32_t blockColumn = b % m_BlocksPerSide;
    m_pBlocks[b].firstPatch = blockRow * kPatchesPerBlockSide * n + blockColumn * kPatchesPerBlockSide;
  }
}

void CBRG_LandscapeScene::FreeGrid() {
  m_VisiblePatches.m_Count = 0;
  delete[] m_pPatches;
  delete[] m_pBlocks;
  m_pPatches = nullptr;
  m_pBlocks = nullptr;
  m_N = m_PatchCount = m_BlocksPerSide = m_BlockCount = 0;
  m_Extent = m_ExtentScaled = 0.0f;
}

namespace {

int32_t Clamp(float value, int32_t count) {
  if (!(value >= 0.0f)) return 0;  // negative or NaN
  if (value >= static_cast<float>(count)) return count - 1;
  auto i = static_cast<int32_t>(value);
  return i < count ? i : count - 1;
}

}  // namespace

void CBRG_LandscapeScene::PatchAt(const CBRG_Vector3& position, int32_t* column, int32_t* row) const {
  if (m_N <= 0) {
    *column = *row = 0;
    return;
  }
  *column = Clamp(std::floor((position.x - m_Origin.x) / kPatchSide), m_N);
  int32_t r = Clamp(std::floor((position.z - m_Origin.z) / kPatchSide), m_N);
  *row = m_N - 1 - r;
}

void CBRG_LandscapeScene::BlockAt(const CBRG_Vector3& position, int32_t* column, int32_t* row) const {
  if (m_BlocksPerSide <= 0) {
    *column = *row = 0;
    return;
  }
  *column = Clamp(std::floor((position.x - m_Origin.x) / kBlockSide), m_BlocksPerSide);
  int32_t r = Clamp(std::floor((position.z - m_Origin.z) / kBlockSide), m_BlocksPerSide);
  *row = m_BlocksPerSide - 1 - r;
}

TerrainPatch* CBRG_LandscapeScene::GetPatch(const CBRG_Vector3& position) {
  if (m_pPatches == nullptr) return nullptr;
  int32_t column = 0;
  int32_t row = 0;
  PatchAt(position, &column, &row);
  return &m_pPatches[row * m_N + column];
}

float CBRG_LandscapeScene::GetHeight(float x, float z, int32_t* patchIndex) const {
  float u = (x - m_Origin.x) / kPatchSide;
  float v = (m_Extent - z + m_Origin.z) / kPatchSide;
  float fu = std::floor(u);
  float fv = std::floor(v);
  if (m_pPatches == nullptr || !(fu >= 0.0f && fu < static_cast<float>(m_N)) ||
      !(fv >= 0.0f && fv < static_cast<float>(m_N))) {
    if (patchIndex != nullptr) *patchIndex = -1;
    return -1000.0f;
  }
  auto column = static_cast<int32_t>(fu);
  auto row = static_cast<int32_t>(fv);
  int32_t index = row * m_N + column;
  if (patchIndex != nullptr) *patchIndex = index;
  float fx = (u - fu) * static_cast<float>(kCellsPerSide);
  float fz = (v - fv) * static_cast<float>(kCellsPerSide);
  // Cell clamped to 9 so that vertex i + 1 stays inside the patch.
  int32_t i = std::min(static_cast<int32_t>(std::floor(fx)), kCellsPerSide - 1);
  int32_t j = std::min(static_cast<int32_t>(std::floor(fz)), kCellsPerSide - 1);
  fx -= static_cast<float>(i);
  fz -= static_cast<float>(j);
  const TerrainVertex* vertices = m_pPatches[index].vertices;
  if (vertices == nullptr) return 0.0f;
  auto h = [vertices](int32_t ci, int32_t rj) { return vertices[rj * kVertsPerSide + ci].y; };
  float h00 = h(i, j), h10 = h(i + 1, j), h01 = h(i, j + 1), h11 = h(i + 1, j + 1);
  if (((i + j) & 1) != 0) {
    if (fx < fz) return h00 + (h01 - h00) * fz + (h11 - h01) * fx;
    return h00 + (h10 - h00) * fx + (h11 - h10) * fz;
  }
  if (fx + fz < 1.0f) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
  return h01 + h10 - h11 + (h11 - h01) * fx + (h11 - h10) * fz;
}

namespace {

// The path with its extension (after the last dot of the file name) replaced, or appended.
std::string WithExtension(const char* path, const char* extension) {
  std::string text(path);
  size_t slash = text.find_last_of("/\\:");
  size_t dot = text.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return text + "." + extension;
  return text.substr(0, dot + 1) + extension;
}

}  // namespace

HRESULT CBRG_LandscapeScene::Load(const char* name, const uint8_t* data, uint32_t size) {
  m_LoadStep = 0;
  m_LoadSteps = kLoadSteps;
  RenderFadeOut();
  Log("Loading scene file...\n");
  if (name != nullptr && name[0] != '\0') platform::StrCopy(m_Name, sizeof(m_Name), name);
  SceneHeader header;
  if (platform::Failed(ReadHeader(data, size, &header))) return E_FAIL;
  if (header.version < 7) {
    Log("ERROR::Scene Version is %d, Any Landscape Scene below Version 7 is not supported!\n",
        static_cast<int32_t>(header.version));
    return E_FAIL;
  }
  if (header.kind != 0) {
    Log("ERROR::Loading a landscape using portal system!\n");
    return E_FAIL;
  }
  m_Version = header.version;
  m_Kind = static_cast<int32_t>(header.kind);
  if (platform::Failed(WalkChunks(data, size, header.version))) return E_FAIL;

  CBRG_FileSystem* files = m_pRenderer != nullptr ? m_pRenderer->FileSystem() : nullptr;
  char resolved[512];
  if (name == nullptr || name[0] == '\0' || files == nullptr) {
    m_ShadowsOff = 1;
  } else {
    std::string shadow = WithExtension(name, "SHA");
    uint32_t found = 0;
    if (platform::Failed(files->FindFile(shadow.c_str(), resolved, sizeof(resolved), &found))) {
      Log("ERROR::Error cannot find terrain shadow file\n");
      m_ShadowsOff = 1;
    } else if (platform::Failed(OpenShadowFile(resolved))) {
      m_ShadowsOff = 1;
    }
  }
  // The layer file lies beside the resolved terrain mesh file, as "TLA" or, named after its
  // format, "HCTLA".
  if (m_Layered != 0 && name != nullptr && name[0] != '\0' && files != nullptr && m_MeshPath[0] != '\0') {
    bool located = false;
    for (const char* extension : {"TLA", "HCTLA"}) {
      const std::string layer = WithExtension(m_MeshPath, extension);
      uint32_t found = 0;
      located = platform::Succeeded(files->FindFile(layer.c_str(), resolved, sizeof(resolved), &found));
      if (located) break;
    }
    if (!located) {
      Log("ERROR::Error cannot find terrain layer file\n");
    } else {
      OpenLayerFile(resolved);
    }
  }
  PlaceObjects();
  RestoreDeviceObjects();
  m_Loaded = 1;
  return S_OK;
}

HRESULT CBRG_LandscapeScene::ReadChunk(int32_t id, const uint8_t* payload, uint32_t size, uint32_t version) {
  if (id == kChunkTerrain) {
    ++m_LoadStep;
    return ReadTerrainChunk(payload, size);
  }
  return ReadBaseChunk(id, payload, size, version);
}

HRESULT CBRG_LandscapeScene::ReadTerrainChunk(const uint8_t* payload, uint32_t size) {
  if (size != 512) {
    Log("ERROR::Terrain chunk size %u is not 512\n", size);
    return E_FAIL;
  }
  Progress("Loading Terrain", 0.0f);
  Log("Reading Terrain Chunk...\n");
  char meshName[256];
  char tileSetName[256];
  platform::ByteReader reader(payload, size);
  reader.FixedString(meshName, sizeof(meshName), 256);
  reader.FixedString(tileSetName, sizeof(tileSetName), 256);
  if (meshName[0] == '\0') {
    Log("ERROR::Terrain File Name is NULL\n");
    return E_FAIL;
  }
  if (tileSetName[0] == '\0') Log("WARNING::Terrain Tile Set name is NULL\n");
  uint32_t startMs = platform::GetTickCount();
  CBRG_FileSystem* files = m_pRenderer != nullptr ? m_pRenderer->FileSystem() : nullptr;
  char resolved[512];
  uint32_t found = 0;
  if (files == nullptr || platform::Failed(files->FindFile(meshName, resolved, sizeof(resolved), &found))) {
    Log("ERROR::Error cannot find terrain file\n");
    return E_FAIL;
  }
  Log("\tReading Terrain mesh file...\n");
  if (platform::Failed(ReadTerrainMesh(resolved))) {
    Log("ERROR::Error loading Terrain file\n");
    return E_FAIL;
  }
  Log("\tDone reading terrain mesh file...\n");
  Log("\tLoading terrain texture list file...\n");
  if (tileSetName[0] != '\0') {
    ReleaseTileTextures();
    if (platform::Failed(m_TileSets.Load(tileSetName, files))) {
      Log("ERROR::Error loading texture tileset list\n");
      return E_FAIL;
    }
    Log("\tLoading terrain textures...\n");
    LoadTileTextures(0);
  }
  Log("\tCreating sky...\n");
  if (platform::Failed(CreateSky())) {
    Log("Error:: Creating Sky...\n");
    return E_FAIL;
  }
  Progress("Loading Terrain", 100.0f);
  Log("Finish Reading terrrain Chunk! (%f)\n", static_cast<double>(platform::GetTickCount() - startMs) / 1000.0);
  return S_OK;
}

HRESULT CBRG_LandscapeScene::ReadTerrainMesh(const char* path) {
  // Only the terrain goes: lights, boxes and objects of chunks read before stay.
  ReleaseBuffers();
  ReleaseShaders();
  ReleaseTileTextures();
  ReleaseLayerTextures();
  CloseFiles();
  FreeSlots();
  FreeGrid();
  m_Layered = 0;
  m_pMeshFile = platform::OpenFile(path, "rb");
  if (m_pMeshFile == nullptr) return E_FAIL;
  platform::StrCopy(m_MeshPath, sizeof(m_MeshPath), path);
  uint8_t header[kFileHeaderSize];
  if (std::fread(header, 1, sizeof(header), m_pMeshFile) != sizeof(header)) return E_FAIL;
  uint32_t version = platform::LoadU32LE(header + 4);
  auto n = static_cast<int32_t>(platform::LoadU32LE(header + 12));
  // n must be a positive multiple of 12 whose blocks and patch table the file holds.
  if (std::fseek(m_pMeshFile, 0, SEEK_END) != 0) return E_FAIL;
  long fileSize = std::ftell(m_pMeshFile);
  if (n <= 0 || n % kPatchesPerBlockSide != 0 || fileSize < 0) return E_FAIL;
  uint64_t blocks = static_cast<uint64_t>(n / kPatchesPerBlockSide) * static_cast<uint64_t>(n / kPatchesPerBlockSide);
  uint64_t need = kFileHeaderSize + blocks * kFileBlockSize + static_cast<uint64_t>(n) * static_cast<uint64_t>(n) * kPatchEntrySize;
  if (need > static_cast<uint64_t>(fileSize)) return E_FAIL;
  m_Layered = version == kLayeredVersion ? 1 : 0;
  InitGrid(n);
  if (!m_pReadBuffer) m_pReadBuffer.reset(new uint8_t[kFileBlockSize]);
  // A tier chosen before the terrain was known holds at most its blocks.
  if (m_WideStreaming != 0 && m_SlotCount > m_BlockCount) m_SlotCount = m_BlockCount;
  MakeSlots(m_SlotCount);
  AllocateGroupVertices();

  uint64_t tableAt = kFileHeaderSize + blocks * kFileBlockSize;
  if (std::fseek(m_pMeshFile, static_cast<long>(tableAt), SEEK_SET) == 0) {
    std::vector<uint8_t> table(static_cast<size_t>(m_PatchCount) * kPatchEntrySize);
    if (std::fread(table.data(), 1, table.size(), m_pMeshFile) != table.size()) return E_FAIL;
    platform::ByteReader entries(table.data(), table.size());
    for (int32_t p = 0; p < m_PatchCount; ++p) {
      TerrainPatch& patch = m_pPatches[p];
      if (m_Layered != 0) {
        for (uint8_t& layer : patch.layers) layer = entries.U8();
      } else {
        patch.rotation = entries.U16();
        patch.tile = entries.U16();
      }
      patch.flags = entries.U32();
      patch.extents = CBRG_Vector3{entries.F32(), entries.F32(), entries.F32()};
    }
    if (m_Layered == 0) {
      char name[257] = {};
      if (std::fread(name, 1, 256, m_pMeshFile) != 256) {
        SetColourMap(nullptr);
        m_ColourMapName[0] = '\0';
      } else {
        SetColourMap(name);
        float scale = 1.0f;
        uint8_t word[4];
        if (std::fread(word, 1, 4, m_pMeshFile) == 4) std::memcpy(&scale, word, 4);
        m_ColourScale = scale;
      }
    } else {
      for (TerrainLayer& layer : m_Layers) layer = TerrainLayer{};
      uint8_t word[4];
      if (std::fread(word, 1, 4, m_pMeshFile) == 4) {
        uint32_t count = platform::LoadU32LE(word);
        // Four records are kept; further ones are read past.
        for (uint32_t i = 0; i < count && i < 4; ++i) {
          uint8_t record[260];
          if (std::fread(record, 1, sizeof(record), m_pMeshFile) != sizeof(record)) break;
          platform::StrCopy(m_Layers[i].name, sizeof(m_Layers[i].name),
                            std::string(reinterpret_cast<char*>(record), strnlen(reinterpret_cast<char*>(record), 256)).c_str());
          std::memcpy(&m_Layers[i].scale, record + 256, 4);
        }
        AcquireLayerTextures();
      }
    }
  }
  LoadShaders();
  RenderFadeOut();
  return S_OK;
}

HRESULT CBRG_LandscapeScene::LoadTileTextures(int32_t all) {
  ReleaseTileTextures();
  uint32_t count = m_TileSets.Count();
  if (count == 0 || m_pRenderer == nullptr) return S_OK;
  if (all == 0 && m_Layered != 0) return S_OK;
  m_TileTextures.assign(count, nullptr);
  CBRG_TextureManager& textures = m_pRenderer->TextureManager();
  auto load = [&](uint32_t index) {
    if (m_TileTextures[index] == nullptr) m_TileTextures[index] = textures.FindOrLoad(m_TileSets.Entry(index).name, 5, 255, 0, 0);
  };
  if (all != 0) {
    for (uint32_t i = 0; i < count; ++i) load(i);
    return S_OK;
  }
  for (int32_t p = 0; p < m_PatchCount; ++p) {
    TerrainPatch& patch = m_pPatches[p];
    if (patch.tile >= count) patch.tile = 0;
    load(patch.tile);
  }
  return S_OK;
}

void CBRG_LandscapeScene::ReleaseTileTextures() {
  if (m_pRenderer != nullptr) {
    for (TextureRecord* texture : m_TileTextures) {
      if (texture != nullptr) m_pRenderer->TextureManager().Release(texture);
    }
  }
  m_TileTextures.clear();
  ReleaseAllBlocks();
}

HRESULT CBRG_LandscapeScene::SetColourMap(const char* name) {
  if (m_pColourMap != nullptr && m_pRenderer != nullptr) m_pRenderer->TextureManager().Release(m_pColourMap);
  m_pColourMap = nullptr;
  if (name == nullptr || name[0] == '\0' || m_pRenderer == nullptr) {
    m_ColourMapName[0] = '\0';
    return S_OK;
  }
  platform::StrCopy(m_ColourMapName, sizeof(m_ColourMapName), std::string(name, strnlen(name, 255)).c_str());
  m_pColourMap = m_pRenderer->TextureManager().FindOrLoad(m_ColourMapName, 7, 255, 0, 0);
  if (m_pColourMap == nullptr) return E_FAIL;
  if (m_pColourMap->texture == nullptr ||
      platform::Failed(FadeMipLevels(static_cast<platform::gfx::Texture*>(m_pColourMap->texture), m_pColourMap->width,
                                     m_pColourMap->height, m_pColourMap->mipLevels, 0xFFFFFFFFu))) {
    return E_FAIL;
  }
  return S_OK;
}

void CBRG_LandscapeScene::CloseFiles() {
  for (FILE** file : {&m_pMeshFile, &m_pShadowFile, &m_pLayerFile}) {
    if (*file != nullptr) std::fclose(*file);
    *file = nullptr;
  }
}

void CBRG_LandscapeScene::Unload() {
  ReleaseBuffers();
  ReleaseShaders();
  ReleaseTileTextures();
  ReleaseLayerTextures();
  for (CBRG_TextureBlockCache& cache : m_LayerCaches) cache.Clear();
  m_ShadowCache.Clear();
  SetColourMap(nullptr);
  m_TileSets.Free();
  CloseFiles();
  m_MeshPath[0] = '\0';
  FreeSlots();
  FreeGrid();
  for (TerrainLayer& layer : m_Layers) layer = TerrainLayer{};
  m_Layered = 0;
  m_ColourScale = 1.0f;
  m_VisiblePatches.m_Count = 0;
  CBRG_Scene::Unload();
}

// ---- Filing

void CBRG_LandscapeScene::PatchRange(float x0, float z0, float x1, float z1, int32_t range[4]) const {
  int32_t column = 0, row = 0;
  PatchAt(CBRG_Vector3{x0, 0.0f, z1}, &column, &row);  // north-west corner
  range[0] = column;
  range[2] = row;
  PatchAt(CBRG_Vector3{x1, 0.0f, z0}, &column, &row);  // south-east corner
  range[1] = column;
  range[3] = row;
}

namespace {

template <class Visit>
void ForRange(const int32_t range[4], int32_t n, Visit visit) {
  for (int32_t row = range[2]; row <= range[3]; ++row) {
    for (int32_t column = range[0]; column <= range[1]; ++column) visit(row * n + column, column, row);
  }
}

bool InRange(const int32_t range[4], int32_t column, int32_t row) {
  return column >= range[0] && column <= range[1] && row >= range[2] && row <= range[3];
}

void RemoveFrom(CBRG_PtrList& list, void* data) {
  for (PoolNode* node = list.First(); node != nullptr; node = node->next) {
    if (node->data == data) {
      list.Remove(node);
      return;
    }
  }
}

}  // namespace

void CBRG_LandscapeScene::AddLight(SceneLight* light) {
  if (m_pPatches == nullptr || light == nullptr) return;
  int32_t range[4];
  const CBRG_Vector3& p = light->m_Position;
  PatchRange(p.x - light->m_Range, p.z - light->m_Range, p.x + light->m_Range, p.z + light->m_Range, range);
  ForRange(range, m_N, [&](int32_t index, int32_t, int32_t) { m_pPatches[index].lights.PushBack(light); });
}

void CBRG_LandscapeScene::AddObject(CBRG_SceneNode* node) {
  if (m_pPatches == nullptr || node == nullptr) return;
  int32_t range[4];
  const CBRG_Vector3& c = node->m_Centre;
  PatchRange(c.x - node->m_Radius, c.z - node->m_Radius, c.x + node->m_Radius, c.z + node->m_Radius, range);
  ForRange(range, m_N, [&](int32_t index, int32_t, int32_t) { m_pPatches[index].nodes.PushFront(node); });
  for (int i = 0; i < 4; ++i) node->m_Cells[i] = range[i];
}

void CBRG_LandscapeScene::RemoveObject(CBRG_SceneNode* node) {
  if (m_pPatches == nullptr || node == nullptr) return;
  int32_t range[4];
  if (node->m_Cells[0] != -1) {
    for (int i = 0; i < 4; ++i) range[i] = std::clamp(node->m_Cells[i], 0, m_N - 1);
  } else {
    const CBRG_Vector3& c = node->m_Centre;
    float r = node->m_Radius + 200.0f;
    PatchRange(c.x - r, c.z - r, c.x + r, c.z + r, range);
  }
  ForRange(range, m_N, [&](int32_t index, int32_t, int32_t) { RemoveFrom(m_pPatches[index].nodes, node); });
  for (int i = 0; i < 4; ++i) node->m_Cells[i] = -1;
}

void CBRG_LandscapeScene::MoveObject(CBRG_SceneNode* node, const CBRG_Vector3& centre) {
  if (m_pPatches == nullptr || node == nullptr) return;
  int32_t old[4];
  if (node->m_Cells[0] != -1) {
    for (int i = 0; i < 4; ++i) old[i] = std::clamp(node->m_Cells[i], 0, m_N - 1);
  } else {
    const CBRG_Vector3& c = node->m_Centre;
    float r = node->m_Radius + 20.0f;
    PatchRange(c.x - r, c.z - r, c.x + r, c.z + r, old);
  }
  int32_t now[4];
  float r = node->m_Radius;
  PatchRange(centre.x - r, centre.z - r, centre.x + r, centre.z + r, now);
  if (std::equal(old, old + 4, now)) return;
  ForRange(old, m_N, [&](int32_t index, int32_t column, int32_t row) {
    if (!InRange(now, column, row)) RemoveFrom(m_pPatches[index].nodes, node);
  });
  ForRange(now, m_N, [&](int32_t index, int32_t column, int32_t row) {
    if (!InRange(old, column, row)) m_pPatches[index].nodes.PushFront(node);
  });
  for (int i = 0; i < 4; ++i) node->m_Cells[i] = now[i];
}

void CBRG_LandscapeScene::AddBillboard(CBRG_BillboardNode* billboard) {
  if (m_pPatches == nullptr || billboard == nullptr) return;
  int32_t range[4];
  const CBRG_Vector3& c = billboard->m_Centre;
  float r = billboard->m_Radius;
  PatchRange(c.x - r, c.z - r, c.x + r, c.z + r, range);
  ForRange(range, m_N, [&](int32_t index, int32_t, int32_t) { m_pPatches[index].billboards.PushBack(billboard); });
}

void CBRG_LandscapeScene::AddSound(SceneSound* sound) {
  if (m_pPatches == nullptr || sound == nullptr) return;
  GetPatch(sound->position)->sounds.PushBack(sound);
}

void CBRG_LandscapeScene::AddEvent(SceneEventObject* event) {
  if (m_pPatches == nullptr || event == nullptr) return;
  GetPatch(event->position)->events.PushBack(event);
}

void CBRG_LandscapeScene::AddCollider(SceneBox* box) {
  if (m_pPatches == nullptr || box == nullptr) return;
  float radius = std::max({box->half.x, box->half.y, box->half.z}) * 1.7f;
  CBRG_Vector3 c = box->world.GetRow(3);
  PatchRange(c.x - radius, c.z - radius, c.x + radius, c.z + radius, box->grid);
  ForRange(box->grid, m_N, [&](int32_t index, int32_t, int32_t) { m_pPatches[index].colliders.PushBack(box); });
}

void CBRG_LandscapeScene::RemoveCollider(SceneBox* box) {
  if (m_pPatches == nullptr || box == nullptr) return;
  int32_t range[4];
  if (box->grid[0] != -1) {
    for (int i = 0; i < 4; ++i) range[i] = std::clamp(box->grid[i], 0, m_N - 1);
  } else {
    float radius = std::max({box->half.x, box->half.y, box->half.z});
    CBRG_Vector3 c = box->world.GetRow(3);
    PatchRange(c.x - radius, c.z - radius, c.x + radius, c.z + radius, range);
  }
  ForRange(range, m_N, [&](int32_t index, int32_t, int32_t) { RemoveFrom(m_pPatches[index].colliders, box); });
  box->grid[0] = -1;
}
