#include "tools/hxdemo/World.h"

#include "tools/writers/TerrainWriters.h"
#include "tools/writers/WorldWriters.h"

#include <algorithm>
#include <cmath>

namespace hx::demo {

namespace {

std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The terrain's baked shadows: each group's 512 x 512 texels (x east, y south from the group's
// north edge) lit by a low sun from the south-west; slopes turned from it are darker. Shaded in
// blocks of 4 x 4 texels (100 units), finer than the terrain's 200-unit grid.
std::vector<uint8_t> TerrainShadows(const data::TerrainMeshDesc& mesh) {
  constexpr float kGroupSize = 24000.0f, kStep = 50.0f;
  constexpr uint32_t kBlock = 4, kBlocks = 512 / kBlock;
  const float sun[3] = {-0.55f, 0.6f, -0.58f};
  const float flat = sun[1] / std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  const float origin = data::TerrainOrigin(mesh.n);
  const uint32_t perSide = static_cast<uint32_t>(mesh.n / 12);
  std::vector<uint16_t> shades(static_cast<size_t>(perSide) * perSide * kBlocks * kBlocks);
  for (uint32_t group = 0; group < perSide * perSide; ++group)
    for (uint32_t by = 0; by < kBlocks; ++by)
      for (uint32_t bx = 0; bx < kBlocks; ++bx) {
        const float wx = origin + static_cast<float>(group % perSide) * kGroupSize +
                         (static_cast<float>(bx * kBlock) + 2.0f) * kGroupSize / 512.0f;
        const float wz = origin + static_cast<float>(perSide - group / perSide) * kGroupSize -
                         (static_cast<float>(by * kBlock) + 2.0f) * kGroupSize / 512.0f;
        const float dx = mesh.heights.At(wx + kStep, wz) - mesh.heights.At(wx - kStep, wz);
        const float dz = mesh.heights.At(wx, wz + kStep) - mesh.heights.At(wx, wz - kStep);
        const float normal[3] = {-dx, 2.0f * kStep, -dz};
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        const float lit = (normal[0] * sun[0] + normal[1] * sun[1] + normal[2] * sun[2]) / length;
        // Flat ground is fully lit; the shade deepens towards a third of the light.
        const float shade = std::clamp(0.35f + 0.65f * lit / flat, 0.35f, 1.0f);
        const auto v = static_cast<uint16_t>(std::lround(shade * 31.0f));
        shades[(static_cast<size_t>(group) * kBlocks + by) * kBlocks + bx] = static_cast<uint16_t>(0x8000u | v << 10 | v << 5 | v);
      }
  data::ShadowFileDesc shadows;
  shadows.groupsPerSide = perSide;
  shadows.texel = [&shades](uint32_t group, uint32_t x, uint32_t y) {
    return shades[(static_cast<size_t>(group) * kBlocks + y / kBlock) * kBlocks + x / kBlock];
  };
  return data::WriteShadowFile(shadows);
}

// Where the village's trodden ground lies: its square and the path to it from the start.
constexpr float kSquareX = -1500.0f, kSquareZ = 2200.0f, kSquareRadius = 1100.0f;
constexpr float kStartX = 100.0f, kStartZ = 100.0f, kPathWidth = 160.0f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The layer weights (0-15) at a world position: grass everywhere, rock on slopes and hill tops,
// earth on the village square and its path.
uint16_t LayerWord(const data::TerrainHeights& heights, float x, float z) {
  constexpr float kStep = 50.0f;
  const float dx = (heights.At(x + kStep, z) - heights.At(x - kStep, z)) / (2.0f * kStep);
  const float dz = (heights.At(x, z + kStep) - heights.At(x, z - kStep)) / (2.0f * kStep);
  const float slope = std::sqrt(dx * dx + dz * dz);
  const float rock = std::max(Clamp01((slope - 0.18f) / 0.2f), Clamp01((heights.At(x, z) - 1100.0f) / 300.0f));
  const float square = Clamp01((kSquareRadius - std::hypot(x - kSquareX, z - kSquareZ)) / 300.0f);
  // Distance to the path's segment.
  const float sx = kSquareX - kStartX, sz = kSquareZ - kStartZ;
  const float t = Clamp01(((x - kStartX) * sx + (z - kStartZ) * sz) / (sx * sx + sz * sz));
  const float path = Clamp01((kPathWidth - std::hypot(x - kStartX - t * sx, z - kStartZ - t * sz)) / 80.0f);
  const auto weight = [](float w) { return static_cast<uint16_t>(std::lround(w * 15.0f)); };
  return static_cast<uint16_t>(0xF | weight(rock) << 4 | weight(std::max(square, path)) << 8);
}

// The terrain's layer file: each group's 256 x 256 words (x east, y south from the group's
// north edge) of the weights at the texel's centre.
std::vector<uint8_t> TerrainLayers(const data::TerrainMeshDesc& mesh) {
  constexpr float kGroupSize = 24000.0f;
  const float origin = data::TerrainOrigin(mesh.n);
  const uint32_t perSide = static_cast<uint32_t>(mesh.n / 12);
  data::LayerFileDesc layers;
  layers.groupsPerSide = perSide;
  layers.word = [&mesh, origin, perSide](uint32_t group, uint32_t x, uint32_t y) {
    const float wx = origin + static_cast<float>(group % perSide) * kGroupSize + (static_cast<float>(x) + 0.5f) * kGroupSize / 256.0f;
    const float wz = origin + static_cast<float>(perSide - group / perSide) * kGroupSize -
                     (static_cast<float>(y) + 0.5f) * kGroupSize / 256.0f;
    return LayerWord(mesh.heights, wx, wz);
  };
  return data::WriteLayerFile(layers);
}

}  // namespace

void BuildWorld(std::map<std::string, std::string>* files) {
  data::TerrainMeshDesc mesh;
  mesh.n = 24;
  mesh.heights.shape = data::TerrainHeights::kHill;
  mesh.heights.base = 0.0f;
  // A hill ahead of the start (100, 100): the ground there stays at the foot, where the
  // character stands.
  mesh.heights.peak = 1500.0f;
  mesh.heights.cx = 0.0f;
  mesh.heights.cz = 6000.0f;
  mesh.heights.radius = 2500.0f;
  // Hills on either side and behind, a saddle between two of them and a hollow on the right: the
  // ground around the start stays level.
  mesh.heights.bumps = {{-9000.0f, 4000.0f, 3000.0f, 900.0f},   {9500.0f, 5500.0f, 3200.0f, 1200.0f},
                        {-7000.0f, -8000.0f, 3500.0f, 800.0f},  {7500.0f, -9000.0f, 3000.0f, 1000.0f},
                        {-14000.0f, 13000.0f, 4000.0f, 1800.0f}, {15000.0f, 14000.0f, 4500.0f, 2000.0f},
                        {6000.0f, 1500.0f, 1800.0f, -220.0f}};
  // Layered: grass, rock and earth over every patch, blended by the layer file beside the mesh.
  mesh.version = 101;
  mesh.layerRecords = {{"layergrass.tga", 4.0f}, {"rock.tga", 3.0f}, {"dirt.tga", 4.0f}};
  mesh.layers.assign(static_cast<size_t>(mesh.n) * mesh.n, {0, 1, 2, 0xFF});
  (*files)["demo.ter"] = Str(data::WriteTerrainMesh(mesh));
  (*files)["demo.TLA"] = Str(TerrainLayers(mesh));
  (*files)[std::string(kDemoSceneFile).substr(0, std::string(kDemoSceneFile).rfind('.')) + ".SHA"] = Str(TerrainShadows(mesh));
  (*files)["demotiles.txt"] = data::WriteTileSetList({{"grass.tga", {1, 2, 3, 4}}, {"meadow.tga", {5, 6, 7, 8}}});

  data::EnvironmentDesc env;
  env.skyNames[0] = "sky.tga";
  env.skyNames[1] = "sun.tga";
  env.skyNames[2] = "moon.tga";
  env.skyNames[3] = "star.tga";
  env.mesh = "";
  // The day (keys in seconds of the day): the daytime colours hold from 9 to 15 o'clock; dawn (6) and dusk (18) redden the
  // sky and the light; the night (21 to 3) is dark blue under a pale moon.
  struct Phase {
    float dawn[3], day[3], dusk[3], night[3];
  };
  const auto track = [](const Phase& p) {
    const auto key = [](float h, const float c[3]) { return data::DayKeyDesc{h * 3600.0f, c[0], c[1], c[2]}; };
    return std::vector<data::DayKeyDesc>{key(0.0f, p.night), key(3.0f, p.night), key(6.0f, p.dawn), key(9.0f, p.day),
                                         key(15.0f, p.day),  key(18.0f, p.dusk), key(21.0f, p.night), key(24.0f, p.night)};
  };
  env.tracks[7] = track({{0.5f, 0.4f, 0.4f}, {0.55f, 0.55f, 0.6f}, {0.5f, 0.4f, 0.38f}, {0.12f, 0.14f, 0.24f}});  // ambient
  env.tracks[0] = track({{0.9f, 0.6f, 0.4f}, {0.8f, 0.8f, 0.75f}, {0.9f, 0.5f, 0.3f}, {0.05f, 0.05f, 0.1f}});    // sun
  env.tracks[1] = track({{0.2f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.3f}, {0.35f, 0.38f, 0.5f}});     // moon
  // Sky: zenith, the three rings down to the horizon, and the fog at the horizon.
  env.tracks[2] = track({{0.3f, 0.32f, 0.55f}, {0.25f, 0.44f, 0.75f}, {0.22f, 0.2f, 0.45f}, {0.02f, 0.03f, 0.1f}});
  env.tracks[3] = track({{0.5f, 0.42f, 0.55f}, {0.35f, 0.55f, 0.85f}, {0.45f, 0.3f, 0.45f}, {0.03f, 0.05f, 0.14f}});
  env.tracks[4] = track({{0.75f, 0.55f, 0.5f}, {0.5f, 0.68f, 0.9f}, {0.7f, 0.42f, 0.35f}, {0.04f, 0.07f, 0.18f}});
  env.tracks[5] = track({{0.95f, 0.65f, 0.4f}, {0.63f, 0.78f, 0.94f}, {0.9f, 0.5f, 0.28f}, {0.05f, 0.08f, 0.2f}});
  env.tracks[6] = track({{0.8f, 0.6f, 0.5f}, {0.7f, 0.8f, 0.9f}, {0.7f, 0.45f, 0.35f}, {0.05f, 0.07f, 0.15f}});
  env.tracks[8] = track({{0.8f, 0.7f, 0.6f}, {0.88f, 0.88f, 0.88f}, {0.8f, 0.6f, 0.5f}, {0.15f, 0.15f, 0.25f}});
  data::SceneFileDesc scene;
  scene.chunks = {{0, data::WriteEnvironmentChunk(env, 15)}, {1, data::WriteTerrainChunk("demo.ter", "demotiles.txt")}};
  (*files)[kDemoSceneFile] = Str(data::WriteSceneFile(scene));
}

}  // namespace hx::demo
