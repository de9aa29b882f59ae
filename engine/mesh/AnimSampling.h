// Sampling of per-frame key tracks for a layer: the layer's frame position picks a key, or
// mixes a key with the next one (lerp for vectors, shortest-arc slerp for rotations).
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/Vector3.h"
#include "engine/mesh/Skeleton.h"

// A track without keys gives its constant.
CBRG_Vector3 SampleVectorTrack(const VectorTrack& track, const AnimLayer& layer);
// A track without keys gives the identity rotation.
CBRG_Quaternion SampleRotationTrack(const RotationTrack& track, const AnimLayer& layer);
