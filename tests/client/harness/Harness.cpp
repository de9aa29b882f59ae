// Test doubles of the game's seams and the harness around them.
#include "tests/client/harness/Harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/core/CommandHandler.h"
#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

namespace hx::test {

// ---- Network ---------------------------------------------------------------------------------

NetStep Msg(uint16_t id, std::vector<uint8_t> payload) {
  // Scripts an arriving message: when Poll reaches this step it fills the caller's header and
  // returns 1. The payload is taken by value and moved, so a test can pass a temporary list.
  NetStep s;
  s.kind = NetStep::kMessage;
  s.id = id;
  s.payload = std::move(payload);
  return s;
}

// Scripts a bare return value: Poll returns `result` as it is and leaves the caller's header
// untouched, so id and length keep what the caller had put there.
NetStep ResultWithoutId(int result) {
  NetStep s;
  s.kind = NetStep::kResult;
  s.result = result;
  return s;
}

// Scripts a failed poll: Poll stores `code` in m_LastError and returns -1.
NetStep Error(uint32_t code) {
  NetStep s;
  s.kind = NetStep::kError;
  s.error = code;
  return s;
}

// Appends to the queue and does not replace it, so a second call adds steps that play after those
// still waiting from the first.
void TestNetwork::Script(std::vector<NetStep> steps) {
  for (NetStep& s : steps) m_Script.push_back(std::move(s));
}

int TestNetwork::Init(void*) {
  ++m_InitCalls;
  return 0;
}

// Plays one scripted step per call, oldest first. An empty script returns 0 with the header
// unchanged, so a caller that polls until 0 ends by itself once the steps are used up.
int TestNetwork::Poll(MsgHeader& header) {
  if (m_Script.empty()) return 0;
  // Moved out before the pop, because pop_front destroys the queue's element while the payload is
  // still needed below.
  NetStep step = std::move(m_Script.front());
  m_Script.pop_front();
  switch (step.kind) {
    case NetStep::kMessage: {
      // header.length is the buffer's capacity on entry and the number of bytes copied on return.
      // A 6-byte payload polled with a length of 4 is cut to 4 and reports 4; a null buffer counts
      // as capacity 0, so the id still arrives, with length 0.
      const size_t n = std::min<size_t>(step.payload.size(), header.payload ? header.length : 0);
      if (n) std::memcpy(header.payload, step.payload.data(), n);
      header.id = step.id;
      header.length = static_cast<uint16_t>(n);
      return 1;
    }
    case NetStep::kResult:
      return step.result;
    case NetStep::kError:
      m_LastError = step.error;
      return -1;
  }
  return 0;
}

// Records the message before returning the configured result, so a send that is set to fail still
// shows up in m_Sent.
int TestNetwork::Send(const MsgHeader& header, int packetClass) {
  SentMessage m{header.id, header.length, {}, packetClass};
  // The header merely points at the caller's buffer, so the bytes are copied for checks made after
  // that buffer is gone. With a null payload the recorded bytes stay empty while the recorded
  // length is still the header's.
  if (header.payload) m.payload.assign(header.payload, header.payload + header.length);
  m_Sent.push_back(std::move(m));
  return m_SendResult;
}

int TestNetwork::Disconnect() {
  ++m_DisconnectCalls;
  return 0;
}

// ---- Call log --------------------------------------------------------------------------------

double CallLog::Answer(const std::string& op) {
  // Each operation name has its own first-in, first-out queue of answers. With 3 and 5 queued,
  // three calls give 3, 5 and then 0; an operation without a script also gives 0, so callers
  // needing another default must script it.
  auto it = m_Values.find(op);
  if (it == m_Values.end() || it->second.empty()) return 0;
  double v = it->second.front();
  it->second.pop_front();
  return v;
}

std::string CallLog::AnswerText(const std::string& op) {
  // Same queueing as Answer, but held in a separate map, so one operation can have both a number
  // and a text scripted. No text left gives an empty string.
  auto it = m_Texts.find(op);
  if (it == m_Texts.end() || it->second.empty()) return {};
  std::string v = std::move(it->second.front());
  it->second.pop_front();
  return v;
}

std::string Quote(const char16_t* text, int32_t length) {
  // The length is checked before the cast to size_t: a length of -1 would otherwise become a huge
  // view over the text. Null, zero and negative all log as a pair of quotes.
  if (!text || length <= 0) return "\"\"";
  return "\"" + platform::Utf16ToUtf8(std::u16string_view(text, static_cast<size_t>(length))) + "\"";
}

namespace {
// No padding, so 255 is logged as 0xff; expected log lines must be written the same way.
std::string Hex(uint32_t v) { return platform::Format("0x%x", v); }
// %g drops trailing zeros and keeps six significant digits: 1.0 is logged as 1 and 0.5 as 0.5.
std::string Num(double v) { return platform::Format("%g", v); }
}  // namespace

// ---- Interface -------------------------------------------------------------------------------

void TestGameUI::SetWidgetText(uint32_t w, const char16_t* t, int32_t n) {
  Record("SetWidgetText " + std::to_string(w) + " " + Quote(t, n));
}
void TestGameUI::SetWidgetTextA(uint32_t w, const char* t) {
  Record("SetWidgetTextA " + std::to_string(w) + " \"" + (t ? t : "") + "\"");
}
// The call is logged even when the buffer is unusable, but in that case no scripted text is used
// up and it stays for the next call.
int32_t TestGameUI::GetTextW(uint32_t w, char16_t* buffer, int32_t capacity) {
  Record("GetTextW " + std::to_string(w));
  if (!buffer || capacity <= 0) return 0;
  std::u16string text = platform::Utf8ToUtf16(AnswerText("GetTextW"));
  // Cut to the capacity in UTF-16 units, and no terminator is written: the text abc with a
  // capacity of 2 stores a and b and returns 2. Callers must go by the returned count.
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity));
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  return static_cast<int32_t>(n);
}
int32_t TestGameUI::GetTextA(uint32_t w, char* buffer, int32_t capacity) {
  Record("GetTextA " + std::to_string(w));
  if (!buffer || capacity <= 0) return 0;
  // The scripted text is taken from the queue under GetTextA, separate from the texts queued for
  // GetTextW.
  return static_cast<int32_t>(platform::StrCopy(buffer, static_cast<size_t>(capacity), AnswerText("GetTextA").c_str()));
}
void TestGameUI::AddTextAreaLine(uint32_t w, const char16_t* t, int32_t n, uint32_t colour) {
  Record("AddTextAreaLine " + std::to_string(w) + " " + Quote(t, n) + " " + Hex(colour));
}
void TestGameUI::ScrollTextArea(uint32_t w, int32_t lines) {
  Record("ScrollTextArea " + std::to_string(w) + " " + std::to_string(lines));
}
void TestGameUI::SetScrollValue(uint32_t w, int32_t v) {
  Record("SetScrollValue " + std::to_string(w) + " " + std::to_string(v));
}
void TestGameUI::SetProgressValue(uint32_t w, int32_t percent) {
  Record("SetProgressValue " + std::to_string(w) + " " + std::to_string(percent));
}
// Answers from the script, not from the last SetProgressValue; a test that expects a set value
// back has to queue it.
int32_t TestGameUI::GetProgressValue(uint32_t w) {
  Record("GetProgressValue " + std::to_string(w));
  return static_cast<int32_t>(Answer("GetProgressValue"));
}
void TestGameUI::SetCheck(uint32_t w, int32_t on) { Record("SetCheck " + std::to_string(w) + " " + std::to_string(on)); }
// As with the progress value, SetCheck has no effect on this answer.
int32_t TestGameUI::GetCheck(uint32_t w) {
  Record("GetCheck " + std::to_string(w));
  return static_cast<int32_t>(Answer("GetCheck"));
}
void TestGameUI::ShowWidget(uint32_t w, int32_t on) { Record("ShowWidget " + std::to_string(w) + " " + std::to_string(on)); }
void TestGameUI::EnableWidget(uint32_t w, int32_t on) {
  Record("EnableWidget " + std::to_string(w) + " " + std::to_string(on));
}
void TestGameUI::SetToolTip(uint32_t w, const char16_t* t, int32_t n) {
  Record("SetToolTip " + std::to_string(w) + " " + Quote(t, n));
}
void TestGameUI::SetColouredToolTip(uint32_t w, const char16_t* t, int32_t n, uint32_t colour) {
  // Padded to eight digits, unlike Hex: 0xff is logged here as 0x000000ff. Sixteen bytes hold the
  // two-character prefix, eight digits and the terminator.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08x", colour);
  Record("SetColouredToolTip " + std::to_string(w) + " " + Quote(t, n) + " " + hex);
}
void TestGameUI::SetPicture(uint32_t w, int32_t p) { Record("SetPicture " + std::to_string(w) + " " + std::to_string(p)); }
void TestGameUI::AddSystemMsg(const char16_t* t, int32_t n, uint32_t colour, int32_t flag) {
  Record("AddSystemMsg " + Quote(t, n) + " " + Hex(colour) + " " + std::to_string(flag));
}
void TestGameUI::ShowSystemMsgWindow(int32_t on) { Record("ShowSystemMsgWindow " + std::to_string(on)); }
void TestGameUI::AddInfoText(const char16_t* t, int32_t n, uint32_t colour, int32_t flags, int32_t clearFirst,
                             int32_t lineEnd) {
  Record("AddInfoText " + Quote(t, n) + " " + Hex(colour) + " " + std::to_string(flags) + " " +
         std::to_string(clearFirst) + " " + std::to_string(lineEnd));
}
void TestGameUI::ShowMessageBox(uint32_t id, int32_t button) {
  Record("ShowMessageBox " + std::to_string(id) + " " + std::to_string(button));
}
void TestGameUI::ShowConfirmBox(uint32_t id) { Record("ShowConfirmBox " + std::to_string(id)); }
// Updates an entry that is already in m_OpenWindows but does not add one, so for a window without
// an entry IsWindowOpen keeps using scripted answers whatever is shown here.
void TestGameUI::ShowWindow(uint32_t window, int32_t on) {
  // A window with a fixed answer is shown or closed as the interface would.
  if (auto it = m_OpenWindows.find(window); it != m_OpenWindows.end()) it->second = on;
  Record("ShowWindow " + std::to_string(window) + " " + std::to_string(on));
}
void TestGameUI::ShowInfoWindow(int32_t show, int32_t save, int32_t front) {
  Record("ShowInfoWindow " + std::to_string(show) + " " + std::to_string(save) + " " + std::to_string(front));
}
int32_t TestGameUI::IsWindowOpen(uint32_t window) {
  Record("IsWindowOpen " + std::to_string(window));
  // A window with an entry is answered from the map and leaves the scripted queue alone. The
  // script is one queue for all windows without an entry, so its answers must be queued in the
  // order the code under test asks.
  if (auto it = m_OpenWindows.find(window); it != m_OpenWindows.end()) return it->second;
  return static_cast<int32_t>(Answer("IsWindowOpen"));
}
void TestGameUI::ShowTitleScreen() { Record("ShowTitleScreen"); }
void TestGameUI::ResetMainMenuUI() { Record("ResetMainMenuUI"); }
void TestGameUI::CloseGameScreen() { Record("CloseGameScreen"); }
void TestGameUI::ShowPopupMenu(int32_t show, int32_t count, int32_t x, int32_t y) {
  Record("ShowPopupMenu " + std::to_string(show) + " " + std::to_string(count) + " " + std::to_string(x) + " " +
         std::to_string(y));
}
// Reads the stored id without logging, so polling the screen adds no lines to a test's expected
// calls.
uint32_t TestGameUI::GetScreenId() { return m_ScreenId; }
void TestGameUI::SetScreenId(uint32_t id) {
  Record("SetScreenId " + Hex(id));
  m_ScreenId = id;
}
int32_t TestGameUI::AllocNameTag() {
  Record("AllocNameTag");
  return static_cast<int32_t>(Answer("AllocNameTag"));
}
void TestGameUI::SetNameTag(int32_t slot, const char16_t* t, int32_t n, uint32_t colour) {
  Record("SetNameTag " + std::to_string(slot) + " " + Quote(t, n) + " " + Hex(colour));
}
void TestGameUI::FreeNameTag(int32_t slot) { Record("FreeNameTag " + std::to_string(slot)); }
void TestGameUI::FlashWidget(uint32_t w, int32_t on, uint32_t ms, uint32_t colour) {
  Record("FlashWidget " + std::to_string(w) + " " + std::to_string(on) + " " + std::to_string(ms) + " " + Hex(colour));
}
void TestGameUI::UpdateFlashes() { Record("UpdateFlashes"); }
void TestGameUI::PlaceNameTag(int32_t slot, int shown, const float*, const CBRG_Matrix&, float offset) {
  Record("PlaceNameTag " + std::to_string(slot) + " " + std::to_string(shown) + " " +
         std::to_string(static_cast<int>(offset)));
}
// Logs under the same name as the short overload but with more fields, so a search for the prefix
// SetWidgetText finds calls of both.
void TestGameUI::SetWidgetText(uint32_t w, int area, const char16_t* t, int32_t n, int32_t tag, int clear,
                               uint32_t colour, int noFinish) {
  Record("SetWidgetText " + std::to_string(w) + " " + std::to_string(area) + " " + Quote(t, t ? n : 0) + " " +
         std::to_string(tag) + " " + std::to_string(clear) + " " + Hex(colour) + " " + std::to_string(noFinish));
}
void TestGameUI::SetAlpha(uint32_t w, float a) { Record("SetAlpha " + std::to_string(w) + " " + Num(a)); }
void TestGameUI::SetPictureFrame(uint32_t w, uint32_t f) {
  Record("SetPictureFrame " + std::to_string(w) + " " + std::to_string(f));
}
void TestGameUI::SetDragIcon(int32_t p) { Record("SetDragIcon " + std::to_string(p)); }
void TestGameUI::SetCursorPicture(int32_t p) { Record("SetCursorPicture " + std::to_string(p)); }
void TestGameUI::ShowHotbar(int32_t show, int32_t group, int32_t save) {
  // Writes the entry even if there was none, so from the first call on IsWindowOpen reports this
  // window's state from the map and not from the script. The chain power, trade and filter windows
  // do the same.
  m_OpenWindows[kUiHotBar] = show;
  // Hiding the bar keeps the group it last showed: showing group 2 and then hiding with group 0
  // leaves m_HotbarGroup at 2.
  if (show) m_HotbarGroup = static_cast<uint32_t>(group);
  Record("ShowHotbar " + std::to_string(show) + " " + std::to_string(group) + " " + std::to_string(save));
}
void TestGameUI::ShowChainPowerWindow(int32_t show, int32_t save) {
  m_OpenWindows[kUiChainPower] = show;
  Record("ShowChainPowerWindow " + std::to_string(show) + " " + std::to_string(save));
}
void TestGameUI::ShowTradeWindow(int32_t show, int32_t save, uint32_t textId) {
  m_OpenWindows[kUiTrade] = show;
  Record("ShowTradeWindow " + std::to_string(show) + " " + std::to_string(save) + " " + std::to_string(textId));
}
void TestGameUI::ShowAmountDialog(int32_t show) { Record("ShowAmountDialog " + std::to_string(show)); }
void TestGameUI::PlaceBesideWidget(uint32_t a, uint32_t b) {
  Record("PlaceBesideWidget " + std::to_string(a) + " " + std::to_string(b));
}
void TestGameUI::TypeChar(uint32_t w, int area, char16_t c, int clear) {
  // Clearing comes before the append, so the character that asks for it becomes the first of the
  // new text: a, then b with clear set, leaves b.
  if (clear) m_Typed[w].clear();
  m_Typed[w].push_back(c);
  // The character is logged as its number, so A appears as 65; Typed gives the readable text.
  Record("TypeChar " + std::to_string(w) + " " + std::to_string(area) + " " + std::to_string(c) + " " +
         std::to_string(clear));
}
std::u16string TestGameUI::Typed(uint32_t w) const {
  // Looked up with find because operator[] would insert an entry and cannot be used in a const
  // method. A widget nobody typed into gives an empty string.
  auto it = m_Typed.find(w);
  return it == m_Typed.end() ? std::u16string() : it->second;
}
void TestGameUI::AddChatLine(const char16_t* t, int32_t n, uint32_t colour, int finish, int log) {
  Record("AddChatLine " + Quote(t, n) + " " + Hex(colour) + " " + std::to_string(finish) + " " + std::to_string(log));
}
void TestGameUI::SetChatLayout(uint32_t layout, int reopen) {
  m_ChatLayout = layout;
  Record("SetChatLayout " + std::to_string(layout) + " " + std::to_string(reopen));
}
void TestGameUI::ShowFilterWindow(int32_t show, int32_t save, uint32_t textId, uint32_t kind) {
  m_OpenWindows[kUiFilter] = show;
  Record("ShowFilterWindow " + std::to_string(show) + " " + std::to_string(save) + " " + std::to_string(textId) +
         " " + std::to_string(kind));
}

