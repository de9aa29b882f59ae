// The demo scenes, written by the world data writers (their pictures come from source/pictures*.txt):
// a landscape of hills, a lake in a hollow and a village, with baked terrain shadows and a sky that
// follows the day; and the inn's interior, a portal scene entered through the inn's door.
#pragma once

#include <map>
#include <string>

namespace hx::demo {

constexpr const char* kDemoSceneFile = "demo.scn";
constexpr const char* kInteriorSceneFile = "inn.scn";

// Adds the scene files, the terrain mesh, its tile-set list and the placed objects' files to `files`.
void BuildWorld(std::map<std::string, std::string>* files);

}  // namespace hx::demo
