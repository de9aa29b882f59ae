// Preview characters of the character screens, their camera and the carousel of ready-made
// models.
#include <cmath>
#include <cstring>

#include "client/game/Game.h"
#include "client/frontend/Preview.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"

namespace {

float Seconds() { return static_cast<float>(platform::GetTickCount()) * 0.001f; }

}  // namespace

std::unique_ptr<IHXO_PreviewModel> CHXO_Game::RebuildPreviewModel(uint32_t word) {
  return BuildPreviewModel(*m_pPreviews, word);
}

void CHXO_Game::LoadCharSelectModel() {
  // The stage shows the selected slot's character: another slot's model goes first, and the
  // new-character row (or a row beyond the list) leaves the stage empty.
  m_Front.selectionPreview.reset();
  // Stays 0 unless a model is built below, so the word never describes a character that isn't on
  // the stage.
  m_Front.selectionAppearance = 0;
  const int32_t slot = m_Front.selectedSlot;
  if (slot < 0 || slot >= m_Front.rowCount || slot >= FrontEndState::kMaxSlots || slot == m_Front.newCharRow) return;
  const CharSlot& s = m_Front.slots[slot];
  m_Front.selectionPreview = RebuildPreviewModel(s.appearance);
  IHXO_PreviewModel* model = m_Front.selectionPreview.get();
  if (!model) return;
  // The low four bits of the appearance word are the character type.
  const uint32_t type = s.appearance & 0xF;
  model->SetMode(s.pose, -1.0f);
  // Attachments 9 and 10 hold the weapons, taken from the two halves of one word: 0x00050003 puts
  // 3 on 9 and 5 on 10. Both are emptied first, so nothing that came with the model remains.
  model->EmptySlot(9);
  model->EmptySlot(10);
  AttachPreviewItem(*m_pPreviews, *model, type, s.weapons & 0xFFFF, 9);
  AttachPreviewItem(*m_pPreviews, *model, type, s.weapons >> 16, 10);
  for (uint32_t attachment = 1; attachment <= 10; ++attachment) {
    // Equipment entries 0 to 9 belong to attachments 1 to 10. Entries for 9 and 10 are skipped
    // because the weapons word fills those, and a zero entry leaves the part the model was built
    // with.
    if (attachment == 9 || attachment == 10 || s.equipment[attachment - 1] == 0) continue;
    model->EmptySlot(attachment);
    AttachPreviewItem(*m_pPreviews, *model, type, s.equipment[attachment - 1], attachment);
  }
  m_Front.selectionAppearance = s.appearance;
  model->PlayAction(0, Seconds());
}

// Brings the creation preview in line with the weapons and pose in m_pCreation without building
// the model again; does nothing when there is no preview.
void CHXO_Game::RefreshPreviewAttachments() {
  if (!m_pCreation || !m_pCreation->preview) return;
  IHXO_PreviewModel& model = *m_pCreation->preview;
  const uint32_t type = m_pCreation->appearance & 0xF;
  model.EmptySlot(9);
  model.EmptySlot(10);
  AttachPreviewItem(*m_pPreviews, model, type, m_pCreation->weapons & 0xFFFF, 9);
  AttachPreviewItem(*m_pPreviews, model, type, m_pCreation->weapons >> 16, 10);
  model.SetMode(m_pCreation->pose, -1.0f);
  // One time value serves both calls, so the update falls exactly at the action's start.
  const float now = Seconds();
  model.PlayAction(0, now);
  model.Update(now);
}

// With toggle set, the zoomed argument is ignored and the stored state is flipped. The character
// type comes from the creation record on creation screens 1 and 3, otherwise from the selected
// character's model, and is 0 when there is neither.
void CHXO_Game::SetCharScreenCamera(int32_t toggle, int32_t zoomed) {
  if (toggle) zoomed = !m_Front.cameraZoomed;
  const uint32_t screen = m_Services.ui ? m_Services.ui->GetScreenId() : 0;
  uint32_t type = 0;
  if (screen == SCREEN_CHAR_CREATE_3 || screen == SCREEN_CHAR_CREATE_1)
    type = m_pCreation ? (m_pCreation->appearance & 0xF) : 0;
  else if (m_Front.selectionPreview)
    type = m_Front.selectionAppearance & 0xF;
  const int wide = m_Engine.Settings().width >= 1024 ? 1 : 0;
  // CharType counts from 1, while the type in the appearance word counts from 0.
  const CharTypeData& entry = m_Data.CharType(static_cast<int32_t>(type) + 1);
  // Each width class has four points: eye normal, eye zoomed, target normal, target zoomed, in
  // that order.
  const float* eye = entry.camera[wide][zoomed ? 1 : 0];
  const float* target = entry.camera[wide][zoomed ? 3 : 2];
  static const float kUp[3] = {0.0f, 1.0f, 0.0f};
  PreviewLookAt(eye, target, kUp, m_Front.viewMatrix);
  // The matrix is kept in m_Front and also copied into the renderer's own.
  std::memcpy(m_GameRenderer.ViewMatrix(), m_Front.viewMatrix, sizeof m_Front.viewMatrix);
  m_Front.cameraZoomed = zoomed ? 1 : 0;
}