// ---- Audio, engine, counters -----------------------------------------------------------------

void TestAudio::SetSoundVolume(int32_t v) { Record("SetSoundVolume " + std::to_string(v)); }
void TestAudio::SetMusicVolume(int32_t v) { Record("SetMusicVolume " + std::to_string(v)); }
void TestAudio::PlayMusic(int32_t track, float time, int32_t loop, int32_t second) {
  Record("PlayMusic " + std::to_string(track) + " " + Num(time) + " " + std::to_string(loop) + " " +
         std::to_string(second));
  // Remembers the track as the one playing, until another PlayMusic replaces it or StopMusic sets
  // it to -1.
  m_Music = track;
}
void TestAudio::StopMusic(float time) {
  Record("StopMusic " + Num(time));
  m_Music = -1;
}
void TestAudio::PlaySound(uint32_t id, float time, float x, float y, float z) {
  Record("PlaySound " + std::to_string(id) + " " + Num(time) + " " + Num(x) + " " + Num(y) + " " + Num(z));
}

int32_t TestEngine::Start(void*) {
  Record("Start");
  return static_cast<int32_t>(Answer("Start"));
}
void TestEngine::Frame() { Record("Frame"); }
int32_t TestEngine::LoadScene(const char* name, const uint8_t*, uint32_t size) {
  // The scene's bytes are ignored and only their size is logged; a null name is logged as an empty
  // one.
  Record(std::string("LoadScene \"") + (name ? name : "") + "\" " + std::to_string(size));
  return static_cast<int32_t>(Answer("LoadScene"));
}
int32_t TestEngine::TakeScreenshot(char* pathOut, size_t capacity) {
  Record("TakeScreenshot");
  // Path and result come from two separate scripts under the same name. The path is used up only
  // when there is a buffer for it, the result on every call.
  if (pathOut && capacity) platform::StrCopy(pathOut, capacity, AnswerText("TakeScreenshot").c_str());
  return static_cast<int32_t>(Answer("TakeScreenshot"));
}
void TestEngine::ExecuteCommand(const CommandRecord& r) {
  // Logs the first three parameters, read as signed integers, whichever member of the union the
  // caller set.
  Record("ExecuteCommand " + std::to_string(r.id) + " " + std::to_string(r.params[0].i) + " " +
         std::to_string(r.params[1].i) + " " + std::to_string(r.params[2].i));
}
void TestEngine::LogLine(const char* text) { Record(std::string("LogLine ") + (text ? text : "")); }

