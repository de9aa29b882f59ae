// Fuzz target: a "BRGP" image read into a path, then every track started and evaluated
// before, inside and past its end, looping and not.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mesh/AnimPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);
  CBRG_AnimPath path;
  if (path.Read(image.data(), image.size()) != platform::S_OK) return 0;
  for (uint32_t t = 0; t <= path.TrackCount() && t < 64; ++t) {
    for (uint32_t loop : {0u, 1u}) {
      AnimLayer layer;
      if (!path.StartTrack(&layer, static_cast<int32_t>(t), 1.0f, loop)) continue;
      CBRG_Matrix m;
      for (float time : {0.0f, 1.0f, 1.05f, 2.5f, 1e6f}) path.EvaluateTrack(&layer, time, &m);
    }
  }
  return 0;
}
