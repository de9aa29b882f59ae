// The engine frame: frame step, render step with the statistics overlay, day clock, projection
// reset, device loss, view distance, gamma and screenshots.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/Engine.h"
#include "platform/window/Window.h"
#include "renderer/StateCache.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;
namespace gfx = platform::gfx;

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kFieldOfView = 1.0471976f;  // 60 degrees
constexpr uint16_t kOverlayShader = CBRG_ScreenConsole::kStageShader;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kCyan = 0xFF00FFFF;

// The unsigned subtraction still gives the right span when the tick counter wraps between the two
// readings.
float SecondsSince(uint32_t startTick) {
  return static_cast<float>(platform::GetTickCount() - startTick) * 0.001f;
}

// Layer numbers are lowered to the renderer's last layer.
int32_t ClampLayer(int32_t layer, int32_t count) { return layer < count ? layer : count - 1; }

}  // namespace

// The picture is drawn first, from the clocks as the previous call left them; only then do the day
// clock, the frame timer and the game move on. The game is told through the 0 or 1 argument
// whether a picture was really made, which is 0 while the device is lost.
void CBRG_Engine::Update() {
  const int32_t rendered = platform::Succeeded(Render()) ? 1 : 0;
  UpdateDayClock();
  m_FrameTimer.Update();
  const uint32_t gameTick = platform::GetTickCount();
  if (m_pGame != nullptr) m_pGame->Update(rendered);
  m_Stats.gameProcessTime = SecondsSince(gameTick);
  if (m_Console.State() != kConsoleClosed && rendered != 0) PollConsoleKeys();
}

// Only bit 0 of each key state is tested. The tests are independent, so several keys can act in
// one frame.
void CBRG_Engine::PollConsoleKeys() {
  if (m_InputForwarder.GetKeyState(platform::VK_UP) & 1) m_Console.HistoryNext();
  if (m_InputForwarder.GetKeyState(platform::VK_DOWN) & 1) m_Console.HistoryPrev();
  if (m_InputForwarder.GetKeyState(platform::VK_PRIOR) & 1) m_Console.ScrollUp();
  if (m_InputForwarder.GetKeyState(platform::VK_NEXT) & 1) m_Console.ScrollDown();
}

void CBRG_Engine::UpdateDayClock() {
  // The sky keeps its phase until the clock passes noon.
  if (m_DayClock.Update()) m_Sky.m_Phase = m_DayClock.SkyPhase();
}

void CBRG_Engine::RestartDayClock(float hours) {
  m_DayClock.StartAt(hours);
  UpdateDayClock();
  // Cleared last, so nothing that the start or the update above does to the counter survives the
  // restart.
  m_DayClock.m_DayCounter = 0;
}

// A layer past the end lands on the last one: with 10 layers, a request for 12 selects 9. Only the
// upper end is limited, so callers must not pass a negative layer.
void CBRG_Engine::SetLayer(int32_t layer) {
  CBRG_RenderQueue& queue = m_Renderer.Queue();
  if (queue.LayerCount() <= 0) return;  // no stage shaders loaded: nothing is queued anyway
  queue.SetCurrentLayer(ClampLayer(layer, queue.LayerCount()));
}

// Returns S_OK only if the device was usable on entry. Even a successful reset returns E_FAIL, so
// Render gives up this frame and drawing resumes with the next call.
HRESULT CBRG_Engine::CheckDevice() {
  gfx::Device* device = m_Renderer.GetDevice();
  if (device == nullptr) {
    m_Log.Print("D3D device is NULL!\n");
    return E_FAIL;
  }
  const HRESULT level = device->TestCooperativeLevel();
  if (level >= 0) return S_OK;
  if (level != gfx::D3DERR_DEVICENOTRESET) return E_FAIL;
  m_Log.Print("D3D device need to be reset!\n");
  // Direct3D 9 refuses a reset while default-pool resources are still held, so the release has to
  // come first. It runs again on every retry after a failed reset, so the release methods must
  // cope with being called twice in a row.
  OnDeviceLost();
  // A reset that fails leaves the device waiting: restore nothing and try again next frame.
  if (!platform::Succeeded(m_Renderer.ResetDevice())) return E_FAIL;
  // A reset loses the device's transforms and render states, so they are set up again here before
  // the scene, shadows and water restore their own objects.
  ResetProjection();
  OnDeviceReset();
  if (m_pGame != nullptr) m_pGame->PostRender();
  return E_FAIL;
}