void CHXO_Game::LoadCreationPreview() {
  if (!m_pCreation) return;
  const float now = Seconds();
  for (int32_t k = 0; k < CharCreationRecord::kCarousel; ++k) {
    // Emptied before the tests below, so an entry that is skipped or can't be built stays null and
    // counts as not filled when stepping.
    m_pCreation->carousel[k].reset();
    // An entry with a list id shows the preview of its ready-made look.
    if (m_Data.CharModel(k + 1).listId < 0) continue;
    std::unique_ptr<IHXO_PreviewModel> model = RebuildPreviewModel(PresetAppearance(m_Data, k));
    if (!model) continue;
    model->PlayAction(0, now);
    m_pCreation->carousel[k] = std::move(model);
  }
  m_pCreation->carouselFirst = 0;
  // -1 means that nothing is chosen yet; SelectCarouselModel then has no former model to play
  // action 5 on.
  m_pCreation->carouselSelection = -1;
  ShowFrontScreen(SCREEN_CHAR_CREATE_2);
}

// StepCarousel changes local copies of the selection and the first shown entry, told by the filled
// flags which entries have a model. If the selection doesn't move, nothing is stored and no action
// restarts.
void CHXO_Game::StepPreviewAction(int32_t next) {
  if (!m_pCreation) return;
  int32_t selection = m_pCreation->carouselSelection;
  int32_t first = m_pCreation->carouselFirst;
  bool filled[CharCreationRecord::kCarousel];
  for (int32_t k = 0; k < CharCreationRecord::kCarousel; ++k) filled[k] = m_pCreation->carousel[k] != nullptr;
  StepCarousel(selection, first, next != 0, filled);
  if (selection == m_pCreation->carouselSelection) return;
  SelectCarouselModel(selection, first);
}

// The caller must make sure that m_pCreation exists and that selection is a valid carousel index;
// only the old selection is range-checked here.
void CHXO_Game::SelectCarouselModel(int32_t selection, int32_t first) {
  const int32_t old = m_pCreation->carouselSelection;
  m_pCreation->carouselSelection = selection;
  m_pCreation->carouselFirst = first;
  const float now = Seconds();
  if (IHXO_PreviewModel* chosen = m_pCreation->carousel[selection].get()) chosen->PlayAction(3, now);
  if (old >= 0 && old < CharCreationRecord::kCarousel)
    if (IHXO_PreviewModel* former = m_pCreation->carousel[old].get()) former->PlayAction(5, now);
}

