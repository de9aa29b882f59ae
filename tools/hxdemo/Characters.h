// The demo's non-player-character types beyond the character kit's two: each a kit of its own
// colour and size, with or without its own weapon, appended to "NPCList.txt" (and its weapon to
// "NPCItemL.txt").
#pragma once

#include <map>
#include <string>

namespace hx::demo {

// `source`: "type <n> colour <0xAARRGGBB> scale <s> [weapon]" lines ('#' comments), the types
// numbered on from those already in the list. False with the line's number in `error` on a bad
// line.
bool BuildNpcTypes(const std::string& source, std::map<std::string, std::string>* files, std::string* error);

// The effect a resting character shows (effect 489 of "VFXList.txt"): a looping pale blue glow
// above its head, written as "seated.vfx".
void BuildSeatedEffect(std::map<std::string, std::string>* files);

}  // namespace hx::demo