// Moves the time-driven values on, checks the device, draws the scene or an empty frame, then lets
// the game and the console add their parts before the frame is ended and presented. The day
// tracks, sun, moon and sway come before the device check, so they keep running while the device
// is lost.
HRESULT CBRG_Engine::Render() {
  const uint32_t startTick = platform::GetTickCount();
  const float time = m_FrameTimer.m_GameTime;
  for (CBRG_TimeOfDayKeys& track : m_DayTracks) track.Update(m_DayClock.m_TimeOfDay);
  m_Sun.Update(m_DayClock.m_TimeOfDay);
  m_Moon.Update(m_DayClock.m_TimeOfDay);
  m_SwayFactor.Update(time);
  m_SwaySpeed.Update(time);
  // The phase is accumulated rather than computed as time times speed, so a change of speed does
  // not make it jump. The fmod keeps it within one turn and so keeps its float precision: phase
  // 6.2 with step 0.1 and speed 2 gives 6.4, stored as about 0.117.
  m_SwayPhase = std::fmod(m_FrameTimer.m_Step * m_SwaySpeed.m_value + m_SwayPhase, kTwoPi);
  m_CharLOD.BeginFrame();
  m_Shadows.BeginFrame();
  if (!platform::Succeeded(CheckDevice())) return E_FAIL;
  m_GOInstances.Update();

  CBRG_Matrix view;
  view.SetIdentity();
  if (m_pScene != nullptr && m_bSceneHidden == 0) {
    DrawScene(&view);
  } else {
    // With no scene, or a hidden one, the screen is still cleared so that the game and console
    // have a fresh frame to draw on. The view stays identity, and the audio update below receives
    // it like that.
    m_Renderer.BeginFrame(0, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER);
    if (m_StatisticsLevel != 0) {
      SetLayer(12);
      char line[128];
      std::snprintf(line, sizeof(line), "** FPS = %f (V = %i, P = %i) **", m_Stats.average,
                    static_cast<int>(m_Stats.vertices), static_cast<int>(m_Stats.primitives));
      m_StatsFont.DrawText(10, 10, line, 0x00FF00FF, kOverlayShader);
    }
  }
  m_Audio.Update(time, view);
  m_Stats.engineProcessTime = SecondsSince(startTick);

  const uint32_t gameTick = platform::GetTickCount();
  if (m_pGame != nullptr) m_pGame->Render(10);
  m_Stats.gameRenderingTime = SecondsSince(gameTick);
  // Must follow DrawScene, whose ResetProjection puts these same layers back to solid. That is
  // also why switching the flag off takes effect in the next scene frame.
  if (m_bWireframe != 0) {
    for (int32_t layer = 2; layer <= 6; ++layer) {
      if (LayerRenderStates* states = m_Renderer.Queue().LayerStates(layer)) {
        states->fillModeMode = 1;
        states->fillMode = gfx::D3DFILL_WIREFRAME;
      }
    }
  }
  if (m_Console.State() != kConsoleClosed) {
    SetLayer(12);
    m_Console.SetColours(0xFFFFFFFF, 0xFF00C5FF, m_Console.State() == kConsoleOutputOnly ? 0x3000006E : 0x9000006E);
    m_Console.Render();
  }
  m_Renderer.EndFrame(time);
  m_Renderer.Present(nullptr, nullptr, nullptr);
  m_Stats.totalRenderingTime = SecondsSince(startTick);
  const RenderStats& stats = m_Renderer.Stats();
  // Copied once the frame is finished, so the overlay, drawn earlier in Render, shows the vertex
  // and primitive counts of the frame before.
  m_Stats.vertices = stats.vertices;
  m_Stats.primitives = stats.primitives;
  m_Stats.objects = stats.objects;
  m_Stats.items = stats.items;
  m_Effects.Update(time);
  UpdateFrameRate();
  return S_OK;
}

