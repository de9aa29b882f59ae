// GUI manager: listener base, mouse routing, focus and the tree's tooltip fields.
#include "gui/Manager.h"

#include <algorithm>

#include "gui/CodePage.h"
#include "gui/IconList.h"
#include "gui/Phonetic.h"
#include "gui/Panel.h"
#include "gui/Project.h"
#include "gui/RangeBar.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/TextContext.h"
#include "gui/Widget.h"
#include "gui/Window.h"
#include "platform/sys/Sys.h"
#include "renderer/Renderer.h"

// Routes mouse, keyboard and input-method messages into one widget tree and draws that tree with
// its overlays once a frame. AttachProject builds the manager's own widgets and then hooks the
// project's tree to this listener and to the tooltip fields, through which widgets name the
// tooltip owner that Render later reads. A left or right press picks the focus widget by hit test,
// and releases, characters and typed text then go to it. An open web page gets first call on
// window messages and characters. The tree, focus and hover pointers are raw, so they are dropped
// whenever the root changes.
CGUI_Manager::CGUI_Manager() : m_KeyboardCodePage(KeyboardCodePage()) {
  static const float kPlain[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    m_Frame[i] = std::make_unique<CGUI_Panel>();
    m_Frame[i]->SetTexCoords(kPlain);
    m_Frame[i]->SetColour(i < 4 ? m_FrameColour : m_InnerStripColour);
  }
}

CGUI_Manager::~CGUI_Manager() { DetachTree(m_pRoot); }

CGUI_TextBox* CGUI_Manager::GetOverlayCell(int32_t i) const {
  return (i >= 0 && i < kOverlayCells) ? m_OverlayCells[i].get() : nullptr;
}

// Does nothing until both an icon list and the windows exist, so AttachProject calls it after
// building the windows and SetRoot calls it again for a new tree.
void CGUI_Manager::ShowCursorGroup() {
  const GUIIconGroup* group = m_pIconList ? m_pIconList->GetGroup(0) : nullptr;
  if (!group) return;
  if (m_pDragWindow) m_pDragWindow->SetIconGroup(group);
  if (m_pCursorWindow) m_pCursorWindow->SetIconGroup(group);
}

namespace {

// Corners run top-left, top-right, bottom-left, bottom-right. Texture coordinates in this file run
// around the rectangle instead, with bottom-right before bottom-left, so the two orders must not
// be mixed.
GUIQuad RectQuad(float x0, float y0, float x1, float y1) {
  GUIQuad q;
  q.v[0].x = q.v[2].x = x0;
  q.v[1].x = q.v[3].x = x1;
  q.v[0].y = q.v[1].y = y0;
  q.v[2].y = q.v[3].y = y1;
  return q;
}

}  // namespace

