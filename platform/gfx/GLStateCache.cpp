// GL state shadow.
#include "platform/gfx/GLStateCache.h"

#include <cstring>

namespace platform::gfx::gl {

namespace {
// Remembers the values last sent to GL and drops a setter call that would repeat them. The usual
// path through a setter is to compare the arguments with the shadow through Same, which also
// counts the call as skipped or issued, return on a match, and otherwise store the new value and
// forward it through m_f. This holds only while GL state changes through this class. Invalidate
// must run after any outside change, and before first use because m_caps has no initial value. The
// Forget methods drop deleted objects, whose names GL may hand out again.
const GLenum kCaps[] = {GL_DEPTH_TEST,      GL_STENCIL_TEST,     GL_BLEND,         GL_CULL_FACE,
                        GL_SCISSOR_TEST,    GL_POLYGON_OFFSET_FILL, GL_CLIP_DISTANCE0, GL_CLIP_DISTANCE1,
                        GL_CLIP_DISTANCE2,  GL_CLIP_DISTANCE3,   GL_CLIP_DISTANCE4, GL_CLIP_DISTANCE5,
                        GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_PROGRAM_POINT_SIZE, GL_FRAMEBUFFER_SRGB};
}  // namespace

// The position in kCaps is also the slot in m_caps, so a new cap needs the table, the bound of 16
// here and the size of m_caps to grow together.
int StateCache::CapIndex(GLenum cap) {
  for (int i = 0; i < 16; ++i) {
    if (kCaps[i] == cap) return i;
  }
  return -1;
}

void StateCache::Invalidate() {
  std::memset(m_caps, -1, sizeof(m_caps));
  // GL accepts no negative width, so -1 there is enough to fail the whole comparison; x, y and
  // height can keep stale values.
  m_viewport[2] = m_scissor[2] = -1;
  m_depthRange[0] = m_depthRange[1] = -1.0f;
  m_depthFunc = 0;
  m_depthMask = m_colorMask = -1;
  std::memset(m_blend, 0, sizeof(m_blend));
  std::memset(m_blendEq, 0, sizeof(m_blendEq));
  // Every 32-bit colour is legal, so none can mean unknown and a flag does it instead.
  m_blendColorSet = false;
  std::memset(m_stencilFunc, 0, sizeof(m_stencilFunc));
  std::memset(m_stencilOp, 0, sizeof(m_stencilOp));
  m_stencilWriteSet = false;
  m_cullFace = m_polygonMode = 0;
  m_offsetSet = false;
  m_programSet = false;
  // 0 is a legal argument here, the default framebuffer, so unknown is ~0u.
  m_fbo = ~0u;
  m_activeUnit = ~0u;
  for (auto& unit : m_textures) unit[0] = unit[1] = {0, ~0u};
  m_buffersSet = false;
  m_attribKnown = 0;
  m_valid = true;
}

void StateCache::Enable(GLenum cap, bool on) {
  const int i = CapIndex(cap);
  // The mark -1 equals neither 0 nor 1, so the first call after Invalidate goes through. Testing i
  // first keeps an unlisted cap from reading m_caps[-1]; such a cap goes to GL each time,
  // uncounted.
  if (i >= 0 && Same(m_caps[i] == static_cast<int8_t>(on))) return;
  if (i >= 0) m_caps[i] = static_cast<int8_t>(on);
  if (on) {
    m_f.Enable(cap);
  } else {
    m_f.Disable(cap);
  }
}

void StateCache::BindFramebuffer(GLuint fbo) {
  if (Same(m_fbo == fbo)) return;
  m_fbo = fbo;
  m_f.BindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void StateCache::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (Same(m_viewport[0] == x && m_viewport[1] == y && m_viewport[2] == w && m_viewport[3] == h)) return;
  m_viewport[0] = x, m_viewport[1] = y, m_viewport[2] = w, m_viewport[3] = h;
  m_f.Viewport(x, y, w, h);
}

void StateCache::Scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (Same(m_scissor[0] == x && m_scissor[1] == y && m_scissor[2] == w && m_scissor[3] == h)) return;
  m_scissor[0] = x, m_scissor[1] = y, m_scissor[2] = w, m_scissor[3] = h;
  m_f.Scissor(x, y, w, h);
}

