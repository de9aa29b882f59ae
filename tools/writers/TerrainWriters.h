// Writers of the landscape's terrain files (tests, fuzz seeds, hxdata): the terrain mesh file
// from a readable description, the terrain chunk, the tile-set list, "SHA" shadow files and
// "TLA" layer files.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/world/TerrainTexels.h"
#include "platform/sys/Sys.h"

namespace hx::data {

// Heights over the world plane.
struct TerrainHeights {
  enum Shape { kFlat, kRamp, kHill };
  Shape shape = kFlat;
  float base = 0.0f;     // flat height; ramp height at x = 0; hill foot
  float slope = 0.0f;    // ramp: height per unit of x (and `slopeZ` of z)
  float slopeZ = 0.0f;
  float peak = 0.0f;     // hill: height above the foot at (cx, cz)
  float cx = 0.0f, cz = 0.0f, radius = 10000.0f;
  // Further hills (positive height) and hollows (negative) of the same bell shape, added to any shape.
  struct Bump {
    float cx, cz, radius, height;
  };
  std::vector<Bump> bumps;
  float At(float x, float z) const {
    float h = base;
    switch (shape) {
      case kRamp: h = base + slope * x + slopeZ * z; break;
      case kHill: h = base + Bell(x, z, cx, cz, radius, peak); break;
      default: break;
    }
    for (const Bump& b : bumps) h += Bell(x, z, b.cx, b.cz, b.radius, b.height);
    return h;
  }
  static float Bell(float x, float z, float cx, float cz, float radius, float height) {
    const float d2 = ((x - cx) * (x - cx) + (z - cz) * (z - cz)) / (radius * radius);
    return height * std::exp(-d2);
  }
};

struct TerrainLayerRecord {
  std::string name;
  float scale = 1.0f;
};

struct TerrainMeshDesc {
  int32_t n = 24;              // patches per side, a multiple of 12
  uint32_t version = 100;      // 101: layered
  TerrainHeights heights;
  // Per patch (index row x n + column); missing entries are 0 (layers: 0xFF end).
  std::vector<uint16_t> tiles;
  std::vector<uint16_t> rotations;
  std::vector<uint32_t> flags;
  std::vector<std::array<uint8_t, 4>> layers;
  float extents[3] = {1200.0f, 7680.0f, 1200.0f};
  // Tiled tail.
  bool writeColourMap = true;
  std::string colourMap;
  bool writeColourScale = true;
  float colourScale = 1.0f;
  // Layered tail.
  std::vector<TerrainLayerRecord> layerRecords;
  int64_t layerCountOverride = -1;
  int64_t nOverride = -1;      // the n word written (bad-input cases)
  int64_t truncateTo = -1;     // cut the file to this many bytes
};

inline float TerrainOrigin(int32_t n) { return -static_cast<float>(n / 12) * 24000.0f * 0.5f; }

// World position of vertex (i east, j south) of patch (column, row).
inline void TerrainVertexPosition(int32_t n, int32_t column, int32_t row, int i, int j, float* x, float* z) {
  float origin = TerrainOrigin(n);
  *x = origin + static_cast<float>(column) * 2000.0f + static_cast<float>(i) * 200.0f;
  *z = origin + static_cast<float>(n - row) * 2000.0f - static_cast<float>(j) * 200.0f;
}

inline std::vector<uint8_t> WriteTerrainMesh(const TerrainMeshDesc& d) {
  platform::ByteWriter w;
  const int32_t n = d.n;
  const int32_t blocksPerSide = n / 12;
  w.U32(0);
  w.U32(d.version);
  w.U32(0);
  w.I32(d.nOverride >= 0 ? static_cast<int32_t>(d.nOverride) : n);
  for (int32_t b = 0; b < blocksPerSide * blocksPerSide; ++b) {
    int32_t blockRow = b / blocksPerSide, blockColumn = b % blocksPerSide;
    for (int32_t k = 0; k < 144; ++k) {
      int32_t row = blockRow * 12 + k / 12, column = blockColumn * 12 + k % 12;
      for (int j = 0; j < 11; ++j) {
        for (int i = 0; i < 11; ++i) {
          float x = 0.0f, z = 0.0f;
          TerrainVertexPosition(n, column, row, i, j, &x, &z);
          w.F32(x);
          w.F32(d.heights.At(x, z));
          w.F32(z);
          w.F32(0.0f);
          w.F32(1.0f);
          w.F32(0.0f);
        }
      }
    }
  }
  auto at = [](const auto& list, size_t index, auto fallback) { return index < list.size() ? list[index] : fallback; };
  for (int32_t p = 0; p < n * n; ++p) {
    auto index = static_cast<size_t>(p);
    if (d.version == 101) {
      std::array<uint8_t, 4> layers = at(d.layers, index, std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF});
      for (uint8_t l : layers) w.U8(l);
    } else {
      w.U16(at(d.rotations, index, uint16_t{0}));
      w.U16(at(d.tiles, index, uint16_t{0}));
    }
    w.U32(at(d.flags, index, 0u));
    for (float e : d.extents) w.F32(e);
  }
  if (d.version == 101) {
    w.U32(d.layerCountOverride >= 0 ? static_cast<uint32_t>(d.layerCountOverride)
                                    : static_cast<uint32_t>(d.layerRecords.size()));
    for (const TerrainLayerRecord& layer : d.layerRecords) {
      w.FixedString(layer.name.c_str(), 256);
      w.F32(layer.scale);
    }
  } else if (d.writeColourMap) {
    w.FixedString(d.colourMap.c_str(), 256);
    if (d.writeColourScale) w.F32(d.colourScale);
  }
  std::vector<uint8_t> bytes = w.TakeVector();
  if (d.truncateTo >= 0 && static_cast<size_t>(d.truncateTo) < bytes.size()) bytes.resize(static_cast<size_t>(d.truncateTo));
  return bytes;
}