// A null project changes nothing. The order matters: the tooltip box must exist before AttachTree
// hands its pointer to the tree, and the icon list must have been set beforehand for the root to
// receive it.
void CGUI_Manager::AttachProject(CGUI_Project* project) {
  if (!project) return;
  m_pProject = project;
  CBRG_Renderer* renderer = project->GetRenderer();
  CGUI_TextContext& text = project->TextContext();
  CBRG_UserShader* shader = project->GetGuiShader();
  m_pClock = &text.Clock();
  for (std::unique_ptr<CGUI_TextBox>& cell : m_OverlayCells) cell.reset();
  m_pTooltipBox.reset();

  // Cells of 255 x 20 in texture space 4, two columns by 25 rows, row-major.
  for (int32_t r = 0; r < 25; ++r)
    for (int32_t c = 0; c < 2; ++c) {
      auto cell = std::make_unique<CGUI_TextBox>();
      cell->Setup(renderer, RectQuad(0, 0, 254, 19));
      // Texel positions are divided by 511. The last cell, r = 24 and c = 1, has index 49 and
      // spans u 255/511 to 510/511 and v 480/511 to 500/511.
      const float u0 = 255.0f * c / 511.0f, u1 = (255.0f * c + 255.0f) / 511.0f;
      const float v0 = 20.0f * r / 511.0f, v1 = (20.0f * r + 20.0f) / 511.0f;
      const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
      cell->SetPicture(text.Space(4), nullptr);
      cell->SetTexCoords(uv);
      cell->SetTextContext(&text);
      cell->SetFont(text.MainFont());
      cell->SetFontHeight(project->GetCharSize());
      cell->SetLeftMargin(0);
      cell->SetCharGap(0);
      cell->SetLineGap(0);
      cell->SetMaxLines(1);
      cell->SetEditable(0);
      cell->SetCentred(1);
      cell->SetShadow(1);
      cell->SetTextColour(0xffffffff);
      cell->SetId(5);
      cell->SetVisible(0);
      cell->SetUserShader(shader);
      cell->SetColour(0);
      m_OverlayCells[r * 2 + c] = std::move(cell);
    }

  m_pTooltipBox = std::make_unique<CGUI_TextBox>();
  CGUI_TextBox* tip = m_pTooltipBox.get();
  tip->SetId(-1);
  tip->Setup(renderer, RectQuad(0, 0, 511, 255));
  // The 512 x 256 box takes the full width and the upper half of its texture space, hence v stops
  // at 0.5.
  const float tipUv[8] = {0, 0, 1, 0, 1, 0.5f, 0, 0.5f};
  tip->SetPicture(text.Space(5), nullptr);
  tip->SetTexCoords(tipUv);
  tip->SetTextContext(&text);
  tip->SetFont(text.MainFont());
  tip->SetFontHeight(project->GetCharSize());
  tip->SetColour(m_InnerStripColour);
  tip->SetEditable(0);
  tip->SetLeftMargin(4);
  tip->SetCharGap(0);
  tip->SetLineGap(0);
  tip->SetTextColour(m_TooltipTextColour);
  tip->SetMaxLines(20);
  tip->SetUserShader(shader);

  // Quad corners name the first and last pixel, so a size of 32 gives an edge of 31.
  const float edge = static_cast<float>(m_CursorSize - 1);
  for (std::unique_ptr<CGUI_Window>* slot : {&m_pDragWindow, &m_pCursorWindow}) {
    // An existing window is kept on a second attach, unlike the overlay cells and the tooltip box,
    // which are rebuilt each time. The caption settings below are applied on every attach.
    if (*slot) continue;
    auto window = std::make_unique<CGUI_Window>();
    window->Setup(renderer, RectQuad(0, 0, edge, edge));
    window->SetUserShader(shader);
    window->CreateLayers(4);
    *slot = std::move(window);
  }
  CGUI_TextBox* caption = m_pDragWindow->GetCaptionBox();
  caption->SetFontHeight(10);
  caption->SetLeftMargin(3);
  caption->SetCharGap(0);
  caption->SetLineGap(0);
  caption->SetFont(text.MiniFont());
  caption->SetColour(0xff000000);
  caption->SetEditable(0);
  caption->SetCharLimit(1);
  caption->SetPicture(text.Space(0), nullptr);
  const float captionUv[8] = {0, 484.0f / 511, 11.0f / 512, 484.0f / 511, 11.0f / 512, 495.0f / 511, 0, 495.0f / 511};
  caption->SetTexCoords(captionUv);
  caption->SetTextContext(&text);

  // Both pointers refer to widgets of the previous tree, so they are cleared before the root
  // changes. No focus-lost notice is sent.
  m_pFocusWidget = nullptr;
  m_pHoverWidget = nullptr;
  m_LastButtonEvent = GUI_BUTTON_LUP;
  m_pRoot = project->GetRoot();
  if (m_pRoot && m_pIconList) m_pRoot->SetIconList(m_pIconList);
  AttachTree(m_pRoot);
  ShowCursorGroup();

  // The strips only need a renderer here; RenderTooltip gives them their real quads each time a
  // tooltip is drawn.
  for (std::unique_ptr<CGUI_Panel>& strip : m_Frame) strip->Setup(renderer, GUIQuad{});
  if (!m_pBrowseShader && renderer) m_pBrowseShader = renderer->UserShaderCache().Acquire("Browse.ush");
}

