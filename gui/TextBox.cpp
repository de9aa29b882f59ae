// Text box: the cell pool, layout of inserted characters, lines, top line and mouse tags.
#include "gui/TextBox.h"

#include <algorithm>

#include "foundation/Log.h"
#include "gui/Axis.h"
#include "gui/Phonetic.h"
#include "gui/TextContext.h"
#include "platform/text/Text.h"
#include "renderer/Renderer.h"

namespace {

// Lays inserted characters out as positioned cells in lines and finds the tag under the mouse.
// InsertOne measures a character, lets PlaceCell choose its spot or wrap the line, stores it,
// drops the first line once there are too many, and lets FollowLines adjust the top line.
// m_LineStarts holds the index of the first cell of each line and has to change together with
// m_Cells. Inserting text fixes the pool size, so the line limit must be set before the first
// text.
int32_t ClampPixels(int32_t value) { return std::clamp(value, -512, 512); }

}  // namespace

CGUI_TextBox::CGUI_TextBox() : CGUI_Widget(GUI_KIND_TEXTBOX) {}

CGUI_TextBox::~CGUI_TextBox() = default;

// ---- Geometry and limits ------------------------------------------------------------------

int32_t CGUI_TextBox::AreaWidth() const {
  // Both edges count: corners at 10 and 209 give a width of 200.
  return static_cast<int32_t>(GuiTruncClamped(static_cast<double>(m_Quad.v[1].x) - m_Quad.v[0].x + 1.0));
}

int32_t CGUI_TextBox::AreaHeight() const {
  return static_cast<int32_t>(GuiTruncClamped(static_cast<double>(m_Quad.v[3].y) - m_Quad.v[1].y + 1.0));
}

// Only recomputes how many lines fit; cells already placed keep their coordinates. Height 100 with
// font height 14 and gap 2 gives 100 / 16 = 6. A negative gap can bring the line height to zero or
// below, hence the lower bound on the divisor.
void CGUI_TextBox::Layout() {
  const int32_t lineHeight = m_FontHeight + m_LineGap;
  m_LinesPerView = std::max(1, AreaHeight() / std::max(1, lineHeight));
}

void CGUI_TextBox::UpdatePosition(const GUIQuad* quad, int absolute) {
  CGUI_Widget::UpdatePosition(quad, absolute);
  Layout();
}

void CGUI_TextBox::Setup(CBRG_Renderer* renderer, const GUIQuad& quad) {
  CGUI_Widget::Setup(renderer, quad);
  Layout();
}

void CGUI_TextBox::SetFontHeight(int32_t pixels) {
  m_FontHeight = std::clamp(pixels, 1, 512);
  Layout();
}

void CGUI_TextBox::SetLeftMargin(int32_t pixels) { m_LeftMargin = ClampPixels(pixels); }

void CGUI_TextBox::SetLineGap(int32_t pixels) {
  m_LineGap = ClampPixels(pixels);
  Layout();
}

void CGUI_TextBox::SetCharGap(int32_t pixels) { m_CharGap = ClampPixels(pixels); }

void CGUI_TextBox::SetTextColour(uint32_t argb) {
  m_TextColour = argb;
  // Replaces an insert colour set earlier; cells already stored keep theirs.
  m_InsertColour = argb;
}

// Sets the bounds only and allocates nothing.
void CGUI_TextBox::CreatePool(int64_t cells, int32_t lines) {
  m_MaxLines = std::max(1, lines);
  m_PoolSize = static_cast<int32_t>(std::clamp<int64_t>(cells, 1, kMaxPoolCells));
}

namespace {

// Cells of one line by the pool formulas: width over line height, at least one.
int64_t CellsPerLine(int32_t width, int32_t fontHeight, int32_t lineGap) {
  // Width 200, font height 14 and gap 2 give 200 / 16 = 12 cells.
  const int64_t divisor = std::max<int64_t>(1, static_cast<int64_t>(lineGap) + fontHeight);
  return std::max<int64_t>(1, width / divisor);
}

}  // namespace

// -1 means no limit of its own, and lower values become 0. The first real limit also creates a
// one-line pool: 12 cells per line give 12 * 16 = 192 cells, so a limit above 191 is cut.
void CGUI_TextBox::SetCharLimit(int32_t n) {
  m_CharLimit = n < -1 ? 0 : n;
  if (m_PoolSize == 0 && m_CharLimit != -1) CreatePool(CellsPerLine(AreaWidth(), m_FontHeight, m_LineGap) * 16, 1);
  if (m_PoolSize > 0 && m_CharLimit > m_PoolSize - 1) {
    if (m_pLog) m_pLog->Print("Text box %d: character limit %d cut to %d\n", m_Id, m_CharLimit, m_PoolSize - 1);
    m_CharLimit = m_PoolSize - 1;
  }
}

