// A host for portal scene tests and builders of small writer-made portal scenes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/MathLib.h"
#include "engine/world/FogManager.h"
#include "engine/world/PortalScene.h"
#include "engine/world/Sky.h"
#include "engine/world/TimeOfDayKeys.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/LineLog.h"
#include "tests/engine/world/WorldHostFake.h"
#include "tools/writers/CollisionWriters.h"
#include "tools/writers/PortalWriters.h"
#include "tools/writers/WorldWriters.h"

namespace hx::test {

using PortalLog = LineLog;

// A world host with its own log, sky, fog manager and day tracks.
class PortalHost : public FakeWorldHost {
 public:
  PortalHost() {
    InitMathLibrary();  // the scenes' distances go through the square-root table
    log = &lines;
    sky = &skyObject;
    fog = &fogObject;
    for (int i = 0; i < kDayTracks; ++i) tracks[i] = &dayTracks[i];
    timeOfDay = 43200.0f;
    viewDistance = 20000.0f;
  }
  uint32_t WorldFrameNumber() override { return frame; }
  const CBRG_Matrix* WorldCameraMatrix() override { return engineCamera; }
  int32_t WorldPortalDebugLevel() override { return debugLevel; }
  void SetWorldWeatherSoundFade(float fade) override { soundFades.push_back(fade); }
  uint32_t frame = 0;
  const CBRG_Matrix* engineCamera = nullptr;  // null: free-look
  int32_t debugLevel = 0;
  std::vector<float> soundFades;
  PortalLog lines;
  CBRG_Sky skyObject;
  CBRG_FogManager fogObject;
  CBRG_TimeOfDayKeys dayTracks[kDayTracks];
};

inline hx::data::CellBoxDesc CellBox(float x, float y, float z, float hx, float hy, float hz) {
  hx::data::CellBoxDesc b;
  b.centre[0] = x;
  b.centre[1] = y;
  b.centre[2] = z;
  b.half[0] = hx;
  b.half[1] = hy;
  b.half[2] = hz;
  return b;
}

inline hx::data::BrushDesc BoxBrush(float x, float y, float z, float h, const std::string& texture = "") {
  const float c[3] = {x, y, z};
  const float e[3] = {h, h, h};
  return hx::data::BrushDesc::Box(c, e, texture);
}

// A readable portal scene: brushes, cells, portals and optional extra chunks in file order.
struct PortalSceneDesc {
  uint32_t version = 15;
  uint32_t kind = 2;
  float boundsMin[3] = {-3000.0f, -3000.0f, -3000.0f};
  float boundsMax[3] = {3000.0f, 3000.0f, 3000.0f};
  std::vector<hx::data::BrushObjectDesc> objects;
  std::vector<hx::data::CellDesc> cells;
  std::vector<hx::data::PortalDesc> portals;
  bool writeBrushes = true, writeCells = true, writePortals = true;
  std::vector<hx::data::SceneChunk> before;  // chunks written before the brushes
  std::vector<hx::data::SceneChunk> after;   // chunks written after the portals

  std::vector<uint8_t> Write() const {
    hx::data::SceneFileDesc f;
    f.version = version;
    f.kind = kind;
    for (int i = 0; i < 3; ++i) {
      f.boundsMin[i] = boundsMin[i];
      f.boundsMax[i] = boundsMax[i];
    }
    f.chunks = before;
    if (writeBrushes) f.chunks.push_back({kChunkBrushes, hx::data::WriteBrushChunk(objects)});
    if (writeCells) f.chunks.push_back({kChunkCells, hx::data::WriteCellChunk(cells)});
    if (writePortals) f.chunks.push_back({kChunkPortals, hx::data::WritePortalChunk(portals)});
    f.chunks.insert(f.chunks.end(), after.begin(), after.end());
    return hx::data::WriteSceneFile(f);
  }
};

// Two rooms along z: cell 0 (z -500..500) and cell 1 (z 500..1500), joined by an opening of
// 400 x 400 at z = 500; one box brush in each room.
inline PortalSceneDesc TwoRooms() {
  PortalSceneDesc d;
  hx::data::BrushObjectDesc o;
  o.brushes.push_back(BoxBrush(0, 0, 0, 50));
  o.brushes.push_back(BoxBrush(0, 0, 1200, 50));
  d.objects.push_back(o);
  hx::data::CellDesc a, b;
  a.name = "front";
  a.boxes = {CellBox(0, 0, 0, 500, 500, 500)};
  a.brushes = {0};
  b.name = "back";
  b.boxes = {CellBox(0, 0, 1000, 500, 500, 500)};
  b.brushes = {1};
  d.cells = {a, b};
  d.portals = {hx::data::PortalDesc::AcrossZ(0, 1, 500, -200, 200, -200, 200)};
  return d;
}

// A 4 x 4 DXT3 image of one R5G6B5 colour, opaque.
inline std::string SolidDxt3Dds(uint16_t colour565) {
  DdsRecord dds;
  dds.width = 4;
  dds.height = 4;
  dds.fourCC = FourCC("DXT3");
  dds.linearSize = 16;
  dds.data.assign(8, 0xFF);
  const std::vector<uint8_t> colour = SolidDxt1Block(colour565);
  dds.data.insert(dds.data.end(), colour.begin(), colour.end());
  return WriteDds(dds);
}

// The collision grid over the two rooms: 2 x 3 cells of 1000 from (-1000, -1000), all empty.
inline hx::data::CollisionChunkDesc RoomsGrid() {
  hx::data::CollisionChunkDesc c;
  c.cellSize = 1000.0f;
  c.columns = 2;
  c.rows = 3;
  c.originX = -1000.0f;
  c.originZ = -1000.0f;
  c.cells.resize(6);
  return c;
}

}  // namespace hx::test