void TestPerfCounters::Start(uint32_t category) { Record("start " + std::to_string(category)); }
void TestPerfCounters::Stop(uint32_t category, int32_t hit) {
  Record("stop " + std::to_string(category) + (hit ? " hit" : " miss"));
}

// ---- Clock -----------------------------------------------------------------------------------

TestClock::TestClock(uint32_t start) : m_pTick(std::make_shared<uint32_t>(start)) {
  // The tick source holds its own share of the counter instead of a pointer to this clock, so the
  // value it reads stays alive for as long as the source is installed.
  std::shared_ptr<uint32_t> tick = m_pTick;
  platform::SetTickSourceForTest([tick] { return *tick; });
}

// The tick source is global to the process, so it is removed here; two clocks alive at once would
// replace and remove each other's source.
TestClock::~TestClock() { platform::SetTickSourceForTest(nullptr); }

// ---- Harness ---------------------------------------------------------------------------------

namespace {
constexpr const char* kWindowClass = "HxGameHarness";

// Takes every queued message off the queue (WM_PAINT is answered, so it does not come again).
void DrainMessages() {
  platform::MSG m;
  // Messages are removed without being dispatched, so they do not reach the window procedure from
  // here. An unanswered WM_PAINT would be reported again and again and this loop would not end.
  while (platform::PeekMessageA(&m, nullptr, 0, 0, platform::PM_REMOVE)) {
    if (m.message == platform::WM_PAINT) platform::ValidateRect(m.hwnd, nullptr);
  }
}

platform::LRESULT HarnessProc(platform::HWND w, platform::UINT m, platform::WPARAM wp, platform::LPARAM lp) {
  return platform::DefWindowProcA(w, m, wp, lp);
}
}  // namespace

