// The demo's second zone, the vale: a valley between two ridges under a warmer sky, reached from
// the first zone by a zone change (the local zone server's zone table names its gates).
#pragma once

#include <map>
#include <string>

namespace hx::demo {

constexpr const char* kValeSceneFile = "vale.scn";

// Adds the vale's scene file, terrain mesh, terrain layers and shadows and tile-set list to `files`.
void BuildSecondZone(std::map<std::string, std::string>* files);

}  // namespace hx::demo
