/*
 * Connects the front end's abstract services to the network client, the engine's character models
 * and the interface event handler. Most calls are passed straight on; the rest convert argument
 * types, check indices or drop requests the target has no place for. The adapters hold only
 * references, so the client, the character object and the event handler must outlive them. A
 * preview model is different: it is created here, prepared by the character object and then owned
 * by the caller.
 */
#include "client/frontend/FrontEndAdapters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "client/ui/UIEvent.h"
#include "engine/model/Character.h"
#include "engine/model/PCModel.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "net/NetClient.h"

int CHXO_LobbyAdapter::Start() { return m_Client.Start(); }

int CHXO_LobbyAdapter::Login(const char* host, const char* account, const char* passwordForm) {
  return m_Client.Login(host, account, passwordForm);
}

// The interface has no place for the client's second argument, so null is passed for it.
const WorldListEntry* CHXO_LobbyAdapter::WorldListOp(int op) { return m_Client.WorldListOp(op, nullptr); }

int CHXO_LobbyAdapter::SelectWorld(uint16_t number) { return m_Client.SelectWorld(number); }

int CHXO_LobbyAdapter::EnterWorld(uint8_t slot) { return m_Client.EnterWorld(slot); }

int CHXO_LobbyAdapter::Logout() { return m_Client.Logout(); }

uint32_t CHXO_LobbyAdapter::GetRoundTripTime() { return m_Client.GetRoundTripTime(); }

namespace {

// One player character outside the scene, drawn by the front-end renderer.
class CHXO_EnginePreviewModel final : public IHXO_PreviewModel {
 public:
  // Here and in the loaders below a null name gives false without reaching the engine, and a
  // result other than S_OK counts as failure.
  bool LoadModel(const char* name) override { return name && m_Model.LoadModel(name) == platform::S_OK; }
  bool LoadHeadModel(const char* name) override { return name && m_Model.LoadHeadModel(name) == platform::S_OK; }
  bool LoadHairModel(const char* name) override { return name && m_Model.LoadHairModel(name) == platform::S_OK; }
  bool LoadAnimation(const char* name) override { return name && m_Model.LoadAnimation(name) == platform::S_OK; }
  bool LoadSetup(const char* name) override { return name && m_Model.LoadSetup(name) == platform::S_OK; }
  bool LoadActionAndAnimList(const char* actions, const char* animations) override {
    return actions && animations && m_Model.LoadActionAndAnimList(actions, animations) == platform::S_OK;
  }
  void SetMaterialSet(int32_t part, uint32_t set) override {
    CBRG_Model* model = Part(part);
    // The set is checked against the count of the part's own model, since each part has its own
    // sets. A missing part or a set past the end leaves the material as it was.
    if (model && set < static_cast<uint32_t>(model->m_SetCount)) model->SetMaterialSet(static_cast<int32_t>(set));
  }
  uint32_t MaterialSetCount(int32_t part) override {
    CBRG_Model* model = Part(part);
    // A part without a model reports 0 sets, the same as a model that has none.
    return model && model->m_SetCount > 0 ? static_cast<uint32_t>(model->m_SetCount) : 0;
  }
  void SetMode(uint32_t mode, float time) override {
    // A mode past the model's count is dropped, so the current mode goes on.
    if (mode < static_cast<uint32_t>(m_Model.m_ModeCount)) m_Model.SetMode(static_cast<int32_t>(mode), time);
  }
  void EmptySlot(uint32_t slot) override { m_Model.DetachSlot(static_cast<int32_t>(slot)); }
  void AttachMesh(const char* mesh, uint32_t value, uint32_t slot, uint32_t value2, const float offset[3]) override {
    float scale;
    // value2 carries the bits of a float, not a whole number: 0x3F800000 becomes 1.0. Copying the
    // bytes keeps them, where a cast would convert the integer's value.
    std::memcpy(&scale, &value2, sizeof scale);
    // Infinity and NaN bit patterns fall back to normal size, keeping them out of the model's
    // transforms. Zero is finite and passes unchanged.
    if (!std::isfinite(scale)) scale = 1.0f;
    const CBRG_Vector3 t{offset[0], offset[1], offset[2]};
    const CBRG_Vector3 zero{0.0f, 0.0f, 0.0f};
    m_Model.AttachMesh(mesh, static_cast<int32_t>(value), static_cast<int32_t>(slot), scale, t, zero, nullptr);
  }
  void PlayAction(uint32_t action, float time) override {
    // Clearing the top bit keeps the signed action number from going negative: 0x80000005 plays
    // action 5.
    m_Model.PlayAction(static_cast<int32_t>(action & 0x7FFFFFFF), time, 0);
  }
  uint32_t ActionState() override {
    // A negative current action is reported as 0, so the caller cannot tell it from action 0.
    return m_Model.m_CurrentAction < 0 ? 0 : static_cast<uint32_t>(m_Model.m_CurrentAction);
  }
  void Update(float time) override { m_Model.Update(time, 0); }
  void Draw(uint32_t) override { m_Model.Render(0); }
  void SetTransform(const float rows[4][3], float scale) override {
    CBRG_Matrix matrix;
    matrix.SetIdentity();
    // Only the first three rows are scaled. The fourth is copied as it is, so the scale changes
    // the model's size and not its place; the last column keeps its identity values.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) matrix.m[r][c] = r < 3 ? rows[r][c] * scale : rows[r][c];
    m_Model.SetTransform(matrix);
  }
  void GetBounds(float centre[3], float half[3]) override {
    // The box is six floats in a row: the first three go to centre, the next three to half.
    const float* box = m_Model.GetBoundingBox();
    std::copy(box, box + 3, centre);
    std::copy(box + 3, box + 6, half);
  }
  CBRG_PCModel& Model() { return m_Model; }