GameHarness::GameHarness(bool withWindow)
    : m_OldFolder(platform::GetWorkingDirectory()),
      m_pBoxes(std::make_shared<std::vector<std::string>>()),
      m_pDebug(std::make_shared<std::vector<std::string>>()),
      m_pBoxAnswer(std::make_shared<int>(platform::IDOK)) {
  // m_OldFolder was read in the initialiser list, before this change of folder. A failure is
  // merely logged, and the harness then goes on in the folder it was started from.
  if (chdir(m_Folder.Path().c_str()) != 0) platform::LogLine("harness: cannot enter %s", m_Folder.Path().c_str());
  // The working directory has just changed, so path lookups remembered from the previous folder
  // must not be reused; the destructor clears them again for the same reason.
  platform::ClearPathCache();
  // The sinks capture shared pointers by value and not the harness itself, so what they write to
  // lives as long as they do.
  auto boxes = m_pBoxes;
  auto answer = m_pBoxAnswer;
  platform::SetMessageBoxSink([boxes, answer](const char* text, const char* caption, platform::UINT) {
    // Stored as caption, colon, text, for example "Error: No file"; a null part becomes empty.
    boxes->push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
    // Read when the box is raised, so a test can change the answer between two boxes. Until then
    // it is IDOK.
    return *answer;
  });
  auto debug = m_pDebug;
  platform::SetDebugSink([debug](const char* text) { debug->push_back(text ? text : ""); });
  if (withWindow) {
    // Switched on before the window is created, so that it is already made in headless mode.
    platform::SetHeadlessWindows(true);
    platform::WNDCLASSEXA wc{};
    wc.cbSize = 48;
    wc.lpfnWndProc = &HarnessProc;
    wc.lpszClassName = kWindowClass;
    platform::RegisterClassExA(&wc);
    m_Window = platform::CreateWindowExA(0, kWindowClass, "Game", platform::WS_POPUP, 0, 0, 800, 600, nullptr,
                                         nullptr, nullptr, nullptr);
    if (m_Window) {
      platform::ShowWindow(m_Window, platform::SW_SHOW);
      // Gives the window focus by injection, so the tests do not depend on which window the
      // desktop has in front.
      platform::InjectFocus(m_Window, true);
    }
  }
}

