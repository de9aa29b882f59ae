// Fixture writers of the GUI's file formats: hit masks ("MASK", version, width, height, rows
// of bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hx::test {

struct MaskRecord {
  uint32_t magic = 0x4b53414d;
  uint32_t version = 100;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bits;  // written as given
};
std::string WriteMask(const MaskRecord& record);

}  // namespace hx::test
