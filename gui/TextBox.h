// CGUI_TextBox (kind 8): UTF-16 text laid out as character cells inside the box (wrapping at
// spaces, line and character limits, password masking, caret, tags and highlight, one-line
// overflow with an ellipsis), rendered into its cell of a texture space and drawn as the
// box's picture. Typing comes from the listener (TypeChar, Backspace). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>

#include "gui/Widget.h"

class CGUI_TextContext;
class CGUI_PhoneticInput;
struct GUIIconRecord;
namespace platform::text {
class Font;
}
namespace platform::gfx {
class Texture;
}

// One stored character.
struct GUITextCell {
  char16_t shown = 0;
  char16_t character = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t tag = -1;
  uint32_t colour = 0xffffffff;
  uint8_t visible = 1;
  uint8_t icon = 0;
};

// The blocks a text box's cell store frees, kept (up to kKept) for its next text, so that a
// box whose text is replaced by one of the same size allocates nothing.
class CGUI_CellBlocks {
 public:
  CGUI_CellBlocks() = default;
  ~CGUI_CellBlocks();
  CGUI_CellBlocks(const CGUI_CellBlocks&) = delete;
  CGUI_CellBlocks& operator=(const CGUI_CellBlocks&) = delete;
  void* Take(size_t bytes);
  void Give(void* block, size_t bytes);

 private:
  static constexpr size_t kKept = 8;
  void* m_Blocks[kKept] = {};
  size_t m_Bytes[kKept] = {};
  size_t m_Count = 0;
};

