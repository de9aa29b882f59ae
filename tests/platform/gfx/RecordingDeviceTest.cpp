// The recording device: creation from a renderer's request, call order, lock rules, level and
// cube-face locking, read-back, draws, programs, reference counting and each scripted failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/RecordingDevice.h"

namespace platform::gfx {
namespace {

// Leaves the back buffer's width, height and count at zero and its format unknown. A windowed
// device fills these in itself, which WindowedCreationCompletesTheRequest checks.
D3DPRESENT_PARAMETERS WindowedParams() {
  D3DPRESENT_PARAMETERS p{};
  p.Windowed = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.BackBufferFormat = D3DFMT_UNKNOWN;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  return p;
}

// Windowed stays 0 from the zeroed struct, so this asks for full screen, and the size and format
// must then match a mode the adapter lists.
D3DPRESENT_PARAMETERS FullScreenParams(UINT width, UINT height, D3DFORMAT format, D3DFORMAT depth) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = format;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = depth;
  return p;
}

// Releases an object when the test ends.
template <class T>
struct Ref {
  // The one reference this Ref owns, or null. Assigning to p directly takes over a reference
  // without adding one, as the draw tests do with PositionBuffer's result.
  T* p = nullptr;
  // Refs declared in a test body are destroyed before TearDown runs, so these objects are released
  // while the fixture's device still exists.
  ~Ref() {
    if (p) p->Release();
  }
  // Lets a Ref be passed straight to a Create or Get call as its out parameter. Whatever p already
  // holds is not released first, so pass an empty Ref when the call is meant to succeed.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  // Passes the raw pointer on without adding a reference; the Ref stays the owner.
  operator T*() const { return p; }
};

// Gives each test a fresh windowed device with hardware vertex processing and an automatic D24S8
// depth buffer. The fixture owns one reference to d3d and one to dev. Tests that need another
// script or another kind of device build their own with TEST instead, because the script goes in
// through the constructor of RecordingDirect3D.
class RecordingDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = new RecordingDirect3D();
    D3DPRESENT_PARAMETERS p = WindowedParams();
    Device* created = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &created), D3D_OK);
    // LastDevice gives the same object as `created`, but typed as RecordingDevice, which the tests
    // need for the call log, the draw records and the scripted failures. The reference that
    // TearDown releases is the one CreateDevice returned.
    dev = d3d->LastDevice();
    ASSERT_EQ(dev, created);
  }
  void TearDown() override {
    // dev is null when creation failed in SetUp, since TearDown still runs then, and when a test
    // has released the device itself, as ObjectsOutliveTheirDevice does.
    if (dev) dev->Release();
    d3d->Release();
  }

  // A dynamic vertex buffer of `vertices` position-only vertices holding 0, 1, 2, ... in x.
  VertexBuffer* PositionBuffer(UINT vertices, DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC) {
    VertexBuffer* vb = nullptr;
    // A position-only vertex is three floats, so 12 bytes; 8 vertices make a 96-byte buffer.
    EXPECT_EQ(dev->CreateVertexBuffer(vertices * 12, usage, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb), D3D_OK);
    float* data = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&data), 0), D3D_OK);
    // Each vertex carries its own index in x, so the x values of a recorded draw tell exactly
    // which vertices it read and in what order.
    for (UINT i = 0; i < vertices; ++i) {
      data[i * 3] = static_cast<float>(i);
      data[i * 3 + 1] = data[i * 3 + 2] = 0.0f;
    }
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    // The caller owns the returned reference and normally stores it in a Ref's p.
    return vb;
  }

  // Reduces a recorded draw to the x of each vertex it read, in reading order, for comparison with
  // the numbers PositionBuffer wrote.
  static std::vector<float> Xs(const DrawRecord& draw) {
    std::vector<float> xs;
    // Steps by the stride and stops when fewer than 12 bytes remain: 72 bytes at stride 12 give
    // six values. The stride must not be zero, or the loop would not advance.
    for (size_t at = 0; at + 12 <= draw.vertices.size(); at += draw.stride) {
      float x;
      // The record holds plain bytes, so the float is copied out rather than read through a cast
      // pointer.
      std::memcpy(&x, draw.vertices.data() + at, 4);
      xs.push_back(x);
    }
    return xs;
  }

  RecordingDirect3D* d3d = nullptr;
  RecordingDevice* dev = nullptr;
};

// ---- Creation ---------------------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, WindowedCreationCompletesTheRequest) {
  // These are the parameters after creation. WindowedParams left size, format and count open, so
  // the values checked below were chosen by the device.
  const D3DPRESENT_PARAMETERS& p = dev->PresentParameters();
  EXPECT_EQ(p.BackBufferWidth, 640u);
  EXPECT_EQ(p.BackBufferHeight, 480u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8) << "the desktop's format";
  EXPECT_EQ(p.BackBufferCount, 1u);
  Ref<Surface> back;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 640u);
  EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
  // The starting value of D3DRS_ZENABLE depends on the request: it is on here because
  // EnableAutoDepthStencil was set.
  DWORD z = 0;
  ASSERT_EQ(dev->GetRenderState(D3DRS_ZENABLE, &z), D3D_OK);
  EXPECT_EQ(z, D3DZB_TRUE) << "automatic depth buffer turns depth on";
}

TEST(RecordingCreationTest, FullScreenNeedsAListedMode) {
  RecordingDirect3D* d3d = new RecordingDirect3D();
  Device* device = nullptr;
  // 1280x1024 is not among the adapter's modes, so the request is refused although its formats are
  // ordinary ones.
  D3DPRESENT_PARAMETERS p = FullScreenParams(1280, 1024, D3DFMT_X8R8G8B8, D3DFMT_D24X8);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  p = FullScreenParams(800, 600, D3DFMT_R5G6B5, D3DFMT_D16);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device), D3D_OK);
  D3DDISPLAYMODE mode;
  // A full-screen device reports the mode it was created with. A windowed one reports the
  // desktop's, as PresentedFrameReadsBackFromTheFrontBuffer shows.
  ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 800u);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  // This drops the only reference to the device. d3d has to be kept until afterwards so that
  // LastDevice can still be asked.
  device->Release();
  EXPECT_EQ(d3d->LastDevice(), nullptr) << "the link clears when the device goes";
  d3d->Release();
}