void CGUI_TextBox::SetMaxLines(int32_t n) {
  // Ignored once a pool or a character limit exists.
  if (m_PoolSize != 0 || m_CharLimit != -1) return;
  const int32_t lines = std::max(1, n);
  CreatePool(CellsPerLine(AreaWidth(), m_FontHeight, m_LineGap) * (static_cast<int64_t>(lines) + 2) * 8, lines);
}

// One cell of the pool stays unused. Before the pool exists the result is 0.
int32_t CGUI_TextBox::EffectiveLimit() const {
  const int32_t room = std::max(0, m_PoolSize - 1);
  return (m_CharLimit < 0 || m_CharLimit > room) ? room : m_CharLimit;
}

// ---- Inserting ----------------------------------------------------------------------------

void CGUI_TextBox::InsertText(const char16_t* text, int32_t length, int mode) {
  if (!text || length <= 0) return;
  // A box needs at least one line of cells.
  if (m_PoolSize == 0) CreatePool(CellsPerLine(AreaWidth(), m_FontHeight, m_LineGap) * (m_MaxLines + 2LL) * 8, m_MaxLines);
  for (int32_t i = 0; i < length && !m_Overflow; ++i) {
    // A backslash followed by the letter n is a line break. It is handled before the limit check,
    // so a break right after the last allowed character still counts.
    if (text[i] == u'\\' && i + 1 < length && text[i + 1] == u'n') {
      BreakLine();
      ++i;
      continue;
    }
    if (GetLength() >= EffectiveLimit()) break;
    InsertOne(text[i], mode == 1);
  }
  m_Dirty = 1;
}

// The break is only noted; the new line starts when the next character is placed. A second break
// in a row first stores a space, so a, two breaks and b make three lines.
void CGUI_TextBox::BreakLine() {
  // An empty line holds one space.
  if (m_NewLinePending && GetLength() < EffectiveLimit()) InsertOne(u' ', false);
  m_NewLinePending = 1;
}

void CGUI_TextBox::InsertOne(char16_t c, bool icon) {
  // A one-line box that overflowed takes nothing more on any path (spaces and breaks too).
  if (m_Overflow) return;
  // Taken before PlaceCell, which may add a line.
  const int32_t oldCount = GetLineCount();
  GUITextCell cell;
  cell.character = c;
  cell.shown = m_Password ? u'*' : c;
  cell.icon = icon ? 1 : 0;
  cell.tag = m_InsertTag;
  cell.colour = m_InsertColour;
  if (icon) {
    cell.width = cell.height = m_FontHeight;
  } else if (m_pFont) {
    const platform::text::Size size = m_pFont->UnitExtent(cell.shown);
    cell.width = size.cx;
    cell.height = size.cy;
  } else {
    if (m_pLog) m_pLog->PrintText("GetTextExtentPointW Failed\n");
    cell.height = m_FontHeight;
  }
  // Must run before the cell is stored: PlaceCell takes GetLength() as the index of the new cell
  // and the last stored cell as its neighbour.
  PlaceCell(cell);
  if (m_Overflow) return;
  m_Cells.push_back(cell);
  if (cell.visible) ++m_VisibleCount;
  // The extents only grow until ClearText resets them, and FitToText sizes the box by them.
  m_TextWidth = std::min(256, std::max(m_TextWidth, cell.x + cell.width + m_CharGap));
  m_TextHeight = std::min(512, std::max(m_TextHeight, cell.y + cell.height + m_LineGap));
  // One character adds at most one line, so dropping one is enough.
  if (GetLineCount() > m_MaxLines) DropFirstLine();
  FollowLines(oldCount);
}

