// The hand-written GL scene of the device benchmark.
#include "platform/gfx/GLRawScene.h"

#include <cstring>

#include "platform/gfx/GLContext.h"
#include "platform/sys/Sys.h"

namespace platform::gfx {
namespace {

// Draws a fixed workload straight through GL into a 640x480 texture on a headless context of its
// own. Open builds the target, two small textures, the program and the quad once, and leaves them
// bound. DrawFrame then changes just the state that varies from draw to draw, so it depends on
// Open having succeeded and on nothing else rebinding objects in this context.
const char* const kVertex =
    "#version 330\n"
    "layout(location = 0) in vec4 pos;\n"
    "layout(location = 7) in vec4 uv;\n"
    "uniform mat4 mvp;\n"
    "out vec2 tc;\n"
    "void main() { gl_Position = mvp * vec4(pos.xyz, 1.0); tc = uv.xy; }\n";
const char* const kFragment =
    "#version 330\n"
    "in vec2 tc;\n"
    "uniform sampler2D tex;\n"
    "uniform vec4 factor;\n"
    "layout(location = 0) out vec4 colour;\n"
    "void main() { colour = texture(tex, tc) * factor; }\n";

class RawScene final : public GLRawScene {
 public:
  bool Open() {
    std::string error;
    m_context = gl::CreateHeadlessContext(&error);
    // Load's result is treated as a failure when it tests true.
    if (!m_context || m_f.Load(m_context->ProcLoader())) {
      LogLine("raw GL scene: %s", error.c_str());
      return false;
    }
    const gl::Functions& f = m_f;
    f.GenFramebuffers(1, &m_fbo);
    f.GenTextures(3, m_textures);
    // The third texture is the colour target; the first two are the ones the draws sample.
    f.BindTexture(GL_TEXTURE_2D, m_textures[2]);
    f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    f.BindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    f.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textures[2], 0);
    // Texels are 0xAARRGGBB, which little-endian memory stores as B, G, R, A to match GL_BGRA. The
    // first texture is a white and grey checker, the second green and blue.
    const uint32_t texels[2][4] = {{0xFFFFFFFF, 0xFF808080, 0xFF808080, 0xFFFFFFFF},
                                   {0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00}};
    for (int i = 0; i < 2; ++i) {
      f.BindTexture(GL_TEXTURE_2D, m_textures[i]);
      // One level is supplied, so the level range is cut to it; the texture is then complete
      // without mipmaps.
      f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      f.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      f.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels[i]);
    }
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
    m_program = f.CreateProgram();
    f.AttachShader(m_program, vs);
    f.AttachShader(m_program, fs);
    f.LinkProgram(m_program);
    f.UseProgram(m_program);
    m_mvp = f.GetUniformLocation(m_program, "mvp");
    m_factor = f.GetUniformLocation(m_program, "factor");
    const float quad[4][6] = {{-1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 1, 0}, {-1, -1, 0, 0, 0, 1}, {1, -1, 0, 0, 1, 1}};
    f.GenBuffers(1, &m_buffer);
    f.BindBuffer(GL_ARRAY_BUFFER, m_buffer);
    f.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    // A vertex is 24 bytes: four position floats, then two texture coordinates starting at byte
    // 16.
    f.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 24, nullptr);
    f.VertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
    f.EnableVertexAttribArray(0);
    f.EnableVertexAttribArray(7);
    f.Viewport(0, 0, 640, 480);
    f.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return f.GetError() == GL_NO_ERROR;
  }

  void DrawFrame(int draws) override {
    const gl::Functions& f = m_f;
    for (int i = 0; i < draws; ++i) {
      float m[16] = {};
      // The matrix is column-major, so m[12] and m[13] are the translation. Draws fill a grid 100
      // wide: draw 250 is column 50, row 2, at x = 0 and y = -0.864.
      m[0] = m[5] = 0.01f;
      m[10] = m[15] = 1.0f;
      m[12] = -0.9f + 0.018f * static_cast<float>(i % 100);
      m[13] = -0.9f + 0.018f * static_cast<float>(i / 100);
      f.UniformMatrix4fv(m_mvp, 1, GL_FALSE, m);
      f.BindTexture(GL_TEXTURE_2D, m_textures[i & 1]);
      // Odd draws take the second texture with blending on. Alpha is 1 in texels and factor, so
      // blending changes the state but not the resulting colour.
      if (i & 1) {
        f.Enable(GL_BLEND);
      } else {
        f.Disable(GL_BLEND);
      }
      const float colour[4] = {1.0f, static_cast<float>(i & 255) / 255.0f, 0.5f, 1.0f};
      f.Uniform4fv(m_factor, 1, colour);
      f.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      m_calls += 6;
    }
    f.Flush();
    ++m_calls;
  }

  uint64_t GlCalls() const override { return m_calls; }

 private:
  GLuint Compile(GLenum kind, const char* text) {
    const GLuint shader = m_f.CreateShader(kind);
    m_f.ShaderSource(shader, 1, &text, nullptr);
    m_f.CompileShader(shader);
    return shader;
  }

  // Owns the context in which the object names below are valid.
  std::unique_ptr<gl::Context> m_context;
  gl::Functions m_f;
  GLuint m_fbo = 0, m_textures[3] = {}, m_program = 0, m_buffer = 0;
  GLint m_mvp = -1, m_factor = -1;
  uint64_t m_calls = 0;
};

}  // namespace

// Set-up can fail, so it runs after construction; a scene that did not open is destroyed here.
std::unique_ptr<GLRawScene> GLRawScene::Create() {
  auto scene = std::make_unique<RawScene>();
  if (!scene->Open()) return nullptr;
  return scene;
}

}  // namespace platform::gfx