TEST(RecordingCreationTest, ScriptRefusesPerDepthFormatAndVertexProcessing) {
  RecordingScript script = RecordingScript::Default();
  // This rule names a depth format and leaves vertex processing at 0, the next one does the
  // reverse. A 0 in either field matches any value: the first rule stops a software request, the
  // second a D16 one.
  script.refusedCreates.push_back(CreateRefusal{0, D3DFMT_D24X8, 0, -1, D3DERR_NOTAVAILABLE});
  script.refusedCreates.push_back(CreateRefusal{0, 0, D3DCREATE_MIXED_VERTEXPROCESSING, -1, D3DERR_INVALIDCALL});
  RecordingDirect3D* d3d = new RecordingDirect3D(script);
  Device* device = nullptr;
  D3DPRESENT_PARAMETERS p = FullScreenParams(640, 480, D3DFMT_X8R8G8B8, D3DFMT_D24X8);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_NOTAVAILABLE);
  // D16 gets past the first rule, so the next refusal can only come from the vertex processing
  // rule, and its different result code confirms that.
  p.AutoDepthStencilFormat = D3DFMT_D16;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  // D16 with software vertex processing matches neither rule and succeeds.
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  // Refused creations are logged too: two refusals and one success make three.
  EXPECT_EQ(d3d->CountCalls("CreateDevice"), 3u);
  device->Release();
  d3d->Release();
}

TEST(RecordingCreationTest, RefusesBadRequests) {
  RecordingScript script = RecordingScript::Default();
  // Takes the capability away before the object is built, so that a request for hardware vertex
  // processing has to fail while software requests stay possible.
  script.adapters[0].halCaps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  RecordingDirect3D* d3d = new RecordingDirect3D(script);
  Device* device = nullptr;
  D3DPRESENT_PARAMETERS p = WindowedParams();
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_NOTAVAILABLE)
      << "no hardware transform and lighting";
  // Flags of 0 name no kind of vertex processing at all, which is an invalid call and not merely
  // something unavailable.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_NOTAVAILABLE)
      << "the adapter has no REF device";
  // A colour format cannot serve as the depth buffer.
  p.AutoDepthStencilFormat = D3DFMT_A8R8G8B8;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  // Starts again from a good request, so that the presentation interval is the only thing wrong
  // with it.
  p = WindowedParams();
  p.PresentationInterval = D3DPRESENT_INTERVAL_TWO;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL)
      << "a window presents at interval one or immediately";
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, &device),
            D3DERR_INVALIDCALL);
  // None of the refused requests stored a device through the out parameter.
  EXPECT_EQ(device, nullptr);
  d3d->Release();
}

TEST(RecordingAdapterTest, EnumeratesModesAndChecksFormats) {
  RecordingScript script = RecordingScript::Default();
  // Each entry pairs a usage with a format. DXT2 is refused for plain textures and D24X8 for depth
  // surfaces, and the checks below pass the matching usage.
  script.refusedFormats.push_back({0, D3DFMT_DXT2});
  script.refusedFormats.push_back({D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8});
  RecordingDirect3D* d3d = new RecordingDirect3D(script);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_STREQ(id.Description, "Recording Adapter");
  EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
  // Three modes mean valid indices 0 to 2, so index 2 below is the last mode and index 3 is
  // refused.
  ASSERT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 3u);
  // A format with alpha is not a display format, so it has no modes. The answer is a count of
  // zero, not an error.
  EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 0u);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_R5G6B5, 2, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_R5G6B5, 3, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT2),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D24X8),
            D3DERR_NOTAVAILABLE);
  // Same usage as the refused D24X8, so this shows that the refusal covers one format and not
  // depth surfaces as a whole.
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D16),
            D3D_OK);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
  d3d->Release();
}

// ---- Call log -------------------------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, RecordsEveryCallInOrderWithItsResult) {
  // Drops what SetUp logged, so that the whole log can be compared with an exact list.
  dev->ClearCalls();
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  // Render states travel as DWORDs, so a float state is passed as its bits. The log knows that
  // this state is a float and prints 2.5f, while the lighting state prints as an integer.
  dev->SetRenderState(D3DRS_FOGEND, FloatToDword(2.5f));
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  // 999 is not a render state. The call is refused but still takes its place in the log, with the
  // error as its result.
  dev->SetRenderState(999, 1);
  dev->SetFVF(594);
  // States and values appear as numbers: D3DRS_LIGHTING is 137, D3DRS_FOGEND is 37, and
  // D3DTSS_COLOROP with D3DTOP_ADD gives 1 and 7.
  const std::vector<std::string> expected = {"SetRenderState(137, 0)", "SetRenderState(37, 2.5f)",
                                             "SetTextureStageState(1, 1, 7)", "SetRenderState(999, 1)",
                                             "SetFVF(594)"};
  EXPECT_EQ(dev->CallTexts(), expected);
  EXPECT_EQ(dev->Calls()[3].result, D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CountCalls("SetRenderState"), 3u);
  // Given a list of names, CallTexts returns only the calls to those methods.
  EXPECT_EQ(dev->CallTexts({"SetFVF"}), std::vector<std::string>{"SetFVF(594)"});
}

TEST_F(RecordingDeviceTest, ResourceCallsJoinTheDeviceLogUnderTheirNames) {
  Ref<VertexBuffer> vb;
  ASSERT_EQ(dev->CreateVertexBuffer(440, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  // The expected texts are built from the name the device gave the buffer, so the test does not
  // depend on how names are formed.
  const std::string name = dev->NameOf(vb);
  dev->ClearCalls();
  void* data = nullptr;
  vb->Lock(0, 44, &data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
  vb->Unlock();
  dev->SetStreamSource(0, vb, 0, 44);
  // Calls made on the buffer land in the device's log with the buffer's name as first argument, in
  // order with the device's own calls. 0x2800 is D3DLOCK_DISCARD (0x2000) joined with
  // D3DLOCK_NOSYSLOCK (0x800).
  const std::vector<std::string> expected = {"Lock(" + name + ", 0, 44, 0x2800)", "Unlock(" + name + ")",
                                             "SetStreamSource(0, " + name + ", 0, 44)"};
  EXPECT_EQ(dev->CallTexts(), expected);
}

// ---- Buffer locks ----------------------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, NoOverwriteKeepsAndDiscardDropsBufferContents) {
  Ref<VertexBuffer> vb;
  ASSERT_EQ(dev->CreateVertexBuffer(16, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  uint8_t* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 8, reinterpret_cast<void**>(&data), D3DLOCK_DISCARD), D3D_OK);
  std::memset(data, 0x11, 8);
  vb->Unlock();
  // Writes the second half under no-overwrite. The full lock that follows then finds 0x11 in the
  // first half and 0x22 in the second, so neither lock disturbed the other's bytes.
  ASSERT_EQ(vb->Lock(8, 8, reinterpret_cast<void**>(&data), D3DLOCK_NOOVERWRITE), D3D_OK);
  std::memset(data, 0x22, 8);
  vb->Unlock();
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&data), D3DLOCK_NOOVERWRITE), D3D_OK);
  EXPECT_EQ(data[0], 0x11) << "no-overwrite keeps what was written";
  EXPECT_EQ(data[15], 0x22);
  vb->Unlock();
  // Only four bytes are locked, yet discard drops all sixteen. That is why byte 15, outside the
  // locked range, reads as the 0xCD filler afterwards.
  ASSERT_EQ(vb->Lock(0, 4, reinterpret_cast<void**>(&data), D3DLOCK_DISCARD), D3D_OK);
  vb->Unlock();
  ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<void**>(&data), D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(data[15], 0xCD) << "discard leaves nothing of the old contents";
  vb->Unlock();
}

