// The GL device drawn headless: clears, coverage, read-back, device life cycle.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/gfx/GLPixelTest.h"

namespace platform::gfx::test {
namespace {

using GLDeviceTest = GLPixelTest;

TEST_F(GLDeviceTest, ClearsAndReadsBack) {
  const auto pixels = Run([](Scene&) {}, 0xFF336699);
  // Two opposite corners of the 64 by 64 target are enough to show that the clear reached both
  // ends.
  ExpectProbes(pixels, {{0, 0, 0xFF336699, 0}, {63, 63, 0xFF336699, 0}});
}

// The viewport ends at x = 32, so the second rectangle, 24 to 60, is cut there: (28,41) turns
// white and (40,41) stays black. (9,9) lies just beyond the first rectangle, which ends at 8.
TEST_F(GLDeviceTest, ClearsOnlyRectanglesWithinTheViewport) {
  const auto pixels = Run([](Scene& s) {
    const D3DVIEWPORT9 viewport{0, 0, 32, 64, 0.0f, 1.0f};
    HX_DEV(s, SetViewport, &viewport);
    const D3DRECT rects[2] = {{4, 4, 8, 8}, {24, 40, 60, 44}};  // the second crosses the viewport
    HX_DEV(s, Clear, 2, rects, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
  });
  ExpectProbes(pixels, {{5, 5, 0xFFFFFFFF, 0}, {9, 9, 0xFF000000, 0}, {28, 41, 0xFFFFFFFF, 0},
                        {40, 41, 0xFF000000, 0}});
}

TEST_F(GLDeviceTest, PretransformedQuadCoversExactPixels) {
  const auto pixels = Run([](Scene& s) { s.Rect(8, 8, 24, 40, 0xFFFF0000); });
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Left and top edges belong to the quad, right and bottom ones do not, which makes 16 by 32
      // red pixels. Direct3D 9 and OpenGL place pixel centres half a pixel apart, and a mistake
      // there would shift a row or column.
      const bool inside = x >= 8 && x < 24 && y >= 8 && y < 40;
      ASSERT_EQ(pixels[y * 64 + x], inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace platform::gfx::test

namespace platform::gfx::test {
namespace {

TEST_F(GLDeviceTest, IsNotLostWhileResetsSucceed) { EXPECT_EQ(s_gl->TestCooperativeLevel(), D3D_OK); }

TEST_F(GLDeviceTest, FailedResetWaitsForAResetThatSucceedsAndDrawsNothingMeanwhile) {
  D3DCAPS9 caps{};
  ASSERT_EQ(s_gl->GetDeviceCaps(&caps), D3D_OK);
  D3DPRESENT_PARAMETERS wide = TestParams();
  // One more than the largest texture width the device reports, so the reset must fail on any
  // driver.
  wide.BackBufferWidth = caps.MaxTextureWidth + 1;
  EXPECT_EQ(s_gl->Reset(&wide), D3DERR_INVALIDCALL);
  EXPECT_EQ(s_gl->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Frames that follow are accepted and draw nothing; presenting reports the lost device.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(s_gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(s_gl->BeginScene(), D3D_OK);
    Scene s(s_gl);
    s.Rect(0, 0, 16, 16, 0xFF00FF00);
    EXPECT_EQ(s_gl->EndScene(), D3D_OK);
    // Present says that the device is lost, while TestCooperativeLevel says that it can be reset;
    // the second answer is what tells a program to call Reset.
    EXPECT_EQ(s_gl->Present(nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(s_gl->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  }
  // The device never holds a null back buffer.
  Surface* back = nullptr;
  ASSERT_EQ(s_gl->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_NE(back, nullptr);
  // GetBackBuffer adds a reference. It has to be given back before the next Reset, because
  // Direct3D 9 refuses to reset while such a surface is held.
  back->Release();
  Surface* target = nullptr;
  ASSERT_EQ(s_gl->GetRenderTarget(0, &target), D3D_OK);
  target->Release();
  // A reset that succeeds ends the wait and everything is drawn again.
  D3DPRESENT_PARAMETERS p = TestParams();
  ASSERT_EQ(s_gl->Reset(&p), D3D_OK);
  EXPECT_EQ(s_gl->TestCooperativeLevel(), D3D_OK);
  const auto pixels = Run([](Scene& s) { s.Rect(8, 8, 24, 24, 0xFF0000FF); }, 0xFF202020);
  ExpectProbes(pixels, {{10, 10, 0xFF0000FF, 0}, {40, 40, 0xFF202020, 0}});
  EXPECT_EQ(s_gl->Present(nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(GLDeviceTest, PresentationIntervalSetsTheSwapInterval) {
  struct Row {
    UINT interval;
    int swap;
  };
  // Immediate comes back at the end, so the change from waiting to not waiting is tested as well
  // as the opposite one.
  const Row rows[] = {{D3DPRESENT_INTERVAL_IMMEDIATE, 0}, {D3DPRESENT_INTERVAL_DEFAULT, 1},
                      {D3DPRESENT_INTERVAL_ONE, 1}, {D3DPRESENT_INTERVAL_IMMEDIATE, 0}};
  for (const Row& row : rows) {
    D3DPRESENT_PARAMETERS p = TestParams();
    p.PresentationInterval = row.interval;
    ASSERT_EQ(s_gl->Reset(&p), D3D_OK);
    GLDeviceStats stats;
    ASSERT_TRUE(GetGLDeviceStats(s_gl, &stats));
    EXPECT_EQ(stats.swapInterval, row.swap) << std::hex << row.interval;
  }
  // At creation too: the default waits for the display, immediate does not.
  for (const Row& row : {rows[0], rows[1]}) {
    D3DPRESENT_PARAMETERS p = TestParams();
    p.PresentationInterval = row.interval;
    Device* created = nullptr;
    // A second device beside the shared one, since the interval given at creation does not pass
    // through Reset.
    ASSERT_EQ(s_glD3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &created),
              D3D_OK);
    GLDeviceStats stats;
    ASSERT_TRUE(GetGLDeviceStats(created, &stats));
    EXPECT_EQ(stats.swapInterval, row.swap);
    created->Release();
  }
}

// Both devices: lock hints on resources that are not dynamic are ignored, as Direct3D does.
TEST_F(GLDeviceTest, DiscardAndNoOverwriteAreIgnoredOnResourcesThatAreNotDynamic) {
  for (Device* device : {s_gl, s_rec}) {
    SCOPED_TRACE(device == s_gl ? "gl" : "recording");
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked{};
    // On a dynamic resource this hint would allow the contents to be thrown away. Here the pixel
    // written under it must still be there at the read-only lock that follows.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    static_cast<D3DCOLOR*>(locked.pBits)[0] = 0xFF00FF00;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<D3DCOLOR*>(locked.pBits)[0], 0xFF00FF00u);
    texture->UnlockRect(0);
    texture->Release();

    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(16, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
    uint8_t* data = nullptr;
    // An offset and size of 0 lock the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, reinterpret_cast<void**>(&data), D3DLOCK_DISCARD), D3D_OK);
    std::memset(data, 0x11, 16);
    buffer->Unlock();
    // The pointer returned is already moved on by the offset, so data[0] is byte 8 of the buffer.
    ASSERT_EQ(buffer->Lock(8, 8, reinterpret_cast<void**>(&data), D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(data[0], 0x11);
    buffer->Unlock();
    // Both hints together must not discard either; byte 15 is the last one written by the memset
    // above.
    ASSERT_EQ(buffer->Lock(0, 0, reinterpret_cast<void**>(&data), D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(data[15], 0x11) << "the contents stay";
    buffer->Unlock();
    buffer->Release();
  }
}

TEST_F(GLDeviceTest, ViewportWhoseEdgeWrapsIsRefusedByBothDevices) {
  for (Device* device : {s_gl, s_rec}) {
    // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a plain comparison of the sum with the
    // target's width would let this viewport through.
    const D3DVIEWPORT9 wrapped{0xFFFFFFF0u, 0, 0x20, 8, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&wrapped), D3DERR_INVALIDCALL);
    const D3DVIEWPORT9 wrappedY{0, 0xFFFFFFF0u, 8, 0x20, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&wrappedY), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 now{};
    device->GetViewport(&now);
    // A refused call must leave the earlier viewport, the full target, in force.
    EXPECT_EQ(now.X, 0u);
    EXPECT_EQ(now.Width, static_cast<DWORD>(kSize));
  }
}

TEST_F(GLDeviceTest, AvailableTextureMemoryFollowsLiveResources) {
  const UINT before = s_gl->GetAvailableTextureMem();
  Texture* texture = nullptr;
  ASSERT_EQ(s_gl->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  // One level of 64 by 64 pixels at 4 bytes each comes to 16384 bytes. The count must drop by
  // exactly that and return in full on release.
  EXPECT_EQ(before - s_gl->GetAvailableTextureMem(), 64u * 64u * 4u);
  texture->Release();
  EXPECT_EQ(s_gl->GetAvailableTextureMem(), before);
}

// Resources in the default pool do not survive a reset, so Direct3D 9 wants them released first.
// The refusal leaves the device waiting, and the same parameters succeed once the texture is gone.
TEST_F(GLDeviceTest, ResetRefusedWhileADefaultPoolTextureIsHeld) {
  Texture* texture = nullptr;
  ASSERT_EQ(s_gl->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
  D3DPRESENT_PARAMETERS p = TestParams();
  EXPECT_EQ(s_gl->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(s_gl->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  texture->Release();
  EXPECT_EQ(s_gl->Reset(&p), D3D_OK);
  EXPECT_EQ(s_gl->TestCooperativeLevel(), D3D_OK);
}

TEST_F(GLDeviceTest, ResetChangesTheBackBufferSizeAndRestoresDefaults) {
  // Lighting is on by default in Direct3D 9. It is turned off here so that finding 1 after the
  // reset proves that the state was restored.
  ASSERT_EQ(s_gl->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
  D3DPRESENT_PARAMETERS p = TestParams();
  p.BackBufferWidth = 32;
  ASSERT_EQ(s_gl->Reset(&p), D3D_OK);
  Surface* back = nullptr;
  ASSERT_EQ(s_gl->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  back->Release();
  EXPECT_EQ(desc.Width, 32u);
  DWORD lighting = 0;
  s_gl->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, 1u);
}

TEST_F(GLDeviceTest, PresentKeepsTheFrontBufferForReadBack) {
  ASSERT_EQ(s_gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0), D3D_OK);
  ASSERT_EQ(s_gl->Present(nullptr, nullptr, nullptr), D3D_OK);
  // Changes the back buffer after the present. Reading the first colour afterwards shows that the
  // data comes from the front buffer.
  ASSERT_EQ(s_gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  Surface* copy = nullptr;
  ASSERT_EQ(s_gl->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
  EXPECT_EQ(s_gl->GetFrontBufferData(0, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(*static_cast<D3DCOLOR*>(locked.pBits), 0xFF123456u);
  copy->UnlockRect();
  copy->Release();
}

TEST_F(GLDeviceTest, FrontBufferReadIntoAWiderSurfaceKeepsEachPixelInPlace) {
  // A corner and a stripe, so a row or a column out of place shows; the surface is wider and
  // taller than the screen, so its pitch is not the screen's.
  ASSERT_EQ(s_gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
  const D3DRECT corner{0, 0, 3, 2}, stripe{10, 40, 64, 41};
  ASSERT_EQ(s_gl->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(s_gl->Clear(1, &stripe, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  ASSERT_EQ(s_gl->Present(nullptr, nullptr, nullptr), D3D_OK);
  // 73 by 67 pixels: a row of the surface takes at least 292 bytes, against 256 for a row of the
  // screen.
  constexpr UINT kWide = kSize + 9, kTall = kSize + 3;
  Surface* copy = nullptr;
  ASSERT_EQ(s_gl->CreateOffscreenPlainSurface(kWide, kTall, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
  ASSERT_EQ(s_gl->GetFrontBufferData(0, copy), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto at = [&](UINT x, UINT y) {
    D3DCOLOR c;
    // Rows are stepped by the surface's own pitch, which may be larger than width times 4.
    std::memcpy(&c, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    return c;
  };
  // The probes sit on both sides of the rectangles' edges. The last three lie beyond the screen,
  // where the surface must still be 0; (72,40) would turn green if the stripe ran on past its row.
  const struct {
    UINT x, y;
    D3DCOLOR color;
  } probes[] = {{0, 0, 0xFFFF0000}, {2, 1, 0xFFFF0000}, {3, 1, 0xFF102030}, {2, 2, 0xFF102030},
                {9, 40, 0xFF102030}, {10, 40, 0xFF00FF00}, {63, 40, 0xFF00FF00}, {63, 41, 0xFF102030},
                {63, 63, 0xFF102030}, {kSize, 0, 0}, {kWide - 1, 40, 0}, {0, kSize, 0}};
  for (const auto& p : probes) EXPECT_EQ(at(p.x, p.y), p.color) << p.x << "," << p.y;
  copy->UnlockRect();
  copy->Release();
}

TEST_F(GLDeviceTest, LockableBackBufferReadsBack) {
  D3DPRESENT_PARAMETERS p = TestParams();
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  // Whether the back buffer can be locked is part of the presentation parameters, so a reset is
  // needed to turn it on.
  ASSERT_EQ(s_gl->Reset(&p), D3D_OK);
  ASSERT_EQ(s_gl->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  Surface* back = nullptr;
  ASSERT_EQ(s_gl->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<D3DCOLOR*>(locked.pBits)[5], 0xFF00FF00u);
  EXPECT_EQ(back->UnlockRect(), D3D_OK);
  back->Release();
}

TEST_F(GLDeviceTest, StateShadowSkipsRepeatedCalls) {
  GLDeviceStats before{}, after{};
  ASSERT_TRUE(GetGLDeviceStats(s_gl, &before));
  Run([](Scene& s) {
    s.UseDiffuse();
    // Ten equal quads need their state set for the first one; the repeats should find it in place
    // already. That is why the skipped calls must outnumber the issued ones below.
    for (int i = 0; i < 10; ++i) s.Rect(0, 0, 8, 8, 0xFFFFFFFF);
  });
  ASSERT_TRUE(GetGLDeviceStats(s_gl, &after));
  EXPECT_EQ(after.draws - before.draws, 10u);
  EXPECT_GT(after.stateCallsSkipped - before.stateCallsSkipped, after.stateCallsIssued - before.stateCallsIssued);
  // The recording device is not a GL device, so it has no such statistics to give.
  EXPECT_FALSE(GetGLDeviceStats(s_rec, &after));
}

TEST_F(GLDeviceTest, ProgramsAreBuiltOncePerStateKey) {
  GLDeviceStats first{}, second{};
  auto scene = [](Scene& s) {
    s.UseDiffuse();
    HX_DEV(s, SetRenderState, D3DRS_FOGENABLE, 1);
    HX_DEV(s, SetRenderState, D3DRS_FOGTABLEMODE, D3DFOG_EXP2);
    s.Rect(0, 0, 8, 8, 0xFFFFFFFF);
  };
  Run(scene);
  // Taken after the first run, which builds whatever programs the scene needs. The second run uses
  // the same states and must build none.
  GetGLDeviceStats(s_gl, &first);
  Run(scene);
  GetGLDeviceStats(s_gl, &second);
  EXPECT_EQ(second.programsBuilt, first.programsBuilt);
}

// ---- Bad input ---------------------------------------------------------------------------------

TEST_F(GLDeviceTest, RefusesIndicesOutsideTheVertexRange) {
  const TLVertex quad[3] = {};
  // With three vertices starting at 0 the valid indices are 0 to 2; the 7 would read beyond the
  // array passed in.
  const uint16_t indices[3] = {0, 1, 7};
  Run([&](Scene& s) {
    HX_DEV(s, SetFVF, kTLFvf);
    EXPECT_EQ(HX_DEV(s, DrawIndexedPrimitiveUP, D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, quad,
                     sizeof(TLVertex)),
              D3DERR_INVALIDCALL);
  });
}

TEST_F(GLDeviceTest, RefusesDrawsPastTheVertexBuffer) {
  Run([](Scene& s) {
    VertexBuffer* vb = nullptr;
    HX_DEV(s, CreateVertexBuffer, 3 * sizeof(TLVertex), 0, kTLFvf, D3DPOOL_MANAGED, &vb);
    s.Own(vb);
    HX_DEV(s, SetFVF, kTLFvf);
    HX_DEV(s, SetStreamSource, 0, vb, 0, sizeof(TLVertex));
    // One triangle from vertex 1 needs vertices 1 to 3, and the buffer holds 0 to 2. The same draw
    // from vertex 0 fits exactly and is accepted.
    EXPECT_EQ(HX_DEV(s, DrawPrimitive, D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(HX_DEV(s, DrawPrimitive, D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  });
}

TEST_F(GLDeviceTest, ProgramCodeWithoutGlslIsRefused) {
  const DWORD tokens[] = {D3DVS_VERSION(1, 1), 0x00000001, kShaderEndToken};  // one instruction
  VertexShader* shader = nullptr;
  EXPECT_EQ(s_gl->CreateVertexShader(tokens, sizeof(tokens), &shader), D3DERR_INVALIDCALL);
  // A refused creation must not leave a pointer behind that a caller could try to release.
  EXPECT_EQ(shader, nullptr);
  // The last token's upper half holds 100, yet the array stops right there without an end token. A
  // walk over the tokens has to stay within the size passed in.
  const DWORD truncated[] = {D3DVS_VERSION(2, 0), 0xFFFE | (100u << 16)};
  EXPECT_EQ(s_gl->CreateVertexShader(truncated, sizeof(truncated), &shader), D3DERR_INVALIDCALL);
}

TEST_F(GLDeviceTest, ProgramThatDoesNotCompileFailsItsDraws) {
  const auto code = MakeGlslProgramCode(false, "void main() { oC0 = undefined_name; }\n");
  Run([&](Scene& s) {
    PixelShader* shader = nullptr;
    // Creation succeeds although the text cannot compile; the error appears at the draw, which is
    // refused instead.
    HX_DEV(s, CreatePixelShader, code.data(), code.size(), &shader);
    s.Own(shader);
    HX_DEV(s, SetPixelShader, shader);
    HX_DEV(s, SetFVF, kTLFvf);
    const TLVertex tri[3] = {};
    if (s.dev == s_gl) {
      EXPECT_EQ(s.dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TLVertex)), D3DERR_INVALIDCALL);
    }
  });
}

TEST(GLProgramCodeTest, RoundTripsTheText) {
  // 27 characters, not a multiple of 4: the code has to be padded to whole tokens, and the text
  // must come back without the padding.
  const std::string text = "void main() { oC0 = c[0]; }";
  const auto code = MakeGlslProgramCode(false, text);
  EXPECT_EQ(code.size() % 4, 0u);
  EXPECT_NE(CheckShaderCode(code.data(), code.size(), false), 0u);
  // The last argument has to match the kind the code was made for; the wrong kind gives 0, as
  // malformed code would.
  EXPECT_EQ(CheckShaderCode(code.data(), code.size(), true), 0u);
  std::string back;
  ASSERT_TRUE(ExtractGlslProgramText(code.data(), code.size(), false, &back));
  EXPECT_EQ(back, text);
  // With the last token cut off the text must be refused rather than returned in part.
  EXPECT_FALSE(ExtractGlslProgramText(code.data(), code.size() - 4, false, &back));
}

}  // namespace
}  // namespace platform::gfx::test
