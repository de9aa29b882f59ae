// The demo's non-player-character types beyond the character kit's two: each a kit of its own
// colour and size, its body a box half as deep as wide, with or without its own weapon, appended to "NPCList.txt" (and its weapon to
// "NPCItemL.txt").
#pragma once

#include <map>
#include <string>

#include "tools/writers/DataWriters.h"

namespace hx::demo {

// `source`: "type <n> colour <0xAARRGGBB> scale <s> [weapon]" lines ('#' comments), the types
// numbered on from those already in the list. False with the line's number in `error` on a bad
// line.
bool BuildNpcTypes(const std::string& source, std::map<std::string, std::string>* files, std::string* error);

// The player characters' looks over the kit's "PCList.txt" (every type copies its first record):
// two bodies (the second broader) in three tunic colours, two heads (the second bearded) in two
// skin tones, and the hair styles none, short and long in three colours. Lengths in kit units
// times `scale`; false with the reason in `error` when the list has no hair line to replace.
bool BuildPlayerLooks(float scale, std::map<std::string, std::string>* files, std::string* error);

// The blade the player characters draw ("kit_weapon.brm", worn on the hand's slot at scale
// 1.5): a grip round the slot's point, a cross-guard over it and a narrow blade running up to a
// point, each face shown to both sides, a twentieth of the kit's unit in front of the tunic.
// Lengths in kit units times `scale`, before the slot's scale.
data::BrmModel BladeModel(float scale);

// The effects of "VFXList.txt": the one a resting character shows (489), a looping pale blue glow
// above its head, written as "seated.vfx"; and the marker of a point the own character walks to
// (497), a looping golden glow on the ground, written as "marker.vfx".
void BuildEffects(std::map<std::string, std::string>* files);

}  // namespace hx::demo