TEST_F(RecordingDeviceTest, BufferLockRules) {
  Ref<VertexBuffer> fixed;
  ASSERT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &fixed), D3D_OK);
  void* data = nullptr;
  // The whole buffer is filled with 0x5A here, so the later lock at offset 16 can show that the
  // contents were kept.
  ASSERT_EQ(fixed->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK) << "discard is ignored on a buffer that is not dynamic";
  std::memset(data, 0x5A, 64);
  fixed->Unlock();
  ASSERT_EQ(fixed->Lock(16, 0, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
  EXPECT_EQ(*static_cast<uint8_t*>(data), 0x5A) << "and keeps the contents";
  fixed->Unlock();
  // 60 + 8 is 68, four bytes more than the buffer's 64.
  EXPECT_EQ(fixed->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL) << "past the end";
  ASSERT_EQ(fixed->Lock(16, 0, &data, 0), D3D_OK) << "size 0 locks to the end";
  // Bytes 0 to 3 do not overlap the locked range 16 to 63, but a buffer takes one lock at a time
  // whatever the range.
  EXPECT_EQ(fixed->Lock(0, 4, &data, 0), D3DERR_INVALIDCALL) << "already locked";
  EXPECT_EQ(fixed->Unlock(), D3D_OK);
  // An Unlock needs a Lock before it; the second one in a row fails.
  EXPECT_EQ(fixed->Unlock(), D3DERR_INVALIDCALL);
  Ref<IndexBuffer> ib;
  ASSERT_EQ(dev->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
  uint8_t* indices = nullptr;
  // Index buffers follow the same rule of one lock at a time, even when they are dynamic.
  ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&indices), D3DLOCK_DISCARD), D3D_OK);
  EXPECT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&indices), 0), D3DERR_INVALIDCALL);
  ib->Unlock();
  D3DINDEXBUFFER_DESC desc;
  ASSERT_EQ(ib->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Size, 12u);
  EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
  EXPECT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &fixed.p), D3DERR_INVALIDCALL)
      << "dynamic buffers cannot be managed";
}

