// The vale: the demo's second zone.
#include "tools/hxdemo/SecondZone.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/hxdemo/World.h"
#include "tools/writers/TerrainWriters.h"
#include "tools/writers/WorldWriters.h"

namespace hx::demo {

namespace {

// The way back to Greenhill, due south of the entry.
constexpr GateMark kValeGate = {0.0f, -1200.0f, 250.0f};

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Keys of a colour over the day: noon's colour from 8 to 16 o'clock, midnight's from 20 to 4,
// the evening's between.
std::vector<data::DayKeyDesc> Day(const float noon[3], const float evening[3], const float midnight[3]) {
  std::vector<data::DayKeyDesc> keys;
  const struct {
    float hour;
    const float* c;
  } marks[] = {{0, midnight}, {4, midnight}, {6, evening}, {8, noon}, {16, noon}, {18, evening}, {20, midnight}, {24, midnight}};
  for (const auto& m : marks) keys.push_back({m.hour * 3600.0f, m.c[0], m.c[1], m.c[2]});
  return keys;
}

}  // namespace

void BuildSecondZone(std::map<std::string, std::string>* files) {
  data::TerrainMeshDesc mesh;
  mesh.n = 24;
  // A valley running north: ridges east and west of the entry (0, 0), a knoll to the north.
  mesh.heights.shape = data::TerrainHeights::kFlat;
  mesh.heights.bumps = {{-5000.0f, 2000.0f, 2500.0f, 1400.0f}, {5200.0f, 3000.0f, 2800.0f, 1600.0f},
                        {-5500.0f, 9000.0f, 3000.0f, 1800.0f}, {6000.0f, 10000.0f, 3200.0f, 2000.0f},
                        {0.0f, 14000.0f, 3500.0f, 1200.0f}};
  // The valley floor at the entry lies at height 0, where the zone stands its characters.
  mesh.heights.base = -mesh.heights.At(0.0f, 0.0f);
  // Layered: grass on the slopes, meadow along the valley floor and the gate's stone, blended by
  // the layer file beside the mesh, each listed on the patches where it weighs; each patch shows
  // one repeat of the grass and the meadow.
  mesh.version = 101;
  mesh.layerRecords = {{"grass.tga", 1.0f}, {"meadow.tga", 1.0f}, {kGateStone, 8.0f}};
  const std::vector<uint8_t> layerFile = data::WriteLayerFileOver(mesh, [](float x, float z) {
    const float meadow = std::clamp((2100.0f - std::fabs(x)) / 200.0f, 0.0f, 1.0f);
    return static_cast<uint16_t>(0xF | std::lround(meadow * 15.0f) << 4 | GateStoneWeight(kValeGate, x, z) << 8);
  });
  data::ListWeightedLayers(&mesh, layerFile);
  (*files)["vale.ter"] = Text(data::WriteTerrainMesh(mesh));
  (*files)["vale.TLA"] = Text(layerFile);
  (*files)["valetiles.txt"] = data::WriteTileSetList({{"meadow.tga", {1, 2, 3, 4}}, {"grass.tga", {5, 6, 7, 8}}});
  // Shadows: the ground is lit evenly, a little darker than full light.
  data::ShadowFileDesc shadows;
  shadows.groupsPerSide = static_cast<uint32_t>(mesh.n / 12);
  shadows.texel = [](uint32_t, uint32_t, uint32_t) { return static_cast<uint16_t>(0x8000u | 28u << 10 | 28u << 5 | 28u); };
  const std::string scene = kValeSceneFile;
  (*files)[scene.substr(0, scene.rfind('.')) + ".SHA"] = Text(data::WriteShadowFile(shadows));

  // The first zone's sky pictures, no dome mesh.
  data::EnvironmentDesc env;
  const char* const sky[4] = {"sky.tga", "sun.tga", "moon.tga", "star.tga"};
  std::copy(std::begin(sky), std::end(sky), env.skyNames);
  env.mesh = "";
  // The distance fog takes the day's fog colour (track 6), as the first zone's does.
  env.fogId = 0;
  // A warmer light than the first zone's: golden sun, amber haze at the horizon.
  const auto set = [&env](int track, std::initializer_list<float> noon, std::initializer_list<float> evening,
                          std::initializer_list<float> midnight) {
    env.tracks[track] = Day(noon.begin(), evening.begin(), midnight.begin());
  };
  set(7, {0.6f, 0.55f, 0.45f}, {0.5f, 0.38f, 0.3f}, {0.1f, 0.1f, 0.2f});     // ambient
  set(0, {0.9f, 0.8f, 0.6f}, {0.95f, 0.5f, 0.25f}, {0.04f, 0.04f, 0.08f});   // sun
  set(1, {0.2f, 0.2f, 0.25f}, {0.2f, 0.2f, 0.3f}, {0.35f, 0.35f, 0.45f});    // moon
  set(2, {0.3f, 0.45f, 0.7f}, {0.3f, 0.22f, 0.4f}, {0.02f, 0.02f, 0.08f});   // sky: zenith
  set(3, {0.45f, 0.58f, 0.8f}, {0.55f, 0.35f, 0.4f}, {0.03f, 0.04f, 0.12f});
  set(4, {0.65f, 0.7f, 0.8f}, {0.8f, 0.45f, 0.3f}, {0.04f, 0.06f, 0.15f});
  set(5, {0.85f, 0.78f, 0.62f}, {0.95f, 0.55f, 0.25f}, {0.05f, 0.07f, 0.17f});  // horizon
  set(6, {0.85f, 0.75f, 0.6f}, {0.8f, 0.5f, 0.3f}, {0.05f, 0.06f, 0.12f});      // fog
  set(8, {0.9f, 0.85f, 0.75f}, {0.8f, 0.6f, 0.45f}, {0.15f, 0.15f, 0.22f});
  data::SceneFileDesc file;
  file.chunks = {{0, data::WriteEnvironmentChunk(env, 15)}, {1, data::WriteTerrainChunk("vale.ter", "valetiles.txt")}};
  (*files)[scene] = Text(data::WriteSceneFile(file));
}

}  // namespace hx::demo