// Draws everything that depends on the scene and hands the view matrix back for the audio. Render
// calls it only when m_pScene is set, and the code here relies on that without testing it.
void CBRG_Engine::DrawScene(CBRG_Matrix* viewOut) {
  const float time = m_FrameTimer.m_GameTime;
  CBRG_Matrix view;
  if (m_FreeLookMode != 0) {
    m_FreeLook.transform.Inverse(&view);
  } else {
    m_Camera.UpdateShake(time);
    view = m_Camera.m_view;
  }
  *viewOut = view;
  m_Renderer.SetViewMatrix(view);
  m_Water.Render();
  // Extracted after the water has rendered, because RenderSceneView overwrites the shared
  // m_Frustum with the frustum of its own view.
  m_Frustum.Extract(view, m_Renderer.StateCache().m_Projection[0]);
  if (m_pCollision != nullptr) {
    // The sound environment is looked up at the game camera even in free look, and the weather
    // below follows the same camera.
    m_Audio.UpdateEnvironment(m_pCollision->QueryPoint(&m_Camera.m_world, 2));
  }
  // Every frame clears colour and depth: no scene covers the whole screen from every place (a
  // camera in a wall, outside every cell), and what it leaves would show the last frames.
  uint32_t clearColour = 0;
  m_pScene->GetFogColour(&clearColour);

  m_Weather.Update(m_Camera.m_world.GetRow(3), time);
  m_CharLOD.BeginFrame();
  m_pScene->Cull(view, m_Frustum, 0, nullptr);
  // The first frame of a scene starts at its own fog and colours, not blending from the last.
  if (m_bPrepareScene != 0) {
    m_bPrepareScene = 0;
    m_pScene->PrepareFrame();
  }
  m_Shadows.RenderProjected();
  // Puts the main view's projection and the layer states back after the projected shadows, before
  // the main frame begins.
  ResetProjection();
  m_Renderer.BeginFrame(clearColour, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER);
  m_pScene->Render();
  SetLayer(static_cast<int32_t>(m_pScene->GetShaderIndex()));

  m_Decals.Render(time);
  m_Water.RenderRipples();
  m_CharLOD.Render(this, 1);
  m_Effects.RenderQueuedFlagged();
  // Read after the character pass, so unlike the renderer's counts this number belongs to the
  // current frame.
  m_Stats.charactersDrawn = m_CharLOD.m_Drawn;
  SetLayer(8);
  m_Shadows.RenderSimple();
  m_Weather.Render();
  SetLayer(9);
  m_Effects.RenderQueued();
  SetLayer(12);
  CBRG_Matrix identity;
  identity.SetIdentity();
  // What follows, the overlay and the collision view, is given in its final coordinates and must
  // not inherit the world matrix of an earlier object.
  m_Renderer.PushWorldMatrix(identity);

  if (m_StatisticsLevel >= 1) DrawStatistics();
  if (m_bCollisionView != 0) m_pScene->DrawCollisionAround(m_Camera.m_target.GetRow(3), 200.0f);
}