// ---- Texture levels and cube faces ---------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, TextureLevelsLockTheirOwnMemory) {
  Ref<Texture> tex;
  ASSERT_EQ(dev->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  // The chain halves each side, never going below 1, until both are 1: 8x4, 4x2, 2x1, 1x1. That
  // makes four levels, so level 4 does not exist.
  ASSERT_EQ(tex->GetLevelCount(), 4u) << "a level count of 0 makes the full chain";
  D3DSURFACE_DESC desc;
  ASSERT_EQ(tex->GetLevelDesc(2, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Height, 1u);
  EXPECT_EQ(tex->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(tex->LockRect(2, &locked, nullptr, 0), D3D_OK);
  // Level 2 is two pixels wide at four bytes each, hence a pitch of 8.
  EXPECT_EQ(locked.Pitch, 8);
  // Marks the second pixel of level 2. It is looked for below in level 1, where it must be
  // missing, and through the surface of level 2, where it must appear.
  static_cast<uint32_t*>(locked.pBits)[1] = 0xFF00FF00;
  EXPECT_EQ(tex->LockRect(2, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "one lock per level";
  ASSERT_EQ(tex->UnlockRect(2), D3D_OK);
  ASSERT_EQ(tex->LockRect(1, &locked, nullptr, 0), D3D_OK) << "other levels lock on their own";
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[1], 0u);
  tex->UnlockRect(1);
  // The level's surface sees the same memory, through a sub-rectangle.
  Ref<Surface> level;
  ASSERT_EQ(tex->GetSurfaceLevel(2, &level), D3D_OK);
  // The rectangle begins at x = 1, so pBits points straight at the marked pixel and not at the
  // start of the row.
  const RECT right{1, 0, 2, 1};
  ASSERT_EQ(level->LockRect(&locked, &right, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits), 0xFF00FF00u);
  level->UnlockRect();
  // The right edge of 3 lies beyond the level's width of 2; such a rectangle is refused, not cut
  // down.
  const RECT outside{0, 0, 3, 1};
  EXPECT_EQ(level->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, LargeTextureMadeAfterOneOfItsSizeIsReleasedTakesItsMemoryZeroed) {
  // Kept only to compare addresses. The memory it points to is not read through it after the
  // texture is gone.
  const void* first = nullptr;
  {
    // The inner block matters: this Ref must release its texture before the second one is created,
    // or there would be no memory to take over.
    Ref<Texture> tex;
    ASSERT_EQ(dev->CreateTexture(512, 512, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, &tex), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(tex->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Every byte is set, so anything left over from the first texture would show up as non-zero in
    // the second.
    std::memset(locked.pBits, 0xFF, static_cast<size_t>(locked.Pitch) * 512);
    first = locked.pBits;
    tex->UnlockRect(0);
  }
  Ref<Texture> again;
  ASSERT_EQ(dev->CreateTexture(512, 512, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, &again), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(again->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.pBits, first) << "the released texture's pixel memory is taken again";
  const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
  const size_t size = static_cast<size_t>(locked.Pitch) * 512;
  // Counts the zero bytes and expects as many as the level has, so the reused memory must have
  // been cleared in full.
  EXPECT_EQ(std::count(bytes, bytes + size, 0), static_cast<std::ptrdiff_t>(size)) << "no old pixel shows";
  again->UnlockRect(0);
}

TEST_F(RecordingDeviceTest, DxtLevelsLockInBlocks) {
  Ref<Texture> tex;
  ASSERT_EQ(dev->CreateTexture(16, 8, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &tex), D3D_OK);
  // A width of 6 is not a multiple of the 4-pixel DXT block.
  EXPECT_EQ(dev->CreateTexture(6, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex.p), D3DERR_INVALIDCALL)
      << "DXT top levels are whole blocks";
  D3DLOCKED_RECT locked;
  ASSERT_EQ(tex->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.Pitch, 64) << "four blocks of 16 bytes per block row";
  // The address outlives the unlock, because the next lock is measured against it. This relies on
  // the level's memory staying where it is between locks.
  uint8_t* base = static_cast<uint8_t*>(locked.pBits);
  tex->UnlockRect(0);
  // The block at pixel (4, 4) is the second block of the second block row: 64 bytes for the row
  // above it plus 16 for the block before it make an offset of 80.
  const RECT block{4, 4, 8, 8};
  ASSERT_EQ(tex->LockRect(0, &locked, &block, 0), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(locked.pBits) - base, 64 + 16);
  tex->UnlockRect(0);
  // A left edge of 2 would cut through a block, so the rectangle is refused.
  const RECT unaligned{2, 0, 8, 4};
  EXPECT_EQ(tex->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
  // The full chain of a 16x8 texture is 16x8, 8x4, 4x2, 2x1, 1x1, so level 4 is the last. Even a
  // single pixel takes a whole 16-byte block.
  ASSERT_EQ(tex->LockRect(4, &locked, nullptr, 0), D3D_OK) << "the 1x1 level is one block";
  EXPECT_EQ(locked.Pitch, 16);
  tex->UnlockRect(4);
}

TEST_F(RecordingDeviceTest, CubeFacesAreSeparateImages) {
  Ref<CubeTexture> cube;
  ASSERT_EQ(dev->CreateCubeTexture(4, 2, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &cube), D3D_OK);
  D3DLOCKED_RECT locked;
  for (DWORD face = 0; face < 6; ++face) {
    // All six faces are written before any is read. If faces shared memory, the last value, 0x105,
    // would show up on the others in the second loop.
    ASSERT_EQ(cube->LockRect(face, 1, &locked, nullptr, 0), D3D_OK);
    *static_cast<uint16_t*>(locked.pBits) = static_cast<uint16_t>(0x100 + face);
    ASSERT_EQ(cube->UnlockRect(face, 1), D3D_OK);
  }
  for (DWORD face = 0; face < 6; ++face) {
    Ref<Surface> surface;
    ASSERT_EQ(cube->GetCubeMapSurface(face, 1, &surface), D3D_OK);
    ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<uint16_t*>(locked.pBits), 0x100 + face);
    surface->UnlockRect();
  }
  // Faces run from 0 to 5, and the cube was made with two levels, so face 6 and level 2 are both
  // outside it.
  EXPECT_EQ(cube->LockRect(6, 0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(cube->LockRect(0, 2, &locked, nullptr, 0), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, DefaultPoolTexturesLockOnlyWhenDynamic) {
  Ref<Texture> plain, dynamic, target;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &plain), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &target), D3D_OK);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(plain->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  // Discarding a dynamic texture fills it with 0xCD, as with buffers, so code that counts on the
  // old pixels shows up at once.
  ASSERT_EQ(dynamic->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
  EXPECT_EQ(*static_cast<uint8_t*>(locked.pBits), 0xCD);
  dynamic->UnlockRect(0);
  // Render targets belong to the default pool and cannot be managed.
  EXPECT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &plain.p),
            D3DERR_INVALIDCALL);
}

TEST(RecordingTextureCapsTest, PowerOfTwoAndSquareRules) {
  RecordingScript script = RecordingScript::Default();
  // Both limits are switched on in the script before the device is made, so that the device
  // applies them to each creation below.
  script.adapters[0].halCaps.TextureCaps |= D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY;
  script.adapters[0].halCaps.MaxTextureWidth = script.adapters[0].halCaps.MaxTextureHeight = 256;
  RecordingDirect3D* d3d = new RecordingDirect3D(script);
  D3DPRESENT_PARAMETERS p = WindowedParams();
  Device* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
  Texture* tex = nullptr;
  // Each refused size breaks one rule only: 48x48 is square but no power of two, 64x32 is not
  // square, and 512x512 exceeds the maximum of 256. 64x64 satisfies all three.
  EXPECT_EQ(dev->CreateTexture(48, 48, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  tex->Release();
  dev->Release();
  d3d->Release();
}

// ---- Targets, clear and read-back ------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, ClearThenReadBackTheTarget) {
  Ref<Surface> target, copy;
  ASSERT_EQ(dev->CreateRenderTarget(4, 2, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, 0, &target), D3D_OK);
  // The read-back destination is a system memory surface with the target's size and format. The
  // 2x2 surface further down shows that a different size is refused.
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(4, 2, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
  ASSERT_EQ(dev->SetRenderTarget(0, target), D3D_OK);
  D3DVIEWPORT9 vp;
  ASSERT_EQ(dev->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, 4u) << "a new target resets the viewport";
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  // Reaches far past the 4x2 target. Cut to the viewport it covers the single pixel (3, 1), so its
  // neighbour at (2, 1) must keep the first clear's colour.
  const D3DRECT corner{3, 1, 10, 10};
  ASSERT_EQ(dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev->GetRenderTargetData(target, copy), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const uint16_t* row0 = static_cast<const uint16_t*>(locked.pBits);
  // The second row is found through the pitch in bytes, since a row may be longer than its pixels
  // need.
  const uint16_t* row1 = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.pBits) + locked.Pitch);
  // Full red in R5G6B5 is 31 shifted left by 11, or 0xF800; full blue is 31, or 0x001F.
  EXPECT_EQ(row0[0], 0xF800);
  EXPECT_EQ(row1[2], 0xF800);
  EXPECT_EQ(row1[3], 0x001F) << "the clear rectangle is cut to the viewport";
  copy->UnlockRect();
  Ref<Surface> wrongSize;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(2, 2, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &wrongSize), D3D_OK);
  EXPECT_EQ(dev->GetRenderTargetData(target, wrongSize), D3DERR_INVALIDCALL);
  Ref<Surface> back;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // With the back buffer bound again, the device no longer holds the small target when its Ref
  // lets go.
  dev->SetRenderTarget(0, back);
}

TEST_F(RecordingDeviceTest, PresentedFrameReadsBackFromTheFrontBuffer) {
  // The colour has an alpha of 0 on purpose: the back buffer is X8R8G8B8 and stores no alpha, so
  // the front buffer copy has to supply 0xFF.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00204080, 1.0f, 0), D3D_OK);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(dev->PresentCount(), 1u);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(dev->GetDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u) << "a windowed device shows the desktop mode";
  Ref<Surface> small, screen;
  // As large as the back buffer, but the front buffer is the whole 1024-wide screen, so this
  // destination is too small.
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(640, 480, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small), D3D_OK);
  EXPECT_EQ(dev->GetFrontBufferData(0, small), D3DERR_INVALIDCALL) << "smaller than the screen";
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &screen),
            D3D_OK);
  ASSERT_EQ(dev->GetFrontBufferData(0, screen), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(screen->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const uint32_t* pixels = static_cast<const uint32_t*>(locked.pBits);
  EXPECT_EQ(pixels[0], 0xFF204080u) << "the X8 back buffer reads back opaque";
  // The 640-pixel-wide window sits at the left edge of the screen, so 639 is its last pixel in the
  // top row and 640 the first one outside it.
  EXPECT_EQ(pixels[639], 0xFF204080u);
  EXPECT_EQ(pixels[640], 0xFF000000u) << "outside the window is black";
  screen->UnlockRect();
}

TEST_F(RecordingDeviceTest, UpdateSurfaceAndTextureCopySystemMemoryIntoTheDevice) {
  Ref<Surface> source, target;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source), D3D_OK);
  ASSERT_EQ(dev->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &target), D3D_OK);
  D3DLOCKED_RECT locked;
  source->LockRect(&locked, nullptr, 0);
  // Numbers the four pixels 0 to 3 across both rows, treating the surface as tightly packed;
  // number 3 is the pixel at (1, 1).
  for (int i = 0; i < 4; ++i) reinterpret_cast<uint32_t*>(locked.pBits)[i] = 0xAA000000u + i;
  source->UnlockRect();
  // The 2x2 source lands on (2, 2) to (3, 3) of the 4x4 target, so its last pixel ends up at row
  // 3, column 3. Starting at (3, 3) it would run over the edge, and the copy is refused, not cut.
  const POINT at{2, 2};
  ASSERT_EQ(dev->UpdateSurface(source, nullptr, target, &at), D3D_OK);
  const POINT tooFar{3, 3};
  EXPECT_EQ(dev->UpdateSurface(source, nullptr, target, &tooFar), D3DERR_INVALIDCALL);
  // Updates go from system memory to the default pool only.
  EXPECT_EQ(dev->UpdateSurface(target, nullptr, source, nullptr), D3DERR_INVALIDCALL) << "wrong direction";
  ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK) << "created lockable";
  const uint32_t* row3 = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + 3 * locked.Pitch);
  EXPECT_EQ(row3[3], 0xAA000003u);
  target->UnlockRect();

  Ref<Texture> staging, texture;
  // An 8x8 texture with its full chain has one level more than the 4x4 destination. UpdateTexture
  // skips the extra top level and starts from the source's level 1, which is 4x4.
  ASSERT_EQ(dev->CreateTexture(8, 8, 0, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 4, 0, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &texture), D3D_OK);
  staging->LockRect(1, &locked, nullptr, 0);
  *static_cast<uint16_t*>(locked.pBits) = 0x1234;
  staging->UnlockRect(1);
  ASSERT_EQ(dev->UpdateTexture(staging, texture), D3D_OK) << "source level 1 matches the destination's top";
  Ref<Surface> top;
  Ref<Surface> readable;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &top), D3D_OK);
  EXPECT_EQ(top->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL) << "a default-pool level does not lock";
  EXPECT_EQ(dev->UpdateTexture(texture, staging), D3DERR_INVALIDCALL);
}