void CGUI_TextBox::PlaceCell(GUITextCell& cell) {
  const int32_t index = GetLength();
  const int32_t lineStep = m_FontHeight + m_LineGap;
  bool lineStart = true;
  if (m_Cells.empty()) {
    cell.x = m_LeftMargin;
    cell.y = m_LineGap;
    m_LineStarts.assign(1, 0);
  } else if (m_NewLinePending) {
    cell.x = m_LeftMargin;
    cell.y = m_Cells.back().y + lineStep;
    m_LineStarts.push_back(index);
  } else {
    const GUITextCell& prev = m_Cells.back();
    cell.x = prev.x + prev.width + m_CharGap;
    cell.y = prev.y;
    lineStart = false;
  }
  m_NewLinePending = 0;
  // In a width of 200, a cell at x 190 that is 10 wide ends at pixel 199 and still fits.
  if (static_cast<int64_t>(cell.x) + cell.width - 1 <= AreaWidth() - 1) return;
  if (cell.character == u' ') {
    // Kept on this line, hidden, in the previous character's place.
    if (!lineStart) {
      const GUITextCell& prev = m_Cells.back();
      // Taking over the neighbour's place and width means the next character is tried at the same
      // x as this space was.
      cell.x = prev.x;
      cell.y = prev.y;
      cell.width = prev.width;
      cell.height = prev.height;
    }
    cell.visible = 0;
    return;
  }
  if (!m_Editable && m_MaxLines == 1) {
    // The refused character is not stored, so a line start just added for it has to go.
    if (index > 0 && m_LineStarts.back() == index) m_LineStarts.pop_back();
    m_Overflow = 1;
    m_FitCount = m_VisibleCount;
    return;
  }
  // A character too wide for a whole line stays at the line start, as a further line would not
  // help.
  if (lineStart || WrapAtSpace(cell)) return;
  cell.x = m_LeftMargin;
  cell.y += lineStep;
  m_LineStarts.push_back(index);
}

// Moves the word being written to a new line. If r does not fit after "hello wo", the space is
// cell 5, so cells 6 and 7 move to the left margin, r follows them and the new line starts at 6.
// Returns false, with nothing changed, when the current line has no space.
bool CGUI_TextBox::WrapAtSpace(GUITextCell& cell) {
  const int32_t start = m_LineStarts.empty() ? 0 : m_LineStarts.back();
  int32_t space = -1;
  for (int32_t i = GetLength() - 1; i >= start; --i)
    if (m_Cells[static_cast<size_t>(i)].character == u' ') {
      space = i;
      break;
    }
  if (space < 0) return false;
  const int32_t y = m_Cells[static_cast<size_t>(space)].y + m_FontHeight + m_LineGap;
  int32_t x = m_LeftMargin;
  for (int32_t i = space + 1; i < GetLength(); ++i) {
    GUITextCell& moved = m_Cells[static_cast<size_t>(i)];
    moved.x = x;
    moved.y = y;
    x += moved.width + m_CharGap;
  }
  m_LineStarts.push_back(space + 1);
  cell.x = x;
  cell.y = y;
  return true;
}

// Line starts 0, 6, 11 lose six cells and become 0, 5. The y values of the remaining cells are not
// shifted, so readers must subtract that of the top line, as TagUnderCursor does.
void CGUI_TextBox::DropFirstLine() {
  if (m_LineStarts.size() < 2) return;
  const int32_t gone = m_LineStarts[1];
  for (int32_t i = 0; i < gone; ++i) {
    if (m_Cells.front().visible) --m_VisibleCount;
    m_Cells.pop_front();
  }
  m_LineStarts.erase(m_LineStarts.begin());
  for (int32_t& start : m_LineStarts) start -= gone;
}

void CGUI_TextBox::NotifyTextChanged() {
  int32_t top = m_TopLine;
  Notify(GUI_EV_TEXTCHANGED, &top);
}

void CGUI_TextBox::FollowLines(int32_t oldCount) {
  // When the permitted lines all fit in the view there is nothing to scroll and no event is sent.
  if (m_MaxLines <= m_LinesPerView) return;
  const int32_t count = GetLineCount();
  if (m_Editable) {
    m_TopLine = std::max(1, count - m_LinesPerView + 1);
    NotifyTextChanged();
    return;
  }
  // At the line cap a new line and the dropped one cancel out, so the top line number stays.
  if (count == oldCount) return;
  const int32_t oldTop = m_TopLine;
  // A view that showed the last line keeps showing it: with 10 per view, going from 30 to 31 lines
  // moves the top line from 21 to 22.
  if (count <= m_LinesPerView)
    m_TopLine = 1;
  else if (oldTop > oldCount || oldTop == oldCount - m_LinesPerView + 1)
    m_TopLine = count - m_LinesPerView + 1;
  else
    m_TopLine = std::max(1, count > oldCount ? oldTop + 1 : oldTop - 1);
  NotifyTextChanged();
}

void CGUI_TextBox::TypeChar(char16_t code) {
  if (m_pPhonetic && m_pPhonetic->IsActive() && m_pPhonetic->HandleKey(code, this)) return;
  // Before the pool exists the limit is 0, so without the pool test the first character would be
  // refused.
  if (GetLength() >= EffectiveLimit() && m_PoolSize > 0) return;
  InsertText(&code, 1, 0);
  m_Dirty = 1;
}