// Scene chunk 1: mesh file name and tile-set list name, 256 bytes each.
inline std::vector<uint8_t> WriteTerrainChunk(const std::string& mesh, const std::string& tileSet) {
  platform::ByteWriter w;
  w.FixedString(mesh.c_str(), 256);
  w.FixedString(tileSet.c_str(), 256);
  return w.TakeVector();
}

struct TileSetEntry {
  std::string name;
  int values[4] = {0, 0, 0, 0};
};

inline std::string WriteTileSetList(const std::vector<TileSetEntry>& entries) {
  std::string text = "// tile set\r\n";
  for (const TileSetEntry& e : entries) {
    text += e.name;
    for (int v : e.values) text += " " + std::to_string(v);
    text += "\r\n";
  }
  return text;
}

// "SHA": 512 x 512 texels of 16 bits per group; texel(group, x, y).
struct ShadowFileDesc {
  std::string magic = "BTSH";
  uint32_t version = 100;
  uint32_t groupsPerSide = 2;
  uint32_t texelSize = 2;
  std::function<uint16_t(uint32_t group, uint32_t x, uint32_t y)> texel = [](uint32_t, uint32_t, uint32_t) {
    return uint16_t{0xFFFF};
  };
  int64_t groups = -1;  // groups written (default all)
};

inline std::vector<uint8_t> WriteShadowFile(const ShadowFileDesc& d) {
  platform::ByteWriter w;
  w.Bytes(d.magic.data(), std::min<size_t>(4, d.magic.size()));
  w.Zeros(4 - std::min<size_t>(4, d.magic.size()));
  w.U32(d.version);
  w.U32(d.groupsPerSide);
  w.U32(d.texelSize);
  uint32_t groups = d.groups >= 0 ? static_cast<uint32_t>(d.groups) : d.groupsPerSide * d.groupsPerSide;
  for (uint32_t g = 0; g < groups; ++g) {
    for (uint32_t y = 0; y < 512; ++y) {
      for (uint32_t x = 0; x < 512; ++x) w.U16(d.texel(g, x, y));
    }
  }
  return w.TakeVector();
}

