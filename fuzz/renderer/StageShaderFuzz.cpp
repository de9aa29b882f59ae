// Fuzz target: the stage-shader file parser on arbitrary text, then a second file on top of
// the first one's stages (as every shader after the first is read).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/Shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  const auto length = static_cast<uint32_t>(text.size());
  CBRG_Shader first;
  first.Parse(text.data(), length);
  CBRG_Shader second;
  second.CopyFrom(first);
  second.Parse(text.data(), length / 2);
  volatile int32_t sum = 0;
  for (int32_t i = 0; i < second.StageCount(); ++i) sum = sum + second.Stage(i).textureIndex;
  return 0;
}