// The cell store's allocator: cell blocks go through the box's kept blocks, anything else
// (the store's own table) to the heap.
template <class T>
struct GUICellAllocator {
  using value_type = T;
  explicit GUICellAllocator(CGUI_CellBlocks* kept) : blocks(kept) {}
  template <class U>
  GUICellAllocator(const GUICellAllocator<U>& other) : blocks(other.blocks) {}
  T* allocate(size_t n) {
    if constexpr (std::is_same_v<T, GUITextCell>) return static_cast<T*>(blocks->Take(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if constexpr (std::is_same_v<T, GUITextCell>) blocks->Give(p, n * sizeof(T));
    else std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const GUICellAllocator<U>& other) const {
    return blocks == other.blocks;
  }
  CGUI_CellBlocks* blocks;
};
using GUITextCells = std::deque<GUITextCell, GUICellAllocator<GUITextCell>>;

class CGUI_TextBox : public CGUI_Widget {
 public:
  static constexpr int32_t kMaxPoolCells = 65536;
  static constexpr int32_t kMaxIconsPerRender = 10;

  CGUI_TextBox();
  ~CGUI_TextBox() override;

  // ---- Text
  // Appends text; "\" "n" is a line break (two in a row keep a space between them); mode 1
  // marks icon characters. Stops at the character limit or at a one-line overflow.
  void InsertText(const char16_t* text, int32_t length, int mode);
  void InsertChar(char16_t code) { InsertText(&code, 1, 1); }
  // Nothing at the character limit.
  void TypeChar(char16_t code);
  void Backspace();
  // The phonetic input typing consults first while it is active (not owned; null: none): a
  // character it uses and a Backspace that removes one of its letters leave the text alone.
  void SetPhoneticInput(CGUI_PhoneticInput* input) { m_pPhonetic = input; }
  // A space when a break is pending or the box is empty, then a pending break.
  void AppendSpace();
  void ClearText();
  std::u16string GetText() const;
  // Copies at most `capacity` characters of the text (no terminator); the count copied.
  int32_t CopyText(char16_t* buffer, int32_t capacity) const;
  // Shown characters with CR LF between characters on different lines.
  std::u16string GetTextWithLineBreaks() const;
  int32_t GetLength() const { return static_cast<int32_t>(m_Cells.size()); }
  int32_t GetLineCount() const { return m_LineStarts.empty() ? 1 : static_cast<int32_t>(m_LineStarts.size()); }
  int GetOverflow() const { return m_Overflow; }
  int32_t GetFitCount() const { return m_FitCount; }
  int32_t GetVisibleCount() const { return m_VisibleCount; }
  const GUITextCells& GetCells() const { return m_Cells; }
  void SetTopLine(int32_t n);
  int32_t GetTopLine() const { return m_TopLine; }
  int32_t GetLinesPerView() const { return m_LinesPerView; }
  int32_t GetTextWidth() const { return m_TextWidth; }
  int32_t GetTextHeight() const { return m_TextHeight; }

  // ---- Limits (the cell pool is made once, by the first of these two)
  // Limit n (-1: the pool bounds the text); without a pool and n != -1: one line and a pool
  // of (width / (line gap + font height)) x 16 cells. The limit is cut to pool size - 1.
  void SetCharLimit(int32_t n);
  int32_t GetCharLimit() const { return m_CharLimit; }
  // Only while there is no pool and the limit is -1: n lines, a pool of
  // (width / (line gap + font height)) x (n + 2) x 8 cells.
  void SetMaxLines(int32_t n);
  int32_t GetMaxLines() const { return m_MaxLines; }
  int32_t GetPoolSize() const { return m_PoolSize; }

  // ---- Appearance (margins and gaps are clamped to -512..512, font heights to 1..512)
  void SetFontHeight(int32_t pixels);
  int32_t GetFontHeight() const { return m_FontHeight; }
  void SetFont(platform::text::Font* font) { m_pFont = font; }
  platform::text::Font* GetFont() const { return m_pFont; }
  void SetTextContext(CGUI_TextContext* context) { m_pContext = context; }
  void SetLeftMargin(int32_t pixels);
  void SetLineGap(int32_t pixels);
  void SetCharGap(int32_t pixels);
  int32_t GetLineGap() const { return m_LineGap; }
  void SetPassword(int flag) { m_Password = flag; }
  void SetEditable(int flag) { m_Editable = flag; }
  int IsEditable() const { return m_Editable; }
  void SetCentred(int flag) { m_Centred = flag; }
  void SetShadow(int flag) { m_Shadow = flag; }
  void SetShadowColour(uint32_t argb) { m_ShadowColour = argb; }
  void SetHoverMode(int32_t mode) { m_HoverMode = mode; }
  void SetSelectionMode(int flag) { m_SelectionMode = flag; }
  void SetSmallFontFlag(uint32_t flags) { m_Flags = flags; }
  uint32_t GetFlags() const { return m_Flags; }
  // Text colour: also the insert colour.
  void SetTextColour(uint32_t argb);
  uint32_t GetTextColour() const { return m_TextColour; }
  void SetDefaultTextColour(uint32_t argb) { SetTextColour(argb); }
  void SetCaretColour(uint32_t argb) { m_CaretColour = argb; }
  void SetHighlightColour(uint32_t argb) { m_HighlightColour = argb; }
  void SetInsertColour(uint32_t argb) { m_InsertColour = argb; }
  void ResetInsertColour() { m_InsertColour = m_TextColour; }
  void SetInsertTag(int32_t tag) { m_InsertTag = tag; }
  void ResetInsertTag() { m_InsertTag = -1; }
  int32_t GetHighlightedTag() const { return m_HighlightedTag; }
  // The tag of the first visible tagged cell under the last mouse position; -1 when none.
  int32_t TagUnderCursor() const;
  int IsDirty() const { return m_Dirty; }
  // Picture and texture coordinates of the text's cell.
  void GetRenderData(TextureRecord** texture, float uv[8]) const;
  // Moves the box on screen, then takes the size of the laid-out text.
  void FitToText();

  // ---- Rendering into the texture space
  // Pass 0 single, 2 then 1 shadow and text. Nothing without a picture, context or font.
  void RenderText(int pass);
  // Renders when visible or forced.
  void Redraw(int force = 0);
  // Scaled copy of an icon; texels whose alpha nibble is 0 are skipped. Nothing for an empty
  // target; reads and writes stay inside both textures.
  static void BlitIcon(platform::gfx::Texture* source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                       platform::gfx::Texture* target, int32_t tx0, int32_t ty0, int32_t tx1, int32_t ty1);

  // ---- Widget overrides
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnFocusGained() override;
  void OnFocusLost() override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void UpdatePosition(const GUIQuad* quad, int absolute) override;
  void Setup(CBRG_Renderer* renderer, const GUIQuad& quad) override;
  void Draw(CBRG_UserShader* shader) override;
  void SetTexCoords(const float uv[8]) override;

 protected:
  void OnVisibilityChanged(int flag) override;

 private:
  void CreatePool(int64_t cells, int32_t lines);
  int32_t EffectiveLimit() const;
  void InsertOne(char16_t c, bool icon);
  void BreakLine();
  void PlaceCell(GUITextCell& cell);
  bool WrapAtSpace(GUITextCell& cell);
  void DropFirstLine();
  void FollowLines(int32_t oldCount);
  void NotifyTextChanged();
  void Layout();
  int32_t AreaWidth() const;
  int32_t AreaHeight() const;
  bool TopLineValid() const { return m_TopLine >= 1 && m_TopLine <= GetLineCount() && !m_Cells.empty(); }
  void DrawCells(int pass, int32_t dx, int32_t dy, struct PendingIcons& icons);
  void CopyToSpace(int pass, int32_t originX, int32_t originY, int32_t width, int32_t height);

  int32_t m_Overflow = 0;
  int32_t m_VisibleCount = 0;
  int32_t m_FitCount = 0;
  int32_t m_PoolSize = 0;
  int32_t m_FontHeight = 16;
  int32_t m_Password = 0;
  int32_t m_CharLimit = -1;
  CGUI_TextContext* m_pContext = nullptr;
  CGUI_CellBlocks m_CellBlocks;  // before the cells: they give their blocks back to it
  GUITextCells m_Cells{GUICellAllocator<GUITextCell>(&m_CellBlocks)};
  std::vector<int32_t> m_LineStarts;  // index of each line's first cell (keeps its memory when cleared)
  int32_t m_LinesPerView = 1;
  int32_t m_TopLine = 1;
  int32_t m_MaxLines = 1;
  int32_t m_HighlightedTag = -1;
  int32_t m_PressedTag = -1;
  int32_t m_SelectionMode = 0;
  int32_t m_TextWidth = 0;
  int32_t m_TextHeight = 0;
  int32_t m_HoverMode = 2;
  platform::text::Font* m_pFont = nullptr;
  uint8_t m_Dirty = 1;
  int32_t m_Centred = 0;
  int32_t m_Shadow = 0;
  uint32_t m_ShadowColour = 0xff010101;
  float m_TexCoords[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t m_InsertColour = 0xffffffff;
  uint8_t m_NewLinePending = 0;
  int32_t m_InsertTag = -1;
  uint32_t m_Flags = 0;
  int32_t m_Editable = 1;
  int32_t m_LeftMargin = 1;
  int32_t m_LineGap = 1;
  int32_t m_CharGap = 1;
  int32_t m_PreviousHighlight = -1;
  uint32_t m_CaretColour = 0xffffffff;
  uint32_t m_TextColour = 0xffffffff;
  uint32_t m_HighlightColour = 0xffffffff;
  bool m_RenderOnShow = true;
  CGUI_PhoneticInput* m_pPhonetic = nullptr;
};
