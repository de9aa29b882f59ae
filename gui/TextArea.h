// CGUI_TextArea (kind 10): a text box (part 2) with an optional vertical scroll bar (part 1)
// on the left or right that follows and drives the box's first visible line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/Manager.h"
#include "gui/Widget.h"

class CGUI_TextBox;
class CGUI_PhoneticInput;
class CGUI_VScrollBar;

class CGUI_TextArea : public CGUI_Widget {
 public:
  static constexpr int32_t kTextPartId = 2;
  static constexpr int32_t kScrollPartId = 1;
  static constexpr int32_t kBarWidth = 12;

  CGUI_TextArea();
  ~CGUI_TextArea() override;

  CGUI_TextBox* GetTextBox() const { return m_pText; }
  CGUI_VScrollBar* GetScrollBar() const { return m_pScrollBar; }
  // Side 1 left, 2 right: creates the scroll bar (once) and lays out.
  void SetScrollBar(int32_t side);
  int32_t GetScrollSide() const { return m_Side; }
  // Moves the scroll bar with notification (the top line follows).
  void SetScrollPos(int32_t n);
  int32_t GetScrollPos() const;

  // Forwarded to the text part.
  void InsertText(const char16_t* text, int32_t length, int mode);
  void InsertChar(char16_t code);
  void AppendSpace();
  void TypeChar(char16_t code);
  void Backspace();
  // The phonetic input typing consults first while it is active (not owned; null: none): a
  // character it uses and a Backspace that removes one of its letters leave the text alone.
  void SetPhoneticInput(CGUI_PhoneticInput* input) { m_pPhonetic = input; }
  void ClearText();
  std::u16string GetText() const;
  std::u16string GetTextWithLineBreaks() const;
  int32_t GetLineCount() const;
  void SetTopLine(int32_t n);
  int32_t GetTopLine() const;
  void SetInsertColour(uint32_t argb);
  void ResetInsertColour();
  void SetInsertTag(int32_t tag);
  void ResetInsertTag();
  // Inserted with that tag, then a line end; the tag is reset.
  void AddTaggedText(const char16_t* text, int32_t length, int32_t tag);
  // Inserted in that colour, then the insert colour is reset (no line end).
  void AddColouredText(const char16_t* text, int32_t length, uint32_t argb);

  void OnFocusGained() override;
  void OnFocusLost() override;
  // A text area does not react to the pointer entering or leaving it.
  void OnMouseEnter() override {}
  // Nor to it leaving.
  void OnMouseLeave() override {}
  void UpdatePosition(const GUIQuad* quad, int absolute) override;
  void Setup(CBRG_Renderer* renderer, const GUIQuad& quad) override;

  int OnPartEvent(int32_t partId, int32_t code, void* data);

 private:
  using PartListener = CGUI_PartListener<CGUI_TextArea>;

  void LayoutParts();

  std::unique_ptr<PartListener> m_pPartListener;
  CGUI_TextBox* m_pText = nullptr;
  CGUI_VScrollBar* m_pScrollBar = nullptr;
  int32_t m_Side = 0;
  CGUI_PhoneticInput* m_pPhonetic = nullptr;
};