void CGUI_TextBox::Backspace() {
  if (m_pPhonetic && m_pPhonetic->IsActive() && m_pPhonetic->RemoveKey()) return;
  if (m_Cells.empty()) return;
  const int32_t oldCount = GetLineCount();
  const int32_t last = GetLength() - 1;
  if (m_Cells.back().visible) --m_VisibleCount;
  m_Cells.pop_back();
  // The line goes with its only cell, but the first line start stays until the box is empty.
  if (m_LineStarts.size() > 1 && m_LineStarts.back() == last) m_LineStarts.pop_back();
  if (m_Cells.empty()) m_LineStarts.clear();
  FollowLines(oldCount);
  m_Dirty = 1;
}

// Ends the current line. A space is stored only where the line would otherwise have no cell.
void CGUI_TextBox::AppendSpace() {
  if ((m_NewLinePending || m_Cells.empty()) && GetLength() < EffectiveLimit()) {
    if (m_PoolSize == 0) InsertText(u" ", 1, 0);
    else InsertOne(u' ', false);
  }
  m_NewLinePending = 1;
  m_Dirty = 1;
}

// Frees the kept blocks only; those handed out by Take are not tracked here.
CGUI_CellBlocks::~CGUI_CellBlocks() {
  for (size_t i = 0; i < m_Count; ++i) ::operator delete(m_Blocks[i], m_Bytes[i]);
}

// Reuses a kept block of exactly the requested size, latest first, because blocks are later freed
// with their recorded size. The last entry fills the gap, so the arrays stay dense.
void* CGUI_CellBlocks::Take(size_t bytes) {
  for (size_t i = m_Count; i-- > 0;) {
    if (m_Bytes[i] != bytes) continue;
    void* block = m_Blocks[i];
    --m_Count;
    m_Blocks[i] = m_Blocks[m_Count];
    m_Bytes[i] = m_Bytes[m_Count];
    return block;
  }
  return ::operator new(bytes);
}

void CGUI_CellBlocks::Give(void* block, size_t bytes) {
  // With all places taken the block is freed at once.
  if (m_Count == kKept) {
    ::operator delete(block, bytes);
    return;
  }
  m_Blocks[m_Count] = block;
  m_Bytes[m_Count++] = bytes;
}

void CGUI_TextBox::ClearText() {
  m_Cells.clear();
  m_LineStarts.clear();
  // Lets a one-line box that overflowed accept text again. Limits and pool size stay as they were.
  m_Overflow = 0;
  m_VisibleCount = 0;
  m_FitCount = 0;
  m_TopLine = 1;
  m_TextWidth = m_TextHeight = 0;
  m_NewLinePending = 0;
  NotifyTextChanged();
  m_Dirty = 1;
}

std::u16string CGUI_TextBox::GetText() const {
  std::u16string text;
  text.reserve(m_Cells.size());
  for (const GUITextCell& cell : m_Cells) text.push_back(cell.character);
  return text;
}

// Writes no terminator and returns the number of characters copied, at most capacity.
int32_t CGUI_TextBox::CopyText(char16_t* buffer, int32_t capacity) const {
  int32_t n = 0;
  for (auto cell = m_Cells.begin(); cell != m_Cells.end() && n < capacity; ++cell) buffer[n++] = cell->character;
  return n;
}

std::u16string CGUI_TextBox::GetTextWithLineBreaks() const {
  std::u16string text;
  for (size_t i = 0; i < m_Cells.size(); ++i) {
    // A change of y marks a new line, so wrapped lines get a break as well as explicit ones.
    // Unlike GetText, this returns the shown characters, which are asterisks in password mode.
    if (i > 0 && m_Cells[i].y != m_Cells[i - 1].y) text += u"\r\n";
    text.push_back(m_Cells[i].shown);
  }
  return text;
}

// Stores the line, counted from 1, without a check or an event, so a scroll bar driving it gets no
// echo.
void CGUI_TextBox::SetTopLine(int32_t n) {
  m_TopLine = n;
  m_Dirty = 1;
}

// ---- Mouse and focus ----------------------------------------------------------------------

