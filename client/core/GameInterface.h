// The game's GUI manager behind the interface seam until the interface object takes its place:
// the manager the UI projects attach to, which draws them and takes their window messages. It
// keeps the screen id; the window, widget, text and name-tag operations are the interface
// object's and do nothing here.
#pragma once

#include <cstdint>

#include "client/core/GameServices.h"
#include "gui/Manager.h"

class CHXO_GameInterface final : public CGUI_Manager, public IHXO_GameUI {
 public:
  CHXO_GameInterface() = default;
  ~CHXO_GameInterface() override = default;

  uint32_t GetScreenId() override { return m_dwScreenId; }
  void SetScreenId(uint32_t screenId) override { m_dwScreenId = screenId; }

  // ---- Operations of the interface object (nothing here)
  void SetWidgetText(uint32_t, const char16_t*, int32_t) override {}
  void SetWidgetTextA(uint32_t, const char*) override {}
  int32_t GetTextW(uint32_t, char16_t*, int32_t) override { return 0; }
  int32_t GetTextA(uint32_t, char*, int32_t) override { return 0; }
  void AddTextAreaLine(uint32_t, const char16_t*, int32_t, uint32_t) override {}
  void ScrollTextArea(uint32_t, int32_t) override {}
  void SetScrollValue(uint32_t, int32_t) override {}
  void SetProgressValue(uint32_t, float) override {}
  float GetProgressValue(uint32_t) override { return 0.0f; }
  void SetCheck(uint32_t, int32_t) override {}
  int32_t GetCheck(uint32_t) override { return 0; }
  void ShowWidget(uint32_t, int32_t) override {}
  void EnableWidget(uint32_t, int32_t) override {}
  void SetToolTip(uint32_t, const char16_t*, int32_t) override {}
  void SetPicture(uint32_t, int32_t) override {}
  void AddSystemMsg(const char16_t*, int32_t, uint32_t, int32_t) override {}
  void ShowSystemMsgWindow(int32_t) override {}
  void AddInfoText(const char16_t*, int32_t, uint32_t, int32_t, int32_t, int32_t) override {}
  void ShowMessageBox(uint32_t, int32_t) override {}
  void ShowConfirmBox(uint32_t) override {}
  void ShowWindow(uint32_t, int32_t) override {}
  int32_t IsWindowOpen(uint32_t) override { return 0; }
  void ShowTitleScreen() override {}
  void ResetMainMenuUI() override {}
  void CloseGameScreen() override {}
  void ShowPopupMenu(int32_t, int32_t, int32_t, int32_t) override {}
  int32_t AllocNameTag() override { return -1; }
  void SetNameTag(int32_t, const char16_t*, int32_t, uint32_t) override {}
  void FreeNameTag(int32_t) override {}
  void FlashWidget(uint32_t, int32_t, uint32_t, uint32_t) override {}
  void UpdateFlashes() override {}

 private:
  uint32_t m_dwScreenId = 0;
};
