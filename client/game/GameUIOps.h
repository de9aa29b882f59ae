// The game's side of the interface event handler's calls (IHXO_UIGame): the log-in road, the
// world and character screens, character creation and the dialog response are the game's own
// operations, and the in-game panels, windows and chat forward to the game.
#pragma once

#include "client/ui/UIGameOps.h"

class CHXO_Game;
struct GameConfig;

class CHXO_GameUIOps final : public IHXO_UIGame {
 public:
  explicit CHXO_GameUIOps(CHXO_Game& game) : m_Game(game) {}

  int32_t GetScreenWidth() override;
  int32_t GetScreenHeight() override;
  int32_t IsLeftButtonDown() override;
  void GetCursorPosition(int32_t& x, int32_t& y) override;
  // The position the game's input last handled: during the interface's handling of a mouse
  // move, the one before it.
  void GetPrevCursorPosition(int32_t& x, int32_t& y) override;
  // How far a moved window may pass the screen's edges: the UI definition's window offsets.
  void GetWindowMargins(int32_t& x, int32_t& y) override;
  HXO_UIWindowSettings& GetUIWindowSettings() override { return m_WindowSettings; }
  void ClearPendingNpcMessage() override;
  int32_t IsHelpPageOpen() override;
  int32_t GetText(uint32_t id, char16_t* buffer, int32_t capacity, int32_t argCount, const uint32_t* args) override;

  int32_t IsValidLoginText(const char* account, const char* password) override;
  int32_t Login(const char* account, const char* password) override;
  void Logout(int32_t restart) override;
  void CancelLogin() override;
  int32_t SelectWorld() override;
  void SelectWorldRow(int32_t row) override;
  void PageWorldList(int32_t up) override;
  int32_t RequestDeleteCharacter() override;
  void KeepAccountName(const char* account) override;
  const char* KeptAccountName() override;
  void SetCharScreenCamera(int32_t toggle, int32_t zoomed) override;
  void SelectCreationOption(int32_t option) override;
  void StepCreationChoice(int32_t option) override;
  void StepCreationSelection(int32_t up) override;
  void ConfirmCharScreenPage(int32_t forward) override;
  void StepCreationAttribute1(int32_t up) override;
  void StepCreationAttribute2(int32_t up) override;
  void StepCreationAttribute3(int32_t up) override;
  void StepCreationAttribute4(int32_t up) override;
  void StepCreationAttribute5(int32_t up) override;
  void SetCreationChoice(int32_t attribute) override;
  void ApplyCreationPreset(int32_t preset) override;
  void StepAppearanceList(int32_t up) override;
  void StepHead(int32_t up) override;
  void StepAppearanceField(int32_t up) override;
  void StepHair(int32_t up) override;
  void LoadCreationPreview() override;
  void ShowCharScreenPage(int32_t page) override;
  void ApplySelectedPreset() override;
  void StepPreviewAction(int32_t up) override;
  void PickCreationPreview(int32_t x, int32_t y) override;
  void RefocusNameEntry() override;

  void Accept() override;
  void Decline() override;
  void ClearDialogResponseFlags(uint32_t bits) override;
  int32_t QuestionNamesSlot() override;
  // With the offer handlers of the protocol.
  void ShowDialogQuestion() override;
  void SendDialogResponse(uint16_t response) override;

  // ---- In game: with the input, chat and world parts.
  void SuppressWorldClick() override;
  void BuildPopupMenu(int32_t kind, int32_t show) override;
  void ShowHelpPages(int32_t open) override;
  void RefillChatWindow(int32_t tab) override;
  void OpenChatFilters(int32_t tab) override;
  void SendChatFilters(int32_t tab) override;
  void CycleChatLayout(int32_t next) override;
  void SetChatInputPrompt(int32_t on) override;
  void InsertEntityName(uint32_t entity, int32_t clear, int32_t blank) override;
  void SetTextEntryActive() override;
  void PreprocessChatCommand(const char16_t* text, int32_t length) override;
  void SendChat(const char16_t* text, int32_t length, uint32_t type, uint32_t param1, uint32_t param2) override;
  void WriteChatLog(const char16_t* text, int32_t length) override;
  void WriteMessageLog(const char16_t* text, int32_t length) override;
  void PostGameEvent(uint32_t kind, uint32_t value) override;
  void UpdateLagIndicator() override;
  // The map view's pointer at the cursor.
  void PickMapMarker(int32_t mode) override;
  void RefreshRestoredUI() override;

  // Panels, item and list windows, options, tools and window commands (GameUIOps_Windows.cpp).
#define HX_UIOP0(Name) void Name() override;
#define HX_UIOP1(Name) void Name(int32_t) override;
#define HX_UIOP2(Name) void Name(int32_t, int32_t) override;
#define HX_UIOP3(Name) void Name(int32_t, int32_t, int32_t) override;
#define HX_UIOP4(Name) void Name(int32_t, int32_t, int32_t, int32_t) override;
#define HX_UIOP5(Name) void Name(int32_t, int32_t, int32_t, int32_t, int32_t) override;
#define HX_UIOPR0(Name) int32_t Name() override;
#include "client/ui/UIGameOps.inc"
#undef HX_UIOP0
#undef HX_UIOP1
#undef HX_UIOP2
#undef HX_UIOP3
#undef HX_UIOP4
#undef HX_UIOP5
#undef HX_UIOPR0

 // The player's window layout (positions and open windows of the per-character UI settings) in
  // the interface's form, and back into the settings before they are written.
  void TakeWindowSettings(const GameConfig& config);
  void PutWindowSettings(GameConfig& config) const;

 private:
  CHXO_Game& m_Game;
  HXO_UIWindowSettings m_WindowSettings;
};
