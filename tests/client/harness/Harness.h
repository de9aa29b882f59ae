// Test doubles of the game's seams and the harness that sets up a test's world around them:
// a temporary working folder, a hand-moved clock behind the system tick source, a headless
// window for key state, and recording message-box and debug sinks. See client/seams/GameServices.h
// for how a test builds the game on them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/seams/GameServices.h"
#include "platform/window/Window.h"
#include "tests/common/TempDir.h"

namespace hx::test {

// ---- Network ---------------------------------------------------------------------------------
struct NetStep {
  enum Kind { kMessage, kResult, kError } kind = kMessage;
  uint16_t id = 0;
  std::vector<uint8_t> payload;
  int result = 0;
  uint32_t error = 0;
};
NetStep Msg(uint16_t id, std::vector<uint8_t> payload = {});
// Poll returns `result` without writing an id.
NetStep ResultWithoutId(int result);
// Poll returns -1 and the last error becomes `code`.
NetStep Error(uint32_t code);

struct SentMessage {
  uint16_t id;
  uint16_t length;
  std::vector<uint8_t> payload;
  int packetClass;
  bool operator==(const SentMessage&) const = default;
};

class TestNetwork final : public IHXO_Network {
 public:
  void Script(std::vector<NetStep> steps);
  const std::vector<SentMessage>& Sent() const { return m_Sent; }
  void ClearSent() { m_Sent.clear(); }
  int InitCalls() const { return m_InitCalls; }
  int DisconnectCalls() const { return m_DisconnectCalls; }
  void SetState(int32_t state) { m_State = state; }
  void SetSendResult(int result) { m_SendResult = result; }

  int Init(void* window) override;
  // Plays the next step; 0 once the script is done.
  int Poll(MsgHeader& header) override;
  int Send(const MsgHeader& header, int packetClass) override;
  int32_t GetState() const override { return m_State; }
  uint32_t GetLastError() const override { return m_LastError; }
  int Disconnect() override;

 private:
  std::deque<NetStep> m_Script;
  std::vector<SentMessage> m_Sent;
  int32_t m_State = 0;
  uint32_t m_LastError = 0;
  int m_SendResult = 0;
  int m_InitCalls = 0;
  int m_DisconnectCalls = 0;
};

// ---- Calls recorded as text lines, answers scripted by operation name --------------------------
class CallLog {
 public:
  const std::vector<std::string>& Calls() const { return m_Calls; }
  void ClearCalls() { m_Calls.clear(); }
  // Queues an answer of the named operation; without one it answers 0 (or "" for texts).
  void Return(const std::string& op, double value) { m_Values[op].push_back(value); }
  void ReturnText(const std::string& op, const std::string& utf8) { m_Texts[op].push_back(utf8); }

 protected:
  void Record(std::string line) { m_Calls.push_back(std::move(line)); }
  double Answer(const std::string& op);
  std::string AnswerText(const std::string& op);