// ---- Draws ------------------------------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, DrawsRecordTheVerticesTheyRead) {
  Ref<VertexBuffer> vb;
  vb.p = PositionBuffer(8);
  Ref<IndexBuffer> ib;
  ASSERT_EQ(dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  uint16_t* idx = nullptr;
  ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0);
  const uint16_t indices[6] = {0, 1, 3, 1, 2, 3};
  std::memcpy(idx, indices, sizeof(indices));
  ib->Unlock();
  dev->SetFVF(D3DFVF_XYZ);
  dev->SetStreamSource(0, vb, 0, 12);
  dev->SetIndices(ib);
  // Everything is bound correctly at this point, so the missing BeginScene is the only reason for
  // the refusal.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "outside a scene";
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
  // Base vertex 4 is added to each index: 0, 1, 3, 1, 2, 3 read the vertices 4, 5, 7, 5, 6, 7. The
  // range promised to the call, four vertices from 0, is counted before the base is added.
  ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_LINELIST, 5, 1), D3D_OK);
  // A strip of two triangles reads 2 + 2 = 4 vertices, here 4 to 7, the last ones in the buffer.
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
  // One fan triangle from vertex 6 needs vertices 6, 7 and 8, but the buffer ends at 7.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 6, 1), D3DERR_INVALIDCALL) << "reads past the buffer";
  // The call promises three vertices from 0, so indices 0 to 2, while the index buffer also uses
  // 3. The device reads the indices to check that promise.
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2), D3DERR_INVALIDCALL)
      << "index 3 lies outside the promised range";
  ASSERT_EQ(dev->EndScene(), D3D_OK);
  // Refused draws leave no record: six were tried and three accepted, so the positions below count
  // accepted draws only.
  ASSERT_EQ(dev->Draws().size(), 3u);
  EXPECT_EQ(Xs(dev->Draws()[0]), (std::vector<float>{4, 5, 7, 5, 6, 7})) << "base vertex applied";
  EXPECT_EQ(Xs(dev->Draws()[1]), (std::vector<float>{5, 6}));
  EXPECT_EQ(Xs(dev->Draws()[2]), (std::vector<float>{4, 5, 6, 7}));
  EXPECT_EQ(dev->Draws()[0].call, "DrawIndexedPrimitive");
}