// ---- Web pages

void CGUI_Manager::SetHelpTocWindow(int32_t id) {
  SetPageWindow(GUI_PAGE_HELP_CONTENTS, id);
  if (m_pPageSet) m_pPageSet->SetHelpTocWindow(id);
}

void CGUI_Manager::SetHelpPageWindow(int32_t id) {
  SetPageWindow(GUI_PAGE_HELP_PAGE, id);
  if (m_pPageSet) m_pPageSet->SetHelpPageWindow(id);
}

void CGUI_Manager::SetFactsWindow(int32_t id) {
  SetPageWindow(GUI_PAGE_FACTS, id);
  if (m_pPageSet) m_pPageSet->SetFactsWindow(id);
}

CGUI_Widget* CGUI_Manager::OpenHelpPages(int open, int32_t languageType, platform::HWND mainWindow) {
  if (!m_pPageSet) return nullptr;
  CGUI_Widget* front = m_pPageSet->OpenHelpPages(open, languageType, mainWindow);
  // The flag is read back from the page set instead of copied from the argument, so Render goes by
  // what the page set reports after the call.
  m_HelpPagesOpen = m_pPageSet->IsHelpOpen();
  return front;
}

CGUI_Widget* CGUI_Manager::OpenFactsPage(int open, const char* accountName, const char* webHost, int32_t characterId,
                                         const char* worldName, int32_t languageType, platform::HWND mainWindow) {
  if (!m_pPageSet) return nullptr;
  CGUI_Widget* front =
      m_pPageSet->OpenFactsPage(open, accountName, webHost, characterId, worldName, languageType, mainWindow);
  m_FactsPageOpen = m_pPageSet->IsFactsOpen();
  return front;
}

// The id is kept even when no such widget is in the tree, so it can still reach a page set given
// later. Hiding works only if the tree is already attached.
void CGUI_Manager::SetPageWindow(GuiPageSlot slot, int32_t id) {
  m_PageWindow[slot] = id;
  if (CGUI_Widget* widget = FindWidget(id)) {
    widget->SetVisible(0);
    widget->SetEnabled(0);
  }
}

void CGUI_Manager::SetPageSet(CGUI_PageSet* pages) {
  m_pPageSet = pages;
  if (!pages) return;
  // Ids given before the pages came.
  if (m_PageWindow[GUI_PAGE_HELP_CONTENTS]) pages->SetHelpTocWindow(m_PageWindow[GUI_PAGE_HELP_CONTENTS]);
  // Zero marks a slot that was never given an id, so a window with id 0 would not be passed on.
  if (m_PageWindow[GUI_PAGE_HELP_PAGE]) pages->SetHelpPageWindow(m_PageWindow[GUI_PAGE_HELP_PAGE]);
  if (m_PageWindow[GUI_PAGE_FACTS]) pages->SetFactsWindow(m_PageWindow[GUI_PAGE_FACTS]);
}

