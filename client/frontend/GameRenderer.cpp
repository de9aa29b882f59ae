/*
 * Draws the front-end screens and decides which layer of the render queue each part goes into.
 * RenderFrame is the entry: it paces the frames, handles a lost device, asks the view callback
 * what to show and has PlanFrontEndLayers turn that into layer numbers. The background, the
 * preview models, the interface and the console are then queued from bottom to top, with layer
 * numbers cut to what the queue has. The menu light borrows a slot in a layer's shared light block
 * and gives it back after EndFrame. The renderer has to be set first, as LoadFont and RenderFrame
 * fail without it.
 */
#include "client/frontend/GameRenderer.h"

#include <cmath>
#include <cstring>

#include "client/data/DataRecords.h"
#include "client/frontend/FrontEnd.h"
#include "client/frontend/Preview.h"
#include "gui/Manager.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"
#include "engine/ScreenConsole.h"

namespace gfx = platform::gfx;

FrontEndLayers PlanFrontEndLayers(const FrontEndFrameView& view) {
  if (view.screen == SCREEN_CHAR_SELECT) {
    const bool background = view.charBackground;
    const bool preview = view.selectionPreview != nullptr;
    const int32_t characters = preview ? (background ? 1 : 0) : -1;
    // The interface goes one above the count of parts below it: background and preview give 0, 1
    // and 3, a preview alone gives -1, 0 and 2, and neither gives -1, -1 and 1. The light number
    // is also used as a layer number, so with a preview it equals the characters' layer.
    return FrontEndLayers{background ? 0 : -1, characters, (background ? 1 : 0) + (preview ? 1 : 0) + 1, background ? 1u : 0u};
  }
  if (!view.creationRecord) return FrontEndLayers{-1, -1, 0, 1};
  // The second creation screen counts as a scene even without a creation preview, because it draws
  // the carousel instead.
  const bool scene = view.screen == SCREEN_CHAR_CREATE_2 ||
                     ((view.screen == SCREEN_CHAR_CREATE_3 || view.screen == SCREEN_CHAR_CREATE_1) && view.creationPreview);
  return scene ? FrontEndLayers{0, 1, 2, 1} : FrontEndLayers{-1, -1, 1, 1};
}

CHXO_GameRenderer::CHXO_GameRenderer() {
  // The view starts as identity so that RenderFrame has a usable matrix before anyone writes
  // through ViewMatrix().
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(m_View4x4, kIdentity, sizeof m_View4x4);
}

CHXO_GameRenderer::~CHXO_GameRenderer() { m_Font.Release(); }

void CHXO_GameRenderer::SetDeviceHooks(std::function<void()> lost, std::function<void()> reset) {
  m_OnLost = std::move(lost);
  m_OnReset = std::move(reset);
}

int CHXO_GameRenderer::LoadFont() {
  if (!m_pRenderer) return platform::E_FAIL;
  m_Font.SetRenderer(m_pRenderer);
  return m_Font.Load("iarial.fnt", "iarial.tga", "TEXT.USH");
}

LayerRenderStates* CHXO_GameRenderer::SetMenuLight(uint32_t index, int32_t layer, MenuLightSlot& saved) {
  gfx::D3DLIGHT9 light{};
  light.Type = gfx::D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Specular = {1, 1, 1, 1};
  light.Ambient = {0.35f, 0.35f, 0.35f, 0.35f};
  light.Position = {0, 0, 0};
  light.Direction = {5, -2, -5};
  light.Range = 1;
  light.Falloff = 1;
  light.Attenuation0 = 1;
  m_pRenderer->StateCache().SetLight(index, light);
  m_pRenderer->StateCache().LightEnable(index, 1);
  // The queue applies each layer's light block before drawing it, and the engine's layer 0
  // switches every light off: the light also goes into the block of the characters' layer
  // for this frame.
  LayerRenderStates* states = m_pRenderer->Queue().LayerStates(layer);
  // A null return tells RenderFrame that nothing was saved, so it must not restore; the light set
  // on the state cache above stays either way.
  if (!states || index >= 8) return nullptr;
  saved.index = index;
  saved.mode = states->lightModes[index];
  saved.light = states->lights[index];
  states->lightModes[index] = 1;
  states->lights[index] = light;
  return states;
}

