/*
 * Forwards the front end's requests to the network client, the engine's character lists and the
 * game interface, so that the front end depends only on abstract interfaces. The adapters keep no
 * state of their own beyond references to those objects, which must outlive them. Most calls pass
 * straight through; the rest check ranges, turn ids and numbers into the matching interface call,
 * or adjust an index. Ids that match nothing are ignored or answered with null.
 */
#include "client/core/FrontEndAdapters.h"

#include "client/ui/UIEvent.h"
#include "engine/model/Character.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "net/NetClient.h"

int CHXO_LobbyAdapter::Start() { return m_Client.Start(); }

int CHXO_LobbyAdapter::Login(const char* host, const char* account, const char* passwordForm) {
  return m_Client.Login(host, account, passwordForm);
}

const WorldListEntry* CHXO_LobbyAdapter::WorldListOp(int op) { return m_Client.WorldListOp(op, nullptr); }

int CHXO_LobbyAdapter::SelectWorld(uint16_t number) { return m_Client.SelectWorld(number); }

int CHXO_LobbyAdapter::EnterWorld(uint8_t slot) { return m_Client.EnterWorld(slot); }

int CHXO_LobbyAdapter::Logout() { return m_Client.Logout(); }

uint32_t CHXO_LobbyAdapter::GetRoundTripTime() { return m_Client.GetRoundTripTime(); }

// The range check comes before the list access; a type outside the list gives null. The pointer
// refers to the list's entry, not to a copy.
const PCType* CHXO_EnginePreviewModels::TypeOf(uint32_t type) {
  return type < CBRG_PCList::kTypeCount ? &m_Characters.PCTypes().Type(type) : nullptr;
}

// Checked in two steps, because the item list can only be fetched, and its count known, once the
// type is valid.
const NPCItem* CHXO_EnginePreviewModels::ItemOf(uint32_t type, uint32_t item) {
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
  m_UI.ShowMenuBox(show, textId, 0, nullptr, button);
}

// An id without a case leaves the current screen as it is.
void CHXO_UIFrontEnd::ShowScreen(uint32_t screenId) {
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

// Replaces the widget's whole text in one colour. Null text or a length of zero or less just
// empties it; an unknown widget, or one that is neither text box nor text area, is left alone.
void CHXO_UIFrontEnd::SetWidgetTextColour(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) {
  CGUI_Widget* w = m_UI.FindWidget(static_cast<int32_t>(widget));
  if (!w) return;
  const bool any = text && length > 0;
  if (w->GetKind() == GUI_KIND_TEXTBOX) {
    auto* box = static_cast<CGUI_TextBox*>(w);
    box->ClearText();
    if (!any) return;
    // The colour is a setting of the box rather than of the call, so it is reset after the
    // insertion to keep it from colouring later text.
    box->SetInsertColour(colour);
    box->InsertText(text, length, 0);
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

void CHXO_UIFrontEnd::SelectCreationTab(uint32_t group) { m_UI.SelectCreationTab(static_cast<int32_t>(group)); }

void CHXO_UIFrontEnd::SelectCreationStep(uint32_t marker) { m_UI.SelectCreationStep(static_cast<int32_t>(marker)); }

// Stats are numbered 1 to 6 and other numbers do nothing. The value is passed as unsigned, so a
// negative one would wrap: -1 becomes 4294967295.
void CHXO_UIFrontEnd::SetCreationStat(int32_t stat, int32_t value) {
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

// Rows count from 0 here and options from 1 in the interface, so row 0 fills option 1.
void CHXO_UIFrontEnd::SetCreationRow(int32_t row, const char16_t* text, int32_t length, int32_t marked) {
  m_UI.SetCreationOption(HXO_CreationOption{row + 1, text, length, marked});
}

void CHXO_UIFrontEnd::SetCreationText(const char16_t* text, int32_t length) { m_UI.SetCreationText(text, length); }

void CHXO_UIFrontEnd::SetCreationHint(const char16_t* text, int32_t length) { m_UI.SetScreenHint(text, length); }

int32_t CHXO_UIFrontEnd::GetCharNameInput(char16_t* buffer, int32_t capacity) {
  return m_UI.GetCharNameInput(buffer, capacity);
}