void StateCache::DepthRange(float nearZ, float farZ) {
  if (Same(m_depthRange[0] == nearZ && m_depthRange[1] == farZ)) return;
  m_depthRange[0] = nearZ, m_depthRange[1] = farZ;
  m_f.DepthRange(nearZ, farZ);
}

void StateCache::DepthFunc(GLenum func) {
  if (Same(m_depthFunc == func)) return;
  m_depthFunc = func;
  m_f.DepthFunc(func);
}

void StateCache::DepthMask(bool write) {
  if (Same(m_depthMask == static_cast<int>(write))) return;
  m_depthMask = write;
  m_f.DepthMask(write ? GL_TRUE : GL_FALSE);
}

void StateCache::ColorMask(bool r, bool g, bool b, bool a) {
  // Packs the channels into 0 to 15, which -1 (unknown) never equals: red, green and blue without
  // alpha give 1 + 2 + 4 = 7.
  const int mask = (r ? 1 : 0) | (g ? 2 : 0) | (b ? 4 : 0) | (a ? 8 : 0);
  if (Same(m_colorMask == mask)) return;
  m_colorMask = mask;
  m_f.ColorMask(r, g, b, a);
}

void StateCache::BlendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
  if (Same(m_blend[0] == srcRgb && m_blend[1] == dstRgb && m_blend[2] == srcAlpha && m_blend[3] == dstAlpha)) return;
  m_blend[0] = srcRgb, m_blend[1] = dstRgb, m_blend[2] = srcAlpha, m_blend[3] = dstAlpha;
  m_f.BlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
}

void StateCache::BlendEquation(GLenum rgb, GLenum alpha) {
  if (Same(m_blendEq[0] == rgb && m_blendEq[1] == alpha)) return;
  m_blendEq[0] = rgb, m_blendEq[1] = alpha;
  m_f.BlendEquationSeparate(rgb, alpha);
}

void StateCache::BlendColor(uint32_t argb) {
  if (Same(m_blendColorSet && m_blendColor == argb)) return;
  m_blendColorSet = true;
  m_blendColor = argb;
  // GL takes red, green, blue, alpha while the packed colour has alpha on top: 0x80FF0000 becomes
  // 1, 0, 0 and about 0.502.
  m_f.BlendColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                 (argb >> 24) / 255.0f);
}

void StateCache::StencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask) {
  // The shadow is kept per face, so pass GL_FRONT or GL_BACK, one call for each; slot 0 stands for
  // the front alone.
  const int i = face == GL_BACK ? 1 : 0;
  if (Same(m_stencilFunc[i] == func && m_stencilRef[i] == ref && m_stencilMask[i] == mask)) return;
  m_stencilFunc[i] = func, m_stencilRef[i] = ref, m_stencilMask[i] = mask;
  m_f.StencilFuncSeparate(face, func, ref, mask);
}

void StateCache::StencilOp(GLenum face, GLenum fail, GLenum zfail, GLenum zpass) {
  const int i = face == GL_BACK ? 1 : 0;
  if (Same(m_stencilOp[i][0] == fail && m_stencilOp[i][1] == zfail && m_stencilOp[i][2] == zpass)) return;
  m_stencilOp[i][0] = fail, m_stencilOp[i][1] = zfail, m_stencilOp[i][2] = zpass;
  m_f.StencilOpSeparate(face, fail, zfail, zpass);
}

void StateCache::StencilMask(GLuint mask) {
  if (Same(m_stencilWriteSet && m_stencilWrite == mask)) return;
  m_stencilWriteSet = true;
  m_stencilWrite = mask;
  m_f.StencilMask(mask);
}

void StateCache::CullFace(GLenum face) {
  if (Same(m_cullFace == face)) return;
  m_cullFace = face;
  m_f.CullFace(face);
}

void StateCache::PolygonMode(GLenum mode) {
  if (Same(m_polygonMode == mode)) return;
  m_polygonMode = mode;
  m_f.PolygonMode(GL_FRONT_AND_BACK, mode);
}

void StateCache::PolygonOffset(float factor, float units) {
  if (Same(m_offsetSet && m_offset[0] == factor && m_offset[1] == units)) return;
  m_offsetSet = true;
  m_offset[0] = factor, m_offset[1] = units;
  m_f.PolygonOffset(factor, units);
}