void CBRG_Engine::DrawStatistics() {
  char line[160];
  if (m_FreeLookMode != 0) {
    std::snprintf(line, sizeof(line), "** FPS = %.2f (V=%i, P=%i) Cam=(%.3f, %.3f, %.3f) **", m_Stats.average,
                  static_cast<int>(m_Stats.vertices), static_cast<int>(m_Stats.primitives), m_FreeLook.position.x,
                  m_FreeLook.position.y, m_FreeLook.position.z);
  } else {
    std::snprintf(line, sizeof(line), "** FPS = %.2f (%f) (V = %i, P = %i) **", m_Stats.average, m_Stats.instant,
                  static_cast<int>(m_Stats.vertices), static_cast<int>(m_Stats.primitives));
  }
  m_StatsFont.DrawText(10, 10, line, 0xFFFF00FF, kOverlayShader);
  // The fmod drops whole days before the split into hours, minutes and seconds: 49530 seconds
  // shows as 13:45.30. Single digits are padded with a space, not a zero.
  const auto t = static_cast<int>(std::fmod(m_DayClock.m_TimeOfDay, CBRG_DayClock::kDaySeconds));
  std::snprintf(line, sizeof(line), "%2d:%2d.%2d", t / 3600, t / 60 % 60, t % 60);
  m_StatsFont.DrawText(20, 25, line, 0xFF0F00FF, kOverlayShader);
  if (m_StatisticsLevel >= 2) DrawStatisticsBlock();
}

// Needs a scene, since m_pScene is used untested; the only path here is through DrawScene. The
// lambda draws whatever the shared line buffer holds, so each text must be formatted just before
// its draw call.
void CBRG_Engine::DrawStatisticsBlock() {
  char line[160];
  auto draw = [&](uint32_t y, uint32_t colour) { m_StatsFont.DrawText(10, y, line, colour, kOverlayShader); };
  const SceneFrameCounts& counts = m_pScene->m_Counts;
  std::snprintf(line, sizeof(line), "--- Render Stat ---");
  draw(70, kGreen);
  const struct {
    uint32_t y;
    const char* format;
    uint32_t value;
  } countRows[] = {
      {90, "   Total Render Count = %i ", m_Stats.objects + m_Stats.items},
      {105, "        - Render Prim Count = %i ", m_Stats.objects},
      {120, "        - Draw Prim Count = %i ", m_Stats.items},
      {135, "   Terrain/ Brush = %i ", counts.terrain},
      {150, "   Object = %i ", counts.objects},
      {165, "        - Animated = %i", counts.animated},
      {180, "        - Billboard Group = %i", counts.billboardGroups},
      {195, "        - Character = %i", m_Stats.charactersDrawn},
      {210, "   Billboard= %i", counts.billboards},
      {225, "   Light Count= %i", counts.lights},
  };
  // Each format in the table must hold exactly one integer conversion, because one int is passed
  // for every row. The time rows below need one floating-point conversion in the same way.
  for (const auto& row : countRows) {
    std::snprintf(line, sizeof(line), row.format, static_cast<int>(row.value));
    draw(row.y, kGreen);
  }
  const struct {
    uint32_t y;
    const char* format;
    float value;
  } timeRows[] = {
      {260, "Engine Process Time  = %.5f", m_Stats.engineProcessTime},
      {275, "Total Rendering Time = %.5f", m_Stats.totalRenderingTime},
      {290, "Game Process Time    = %.5f", m_Stats.gameProcessTime},
      {305, "Game Rendering Time  = %.5f", m_Stats.gameRenderingTime},
  };
  for (const auto& row : timeRows) {
    std::snprintf(line, sizeof(line), row.format, row.value);
    draw(row.y, kCyan);
  }

  // Counts from different sources: the difference stops at 0 instead of wrapping.
  const uint32_t terrain = m_pScene->m_Kind != 0 ? counts.terrain : 0;
  // Characters and terrain are taken out of the draw count, and animated objects out of the object
  // count, before the two are compared. With 500 draws, 20 characters, 80 terrain, 150 objects and
  // 50 animated, n is 400, m is 100 and the ratio 4.0 is reported as "a bit" high. With m at 0 the
  // ratio is set to 0, which avoids a division by zero.
  const uint32_t drawnOther = m_Stats.charactersDrawn + terrain;
  const uint32_t n = m_Stats.objects > drawnOther ? m_Stats.objects - drawnOther : 0;
  const uint32_t m = counts.objects > counts.animated ? counts.objects - counts.animated : 0;
  const float r = m != 0 ? static_cast<float>(n) / static_cast<float>(m) : 0.0f;
  if (r > 3.0f) {
    std::snprintf(line, sizeof(line), "DrawPrim to Object Ratio (%u/%u) = %f (Ratio is %s High!)", n, m, r,
                  r > 6.0f ? "too" : "a bit");
    draw(320, kRed);
    std::snprintf(line, sizeof(line), "Please check the Game Object!!!");
    draw(350, kRed);
  } else {
    std::snprintf(line, sizeof(line), "DrawPrim to Object Ratio (%u/%u) = %f", n, m, r);
    draw(320, kGreen);
  }
  if (m_Stats.objects > 1200) {
    std::snprintf(line, sizeof(line), "Render Prim is Too High (Possible Performance Problem!");
    draw(390, kRed);
  }
  // The average is 0 after a reset until the first full second has been measured, so this warning
  // also shows during that time.
  if (m_Stats.average < 45.0f) {
    std::snprintf(line, sizeof(line), "Frame Rate is lower than 45fps!");
    draw(370, kRed);
  }
}

