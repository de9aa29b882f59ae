// Landscape scene: patch grid, lookups and the terrain height.
#include "engine/world/LandscapeScene.h"

#include <algorithm>
#include <cmath>

using namespace terrain;

TerrainPatch::~TerrainPatch() = default;

CBRG_LandscapeScene::~CBRG_LandscapeScene() { FreeGrid(); }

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
