// What the in-game panels write into the interface: texts with colours and line tags, pictures
// and frames, tool tips, checks, sliders and bars, and the windows they open and close. The game
// writes through this seam; CHXO_PanelUIAdapter puts it on the game's GUI listener, tests record it.
#pragma once

#include <cstdint>

#include "client/ui/UIEvent.h"

class IHXO_PanelUI {
 public:
  virtual ~IHXO_PanelUI() = default;
  // Replaces the widget's text (an empty text empties it).
  virtual void SetText(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) = 0;
  // Appends a piece in its colour: in a text area to the current line, every unit carrying `tag`
  // (-1 none); in a text box after what it holds.
  virtual void AppendText(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour, int32_t tag) = 0;
  virtual void EndLine(uint32_t widget) = 0;
  virtual void ClearText(uint32_t widget) = 0;
  virtual void ScrollToTop(uint32_t widget) = 0;
  virtual int32_t GetText(uint32_t widget, char16_t* buffer, int32_t capacity) = 0;
  virtual int32_t GetTextA(uint32_t widget, char* buffer, int32_t capacity) = 0;
  virtual void TypeChar(uint32_t widget, char16_t unit, int32_t clearFirst) = 0;
  virtual void SetFocus(uint32_t widget) = 0;
  virtual void SetPicture(uint32_t widget, int32_t picture) = 0;
  virtual void SetPictureFrame(uint32_t widget, uint32_t frame) = 0;
  virtual void SetToolTip(uint32_t widget, const char16_t* text, int32_t length) = 0;
  virtual void SetToolTipFromText(uint32_t widget, uint32_t textId) = 0;
  virtual void SetCheck(uint32_t widget, int32_t on) = 0;
  virtual void EnableWidget(uint32_t widget, int32_t on) = 0;
  virtual void ShowWidget(uint32_t widget, int32_t on) = 0;
  virtual void SetProgress(uint32_t widget, int32_t percent) = 0;
  virtual void SetSlider(uint32_t widget, int32_t value) = 0;
  virtual void PlaceBeside(uint32_t widget, uint32_t anchor) = 0;
  // Left, top, right, bottom in screen pixels; 0 when the widget does not exist.
  virtual int32_t GetWidgetRect(uint32_t widget, int32_t rect[4]) = 0;
  // Windows by their open flag.
  virtual int32_t IsOpen(HXO_UIWindow window) = 0;
  virtual void Show(HXO_UIWindow window, int32_t on) = 0;
  virtual uint32_t ScreenId() = 0;
  // The inventory's page (tab 0-2): opening one keeps it as the window's tab and shows the window
  // with that tab ticked.
  virtual void ShowInventoryTab(int32_t tab) = 0;
  virtual int32_t InventoryTab() = 0;
  // The party window's page control (rows shown), while the window is open.
  virtual void SetPartyPageControl(int32_t value) = 0;
  // Replaces the widget's text with icon character `icon` (0 none) followed by the text.
  virtual void SetTextAfterIcon(uint32_t widget, uint32_t icon, const char16_t* text, int32_t length,
                                uint32_t colour) = 0;
  // ---- Radar and map window: the widget's user data (the map window's marker set).
  virtual void SetWidgetData(uint32_t widget, void* data) = 0;
};

class CHXO_PanelUIAdapter final : public IHXO_PanelUI {
 public:
  explicit CHXO_PanelUIAdapter(CHXO_UIEvent& ui) : m_Ui(ui) {}
  void SetText(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) override;
  void AppendText(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour, int32_t tag) override;
  void EndLine(uint32_t widget) override;
  void ClearText(uint32_t widget) override;
  void ScrollToTop(uint32_t widget) override;
  int32_t GetText(uint32_t widget, char16_t* buffer, int32_t capacity) override;
  int32_t GetTextA(uint32_t widget, char* buffer, int32_t capacity) override;
  void TypeChar(uint32_t widget, char16_t unit, int32_t clearFirst) override;
  void SetFocus(uint32_t widget) override;
  void SetPicture(uint32_t widget, int32_t picture) override;
  void SetPictureFrame(uint32_t widget, uint32_t frame) override;
  void SetToolTip(uint32_t widget, const char16_t* text, int32_t length) override;
  void SetToolTipFromText(uint32_t widget, uint32_t textId) override;
  void SetCheck(uint32_t widget, int32_t on) override;
  void EnableWidget(uint32_t widget, int32_t on) override;
  void ShowWidget(uint32_t widget, int32_t on) override;
  void SetProgress(uint32_t widget, int32_t percent) override;
  void SetSlider(uint32_t widget, int32_t value) override;
  void PlaceBeside(uint32_t widget, uint32_t anchor) override;
  int32_t GetWidgetRect(uint32_t widget, int32_t rect[4]) override;
  int32_t IsOpen(HXO_UIWindow window) override;
  void Show(HXO_UIWindow window, int32_t on) override;
  uint32_t ScreenId() override;
  void ShowInventoryTab(int32_t tab) override;
  int32_t InventoryTab() override;
  void SetPartyPageControl(int32_t value) override;
  void SetTextAfterIcon(uint32_t widget, uint32_t icon, const char16_t* text, int32_t length,
                        uint32_t colour) override;
  // ---- Radar and map window
  void SetWidgetData(uint32_t widget, void* data) override;

 private:
  // The text in its colour (text boxes through their insert colour), after what the widget holds
  // unless `clear`.
  void Write(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour, int clear);
  CHXO_UIEvent& m_Ui;
};
