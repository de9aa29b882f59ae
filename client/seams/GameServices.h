// The seams through which the game object and the game procedures reach their neighbours:
// network, interface, audio, engine, performance counters and the clock. Each has a
// production adapter (GameServiceAdapters.h) and a test double (tests/client/harness).
//
// How a test builds the game on them (tests/client/harness/Harness.h):
//
//   hx::test::GameHarness h;                 // temp working folder, hand-moved clock,
//                                            // headless window, recording sinks
//   h.Net().Script({Msg(0x2001, bytes), ResultWithoutId(1), Error(10054)});
//   h.Ui().Return("GetCheck", 1);            // scripted answers, default 0
//   GameServices services = h.Services();    // the doubles behind the interfaces
//   CHXO_Data data(services.perf);           // ...and the game object likewise
//   h.Clock().Advance(500);
//   EXPECT_EQ(h.Ui().Calls()[0], "AddSystemMsg \"...\" 0xffffffff 0");
#pragma once

#include <cstddef>
#include <cstdint>

struct MsgHeader;
struct CommandRecord;
class CBRG_Matrix;

// ---- Network client ------------------------------------------------------------------------
class IHXO_Network {
 public:
  virtual ~IHXO_Network() = default;
  // Starts the client; TCP notifications are posted to `window`. 0 or a negative result.
  virtual int Init(void* window) = 0;
  // One received message or event into `header` (payload copied into its buffer, at most
  // its length); 1 when something happened (possibly without an id), 0 when nothing did,
  // negative on error.
  virtual int Poll(MsgHeader& header) = 0;
  virtual int Send(const MsgHeader& header, int packetClass) = 0;
  virtual int32_t GetState() const = 0;
  virtual uint32_t GetLastError() const = 0;
  virtual int Disconnect() = 0;
};

// ---- Game interface --------------------------------------------------------------------------
// What the game uses of its GUI listener; texts are UTF-16 with their length in units.
class IHXO_GameUI {
 public:
  virtual ~IHXO_GameUI() = default;

  // Widgets by id.
  virtual void SetWidgetText(uint32_t widget, const char16_t* text, int32_t length) = 0;
  virtual void SetWidgetTextA(uint32_t widget, const char* text) = 0;
  virtual int32_t GetTextW(uint32_t widget, char16_t* buffer, int32_t capacity) = 0;
  virtual int32_t GetTextA(uint32_t widget, char* buffer, int32_t capacity) = 0;
  virtual void AddTextAreaLine(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) = 0;
  virtual void ScrollTextArea(uint32_t widget, int32_t lines) = 0;
  virtual void SetScrollValue(uint32_t widget, int32_t value) = 0;
  // A progress bar's value in percent (0-100), clamped to the bar's range; -1 reads no bar.
  virtual void SetProgressValue(uint32_t widget, int32_t percent) = 0;
  virtual int32_t GetProgressValue(uint32_t widget) = 0;
  virtual void SetCheck(uint32_t widget, int32_t on) = 0;
  virtual int32_t GetCheck(uint32_t widget) = 0;
  virtual void ShowWidget(uint32_t widget, int32_t on) = 0;
  virtual void EnableWidget(uint32_t widget, int32_t on) = 0;
  virtual void SetToolTip(uint32_t widget, const char16_t* text, int32_t length) = 0;
  // A tool tip drawn in its own text colour (an item's description in the item's colour).
  virtual void SetColouredToolTip(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) = 0;
  virtual void SetPicture(uint32_t widget, int32_t picture) = 0;

  // Messages and boxes.
  virtual void AddSystemMsg(const char16_t* text, int32_t length, uint32_t colour, int32_t flag) = 0;
  virtual void ShowSystemMsgWindow(int32_t on) = 0;
  // A line of the information reader; a non-zero `answer` (an answer id, or a list's key) makes
  // the line one the player can choose, 0 a plain line.
  virtual void AddInfoText(const char16_t* text, int32_t length, uint32_t colour, int32_t answer,
                           int32_t clearFirst, int32_t lineEnd) = 0;
  virtual void ShowMessageBox(uint32_t textId, int32_t buttonFlag) = 0;
  virtual void ShowConfirmBox(uint32_t textId) = 0;

  // Windows and screens. `window` is one of the UiWindow values below.
  virtual void ShowWindow(uint32_t window, int32_t on) = 0;
  virtual int32_t IsWindowOpen(uint32_t window) = 0;
  // The information reader's window; `front` raises it over the other windows.
  virtual void ShowInfoWindow(int32_t show, int32_t save, int32_t front) = 0;
  virtual void ShowTitleScreen() = 0;
  virtual void ResetMainMenuUI() = 0;
  virtual void CloseGameScreen() = 0;
  virtual void ShowPopupMenu(int32_t show, int32_t count, int32_t x, int32_t y) = 0;
  virtual uint32_t GetScreenId() = 0;
  virtual void SetScreenId(uint32_t screenId) = 0;