 private:
  // Part numbers are 0 for the main model, 1 for the head and 2 for the hair. Other numbers give
  // null, which callers must check, as they must for a part whose pointer is null.
  CBRG_Model* Part(int32_t part) {
    if (part == 0) return m_Model.m_pModel;
    if (part == 1) return m_Model.m_pHeadModel;
    return part == 2 ? m_Model.m_pHairModel : nullptr;
  }
  CBRG_PCModel m_Model;
};

}  // namespace

std::unique_ptr<IHXO_PreviewModel> CHXO_EnginePreviewModels::Create() {
  auto model = std::make_unique<CHXO_EnginePreviewModel>();
  // The model must be prepared before it is handed out. If that fails, it is destroyed on return
  // and the caller gets null.
  if (!m_Characters.PrepareCharacter(&model->Model())) return nullptr;
  return model;
}

const PCType* CHXO_EnginePreviewModels::TypeOf(uint32_t type) {
  // The pointer refers to an entry of the character object's list, so the caller must not delete
  // it. A type out of range gives null.
  return type < CBRG_PCList::kTypeCount ? &m_Characters.PCTypes().Type(type) : nullptr;
}

const NPCItem* CHXO_EnginePreviewModels::ItemOf(uint32_t type, uint32_t item) {
  // The type is checked before its item list is requested, because it selects that list; the item
  // is then checked against that list's own count.
  if (type >= CBRG_PCList::kTypeCount) return nullptr;
  const CBRG_NPCItemList& items = m_Characters.PCItems(type);
  return item < items.Count() ? &items.Type(item) : nullptr;
}

// ---- Front-end interface -----------------------------------------------------------------------

void CHXO_UIFrontEnd::ShowMessageBox2(int32_t show, uint32_t textId, uint32_t number1, uint32_t number2,
                                      int32_t button) {
  m_UI.ShowMessageBox2(show, textId, number1, number2, button);
}

void CHXO_UIFrontEnd::ShowMenuBox(int32_t show, uint32_t textId, int32_t button) {
  // Callers cannot supply the two middle arguments of the box through this interface; they are
  // fixed at 0 and null.
  m_UI.ShowMenuBox(show, textId, 0, nullptr, button);
}

void CHXO_UIFrontEnd::ShowScreen(uint32_t screenId) {
  // The creation groups, their step markers and the texts the name and last-choice pages write
  // belong to the third creation page: every other screen shows without them (the pages write
  // their texts again when they show).
  if (screenId != SCREEN_CHAR_CREATE_3) {
    // This runs before the screen is chosen, so an id the switch does not know still clears the
    // creation widgets, though no screen is shown.
    m_UI.SelectCreationTab(0);
    m_UI.SelectCreationStep(0);
    for (uint32_t widget : {kCreationTitle, 113u, 114u, 118u, 119u, 120u, 121u, 122u, 123u, 124u, 125u})
      SetWidgetTextColour(widget, nullptr, 0, 0xFFFFFFFFu);
  }
  switch (screenId) {
    case SCREEN_TITLE: m_UI.ShowTitleScreen(); break;
    case SCREEN_LOGIN: m_UI.ShowLoginScreen(); break;
    case SCREEN_WORLD_LIST: m_UI.ShowWorldList(); break;
    case SCREEN_CHAR_SELECT: m_UI.ShowCharSelect(); break;
    case SCREEN_INFO: m_UI.ShowInfoScreen(); break;
    case SCREEN_CHAR_CREATE_3: m_UI.ShowCharCreate3(); break;
    case SCREEN_CHAR_CREATE_2: m_UI.ShowCharCreate2(); break;
    case SCREEN_CHAR_CREATE_1: m_UI.ShowCharCreate1(); break;
    default: break;
  }
}

