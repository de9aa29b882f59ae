// Fuzz target: a "BRGA" image read fresh with and without consolidation, appended to a
// skeleton that holds clips, then consolidated; the bone arrays must stay readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/mesh/Skeleton.h"

namespace {

void Touch(const CBRG_Skeleton& skeleton) {
  volatile float sum = 0.0f;
  for (uint32_t b = 0; b < skeleton.BoneCount(); ++b) {
    const SkeletonBone& bone = skeleton.Bones()[b];
    for (uint32_t c = 0; c < skeleton.ClipCount() && c < bone.rotations.count; ++c) {
      const RotationTrack& r = bone.rotations.elements[c];
      if (r.keyCount > 0) sum = sum + r.keys[r.keyCount * 4 - 1];
      const VectorTrack& p = bone.positions.elements[c];
      if (p.keyCount > 0) sum = sum + p.keys[p.keyCount * 3 - 1];
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  for (int32_t consolidate : {0, 1}) {
    CBRG_Skeleton skeleton;
    if (skeleton.ReadAnimation(image.data(), image.size(), 0, consolidate) != platform::S_OK) continue;
    Touch(skeleton);
    const uint32_t clips = skeleton.ClipCount();
    if (skeleton.ReadAnimation(image.data(), image.size(), 1, 0) != platform::S_OK && skeleton.ClipCount() != clips)
      std::abort();  // a refused append must keep the clips
    skeleton.ConsolidateKeys();
    Touch(skeleton);
  }
  return 0;
}