TEST_F(RecordingDeviceTest, DrawChecksFormatStrideAndLocks) {
  Ref<VertexBuffer> vb;
  vb.p = PositionBuffer(4);
  Ref<Texture> tex;
  dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
  dev->SetTexture(1, tex);
  dev->SetStreamSource(0, vb, 0, 12);
  dev->BeginScene();
  // The same draw is tried four times. Each refusal has one cause, which is removed before the
  // next try, so the final success shows that nothing else was wrong.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "no vertex format set";
  // 594 describes a position, a normal, a diffuse colour and two pairs of texture coordinates: 12
  // + 12 + 4 + 16 = 44 bytes, which a stride of 12 cannot hold.
  dev->SetFVF(594);
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "stride 12 for a 44-byte format";
  dev->SetFVF(D3DFVF_XYZ);
  void* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "the buffer is locked";
  vb->Unlock();
  std::vector<DWORD> seen;
  // The observer runs during a draw and may query the device, so a test can look at the state that
  // draw used. It is installed after the refused draws and uses this test's locals, so no draw may
  // follow once they are gone.
  dev->SetDrawObserver([&](const DrawRecord& draw) {
    DWORD lighting = 0;
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    seen.push_back(lighting);
    EXPECT_EQ(draw.textures[1], dev->NameOf(tex));
    EXPECT_EQ(draw.textures[0], "null");
  });
  dev->SetRenderState(D3DRS_LIGHTING, 0);
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  dev->EndScene();
  // One entry means the observer ran once, for the single accepted draw.
  EXPECT_EQ(seen, std::vector<DWORD>{0});
}

TEST_F(RecordingDeviceTest, UserPointerDrawsUnbindTheStreamAndIndices) {
  Ref<VertexBuffer> vb;
  vb.p = PositionBuffer(3);
  dev->SetFVF(D3DFVF_XYZ);
  dev->SetStreamSource(0, vb, 0, 12);
  const float tri[9] = {7, 0, 0, 8, 0, 0, 9, 0, 0};
  const uint16_t order[3] = {2, 1, 0};
  dev->BeginScene();
  // The vertices and indices come from the caller's arrays, not from the bound buffer. The
  // reversed order turns x values 7, 8, 9 into 9, 8, 7.
  ASSERT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, order, D3DFMT_INDEX16, tri, 12), D3D_OK);
  dev->EndScene();
  EXPECT_EQ(Xs(dev->Draws().back()), (std::vector<float>{9, 8, 7}));
  Ref<VertexBuffer> bound;
  // Both start non-zero and the stream was bound before the draw, so the empty binding found below
  // is the work of the draw itself.
  UINT offset = 1, stride = 1;
  ASSERT_EQ(dev->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
  EXPECT_EQ(bound.p, nullptr);
}

