// CPU time to queue and draw a screen of 200 widgets (windows with layers, buttons, scroll
// bars, sliders and progress bars) on the recording device, and to route one mouse move; to
// load and attach a written 1,200-widget project, and to Render it with 50 name tags shown.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "foundation/FileSystem.h"
#include "gui/Button.h"
#include "gui/Manager.h"
#include "gui/Project.h"
#include "gui/TextBox.h"
#include "gui/ProgressBar.h"
#include "gui/RangeBar.h"
#include "gui/Window.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"
#include "tools/writers/DataWriters.h"

namespace {

// Two kinds of screen are measured: 200 widgets built by hand under a root widget, and a project
// generated as bytes, loaded and attached to the manager. Screen owns the recording device,
// renderer, root and manager, and each benchmark makes its own, so no state passes between them.
// The drawing loops clear the device's log, begin a frame, draw through the root or the manager,
// and end the frame. Projects live in the benchmark function, so the manager is reset before they
// go out of scope.
GUIQuad Quad(float x, float y, float w, float h) {
  GUIQuad q;
  q.v[0].x = q.v[2].x = x;
  q.v[1].x = q.v[3].x = x + w - 1;
  q.v[0].y = q.v[1].y = y;
  q.v[2].y = q.v[3].y = y + h - 1;
  return q;
}

// Construction order matters: the renderer is initialised first, then the shader files are written
// and loaded, and only then are the widgets built and handed to the manager.
struct Screen {
  Screen() {
    char pattern[] = "/tmp/hxguibenchXXXXXX";
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    d3d = new platform::gfx::RecordingDirect3D();
    // The factory adds a reference for each pointer it gives out, so the scene keeps its own. That
    // lets the benchmarks reach LastDevice through d3d, and the destructor drops this reference
    // last.
    renderer.SetDirect3DFactory([this] {
      d3d->AddRef();
      return d3d;
    });
    renderer.SetFileSystem(&fileSystem);
    RendererConfig config;
    config.width = 800;
    config.height = 600;
    config.window = reinterpret_cast<platform::gfx::WindowHandle>(1);
    config.renderStages = 2;
    renderer.Init(config, (folder + "/BRGLog.txt").c_str());
    // The shader list is a text file naming one shader file per line, so the eight shaders are
    // written before the list that points to them.
    std::string list;
    for (int i = 0; i < 8; ++i) {
      const std::string name = folder + "/s" + std::to_string(i) + ".shd";
      FILE* f = std::fopen(name.c_str(), "w");
      std::fprintf(f, "name s%d\nstage ( colorop MODULATE colorarg1 TEXTURE colorarg2 DIFFUSE )\n", i);
      std::fclose(f);
      list += name + "\n";
    }
    const std::string listName = folder + "/shader.shd";
    FILE* f = std::fopen(listName.c_str(), "w");
    std::fputs(list.c_str(), f);
    std::fclose(f);
    renderer.LoadShaderInit(listName.c_str());
    Build();
    manager.SetRoot(&root);
  }
  ~Screen() {
    manager.Reset();
    renderer.ReleaseResources();
    d3d->Release();
  }
  // Lays the widgets out in 20 columns of 40 and 10 rows of 60, which fills the 800 x 600 screen:
  // i = 199 lands at (760, 540). The five kinds take turns, 40 of each, and as 20 is a multiple of
  // 5 each column holds a single kind.
  void Build() {
    static const float kUv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    root.SetGroup(1);
    for (int i = 0; i < 200; ++i) {
      const float x = static_cast<float>((i % 20) * 40);
      const float y = static_cast<float>((i / 20) * 60);
      std::unique_ptr<CGUI_Widget> w;
      switch (i % 5) {
        case 0: {
          auto window = std::make_unique<CGUI_Window>();
          window->Setup(&renderer, Quad(x, y, 36, 36));
          window->CreateLayers(4);
          window->ShowOutline();
          w = std::move(window);
          break;
        }
        case 1: {
          auto button = std::make_unique<CGUI_Button>();
          button->Setup(&renderer, Quad(x, y, 36, 20));
          button->SetNormalTexCoords(kUv);
          w = std::move(button);
          break;
        }
        case 2: {
          auto bar = std::make_unique<CGUI_VScrollBar>();
          bar->Setup(&renderer, Quad(x, y, 16, 57));
          bar->SetMax(5, 0);
          w = std::move(bar);
          break;
        }
        case 3: {
          auto slider = std::make_unique<CGUI_HSlider>();
          slider->Setup(&renderer, Quad(x, y, 36, 12));
          slider->SetMax(10, 0);
          w = std::move(slider);
          break;
        }
        // Taken for i % 5 == 4; being the default, it also ensures that w is set on every path
        // before it is used below.
        default: {
          auto bar = std::make_unique<CGUI_HProgressBar>();
          bar->Setup(&renderer, Quad(x, y, 36, 8));
          bar->SetTexCoords(kUv);
          bar->SetMax(10);
          bar->SetValue(4);
          w = std::move(bar);
          break;
        }
      }
      // Must come before the move into root, which leaves w null.
      w->SetTexCoords(kUv);
      root.AddChild(std::move(w));
    }
    // Composite widgets hold parts of their own, which the call on the widget above is not relied
    // on to reach, so each part gets coordinates too.
    for (const auto& child : root.GetChildList())
      for (const auto& part : child->GetPartList()) part->SetTexCoords(kUv);
  }

