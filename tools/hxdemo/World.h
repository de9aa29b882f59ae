// The demo scene: a landscape of one hill with two tile sets and a sky, written by the world
// data writers (its pictures come from source/pictures.txt).
#pragma once

#include <map>
#include <string>

namespace hx::demo {

constexpr const char* kDemoSceneFile = "demo.scn";

// Adds the scene file, its terrain mesh and its tile-set list to `files`.
void BuildWorld(std::map<std::string, std::string>* files);

}  // namespace hx::demo