int32_t CGUI_TextBox::TagUnderCursor() const {
  if (!TopLineValid()) return -1;
  const size_t first = static_cast<size_t>(m_LineStarts[static_cast<size_t>(m_TopLine - 1)]);
  const int64_t topY = static_cast<int64_t>(m_Cells[first].y) - m_LineGap;
  const int64_t px = static_cast<int64_t>(m_LastMouseX) - static_cast<int64_t>(m_Quad.v[0].x);
  const int64_t py = static_cast<int64_t>(m_LastMouseY) - static_cast<int64_t>(m_Quad.v[0].y) + topY;
  for (size_t i = first; i < m_Cells.size(); ++i) {
    const GUITextCell& c = m_Cells[i];
    if (c.visible && c.tag != -1 && px >= c.x && px < static_cast<int64_t>(c.x) + c.width && py >= c.y &&
        py < static_cast<int64_t>(c.y) + c.height)
      return c.tag;
  }
  return -1;
}

void CGUI_TextBox::OnMouseMove(int32_t, int32_t) {
  // In selection mode the highlight changes by clicks, not by hovering.
  if (m_HoverMode == 2 || m_SelectionMode) return;
  m_HighlightedTag = TagUnderCursor();
  m_Dirty = 1;
}

void CGUI_TextBox::OnMouseEnter() { OnMouseMove(m_LastMouseX, m_LastMouseY); }

void CGUI_TextBox::OnMouseLeave() {
  if (m_SelectionMode) return;
  m_HighlightedTag = -1;
  m_Dirty = 1;
}

void CGUI_TextBox::OnLButtonDown(int32_t, int32_t) {
  // Kept so that a release on another tag can restore it in selection mode.
  m_PreviousHighlight = m_HighlightedTag;
  m_PressedTag = TagUnderCursor();
  if (m_SelectionMode && m_PressedTag != -1) m_HighlightedTag = m_PressedTag;
  m_Dirty = 1;
}

void CGUI_TextBox::OnLButtonUp(int32_t, int32_t) {
  const int32_t tag = TagUnderCursor();
  // Selection needs press and release on the same tag; -1 stands for no tag. The event carries the
  // highlighted tag.
  if (tag == m_PressedTag && tag != -1) {
    int32_t highlighted = m_HighlightedTag;
    Notify(GUI_EV_LINESELECTED, &highlighted);
  } else if (tag != m_PressedTag && m_SelectionMode) {
    m_HighlightedTag = m_PreviousHighlight;
  }
  m_Dirty = 1;
}

void CGUI_TextBox::OnFocusGained() {
  CGUI_Widget::OnFocusGained();
  m_Dirty = 1;
}

void CGUI_TextBox::OnFocusLost() {
  CGUI_Widget::OnFocusLost();
  m_Dirty = 1;
}

// ---- Placement ----------------------------------------------------------------------------

void CGUI_TextBox::SetTexCoords(const float uv[8]) {
  std::copy(uv, uv + 8, m_TexCoords);
  CGUI_Widget::SetTexCoords(uv);
}

void CGUI_TextBox::GetRenderData(TextureRecord** texture, float uv[8]) const {
  if (texture) *texture = m_pPicture;
  if (uv) std::copy(m_TexCoords, m_TexCoords + 8, uv);
}

void CGUI_TextBox::FitToText() {
  int32_t x = 0, y = 0;
  GetRect(&x, &y, nullptr, nullptr);
  if (m_pRenderer) {
    const int32_t screenW = static_cast<int32_t>(m_pRenderer->BackBufferDesc().Width);
    const int32_t screenH = static_cast<int32_t>(m_pRenderer->BackBufferDesc().Height);
    // Capping at 0 last puts a text wider than the screen at its left edge. On a screen 1024 wide,
    // a text of 200 starts at 820 at most.
    x = std::max(0, std::min(x, screenW - 1 - m_TextWidth - 3));
    y = std::max(0, std::min(y, screenH - 1 - m_TextHeight - 2));
  }
  GUIQuad quad = m_Quad;
  quad.v[0].x = quad.v[2].x = static_cast<float>(x);
  quad.v[1].x = quad.v[3].x = static_cast<float>(x + m_TextWidth);
  quad.v[0].y = quad.v[1].y = static_cast<float>(y);
  quad.v[2].y = quad.v[3].y = static_cast<float>(y + m_TextHeight);
  SetScreenQuad(quad);
  const float right = static_cast<float>(m_TextWidth) / 511.0f;
  const float bottom = static_cast<float>(m_TextHeight) / 511.0f;
  // Texture corners run clockwise, whereas quad corner 2 is bottom-left and 3 is bottom-right.
  m_TexCoords[2] = m_TexCoords[4] = right;  // top-right, bottom-right u
  m_TexCoords[5] = m_TexCoords[7] = bottom;  // bottom-right, bottom-left v
  CGUI_Widget::SetTexCoords(m_TexCoords);
}