 private:
  std::vector<std::string> m_Calls;
  std::map<std::string, std::deque<double>> m_Values;
  std::map<std::string, std::deque<std::string>> m_Texts;
};

// UTF-16 text as a quoted UTF-8 string for call lines.
std::string Quote(const char16_t* text, int32_t length);

class TestGameUI final : public IHXO_GameUI, public CallLog {
 public:
  void SetWidgetText(uint32_t widget, const char16_t* text, int32_t length) override;
  void SetWidgetTextA(uint32_t widget, const char* text) override;
  int32_t GetTextW(uint32_t widget, char16_t* buffer, int32_t capacity) override;
  int32_t GetTextA(uint32_t widget, char* buffer, int32_t capacity) override;
  void AddTextAreaLine(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) override;
  void ScrollTextArea(uint32_t widget, int32_t lines) override;
  void SetScrollValue(uint32_t widget, int32_t value) override;
  void SetProgressValue(uint32_t widget, int32_t percent) override;
  int32_t GetProgressValue(uint32_t widget) override;
  void SetCheck(uint32_t widget, int32_t on) override;
  int32_t GetCheck(uint32_t widget) override;
  void ShowWidget(uint32_t widget, int32_t on) override;
  void EnableWidget(uint32_t widget, int32_t on) override;
  void SetToolTip(uint32_t widget, const char16_t* text, int32_t length) override;
  // "SetColouredToolTip widget \"text\" 0xaarrggbb".
  void SetColouredToolTip(uint32_t widget, const char16_t* text, int32_t length, uint32_t colour) override;
  void SetPicture(uint32_t widget, int32_t picture) override;
  void AddSystemMsg(const char16_t* text, int32_t length, uint32_t colour, int32_t flag) override;
  void ShowSystemMsgWindow(int32_t on) override;
  void AddInfoText(const char16_t* text, int32_t length, uint32_t colour, int32_t flags, int32_t clearFirst,
                   int32_t lineEnd) override;
  void ShowMessageBox(uint32_t textId, int32_t buttonFlag) override;
  void ShowConfirmBox(uint32_t textId) override;
  void ShowWindow(uint32_t window, int32_t on) override;
  int32_t IsWindowOpen(uint32_t window) override;
  void ShowInfoWindow(int32_t show, int32_t save, int32_t front) override;
  void ShowTitleScreen() override;
  void ResetMainMenuUI() override;
  void CloseGameScreen() override;
  void ShowPopupMenu(int32_t show, int32_t count, int32_t x, int32_t y) override;
  uint32_t GetScreenId() override;
  void SetScreenId(uint32_t screenId) override;
  int32_t AllocNameTag() override;
  void SetNameTag(int32_t slot, const char16_t* text, int32_t length, uint32_t colour) override;
  void FreeNameTag(int32_t slot) override;
  void FlashWidget(uint32_t widget, int32_t on, uint32_t milliseconds, uint32_t colour) override;
  void UpdateFlashes() override;
  // "PlaceNameTag slot shown offset".
  void PlaceNameTag(int32_t slot, int shown, const float halfExtents[3], const CBRG_Matrix& object,
                    float offset) override;

  // ---- Item slots, hot bar, pop-up menu and chat window
  void SetWidgetText(uint32_t widget, int area, const char16_t* text, int32_t maxCount, int32_t tag, int clear,
                     uint32_t colour, int noFinish) override;
  void SetAlpha(uint32_t widget, float alpha) override;
  void SetPictureFrame(uint32_t widget, uint32_t frame) override;
  void SetDragIcon(int32_t picture) override;
  void SetCursorPicture(int32_t picture) override;
  uint32_t GetHotbarGroup() const override { return m_HotbarGroup; }
  void ShowHotbar(int32_t show, int32_t group, int32_t save) override;
  void ShowChainPowerWindow(int32_t show, int32_t save) override;
  void ShowTradeWindow(int32_t show, int32_t save, uint32_t textId) override;
  void ShowAmountDialog(int32_t show) override;
  void PlaceBesideWidget(uint32_t window, uint32_t widget) override;
  void TypeChar(uint32_t widget, int area, char16_t character, int clear) override;
  void AddChatLine(const char16_t* text, int32_t length, uint32_t colour, int finish, int log) override;
  uint32_t GetChatLayout() const override { return m_ChatLayout; }
  void SetChatLayout(uint32_t layout, int reopen) override;
  void ShowFilterWindow(int32_t show, int32_t save, uint32_t textId, uint32_t kind) override;
  // Fixed answers: a window set here answers IsWindowOpen without the scripted queue, until a
  // ShowWindow opens or closes it.
  void SetWindowOpen(uint32_t window, int32_t open) { m_OpenWindows[window] = open; }
  void SetHotbarGroup(uint32_t group) { m_HotbarGroup = group; }
  // The characters typed into a widget since the last clearing TypeChar.
  std::u16string Typed(uint32_t widget) const;

