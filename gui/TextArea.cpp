// Text area: layout of the text part and its scroll bar, and the part handler that ties them.
#include "gui/TextArea.h"

#include "gui/Phonetic.h"
#include "gui/RangeBar.h"
#include "gui/TextBox.h"

// Joins a text box and an optional scroll bar into one control and keeps the first visible line
// and the bar's position in step. The text part exists from construction, so the forwarding
// methods use it unchecked, whereas the bar is null until SetScrollBar. Both parts report to
// OnPartEvent: a scrolled bar sets the top line, and changed text sets the bar's range and
// position. Bar positions count from 0 and lines from 1.
CGUI_TextArea::CGUI_TextArea() : CGUI_Widget(GUI_KIND_TEXTAREA), m_pPartListener(std::make_unique<PartListener>(this)) {
  auto text = std::make_unique<CGUI_TextBox>();
  text->SetId(kTextPartId);
  text->SetListener(m_pPartListener.get());
  m_pText = static_cast<CGUI_TextBox*>(AddPart(std::move(text)));
}

CGUI_TextArea::~CGUI_TextArea() = default;

void CGUI_TextArea::Setup(CBRG_Renderer* renderer, const GUIQuad& quad) {
  CGUI_Widget::Setup(renderer, quad);
  m_pText->Setup(renderer, quad);
  if (m_pScrollBar) m_pScrollBar->Setup(renderer, quad);
  // Both parts have just received the whole quad; this divides it between them.
  LayoutParts();
}

void CGUI_TextArea::UpdatePosition(const GUIQuad* quad, int absolute) {
  CGUI_Widget::UpdatePosition(quad, absolute);
  LayoutParts();
}

// Corners 0 and 2 are the left edge, 1 and 3 the right. For an area from 100 to 299 with the bar
// on the left, the bar spans 100 to 112 and the text 112 to 299. Without a bar the text takes the
// whole quad.
void CGUI_TextArea::LayoutParts() {
  GUIQuad text = m_Quad;
  if (m_pScrollBar && m_Side != 0) {
    GUIQuad bar = m_Quad;
    const float left = m_Quad.v[0].x, right = m_Quad.v[1].x;
    if (m_Side == 1) {
      bar.v[1].x = bar.v[3].x = left + kBarWidth;
      text.v[0].x = text.v[2].x = left + kBarWidth;
    } else {
      bar.v[0].x = bar.v[2].x = right - kBarWidth;
      text.v[1].x = text.v[3].x = right - kBarWidth;
    }
    m_pScrollBar->SetScreenQuad(bar);
  }
  m_pText->SetScreenQuad(text);
}

// Other sides are ignored. A second call keeps the existing bar and only moves it.
void CGUI_TextArea::SetScrollBar(int32_t side) {
  if (side != 1 && side != 2) return;
  m_Side = side;
  if (!m_pScrollBar) {
    auto bar = std::make_unique<CGUI_VScrollBar>();
    bar->SetId(kScrollPartId);
    bar->Setup(m_pRenderer, m_Quad);
    bar->SetUserShader(m_pUserShader);
    bar->SetListener(m_pPartListener.get());
    // Before the text part: the bar wins the part hit test where they meet.
    m_pScrollBar = static_cast<CGUI_VScrollBar*>(InsertPart(std::move(bar), 0));
  }
  LayoutParts();
}

void CGUI_TextArea::SetScrollPos(int32_t n) {
  // The top line follows through GUI_EV_SCROLLED, which is sent only when the clamped position
  // differs from the one before.
  if (m_pScrollBar) m_pScrollBar->SetPos(n, 1);
}

int32_t CGUI_TextArea::GetScrollPos() const { return m_pScrollBar ? m_pScrollBar->GetPos() : 0; }

int CGUI_TextArea::OnPartEvent(int32_t partId, int32_t code, void* data) {
  if (partId == kScrollPartId && m_pScrollBar) {
    // Pressing the bar gives the text part the focus.
    if (code == GUI_EV_LBUTTONDOWN) m_pText->OnFocusGained();
    if (code == GUI_EV_SCROLLED && data) m_pText->SetTopLine(*static_cast<const int32_t*>(data) + 1);
  } else if (partId == kTextPartId) {
    if (code == GUI_EV_TEXTCHANGED && data && m_pScrollBar) {
      const int32_t top = *static_cast<const int32_t*>(data);
      const int32_t max = m_pText->GetLineCount() - m_pText->GetLinesPerView();
      m_pScrollBar->SetMax(max < 0 ? 0 : max, 0);
      m_pScrollBar->SetPos(top - 1, 0);
    } else if (code == GUI_EV_LINESELECTED) {
      Notify(GUI_EV_LINESELECTED, data);
    }
  }
  return 0;
}

void CGUI_TextArea::OnFocusGained() {
  CGUI_Widget::OnFocusGained();
  m_pText->OnFocusGained();
}

void CGUI_TextArea::OnFocusLost() {
  CGUI_Widget::OnFocusLost();
  m_pText->OnFocusLost();
}

void CGUI_TextArea::InsertText(const char16_t* text, int32_t length, int mode) { m_pText->InsertText(text, length, mode); }
void CGUI_TextArea::InsertChar(char16_t code) { m_pText->InsertChar(code); }
void CGUI_TextArea::AppendSpace() { m_pText->AppendSpace(); }
void CGUI_TextArea::TypeChar(char16_t code) {
  // The area's own phonetic input is asked first; the text part then asks the one set on itself.
  if (m_pPhonetic && m_pPhonetic->IsActive() && m_pPhonetic->HandleKey(code, this)) return;
  m_pText->TypeChar(code);
}
void CGUI_TextArea::Backspace() {
  if (m_pPhonetic && m_pPhonetic->IsActive() && m_pPhonetic->RemoveKey()) return;
  m_pText->Backspace();
}
void CGUI_TextArea::ClearText() { m_pText->ClearText(); }
std::u16string CGUI_TextArea::GetText() const { return m_pText->GetText(); }
std::u16string CGUI_TextArea::GetTextWithLineBreaks() const { return m_pText->GetTextWithLineBreaks(); }
int32_t CGUI_TextArea::GetLineCount() const { return m_pText->GetLineCount(); }
void CGUI_TextArea::SetTopLine(int32_t n) { m_pText->SetTopLine(n); }
int32_t CGUI_TextArea::GetTopLine() const { return m_pText->GetTopLine(); }
void CGUI_TextArea::SetInsertColour(uint32_t argb) { m_pText->SetInsertColour(argb); }
void CGUI_TextArea::ResetInsertColour() { m_pText->ResetInsertColour(); }
void CGUI_TextArea::SetInsertTag(int32_t tag) { m_pText->SetInsertTag(tag); }
void CGUI_TextArea::ResetInsertTag() { m_pText->ResetInsertTag(); }

void CGUI_TextArea::AddTaggedText(const char16_t* text, int32_t length, int32_t tag) {
  m_pText->SetInsertTag(tag);
  m_pText->InsertText(text, length, 0);
  // Comes before the tag reset, since an empty text makes this store a space that must carry the
  // tag.
  m_pText->AppendSpace();
  m_pText->ResetInsertTag();
}

// The line stays open, so the next insert continues on it.
void CGUI_TextArea::AddColouredText(const char16_t* text, int32_t length, uint32_t argb) {
  m_pText->SetInsertColour(argb);
  m_pText->InsertText(text, length, 0);
  m_pText->ResetInsertColour();
}
