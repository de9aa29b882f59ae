// Text rendering and upload on the headless GL device: one 255 x 20 name tag, a full tooltip
// (512 x 256), and 50 dirty name tags in one tick. Each render locks only its box's cell of
// the texture space, so only that rectangle is uploaded; the "WholeLevel" variants add the
// whole-level upload every render cost before. Counters: bytes uploaded per iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/FileSystem.h"
#include "gui/TextBox.h"
#include "gui/TextContext.h"
#include "platform/gfx/GLDevice.h"
#include "renderer/Renderer.h"

namespace {

// The scene brings up a renderer, the texture spaces and a font, and records in ok whether all of
// that worked; the benchmarks check ok before making boxes and skip themselves otherwise. Box
// places a text box on a cell of one texture space, and the timed loops then do nothing but redraw
// such boxes, with or without an extra lock of the whole level. The byte counters are worked out
// from the box sizes and the number of passes, not measured.
struct TextScene {
  TextScene() {
    char pattern[] = "/tmp/hxtextbenchXXXXXX";
    // mkdtemp replaces the X characters in pattern itself, which is why pattern is a writable
    // array; if it fails, the log goes straight to /tmp.
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    renderer.SetDirect3DFactory([] { return platform::gfx::CreateGLDirect3D(); });
    renderer.SetFileSystem(&fileSystem);
    RendererConfig config;
    config.windowed = 0;
    config.width = 64;
    config.height = 64;
    config.backBufferFormat = platform::gfx::D3DFMT_X8R8G8B8;
    ok = renderer.Init(config, (folder + "/BRGLog.txt").c_str()) >= 0 && context.CreateSpaces(&renderer, nullptr);
    context.SetFonts(platform::text::CreateFont("Arial", 14, 400, false, 0), nullptr, nullptr);
    ok = ok && context.MainFont();
  }
  ~TextScene() { renderer.ReleaseResources(); }
  std::unique_ptr<CGUI_TextBox> Box(int32_t space, int32_t x, int32_t y, int32_t w, int32_t h, int32_t lines) {
    auto box = std::make_unique<CGUI_TextBox>();
    GUIQuad q;
    q.v[0].x = q.v[2].x = 0;
    // Corners are inclusive, so a box 255 wide runs from 0 to 254.
    q.v[1].x = q.v[3].x = static_cast<float>(w - 1);
    q.v[0].y = q.v[1].y = 0;
    q.v[2].y = q.v[3].y = static_cast<float>(h - 1);
    box->Setup(&renderer, q);
    box->SetTextContext(&context);
    box->SetFont(context.MainFont());
    box->SetFontHeight(14);
    box->SetPicture(context.Space(space), nullptr);
    // All four corners get the same point, the cell's origin, scaled so that texel 511 maps to
    // 1.0.
    const float u = x / 511.0f, v = y / 511.0f;
    const float uv[8] = {u, v, u, v, u, v, u, v};
    box->SetTexCoords(uv);
    box->SetEditable(0);
    box->SetMaxLines(lines);
    // Single-line boxes, the name tags, get a shadow and so a second pass; the tooltip has 20
    // lines and gets none.
    box->SetShadow(lines == 1);
    box->SetColour(0);
    return box;
  }
  void WholeLevelUpload(int32_t space) {
    auto* texture = static_cast<platform::gfx::Texture*>(context.Space(space)->texture);
    platform::gfx::D3DLOCKED_RECT locked{};
    // A null rectangle locks the whole level, so unlocking uploads all of it although no texel was
    // changed.
    if (texture->LockRect(0, &locked, nullptr, 0) >= 0) texture->UnlockRect(0);
  }

  std::string folder;
  CBRG_FileSystem fileSystem;
  CBRG_Renderer renderer;
  CGUI_TextContext context;
  bool ok = false;
};

// Two bytes per texel: 10,200 for a tag, 524,288 for a level and 262,144 for the tooltip. Fifty
// tags with whole-level uploads therefore report 50 * (2 * 10,200 + 524,288) = 27,234,400 bytes.
constexpr double kTagBytes = 255.0 * 20 * 2, kLevelBytes = 512.0 * 512 * 2, kTooltipBytes = 512.0 * 256 * 2;

void NameTags(benchmark::State& state, int count, bool wholeLevel) {
  TextScene scene;
  if (!scene.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  // Declared after scene, so the boxes are destroyed before the renderer and text context they
  // point to.
  std::vector<std::unique_ptr<CGUI_TextBox>> tags;
  for (int i = 0; i < count; ++i) {
    // Cells are laid two to a row without overlap. The last of 50, i = 49, starts at (255, 480)
    // and ends within the 512 x 512 space.
    tags.push_back(scene.Box(4, 255 * (i % 2), 20 * (i / 2), 255, 20, 1));
    tags.back()->InsertText(u"Player Name <Guild>", 19, 0);
  }
  for (auto _ : state)
    for (auto& tag : tags) {
      tag->Redraw(1);
      if (wholeLevel) scene.WholeLevelUpload(4);
    }
  // Two passes per shadowed tag, each uploading its rectangle.
  state.counters["bytes_per_tick"] = count * (2 * kTagBytes + (wholeLevel ? kLevelBytes : 0));
}

void BM_OneNameTag(benchmark::State& state) { NameTags(state, 1, false); }
void BM_OneNameTagWholeLevel(benchmark::State& state) { NameTags(state, 1, true); }
void BM_FiftyNameTags(benchmark::State& state) { NameTags(state, 50, false); }
void BM_FiftyNameTagsWholeLevel(benchmark::State& state) { NameTags(state, 50, true); }
BENCHMARK(BM_OneNameTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneNameTagWholeLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyNameTags)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FiftyNameTagsWholeLevel)->Unit(benchmark::kMicrosecond);

void BM_FullTooltip(benchmark::State& state) {
  TextScene scene;
  if (!scene.ok) {
    state.SkipWithError("no GL device");
    return;
  }
  auto tooltip = scene.Box(5, 0, 0, 512, 256, 20);
  std::u16string text;
  for (int i = 0; i < 400; ++i) text += u"word ";
  tooltip->InsertText(text.data(), static_cast<int32_t>(text.size()), 0);
  for (auto _ : state) tooltip->Redraw(1);
  state.counters["bytes_per_tick"] = kTooltipBytes;
}
BENCHMARK(BM_FullTooltip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