 private:
  uint32_t m_ScreenId = 0;
  uint32_t m_HotbarGroup = 0;
  uint32_t m_ChatLayout = 0;
  std::map<uint32_t, int32_t> m_OpenWindows;
  std::map<uint32_t, std::u16string> m_Typed;
};

class TestAudio final : public IHXO_Audio, public CallLog {
 public:
  void SetSoundVolume(int32_t hundredthsDb) override;
  void SetMusicVolume(int32_t hundredthsDb) override;
  void PlayMusic(int32_t track, float time, int32_t loop, int32_t secondFlag) override;
  void StopMusic(float time) override;
  int32_t GetCurrentMusic() const override { return m_Music; }
  void PlaySound(uint32_t soundId, float time, float x, float y, float z) override;

 private:
  int32_t m_Music = -1;
};

class TestEngine final : public IHXO_Engine, public CallLog {
 public:
  int32_t Start(void* window) override;
  void Frame() override;
  int32_t LoadScene(const char* name, const uint8_t* data, uint32_t size) override;
  int32_t TakeScreenshot(char* pathOut, size_t capacity) override;
  void ExecuteCommand(const CommandRecord& record) override;
  void LogLine(const char* text) override;
};

// Start and stop events as "start 2", "stop 2 hit" / "stop 2 miss".
class TestPerfCounters final : public IHXO_PerfCounters, public CallLog {
 public:
  void Start(uint32_t category) override;
  void Stop(uint32_t category, int32_t hit) override;
};

// A clock moved by hand; while it lives it is the system layer's tick source. Sleep moves it.
class TestClock final : public IHXO_Clock {
 public:
  explicit TestClock(uint32_t start = 1000);
  ~TestClock() override;
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  uint32_t Now() override { return *m_pTick; }
  void Sleep(uint32_t milliseconds) override { Advance(milliseconds); }
  void Set(uint32_t tick) { *m_pTick = tick; }
  void Advance(uint32_t milliseconds) { *m_pTick += milliseconds; }

 private:
  std::shared_ptr<uint32_t> m_pTick;
};

// ---- The harness -------------------------------------------------------------------------------
class GameHarness {
 public:
  // Makes a temporary folder the working folder, starts the hand-moved clock and, when asked,
  // opens a headless window whose key state tests set.
  explicit GameHarness(bool withWindow = true);
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  GameServices Services();
  TestNetwork& Net() { return m_Net; }
  TestGameUI& Ui() { return m_Ui; }
  TestAudio& Audio() { return m_Audio; }
  TestEngine& Engine() { return m_Engine; }
  TestPerfCounters& Perf() { return m_Perf; }
  TestClock& Clock() { return m_Clock; }
  const TempDir& Folder() const { return m_Folder; }
  platform::HWND Window() const { return m_Window; }

  // Key state as GetAsyncKeyState reports it.
  void PressKey(uint32_t virtualKey);
  void ReleaseKey(uint32_t virtualKey);

  const std::vector<std::string>& MessageBoxes() const { return *m_pBoxes; }
  const std::vector<std::string>& DebugLines() const { return *m_pDebug; }
  // Answer of the next message boxes (IDOK without one).
  void SetMessageBoxAnswer(int answer) { *m_pBoxAnswer = answer; }

 private:
  TempDir m_Folder;
  std::string m_OldFolder;
  TestClock m_Clock;
  TestNetwork m_Net;
  TestGameUI m_Ui;
  TestAudio m_Audio;
  TestEngine m_Engine;
  TestPerfCounters m_Perf;
  platform::HWND m_Window = nullptr;
  std::shared_ptr<std::vector<std::string>> m_pBoxes;
  std::shared_ptr<std::vector<std::string>> m_pDebug;
  std::shared_ptr<int> m_pBoxAnswer;
};

}  // namespace hx::test
