// The demo scene: a landscape of hills and a hollow with two tile sets, baked terrain shadows and
// a sky that follows the day, written by the world data writers (its pictures come from
// source/pictures.txt).
#pragma once

#include <map>
#include <string>

namespace hx::demo {

constexpr const char* kDemoSceneFile = "demo.scn";

// Adds the scene file, its terrain mesh and its tile-set list to `files`.
void BuildWorld(std::map<std::string, std::string>* files);

}  // namespace hx::demo
