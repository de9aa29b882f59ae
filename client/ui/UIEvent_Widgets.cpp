// CHXO_UIEvent: widget utilities by id with their kind checks, tool tips and flashes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "client/seams/ControlTips.h"
#include "client/seams/Pagers.h"
#include "client/ui/UIEvent.h"
#include "foundation/DebugPrintf.h"
#include "foundation/Matrix.h"
#include "gui/Button.h"
#include "gui/IconList.h"
#include "gui/ProgressBar.h"
#include "gui/RangeBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Window.h"
#include "platform/sys/Sys.h"

namespace {

// Finds widgets by numeric id and changes their pictures, texts, bars, checks, tool tips and
// flashes. Methods that need a particular widget class go through FindOfKind, whose kind check is
// what makes their casts valid; the others take whatever FindWidget returns. A missing widget
// makes a setter do nothing and a getter return a fallback value. Tool tip texts depend on
// m_ToolTipsOn, so that flag must be on before ApplyToolTips runs. Flashes are kept in m_Flashes
// with m_FlashCount as the number of active slots, and UpdateFlashes has to be called repeatedly
// for timed ones to end.
int32_t LengthWithin(const char16_t* text, int32_t maxCount) {
  if (!text || maxCount <= 0) return 0;
  int32_t n = 0;
  while (n < maxCount && text[n]) ++n;
  return n;
}

}  // namespace

namespace {

bool IsTextKind(int32_t kind) { return kind == GUI_KIND_TEXTBOX || kind == GUI_KIND_TEXTAREA; }

// Searches depth first, testing a child before its descendants; the starting widget itself is not
// tested. Groups cannot match but are still searched. The result is a plain pointer to a widget
// that the tree still owns, and parent must not be null.
template <class Wanted>
CGUI_Widget* FindIdWhere(CGUI_Widget* parent, int32_t id, const Wanted& wanted) {
  for (const std::unique_ptr<CGUI_Widget>& child : parent->GetChildList()) {
    if (!child->IsGroup() && child->GetId() == id && wanted(child->GetKind())) return child.get();
    if (CGUI_Widget* found = FindIdWhere(child.get(), id, wanted)) return found;
  }
  return nullptr;
}

}  // namespace

// A project may give one id to a window and to a text box (the in-game message box and the trade
// window's partner gold share 150), and opening windows reorders the tree: a lookup by kind takes
// the first widget of its kind, a window's lookup the first that holds no text.
CGUI_Widget* CHXO_UIEvent::FindOfKind(uint32_t id, int32_t kind) {
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  // The ordinary lookup is enough when its hit has the right kind. The tree is walked a second
  // time only for an id found on a widget of another kind.
  if (!w || w->GetKind() == kind) return w;
  // Without a root the answer is null rather than w, since callers cast the result to the class
  // that belongs to kind.
  return m_pRoot ? FindIdWhere(m_pRoot, static_cast<int32_t>(id), [kind](int32_t k) { return k == kind; }) : nullptr;
}

CGUI_Widget* CHXO_UIEvent::FindWindowWidget(uint32_t id) {
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  if (!w || !IsTextKind(w->GetKind()) || !m_pRoot) return w;
  CGUI_Widget* window = FindIdWhere(m_pRoot, static_cast<int32_t>(id), [](int32_t k) { return !IsTextKind(k); });
  // If no widget without text has this id, the text widget found first is returned after all.
  return window ? window : w;
}

CGUI_TextArea* CHXO_UIEvent::FindTextArea(uint32_t id) {
  return static_cast<CGUI_TextArea*>(FindOfKind(id, GUI_KIND_TEXTAREA));
}

CGUI_TextBox* CHXO_UIEvent::FindTextBox(uint32_t id) {
  return static_cast<CGUI_TextBox*>(FindOfKind(id, GUI_KIND_TEXTBOX));
}

// ---- Pictures and the drag icon

void CHXO_UIEvent::SetCursorPicture(int32_t n) {
  // Picture numbers count from 1 while icon groups count from 0, so picture 5 is group 4. An
  // unknown group leaves the present cursor picture in place.
  const GUIIconGroup* group = m_pIconList ? m_pIconList->GetGroup(n - 1) : nullptr;
  if (group && m_pCursorWindow) m_pCursorWindow->SetIconGroup(group);
}

