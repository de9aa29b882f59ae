// Fuzz target: UI project files, loaded again and again into one project object without a
// renderer; every attached widget must be reachable from the root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gui/Project.h"

namespace {

size_t CountTree(const CGUI_Widget* widget, size_t depth) {
  if (depth > CGUI_Project::kMaxDepth + 1) std::abort();
  size_t n = 1;
  for (const auto& child : widget->GetChildList()) {
    if (child->GetParent() != widget) std::abort();
    n += CountTree(child.get(), depth + 1);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CGUI_Project project;
  if (project.LoadFromMemory(data, size, nullptr, nullptr, 0) && project.GetRoot()) {
    volatile size_t n = CountTree(project.GetRoot(), 0);
    (void)n;
  }
  return 0;
}