void StateCache::UseProgram(GLuint program) {
  if (Same(m_programSet && m_program == program)) return;
  m_programSet = true;
  m_program = program;
  m_f.UseProgram(program);
}

void StateCache::BindTexture(GLuint unit, GLenum target, GLuint texture) {
  if (unit >= kUnits) return;
  // The unit becomes active even when the binding is already there: callers go on with
  // calls that act on the active unit's texture (uploads, copies).
  if (m_activeUnit != unit) {
    m_activeUnit = unit;
    m_f.ActiveTexture(GL_TEXTURE0 + unit);
  }
  // 2D and cube bindings of one unit are independent in GL, hence two slots. The slot already
  // implies the target, so comparing the texture name is enough.
  Binding& slot = m_textures[unit][target == GL_TEXTURE_CUBE_MAP ? 1 : 0];
  if (Same(slot.texture == texture)) return;
  slot = {target, texture};
  m_f.BindTexture(target, texture);
}

void StateCache::BindArrayBuffer(GLuint buffer) {
  if (Same(m_buffersSet && m_arrayBuffer == buffer)) return;
  // One flag covers both buffer bindings. When it is set for this one, the other must be marked
  // unknown, or its stale name would pass as current and its next bind would be skipped.
  if (!m_buffersSet) {
    m_buffersSet = true;
    m_elementBuffer = ~0u;
  }
  m_arrayBuffer = buffer;
  m_f.BindBuffer(GL_ARRAY_BUFFER, buffer);
}

void StateCache::BindElementBuffer(GLuint buffer) {
  if (Same(m_buffersSet && m_elementBuffer == buffer)) return;
  if (!m_buffersSet) {
    m_buffersSet = true;
    m_arrayBuffer = ~0u;
  }
  m_elementBuffer = buffer;
  m_f.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

void StateCache::AttribArray(GLuint index, bool enabled) {
  // Bits 0 to 15 of m_attribKnown tell whether the enable of an attribute is known, bits 16 to 31
  // whether its pointer is. Attribute 3 uses bit 3 here and bit 19 in AttribPointer, so index must
  // stay below 16.
  const uint32_t bit = 1u << index;
  if (Same((m_attribKnown & bit) && ((m_attribEnabled & bit) != 0) == enabled)) return;
  m_attribKnown |= bit;
  if (enabled) {
    m_attribEnabled |= bit;
    m_f.EnableVertexAttribArray(index);
  } else {
    m_attribEnabled &= ~bit;
    m_f.DisableVertexAttribArray(index);
  }
}

void StateCache::AttribPointer(GLuint index, const VertexPointer& p) {
  const uint32_t bit = 1u << (index + 16);
  if (Same((m_attribKnown & bit) && m_pointers[index] == p)) return;
  m_attribKnown |= bit;
  m_pointers[index] = p;
  // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at that moment, so the bind
  // has to come first. It goes through the cache and is counted as a call of its own.
  BindArrayBuffer(p.buffer);
  m_f.VertexAttribPointer(index, p.size, p.type, p.normalized, p.stride, p.pointer);
}

// Without this, a new texture that gets the deleted name would look already bound and its bind
// would be skipped. Each unit and both targets are searched, since one texture can be bound in
// many places.
void StateCache::ForgetTexture(GLuint texture) {
  for (auto& unit : m_textures) {
    for (Binding& slot : unit) {
      if (slot.texture == texture) slot.texture = ~0u;
    }
  }
}

void StateCache::ForgetBuffer(GLuint buffer) {
  // Clearing the shared flag forgets both bindings, which costs at most a redundant bind of the
  // other one.
  if (m_arrayBuffer == buffer || m_elementBuffer == buffer) m_buffersSet = false;
  for (int i = 0; i < 16; ++i) {
    // Only the pointer bit is dropped; whether the array is enabled does not depend on the buffer.
    if (m_pointers[i].buffer == buffer) m_attribKnown &= ~(1u << (i + 16));
  }
}

void StateCache::ForgetFramebuffer(GLuint fbo) {
  if (m_fbo == fbo) m_fbo = ~0u;
}

}  // namespace platform::gfx::gl