void CHXO_Game::PickCreationPreview(int32_t x, int32_t y) {
  if (!m_pCreation) return;
  const CharCreationData& table = m_Data.m_CharCreation;
  // The carousel's camera; the cursor's point one unit ahead of the eye in view space (through
  // the viewport and the projection's scales), then into the world through the inverse view. The
  // combined screen transform is not inverted: its rows differ too much in size for a sound
  // inverse.
  float view[16];
  // The table's direction goes in as the up vector, in the place where SetCharScreenCamera passes
  // kUp.
  PreviewLookAt(table.position, table.target, table.direction, view);
  CBRG_Renderer& renderer = m_Engine.Renderer();
  CBRG_Matrix matrix;
  std::memcpy(matrix.m, view, sizeof matrix.m);
  // Must be set before ViewInverse is read below, so that the inverse belongs to the carousel's
  // camera.
  renderer.SetViewMatrix(matrix);
  const platform::gfx::D3DVIEWPORT9& port = renderer.Viewport();
  const CBRG_Matrix& projection = renderer.StateCache().m_Projection[0];
  const float halfWidth = static_cast<float>(port.Width) * 0.5f, halfHeight = static_cast<float>(port.Height) * 0.5f;
  // Leaves before the divisions below could divide by zero.
  if (!(halfWidth > 0.0f && halfHeight > 0.0f) || projection.m[0][0] == 0.0f || projection.m[1][1] == 0.0f) return;
  // Turns the cursor into -1 to 1 across the viewport, then undoes the projection's scale. In a
  // viewport 800 wide starting at 0, x = 600 gives (600 - 400) / 400 = 0.5 before that last
  // division. y is turned round because screen rows count downwards.
  const float ahead[3] = {
      (static_cast<float>(x) - static_cast<float>(port.X) - halfWidth) / halfWidth / projection.m[0][0],
      (static_cast<float>(port.Y) + halfHeight - static_cast<float>(y)) / halfHeight / projection.m[1][1], 1.0f};
  const CBRG_Matrix& toWorld = renderer.ViewInverse();
  float through[3];
  // Row vector times the inverse view, with row 3 adding the translation. The result and the eye
  // position together fix the line used for picking.
  for (int c = 0; c < 3; ++c)
    through[c] = ahead[0] * toWorld.m[0][c] + ahead[1] * toWorld.m[1][c] + ahead[2] * toWorld.m[2][c] + toWorld.m[3][c];
  m_CarouselView.fill(nullptr);
  for (int32_t k = 0; k < CharCreationRecord::kCarousel; ++k) m_CarouselView[k] = m_pCreation->carousel[k].get();
  const int32_t hit = PickCarouselModel(m_CarouselView.data(), m_pCreation->carouselFirst,
                                        m_pCreation->carouselSelection, table, table.slots, table.position, through);
  if (hit < 0) return;
  int32_t first = m_pCreation->carouselFirst;
  // Shifts the window of six just far enough to show the model hit: with first 2 and hit 8, first
  // becomes 3 and entries 3 to 8 are shown.
  if (hit >= first + 6) first = hit - 5;
  if (hit < first) first = hit;
  SelectCarouselModel(hit, first);
}

void CHXO_Game::RenderMenuFrame() {
  m_GameRenderer.SetGui(m_pUIEvent.get());
  m_GameRenderer.RenderFrame();
}

void CHXO_Game::LoadCharScreenBackground(bool creation) {
  CHXO_ScreenQuad& quad = creation ? m_CreationQuad : m_CharQuad;
  const int32_t width = m_Engine.Settings().width;
  const int32_t height = m_Engine.Settings().height;
  quad.Load(&m_Engine.Renderer(), creation ? "Eexui02.dds" : "Eexui07.dds", "alphanoz.ush", 0, 6);
  // Centres the 512 by 512 picture: at 1024 by 768 its corner is at 256, 128. The vertices are
  // updated afterwards so that they take in the new rectangle.
  quad.SetRect((width - 512) / 2, (height - 512) / 2, 512, 512);
  quad.UpdateVertices();
}

// The renderer gets its view through the callback set in InitFrontEnd. The view holds plain
// pointers to models owned by m_Front and m_pCreation, so it must not be kept after those change.
FrontEndFrameView CHXO_Game::MenuFrameView() {
  FrontEndFrameView view;
  view.screen = m_Services.ui ? m_Services.ui->GetScreenId() : 0;
  view.charBackground = m_Front.charBackground;
  view.selectionPreview = m_Front.selectionPreview.get();
  view.consoleOpen = m_Engine.Console().State() != kConsoleClosed;
  if (m_pCreation) {
    view.creationRecord = true;
    view.creationPreview = m_pCreation->previewShown ? m_pCreation->preview.get() : nullptr;
    // m_CarouselView is a member because the view points into it after this function returns.
    // PickCreationPreview refills the same array, so its contents aren't kept between uses.
    m_CarouselView.fill(nullptr);
    for (int32_t k = 0; k < CharCreationRecord::kCarousel; ++k) m_CarouselView[k] = m_pCreation->carousel[k].get();
    view.carousel = m_CarouselView.data();
    view.carouselFirst = m_pCreation->carouselFirst;
    view.carouselSelection = m_pCreation->carouselSelection;
    view.carouselTable = &m_Data.m_CharCreation;
    view.carouselSlots = m_Data.m_CharCreation.slots;
  }
  return view;
}
