// Shared helpers of the GUI tests: a renderer on the recording device with the eight stage
// shaders widgets draw with (shader 7 modulates texture and colour), a listener that records
// every event, quads, a test clock and the quads the device drew.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "gui/GuiTypes.h"
#include "gui/Manager.h"
#include "gui/Widget.h"
#include "platform/sys/Sys.h"
#include "tests/common/ImageFileWriters.h"
#include "tests/common/LogLines.h"
#include "tests/renderer/RendererTestSupport.h"

namespace hx::test {

inline GUIQuad MakeQuad(float x0, float y0, float x1, float y1) {
  GUIQuad q;
  q.v[0].x = x0, q.v[0].y = y0;
  q.v[1].x = x1, q.v[1].y = y0;
  q.v[2].x = x0, q.v[2].y = y1;
  q.v[3].x = x1, q.v[3].y = y1;
  return q;
}

inline const float* FullTexCoords() {
  static const float kFull[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  return kFull;
}

// One recorded event.
struct GuiEventRecord {
  int32_t id;
  int32_t code;
  int32_t a;  // first int of the data (or -999 when none)
  int32_t b;
  CGUI_Widget* widget;
};

// A listener keeping every event it gets.
class RecordingListener : public CGUI_Manager {
 public:
  int OnEvent(int32_t id, int32_t code, void* data, CGUI_Widget* widget) override {
    GuiEventRecord r{id, code, -999, -999, widget};
    if (data) {
      std::memcpy(&r.a, data, sizeof(int32_t));
      if (code <= GUI_EV_RBUTTONDOWN || code == GUI_EV_MOUSEMOVE) std::memcpy(&r.b, static_cast<int32_t*>(data) + 1, 4);
    }
    events.push_back(r);
    return 0;
  }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const GuiEventRecord& e : events) codes.push_back(e.code);
    return codes;
  }
  std::vector<int32_t> CodesOf(int32_t id) const {
    std::vector<int32_t> codes;
    for (const GuiEventRecord& e : events)
      if (e.id == id) codes.push_back(e.code);
    return codes;
  }
  // The tooltip box the manager keeps (normally made when a project is attached).
  void MakeTooltipBox(CBRG_Renderer* renderer, const GUIQuad& quad);
  // The clock an attached project would give.
  void UseClock(CGUI_Clock* clock) { m_pClock = clock; }
  std::vector<GuiEventRecord> events;
};

// A settable millisecond tick for the whole test.
class GuiTestClock {
 public:
  explicit GuiTestClock(uint32_t start = 100000) : m_Now(start) {
    platform::SetTickSourceForTest([this] { return m_Now; });
  }
  ~GuiTestClock() { platform::SetTickSourceForTest(nullptr); }
  void Set(uint32_t now) { m_Now = now; }
  void Advance(uint32_t ms) { m_Now += ms; }

 private:
  uint32_t m_Now;
};

// Runs a test inside a folder (icon and font lists are read from the working folder).
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& path);
  ~WorkingFolder();

 private:
  std::string m_Old;
};

// Eight stage-shader files and their list in `dir` (shader 7: `stage7`, the rest pass the
// diffuse colour); returns the list's path.
std::string WriteStageShaders(const TempDir& dir, const std::string& stage7);

// A renderer on the recording device with eight stage shaders.
class GuiFixture : public RendererFixture {
 protected:
  void SetUp() override { StartScreen(640, 480); }
  void StartScreen(int32_t width, int32_t height) {
    RendererConfig config = WindowedConfig();
    config.width = width;
    config.height = height;
    config.renderStages = 2;
    ASSERT_EQ(Start(config), platform::S_OK);
    const std::string list = WriteStageShaders(
        dir, "colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE alphaop MODULATE alphaarg1 TEXTURE alphaarg2 DIFFUSE");
    ASSERT_EQ(renderer.LoadShaderInit(list.c_str()), platform::S_OK);
  }
  // The headless GL device instead, its stage shaders point-sampled, modulating texture and colour.
  void StartGuiOnGL() {
    RendererConfig config = HeadlessGLConfig(1000, 3000);
    config.renderStages = 2;
    fileSystem.AddSearchDir(dir.Path().c_str());
    ASSERT_EQ(StartGL(config), platform::S_OK) << LogText();
    const std::string list = WriteStageShaders(
        dir, "magfilter POINT minfilter POINT mipfilter NONE colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE "
             "alphaop MODULATE alphaarg1 TEXTURE alphaarg2 DIFFUSE");
    ASSERT_EQ(renderer.LoadShaderInit(list.c_str()), platform::S_OK) << LogText();
  }
  // Draws `widget` in one frame and returns what the device drew.
  const std::vector<platform::gfx::DrawRecord>& DrawFrame(CGUI_Widget* widget) {
    Device()->ClearDraws();
    renderer.BeginFrame(0, 0);
    widget->Draw(nullptr);
    renderer.EndFrame(0.0f);
    return Device()->Draws();
  }
  static std::vector<GUIVertex> Vertices(const platform::gfx::DrawRecord& draw) {
    std::vector<GUIVertex> v(draw.vertices.size() / sizeof(GUIVertex));
    if (!v.empty()) std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(GUIVertex));
    return v;
  }
  // The quads and line lists drawn, in order, each with its draw and its vertices: a list of
  // quads drawn at once gives each of its quads (six vertices a quad).
  struct DrawnShape {
    platform::gfx::D3DPRIMITIVETYPE type;  // D3DPT_TRIANGLESTRIP for a quad
    std::vector<GUIVertex> vertices;
  };
  static std::vector<DrawnShape> Shapes(const std::vector<platform::gfx::DrawRecord>& draws) {
    std::vector<DrawnShape> shapes;
    for (const platform::gfx::DrawRecord& d : draws) {
      const std::vector<GUIVertex> v = Vertices(d);
      if (d.type == platform::gfx::D3DPT_TRIANGLELIST) {
        for (size_t i = 0; i + 6 <= v.size(); i += 6)
          shapes.push_back({platform::gfx::D3DPT_TRIANGLESTRIP, {v[i], v[i + 1], v[i + 2], v[i + 5]}});
      } else {
        shapes.push_back({d.type, v});
      }
    }
    return shapes;
  }
  // A 2 x 2 texture of one colour through the texture manager.
  TextureRecord* SolidTexture(const std::string& name, uint32_t argb);
};

}  // namespace hx::test
