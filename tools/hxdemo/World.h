// The demo scenes, written by the world data writers (their pictures come from source/pictures*.txt):
// a landscape of hills, a lake in a hollow and a village, with baked terrain shadows and a sky that
// follows the day; and the inn's interior, a portal scene entered through the inn's door.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace hx::demo {

constexpr const char* kDemoSceneFile = "demo.scn";
constexpr const char* kInteriorSceneFile = "inn.scn";

// A gate of the zone server's table (source/zones.txt), marked on the ground with worn stone where
// walking in changes the zone: its centre and radius.
struct GateMark {
  float x, z, radius;
};
constexpr const char* kGateStone = "gatestone.tga";

// The gate stone's layer weight (0-15) at (x, z): full over the gate's circle, fading out over the
// 60 units either side of its rim.
uint16_t GateStoneWeight(const GateMark& gate, float x, float z);

// Adds the scene files, the terrain mesh, its tile-set list, the placed objects' files and
// Greenhill's map picture to `files`; false with the reason in `error` when the map data
// ("HXOMapData.dat" in `files`) gives scene 1 no map name or no bounds.
bool BuildWorld(std::map<std::string, std::string>* files, std::string* error);

}  // namespace hx::demo
