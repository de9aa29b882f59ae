// Device creation, enumeration, reset, render targets and screenshots on the recording device.
#include <gtest/gtest.h>

#include "renderer/ImageCodecs.h"
#include "tests/renderer/RendererTestSupport.h"

using namespace platform;
using namespace platform::gfx;

namespace {

// Starts a renderer on a recording device and checks it from outside, through return codes, the
// text of the log file, the device calls that were kept and the renderer's own accessors. What the
// adapter offers or refuses is written into a RecordingScript, which has to be complete before
// Start because Start moves it into the recording object. Trouble on a running device is injected
// after Start through Device(), which is null until then. GoogleTest builds a new fixture for each
// test, so renderer, log and temporary folder are not shared between them. A second suite reuses
// the fixture to save one picture per file extension.
class RendererTest : public hx::test::RendererFixture {};

// A start succeeds even though the folder holds no shader programs: the missing ones show up as
// log lines and not as a failed Init.
TEST_F(RendererTest, WindowedStartMakesTheDeviceAndTheRenderersResources) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  DWORD behavior = 0;
  D3DDEVTYPE type = 0;
  renderer.GetDevice()->GetCreationParameters(&type, &behavior);
  EXPECT_EQ(behavior, D3DCREATE_MIXED_VERTEXPROCESSING);
  // Asserted and not merely expected, because the next line dereferences the pointer.
  ASSERT_NE(renderer.WhiteTexture(), nullptr);
  EXPECT_EQ(renderer.WhiteTexture()->format, D3DFMT_R5G6B5);
  EXPECT_EQ(renderer.BufferCount(), 1u);
  EXPECT_EQ(renderer.CompressedSupport(), 31u);
  EXPECT_FLOAT_EQ(renderer.VertexShaderVersion(), 2.0f);
  const std::string log = LogText();
  EXPECT_NE(log.find("Brisgle, Started: "), std::string::npos);
  EXPECT_NE(log.find("...Physical Memory = "), std::string::npos);
  EXPECT_NE(log.find("...Memory Load = "), std::string::npos);
  EXPECT_NE(log.find("System Version...\n"), std::string::npos);
  EXPECT_NE(log.find("Initializing Renderer...\n\n...Windowed = 1"), std::string::npos);
  EXPECT_NE(log.find("\tDevice 0 : HAL\n"), std::string::npos);
  EXPECT_NE(log.find("\t\tD3DDEVCAPS_HWTRANSFORMANDLIGHT\n"), std::string::npos);
  EXPECT_NE(log.find("\tDXT5 supported\n"), std::string::npos);
  // The offsets of the two headings are kept so that the order of the log sections can be
  // compared, not just their presence. Both are asserted against npos first, since npos is the
  // largest size_t and would distort the comparisons below.
  const size_t vertex = log.find("\nInitializing Vertex Shaders...\n\n");
  const size_t pixel = log.find("Initializing Pixel Shaders...\n\n");
  ASSERT_NE(vertex, std::string::npos);
  ASSERT_NE(pixel, std::string::npos);
  EXPECT_LT(log.find("\tDXT5 supported\n"), vertex);
  EXPECT_LT(vertex, log.find("Failed to load Billboard Shader!\n"));
  EXPECT_LT(pixel, log.find("ERROR::Blurring Pixel Shader not loaded!\n"));
}

// An adapter with numeric ids reports them; one whose driver names its version in text (as GL
// does) reports that text instead, without the ids it does not have.
TEST_F(RendererTest, AdapterSectionGivesTheDriversNumericVersionAndIds) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  const std::string log = LogText();
  // One search string covers description, driver, version and the start of the id line, so an
  // extra line or a changed blank line between them fails the test as well.
  EXPECT_NE(log.find("Description : Recording Adapter\n\nDriver : recording\n\nVersion : 6.14.10.1\n\nVendorId : "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("WHQL : "), std::string::npos);
}