void CHXO_UIEvent::SetDragIcon(int32_t n) {
  CGUI_Window* drag = m_pDragWindow.get();
  if (!drag) return;
  if (n == 0) {
    drag->SetVisible(0);
    return;
  }
  // A number without an icon group keeps the former icon, but the drag window is still shown. The
  // caption is then cleared so that a number from an earlier drag does not stay on the new icon.
  if (const GUIIconGroup* group = m_pIconList ? m_pIconList->GetGroup(n - 1) : nullptr) drag->SetIconGroup(group);
  drag->SetVisible(1);
  drag->ClearCaption();
  drag->ShowCaption(0);
}

void CHXO_UIEvent::SetDragIconFrame(uint32_t n) {
  CGUI_Window* drag = m_pDragWindow.get();
  if (!drag || !drag->HasCaptionTexture()) return;
  // Just the low byte counts, so 258 is treated as 2. Values 0 and 1 hide the number. There is no
  // upper bound of 100 as in SetPictureFrame.
  n &= 0xff;
  if (n < 2) {
    drag->ClearCaption();
    drag->ShowCaption(0);
  } else {
    drag->SetCaptionDigit(static_cast<int32_t>(n));
    drag->ShowCaption(1);
  }
}

// Resets the slot before giving it a new icon: full opacity, no outline, tool tip or caption.
// SetAlpha, SetPictureFrame and SetContainerToolTip must therefore be called after it, or their
// effect is lost. Zero leaves the slot without an icon.
void CHXO_UIEvent::SetPicture(uint32_t id, int32_t n) {
  auto* w = static_cast<CGUI_Window*>(FindOfKind(id, GUI_KIND_WINDOW));
  if (!w) return;
  w->SetColour(w->GetColour() | 0xff000000u);
  w->ClearIconGroup();
  w->HideOutline();
  w->ClearTooltip();
  if (w->HasCaptionTexture()) {
    w->ShowCaption(0);
    w->ClearCaption();
  }
  if (n != 0)
    if (const GUIIconGroup* group = m_pIconList ? m_pIconList->GetGroup(n - 1) : nullptr) w->SetIconGroup(group);
}

void CHXO_UIEvent::SetContainerToolTip(uint32_t id, const char* text, int32_t length, uint32_t colour) {
  CGUI_Widget* w = FindOfKind(id, GUI_KIND_WINDOW);
  if (!w) return;
  // The old tip is removed even when tool tips are off or no text is given, so a slot does not
  // keep the tip of its former contents.
  w->ClearTooltip();
  if (length <= 0 || !text) return;
  w->SetTooltipColour(colour);
  if (m_ToolTipsOn) w->SetTooltip(text, length);
}

void CHXO_UIEvent::SetPictureFrame(uint32_t id, uint32_t n) {
  auto* w = static_cast<CGUI_Window*>(FindOfKind(id, GUI_KIND_WINDOW));
  n &= 0xff;
  // The value is reduced to its low byte first, so 300 becomes 44 and is shown. Results from 100
  // to 255 are ignored and leave the caption as it was.
  if (!w || !w->HasCaptionTexture() || n >= 100) return;
  if (n < 2) {
    w->ShowCaption(0);
  } else {
    w->SetCaptionDigit(static_cast<int32_t>(n));
    w->ShowCaption(1);
  }
}

void CHXO_UIEvent::SetAlpha(uint32_t id, float a) {
  CGUI_Widget* w = FindOfKind(id, GUI_KIND_WINDOW);
  if (!w) return;
  // The negated comparison is true for NaN as well as for negatives. Both bounds must be applied
  // before the cast, because converting an out-of-range float to an unsigned integer is undefined.
  if (!(a >= 0.0f)) a = 0.0f;  // also NaN
  if (a > 1.0f) a = 1.0f;
  // The fraction is cut off: 0.5 gives 127.5, stored as 127 in the top byte. The colour bits below
  // it are kept.
  const uint32_t alpha = static_cast<uint32_t>(a * 255.0f);
  w->SetColour((w->GetColour() & 0x00ffffffu) | (alpha << 24));
}

// ---- Texts

