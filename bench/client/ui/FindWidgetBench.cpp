// Widget lookup by id on an attached tree of 1,200 widgets (100 windows of 11 children each,
// plus the windows): the interface handler's cache hit against the manager's tree search,
// over the same 240 ids spread through the tree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ui/UIEvent.h"
#include "foundation/FileSystem.h"
#include "gui/Project.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"
#include "tools/writers/DataWriters.h"

namespace {

struct Tree {
  Tree() {
    char pattern[] = "/tmp/hxfindbenchXXXXXX";
    // mkdtemp fills in the pattern in place and returns null on failure, in which case the log
    // goes straight into /tmp.
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    d3d = new platform::gfx::RecordingDirect3D();
    renderer.SetDirect3DFactory([this] {
      d3d->AddRef();
      return d3d;
    });
    renderer.SetFileSystem(&fileSystem);
    RendererConfig config;
    config.width = 800;
    config.height = 600;
    config.window = reinterpret_cast<platform::gfx::WindowHandle>(1);
    renderer.Init(config, (folder + "/BRGLog.txt").c_str());

    hx::data::UiProject p;
    p.records.push_back(hx::data::UiRecord::Tag(100));
    for (int i = 0; i < 100; ++i) {
      hx::data::UiRecord window = hx::data::UiRecord::Tag(0);
      // Window ids run from 2000 to 2099, above the children's highest id of 1100, so an id names
      // one widget.
      window.header.id = 2000 + i;
      window.header.Rect(0, 0, 99, 99);
      p.records.push_back(window);
      // Records 100 and 101 bracket the eleven children of the window record just before them.
      p.records.push_back(hx::data::UiRecord::Tag(100));
      for (int k = 0; k < 11; ++k) {
        hx::data::UiRecord r = hx::data::UiRecord::Tag(k % 2 ? 1 : 0);
        // Numbers the children without gaps across windows: window 0 holds 1 to 11, window 1 holds
        // 12 to 22, and window 99 ends at 1100.
        r.header.id = i * 11 + k + 1;
        r.header.Rect(0, 0, 9, 9);
        p.records.push_back(r);
      }
      p.records.push_back(hx::data::UiRecord::Tag(101));
    }
    const std::vector<uint8_t> bytes = hx::data::WriteUiProject(p);
    project.LoadFromMemory(bytes.data(), bytes.size(), &renderer, nullptr, 0);
    ui.AttachProject(&project);
    // Multiplying before dividing spreads the ids in steps of 4 or 5: 1, 5, 10 and so on up to
    // 1096. They are all child ids, so no window is looked up.
    for (int32_t n = 0; n < 240; ++n) ids.push_back(1 + n * 1100 / 240);
  }
  // This body runs before the members are destroyed, so the interface is reset while the project
  // and the renderer still exist.
  ~Tree() {
    ui.Reset();
    renderer.ReleaseResources();
  }
  std::string folder;
  platform::gfx::RecordingDirect3D* d3d = nullptr;
  CBRG_FileSystem fileSystem;
  // Members are destroyed in reverse order of declaration: ui goes before project, and project
  // before the renderer it was loaded with.
  CBRG_Renderer renderer;
  CGUI_Project project;
  CHXO_UIEvent ui;
  std::vector<int32_t> ids;
};

void BM_FindWidgetCacheHit(benchmark::State& state) {
  Tree tree;
  // Looks up each id once outside the timing, so that the loop's lookups find them already cached.
  for (int32_t id : tree.ids) tree.ui.FindWidget(id);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.ui.FindWidget(tree.ids[i]));
    i = (i + 1) % tree.ids.size();
  }
}
BENCHMARK(BM_FindWidgetCacheHit);

void BM_FindWidgetTreeSearch(benchmark::State& state) {
  Tree tree;
  CGUI_Manager& manager = tree.ui;
  size_t i = 0;
  for (auto _ : state) {
    // The qualified name turns off virtual dispatch, so the base class's search runs on the same
    // object instead of the handler's cached lookup.
    benchmark::DoNotOptimize(manager.CGUI_Manager::FindWidget(tree.ids[i]));
    i = (i + 1) % tree.ids.size();
  }
}
BENCHMARK(BM_FindWidgetTreeSearch);

}  // namespace

BENCHMARK_MAIN();
