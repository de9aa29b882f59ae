// CGUI_TextBox (kind 8): the text holder the window caption and the shared tooltip use. This
// is the text-keeping core only: text, colours and limit. Measuring and rendering the text
// into a texture space come with the text layer.
#pragma once

#include <cstdint>
#include <string>

#include "gui/Widget.h"

class CGUI_TextBox : public CGUI_Widget {
 public:
  CGUI_TextBox() : CGUI_Widget(GUI_KIND_TEXTBOX) {}

  void ClearText() { m_Text.clear(); }
  // Appends up to `count` units (negative counts as 0), cut at the character limit. mode is
  // the insertion mode of the full text box (0 plain).
  void InsertText(const char16_t* text, int32_t count, int mode);
  const std::u16string& GetText() const { return m_Text; }
  int32_t GetLength() const { return static_cast<int32_t>(m_Text.size()); }
  void SetTextColour(uint32_t argb) { m_TextColour = argb; }
  uint32_t GetTextColour() const { return m_TextColour; }
  void SetDefaultTextColour(uint32_t argb) { m_DefaultTextColour = argb; }
  uint32_t GetDefaultTextColour() const { return m_DefaultTextColour; }
  // Characters kept at most (below 0 counts as 0).
  void SetCharLimit(int32_t limit) { m_CharLimit = limit < 0 ? 0 : limit; }
  int32_t GetCharLimit() const { return m_CharLimit; }
  void SetEditable(int flag) { m_Editable = flag; }
  int IsEditable() const { return m_Editable; }
  // Keeps the box on the screen (moved back inside the renderer's back buffer).
  void FitToText();

 private:
  std::u16string m_Text;
  uint32_t m_TextColour = 0xffffffff;
  uint32_t m_DefaultTextColour = 0xffffffff;
  int32_t m_CharLimit = 255;
  int32_t m_Editable = 1;
};