void CHXO_UIEvent::SetWidgetText(uint32_t id, int area, const char16_t* text, int32_t maxCount, int32_t tag,
                                 int clear, uint32_t colour, int noFinish) {
  // Reading stops at maxCount or at a terminator, whichever comes first. Null text has length 0,
  // which still allows a call to clear the widget.
  const int32_t length = LengthWithin(text, maxCount);
  if (area) {
    CGUI_TextArea* ta = FindTextArea(id);
    if (!ta) return;
    if (clear) ta->ClearText();
    if (length == 0) return;
    // A tag of -1 means no tag. The colour is used just in this untagged area case; tagged text
    // and text boxes ignore it.
    if (tag == -1) {
      if (colour) ta->AddColouredText(text, length, colour);
      else ta->InsertText(text, length, 0);
    } else {
      // The tag is state on the text area, so it is reset after the insert to keep it off later
      // text.
      ta->SetInsertTag(tag);
      ta->InsertText(text, length, 0);
      ta->ResetInsertTag();
    }
    if (!noFinish) ta->AppendSpace();
    return;
  }
  CGUI_TextBox* tb = FindTextBox(id);
  if (!tb) return;
  if (clear) tb->ClearText();
  tb->ClearTooltip();
  if (tag != -1) tb->SetInsertTag(tag);
  tb->InsertText(text, length, 0);
  if (tag != -1) tb->ResetInsertTag();
  if (noFinish) return;
  tb->AppendSpace();
  // A text that does not fit the box becomes its tool tip, cut to 1024 characters. This is reached
  // only when noFinish is 0, and the tip of the former text was already removed above.
  if (m_ToolTipsOn && tb->GetOverflow()) tb->SetTooltip(text, std::min<int32_t>(length, 1024));
}

void CHXO_UIEvent::SetWidgetTextA(uint32_t id, int area, const char* text, int32_t maxCount, int32_t tag, int clear,
                                  uint32_t colour, int noFinish) {
  char16_t wide[257] = {};
  int32_t n = 0;
  // The limit of 256 leaves the last of the 257 zeroed elements as terminator.
  const int32_t limit = std::min<int32_t>(maxCount, 256);
  while (text && n < limit && text[n]) {
    // The step through uint8_t stops bytes above 0x7F from being sign-extended where char is
    // signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    wide[n] = static_cast<char16_t>(static_cast<uint8_t>(text[n]));
    ++n;
  }
  SetWidgetText(id, area, wide, n, tag, clear, colour, noFinish);
}

// Returns the number of characters copied, or -1 when the widget is missing. A missing buffer
// gives 0, but only after the widget was found.
int32_t CHXO_UIEvent::GetTextW(uint32_t id, int area, char16_t* buffer, int32_t capacity) {
  int32_t n = 0;
  if (area) {
    CGUI_TextArea* ta = FindTextArea(id);
    if (!ta) return -1;
    if (!buffer || capacity <= 0) return 0;
    const std::u16string text = ta->GetText();
    n = std::min<int32_t>(static_cast<int32_t>(text.size()), capacity);
    std::memcpy(buffer, text.data(), static_cast<size_t>(n) * sizeof(char16_t));
  } else {
    CGUI_TextBox* tb = FindTextBox(id);
    if (!tb) return -1;
    if (!buffer || capacity <= 0) return 0;
    n = tb->CopyText(buffer, capacity);  // straight from the cells: no copy of the whole text
  }
  // The terminator is written only if there is room. With capacity 10 and ten characters copied
  // there is none, so callers must rely on the count.
  if (n < capacity) buffer[n] = 0;
  return n;
}

// Unlike GetTextW, this gives an empty string and 0 for a missing widget, and keeps one byte back
// so that the result is terminated.
int32_t CHXO_UIEvent::GetTextA(uint32_t id, int area, char* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::u16string text;
  if (area) {
    if (CGUI_TextArea* ta = FindTextArea(id)) text = ta->GetText();
  } else if (CGUI_TextBox* tb = FindTextBox(id)) {
    text = tb->GetText();
  }
  int32_t n = 0;
  while (n < capacity - 1 && n < static_cast<int32_t>(text.size()) && text[n]) {
    // Only the low byte survives, so characters above 0xFF change: U+0141 comes out as 0x41, the
    // letter A.
    buffer[n] = static_cast<char>(text[n] & 0xff);
    ++n;
  }
  buffer[n] = 0;
  return n;
}

