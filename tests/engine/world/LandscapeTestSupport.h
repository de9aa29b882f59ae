// A landscape scene over the renderer on the recording device (or headless GL), with a host,
// a sky and writer-made terrain, tile, shadow and layer files in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/MathLib.h"
#include "engine/world/FogManager.h"
#include "engine/world/LandscapeScene.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/engine/world/WorldHostFake.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tools/writers/TerrainWriters.h"
#include "tools/writers/WorldWriters.h"

namespace hx::test {

inline std::string SolidTga(uint8_t b, uint8_t g, uint8_t r, uint16_t size = 4) {
  TgaRecord tga;
  tga.width = size;
  tga.height = size;
  for (int i = 0; i < size * size; ++i) tga.pixels.insert(tga.pixels.end(), {b, g, r, 0xFF});
  return WriteTga(tga);
}

// Every layer unlit, both faces drawn, depth tested and written: plain colours on the GL device.
inline void PlainLayerStates(CBRG_Renderer& renderer) {
  for (int layer = 0; layer < renderer.Queue().LayerCount(); ++layer) {
    LayerRenderStates& states = *renderer.Queue().LayerStates(layer);
    states.lightingMode = 2;
    states.cullModeMode = 1;
    states.cullMode = platform::gfx::D3DCULL_NONE;
    states.depthMode = 1;
    states.depthWriteMode = 1;
    states.depthFunctionMode = 1;
    states.depthFunction = platform::gfx::D3DCMP_LESSEQUAL;
  }
}

// An unindexed triangle list of standard vertices drawn with the given stage shader.
inline void PlainTriangles(RenderItem& item, CBRG_Renderer& renderer, StandardVertex* vertices, int32_t count,
                           uint16_t stageShader) {
  item.material = const_cast<platform::gfx::D3DMATERIAL9*>(&renderer.DefaultMaterial());
  item.primitiveType = platform::gfx::D3DPT_TRIANGLELIST;
  item.vertexData = vertices;
  item.vertexCount = count;
  item.primitiveCount = count / 3;
  item.vertexFormat = static_cast<int32_t>(CBRG_Renderer::kStandardFvf);
  item.stride = CBRG_Renderer::kStandardStride;
  item.stageShader = stageShader;
}

// Environment chunk naming the sky textures ("sky0.tga", "sky1.tga", "sun.tga", "moon.tga",
// "star.tga" in the working folder).
inline hx::data::SceneChunk SkyEnvironmentChunk() {
  hx::data::EnvironmentDesc env;
  env.skyNames[0] = "sky.tga";
  env.skyNames[1] = "sun.tga";
  env.skyNames[2] = "moon.tga";
  env.skyNames[3] = "star.tga";
  env.mesh = "";
  return {0, hx::data::WriteEnvironmentChunk(env, 15)};
}

// A landscape of one tile colour over the given heights, written into a folder and loaded over
// another fixture's renderer (characters stand and walk on it). Release before the renderer goes.
class TileLand {
 public:
  platform::HRESULT Load(const TempDir& dir, CBRG_Renderer& renderer, const hx::data::TerrainHeights& heights,
                         uint8_t red, uint8_t green, uint8_t blue) {
    InitMathLibrary();  // the table square root of the distances
    dir.Write("tile.tga", SolidTga(blue, green, red));
    dir.Write("white.tga", SolidTga(0xFF, 0xFF, 0xFF));
    for (const char* name : {"sky0.tga", "sky1.tga", "sun.tga", "moon.tga", "star.tga"})
      dir.Write(name, SolidTga(0x80, 0x80, 0x80));
    dir.Write("tiles.txt", hx::data::WriteTileSetList({{"tile.tga", {1, 2, 3, 4}}}));
    hx::data::TerrainMeshDesc mesh;
    mesh.heights = heights;
    mesh.colourMap = "white.tga";
    const std::vector<uint8_t> meshBytes = hx::data::WriteTerrainMesh(mesh);
    dir.Write("land.ter", meshBytes.data(), meshBytes.size());
    hx::data::SceneFileDesc file;
    file.chunks = {SkyEnvironmentChunk(), {1, hx::data::WriteTerrainChunk("land.ter", "tiles.txt")}};
    const std::vector<uint8_t> bytes = hx::data::WriteSceneFile(file);
    const std::string path = dir.Write("world.scn", bytes.data(), bytes.size());
    sky.SetRenderer(&renderer);
    sky.SetWorkFolder(dir.Path().c_str());
    host.renderer = &renderer;
    host.sky = &sky;
    scene.SetEngine(&host, &renderer);
    const platform::HRESULT result = scene.Load(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    host.sky = nullptr;  // the terrain alone from here
    return result;
  }
  void Release() {
    scene.Unload();
    sky.Release();
  }

  CBRG_Sky sky;
  FakeWorldHost host;
  CBRG_LandscapeScene scene;
};

// The scene with the slot count settable ahead of the slots, as a tier change leaves it.
class SlotCountLandscape : public CBRG_LandscapeScene {
 public:
  void SetSlotCount(int32_t count) { m_SlotCount = count; }
};

class LandscapeFixture : public RendererFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(Start(WindowedConfig()), 0) << LogText();
    Prepare();
  }
  // Files, sky and host once the renderer runs.
  void Prepare() {
    InitMathLibrary();  // the table square root of the distances
    fileSystem.AddSearchDir(dir.Path().c_str());
    for (const char* name : {"sky0.tga", "sky1.tga", "sun.tga", "star.tga"}) dir.Write(name, SolidTga(0x80, 0x80, 0x80));
    dir.Write("moon.tga", SolidTga(0xFF, 0xFF, 0xFF, 64));
    dir.Write("red.tga", SolidTga(0, 0, 0xFF));
    dir.Write("green.tga", SolidTga(0, 0xFF, 0));
    dir.Write("white.tga", SolidTga(0xFF, 0xFF, 0xFF));
    dir.Write("tiles.txt", hx::data::WriteTileSetList({{"red.tga", {1, 2, 3, 4}}, {"green.tga", {5, 6, 7, 8}}}));
    sky.SetRenderer(&renderer);
    sky.SetWorkFolder(dir.Path().c_str());
    host.renderer = &renderer;
    host.sky = &sky;
    host.fog = &fog;
    host.log = nullptr;
    host.viewDistance = 16000.0f;
    for (int i = 0; i < IBRG_WorldHost::kDayTracks; ++i) host.tracks[i] = &tracks[i];
    scene.SetEngine(&host, &renderer);
  }
  void TearDown() override {
    scene.Unload();
    sky.Release();
    RendererFixture::TearDown();
  }
  static hx::data::SceneChunk Environment() { return SkyEnvironmentChunk(); }
  // The scene file with an environment chunk naming the sky textures and the terrain chunk.
  std::vector<uint8_t> SceneFile(const std::string& mesh, const std::string& tiles = "tiles.txt",
                                 std::vector<hx::data::SceneChunk> extra = {}) {
    hx::data::SceneFileDesc desc;
    desc.chunks = {Environment(), {1, hx::data::WriteTerrainChunk(mesh, tiles)}};
    for (auto& chunk : extra) desc.chunks.push_back(std::move(chunk));
    return hx::data::WriteSceneFile(desc);
  }
  void WriteMesh(const std::string& name, const hx::data::TerrainMeshDesc& desc) {
    std::vector<uint8_t> bytes = hx::data::WriteTerrainMesh(desc);
    dir.Write(name, bytes.data(), bytes.size());
  }
  platform::HRESULT LoadScene(const std::vector<uint8_t>& bytes, const std::string& name = "world.scn") {
    std::string path = dir.Write(name, bytes.data(), bytes.size());
    return scene.Load(path.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  // Camera looking straight down from `height` above (x, z), the frustum for it.
  void LookDown(float x, float z, float height, CBRG_Matrix* view, CBRG_Frustum* frustum, float farZ = 100000.0f) {
    MatrixLookAt(view, CBRG_Vector3{x, height, z}, CBRG_Vector3{x, 0.0f, z}, CBRG_Vector3{0.0f, 0.0f, 1.0f});
    CBRG_Matrix projection;
    MatrixPerspectiveFov(&projection, 1.5707963f, 1.0f, 1.0f, farZ);
    *frustum = CBRG_Frustum(90.0f, 1.0f, farZ);
    frustum->Extract(*view, projection);
  }
  void LookAlong(const CBRG_Vector3& eye, const CBRG_Vector3& at, CBRG_Matrix* view, CBRG_Frustum* frustum,
                 float farZ = 100000.0f) {
    MatrixLookAt(view, eye, at, CBRG_Vector3{0.0f, 1.0f, 0.0f});
    CBRG_Matrix projection;
    MatrixPerspectiveFov(&projection, 1.5707963f, 1.0f, 1.0f, farZ);
    *frustum = CBRG_Frustum(90.0f, 1.0f, farZ);
    frustum->Extract(*view, projection);
  }

  SlotCountLandscape scene;
  CBRG_Sky sky;
  CBRG_FogManager fog;
  CBRG_TimeOfDayKeys tracks[IBRG_WorldHost::kDayTracks];
  FakeWorldHost host;
};

}  // namespace hx::test
