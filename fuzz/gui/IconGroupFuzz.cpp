// Fuzz target: icon groups of "viconlist.dat" text; every group stays within the numbers read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gui/IconList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CGUI_IconList icons;
  icons.ParseGroups(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  size_t total = 0;
  for (int32_t g = 0; g < icons.GroupCount(); ++g) total += static_cast<size_t>(icons.GetGroup(g)->Count());
  if (total > CGUI_IconList::kMaxNumbers) std::abort();
  return 0;
}