void CHXO_UIEvent::ScrollTextArea(uint32_t id, int32_t delta) {
  CGUI_TextArea* ta = FindTextArea(id);
  if (!ta || delta == 0) return;
  const int32_t top = std::clamp(ta->GetTopLine() + delta, 1, std::max(1, ta->GetLineCount()));
  ta->SetTopLine(top);
  if (ta->GetScrollBar()) ta->GetScrollBar()->SetPos(top - 1, 0);
}

void CHXO_UIEvent::TypeChar(uint32_t id, int area, char16_t character, int clear) {
  if (area) {
    if (CGUI_TextArea* ta = FindTextArea(id)) {
      if (clear) ta->ClearText();
      ta->TypeChar(character);
    }
  } else if (CGUI_TextBox* tb = FindTextBox(id)) {
    if (clear) tb->ClearText();
    tb->TypeChar(character);
  }
}

// Inserts the character with code n - 1 and removes text only when clear is set. Zero means no
// character, so n = 66 inserts code 65, the letter A, and n = 1 inserts code 0.
void CHXO_UIEvent::RemoveTextLine(uint32_t id, int area, uint32_t n, int clear, int noFinish) {
  if (area) {
    CGUI_TextArea* ta = FindTextArea(id);
    if (!ta) return;
    if (clear) ta->ClearText();
    if (n == 0) return;
    ta->InsertChar(static_cast<char16_t>(n - 1));
    if (!noFinish) ta->AppendSpace();
  } else {
    CGUI_TextBox* tb = FindTextBox(id);
    if (!tb) return;
    if (clear) tb->ClearText();
    if (n == 0) return;
    tb->InsertChar(static_cast<char16_t>(n - 1));
    if (!noFinish) tb->AppendSpace();
  }
}

// ---- Bars, check boxes, visibility

void CHXO_UIEvent::SetScrollValue(uint32_t id, int vertical, int32_t value) {
  auto* bar = static_cast<CGUI_RangeBar*>(FindOfKind(id, vertical ? GUI_KIND_VSCROLLBAR : GUI_KIND_HSCROLLBAR));
  // The upper bound is raised to the minimum when the bar's range is inverted, since clamp
  // requires ordered bounds. SetProgressValue does the same.
  if (bar) bar->SetPos(std::clamp(value, bar->GetMin(), std::max(bar->GetMin(), bar->GetMax())), 0);
}

void CHXO_UIEvent::SetProgressValue(uint32_t id, int vertical, int32_t value) {
  auto* bar =
      static_cast<CGUI_ProgressBar*>(FindOfKind(id, vertical ? GUI_KIND_VPROGRESSBAR : GUI_KIND_HPROGRESSBAR));
  if (bar) bar->SetValue(std::clamp(value, bar->GetMin(), std::max(bar->GetMin(), bar->GetMax())));
}

int32_t CHXO_UIEvent::GetProgressValue(uint32_t id, int vertical) {
  auto* bar =
      static_cast<CGUI_ProgressBar*>(FindOfKind(id, vertical ? GUI_KIND_VPROGRESSBAR : GUI_KIND_HPROGRESSBAR));
  // A missing bar gives -1, while GetCheck reports a missing box as 0, the same as unchecked.
  return bar ? bar->GetValue() : -1;
}

void CHXO_UIEvent::SetCheck(uint32_t id, int32_t state) {
  if (auto* box = static_cast<CGUI_CheckBox*>(FindOfKind(id, GUI_KIND_CHECKBOX))) box->SetChecked(state);
}

int32_t CHXO_UIEvent::GetCheck(uint32_t id) {
  auto* box = static_cast<CGUI_CheckBox*>(FindOfKind(id, GUI_KIND_CHECKBOX));
  return box ? box->IsChecked() : 0;
}

// There is no kind check here or in EnableWidget, GetWidgetRect and SetWidgetData, so with a
// shared id they act on whichever widget FindWidget returns.
void CHXO_UIEvent::ShowWidget(uint32_t id, int32_t visible) {
  if (CGUI_Widget* w = FindWidget(static_cast<int32_t>(id))) w->SetVisible(visible);
}