TEST_F(RendererTest, AdapterSectionGivesTheDriversVersionTextInPlaceOfTheNumericIds) {
  RecordingScript script = RecordingScript::Default();
  script.adapters[0].versionText = "4.5 (Compatibility Profile) Example 1.2";
  ASSERT_EQ(Start(WindowedConfig(), script), S_OK);
  const std::string log = LogText();
  // The string runs from the driver to the first device, which shows that nothing but blank lines
  // stands between the version text and the device list.
  EXPECT_NE(log.find("Driver : recording\n\nVersion : 4.5 (Compatibility Profile) Example 1.2\n\n\n\tDevice 0 : HAL"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("VendorId : "), std::string::npos);
  EXPECT_EQ(log.find("GUID : "), std::string::npos);
}

// A windowed configuration needs a window handle. Without one Init returns E_FAIL, and the usual
// message about the D3D window must stay out of the log.
TEST_F(RendererTest, WindowedStartWithoutAWindowFailsWithoutALogLine) {
  RendererConfig config = WindowedConfig();
  config.window = nullptr;
  EXPECT_EQ(Start(config), E_FAIL);
  EXPECT_EQ(LogText().find("Failed to init D3D window"), std::string::npos);
}

TEST_F(RendererTest, FullscreenWithoutD24X8StartsOnD16WithOneAttempt) {
  RecordingScript script = RecordingScript::Default();
  // The refusal concerns the format query and not the creation. The renderer therefore has to
  // settle on D16 before it creates anything, which is why one CreateDevice call and no retry
  // message are expected.
  script.refusedFormats.push_back({D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24X8});
  ASSERT_EQ(Start(FullscreenConfig(), script), S_OK);
  EXPECT_EQ(d3d->CountCalls("CreateDevice"), 1u);
  EXPECT_EQ(renderer.PresentParameters().AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(LogText().find("Trying 16bit Depth Buffer"), std::string::npos);
}

TEST_F(RendererTest, FullscreenFallsBackTo16BitDepthOnce) {
  RecordingScript script = RecordingScript::Default();
  CreateRefusal refusal;
  // Here the creation itself is refused, and just for D24S8. With stencil requested, the first
  // attempt uses that format and fails, and the second one asks for 16 bits and succeeds, which
  // makes two CreateDevice calls.
  refusal.depthFormat = D3DFMT_D24S8;
  script.refusedCreates.push_back(refusal);
  RendererConfig config = FullscreenConfig();
  config.stencil = 1;
  ASSERT_EQ(Start(config, script), S_OK);
  EXPECT_EQ(d3d->CountCalls("CreateDevice"), 2u);
  // The 16-bit fallback has no stencil bits, so the flag must be cleared although the
  // configuration asked for stencil.
  EXPECT_FALSE(renderer.StencilFlag());
  EXPECT_NE(LogText().find("Trying 24bit Depth Buffer...\n\nTrying 16bit Depth Buffer...\n"), std::string::npos);
}

TEST_F(RendererTest, FullscreenFailureNamesTheError) {
  RecordingScript script = RecordingScript::Default();
  // A refusal left at its defaults names no depth format, and the fallback to another depth does
  // not rescue the start.
  script.refusedCreates.push_back(CreateRefusal{});
  EXPECT_EQ(Start(FullscreenConfig(), script), E_FAIL);
  EXPECT_NE(LogText().find("Failed to init D3D FullScreen! (D3DERR_NOTAVAILABLE)"), std::string::npos);
}

TEST_F(RendererTest, ModesAreFilteredDeduplicatedAndSorted) {
  RecordingScript script = RecordingScript::Default();
  // Of these seven modes 320x240 and 640x350 are too small, and 640x480 in X8R8G8B8 appears twice
  // with different refresh rates. Dropping two and merging one pair leaves four.
  script.adapters[0].modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8},
                              {640, 480, 75, D3DFMT_X8R8G8B8}, {320, 240, 60, D3DFMT_X8R8G8B8},
                              {800, 600, 60, D3DFMT_R5G6B5},   {640, 480, 60, D3DFMT_R5G6B5},
                              {640, 350, 60, D3DFMT_R5G6B5}};
  ASSERT_EQ(Start(WindowedConfig(), script), S_OK);
  const DeviceRecord& device = renderer.Adapters()[0].devices[0];
  // Guards the loop below, which reads four entries.
  ASSERT_EQ(device.modeCount, 4);
  // The 16-bit modes come first, and within one format the sizes ascend. The input order is
  // different on purpose, with 1024x768 in front, so an unsorted list would not match.
  const DisplayModeEntry expected[] = {{640, 480, D3DFMT_R5G6B5, 0x40},
                                       {800, 600, D3DFMT_R5G6B5, 0x40},
                                       {640, 480, D3DFMT_X8R8G8B8, 0x40},
                                       {1024, 768, D3DFMT_X8R8G8B8, 0x40}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(device.modes[i].width, expected[i].width) << i;
    EXPECT_EQ(device.modes[i].height, expected[i].height) << i;
    EXPECT_EQ(device.modes[i].format, expected[i].format) << i;
    EXPECT_EQ(device.modes[i].vertexProcessing, expected[i].vertexProcessing) << i;
  }
  // The default is an index into the sorted list, so 0 means 640x480 in R5G6B5.
  EXPECT_EQ(device.defaultMode, 0);
}