bool CHXO_GameRenderer::RenderFrame() {
  if (!m_pRenderer || !m_pRenderer->GetDevice()) return false;
  const uint32_t now = platform::GetTickCount();
  if (m_Redraw) {
    // A requested redraw skips the pacing for one call and is used up here, whether or not a frame
    // gets drawn.
    --m_Redraw;
  } else if (now - m_dwLastFrame <= kFrameMs) {
    return false;
  }
  const platform::HRESULT level = m_pRenderer->GetDevice()->TestCooperativeLevel();
  if (level == gfx::D3DERR_DEVICENOTRESET) {
    // The lost hook must run before the reset, since Direct3D 9 refuses to reset a device while
    // default-pool resources are alive. Drawing waits for a later call, which tests the device
    // again.
    if (m_OnLost) m_OnLost();
    m_pRenderer->ResetDevice();
    if (m_OnReset) m_OnReset();
    return false;
  }
  if (platform::Failed(level)) return false;

  CBRG_Matrix view;
  std::memcpy(view.m, m_View4x4, sizeof view.m);
  m_pRenderer->SetViewMatrix(view);
  m_pRenderer->BeginFrame(0, 3);

  const FrontEndFrameView frame = m_View ? m_View() : FrontEndFrameView{};
  const FrontEndLayers plan = PlanFrontEndLayers(frame);
  CBRG_RenderQueue& queue = m_pRenderer->Queue();
  const int32_t most = queue.LayerCount() > 0 ? queue.LayerCount() - 1 : 0;
  // Planned layers can exceed the queue, so they are cut to the top one: with two layers, a
  // planned 3 becomes 1.
  auto layer = [most](int32_t l) { return l > most ? most : l; };
  const float seconds = static_cast<float>(platform::GetTickCount()) * 0.001f;
  LayerRenderStates* lit = nullptr;
  MenuLightSlot saved;
  if (frame.screen == SCREEN_CHAR_SELECT || frame.creationRecord) {
    // The light's number picks both the light slot and the layer whose block receives it.
    lit = SetMenuLight(plan.light, layer(static_cast<int32_t>(plan.light)), saved);
    queue.SetCurrentLayer(0);
  }
  if (frame.screen == SCREEN_CHAR_SELECT) {
    if (plan.background >= 0 && m_DrawBackground) m_DrawBackground(false);
    if (frame.selectionPreview) {
      queue.SetCurrentLayer(layer(plan.characters));
      frame.selectionPreview->Update(seconds);
      frame.selectionPreview->Draw(static_cast<uint32_t>(layer(plan.characters)));
    }
  } else if (frame.creationRecord && frame.screen == SCREEN_CHAR_CREATE_2) {
    int32_t next = 1;
    RenderCharSelectScene(frame, next);
  } else if (plan.characters >= 0 && frame.creationPreview) {
    if (m_DrawBackground) m_DrawBackground(true);
    queue.SetCurrentLayer(layer(1));
    frame.creationPreview->Update(seconds);
    frame.creationPreview->Draw(static_cast<uint32_t>(layer(1)));
  }
  const int32_t interfaceLayer = layer(plan.interfaceLayer);
  queue.SetCurrentLayer(interfaceLayer);
  if (m_pGui) m_pGui->Render();
  if (frame.consoleOpen && m_pConsole) {
    // On a queue with no layer left above the interface, the console shares the interface's layer.
    queue.SetCurrentLayer(layer(interfaceLayer + 1));
    m_pConsole->Render();
  }
  m_pRenderer->EndFrame(seconds);
  if (lit) {
    // The slot is put back only after EndFrame, so the menu light holds until the frame is
    // finished.
    lit->lightModes[saved.index] = saved.mode;
    lit->lights[saved.index] = saved.light;
  }
  m_pRenderer->Present(nullptr, nullptr, nullptr);
  // Read again after Present, so the pacing counts from the end of this frame and not from its
  // start.
  m_dwLastFrame = platform::GetTickCount();
  return true;
}

void CHXO_GameRenderer::RenderCharSelectScene(const FrontEndFrameView& view, int32_t& next) {
  if (view.carouselTable) {
    float look[16];
    PreviewLookAt(view.carouselTable->position, view.carouselTable->target, view.carouselTable->direction, look);
    CBRG_Matrix matrix;
    std::memcpy(matrix.m, look, sizeof matrix.m);
    // This replaces the view only for the current frame; RenderFrame loads m_View4x4 again at the
    // start of the next.
    m_pRenderer->SetViewMatrix(matrix);
  }
  CBRG_RenderQueue& queue = m_pRenderer->Queue();
  const int32_t most = queue.LayerCount() > 0 ? queue.LayerCount() - 1 : 0;
  if (m_DrawBackground) m_DrawBackground(true);
  const int32_t layer = next > most ? most : next;
  ++next;
  queue.SetCurrentLayer(layer);
  if (!view.carousel || !view.carouselTable) return;
  const CharCreationData& table = *view.carouselTable;
  const float seconds = static_cast<float>(platform::GetTickCount()) * 0.001f;
  for (int32_t i = 0; i < 6; ++i) {
    // Six neighbours of a ring of sixteen are shown: a first entry of 13 gives 13, 14, 15, 0, 1,
    // 2. The first entry must not be negative, as % would keep its sign.
    const int32_t k = (view.carouselFirst + i) % 16;
    IHXO_PreviewModel* model = view.carousel[k];
    if (!model) continue;
    // The state test stops the action from being started again in each frame once the model has
    // reached state 3.
    if (k == view.carouselSelection && model->ActionState() < 3) model->PlayAction(4, seconds);
    float centre[3], half[3];
    model->GetBounds(centre, half);
    float position[3];
    CarouselPosition(table, view.carouselSlots, i, k, centre, half, position);
    float d[3] = {table.face[0] - position[0], table.face[1] - position[1], table.face[2] - position[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A model standing exactly on the face point keeps a zero direction instead of dividing by
    // zero.
    if (length > 0.0f)
      for (float& v : d) v /= length;
    // The rows are side, up, facing and position. Facing (0, 0, 1) gives side (1, 0, 0), so the
    // model is not turned at all.
    const float rows[4][3] = {{d[2], 0, -d[0]}, {0, 1, 0}, {d[0], d[1], d[2]}, {position[0], position[1], position[2]}};
    model->SetTransform(rows, k == view.carouselSelection ? 1.0f : 0.5f);
    model->Update(seconds);
    model->Draw(static_cast<uint32_t>(layer));
  }
}