// ---- Fixed-function state ---------------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, LightsAllowEightEnabledAndDefaultWhenNeverSet) {
  for (DWORD i = 0; i < 8; ++i) ASSERT_EQ(dev->LightEnable(i, 1), D3D_OK);
  // Eight lights are on already, so a ninth is refused. Enabling light 3 again below succeeds
  // because it needs no further place.
  EXPECT_EQ(dev->LightEnable(8, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->LightEnable(200, 0), D3D_OK) << "disabling any index is fine";
  EXPECT_EQ(dev->LightEnable(3, 1), D3D_OK) << "already on";
  D3DLIGHT9 light;
  // Light 0 was enabled but never set. Enabling it gave it the default description, a directional
  // light shining along +z.
  ASSERT_EQ(dev->GetLight(0, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Direction.z, 1.0f);
  // Index 9 was neither set nor enabled, so there is no description to return.
  EXPECT_EQ(dev->GetLight(9, &light), D3DERR_INVALIDCALL);
  light.Type = 0;
  EXPECT_EQ(dev->SetLight(1, &light), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, TransformsClipPlanesAndStageValidation) {
  D3DMATRIX m;
  ASSERT_EQ(dev->GetTransform(D3DTS_TEXTURE0 + 7, &m), D3D_OK);
  EXPECT_EQ(m._11, 1.0f) << "identity until set";
  // The rest of the matrix is the identity just read, so only the x translation changes.
  m._41 = 5.0f;
  ASSERT_EQ(dev->SetTransform(D3DTS_WORLD, &m), D3D_OK);
  // One past the eighth texture transform, which is no transform at all.
  EXPECT_EQ(dev->SetTransform(D3DTS_TEXTURE7 + 1, &m), D3DERR_INVALIDCALL);
  D3DMATRIX back;
  // D3DTS_WORLD and world matrix 0 are the same slot, so the value set under one name is read
  // under the other.
  dev->GetTransform(D3DTS_WORLDMATRIX(0), &back);
  EXPECT_EQ(back._41, 5.0f);
  const float plane[4] = {0, 1, 0, -2};
  EXPECT_EQ(dev->SetClipPlane(0, plane), D3D_OK);
  EXPECT_EQ(dev->SetClipPlane(6, plane), D3DERR_INVALIDCALL);
  DWORD passes = 0;
  EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
  // 40 is not a texture operation. The test looks for the complaint in ValidateDevice, not in the
  // result of this call.
  dev->SetTextureStageState(1, D3DTSS_COLOROP, 40);
  EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
  EXPECT_EQ(dev->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetSamplerState(16, D3DSAMP_MINFILTER, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetTexture(16, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, TargetAndDepthSurfaceRules) {
  Surface* none = reinterpret_cast<Surface*>(1);
  EXPECT_EQ(dev->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
  Ref<Surface> depth, lockableDepth, plain;
  ASSERT_EQ(dev->CreateDepthStencilSurface(16, 16, D3DFMT_D24X8, D3DMULTISAMPLE_NONE, 0, 1, &depth), D3D_OK);
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain), D3D_OK);
  // The size and format would do, but the surface was created without render target usage.
  EXPECT_EQ(dev->SetRenderTarget(0, plain), D3DERR_INVALIDCALL) << "not a render target";
  EXPECT_EQ(dev->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetDepthStencilSurface(plain), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "D24X8 has no stencil";
  // Depth may be unbound with null, unlike render target 0 above, and a depth clear then has
  // nothing to work on.
  ASSERT_EQ(dev->SetDepthStencilSurface(nullptr), D3D_OK);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL) << "no depth surface";
  D3DLOCKED_RECT locked;
  // D24X8 is not a lockable depth format. D16_LOCKABLE below is, which lets the test read the
  // cleared value.
  EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->CreateDepthStencilSurface(4, 4, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0, 0, &lockableDepth),
            D3D_OK);
  ASSERT_EQ(dev->SetDepthStencilSurface(lockableDepth), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
  ASSERT_EQ(lockableDepth->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // 0.5 of the 16-bit range is 32767.5, which is rounded up to 32768.
  EXPECT_EQ(*static_cast<uint16_t*>(locked.pBits), 32768u);
  lockableDepth->UnlockRect();
  EXPECT_EQ(dev->CreateDepthStencilSurface(4, 4, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, 0, 0, &plain.p),
            D3DERR_INVALIDCALL);
  // 600 + 100 is 700, beyond the 640-pixel-wide back buffer.
  const D3DVIEWPORT9 tooWide{600, 0, 100, 10, 0.0f, 1.0f};
  EXPECT_EQ(dev->SetViewport(&tooWide), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, DialogBoxModeVertexProcessingAndGamma) {
  EXPECT_EQ(dev->SetDialogBoxMode(1), D3DERR_INVALIDCALL) << "needs a lockable back buffer";
  D3DPRESENT_PARAMETERS p = WindowedParams();
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  // Puts the device into the state that waits for a Reset. The reset then replaces the back buffer
  // with a lockable one, which dialog box mode needs.
  dev->SetLost(RecordingDevice::LostState::NotReset);
  ASSERT_EQ(dev->Reset(&p), D3D_OK);
  EXPECT_EQ(dev->SetDialogBoxMode(1), D3D_OK);
  EXPECT_EQ(dev->DialogBoxMode(), 1);
  // The fixture's device was created for hardware vertex processing only, so software processing
  // cannot be switched on, while asking for it to stay off is accepted.
  EXPECT_EQ(dev->SetSoftwareVertexProcessing(1), D3DERR_INVALIDCALL) << "a hardware device";
  EXPECT_EQ(dev->SetSoftwareVertexProcessing(0), D3D_OK);
  D3DGAMMARAMP ramp;
  dev->GetGammaRamp(0, &ramp);
  EXPECT_EQ(ramp.green[255], 65535) << "identity at start";
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = 65535;
  dev->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
  D3DGAMMARAMP back;
  dev->GetGammaRamp(0, &back);
  EXPECT_EQ(back.blue[0], 65535);
  // The GetGammaRamp just above is the last call in the log, so the SetGammaRamp is the one before
  // it. The log shortens the 256-entry ramp to its ends.
  EXPECT_EQ(dev->Calls()[dev->Calls().size() - 2].Text(), "SetGammaRamp(0, 0, [65535..65535])");
}

// ---- Programs ---------------------------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, ProgramConstantsFollowTheRegisterContract) {
  const uint32_t code[] = {D3DVS_VERSION(1, 1), 0x00000001, 0xC00F0000, 0x90E40000, kShaderEndToken};
  Ref<VertexShader> vs;
  ASSERT_EQ(dev->CreateVertexShader(code, sizeof(code), &vs), D3D_OK);
  // Four bytes less cuts off exactly the last token, the end token.
  EXPECT_EQ(dev->CreateVertexShader(code, sizeof(code) - 4, &vs.p), D3DERR_INVALIDCALL) << "no end token";
  // The program ends properly; only its version, 3.0, is beyond what the device's caps allow.
  const uint32_t ps30[] = {D3DPS_VERSION(3, 0), kShaderEndToken};
  PixelShader* ps = nullptr;
  EXPECT_EQ(dev->CreatePixelShader(ps30, sizeof(ps30), &ps), D3DERR_INVALIDCALL) << "above the caps' 2.0";
  const float c0[4] = {1.0f, 0.5f, 0.0f, 765.01f};
  ASSERT_EQ(dev->SetVertexShaderConstantF(0, c0, 1), D3D_OK);
  // The program is bound and unbound between writing and reading the constant, to show that
  // registers belong to the device and not to the program.
  ASSERT_EQ(dev->SetVertexShader(vs), D3D_OK);
  ASSERT_EQ(dev->SetVertexShader(nullptr), D3D_OK);
  float read[4] = {};
  ASSERT_EQ(dev->GetVertexShaderConstantF(0, read, 1), D3D_OK);
  EXPECT_EQ(read[3], 765.01f) << "constants outlive program changes";
  const float block[8] = {};
  // Two registers from 255 would also need register 256, so the whole call is refused.
  EXPECT_EQ(dev->SetVertexShaderConstantF(255, block, 2), D3DERR_INVALIDCALL);
  // 223 is the last pixel shader constant register; 224 is refused. The refused call is still
  // logged with the values it tried to write.
  EXPECT_EQ(dev->SetPixelShaderConstantF(223, block, 1), D3D_OK);
  EXPECT_EQ(dev->SetPixelShaderConstantF(224, block, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->Calls().back().Text(), "SetPixelShaderConstantF(224, [0 0 0 0], 1)");
}

// ---- Reference counting -------------------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, BindingsKeepObjectsAliveWithoutCountingAsOutsideReferences) {
  const size_t before = dev->LiveObjects();
  Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  EXPECT_EQ(tex->AddRef(), 2u);
  EXPECT_EQ(tex->Release(), 1u);
  dev->SetTexture(0, tex);
  // Release reports outside references only, so it returns 0 while the binding keeps the object
  // alive. The pointer stays usable just as long as the texture is bound.
  EXPECT_EQ(tex->Release(), 0u) << "the binding is not an outside reference";
  EXPECT_EQ(dev->LiveObjects(), before + 1) << "but it keeps the texture";
  BaseTexture* bound = nullptr;
  ASSERT_EQ(dev->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, tex);
  // GetTexture hands out a counted reference, which must be given back before unbinding can
  // destroy the texture.
  bound->Release();
  dev->SetTexture(0, nullptr);
  EXPECT_EQ(dev->LiveObjects(), before);
}

TEST_F(RecordingDeviceTest, LevelSurfacesKeepTheirTextureAlive) {
  Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(tex->GetSurfaceLevel(1, &level), D3D_OK);
  // The level's surface is now the only thing that keeps the texture and its pixels in existence.
  tex->Release();
  D3DLOCKED_RECT locked;
  ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
  level->UnlockRect();
  const size_t before = dev->LiveObjects();
  level->Release();
  // The count was taken with both objects alive. Releasing the surface ends the surface and the
  // texture it held, so it falls by two.
  EXPECT_EQ(dev->LiveObjects(), before - 2);
}

// ---- Scripted failures ------------------------------------------------------------------------------------

TEST_F(RecordingDeviceTest, FailCallFailsTheChosenCallsOnly) {
  // After the result come how many calls to fail and how many to let through first: one passes,
  // one fails, and later ones work again.
  dev->FailCall("CreateVertexBuffer", E_OUTOFMEMORY, 1, 1);
  Ref<VertexBuffer> first, second, third;
  EXPECT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &first), D3D_OK) << "one skipped";
  EXPECT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &second), E_OUTOFMEMORY);
  EXPECT_EQ(second.p, nullptr);
  EXPECT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &third), D3D_OK) << "then it works again";
  // Without further arguments the failure hits the next call only.
  dev->FailCall("Lock", D3DERR_INVALIDCALL);
  void* data = nullptr;
  EXPECT_EQ(first->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(first->Lock(0, 0, &data, 0), D3D_OK);
  first->Unlock();
  dev->FailCall("ValidateDevice", D3DERR_CONFLICTINGRENDERSTATE, -1);
  DWORD passes = 0;
  EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_CONFLICTINGRENDERSTATE);
  EXPECT_EQ(dev->ValidateDevice(&passes), D3DERR_CONFLICTINGRENDERSTATE) << "times -1 fails for good";
  dev->ClearFailures();
  EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
}