TEST_F(RendererTest, AnAdapterWithOnlySmallModesHasNoDevice) {
  RecordingScript script = RecordingScript::Default();
  // The second mode is wide enough but one line short of 400, so the height alone must rule it
  // out. A device without a usable mode is not counted, yet the start itself succeeds.
  script.adapters[0].modes = {{320, 240, 60, D3DFMT_X8R8G8B8}, {640, 399, 60, D3DFMT_R5G6B5}};
  ASSERT_EQ(Start(WindowedConfig(), script), S_OK);
  EXPECT_EQ(renderer.Adapters()[0].deviceCount, 0);
}

TEST_F(RendererTest, ManyModesNeverOverrunTheLists) {
  RecordingScript script = RecordingScript::Default();
  script.adapters[0].modes.clear();
  // The widths run from 640 to 1039, so no two modes are duplicates and all 400 compete for a
  // place in the list.
  for (UINT i = 0; i < 400; ++i) script.adapters[0].modes.push_back({640 + i, 480, 60, D3DFMT_X8R8G8B8});
  ASSERT_EQ(Start(WindowedConfig(), script), S_OK);
  EXPECT_EQ(renderer.Adapters()[0].devices[0].modeCount, 100);
  // The list stops at 100 entries. The last one kept is index 99 with width 640 + 99 = 739, and
  // the wider modes are dropped.
  EXPECT_EQ(renderer.Adapters()[0].devices[0].modes[99].width, 739);
}

TEST_F(RendererTest, AFailedResetIsReportedAtOnceAndALaterOneSucceeds) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  Device()->SetLost(RecordingDevice::LostState::Lost);
  // The time is taken to show that a failed reset returns without waiting for the device. The
  // unsigned subtraction below stays correct even if the tick counter wraps in between.
  const uint32_t before = GetTickCount();
  EXPECT_EQ(renderer.ResetDevice(), E_FAIL);
  // The second failure runs with the dynamic buffers already released, so the release step has to
  // cope with being repeated.
  EXPECT_EQ(renderer.ResetDevice(), E_FAIL);
  EXPECT_LT(GetTickCount() - before, 1000u);
  EXPECT_EQ(renderer.DynamicBuffer().vertexBuffer, nullptr);
  EXPECT_NE(LogText().find("\tFailed to Reset device: D3DERR_DEVICELOST"), std::string::npos);
  // In Direct3D 9 a lost device cannot be reset until it reports the not-reset state, so this step
  // makes the next ResetDevice possible.
  Device()->SetLost(RecordingDevice::LostState::NotReset);
  ASSERT_EQ(renderer.ResetDevice(), S_OK);
  EXPECT_NE(renderer.DynamicBuffer().vertexBuffer, nullptr);
  EXPECT_NE(LogText().find("Device Reset OK!"), std::string::npos);
}

TEST_F(RendererTest, ResetLoadsTheProgramsBeforeTheStateCacheDefaults) {
  // The smallest program: a version token and the end token.
  for (const char* name : {"skinn0.vso", "skinn1.vso", "skinn2.vso", "skinn3.vso", "skinnp0.vso", "skinnp1.vso",
                           "skinnp2.vso", "skinnp3.vso", "skinnnl.vso", "bboard.vso", "Blur.pso"}) {
    // Pixel programs carry 0xFFFF in the upper half of the version token and vertex programs
    // 0xFFFE. The test on the capital B picks out Blur.pso alone, because bboard.vso starts with a
    // small letter.
    const uint32_t tokens[2] = {name[0] == 'B' ? 0xFFFF0200u : 0xFFFE0200u, 0x0000FFFFu};
    // The length is passed explicitly because the tokens contain zero bytes, at which a plain C
    // string would end.
    dir.Write(name, std::string(reinterpret_cast<const char*>(tokens), sizeof(tokens)));
  }
  // The folder must be searchable before Start, since Init already loads programs.
  fileSystem.AddSearchDir(dir.Path().c_str());
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  Device()->SetLost(RecordingDevice::LostState::NotReset);
  // Forgets the calls made by Init, so that the order checked below belongs to the reset alone.
  Device()->ClearCalls();
  ASSERT_EQ(renderer.ResetDevice(), S_OK);
  const std::vector<std::string> calls =
      Device()->CallTexts({"SetFVF", "CreateVertexShader", "CreatePixelShader", "SetRenderState"});
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().rfind("SetFVF(", 0), 0u);
  // The value calls.size() stands for no state call found yet, which lets the loop record the
  // first one and leave it alone afterwards. The last creation is simply overwritten each time.
  size_t lastProgram = 0, firstState = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind("Create", 0) == 0) lastProgram = i;
    if (calls[i].rfind("SetRenderState", 0) == 0 && firstState == calls.size()) firstState = i;
  }
  // Index 0 is the SetFVF call checked above, so a value above 0 means that at least one program
  // was created.
  EXPECT_GT(lastProgram, 0u);
  EXPECT_LT(lastProgram, firstState);
}

