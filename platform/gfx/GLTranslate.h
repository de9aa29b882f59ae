// Private to platform/gfx: Direct3D values to GL enums. Pure functions, table-tested; the
// device only issues the calls. GL enums travel as plain numbers so that no GL header is
// needed to use or test these.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxTypes.h"

namespace platform::gfx::gl {

using GLenum = unsigned int;  // as <GL/glcorearb.h> defines it
using GLsizei = int;

// Blend factor for the colour (`alpha` false) or alpha part. BOTHSRCALPHA and BOTHINVSRCALPHA
// are resolved by BlendFactors. GL_ZERO for unknown values.
GLenum BlendFactor(DWORD d3dBlend);
// Source and destination factors of a SRCBLEND/DESTBLEND pair, with the BOTH* forms overriding
// the destination as Direct3D does.
void BlendFactors(DWORD srcBlend, DWORD destBlend, GLenum* src, GLenum* dst);
GLenum BlendEquation(DWORD d3dBlendOp);  // GL_FUNC_ADD for unknown values
GLenum CompareFunc(DWORD d3dCmp);         // GL_ALWAYS for unknown values
GLenum StencilOp(DWORD d3dStencilOp);     // GL_KEEP for unknown values
GLenum PolygonMode(DWORD d3dFill);        // GL_FILL for unknown values
// GL draws D3D's clockwise triangles as front faces; 0 = no culling.
GLenum CullFace(DWORD d3dCull);

// Primitive mode and the number of vertices or indices a draw reads; false for unknown types.
bool PrimitiveMode(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum* mode, GLsizei* count);

GLenum AddressMode(DWORD d3dAddress);     // GL_REPEAT for unknown values
GLenum MagFilter(DWORD d3dFilter);
GLenum MinFilter(DWORD d3dMinFilter, DWORD d3dMipFilter);

// 0xAARRGGBB to four floats r, g, b, a.
void ColorToFloats(D3DCOLOR color, float out[4]);

}  // namespace platform::gfx::gl