  // Name tags (slots 0-49) and flashes.
  virtual int32_t AllocNameTag() = 0;
  virtual void SetNameTag(int32_t slot, const char16_t* text, int32_t length, uint32_t colour) = 0;
  virtual void FreeNameTag(int32_t slot) = 0;
  virtual void FlashWidget(uint32_t widget, int32_t on, uint32_t milliseconds, uint32_t colour) = 0;
  virtual void UpdateFlashes() = 0;
  // A tag over an entity's box (half extents about the object matrix's origin), `offset`
  // pixels up; not shown when the box reaches behind the eye.
  virtual void PlaceNameTag(int32_t slot, int shown, const float halfExtents[3], const CBRG_Matrix& object,
                            float offset) = 0;

  // ---- Item slots, hot bar, pop-up menu and chat window
  // A text with its colour: area 0 the widget's own text, `tag` -1 none, `clear` replaces.
  virtual void SetWidgetText(uint32_t widget, int area, const char16_t* text, int32_t maxCount, int32_t tag,
                             int clear, uint32_t colour, int noFinish) = 0;
  virtual void SetAlpha(uint32_t widget, float alpha) = 0;
  virtual void SetPictureFrame(uint32_t widget, uint32_t frame) = 0;
  virtual void SetDragIcon(int32_t picture) = 0;  // 0 hides it
  virtual void SetCursorPicture(int32_t picture) = 0;
  virtual uint32_t GetHotbarGroup() const = 0;
  virtual void ShowHotbar(int32_t show, int32_t group, int32_t save) = 0;
  virtual void ShowChainPowerWindow(int32_t show, int32_t save) = 0;
  virtual void ShowTradeWindow(int32_t show, int32_t save, uint32_t textId) = 0;
  virtual void ShowAmountDialog(int32_t show) = 0;
  virtual void PlaceBesideWidget(uint32_t window, uint32_t widget) = 0;
  virtual void TypeChar(uint32_t widget, int area, char16_t character, int clear) = 0;
  virtual void AddChatLine(const char16_t* text, int32_t length, uint32_t colour, int finish, int log) = 0;
  virtual uint32_t GetChatLayout() const = 0;
  virtual void SetChatLayout(uint32_t layout, int reopen) = 0;
  virtual void ShowFilterWindow(int32_t show, int32_t save, uint32_t textId, uint32_t kind) = 0;
};

// Windows the game opens, closes and asks about through IHXO_GameUI::ShowWindow.
enum UiWindow : uint32_t {
  kUiRadar = 1,
  kUiMap,
  kUiChat,
  kUiPopupMenu,
  kUiAuction,
  kUiLoot,
  kUiList,
  kUiInfo,
  kUiFilter,
  kUiTrade,
  kUiTarget,
  kUiGuard,
  kUiTutorial,
  kUiPartyList,  // the party window beside the play (the party list screen is screen 0x2015)
  kUiMainMenuBox,
  kUiHideAll,
  kUiBugReport,
  // Item slots, hot bar and chain powers.
  kUiHotBar,
  kUiChainPower,
  kUiSidePocket,
  kUiStash,
  kUiSystemMsg,
  // The gold-amount dialog.
  kUiAmount,
  // The loot and stash windows together: open while either is; closing closes those open.
  kUiContainers,
};

// ---- Audio -----------------------------------------------------------------------------------
class IHXO_Audio {
 public:
  virtual ~IHXO_Audio() = default;
  virtual void SetSoundVolume(int32_t hundredthsDb) = 0;
  virtual void SetMusicVolume(int32_t hundredthsDb) = 0;
  // `time` is the engine frame timer's seconds: a cross-fade or fade-out runs 5 s from it.
  virtual void PlayMusic(int32_t track, float time, int32_t loop, int32_t secondFlag) = 0;
  virtual void StopMusic(float time) = 0;
  virtual int32_t GetCurrentMusic() const = 0;
  virtual void PlaySound(uint32_t soundId, float time, float x, float y, float z) = 0;
};

// ---- Engine ----------------------------------------------------------------------------------
class IHXO_Engine {
 public:
  virtual ~IHXO_Engine() = default;
  virtual int32_t Start(void* window) = 0;  // 0 or a negative result
  virtual void Frame() = 0;
  virtual int32_t LoadScene(const char* name, const uint8_t* data, uint32_t size) = 0;
  virtual int32_t TakeScreenshot(char* pathOut, size_t capacity) = 0;
  // A console command record for the engine, parameters parsed.
  virtual void ExecuteCommand(const CommandRecord& record) = 0;
  virtual void LogLine(const char* text) = 0;
};

// ---- Performance counters --------------------------------------------------------------------
// Categories of the game core: 1 table access, 2 character access, 3 object access, 5 character
// allocation, 6 object allocation, 7 combat feedback allocation.
class IHXO_PerfCounters {
 public:
  virtual ~IHXO_PerfCounters() = default;
  virtual void Start(uint32_t category) = 0;
  virtual void Stop(uint32_t category, int32_t hit) = 0;
};

// ---- Clock -----------------------------------------------------------------------------------
class IHXO_Clock {
 public:
  virtual ~IHXO_Clock() = default;
  virtual uint32_t Now() = 0;  // wrapping milliseconds
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// The set handed to the game object; null members are not used by the code under test.
struct GameServices {
  IHXO_Network* net = nullptr;
  IHXO_GameUI* ui = nullptr;
  IHXO_Audio* audio = nullptr;
  IHXO_Engine* engine = nullptr;
  IHXO_PerfCounters* perf = nullptr;
  IHXO_Clock* clock = nullptr;
};