TEST_F(RecordingDeviceTest, VideoMemoryRunsOut) {
  // The device reads the budget from the script as it goes, so it can be lowered after creation.
  // This leaves exactly 4096 bytes beyond what is already in use.
  d3d->Script().videoMemory = dev->VideoMemoryUsed() + 4096;
  Ref<Texture> fits, tooBig, sysmem;
  // 32 x 32 pixels of 4 bytes are 4096 bytes, which uses up the budget. Managed textures are
  // charged, so even a 2x2 default-pool texture then fails.
  ASSERT_EQ(dev->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &fits), D3D_OK);
  EXPECT_EQ(dev->GetAvailableTextureMem(), 0u);
  EXPECT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &tooBig), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sysmem), D3D_OK)
      << "system memory is not charged";
  fits->Release();
  // The reference was released by hand above; without this the Ref would release it a second time.
  fits.p = nullptr;
  EXPECT_EQ(dev->GetAvailableTextureMem(), 4096u);
}

TEST_F(RecordingDeviceTest, LostDeviceWaitsUntilResettable) {
  dev->SetLost(RecordingDevice::LostState::Lost);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // A lost device still accepts states, scenes and clears. The loss shows in TestCooperativeLevel,
  // Present and Reset, so a renderer that checks only its other calls would not notice it.
  EXPECT_EQ(dev->SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK) << "states still work";
  dev->BeginScene();
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  dev->EndScene();
  D3DPRESENT_PARAMETERS p = WindowedParams();
  EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);
  // Reset cannot succeed while the device is Lost; the test has to move it on to NotReset first.
  dev->SetLost(RecordingDevice::LostState::NotReset);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(dev->Reset(&p), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  DWORD fog = 1;
  dev->GetRenderState(D3DRS_FOGENABLE, &fog);
  EXPECT_EQ(fog, 0u) << "Reset puts the states back to their defaults";
}

TEST_F(RecordingDeviceTest, ResetRefusesWhileDefaultPoolObjectsAreHeld) {
  // Plain pointers instead of Refs, because this test turns on the exact moment at which each
  // reference is given up.
  Texture* managed = nullptr;
  Surface* target = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  ASSERT_EQ(dev->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &target), D3D_OK);
  dev->SetTexture(0, managed);
  dev->SetRenderTarget(0, target);
  Surface* back = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  dev->SetLost(RecordingDevice::LostState::NotReset);
  D3DPRESENT_PARAMETERS p = WindowedParams();
  // Two default-pool surfaces are held from outside here, the back buffer and the render target.
  // Each is enough to refuse the Reset, so they are released one at a time.
  EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  back->Release();
  EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL) << "the render target is still held";
  // The target is still bound, but a hold by the device alone does not block the Reset, which
  // drops the binding itself.
  target->Release();
  p.BackBufferWidth = 320;
  p.BackBufferHeight = 200;
  ASSERT_EQ(dev->Reset(&p), D3D_OK) << "a bound target only held by the device is let go";
  // Starts as a non-null marker, so the null found afterwards must have been written by
  // GetTexture.
  BaseTexture* bound = reinterpret_cast<BaseTexture*>(1);
  dev->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr) << "Reset unbinds textures";
  D3DVIEWPORT9 vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 320u);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK) << "managed textures survive";
  managed->UnlockRect(0);
  managed->Release();
}

TEST_F(RecordingDeviceTest, ScriptedResetFailureLeavesTheDeviceNeedingAReset) {
  // Scripts the next two Resets to fail. The device is in NotReset, so without the script the
  // first one would succeed.
  dev->FailCall("Reset", D3DERR_DEVICELOST, 2);
  dev->SetLost(RecordingDevice::LostState::NotReset);
  D3DPRESENT_PARAMETERS p = WindowedParams();
  EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);
  // A Reset that fails this way leaves the device Lost and no longer NotReset. The test must set
  // NotReset again before the third attempt can work.
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->Reset(&p), D3DERR_DEVICELOST);
  dev->SetLost(RecordingDevice::LostState::NotReset);
  EXPECT_EQ(dev->Reset(&p), D3D_OK);
  EXPECT_EQ(dev->CountCalls("Reset"), 3u);
}

TEST_F(RecordingDeviceTest, ObjectsOutliveTheirDevice) {
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(32, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
  // Binds the buffer so that the device holds it too when the device is destroyed.
  dev->SetStreamSource(0, vb, 0, 16);
  dev->Release();
  // Tells TearDown that the device is already released.
  dev = nullptr;
  void* data = nullptr;
  EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK) << "memory stays valid, calls go unrecorded";
  vb->Unlock();
  // The test's own reference was the only outside one, so the count reaches 0 even though the
  // buffer had been bound.
  EXPECT_EQ(vb->Release(), 0u);
}

}  // namespace
}  // namespace platform::gfx
