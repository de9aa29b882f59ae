// Preview characters of the character screens: building one from an appearance word, the
// selection's items, the look-at camera, the carousel's placement and its mouse test.
#pragma once

#include <cstdint>
#include <memory>

#include "client/seams/FrontEndServices.h"

struct CharCreationData;
struct CharModelSlot;

// A left-handed look-at view matrix (rows), eye to target with the given up vector.
void PreviewLookAt(const float eye[3], const float target[3], const float up[3], float out[16]);

// A preview character from an appearance word: body, head, hair (optional), skeleton, setup
// and lists of the type, material sets and the identity transform; null when a required part
// fails.
std::unique_ptr<IHXO_PreviewModel> BuildPreviewModel(IHXO_PreviewModels& models, uint32_t appearance);

// Attaches the item of a type's item list in a slot (nothing for item 0 or one past the list).
void AttachPreviewItem(IHXO_PreviewModels& models, IHXO_PreviewModel& model, uint32_t type, uint32_t item,
                       uint32_t slot);

// The position of the carousel model shown at place `i` (0 to 5) as model `k`, standing on
// the ground by its box (centre, half extents).
void CarouselPosition(const CharCreationData& table, const CharModelSlot* slots, int32_t i, int32_t k,
                      const float centre[3], const float half[3], float out[3]);

// The carousel model (0 to 15) that a ray from `eye` towards `through`, 10,000 units long,
// hits first among the six shown from `first`, the selection excepted; -1 for none. Each box
// is the model's bounds moved to its place, without rotation or scale.
int32_t PickCarouselModel(IHXO_PreviewModel* const* carousel, int32_t first, int32_t selection,
                          const CharCreationData& table, const CharModelSlot* slots, const float eye[3],
                          const float through[3]);