TEST_F(RendererTest, BackBufferSizeChangesOnlyInAWindow) {
  ASSERT_EQ(Start(FullscreenConfig()), S_OK);
  EXPECT_EQ(renderer.SetBackBufferSize(800, 600), E_FAIL);
  // The refused call must not leave the requested 800 in the configuration.
  EXPECT_EQ(renderer.Config().width, 640);
}

TEST_F(RendererTest, WindowedBackBufferSizeResets) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  ASSERT_EQ(renderer.SetBackBufferSize(320, 200), S_OK);
  EXPECT_EQ(renderer.BackBufferDesc().Width, 320u);
  EXPECT_EQ(renderer.BackBufferDesc().Height, 200u);
}

TEST_F(RendererTest, RenderTargetsKeepTheBackBufferOfTheFirstSwitch) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  RenderTargetRecord a, b;
  for (RenderTargetRecord* r : {&a, &b}) {
    r->width = r->height = 64;
    r->colourFormat = D3DFMT_A8R8G8B8;
    r->depthFormat = D3DFMT_D24X8;
    r->flags = RenderTargetRecord::kCreateColour | RenderTargetRecord::kCreateDepth;
    ASSERT_EQ(renderer.CreateRenderTarget(r, 1), S_OK);
  }
  EXPECT_EQ(renderer.RenderTargetCount(), 2u);
  Surface* backBuffer = nullptr;
  // GetRenderTarget adds a reference to the surface it returns, so it is released further down. It
  // has to be taken before the first switch, while the back buffer is still current.
  renderer.GetDevice()->GetRenderTarget(0, &backBuffer);
  ASSERT_EQ(renderer.SetRenderTarget(&a), S_OK);
  // Switches from a straight to b without a restore. If this saved the current surface again, the
  // later restore would bring back a's surface and not the back buffer.
  ASSERT_EQ(renderer.SetRenderTarget(&b), S_OK);
  renderer.RestoreRenderTarget();
  // A repeated restore with no target current must change nothing.
  renderer.RestoreRenderTarget();
  Surface* current = nullptr;
  renderer.GetDevice()->GetRenderTarget(0, &current);
  EXPECT_EQ(current, backBuffer);
  // These references go before the reset below, because Direct3D 9 refuses to reset a device while
  // its back buffer is still referenced.
  current->Release();
  backBuffer->Release();
  // A reset re-creates the registered targets.
  ASSERT_EQ(renderer.ResetDevice(), S_OK);
  EXPECT_NE(a.colourSurface, nullptr);
  EXPECT_NE(b.depthSurface, nullptr);
  // The renderer writes to the registered records during a reset, so both locals are released
  // before they go out of scope and TearDown runs.
  renderer.ReleaseRenderTarget(&a, 1);
  EXPECT_EQ(renderer.RenderTargetCount(), 1u);
  renderer.ReleaseRenderTarget(&b, 1);
}

// A failed depth switch while a target is current leaves that target's surfaces on the device.
TEST_F(RendererTest, FailedDepthSwitchKeepsTheCurrentTargetOnTheDevice) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  RenderTargetRecord a, b;
  for (RenderTargetRecord* r : {&a, &b}) {
    r->width = r->height = 64;
    r->colourFormat = D3DFMT_A8R8G8B8;
    r->depthFormat = D3DFMT_D24X8;
    r->flags = RenderTargetRecord::kCreateColour | RenderTargetRecord::kCreateDepth;
    ASSERT_EQ(renderer.CreateRenderTarget(r, 1), S_OK);
  }
  ASSERT_EQ(renderer.SetRenderTarget(&a), S_OK);
  // Set after the switch to a, so the failure hits the depth surface of b.
  Device()->FailCall("SetDepthStencilSurface", D3DERR_INVALIDCALL);
  EXPECT_EQ(renderer.SetRenderTarget(&b), D3DERR_INVALIDCALL);
  EXPECT_EQ(renderer.CurrentRenderTarget(), &a);
  Surface* colour = nullptr;
  Surface* depth = nullptr;
  renderer.GetDevice()->GetRenderTarget(0, &colour);
  renderer.GetDevice()->GetDepthStencilSurface(&depth);
  // Both surfaces are compared, since a half-finished switch would show b's colour surface next to
  // a's depth surface.
  EXPECT_EQ(colour, a.colourSurface);
  EXPECT_EQ(depth, a.depthSurface);
  if (colour) colour->Release();
  if (depth) depth->Release();
  renderer.RestoreRenderTarget();
  renderer.ReleaseRenderTarget(&a, 1);
  renderer.ReleaseRenderTarget(&b, 1);
}

