// CPU time per draw call through the GL device with states changing between draws, against the
// same draws made with raw GL calls in the same process (each on its own headless context).
// Counters: draws per second, and per draw the GL state calls the device issued and the ones
// its state shadow found redundant and skipped.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/gfx/GLDevice.h"
#include "platform/gfx/GLRawScene.h"

namespace platform::gfx {
namespace {

// Divides into a grid of 100 columns by 10 rows in the device benchmark's frame.
constexpr int kDraws = 1000;  // per frame

struct QuadVertex {
  float x, y, z, u, v;
};

// Baseline for BM_GLDevice: the same number of draws per iteration and the same time unit, so the
// two times can be set side by side.
void BM_RawGL(benchmark::State& state) {
  auto scene = GLRawScene::Create();
  if (!scene) {
    state.SkipWithError("no headless GL");
    return;
  }
  scene->DrawFrame(kDraws);  // warm-up
  // Read after the warm-up frame, so that the counter covers only the calls of the timed loop.
  const uint64_t before = scene->GlCalls();
  for (auto _ : state) scene->DrawFrame(kDraws);
  // Items are draws, not frames, which makes the reported rate draws per second.
  state.SetItemsProcessed(state.iterations() * kDraws);
  state.counters["gl_calls_per_draw"] =
      static_cast<double>(scene->GlCalls() - before) / static_cast<double>(state.iterations() * kDraws);
}
BENCHMARK(BM_RawGL)->Unit(benchmark::kMicrosecond);

void BM_GLDevice(benchmark::State& state) {
  Direct3D* d3d = CreateGLDirect3D();
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 640;
  p.BackBufferHeight = 480;
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = 1;
  Device* dev = nullptr;
  // SkipWithError only marks the run as failed and does not leave the function, so the return is
  // needed before dev is used.
  if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev) != D3D_OK) {
    d3d->Release();
    state.SkipWithError("no headless GL device");
    return;
  }
  // Strip order is top left, top right, bottom left, bottom right, which gives two triangles with
  // v growing downwards.
  const QuadVertex quad[4] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
  VertexBuffer* vb = nullptr;
  dev->CreateVertexBuffer(sizeof(quad), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, quad, sizeof(quad));
  vb->Unlock();
  Texture* textures[2] = {};
  const D3DCOLOR texels[2][4] = {{0xFFFFFFFF, 0xFF808080, 0xFF808080, 0xFFFFFFFF},
                                 {0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFF00FF00}};
  for (int i = 0; i < 2; ++i) {
    dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[i]);
    D3DLOCKED_RECT locked{};
    textures[i]->LockRect(0, &locked, nullptr, 0);
    // Rows are copied one by one because the locked pitch may be larger than the 8 bytes that two
    // texels take.
    for (int row = 0; row < 2; ++row)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, texels[i] + row * 2, 8);
    textures[i]->UnlockRect(0);
  }
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Brings the texture factor into the colour of stage 0; the frame below changes that factor with
  // each draw.
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  dev->SetStreamSource(0, vb, 0, sizeof(QuadVertex));
  auto frame = [&] {
    dev->BeginScene();
    for (int i = 0; i < kDraws; ++i) {
      // Each quad is scaled to a hundredth and moved to its grid cell: draw 0 goes to (-0.9,
      // -0.9), draw 999 (column 99, row 9) to (0.882, -0.738).
      D3DMATRIX world{};
      world._11 = world._22 = 0.01f;
      world._33 = world._44 = 1.0f;
      world._41 = -0.9f + 0.018f * static_cast<float>(i % 100);
      world._42 = -0.9f + 0.018f * static_cast<float>(i / 100);
      dev->SetTransform(D3DTS_WORLD, &world);
      // The low bit of i flips texture and blending together, so neither setting repeats from one
      // draw to the next.
      dev->SetTexture(0, textures[i & 1]);
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
      // The draw number goes into the green byte: draw 255 gives 0xFFFFFF80 and draw 256 wraps to
      // 0xFFFF0080, so neighbouring draws always differ.
      dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0080u | static_cast<DWORD>(i & 255) << 8);
      dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    dev->EndScene();
  };
  frame();  // warm-up: builds the program
  GLDeviceStats before{}, after{};
  // Taken after set-up and warm-up; the counters below are differences from this snapshot.
  GetGLDeviceStats(dev, &before);
  for (auto _ : state) frame();
  GetGLDeviceStats(dev, &after);
  const double draws = static_cast<double>(state.iterations()) * kDraws;
  state.SetItemsProcessed(state.iterations() * kDraws);
  state.counters["gl_state_calls_per_draw"] =
      static_cast<double>(after.stateCallsIssued - before.stateCallsIssued) / draws;
  state.counters["gl_calls_saved_per_draw"] =
      static_cast<double>(after.stateCallsSkipped - before.stateCallsSkipped) / draws;
  // Anything above zero means that programs were still being built inside the timed loop, which
  // would distort the time per draw.
  state.counters["programs_built"] = static_cast<double>(after.programsBuilt - before.programsBuilt);
  // Released in reverse order of creation: the resources, then their device, then the object that
  // made it.
  for (Texture* texture : textures) texture->Release();
  vb->Release();
  dev->Release();
  d3d->Release();
}
BENCHMARK(BM_GLDevice)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform::gfx

BENCHMARK_MAIN();
