// Private to platform/gfx: a shadow of the GL state the device sets, so repeated values cost
// no GL call. Every setter counts the calls it issued and the calls it skipped.
#pragma once

#include <cstdint>

#include "platform/gfx/GLLoader.h"

namespace platform::gfx::gl {

struct CallCounts {
  uint64_t issued = 0;
  uint64_t skipped = 0;
};

struct VertexPointer {
  GLuint buffer = 0;
  const void* pointer = nullptr;
  GLint size = 0;
  GLenum type = 0;
  GLboolean normalized = GL_FALSE;
  GLsizei stride = 0;
  bool operator==(const VertexPointer&) const = default;
};

class StateCache {
 public:
  explicit StateCache(const Functions& f) : m_f(f) {}
  // Forgets every shadowed value (after GL state changed behind the cache's back).
  void Invalidate();
  CallCounts& Counts() { return m_counts; }

  void Enable(GLenum cap, bool on);  // caps listed in CapIndex only
  void BindFramebuffer(GLuint fbo);
  void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
  void Scissor(GLint x, GLint y, GLsizei w, GLsizei h);
  void DepthRange(float nearZ, float farZ);
  void DepthFunc(GLenum func);
  void DepthMask(bool write);
  void ColorMask(bool r, bool g, bool b, bool a);
  void BlendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
  void BlendEquation(GLenum rgb, GLenum alpha);
  void BlendColor(uint32_t argb);
  void StencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask);
  void StencilOp(GLenum face, GLenum fail, GLenum zfail, GLenum zpass);
  void StencilMask(GLuint mask);
  void CullFace(GLenum face);
  void PolygonMode(GLenum mode);
  void PolygonOffset(float factor, float units);
  void UseProgram(GLuint program);
  void BindTexture(GLuint unit, GLenum target, GLuint texture);
  void BindArrayBuffer(GLuint buffer);
  void BindElementBuffer(GLuint buffer);
  void AttribArray(GLuint index, bool enabled);
  void AttribPointer(GLuint index, const VertexPointer& p);
  // Forget a deleted object wherever it is shadowed as bound.
  void ForgetTexture(GLuint texture);
  void ForgetBuffer(GLuint buffer);
  void ForgetFramebuffer(GLuint fbo);

  static constexpr int kUnits = 16;

 private:
  bool Same(bool same) {
    if (same) {
      ++m_counts.skipped;
    } else {
      ++m_counts.issued;
    }
    return same;
  }
  static int CapIndex(GLenum cap);

  const Functions& m_f;
  CallCounts m_counts;
  bool m_valid = false;
  int8_t m_caps[16];  // -1 unknown
  GLuint m_fbo = 0;
  GLint m_viewport[4] = {}, m_scissor[4] = {};
  float m_depthRange[2] = {};
  GLenum m_depthFunc = 0;
  int m_depthMask = -1;
  int m_colorMask = -1;
  GLenum m_blend[4] = {}, m_blendEq[2] = {};
  uint32_t m_blendColor = 0;
  bool m_blendColorSet = false;
  GLenum m_stencilFunc[2] = {};
  GLint m_stencilRef[2] = {};
  GLuint m_stencilMask[2] = {};
  GLenum m_stencilOp[2][3] = {};
  GLuint m_stencilWrite = 0;
  bool m_stencilWriteSet = false;
  GLenum m_cullFace = 0, m_polygonMode = 0;
  float m_offset[2] = {};
  bool m_offsetSet = false;
  GLuint m_program = 0;
  bool m_programSet = false;
  GLuint m_activeUnit = 0;
  struct Binding {
    GLenum target;
    GLuint texture;
  } m_textures[kUnits][2] = {};  // [unit][2D, cube]
  GLuint m_arrayBuffer = 0, m_elementBuffer = 0;
  bool m_buffersSet = false;
  uint32_t m_attribEnabled = 0;
  uint32_t m_attribKnown = 0;
  VertexPointer m_pointers[16];
};

}  // namespace platform::gfx::gl