// Undoes the constructor. Members are destroyed after this body, so the process has already gone
// back to the old folder when m_Folder's destructor runs.
GameHarness::~GameHarness() {
  if (m_Window) {
    // The window goes before its class, since a class cannot be unregistered while a window of it
    // exists. The drain follows so that messages left by the destruction do not reach the next
    // test's queue.
    platform::DestroyWindow(m_Window);
    platform::UnregisterClassA(kWindowClass, nullptr);
    DrainMessages();
    platform::SetHeadlessWindows(false);
  }
  platform::SetDebugSink(nullptr);
  platform::SetMessageBoxSink(nullptr);
  if (chdir(m_OldFolder.c_str()) != 0) platform::LogLine("harness: cannot return to %s", m_OldFolder.c_str());
  platform::ClearPathCache();
}

// Hands out pointers to the harness's own members, so the harness must outlive the game that uses
// them. Fixtures therefore declare it ahead of their GameServices and CHXO_Game: members are
// destroyed in reverse order.
GameServices GameHarness::Services() {
  GameServices s;
  s.net = &m_Net;
  s.ui = &m_Ui;
  s.audio = &m_Audio;
  s.engine = &m_Engine;
  s.perf = &m_Perf;
  s.clock = &m_Clock;
  return s;
}

// The key stays down until ReleaseKey is called. Messages the injection queues are thrown away at
// once, so code under test sees the key through its state and not through the queue.
void GameHarness::PressKey(uint32_t virtualKey) {
  platform::InjectKey(m_Window, virtualKey, true);
  DrainMessages();
}

void GameHarness::ReleaseKey(uint32_t virtualKey) {
  platform::InjectKey(m_Window, virtualKey, false);
  DrainMessages();
}

}  // namespace hx::test