  std::string folder;
  platform::gfx::RecordingDirect3D* d3d = nullptr;
  CBRG_FileSystem fileSystem;
  CBRG_Renderer renderer;
  CGUI_Widget root;
  CGUI_Manager manager;
};

void BM_QueueAndDrawScreen(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    // The device's call log would grow without end and its copying be measured.
    screen.d3d->LastDevice()->ClearDraws();
    screen.d3d->LastDevice()->ClearCalls();
    screen.renderer.BeginFrame(0, 0);
    screen.root.Draw(nullptr);
    screen.renderer.EndFrame(0.0f);
  }
  // The log is emptied at the start of each iteration, so this is the draw count of the last frame
  // alone.
  state.counters["draws"] = static_cast<double>(screen.d3d->LastDevice()->Draws().size());
}
BENCHMARK(BM_QueueAndDrawScreen);

void BM_RouteMouseMove(benchmark::State& state) {
  Screen screen;
  int32_t x = 0;
  for (auto _ : state) {
    // 7 and 800 share no factor, so 800 moves visit every x once. The line y = 300 is the top edge
    // of the sixth row of widgets, so the pointer keeps crossing widgets and the gaps between
    // them.
    x = (x + 7) % 800;
    benchmark::DoNotOptimize(screen.manager.OnMouseMove(x, 300));
  }
}
BENCHMARK(BM_RouteMouseMove);

// 1,200 widgets of every kind in groups of twelve.
std::vector<uint8_t> BigProject() {
  hx::data::UiProject p;
  p.records.push_back(hx::data::UiRecord::Tag(100));
  static const uint32_t kTags[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13};
  for (int i = 0; i < 100; ++i) {
    for (int k = 0; k < 12; ++k) {
      hx::data::UiRecord r = hx::data::UiRecord::Tag(kTags[k]);
      // Ids run without a gap or repeat from 1 to 99 * 12 + 11 + 1 = 1200.
      r.header.id = i * 12 + k + 1;
      // Groups stand in a 10 x 10 grid, 80 by 60 apart, while widgets within a group are only 6
      // apart and 40 wide, so they overlap heavily.
      const float x = static_cast<float>((i % 10) * 80 + k * 6), y = static_cast<float>((i / 10) * 60);
      r.header.Rect(x, y, x + 40, y + 30);
      // Copied after the id and rectangle are set, so that both headers agree.
      r.textHeader = r.header;
      r.layers = 2;
      r.scrollBar = 2;
      p.records.push_back(r);
      if (k == 0) p.records.push_back(hx::data::UiRecord::Tag(100));
    }
    p.records.push_back(hx::data::UiRecord::Tag(101));
  }
  return hx::data::WriteUiProject(p);
}

void BM_LoadAndAttachProject(benchmark::State& state) {
  Screen screen;
  const std::vector<uint8_t> bytes = BigProject();
  CGUI_Project project;
  for (auto _ : state) {
    // The manager lets go of the previous project before the load refills the same object. This
    // reset is inside the loop, so the time includes taking the old project down.
    screen.manager.Reset();
    project.LoadFromMemory(bytes.data(), bytes.size(), &screen.renderer, nullptr, 0);
    screen.manager.AttachProject(&project);
  }
  // The project is declared after screen and is destroyed first, so the manager must drop it here
  // and not wait for the screen's destructor.
  screen.manager.Reset();
}
BENCHMARK(BM_LoadAndAttachProject)->Unit(benchmark::kMillisecond);

void BM_RenderProjectWithNameTags(benchmark::State& state) {
  Screen screen;
  const std::vector<uint8_t> bytes = BigProject();
  CGUI_Project project;
  project.LoadFromMemory(bytes.data(), bytes.size(), &screen.renderer, nullptr, 0);
  // Drops the hand-built root that Screen's constructor set, before the project is attached.
  screen.manager.Reset();
  screen.manager.AttachProject(&project);
  screen.manager.SetTickInterval(0);
  // Texts are set once before the loop, so the frames measure drawing tags whose text does not
  // change.
  for (int32_t i = 0; i < CGUI_Manager::kOverlayCells; ++i) {
    CGUI_TextBox* tag = screen.manager.GetOverlayCell(i);
    tag->InsertText(u"Name Tag", 8, 0);
    tag->SetVisible(1);
  }
  for (auto _ : state) {
    // The device's call log would grow without end and its copying be measured.
    screen.d3d->LastDevice()->ClearDraws();
    screen.d3d->LastDevice()->ClearCalls();
    screen.renderer.BeginFrame(0, 0);
    screen.manager.Render();
    screen.renderer.EndFrame(0.0f);
  }
  state.counters["draws"] = static_cast<double>(screen.d3d->LastDevice()->Draws().size());
  // Needed before project is destroyed at the end of this function, ahead of screen.
  screen.manager.Reset();
}
BENCHMARK(BM_RenderProjectWithNameTags)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