void CHXO_UIEvent::EnableWidget(uint32_t id, int32_t enabled) {
  if (CGUI_Widget* w = FindWidget(static_cast<int32_t>(id))) w->SetEnabled(enabled);
}

// Converts position and size to edges: x 10, y 20, width 100 and height 50 become 10, 20, 110, 70.
// On a result of 0, rect is left untouched.
int CHXO_UIEvent::GetWidgetRect(uint32_t id, int32_t rect[4]) {
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  if (!w) return 0;
  int32_t x, y, width, height;
  w->GetRect(&x, &y, &width, &height);
  rect[0] = x;
  rect[1] = y;
  rect[2] = x + width;
  rect[3] = y + height;
  return 1;
}

void CHXO_UIEvent::SetWidgetData(uint32_t id, void* data) {
  if (CGUI_Widget* w = FindWidget(static_cast<int32_t>(id))) w->SetUserData(data);
}

int CHXO_UIEvent::GetFocusStub() {
  (void)GetFocusWidget();
  return 0;
}

// ---- Tool tips

void CHXO_UIEvent::SetToolTip(uint32_t id, const char* text, int32_t length) {
  // With tool tips off the method leaves before the clear, so an existing tip stays on the widget.
  if (!m_ToolTipsOn) return;
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  if (!w) return;
  w->ClearTooltip();
  if (text && length > 0) w->SetTooltip(text, length);
}

void CHXO_UIEvent::SetToolTipFromStringId(uint32_t id, uint32_t textId) {
  if (!m_ToolTipsOn) return;
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  if (!w) return;
  w->ClearTooltip();
  char16_t text[257];
  // The limit passed is one less than the array size. A count of 0 or below leaves the widget
  // without a tip, as the old one is already cleared.
  const int32_t n = LoadString(textId, text, 256);
  if (n > 0) w->SetTooltip(text, n);
}

void CHXO_UIEvent::EnableToolTips(int on) {
  // Changes just the flag, and only once a root exists. Tips already set on widgets are not
  // removed, and none are added until a method sets them again.
  if (m_pRoot) m_ToolTipsOn = on ? 1 : 0;
}

void CHXO_UIEvent::SetToolTipSpeed(uint32_t ms) {
  // Callers give milliseconds and the root takes seconds, so 500 becomes 0.5.
  if (m_pRoot) m_pRoot->SetTooltipDelay(static_cast<float>(ms) * 0.001f);
}

// Assigns tips from string ids through SetToolTipFromStringId, which skips absent widgets. Each
// assignment replaces the tip before it, so if an id occurs in several tables the last one
// processed wins.
void CHXO_UIEvent::ApplyToolTips() {
  struct Entry {
    uint32_t widget;
    uint32_t text;
  };
  static constexpr Entry kSingles[] = {
      {334, 530},   {335, 531},   {333, 171},   {3, 1391},    {5, 1392},    {4, 1393},    {50, 1397},
      {51, 1531},   {52, 1535},   {53, 1540},   {888, 1546},  {882, 1546},  {887, 1546},  {44, 1549},
      {80, 1556},   {1052, 1556}, {1071, 1556},
      {54, 1559},   {40, 1560},   {39, 1561},   {41, 1562},   {329, 1568},  {187, 1569},  {155, 1574},
      {625, 1579},  {631, 1580},  {624, 1581},  {8, 1582},    {9, 1583},    {10, 1584},   {11, 1563},
      {1151, 601}};
  // These ids share the single text 1396; the three arrays after it work the same way with 1577,
  // 1578 and 1569.
  static constexpr uint32_t kCloseButtons[] = {
      67,  77,  1040, 1059, 666, 110, 167, 250, 290, 429, 382, 476, 523, 140,  101,  619,  193,
      237, 215, 1124, 644,  340, 179, 38,  655, 633, 7,   7,   698, 2,   753,  742,  764,  770,
      803, 825, 872,  883,  877, 902, 919, 932, 941, 952, 1029, 1109, 1150, 1153, 1163};
  static constexpr uint32_t kSkillRows[] = {434, 439, 444, 449, 454, 465, 470};
  static constexpr uint32_t kStanceRows[] = {389, 394, 399, 404, 409, 418, 423};
  static constexpr uint32_t kListButtons[] = {611, 650, 662, 640, 734, 756, 745, 767, 926, 933, 944};
  for (const Entry& e : kSingles) SetToolTipFromStringId(e.widget, e.text);
  for (uint32_t id : kCloseButtons) SetToolTipFromStringId(id, 1396);
  for (uint32_t id : kSkillRows) SetToolTipFromStringId(id, 1577);
  for (uint32_t id : kStanceRows) SetToolTipFromStringId(id, 1578);
  for (uint32_t id : kListButtons) SetToolTipFromStringId(id, 1569);
  ApplyChannelToolTips();
  for (const HXO_ControlTip& t : kControlTips) SetToolTipFromStringId(t.widget, t.text);
  for (const HXO_PagerButtons& p : kPagerButtons) {
    SetToolTipFromStringId(p.next, kNextPageTip);
    SetToolTipFromStringId(p.back, kPageBeforeTip);
  }
  SetToolTipFromStringId(kChainPageNext, kNextPageTip);
  SetToolTipFromStringId(kChainPageBefore, kPageBeforeTip);
}

