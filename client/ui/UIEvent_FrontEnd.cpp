// CHXO_UIEvent: the front-end screens, their handlers, the three boxes that cover them and
// the setters of the character-creation pages.
#include <algorithm>
#include <cstdio>

#include "client/ui/UIEvent.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "platform/window/Window.h"

namespace {

// Fills with zeros in a way the compiler keeps.
void Wipe(char* buffer, size_t size) {
  // Writes through a volatile pointer count as observable, so they may not be dropped. A plain
  // memset on a buffer that is never read again could be removed.
  volatile char* p = buffer;
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// Shown when the account name or the password is empty.
constexpr uint32_t kTextLoginEmpty = 1367;

// Missing data becomes -1, which equals no character or control code, so the callers' comparisons
// fail without a null test of their own.
int32_t EventValue(const void* data) {
  return data ? *static_cast<const int32_t*>(data) : -1;
}

}  // namespace

int32_t CHXO_UIEvent::LoadString(uint32_t textId, char16_t* buffer, int32_t capacity, int32_t argCount,
                                 const uint32_t* args) {
  if (!m_pGame || !buffer || capacity <= 0) return 0;
  const int32_t n = m_pGame->GetText(textId, buffer, capacity, argCount, args);
  // A negative result becomes 0 and one above the capacity is cut to it, so callers may use the
  // value directly as a length: with a capacity of 256, 300 becomes 256 and -1 becomes 0.
  return std::clamp(n, 0, capacity);
}

void CHXO_UIEvent::Suppress() {
  if (m_pGame) m_pGame->SuppressWorldClick();
}

// ---- Screen setters

void CHXO_UIEvent::EnterScreen(uint32_t screen, uint32_t panel) {
  // Doesn't record the new screen: each caller sets m_ScreenId itself as its last step, once its
  // own widgets are arranged.
  LeaveScreen(screen);
  Show(panel);
}

void CHXO_UIEvent::ShowTitleScreen() {
  // Has to be read before m_ScreenId is overwritten below. The mask keeps bits 12 to 15, so
  // screens whose ids differ only in the low twelve bits count as one family.
  const bool wasFrontEnd = (m_ScreenId & 0xf000) == SCREEN_FRONT_END_FAMILY;
  Show(3);
  LeaveScreen(SCREEN_TITLE);
  Show(5), Show(6), Show(7);
  if (wasFrontEnd) ShowMenuBox(0, 0, 0, nullptr, 0);
  m_ScreenId = SCREEN_TITLE;
}

void CHXO_UIEvent::ShowLoginScreen() {
  Show(3);
  EnterScreen(SCREEN_LOGIN, 8);
  Hide(11), Hide(12);
  // An empty form shows the remembered account, ticked, and waits for the password; a name
  // typed earlier in this run stays as it is.
  const char* kept = m_pGame ? m_pGame->KeptAccountName() : "";
  CGUI_TextBox* account = FindTextBox(15);
  // Filled in only when the box is empty, so going back to the title and in again neither doubles
  // the name nor replaces what was typed.
  if (account && account->GetLength() == 0 && kept && kept[0]) {
    // The step through unsigned char stops sign extension. Where char is signed, the byte 0xE9
    // would otherwise become 0xFFE9 and not 0x00E9.
    for (const char* c = kept; *c; ++c) account->TypeChar(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    SetCheck(13, 1);
    SetFocusWidget(17);
  } else {
    SetFocusWidget(15);
  }
  m_ScreenId = SCREEN_LOGIN;
}

void CHXO_UIEvent::ShowInfoScreen() {
  EnterScreen(SCREEN_INFO, 0);
  Hide(3);
  m_ScreenId = SCREEN_INFO;
}

void CHXO_UIEvent::ShowWorldList() {
  EnterScreen(SCREEN_WORLD_LIST, 20);
  for (uint32_t id : {3u, 23u, 25u, 44u}) Hide(id);
  SetHintFromString(1362);
  m_ScreenId = SCREEN_WORLD_LIST;
}

void CHXO_UIEvent::ShowCharSelect() {
  EnterScreen(SCREEN_CHAR_SELECT, 48);
  SetHintFromString(1363);
  if (m_pGame) m_pGame->SetCharScreenCamera(0, 0);
  m_ScreenId = SCREEN_CHAR_SELECT;
}

// Opens the same panel, 48, as ShowCharSelect. The two differ in that this one hides widget 3,
// sets no hint and leaves the camera alone.
void CHXO_UIEvent::ShowCharCreate3() {
  EnterScreen(SCREEN_CHAR_CREATE_3, 48);
  Hide(3);
  m_ScreenId = SCREEN_CHAR_CREATE_3;
}

void CHXO_UIEvent::ShowCharCreate2() {
  EnterScreen(SCREEN_CHAR_CREATE_2, 136);
  Hide(3), Hide(140);
  SetHintFromString(1364);
  m_ScreenId = SCREEN_CHAR_CREATE_2;
}

void CHXO_UIEvent::ShowCharCreate1() {
  EnterScreen(SCREEN_CHAR_CREATE_1, 164);
  SetHintFromString(1365);
  m_ScreenId = SCREEN_CHAR_CREATE_1;
}

void CHXO_UIEvent::SetHintFromString(uint32_t textId) {
  // One element more than the capacity passed on. The length goes to SetScreenHint separately, so
  // a text that fills the 256 needs no terminator.
  char16_t text[257];
  const int32_t n = LoadString(textId, text, 256);
  if (n > 0) SetScreenHint(text, n);
  else Hide(196);
}

// ---- Creation page setters

void CHXO_UIEvent::SetScreenHint(const char16_t* text, int32_t length) {
  CGUI_TextArea* area = FindTextArea(196);
  // Cleared before the text is checked, so an empty hint leaves no old words behind when 195 is
  // hidden.
  if (area) area->ClearText();
  if (text && length > 0) {
    if (area) {
      area->InsertText(text, length, 0);
      area->SetTopLine(1);
    }
    Show(195);
  } else {
    Hide(195);
  }
}

void CHXO_UIEvent::SetCreationText(const char16_t* text, int32_t length) {
  CGUI_TextArea* area = FindTextArea(81);
  if (!area) return;
  area->ClearText();
  if (text && length > 0) {
    area->InsertText(text, length, 0);
    area->SetTopLine(1);
  }
}

void CHXO_UIEvent::SetCreationStat(uint32_t id, uint32_t value) {
  char digits[8];
  // Only the low byte is shown, so the text is at most three digits and fits with its terminator:
  // 255 prints as 255, 256 as 0.
  std::snprintf(digits, sizeof(digits), "%u", value & 0xffu);
  SetWidgetTextA(id, 0, digits, 8, -1, 1, 0, 1);
}

int32_t CHXO_UIEvent::GetCharNameInput(char16_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  CGUI_TextBox* box = FindTextBox(114);
  const std::u16string text = box ? box->GetText() : std::u16string();
  // One place is kept for the terminator, which the returned count leaves out. With a capacity of
  // 20, a text of 25 units is cut to 19. A missing box gives an empty text and 0.
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), capacity - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

void CHXO_UIEvent::SelectCreationTab(int32_t id) {
  // At most one of the six is shown. An id outside 129 to 134 matches none and hides them all.
  for (uint32_t group = 129; group <= 134; ++group) SetShown(group, static_cast<int32_t>(group) == id);
}

void CHXO_UIEvent::SelectCreationStep(int32_t id) {
  for (uint32_t marker : {61u, 60u, 59u, 58u, 57u}) SetShown(marker, static_cast<int32_t>(marker) == id);
}

void CHXO_UIEvent::SetOptionText(uint32_t id, const HXO_CreationOption& option) {
  CGUI_TextBox* box = FindTextBox(id);
  if (!box) return;
  // Clearing comes before the empty test, so an option without text blanks its row.
  box->ClearText();
  if (!option.text || option.length < 1) return;
  // The insert colour is a state of the box, so it has to be set before InsertText and reset
  // afterwards. Otherwise later, unmarked text could take it on.
  if (option.highlight) box->SetInsertColour(0xFFFF0000u);
  box->InsertText(option.text, option.length, 0);
  if (option.highlight) box->ResetInsertColour();
}

void CHXO_UIEvent::SetCreationOption(const HXO_CreationOption& option) {
  static constexpr uint32_t kBoxes[14] = {62, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78};
  // Index 1 is box 62, 2 is box 66 and 14 is box 78. OnCharSelectEvent turns the ids back into the
  // same numbers, so the two have to change together. Other indexes are ignored.
  if (option.index >= 1 && option.index <= 14) SetOptionText(kBoxes[option.index - 1], option);
}

void CHXO_UIEvent::SetCreationOption2(const HXO_CreationOption& option) {
  // Index 1 to 7 maps to boxes 118 to 124, the reverse of the id - 117 in OnCharSelectEvent.
  if (option.index >= 1 && option.index <= 7) SetOptionText(117 + static_cast<uint32_t>(option.index), option);
}

// ---- Log-in, world and start

void CHXO_UIEvent::SubmitLogin() {
  // The only early exit. Once the password has been read, each branch must fall through to the two
  // Wipe calls at the end; a return added in between would leave it on the stack.
  if (!m_pGame) return;
  // Up to what each box accepts: 20 for the name, 32 for the password.
  char account[21] = {};
  char password[33] = {};
  GetTextA(15, 0, account, sizeof(account));
  GetTextA(17, 0, password, sizeof(password));
  if (!account[0] || !password[0]) {
    // Nothing to send: say what is missing rather than leave the key or click unanswered.
    ShowMessageBox(1, kTextLoginEmpty, 0, nullptr, 1);
  } else if (!m_pGame->IsValidLoginText(account, password)) {
    ShowMessageBox(1, 153, 0, nullptr, 1);
  } else if (m_pGame->Login(account, password) < 0) {
    // The title is put up before the message, so that the box opens over the screen the user ends
    // on.
    m_pGame->Logout(1);
    ShowTitleScreen();
    ShowMessageBox(1, 75, 0, nullptr, 1);
  } else {
    // Reached only when Login didn't fail, so a refused name is never remembered. With box 13
    // unticked the empty string replaces any name kept before.
    m_pGame->KeepAccountName(GetCheck(13) ? account : "");
    Hide(8);
  }
  Wipe(account, sizeof(account));
  Wipe(password, sizeof(password));
}

void CHXO_UIEvent::ConnectSelectedWorld() {
  if (!m_pGame) return;
  if (m_pGame->SelectWorld() < 0) {
    m_pGame->Logout(1);
    ShowTitleScreen();
    ShowMessageBox(1, 75, 0, nullptr, 1);
    // Without this return the message below would follow the failure text.
    return;
  }
  ShowMessageBox(1, 60, 0, nullptr, 0);
}

void CHXO_UIEvent::DeleteSelectedCharacter() {
  if (m_pGame) m_pGame->RequestDeleteCharacter();
}

// ---- Box handlers

int CHXO_UIEvent::OnMessageBoxEvent(int32_t id, int32_t code, void*, CGUI_Widget*) {
  // Events on 152 are consumed whatever their code, so they go no further. On 153 only the left
  // release answers the box.
  if (id == 152) return 1;
  if (id == 153 && code == GUI_EV_LBUTTONUP) {
    AnswerMessageBox();
    return 1;
  }
  return 0;
}

void CHXO_UIEvent::AnswerMessageBox() {
  const CGUI_Widget* ok = FindWidget(153);
  // Makes the call harmless when no OK button is on show: a closed box, or one without the button,
  // is left as it is.
  if (!ok || !ok->IsVisible()) return;
  ShowMessageBox(0, 0, 0, nullptr, 0);
  // Closed over the creation page (a refused name): the name box takes the keys again.
  if (m_ScreenId == SCREEN_CHAR_CREATE_3 && m_pGame) m_pGame->RefocusNameEntry();
  Suppress();
}

int CHXO_UIEvent::OnConfirmBoxEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  switch (id) {
    case 145:
    case 147:
    case 1180:
    case 1183: return 1;
    // Handled ahead of the release test below, because the title bar needs the other mouse codes
    // as well.
    case 1181: return HandleTitleBar(1180, code, data);
    default: break;
  }
  if (code != GUI_EV_LBUTTONUP) return 0;
  switch (id) {
    // The box comes in two sets of widgets, 145 to 149 and 1180 to 1187. Their buttons share these
    // cases, so accepting and declining work alike in both.
    case 148:
    case 1185:
      if (m_pGame) m_pGame->Accept();
      ShowConfirmBox(0, 0, 0, nullptr);
      return 1;
    case 149:
    case 1184:
    case 1186:
      DeclineConfirmBox();
      return 1;
    case 1187:
      // Unlike accept and decline, this button leaves the box open, and the question still waits
      // for its answer.
      if (m_pGame) m_pGame->ShowDialogQuestion();
      Suppress();
      return 1;
    default: return 0;
  }
}

void CHXO_UIEvent::DeclineConfirmBox() {
  if (m_pGame) m_pGame->Decline();
  ShowConfirmBox(0, 0, 0, nullptr);
}

int CHXO_UIEvent::OnMenuBoxEvent(int32_t id, int32_t code, void*, CGUI_Widget*) {
  if (id != 163 || code != GUI_EV_LBUTTONUP) return 0;
  if (m_pGame) m_pGame->CancelLogin();
  ShowMenuBox(0, 0, 0, nullptr, 0);
  return 1;
}

// ---- Screen handlers

int CHXO_UIEvent::OnTitleEvent(int32_t id, int32_t code, void*, CGUI_Widget*) {
  if (code != GUI_EV_LBUTTONUP) return 0;
  switch (id) {
    case 5: ShowLoginScreen(); break;
    case 6: ShowInfoScreen(); break;
    case 7: platform::PostQuitMessage(0); break;
    default: return 0;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnInfoEvent(int32_t id, int32_t code, void*, CGUI_Widget*) {
  if (code != GUI_EV_LBUTTONUP || id != 2) return 0;
  ShowTitleScreen();
  Suppress();
  return 1;
}

int CHXO_UIEvent::TypeLimited(uint32_t id, int32_t code, void* data, int32_t limit, int asciiOnly) {
  CGUI_TextBox* box = FindTextBox(id);
  const int32_t c = EventValue(data);
  // A negative value covers missing data too, since EventValue turns null into -1.
  if (!box || c < 0) return 0;
  if (code == GUI_EV_CHAR) {
    // A character that is over the limit or not allowed is dropped, yet the event still counts as
    // handled, so it isn't offered elsewhere.
    if (box->GetLength() < limit && (!asciiOnly || c < 0x80)) box->TypeChar(static_cast<char16_t>(c));
    return 1;
  }
  return 0;
}

int CHXO_UIEvent::OnLoginEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if ((id == 15 || id == 17) && code == GUI_EV_CHAR) {
    // The limits match the buffers in SubmitLogin, 21 and 33 bytes with the terminator. ASCII only
    // means that one character is one byte there.
    TypeLimited(static_cast<uint32_t>(id), code, data, id == 15 ? 20 : 32, 1);
    return 1;
  }
  if ((id == 15 || id == 17) && code == GUI_EV_CONTROLCHAR) {
    // The ASCII control codes: 8 is backspace, 9 tab, 13 enter and 27 escape. Tab swaps between
    // the two boxes.
    switch (EventValue(data)) {
      case 8:
        if (CGUI_TextBox* box = FindTextBox(static_cast<uint32_t>(id))) box->Backspace();
        break;
      case 9: SetFocusWidget(id == 15 ? 17 : 15); break;
      case 13: SubmitLogin(); break;
      case 27: ShowTitleScreen(); break;
      default: return 0;
    }
    Suppress();
    return 1;
  }
  if (code != GUI_EV_LBUTTONUP) return 0;
  switch (id) {
    case 13:
      // Unticked, the remembered account is forgotten at once; ticked, the next log-in keeps it.
      if (m_pGame && !GetCheck(13)) m_pGame->KeepAccountName("");
      break;
    case 18: SubmitLogin(); break;
    case 19: ShowTitleScreen(); break;
    default: return 0;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnWorldListEvent(int32_t id, int32_t code, void*, CGUI_Widget*) {
  if (code != GUI_EV_LBUTTONUP || !m_pGame) return 0;
  if (id >= 30 && id <= 37) {
    // Two neighbouring widgets make a row: 30 and 31 give 1, 36 and 37 give 4. Rows 5 and 6 stand
    // apart because their ids are swapped; the formula would give 5 for 38, which belongs to row
    // 6.
    m_pGame->SelectWorldRow((id - 30) / 2 + 1);
  } else if (id == 40 || id == 41) {
    m_pGame->SelectWorldRow(5);
  } else if (id == 38 || id == 39) {
    m_pGame->SelectWorldRow(6);
  } else if (id == 42) {
    m_pGame->Logout(1);
    ShowTitleScreen();
  } else if (id == 43) {
    ConnectSelectedWorld();
  } else if (id == 46 || id == 47) {
    m_pGame->PageWorldList(id == 46 ? 1 : 0);
  } else {
    return 0;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnCharSelectEvent(int32_t id, int32_t code, void* data, CGUI_Widget*) {
  if (!m_pGame) return 0;
  IHXO_UIGame& game = *m_pGame;
  if (id == 114) {
    if (code == GUI_EV_CHAR) {
      // Nineteen characters, and unlike the log-in boxes not only ASCII.
      TypeLimited(114, code, data, 19, 0);
      return 1;
    }
    if (code != GUI_EV_CONTROLCHAR) return 0;
    switch (EventValue(data)) {
      case 8:
      // As a control code 46 is the delete key. A typed full stop has the same number but arrives
      // as GUI_EV_CHAR, so the two don't clash.
      case 46:
        if (CGUI_TextBox* box = FindTextBox(114)) box->Backspace();
        break;
      case 9: ClearFocus(1); break;
      case 13: game.ConfirmCharScreenPage(1); break;
      case 27: game.ConfirmCharScreenPage(0); break;
      default: return 0;
    }
    Suppress();
    return 1;
  }

  // Option rows 1-14.
  int32_t option = 0;
  // Two sets of widgets lead to the same option numbers: 66 gives 2 and 78 gives 14, while 118
  // gives 1 and 124 gives 7. Zero means the widget is no option.
  if (id == 62) option = 1;
  else if (id >= 66 && id <= 78) option = id - 64;
  else if (id >= 118 && id <= 124) option = id - 117;
  // Attribute rows: buttons (down, up), value widget, the attribute shown.
  struct AttributeRow {
    int32_t down, up, value, choice;
    void (IHXO_UIGame::*step)(int32_t);
  };
  // Rows are found by widget id, so their order here doesn't matter. In each row the choice number
  // and the number in the step method have to agree, or hovering and clicking would act on
  // different attributes.
  static constexpr AttributeRow kRows[] = {
      {90, 91, 92, 1, &IHXO_UIGame::StepCreationAttribute1},
      {94, 95, 96, 3, &IHXO_UIGame::StepCreationAttribute3},
      {98, 99, 100, 2, &IHXO_UIGame::StepCreationAttribute2},
      {106, 107, 108, 4, &IHXO_UIGame::StepCreationAttribute4},
      {102, 103, 104, 5, &IHXO_UIGame::StepCreationAttribute5},
  };

  // Hovering already changes the current choice; the left release further down then selects an
  // option or steps an attribute.
  if (code == GUI_EV_MOUSEENTER) {
    if (option) {
      game.StepCreationChoice(option);
      Suppress();
      return 1;
    }
    for (const AttributeRow& row : kRows)
      if (id == row.down || id == row.up || id == row.value) {
        game.SetCreationChoice(row.choice);
        Suppress();
        return 1;
      }
    return 0;
  }
  if (code != GUI_EV_LBUTTONUP) return 0;
  if (option) {
    game.SelectCreationOption(option);
    Suppress();
    return 1;
  }
  for (const AttributeRow& row : kRows) {
    if (id == row.down || id == row.up) {
      (game.*row.step)(id == row.up ? 1 : 0);
      Suppress();
      return 1;
    }
    // The value itself has nothing to step, but the click is consumed so that it doesn't pass
    // through to the world.
    if (id == row.value) {
      Suppress();
      return 1;
    }
  }
  switch (id) {
    case 64: game.StepCreationSelection(1); break;
    case 65: game.StepCreationSelection(0); break;
    // These widgets do nothing when clicked. Listing them makes the handler return 1 and suppress
    // the click, where the default would let it through.
    case 81:
    case 111:
    case 113:
    case 125: break;
    // The cancel and confirm buttons come in three pairs and reach the same call as escape and
    // enter in the name box, with 0 for back and 1 for confirm.
    case 82:
    case 116:
    case 127: game.ConfirmCharScreenPage(0); break;
    case 83:
    case 115:
    case 126: game.ConfirmCharScreenPage(1); break;
    case 84: DeleteSelectedCharacter(); break;
    case 135: game.ApplyCreationPreset(0); break;
    default: return 0;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnCharCreate1Event(int32_t id, int32_t code, void*, CGUI_Widget*) {
  if (code != GUI_EV_LBUTTONUP || !m_pGame) return 0;
  IHXO_UIGame& game = *m_pGame;
  switch (id) {
    case 178:
    // In the paired buttons of this page the lower id gives 0 and the higher one 1, so the two ids
    // of a pair must stay consecutive.
    case 179: game.StepAppearanceList(id - 178); break;
    case 181:
    case 182: game.StepHead(id - 181); break;
    case 184:
    case 185: game.StepAppearanceField(id - 184); break;
    case 188:
    case 189: game.StepHair(id - 188); break;
    case 190:
      game.LoadCreationPreview();
      ShowCharCreate2();
      break;
    case 191: game.ShowCharScreenPage(2); break;
    case 192: game.ApplyCreationPreset(1); break;
    case 193: game.SetCharScreenCamera(1, 0); break;
    default: return 0;
  }
  Suppress();
  return 1;
}

int CHXO_UIEvent::OnCharCreate2Event(int32_t id, int32_t code, void*, CGUI_Widget*) {
  if (code != GUI_EV_LBUTTONUP || !m_pGame) return 0;
  IHXO_UIGame& game = *m_pGame;
  switch (id) {
    case 138: game.ShowCharScreenPage(0); break;
    case 139: game.ApplySelectedPreset(); break;
    case 141:
    case 142: game.StepPreviewAction(id - 141); break;
    case 144: {
      // The event's own data isn't used; the position comes from the game and is handed back to it
      // for the pick.
      int32_t x = 0, y = 0;
      game.GetCursorPosition(x, y);
      game.PickCreationPreview(x, y);
      break;
    }
    default: return 0;
  }
  Suppress();
  return 1;
}