// Keeps two rates: the instant one from the gap between two calls, and an average renewed about
// once a second. Called at the end of each frame that was really drawn, so frames skipped for a
// lost device are not counted.
void CBRG_Engine::UpdateFrameRate() {
  const double now = m_DayClock.NowSeconds();
  // The first call takes the current time as both starting points. Its step is therefore 0, and no
  // false rate reaches the lowest and highest values.
  if (!m_Stats.started) {
    m_Stats.started = true;
    m_Stats.lastTime = now;
    m_Stats.averageStart = now;
  }
  const double step = now - m_Stats.lastTime;
  m_Stats.lastTime = now;
  // Two calls can read the same time; the previous rate is then kept instead of dividing by zero.
  if (step > 0.0) {
    m_Stats.instant = static_cast<float>(1.0 / step);
    if (m_Stats.instant < m_Stats.lowest) m_Stats.lowest = m_Stats.instant;
    if (m_Stats.instant > m_Stats.highest) m_Stats.highest = m_Stats.instant;
  }
  ++m_Stats.frames;
  const double elapsed = now - m_Stats.averageStart;
  // Divides by the real span, not by a nominal second: 61 frames in 1.02 seconds give 59.8.
  if (elapsed >= 1.0) {
    m_Stats.average = static_cast<float>(m_Stats.frames / elapsed);
    m_Stats.frames = 0;
    m_Stats.averageStart = now;
  }
}

void CBRG_Engine::ResetFrameRate() {
  m_Stats.instant = 0.0f;
  m_Stats.average = 0.0f;
  // The largest float, so the first measured rate is bound to replace it.
  m_Stats.lowest = 3.402823466e+38f;
  m_Stats.highest = 0.0f;
  m_Stats.frames = 0;
  m_Stats.started = false;
}

