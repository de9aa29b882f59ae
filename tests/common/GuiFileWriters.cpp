// GUI fixture writers.
#include "tests/common/GuiFileWriters.h"

namespace hx::test {
namespace {

void PutU32(std::string& out, uint32_t value) {
  // Low byte first: the default magic 0x4b53414d comes out as the bytes "MASK".
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

}  // namespace

std::string WriteMask(const MaskRecord& record) {
  std::string out;
  PutU32(out, record.magic);
  PutU32(out, record.version);
  PutU32(out, record.width);
  PutU32(out, record.height);
  // The bits are not checked against width and height, so a mask may hold too few or too many.
  out.append(record.bits.begin(), record.bits.end());
  return out;
}

}  // namespace hx::test
