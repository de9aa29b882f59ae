// Fuzz target: picture lists and font lists ("FontList.dat"); slots and name lengths stay
// within their bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/Project.h"

// Runs the same raw bytes, with their length and no added terminator, through the picture-list
// parser and then the font-list parser, and turns a broken bound into an abort.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  std::vector<std::string> names;
  if (CGUI_Project::ParsePictureList(text, size, CGUI_Project::kList1Slots, &names, nullptr)) {
    if (names.size() > static_cast<size_t>(CGUI_Project::kList1Slots)) std::abort();
    for (const std::string& name : names)
      if (name.size() > static_cast<size_t>(CGUI_Project::kMaxFontName)) std::abort();
  }
  // Runs even when the picture list was rejected, so input that suits just one format is still
  // used.
  for (const GUIFontEntry& entry : CGUI_Project::ParseFontList(text, size, nullptr))
    if (entry.length < 0 || entry.length > CGUI_Project::kMaxFontName || entry.name.size() > 259u) std::abort();
  return 0;
}