// ---- Lists

void CHXO_UIEvent::AddSystemMsg(const char16_t* text, int32_t length, uint32_t colour, int32_t finish) {
  // The log at the end is written whether or not area 68 exists. With finish set, AppendSpace runs
  // even for an empty text.
  if (CGUI_TextArea* ta = FindTextArea(68)) {
    ta->SetInsertColour(colour);
    if (text && length > 0) ta->InsertText(text, length, 0);
    if (finish) ta->AppendSpace();
    ta->ResetInsertColour();
  }
  if (m_pGame && text && length > 0) m_pGame->WriteMessageLog(text, length);
}

void CHXO_UIEvent::AddChatLine(const char16_t* text, int32_t length, uint32_t colour, int finish, int log) {
  // The target area is looked up through ChatListId at the time of the call. Unlike system
  // messages, a chat line reaches the log only when the log flag is set.
  if (CGUI_TextArea* ta = FindTextArea(ChatListId())) {
    ta->SetInsertColour(colour);
    if (text && length > 0) ta->InsertText(text, length, 0);
    if (finish) ta->AppendSpace();
    ta->ResetInsertColour();
  }
  if (m_pGame && log && text && length > 0) m_pGame->WriteChatLog(text, length);
}

void CHXO_UIEvent::AddInfoText(const char16_t* text, int32_t length, int32_t tag, uint32_t colour, int clear,
                               int finish) {
  AddTextAreaLine(670, text, length, tag, colour, clear, finish);
}

void CHXO_UIEvent::AddTextAreaLine(uint32_t id, const char16_t* text, int32_t length, int32_t tag, uint32_t colour,
                                   int clear, int finish) {
  CGUI_TextArea* ta = FindTextArea(id);
  if (!ta) return;
  if (clear) ta->ClearText();
  // The tag is set without treating -1 as a special case, and it is reset on the way out.
  ta->SetInsertTag(tag);
  // The finish flag counts only for uncoloured text of positive length; coloured text goes in
  // without AppendSpace.
  if (colour) {
    if (text && length > 0) ta->AddColouredText(text, length, colour);
  } else {
    if (text && length > 0) ta->InsertText(text, length, 0);
    if (finish && length > 0) ta->AppendSpace();
  }
  ta->ResetInsertTag();
}

// Sets an insert colour that stays on the area until UnmarkTextAreaLine resets it, so the two
// calls belong in pairs. Colour 0 is ignored and does not end a marking.
void CHXO_UIEvent::MarkTextAreaLine(uint32_t id, uint32_t colour) {
  CGUI_TextArea* ta = FindTextArea(id);
  if (ta && colour) ta->SetInsertColour(colour);
}

void CHXO_UIEvent::UnmarkTextAreaLine(uint32_t id) {
  if (CGUI_TextArea* ta = FindTextArea(id)) ta->ResetInsertColour();
}

// ---- Containers and rotation

void CHXO_UIEvent::CloseContainerWindows(int save) {
  // Only windows that are open get the hide call, and save is passed on to both.
  if (m_WindowOpen[UIWIN_STASH]) ShowStashWindow(0, -1, save);
  if (m_WindowOpen[UIWIN_LOOT]) ShowLootWindow(0, save);
}

