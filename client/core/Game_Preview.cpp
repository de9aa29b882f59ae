// Preview characters of the character screens, their camera and the carousel of ready-made
// models.
#include <cmath>
#include <cstring>

#include "client/core/Game.h"
#include "platform/sys/Sys.h"

namespace {

// Builds the preview characters, aims their camera and runs the carousel. The selection screen's
// model is made from a packed appearance word and then given weapons and equipment, while the
// carousel is filled from a list of ready-made models and stepped by playing actions on the chosen
// and former ones. Actions are timed in seconds from the platform's tick count. MenuFrameView
// gathers raw pointers to these models for drawing; the front-end state and the creation record go
// on owning them.
float Seconds() { return static_cast<float>(platform::GetTickCount()) * 0.001f; }

// A left-handed look-at view matrix (rows), eye to target, up (0, 1, 0).
void LookAt(const float eye[3], const float target[3], float out[16]) {
  float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  float length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  // With eye and target in one place z is all zero, and a length of 1 avoids dividing by zero.
  if (length <= 0.0f) length = 1.0f;
  for (float& v : z) v /= length;
  // x = up x z
  float x[3] = {z[2], 0.0f, -z[0]};
  length = std::sqrt(x[0] * x[0] + x[2] * x[2]);
  // Looking straight up or down makes the cross product zero, so the world's x axis stands in for
  // the side axis.
  if (length <= 0.0f) {
    x[0] = 1.0f;
    length = 1.0f;
  }
  for (float& v : x) v /= length;
  const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  auto dot = [&](const float a[3]) { return a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2]; };
  // The axes fill the columns, and the last row brings the eye to the origin: an eye at (0, 0, -5)
  // looking at the origin has z (0, 0, 1) and gets 5 as its depth offset.
  const float m[16] = {x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -dot(x), -dot(y), -dot(z), 1};
  std::memcpy(out, m, sizeof m);
}

// Item 0 or an unknown item returns without touching the slot, so callers empty the slot first if
// the old mesh must go.
void Attach(IHXO_PreviewModels& models, IHXO_PreviewModel& model, uint32_t type, uint32_t item, uint32_t slot) {
  if (item == 0) return;
  const NPCItem* record = models.ItemOf(type, item);
  if (!record) return;
  uint32_t scaleBits;
  // Copies the float's bits unchanged, since AttachMesh takes them as an integer; a cast would
  // convert the value and turn 1.5 into 1.
  std::memcpy(&scaleBits, &record->scale, 4);
  model.AttachMesh(record->mesh, static_cast<uint32_t>(record->attach), slot, scaleBits, record->position);
}

}  // namespace

// Returns a model the caller owns, or null as soon as a required part is missing or fails to load,
// and the half-built model is then freed. Only hair may be absent, in which case its material is
// not set. The setup is chosen by the body index, so the two lists must run in the same order.
std::unique_ptr<IHXO_PreviewModel> CHXO_Game::RebuildPreviewModel(uint32_t word) {
  const Appearance a = UnpackAppearance(word);
  const PCType* type = m_pPreviews->TypeOf(a.type);
  if (!type) return nullptr;
  std::unique_ptr<IHXO_PreviewModel> model = m_pPreviews->Create();
  if (!model) return nullptr;
  auto name = [](const std::vector<PCName>& list, uint32_t index) {
    return index < list.size() ? list[index].text : nullptr;
  };
  const char* body = name(type->body, a.body);
  const char* head = name(type->head, a.head);
  const char* hair = name(type->hair, a.hair);
  const char* setup = name(type->setup, a.body);
  if (!body || !model->LoadModel(body)) return nullptr;
  if (!head || !model->LoadHeadModel(head)) return nullptr;
  if (hair && model->LoadHairModel(hair)) model->SetMaterialSet(2, a.hairMaterial);
  if (!model->LoadAnimation(type->animation)) return nullptr;
  if (!setup || !model->LoadSetup(setup)) return nullptr;
  if (!model->LoadActionAndAnimList(type->actionList, type->animList)) return nullptr;
  model->SetMaterialSet(1, a.headMaterial);
  model->SetMaterialSet(0, a.bodyMaterial);
  static const float kIdentity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  model->SetTransform(kIdentity, 1.0f);
  return model;
}

void CHXO_Game::LoadCharSelectModel() {
  const int32_t slot = m_Front.selectedSlot;
  // Returning here leaves the earlier preview and its appearance in place.
  if (slot < 0 || slot >= m_Front.rowCount || slot >= FrontEndState::kMaxSlots || slot == m_Front.newCharRow) return;
  const CharSlot& s = m_Front.slots[slot];
  m_Front.selectionPreview = RebuildPreviewModel(s.appearance);
  // Stays 0 until a model has been built, so a failed build does not leave the former character's
  // appearance behind.
  m_Front.selectionAppearance = 0;
  IHXO_PreviewModel* model = m_Front.selectionPreview.get();
  if (!model) return;
  const uint32_t type = s.appearance & 0xF;
  model->SetMode(s.pose, -1.0f);
  model->EmptySlot(9);
  model->EmptySlot(10);
  // The low half of the weapons word goes to slot 9 and the high half to slot 10: 0x00020001 puts
  // item 1 in slot 9 and item 2 in slot 10.
  Attach(*m_pPreviews, *model, type, s.weapons & 0xFFFF, 9);
  Attach(*m_pPreviews, *model, type, s.weapons >> 16, 10);
  for (uint32_t attachment = 1; attachment <= 10; ++attachment) {
    // Slots count from 1 and equipment from 0, so slot 1 reads equipment[0]. Slots 9 and 10
    // already hold the weapons, and a zero entry leaves its slot as it was.
    if (attachment == 9 || attachment == 10 || s.equipment[attachment - 1] == 0) continue;
    model->EmptySlot(attachment);
    Attach(*m_pPreviews, *model, type, s.equipment[attachment - 1], attachment);
  }
  m_Front.selectionAppearance = s.appearance;
  model->PlayAction(0, Seconds());
}

