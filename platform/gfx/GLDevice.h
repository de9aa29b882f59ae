// The OpenGL implementation of the graphics layer. Fixed-function state becomes GLSL generated
// from a packed key of the state and cached; GL state is shadowed so repeated values cost no
// call. Headless devices run on EGL surfaceless Mesa into framebuffer objects; a device on a
// window with an SDL window behind it uses an SDL GL context and presents to it. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Gfx.h"

namespace platform::gfx {

// The OpenGL adapter object, with one outside reference. CreateDevice takes the SDL window
// behind params->hDeviceWindow (else `focusWindow`); without one the device is headless.
// Devices are never lost: TestCooperativeLevel answers D3D_OK.
Direct3D* CreateGLDirect3D();

// The names the GL driver gives itself: GL_RENDERER, GL_VENDOR and GL_VERSION.
struct GLAdapterNames {
  std::string renderer;
  std::string vendor;
  std::string version;
};
// Reads the names, or fills `error` and answers false.
using GLAdapterProbe = std::function<bool(GLAdapterNames* names, std::string* error)>;
// The same adapter object asking `probe` for the names in place of the driver (tests).
Direct3D* CreateGLDirect3DProbedBy(GLAdapterProbe probe);

// Counters of a GL device's work, for tests and benchmarks.
struct GLDeviceStats {
  uint64_t stateCallsIssued = 0;   // GL state calls made by the state shadow
  uint64_t stateCallsSkipped = 0;  // GL state calls the shadow found redundant
  uint64_t programsBuilt = 0;      // GLSL programs generated and linked
  uint64_t draws = 0;
  int swapInterval = 0;  // asked of the window: 0 presents at once, n waits for n display refreshes
};
// False when `device` is not a GL device.
bool GetGLDeviceStats(Device* device, GLDeviceStats* stats);

// Program code for CreateVertexShader / CreatePixelShader carrying GLSL text: a version token
// (vs or ps 2.0), one comment block tagged "GLSL" holding the text, and the end token, so the
// code passes the token-stream check of every device. The text follows Direct3D's register
// contract and defines `void main()`:
//  vertex:  reads inputs v0..v14 (FVF data: v0 position, v3 normal, v5 diffuse, v6 specular,
//           v7+n texture set n) and constants `c[256]`; writes `oPos` (clip space), `oD0`,
//           `oD1`, `oT[8]`, `oFog`.
//  pixel:   reads `v0`, `v1` (colours), `t0`..`t7` (coordinates), samplers `s0`..`s7`
//           (2D) and constants `c[224]`; writes `oC0`. Fog and alpha test follow as usual.
std::vector<uint8_t> MakeGlslProgramCode(bool vertexProgram, std::string_view glsl);
// The GLSL text of such code; false for code without a "GLSL" block.
bool ExtractGlslProgramText(const void* code, size_t bytes, bool vertexProgram, std::string* text);

}  // namespace platform::gfx
