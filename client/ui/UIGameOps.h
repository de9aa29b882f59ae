// IHXO_UIGame: what the interface event handler (CHXO_UIEvent) asks of the game object and
// of its dialog-response holder. The game implements it; tests use a recording double with
// scripted results. Texts are UTF-16 with their length in units unless the type says char.
#pragma once

#include <cstdint>

// The per-character interface settings the interface reads and writes through the game.
struct HXO_UIWindowSettings {
  static constexpr int32_t kGroups = 19;
  static constexpr int32_t kNoPosition = static_cast<int32_t>(0xFEEDFACEu);
  // {x, y at width 800; x, y at width 1024 or more} per group.
  int32_t positions[kGroups][4] = {};
  // Open states kept per character.
  uint32_t radarOpen = 0;
  uint32_t systemMsgOpen = 0;
  uint32_t chatOpen = 0;
  uint32_t hotbarOpen = 0;
  uint32_t window0Open = 0;
};

class IHXO_UIGame {
 public:
  virtual ~IHXO_UIGame() = default;

  // ---- Fields of the game the interface reads or writes
  virtual int32_t GetScreenWidth() = 0;
  virtual int32_t GetScreenHeight() = 0;
  virtual int32_t IsLeftButtonDown() = 0;
  virtual void GetCursorPosition(int32_t& x, int32_t& y) = 0;          // current cursor
  virtual void GetPrevCursorPosition(int32_t& x, int32_t& y) = 0;      // previous frame's cursor
  virtual void GetWindowMargins(int32_t& x, int32_t& y) = 0;
  virtual HXO_UIWindowSettings& GetUIWindowSettings() = 0;
  virtual void ClearPendingNpcMessage() = 0;
  virtual int32_t IsHelpPageOpen() = 0;
  // String-table text by id with up to 16 arguments into buffer (at most capacity units);
  // the length, 0 or less when the text is missing.
  virtual int32_t GetText(uint32_t id, char16_t* buffer, int32_t capacity, int32_t argCount,
                          const uint32_t* args) = 0;

  // ---- Log-in, world list, character selection and creation
  virtual int32_t IsValidLoginText(const char* account, const char* password) = 0;
  virtual int32_t Login(const char* account, const char* password) = 0;  // negative on failure
  virtual void Logout(int32_t restart) = 0;
  virtual void CancelLogin() = 0;
  virtual int32_t SelectWorld() = 0;  // negative on failure
  virtual void SelectWorldRow(int32_t row) = 0;
  // up non-zero: one world back towards the first; else one on.
  virtual void PageWorldList(int32_t up) = 0;
  virtual int32_t RequestDeleteCharacter() = 0;
  // The account name the log-in form remembers for the next start ("" forgets it), and the one
  // it remembers now ("" when none).
  virtual void KeepAccountName(const char* account) = 0;
  virtual const char* KeptAccountName() = 0;
  // toggle non-zero: the zoom flips and zoomed is ignored; else the zoom becomes zoomed.
  virtual void SetCharScreenCamera(int32_t toggle, int32_t zoomed) = 0;
  virtual void SelectCreationOption(int32_t option) = 0;
  virtual void StepCreationChoice(int32_t option) = 0;
  // up non-zero: the page's list one entry back towards its first; else one on.
  virtual void StepCreationSelection(int32_t up) = 0;
  virtual void ConfirmCharScreenPage(int32_t forward) = 0;
  virtual void StepCreationAttribute1(int32_t up) = 0;
  virtual void StepCreationAttribute2(int32_t up) = 0;
  virtual void StepCreationAttribute3(int32_t up) = 0;
  virtual void StepCreationAttribute4(int32_t up) = 0;
  virtual void StepCreationAttribute5(int32_t up) = 0;
  virtual void SetCreationChoice(int32_t attribute) = 0;
  virtual void ApplyCreationPreset(int32_t preset) = 0;
  virtual void StepAppearanceList(int32_t up) = 0;
  virtual void StepHead(int32_t up) = 0;
  virtual void StepAppearanceField(int32_t up) = 0;
  virtual void StepHair(int32_t up) = 0;
  virtual void LoadCreationPreview() = 0;
  virtual void ShowCharScreenPage(int32_t page) = 0;
  virtual void ApplySelectedPreset() = 0;
  virtual void StepPreviewAction(int32_t up) = 0;
  virtual void PickCreationPreview(int32_t x, int32_t y) = 0;
  // On the name page the name box takes the keys again (a box over it closed); else nothing.
  virtual void RefocusNameEntry() = 0;

  // ---- Dialog responses
  virtual void Accept() = 0;   // CHXO_DialogResponse::Accept
  virtual void Decline() = 0;  // CHXO_DialogResponse::Decline
  virtual void ClearDialogResponseFlags(uint32_t bits) = 0;
  // Non-zero while the open question's answer names a slot: the box then holds every other click.
  virtual int32_t QuestionNamesSlot() = 0;
  virtual void ShowDialogQuestion() = 0;
  virtual void SendDialogResponse(uint16_t response) = 0;

  // ---- In game
  virtual void SuppressWorldClick() = 0;
  virtual void BuildPopupMenu(int32_t kind, int32_t show) = 0;
  virtual void ShowHelpPages(int32_t open) = 0;
  virtual void RefillChatWindow(int32_t tab) = 0;
  virtual void OpenChatFilters(int32_t tab) = 0;
  virtual void SendChatFilters(int32_t channel) = 0;
  virtual void CycleChatLayout(int32_t next) = 0;
  virtual void SetChatInputPrompt(int32_t on) = 0;
  virtual void InsertEntityName(uint32_t entity, int32_t clear, int32_t blank) = 0;
  virtual void SetTextEntryActive() = 0;
  virtual void PreprocessChatCommand(const char16_t* text, int32_t length) = 0;
  virtual void SendChat(const char16_t* text, int32_t length, uint32_t channel, uint32_t param1,
                        uint32_t param2) = 0;
  virtual void WriteChatLog(const char16_t* text, int32_t length) = 0;
  virtual void WriteMessageLog(const char16_t* text, int32_t length) = 0;
  // Deferred game event (kind 9 with 665: the information reader was closed).
  virtual void PostGameEvent(uint32_t kind, uint32_t value) = 0;
  virtual void UpdateLagIndicator() = 0;
  virtual void PickMapMarker(int32_t mode) = 0;
  // After the hidden interface is restored: hot bar, effect icons, HUD bars, reply name and
  // target panel are redrawn.
  virtual void RefreshRestoredUI() = 0;

  // ---- Panels, item and list windows, options, tools and window commands
#define HX_UIOP0(Name) virtual void Name() = 0;
#define HX_UIOP1(Name) virtual void Name(int32_t) = 0;
#define HX_UIOP2(Name) virtual void Name(int32_t, int32_t) = 0;
#define HX_UIOP3(Name) virtual void Name(int32_t, int32_t, int32_t) = 0;
#define HX_UIOP4(Name) virtual void Name(int32_t, int32_t, int32_t, int32_t) = 0;
#define HX_UIOP5(Name) virtual void Name(int32_t, int32_t, int32_t, int32_t, int32_t) = 0;
#define HX_UIOPR0(Name) virtual int32_t Name() = 0;
#include "client/ui/UIGameOps.inc"
#undef HX_UIOP0
#undef HX_UIOP1
#undef HX_UIOP2
#undef HX_UIOP3
#undef HX_UIOP4
#undef HX_UIOP5
#undef HX_UIOPR0
};
