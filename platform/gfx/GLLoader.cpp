// Loading the GL entry point table.
#include "platform/gfx/GLLoader.h"

namespace platform::gfx::gl {

const char* Functions::Load(GetProcFn getProc) {
#define HX_GL_LOAD(type, name)                                          \
  name = reinterpret_cast<type>(getProc("gl" #name));                   \
  if (!name) return "gl" #name;
  HX_GL_FUNCTIONS(HX_GL_LOAD)
#undef HX_GL_LOAD
  return nullptr;
}

}  // namespace platform::gfx::gl