// The panel is made on the first call and set up again on each later one. Without a project it is
// set up with a null renderer, and Render draws it only when it has one, so attach the project
// first.
void CGUI_Manager::SetBackdropQuad(const GUIQuad& quad) {
  m_BackdropQuad = quad;
  if (!m_pBackdrop) {
    m_pBackdrop = std::make_unique<CGUI_Panel>();
    static const float kPlain[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    m_pBackdrop->SetTexCoords(kPlain);
    m_pBackdrop->SetColour(0xff000000);
  }
  m_pBackdrop->Setup(m_pProject ? m_pProject->GetRenderer() : nullptr, quad);
}

// Strips 0 to 3 are the top, right, bottom and left border of the tooltip; 4 is the inner strip
// beside its text.
CGUI_Panel* CGUI_Manager::GetFrameWidget(int32_t i) const { return (i >= 0 && i < 5) ? m_Frame[i].get() : nullptr; }

void CGUI_Manager::AttachTree(CGUI_Widget* root) {
  if (!root) return;
  root->SetListener(this);
  // The tree receives the addresses of this manager's fields, so it must be detached before the
  // manager dies. The box goes over as a plain pointer: a newly built box is known to the tree
  // only after another attach.
  root->SetTooltipSlots(&m_pTooltipOwner, &m_TooltipHideMark, m_pTooltipBox.get());
}

void CGUI_Manager::DetachTree(CGUI_Widget* root) {
  // A tree that has since been given another listener is left alone, so destroying an old manager
  // does not cut off the new one.
  if (!root || root->GetListener() != this) return;
  root->SetListener(nullptr);
  root->SetTooltipSlots(nullptr, nullptr, nullptr);
}

CGUI_Widget* CGUI_Manager::FindWidget(int32_t id) { return m_pRoot ? m_pRoot->FindById(id) : nullptr; }

// The bare manager listens to nothing: every real listener overrides this.
int CGUI_Manager::OnEvent(int32_t, int32_t, void*, CGUI_Widget*) { return 0; }

void CGUI_Manager::SetRoot(CGUI_Widget* root) {
  m_pFocusWidget = nullptr;
  m_pHoverWidget = nullptr;
  m_LastButtonEvent = GUI_BUTTON_LUP;
  m_pRoot = root;
  AttachTree(root);
  ShowCursorGroup();
}

// Only this manager's own pointers and marks are cleared; the widgets are not called. Until a new
// root is set, Render returns at once and hit tests find nothing.
void CGUI_Manager::Reset() {
  m_pRoot = nullptr;
  m_TooltipHideMark = 0;
  m_LastButtonEvent = GUI_BUTTON_LUP;
  m_pFocusWidget = nullptr;
  m_pHoverWidget = nullptr;
}

void CGUI_Manager::RefreshLayout() {
  if (m_pRoot) m_pRoot->UpdatePosition(nullptr, 0);
}

int CGUI_Manager::OnMouseMove(int32_t x, int32_t y) {
  m_CursorX = x;
  m_CursorY = y;
  // The true pointer position is kept apart from the offset cursor position because RenderTooltip
  // hit-tests it and replays it as a move.
  m_MouseX = x;
  m_MouseY = y;
  if (m_pCursorWindow) m_pCursorWindow->MoveTo(x, y);
  if (m_pDragWindow) {
    m_pDragWindow->MoveTo(x - m_DragOffsetX, y - m_DragOffsetY);
    m_CursorX = x + m_DragOffsetX;
    m_CursorY = y + m_DragOffsetY;
  }
  CGUI_Widget* found = m_pRoot ? m_pRoot->HitTest(x, y) : nullptr;
  // The last button event and the hover widget carry the button state into the tracking: a left
  // press stores the pressed widget, while a release or a right press clears it.
  CGUI_Widget::TrackHover(m_LastButtonEvent, x, y, found, m_pHoverWidget);
  return found ? 1 : 0;
}

// A press on empty space returns 0 and leaves the focus where it was. On a change of focus the new
// widget hears of it before the old one.
int CGUI_Manager::OnLButtonDown(int32_t x, int32_t y) {
  m_LastButtonEvent = GUI_BUTTON_LDOWN;
  CGUI_Widget* hit = m_pRoot ? m_pRoot->HitTest(x, y) : nullptr;
  if (!hit) return 0;
  if (hit != m_pFocusWidget) {
    hit->InputFocusGained();
    if (m_pFocusWidget) m_pFocusWidget->InputFocusLost();
  }
  hit->InputLButtonDown(x, y);
  // Focus is stored only after the widget has handled the press. Handlers running until then still
  // see the old focus widget, and a focus change they make through SetFocusWidget is overwritten
  // here.
  m_pFocusWidget = hit;
  m_pHoverWidget = hit;
  return 1;
}

// The release goes to the focus widget wherever the pointer is, so a drag that ends outside its
// widget is still finished. The result speaks of the widget under the point, which may be a
// different one.
int CGUI_Manager::Release(int32_t buttonEvent, void (CGUI_Widget::*input)(int32_t, int32_t), int32_t x, int32_t y) {
  m_LastButtonEvent = buttonEvent;
  if (m_pFocusWidget) (m_pFocusWidget->*input)(x, y);
  m_pHoverWidget = nullptr;
  return (m_pRoot && m_pRoot->HitTest(x, y)) ? 1 : 0;
}

int CGUI_Manager::OnLButtonUp(int32_t x, int32_t y) {
  return Release(GUI_BUTTON_LUP, &CGUI_Widget::InputLButtonUp, x, y);
}

// Unlike a left press, this moves the focus without focus-gained or focus-lost notices, and it
// drops the hover widget even when nothing is hit.
int CGUI_Manager::OnRButtonDown(int32_t x, int32_t y) {
  m_LastButtonEvent = GUI_BUTTON_RDOWN;
  CGUI_Widget* hit = m_pRoot ? m_pRoot->HitTest(x, y) : nullptr;
  m_pHoverWidget = nullptr;
  if (!hit) return 0;
  hit->InputRButtonDown(x, y);
  m_pFocusWidget = hit;
  return 1;
}

int CGUI_Manager::OnRButtonUp(int32_t x, int32_t y) {
  return Release(GUI_BUTTON_RUP, &CGUI_Widget::InputRButtonUp, x, y);
}

void CGUI_Manager::SetFocusWidget(int32_t id) {
  CGUI_Widget* widget = FindWidget(id);
  // An unknown id leaves the present focus in place; use ClearFocus to remove it.
  if (!widget || widget == m_pFocusWidget) return;
  widget->InputFocusGained();
  if (m_pFocusWidget) m_pFocusWidget->InputFocusLost();
  m_pFocusWidget = widget;
}

void CGUI_Manager::ClearFocus(int notify) {
  // With notify 0 the old widget is not touched, which suits a widget that may already be
  // destroyed.
  if (notify && m_pFocusWidget) m_pFocusWidget->InputFocusLost();
  m_pFocusWidget = nullptr;
}

CGUI_Widget* CGUI_Manager::BringToFront(int32_t id) {
  if (!m_pRoot) return nullptr;
  for (const std::unique_ptr<CGUI_Widget>& child : m_pRoot->GetChildList())
    if (child->GetId() == id) {
      // The raw pointer is taken before the move because child refers to a slot of the list being
      // reordered. The loop must also end here, as its iterators may no longer hold.
      CGUI_Widget* found = child.get();
      m_pRoot->MoveChildToEnd(found);
      return found;
    }
  return nullptr;
}

// ---- Characters -----------------------------------------------------------------------------

void CGUI_Manager::DeliverChar(char16_t unit) {
  // A text field of an open web page has the keyboard before the widgets.
  if (m_pPageSet && m_pPageSet->InputChar(unit)) return;
  if (m_pFocusWidget) m_pFocusWidget->InputChar(unit);
}

// Covers the same two receivers as DeliverChar, so typing into a page's text field works without a
// focus widget.
bool CGUI_Manager::HasKeyboardTarget() const {
  return m_pFocusWidget || (m_pPageSet && m_pPageSet->IsTextInputFocused());
}

int CGUI_Manager::InputChar(uint32_t code, int wide) {
  if (!HasKeyboardTarget()) return 0;
  if (wide) {
    DeliverChar(static_cast<char16_t>(code));
    return 1;
  }
  const uint8_t low = static_cast<uint8_t>(code), high = static_cast<uint8_t>(code >> 8);
  char16_t unit = 0;
  // Here the lead byte is the high one: 0x8140 is lead 0x81 and trail 0x40, the same pair as the
  // bytes 0x81 and 0x40 arriving in two calls. A pair that cannot be converted is dropped but
  // still counts as consumed.
  if (low && high) {
    if (ConvertDoubleByte(m_KeyboardCodePage, high, low, &unit)) DeliverChar(unit);
    return 1;
  }
  if (m_ByteState == 0) {
    if (IsLeadByte(m_KeyboardCodePage, low)) {
      m_HeldBytes[0] = low;
      m_ByteState = 1;
    } else {
      DeliverChar(low);
    }
    return 1;
  }
  // The state is cleared before the conversion, so a bad pair loses both bytes and the next byte
  // starts afresh.
  m_ByteState = 0;
  if (ConvertDoubleByte(m_KeyboardCodePage, m_HeldBytes[0], low, &unit)) DeliverChar(unit);
  return 1;
}

void CGUI_Manager::SetPhoneticInput(CGUI_PhoneticInput* input) {
  m_pPhonetic = input;
  if (input) input->SetListener(this);
}

int CGUI_Manager::IsPhoneticInputActive() const { return m_pPhonetic ? m_pPhonetic->IsActive() : 0; }

void CGUI_Manager::ResetPhoneticInput() {
  if (m_pPhonetic) m_pPhonetic->Reset();
}

void CGUI_Manager::ClosePhoneticInput() {
  if (!m_pPhonetic) return;
  m_pPhonetic->Reset();
  m_pPhonetic->SetActive(0);
}

int CGUI_Manager::InputControlChar(uint32_t code, int wide) {
  if (!HasKeyboardTarget()) return 0;
  char16_t unit = static_cast<char16_t>(code);
  if (!wide) {
    // A control character ends a double-byte character: a held lead byte is dropped.
    m_ByteState = 0;
    const uint8_t low = static_cast<uint8_t>(code), high = static_cast<uint8_t>(code >> 8);
    // A code with a zero byte is passed on as its low byte: 0x0008 gives unit 8. Only two non-zero
    // bytes are converted as a pair.
    unit = low;
    if (low && high && !ConvertDoubleByte(m_KeyboardCodePage, high, low, &unit)) return 1;
  }
  if (m_pPageSet && m_pPageSet->InputChar(unit)) return 1;
  if (m_pFocusWidget) m_pFocusWidget->InputControlChar(unit);
  return 1;
}

// Text goes only to the focus widget, not to a page's text field. The casts are unchecked and rely
// on GetKind matching the class; a text area passes the text to its inner box.
int CGUI_Manager::TypeText(const char16_t* text, int32_t length) {
  if (!m_pFocusWidget || !text || length <= 0) return 0;
  CGUI_TextBox* box = nullptr;
  if (m_pFocusWidget->GetKind() == GUI_KIND_TEXTBOX) box = static_cast<CGUI_TextBox*>(m_pFocusWidget);
  if (m_pFocusWidget->GetKind() == GUI_KIND_TEXTAREA) box = static_cast<CGUI_TextArea*>(m_pFocusWidget)->GetTextBox();
  if (!box) return 0;
  box->InsertText(text, length, 0);
  return 1;
}

int CGUI_Manager::HandleWindowMessage(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                                      platform::LPARAM lParam) {
  if (m_pPageSet && m_pPageSet->ForwardMouseMessage(message, wParam, lParam)) return 1;
  switch (message) {
    case platform::WM_INPUTLANGCHANGE:
      m_KeyboardCodePage = KeyboardCodePage();
      // A held lead byte belongs to the old code page and would pair wrongly under the new one.
      m_ByteState = 0;
      return 0;
    case platform::WM_IME_COMPOSITION: {
      m_ByteState = 0;
      // Changes to an unfinished composition are left to default handling; only a finished result
      // is inserted.
      if (!(lParam & platform::GCS_RESULTSTR)) return 0;
      platform::HIMC context = platform::ImmGetContext(window);
      char16_t result[128] = {};  // 256 bytes
      const platform::LONG bytes = platform::ImmGetCompositionStringW(context, platform::GCS_RESULTSTR, result, sizeof(result));
      platform::ImmReleaseContext(window, context);
      // The call returns a byte count, or a negative code on error, which becomes 0 units. A count
      // of 6 gives 3 units, and the cap of 256 bytes gives 128.
      int32_t units = bytes > 0 ? static_cast<int32_t>(std::min<platform::LONG>(bytes, sizeof(result)) / 2) : 0;
      // A result cut at the bound never ends in half a surrogate pair.
      if (units > 0 && result[units - 1] >= 0xD800 && result[units - 1] <= 0xDBFF) --units;
      TypeText(result, units);
      m_LastCompositionLength = units;
      return 0;
    }
    case platform::WM_IME_CHAR:
      // The result text was already inserted from the composition message. Letting default
      // handling turn this message into WM_CHAR would enter it twice.
      return 1;
    case platform::WM_COMMAND:
      return m_pPageSet ? m_pPageSet->OnCommand(wParam) : 0;
    default:
      return 0;
  }
}

// ---- Drawing --------------------------------------------------------------------------------

void CGUI_Manager::Render() {
  if (!m_pRoot) return;
  const uint32_t now = platform::GetTickCount();
  // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
  // At the default interval of 150 the clock is raised once at least 151 ms have passed.
  if (now - m_LastTick > m_TickInterval) {
    m_LastTick = now;
    if (m_pClock) m_pClock->Raise();
  }
  m_pRoot->Draw(nullptr);
  for (std::unique_ptr<CGUI_TextBox>& cell : m_OverlayCells)
    if (cell) cell->Draw(nullptr);
  RenderTooltip();
  if (m_pPageSet && (m_HelpPagesOpen || m_FactsPageOpen)) {
    // The backdrop behind the panes, then the panes and their scroll bars.
    if (m_pBackdrop && m_pBackdrop->GetRenderer()) m_pBackdrop->Draw(m_pProject ? m_pProject->GetGuiShader() : nullptr);
    m_pPageSet->Render(m_pBrowseShader);
  }
  // Drawing runs from back to front, so these two windows come last to stay above the tree, the
  // tooltip and the pages.
  if (m_pDragWindow) m_pDragWindow->Draw(nullptr);
  if (m_pCursorWindow) m_pCursorWindow->Draw(m_pBrowseShader);
  // Lowered every frame, so a raised clock is seen only by the widgets drawn in that one frame.
  if (m_pClock) m_pClock->Lower();
}

void CGUI_Manager::RenderTooltip() {
  CGUI_Widget* owner = m_pTooltipOwner;
  CGUI_TextBox* box = m_pTooltipBox.get();
  if (!owner) return;
  // The tooltip ends when its owner is hidden, disabled, no longer hovered or has no text, or when
  // another widget now lies under the last mouse point. Render has already made sure that the root
  // is not null.
  if (!box || !owner->IsHovered() || !owner->IsVisible() || !owner->IsEnabled() || owner->GetTooltip().empty() ||
      m_pRoot->HitTest(m_MouseX, m_MouseY) != owner) {
    // Cleared before the replayed move, so that an owner written by the hover tracking is not
    // wiped.
    m_pTooltipOwner = nullptr;
    OnMouseMove(m_MouseX, m_MouseY);  // the hover state catches up
    return;
  }
  // The fit comes first because the text width and height read below place the frame.
  box->FitToText();
  int32_t bx = 0, by = 0;
  box->GetRect(&bx, &by, nullptr, nullptr);
  const float x = static_cast<float>(bx), y = static_cast<float>(by);
  const float w = static_cast<float>(box->GetTextWidth()), h = static_cast<float>(box->GetTextHeight());
  auto place = [&](int i, float x0, float y0, float x1, float y1) {
    CGUI_Panel* strip = m_Frame[i].get();
    if (!strip->GetRenderer()) strip->Setup(box->GetRenderer(), GUIQuad{});
    strip->SetScreenQuad(RectQuad(x0, y0, x1, y1));
    strip->Draw(nullptr);
  };
  // With x = 100, y = 50, w = 80 and h = 20 the border covers 98 to 184 across and 48 to 72 down,
  // each strip 2 pixels thick. The right strip starts at 182, leaving 180 to 182 for the inner
  // strip.
  if (m_FrameOn) {
    place(0, x - 2, y - 2, x + w + 4, y);
    place(1, x + w + 2, y - 2, x + w + 4, y + h + 2);
    place(2, x - 2, y + h, x + w + 4, y + h + 2);
    place(3, x - 2, y - 2, x, y + h + 2);
  }
  // Drawn even with the frame off; it shares the box's background colour and so widens the box by
  // 2 pixels on the right.
  place(4, x + w, y, x + w + 2, y + h);
  box->Draw(nullptr);
}
