// Direct3D values to GL enums.
#include "platform/gfx/GLTranslate.h"

#include <GL/glcorearb.h>

namespace platform::gfx::gl {

// Maps Direct3D render and sampler state values to the GL enums for the same effect, mostly as
// stateless switches. An unlisted value falls to a default rather than an error, and that default
// often also serves a legal value, as GL_ZERO does here for D3DBLEND_ZERO. Two results need a
// check by the caller: PrimitiveMode returns false for an unknown type, and CullFace returns 0
// when there is no face to cull. BlendFactors builds on BlendFactor to settle the source and
// destination as a pair.
GLenum BlendFactor(DWORD d3dBlend) {  // GL_ZERO for unknown values
  switch (d3dBlend) {
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BOTHSRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return 0;
  }
}

// The two BOTH values, given as source, set both factors and override destBlend. Otherwise a value
// outside the Direct3D range gives GL_ONE for the source and GL_ZERO for the destination, which
// leaves the source colour unblended. So srcBlend 0 gives GL_ONE, while D3DBLEND_ZERO, which is 1,
// gives GL_ZERO.
void BlendFactors(DWORD srcBlend, DWORD destBlend, GLenum* src, GLenum* dst) {
  if (srcBlend == D3DBLEND_BOTHSRCALPHA) {
    *src = GL_SRC_ALPHA;
    *dst = GL_ONE_MINUS_SRC_ALPHA;
    return;
  }
  if (srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
    *src = GL_ONE_MINUS_SRC_ALPHA;
    *dst = GL_SRC_ALPHA;
    return;
  }
  // GL_ZERO is 0: unknown values are told apart by their range.
  *src = srcBlend >= D3DBLEND_ZERO && srcBlend <= D3DBLEND_INVBLENDFACTOR ? BlendFactor(srcBlend) : GL_ONE;
  *dst = destBlend >= D3DBLEND_ZERO && destBlend <= D3DBLEND_INVBLENDFACTOR ? BlendFactor(destBlend) : GL_ZERO;
}

GLenum BlendEquation(DWORD d3dBlendOp) {
  switch (d3dBlendOp) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The default covers D3DCMP_ALWAYS and also 0, so an unset function lets everything pass.
GLenum CompareFunc(DWORD d3dCmp) {
  switch (d3dCmp) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum StencilOp(DWORD d3dStencilOp) {
  switch (d3dStencilOp) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    // The names cross over: GL_INCR clamps at the maximum, as INCRSAT does, while Direct3D's plain
    // INCR wraps from 255 to 0 in an 8-bit buffer and needs GL_INCR_WRAP.
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum PolygonMode(DWORD d3dFill) {
  switch (d3dFill) {
    case D3DFILL_POINT: return GL_POINT;
    case D3DFILL_WIREFRAME: return GL_LINE;
    default: return GL_FILL;
  }
}

// Correct only while triangles that Direct3D sees as clockwise are GL front faces, which
// glFrontFace and any vertical flip decide. 0 is not a GL face: disable GL_CULL_FACE instead of
// passing it on.
GLenum CullFace(DWORD d3dCull) {
  switch (d3dCull) {
    case D3DCULL_CW: return GL_FRONT;
    case D3DCULL_CCW: return GL_BACK;
    default: return 0;
  }
}

// Turns a primitive count into a vertex count: two triangles take 6 vertices as a list but 4 as a
// strip or fan, where each one after the first adds a single vertex. On false, mode and count are
// left unwritten. The products are 32-bit, so a triangle list must stay at or below 715827882
// primitives to fit GLsizei.
bool PrimitiveMode(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum* mode, GLsizei* count) {
  const UINT n = primitiveCount;
  switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS; *count = static_cast<GLsizei>(n); return true;
    case D3DPT_LINELIST: *mode = GL_LINES; *count = static_cast<GLsizei>(n * 2); return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; *count = static_cast<GLsizei>(n + 1); return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; *count = static_cast<GLsizei>(n * 3); return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *count = static_cast<GLsizei>(n + 2); return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *count = static_cast<GLsizei>(n + 2); return true;
    default: return false;
  }
}

GLenum AddressMode(DWORD d3dAddress) {
  switch (d3dAddress) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Anisotropic filtering becomes GL_LINEAR, because GL sets the degree of anisotropy through a
// separate parameter.
GLenum MagFilter(DWORD d3dFilter) {
  return d3dFilter == D3DTEXF_POINT || d3dFilter == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR;
}

// GL folds both filters into one enum, first the filter within a level, then the one between
// levels: linear with point mips gives GL_LINEAR_MIPMAP_NEAREST. With D3DTEXF_NONE for mips the
// result has no mipmap part, so only the base level is sampled.
GLenum MinFilter(DWORD d3dMinFilter, DWORD d3dMipFilter) {
  const bool nearest = d3dMinFilter == D3DTEXF_POINT || d3dMinFilter == D3DTEXF_NONE;
  switch (d3dMipFilter) {
    case D3DTEXF_POINT: return nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
    case D3DTEXF_LINEAR:
    case D3DTEXF_ANISOTROPIC: return nearest ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
    default: return nearest ? GL_NEAREST : GL_LINEAR;
  }
}

// Reorders packed ARGB to red, green, blue, alpha: 0x80FF4000 gives 1, about 0.251, 0 and about
// 0.502.
void ColorToFloats(D3DCOLOR color, float out[4]) {
  out[0] = static_cast<float>((color >> 16) & 255) / 255.0f;
  out[1] = static_cast<float>((color >> 8) & 255) / 255.0f;
  out[2] = static_cast<float>(color & 255) / 255.0f;
  out[3] = static_cast<float>(color >> 24) / 255.0f;
}

}  // namespace platform::gfx::gl
