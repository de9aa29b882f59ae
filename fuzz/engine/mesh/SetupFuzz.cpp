// Fuzz target: a "BRAD" setup read against a generated two-bone, three-clip skeleton, then a
// pose evaluated with whatever overrides it gave.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mesh/AnimModel.h"
#include "tools/writers/DataWriters.h"

namespace {

CBRG_Skeleton* MakeSkeleton() {
  std::vector<hx::data::BrgaBone> bones(2);
  bones[1].parent = 0;
  const std::vector<hx::data::BrgaClip> clips = {{"a", 3, 33, 0}, {"b", 2, 33, 1}, {"c", 1, 10, 0}};
  const std::vector<uint8_t> image =
      hx::data::WriteBrga(hx::data::MakeBrga(bones, clips, [](uint32_t, uint32_t, const hx::data::BrgaClip& c) {
        return hx::data::ConstantBlock(c, 1.0f, 0.0f, 0.0f);
      }));
  auto* skeleton = new CBRG_Skeleton();
  skeleton->ReadAnimation(image.data(), image.size(), 0, 1);
  return skeleton;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CBRG_Skeleton* skeleton = MakeSkeleton();  // lives for the whole run
  std::vector<uint8_t> image(data, data + size);
  CBRG_AnimModel model;
  model.SetSkeleton(skeleton);
  model.ReadSetup(image.data(), image.size(), 0);
  model.GetClipBox(1);
  if (model.PlayAnimation(1, 0.0f, 1) == platform::S_OK) model.EvaluatePose(0.5f, CBRG_Matrix(), 0, 0);
  return 0;
}
