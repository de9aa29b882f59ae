// Fuzz target: an anim list read against a generated three-clip skeleton; the vectors stay
// one per clip.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mesh/Skeleton.h"
#include "engine/model/CharBase.h"
#include "tools/writers/DataWriters.h"

namespace {

CBRG_Skeleton* MakeSkeleton() {
  std::vector<hx::data::BrgaBone> bones(1);
  const std::vector<hx::data::BrgaClip> clips = {{"a", 3, 33, 0}, {"b", 2, 33, 0}, {"c", 1, 10, 0}};
  const std::vector<uint8_t> image =
      hx::data::WriteBrga(hx::data::MakeBrga(bones, clips, [](uint32_t, uint32_t, const hx::data::BrgaClip& c) {
        return hx::data::ConstantBlock(c, 0.0f, 0.0f, 0.0f);
      }));
  auto* skeleton = new CBRG_Skeleton();
  skeleton->ReadAnimation(image.data(), image.size(), 0, 1);
  return skeleton;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CBRG_Skeleton* skeleton = MakeSkeleton();  // lives for the whole run
  if (size > 1u << 20) return 0;
  CBRG_CharBase character;
  character.m_pSkeleton = skeleton;
  character.m_AnimCount = static_cast<int32_t>(skeleton->ClipCount());
  character.ParseAnimList(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  if (character.m_AnimInfo.size() != skeleton->ClipCount()) __builtin_trap();
  character.m_pSkeleton = nullptr;  // not the character's to release
  return 0;
}
