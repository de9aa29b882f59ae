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

// The village square's middle in Greenhill.
constexpr float kSquareX = -1500.0f, kSquareZ = 2200.0f;

// A house's walls: `w` x `d`, `h` high; its roof's ridge rises above them by RoofRise.
struct HouseSize {
  float w, d, h;
};
constexpr float RoofRise(const HouseSize& s) { return s.d * 0.45f; }
inline constexpr HouseSize kHouse{400.0f, 300.0f, 260.0f}, kInn{640.0f, 420.0f, 320.0f};

// The village's houses round the square, each centred on (x, z) with its door in the middle of
// its south (-z) wall: its model and a solid collision box over its walls up to the ridge.
struct VillageHouse {
  const char* model;
  const HouseSize* size;
  float x, z;
};
inline constexpr VillageHouse kVillageHouses[] = {{"inn", &kInn, kSquareX, kSquareZ + 750.0f},
                                                  {"house", &kHouse, kSquareX - 850.0f, kSquareZ + 450.0f},
                                                  {"house", &kHouse, kSquareX + 850.0f, kSquareZ + 500.0f},
                                                  {"house", &kHouse, kSquareX - 1050.0f, kSquareZ - 250.0f},
                                                  {"house", &kHouse, kSquareX + 1000.0f, kSquareZ - 150.0f},
                                                  {"house", &kHouse, kSquareX - 600.0f, kSquareZ + 1350.0f},
                                                  {"house", &kHouse, kSquareX + 500.0f, kSquareZ + 1400.0f}};

// Adds the scene files, the terrain mesh, its tile-set list, the placed objects' files and
// Greenhill's map picture to `files`; false with the reason in `error` when the map data
// ("HXOMapData.dat" in `files`) gives scene 1 no map name or no bounds.
bool BuildWorld(std::map<std::string, std::string>* files, std::string* error);

}  // namespace hx::demo