// Sets the main view's projection and brings the device and layer states back to their defaults;
// the scene then applies its own on top, and its result is returned. It runs in every scene frame
// as well as after a device reset or a new view distance, so changes made to these states
// elsewhere last only until the next call.
HRESULT CBRG_Engine::ResetProjection() {
  const gfx::D3DVIEWPORT9& viewport = m_Renderer.Viewport();
  // A zero width would divide by zero, so the old projection is kept. The ratio is height over
  // width: 1024 by 768 gives 0.75.
  if (viewport.Width != 0) {
    const float ratio = static_cast<float>(viewport.Height) / static_cast<float>(viewport.Width);
    m_Renderer.SetProjectionAspect(kFieldOfView, ratio, CBRG_Engine::kNearPlane, m_ViewDistance);
  }
  if (gfx::Device* device = m_Renderer.GetDevice()) {
    CBRG_Matrix identity;
    identity.SetIdentity();
    const gfx::D3DMATRIX world = ToD3D(identity);
    device->SetTransform(gfx::D3DTS_WORLD, &world);
    CBRG_StateCache& cache = m_Renderer.StateCache();
    cache.SetRenderState(gfx::D3DRS_LOCALVIEWER, 0);
    cache.SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
    cache.SetRenderState(gfx::D3DRS_DIFFUSEMATERIALSOURCE, gfx::D3DMCS_COLOR1);
    cache.SetRenderState(gfx::D3DRS_AMBIENTMATERIALSOURCE, gfx::D3DMCS_MATERIAL);
    cache.SetRenderState(gfx::D3DRS_COLORVERTEX, 1);
    cache.SetRenderState(gfx::D3DRS_CLIPPING, 1);
  }
  CBRG_RenderQueue& queue = m_Renderer.Queue();
  // LayerStates can return null, so every layer is tested and a missing one is skipped.
  if (LayerRenderStates* layer = queue.LayerStates(0)) {
    layer->lightingMode = 1;
    for (int32_t& mode : layer->lightModes) mode = 2;
    layer->ambientMode = 1;
    layer->ambient = 0xFF000000;
    layer->fillModeMode = 1;
    layer->fillMode = gfx::D3DFILL_SOLID;
    layer->cullModeMode = 1;
    layer->cullMode = gfx::D3DCULL_CCW;
    layer->fogMode = 2;
    layer->viewportMode = 2;
  }
  if (LayerRenderStates* layer = queue.LayerStates(2)) layer->viewportMode = 2;
  // These are the layers Render switches to wireframe; this turns them solid again.
  for (int32_t index = 2; index <= 6; ++index) {
    if (LayerRenderStates* layer = queue.LayerStates(index)) {
      layer->fillModeMode = 1;
      layer->fillMode = gfx::D3DFILL_SOLID;
    }
  }
  if (LayerRenderStates* layer = queue.LayerStates(9)) layer->lightingMode = 2;
  for (int32_t index = 10; index <= 11; ++index) {
    if (LayerRenderStates* layer = queue.LayerStates(index)) layer->viewportMode = 2;
  }
  if (LayerRenderStates* layer = queue.LayerStates(12)) {
    layer->lightingMode = 2;
    layer->fillModeMode = 1;
    layer->fillMode = gfx::D3DFILL_SOLID;
    layer->fogMode = 2;
    layer->viewportMode = 2;
  }
  if (m_pScene != nullptr) return m_pScene->SetupRenderStates();
  return S_OK;
}

// Draws the scene from another viewpoint as a complete frame of its own, without presenting it. It
// leaves the renderer's view matrix, m_Frustum and the cull mode of layer 0 changed, so the main
// view has to set them again afterwards, as DrawScene does.
HRESULT CBRG_Engine::RenderSceneView(const CBRG_Matrix& view) {
  if (m_pScene == nullptr) return E_FAIL;
  // The reset sets the pass's states; the projection stays the caller's (the water's square
  // 60-degree view reaching 70000).
  CBRG_StateCache& cache = m_Renderer.StateCache();
  CBRG_Matrix projection[CBRG_StateCache::kProjectionLevels];
  // Saved because ResetProjection replaces the projection with the main view's.
  std::copy(std::begin(cache.m_Projection), std::end(cache.m_Projection), projection);
  ResetProjection();
  std::copy(std::begin(projection), std::end(projection), cache.m_Projection);
  // Copying the array back only restores the cached values; this call hands level 0 to the
  // renderer again.
  m_Renderer.SetProjectionMatrix(projection[0], 0);
  // A mirrored view reverses the winding of triangles, so the opposite side is culled. It has to
  // follow ResetProjection, which sets counter-clockwise culling.
  if (LayerRenderStates* layer = m_Renderer.Queue().LayerStates(0)) {
    layer->cullModeMode = 1;
    layer->cullMode = gfx::D3DCULL_CW;
  }
  m_Renderer.SetViewMatrix(view);
  m_Frustum.Extract(view, m_Renderer.StateCache().m_Projection[0]);
  uint32_t clearColour = 0;
  m_pScene->GetFogColour(&clearColour);
  m_pScene->Cull(view, m_Frustum, 1, nullptr);
  m_LODModels.m_ReflectionPass = 1;
  m_Renderer.BeginFrame(clearColour, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER);
  m_pScene->Render();
  SetLayer(3);
  m_Renderer.EndFrame(m_FrameTimer.m_GameTime);
  // Cleared only after EndFrame, so the flag covers the whole drawing of this pass. An early
  // return added in between would leave it set for the main view.
  m_LODModels.m_ReflectionPass = 0;
  return S_OK;
}