void CHXO_Game::RefreshPreviewAttachments() {
  if (!m_pCreation || !m_pCreation->preview) return;
  IHXO_PreviewModel& model = *m_pCreation->preview;
  const uint32_t type = m_pCreation->appearance & 0xF;
  model.EmptySlot(9);
  model.EmptySlot(10);
  Attach(*m_pPreviews, model, type, m_pCreation->weapons & 0xFFFF, 9);
  Attach(*m_pPreviews, model, type, m_pCreation->weapons >> 16, 10);
  model.SetMode(m_pCreation->pose, -1.0f);
  // One time serves both calls, so the update starts exactly where the action does.
  const float now = Seconds();
  model.PlayAction(0, now);
  model.Update(now);
}

void CHXO_Game::SetCharScreenCamera(int32_t toggle, int32_t zoomed) {
  // A toggle ignores the zoomed argument and flips the stored state.
  if (toggle) zoomed = !m_Front.cameraZoomed;
  const uint32_t screen = m_Services.ui ? m_Services.ui->GetScreenId() : 0;
  uint32_t type = 0;
  if (screen == SCREEN_CHAR_CREATE_3 || screen == SCREEN_CHAR_CREATE_1)
    type = m_pCreation ? (m_pCreation->appearance & 0xF) : 0;
  else if (m_Front.selectionPreview)
    type = m_Front.selectionAppearance & 0xF;
  const int wide = m_Engine.Settings().width >= 1024 ? 1 : 0;
  // The type is the low four bits of the appearance and counts from 0, while this table is asked
  // from 1.
  const CharTypeData& entry = m_Data.CharType(static_cast<int32_t>(type) + 1);
  const float* eye = entry.camera[wide][zoomed ? 1 : 0];
  // Entries 0 and 1 are eye points and 2 and 3 their targets, so the zoomed view pairs 1 with 3.
  const float* target = entry.camera[wide][zoomed ? 3 : 2];
  LookAt(eye, target, m_Front.viewMatrix);
  m_Front.cameraZoomed = zoomed ? 1 : 0;
}

void CHXO_Game::LoadCreationPreview() {
  if (!m_pCreation) return;
  const float now = Seconds();
  for (int32_t k = 0; k < CharCreationRecord::kCarousel; ++k) {
    // Emptied first, so a failure further down leaves a null entry instead of an old model.
    // StepPreviewAction tests for null for this reason.
    m_pCreation->carousel[k].reset();
    const CharModelSlot slot = m_Data.CharModel(k + 1);
    CarouselModelNames names{};
    if (slot.listId < 0 || static_cast<uint32_t>(slot.listId) >= m_pPreviews->CarouselModelCount() ||
        !m_pPreviews->CarouselModel(static_cast<uint32_t>(slot.listId), names))
      continue;
    std::unique_ptr<IHXO_PreviewModel> model = m_pPreviews->Create();
    if (!model || !model->LoadModel(names.model) || !model->LoadSecondModel(names.model2) ||
        !model->LoadSetup(names.setup) || !model->LoadActionAndAnimList(names.actions, names.animations))
      continue;
    model->PlayAction(0, now);
    m_pCreation->carousel[k] = std::move(model);
  }
  m_pCreation->carouselFirst = 0;
  // -1 stands for no choice yet, so the first step has no former model to play an action on.
  m_pCreation->carouselSelection = -1;
  m_pCreation->background = m_CreationQuad.IsLoaded() != 0;
  ShowFrontScreen(SCREEN_CHAR_CREATE_2);
}

void CHXO_Game::StepPreviewAction(int32_t next) {
  if (!m_pCreation) return;
  // Kept because StepCarousel changes the selection in place. It must leave a valid index, which
  // is used below without a check.
  const int32_t old = m_pCreation->carouselSelection;
  StepCarousel(m_pCreation->carouselSelection, m_pCreation->carouselFirst, next != 0);
  const float now = Seconds();
  if (IHXO_PreviewModel* chosen = m_pCreation->carousel[m_pCreation->carouselSelection].get()) chosen->PlayAction(3, now);
  if (old >= 0)
    if (IHXO_PreviewModel* former = m_pCreation->carousel[old].get()) former->PlayAction(5, now);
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
  // Centres a 512 pixel square: at 1024 by 768 its corner is at 256, 128. A smaller screen gives
  // negative corners, cutting all sides evenly.
  quad.SetRect((width - 512) / 2, (height - 512) / 2, 512, 512);
  quad.UpdateVertices();
}

FrontEndFrameView CHXO_Game::MenuFrameView() {
  FrontEndFrameView view;
  view.screen = m_Services.ui ? m_Services.ui->GetScreenId() : 0;
  view.charBackground = m_Front.charBackground;
  view.selectionPreview = m_Front.selectionPreview.get();
  if (m_pCreation) {
    view.creationRecord = true;
    view.creationPreview = m_pCreation->previewShown ? m_pCreation->preview.get() : nullptr;
    // The pointer array is a member so that view.carousel stays valid after the return. The next
    // call refills it, and entries for models that failed to load are null.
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