TEST_F(RendererTest, NegativeViewportAndMissingGrabSizesAreRefused) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  const D3DVIEWPORT9 before = renderer.Viewport();
  // The start has already set a viewport, so the count is compared with its earlier value and not
  // with zero.
  const size_t calls = Device()->CountCalls("SetViewport");
  EXPECT_EQ(renderer.SetViewport(0, 0, -1, 10), E_FAIL);
  EXPECT_EQ(renderer.SetViewport(-5, 0, 10, 10), E_FAIL);
  EXPECT_EQ(renderer.SetViewport(0, 0, 10, -10), E_FAIL);
  EXPECT_EQ(renderer.Viewport().Width, before.Width);
  EXPECT_EQ(Device()->CountCalls("SetViewport"), calls);
  EXPECT_NE(LogText().find("Failed to set Viewport!\n"), std::string::npos);
  uint32_t width = 0;
  // Each size pointer is left out once. The grab gives no picture when it cannot report both width
  // and height.
  EXPECT_EQ(renderer.GrabFrontBuffer(&width, nullptr), nullptr);
  EXPECT_EQ(renderer.GrabFrontBuffer(nullptr, &width), nullptr);
}

TEST_F(RendererTest, ProjectionLevelsShiftTheirPlanes) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  ASSERT_EQ(renderer.SetProjection(1.0f, 1.0f, 100.0f), S_OK);
  const CBRG_Matrix& level0 = renderer.StateCache().m_Projection[0];
  const CBRG_Matrix& level9 = renderer.StateCache().m_Projection[9];
  EXPECT_NE(level0.m[3][2], level9.m[3][2]);
  EXPECT_EQ(renderer.StateCache().CurrentProjectionLevel(), 0);
  // Equal near and far planes leave a depth range of 5 - 5 = 0, by which a perspective matrix
  // would have to divide.
  EXPECT_EQ(renderer.SetProjection(1.0f, 5.0f, 5.0f), E_FAIL);
}

TEST_F(RendererTest, ScreenshotsWithUnknownExtensionsWriteNothing) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  // One name has an unsupported extension and the other has none. Both are refused.
  EXPECT_EQ(renderer.SaveScreenshot(dir.File("shot.png").c_str()), E_FAIL);
  EXPECT_EQ(renderer.SaveScreenshot(dir.File("shot").c_str()), E_FAIL);
  EXPECT_FALSE(FileExists(dir.File("shot.png").c_str()));
}

class ScreenshotFormatTest : public RendererTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScreenshotFormatTest, WritesTheBackBufferSizedPicture) {
  ASSERT_EQ(Start(WindowedConfig()), S_OK);
  platform::gfx::Device* device = renderer.GetDevice();
  // Pure green reads the same in RGB and BGR order, so the checks on the second and third byte do
  // not depend on how a format orders its channels.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
  const std::string path = dir.File(std::string("shot.") + GetParam());
  ASSERT_EQ(renderer.SaveScreenshot(path.c_str()), S_OK);
  std::vector<uint8_t> file = hx::test::Bytes(dir.Read(std::string("shot.") + GetParam()));
  DecodedImage image;
  if (std::string(GetParam()) == "Tga" || std::string(GetParam()) == "TGA") {
    // A TGA header takes 18 bytes, with the width at offset 12 and the height at 14, both little
    // endian. The size is asserted first, so those reads and the one of the first pixel stay
    // inside the file.
    ASSERT_GT(file.size(), 18u);
    EXPECT_EQ(platform::LoadU16LE(file.data() + 12), 640);
    EXPECT_EQ(platform::LoadU16LE(file.data() + 14), 480);
    EXPECT_EQ(file[18 + 1], 255);
    return;
  }
  ASSERT_TRUE(DecodeImageFile(file.data(), file.size(), &image));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // The tolerance of 3 allows for the loss of JPEG compression.
  EXPECT_NEAR(image.pixels[1], 255, 3);
  EXPECT_NEAR(image.pixels[2], 0, 3);
}
// The mixed case of the extensions shows that the format is chosen without regard to case.
INSTANTIATE_TEST_SUITE_P(Extensions, ScreenshotFormatTest, ::testing::Values("bmp", "TGA", "Jpg"));

}  // namespace