// Rotates the widget's four corners about their mean point. It starts from the current quad and
// stores the result, so repeated calls add up. The warning does not stop the rotation.
void CHXO_UIEvent::RotateGUIObject(uint32_t id, float angle, int negate) {
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  if (!w) return;
  if (!w->IsMouseTransparent())
    DebugPrintf("CHXO_UIEvent::RotateGUIObject() - Warning! Rotating non-see-through object ID %u may cause problems!\n",
                id);
  if (negate) angle = -angle;
  CBRG_Matrix rotation;
  rotation.SetEulerRotation(0.0f, 0.0f, angle);
  GUIQuad quad = w->GetQuad();
  float cx = 0.0f, cy = 0.0f;
  for (const GUIVertex& v : quad.v) {
    // A quarter of each corner gives the centre: x values 0, 10, 10 and 0 add up to 5.
    cx += v.x * 0.25f;
    cy += v.y * 0.25f;
  }
  for (GUIVertex& v : quad.v) {
    // Both offsets are taken before v.x is overwritten, because each new coordinate depends on
    // both old ones.
    const float dx = v.x - cx;
    const float dy = v.y - cy;
    v.x = cx + dx * rotation.m[0][0] + dy * rotation.m[1][0];
    v.y = cy + dx * rotation.m[0][1] + dy * rotation.m[1][1];
  }
  w->SetQuad(quad);
}

// ---- Flashes

void CHXO_UIEvent::FlashWidget(uint32_t id, int32_t on, uint32_t durationMs, uint32_t colour) {
  // Slots are matched by widget pointer rather than by id. Starting a flash that already runs
  // restarts it with the new colour and time, and duration 0 means no time limit.
  CGUI_Widget* w = FindWidget(static_cast<int32_t>(id));
  if (!w) return;
  if (colour == 0) colour = kDefaultFlashColour;
  FlashSlot* found = nullptr;
  FlashSlot* free = nullptr;
  for (FlashSlot& slot : m_Flashes) {
    if (slot.active && slot.widget == w) {
      found = &slot;
      break;
    }
    // The first unused slot is remembered during the same pass, in case the widget turns out to
    // have none yet.
    if (!slot.active && !free) free = &slot;
  }
  if (found) {
    if (on) {
      w->StopBlink();
      w->SetBlinkColour(colour);
      w->StartBlink();
      found->duration = durationMs;
      found->start = platform::GetTickCount();
    } else {
      w->StopBlink();
      *found = FlashSlot{};
      // The count must follow the active slots exactly, because UpdateFlashes returns early at 0.
      --m_FlashCount;
    }
    return;
  }
  // Blinking is stopped even without a slot, which covers a widget whose slot ClearFlashes dropped
  // without stopping it.
  if (!on) {
    w->StopBlink();
    return;
  }
  // With all slots taken the request is dropped before the widget starts to blink, so no untracked
  // flash arises.
  if (!free) return;
  w->SetBlinkColour(colour);
  w->StartBlink();
  *free = FlashSlot{1, w, platform::GetTickCount(), durationMs};
  ++m_FlashCount;
}

void CHXO_UIEvent::UpdateFlashes() {
  // Slots hold plain pointers into the widget tree, so a changed root must be dealt with before
  // any of them is used.
  if (m_pRoot != m_pCacheRoot) ForgetOldTree();
  if (m_FlashCount == 0) return;
  const uint32_t now = platform::GetTickCount();
  for (FlashSlot& slot : m_Flashes) {
    if (!slot.active || slot.duration == 0) continue;
    // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
    // present value of 0x10 give 32 ms elapsed.
    if (now - slot.start >= slot.duration) {
      slot.widget->StopBlink();
      slot = FlashSlot{};
      --m_FlashCount;
    }
  }
}

// Empties all slots. With stop at 0 the widgets are not touched, so those that were blinking are
// left as they are and are no longer timed.
void CHXO_UIEvent::ClearFlashes(int stop) {
  if (m_pRoot != m_pCacheRoot) ForgetOldTree();
  if (stop)
    for (FlashSlot& slot : m_Flashes)
      if (slot.active && slot.widget) slot.widget->StopBlink();
  std::memset(m_Flashes, 0, sizeof(m_Flashes));
  m_FlashCount = 0;
}
