#include "tools/hxdemo/World.h"

#include "tools/writers/TerrainWriters.h"
#include "tools/writers/WorldWriters.h"

namespace hx::demo {

namespace {

std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

void BuildWorld(std::map<std::string, std::string>* files) {
  data::TerrainMeshDesc mesh;
  mesh.n = 24;
  mesh.heights.shape = data::TerrainHeights::kHill;
  mesh.heights.base = 0.0f;
  mesh.heights.peak = 900.0f;
  mesh.heights.radius = 3000.0f;
  mesh.colourMap = "landcolour.tga";
  mesh.colourScale = 1.0f;
  // Two tile sets in a checker of patches.
  mesh.tiles.resize(static_cast<size_t>(mesh.n) * mesh.n);
  for (int32_t row = 0; row < mesh.n; ++row)
    for (int32_t column = 0; column < mesh.n; ++column)
      mesh.tiles[static_cast<size_t>(row) * mesh.n + column] = static_cast<uint16_t>((row + column) & 1);
  (*files)["demo.ter"] = Str(data::WriteTerrainMesh(mesh));
  (*files)["demotiles.txt"] = data::WriteTileSetList({{"grass.tga", {1, 2, 3, 4}}, {"meadow.tga", {5, 6, 7, 8}}});

  data::EnvironmentDesc env;
  env.skyNames[0] = "sky.tga";
  env.skyNames[1] = "sun.tga";
  env.skyNames[2] = "moon.tga";
  env.skyNames[3] = "star.tga";
  env.mesh = "";
  // Ambient and sun light of the whole day.
  env.tracks[7] = {{0.0f, 0.55f, 0.55f, 0.6f}, {24.0f, 0.55f, 0.55f, 0.6f}};
  env.tracks[0] = {{0.0f, 0.8f, 0.8f, 0.75f}, {24.0f, 0.8f, 0.8f, 0.75f}};
  data::SceneFileDesc scene;
  scene.chunks = {{0, data::WriteEnvironmentChunk(env, 15)}, {1, data::WriteTerrainChunk("demo.ter", "demotiles.txt")}};
  (*files)[kDemoSceneFile] = Str(data::WriteSceneFile(scene));
}

}  // namespace hx::demo