// "TLA": 256 x 256 words of four 4-bit weights per group; word(group, x, y).
struct LayerFileDesc {
  std::string magic = "BTLA";
  uint32_t version = 100;
  uint32_t groupsPerSide = 2;
  std::function<uint16_t(uint32_t group, uint32_t x, uint32_t y)> word = [](uint32_t, uint32_t, uint32_t) {
    return uint16_t{0x000F};
  };
  int64_t groups = -1;
};

inline std::vector<uint8_t> WriteLayerFile(const LayerFileDesc& d) {
  platform::ByteWriter w;
  w.Bytes(d.magic.data(), std::min<size_t>(4, d.magic.size()));
  w.Zeros(4 - std::min<size_t>(4, d.magic.size()));
  w.U32(d.version);
  w.U32(d.groupsPerSide);
  w.U32(0);
  uint32_t groups = d.groups >= 0 ? static_cast<uint32_t>(d.groups) : d.groupsPerSide * d.groupsPerSide;
  for (uint32_t g = 0; g < groups; ++g) {
    for (uint32_t y = 0; y < 256; ++y) {
      for (uint32_t x = 0; x < 256; ++x) w.U16(d.word(g, x, y));
    }
  }
  return w.TakeVector();
}

// The layer file of `mesh`: each group's words are `weights` at the texel's centre in the world
// (x east, z north; the texel rows run south from the group's north edge).
inline std::vector<uint8_t> WriteLayerFileOver(const TerrainMeshDesc& mesh, const std::function<uint16_t(float x, float z)>& weights) {
  constexpr float kGroupSize = 24000.0f;
  const float origin = TerrainOrigin(mesh.n);
  const auto perSide = static_cast<uint32_t>(mesh.n / 12);
  LayerFileDesc layers;
  layers.groupsPerSide = perSide;
  layers.word = [&weights, origin, perSide](uint32_t group, uint32_t x, uint32_t y) {
    const float wx = origin + static_cast<float>(group % perSide) * kGroupSize + (static_cast<float>(x) + 0.5f) * kGroupSize / 256.0f;
    const float wz = origin + static_cast<float>(perSide - group / perSide) * kGroupSize -
                     (static_cast<float>(y) + 0.5f) * kGroupSize / 256.0f;
    return weights(wx, wz);
  };
  return WriteLayerFile(layers);
}

// Lists on each patch of `mesh` the layers its drawing shows from `layerFile` (written by
// WriteLayerFile): the first layer, the ground under the rest, and after it in record order
// each other layer that weighs on a texel the patch samples.
inline void ListWeightedLayers(TerrainMeshDesc* mesh, const std::vector<uint8_t>& layerFile) {
  const int32_t n = mesh->n, perSide = n / 12;
  const auto records = static_cast<int>(std::min<size_t>(mesh->layerRecords.size(), 4));
  mesh->layers.assign(static_cast<size_t>(n) * static_cast<size_t>(n), std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF});
  for (int32_t row = 0; row < n; ++row) {
    for (int32_t column = 0; column < n; ++column) {
      const auto group = static_cast<size_t>(column / 12 + row / 12 * perSide);
      uint16_t any = 0;
      terrain::ForEachPatchTexel(column % 12, row % 12, [&](int x, int y) {
        const size_t at = 16 + 2 * ((group * 256 + static_cast<size_t>(y)) * 256 + static_cast<size_t>(x));
        if (at + 1 < layerFile.size()) any = static_cast<uint16_t>(any | layerFile[at] | layerFile[at + 1] << 8);
      });
      std::array<uint8_t, 4>& list = mesh->layers[static_cast<size_t>(row * n + column)];
      size_t k = 0;
      for (int layer = 0; layer < records; ++layer)
        if (layer == 0 || (any >> (4 * layer) & 0xF) != 0) list[k++] = static_cast<uint8_t>(layer);
    }
  }
}

}  // namespace hx::data