void CBRG_Engine::OnDeviceLost() {
  m_Shadows.ReleaseTargets();
  m_Water.ReleaseTargets();
  if (m_pScene != nullptr) m_pScene->ReleaseDeviceObjects();
}

void CBRG_Engine::OnDeviceReset() {
  if (m_pScene != nullptr) m_pScene->RestoreDeviceObjects();
  m_Shadows.RestoreTargets();
  m_Water.RestoreTargets();
}

// The general range is applied first and the scene's own lower limits second, so a scene's limit
// wins even where it lies above kMaxViewDistance. In a scene of kind 1 the distance never ends
// short of the fog.
void CBRG_Engine::SetViewDistance(float distance) {
  if (distance < kMinViewDistance) distance = kMinViewDistance;
  if (distance > kMaxViewDistance) distance = kMaxViewDistance;
  if (m_pScene != nullptr) {
    if (m_pScene->m_Kind == 2 && distance < kKind2MinViewDistance) distance = kKind2MinViewDistance;
    if (m_pScene->m_Kind == 1 && distance < m_pScene->m_FogEnd) distance = m_pScene->m_FogEnd;
  }
  m_ViewDistance = distance;
  if (m_pScene != nullptr) m_pScene->SetViewDistance(distance);
  // Sky and detail models stop short of the far plane: a distance of 20000 gives them 17000 and
  // 18000.
  m_Sky.SetViewDistance(distance - 3000.0f);
  m_LODModels.m_RenderDistance = distance - 2000.0f;
  // Must come after m_ViewDistance is stored, since the far plane is read from it.
  ResetProjection();
}

HRESULT CBRG_Engine::SetGamma(float gamma) {
  gfx::D3DGAMMARAMP ramp{};
  for (int i = 0; i < 256; ++i) {
    float v = (gamma - 0.5f) * 20000.0f + static_cast<float>(i) * 257.0f;
    if (v < 0.0f) v = 0.0f;
    if (v > 65535.0f) v = 65535.0f;
    const auto entry = static_cast<platform::WORD>(std::lround(v));
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = entry;
  }
  // Stored even when there is no device to receive the ramp.
  m_Gamma = gamma;
  if (gfx::Device* device = m_Renderer.GetDevice()) device->SetGammaRamp(0, gfx::D3DSGR_NO_CALIBRATION, &ramp);
  m_Console.Printf("->Current gamma change to = %f", gamma);
  return S_OK;
}

HRESULT CBRG_Engine::TakeScreenshot(char* pathOut, size_t capacity) {
  platform::CreateDirectoryA(kScreenshotFolder);
  // A bound on the search only; names past 999 grow a digit.
  constexpr unsigned long kMaxShots = 1000000;
  char name[kPathSize];
  unsigned long n = 0;
  for (; n < kMaxShots; ++n) {
    std::snprintf(name, sizeof(name), ".\\%s\\scr%03lu.jpg", kScreenshotFolder, n);
    // Takes the first free number, so gaps are filled: with 000 and 002 present, the next picture
    // is 001.
    if (!platform::FileExists(name)) break;
  }
  if (n == kMaxShots) return E_FAIL;
  if (!platform::Succeeded(m_Renderer.SaveScreenshot(name))) return E_FAIL;
  // The path is handed back only if it fits with its terminator. Otherwise pathOut is left
  // untouched and the call still succeeds, so a caller should clear the buffer beforehand.
  if (pathOut != nullptr && capacity > std::strlen(name)) std::snprintf(pathOut, capacity, "%s", name);
  m_Console.AddLine("->Screenshot taken!");
  return S_OK;
}