void CHXO_UIFrontEnd::SetWidgetTextColour(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) {
  // New text replaces the old: the widget is cleared first, and null or empty text leaves it
  // blank. An unknown widget, or one that is neither a text box nor a text area, is left alone.
  // The kind check is also what makes the downcasts valid.
  CGUI_Widget* w = m_UI.FindWidget(static_cast<int32_t>(widget));
  if (!w) return;
  const bool any = text && length > 0;
  if (w->GetKind() == GUI_KIND_TEXTBOX) {
    auto* box = static_cast<CGUI_TextBox*>(w);
    box->ClearText();
    if (!any) return;
    box->SetInsertColour(colour);
    box->InsertText(text, length, 0);
    // The insert colour is state of the box, so it is reset here to keep later insertions from
    // taking this colour.
    box->ResetInsertColour();
  } else if (w->GetKind() == GUI_KIND_TEXTAREA) {
    auto* area = static_cast<CGUI_TextArea*>(w);
    area->ClearText();
    if (!any) return;
    area->AddColouredText(text, length, colour);
    area->SetTopLine(1);
  }
}

void CHXO_UIFrontEnd::SetFocus(uint32_t widget) { m_UI.SetFocusWidget(static_cast<int32_t>(widget)); }

void CHXO_UIFrontEnd::ShowWidget(uint32_t widget, bool shown) {
  m_UI.ShowWidget(widget, shown ? 1 : 0);
  // Visibility and enabling change together, so a widget hidden here is disabled as well.
  m_UI.EnableWidget(widget, shown ? 1 : 0);
}

void CHXO_UIFrontEnd::SelectCreationTab(uint32_t group) { m_UI.SelectCreationTab(static_cast<int32_t>(group)); }

void CHXO_UIFrontEnd::SelectCreationStep(uint32_t marker) { m_UI.SelectCreationStep(static_cast<int32_t>(marker)); }

void CHXO_UIFrontEnd::SetCreationStat(int32_t stat, int32_t value) {
  // The setters take unsigned values, so a negative one wraps: -1 arrives as 0xFFFFFFFF. Stats are
  // numbered from 1 to 6, and other numbers are ignored.
  const auto v = static_cast<uint32_t>(value);
  switch (stat) {
    case 1: m_UI.SetCreationStat1(v); break;
    case 2: m_UI.SetCreationStat2(v); break;
    case 3: m_UI.SetCreationStat3(v); break;
    case 4: m_UI.SetCreationStat4(v); break;
    case 5: m_UI.SetCreationStat5(v); break;
    case 6: m_UI.SetCreationStat6(v); break;
    default: break;
  }
}

void CHXO_UIFrontEnd::SetCreationRow(int32_t row, const char16_t* text, int32_t length, int32_t marked) {
  // Callers count rows from 0 and the option widgets from 1, so row 0 is sent as 1.
  // SetCreationRow7 shifts its rows the same way for the second set of options.
  m_UI.SetCreationOption(HXO_CreationOption{row + 1, text, length, marked});
}

void CHXO_UIFrontEnd::SetCreationRow7(int32_t row, const char16_t* text, int32_t length, int32_t marked) {
  m_UI.SetCreationOption2(HXO_CreationOption{row + 1, text, length, marked});
}

void CHXO_UIFrontEnd::SetCreationText(const char16_t* text, int32_t length) { m_UI.SetCreationText(text, length); }

// The hint goes to the handler's general screen hint, separate from the creation text above.
void CHXO_UIFrontEnd::SetCreationHint(const char16_t* text, int32_t length) { m_UI.SetScreenHint(text, length); }

int32_t CHXO_UIFrontEnd::GetCharNameInput(char16_t* buffer, int32_t capacity) {
  return m_UI.GetCharNameInput(buffer, capacity);
}
