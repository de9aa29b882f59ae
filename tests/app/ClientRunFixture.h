// Running the whole client in-process on generated demo data against the local servers: the
// data folder made once per suite (copied from the build's demo data set, or from one generated
// with extra lines appended to its sources), the working folder, message boxes, entry options and
// local-server options of a run, and the checks made after it (the logs' fault lines, the password
// in no file); where the client shows a character on the screen; the suite that holds the data
// set and the drive of a run into the world.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "client/data/Data.h"
#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "foundation/FileSystem.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"
#include "renderer/Log.h"
#include "tests/common/TempDir.h"
#include "tools/hxdemo/DemoData.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer.h"
#include "tools/hxserver/LocalServer_Zones.h"
#include "tools/netpeers/ZonePeer.h"

namespace hx::test {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether SDL runs under its offscreen driver (the runs that show windows need it).
inline bool OffscreenDriver() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && std::string(driver) == "offscreen";
}

// The demo data set copied into a temporary folder from the one the build generated (`builtDir`,
// target demo_data): generating it takes seconds of processor time, copying it a fraction of one.
// `extra` maps a demo source file name to lines appended to it: such a set is generated from the
// changed sources once for the build's set and kept beside it in "<builtDir>-sets", named by the
// build's set's time and the lines; one process generates it while the others wait on its lock.
class DemoDataSet {
 public:
  DemoDataSet(const std::string& builtDir, const std::string& sourceDir, const std::string& shaderDir,
              const std::map<std::string, std::string>& extra = {}) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_time_type built = fs::last_write_time(fs::path(builtDir) / "string.bin", ec);
    if (ec) {
      m_Error = "the build's demo data set is missing from " + builtDir + " (target demo_data)";
      return;
    }
    const std::string from = extra.empty() ? builtDir : SetWith(builtDir, built, sourceDir, shaderDir, extra);
    if (from.empty()) return;
    fs::copy(from, m_Data.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
      m_Error = "cannot copy the demo data set from " + from + ": " + ec.message();
      return;
    }
    m_Ok = true;
  }
  bool Ok() const { return m_Ok; }
  const std::string& Error() const { return m_Error; }
  const std::string& Path() const { return m_Data.Path(); }

 private:
  // The kept set with `extra` (made first when missing), or "" with m_Error.
  std::string SetWith(const std::string& builtDir, std::filesystem::file_time_type built, const std::string& sourceDir,
                      const std::string& shaderDir, const std::map<std::string, std::string>& extra) {
    namespace fs = std::filesystem;
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over each file name and its lines
    for (const auto& [file, lines] : extra)
      for (const std::string* part : {&file, &lines})
        for (const char c : *part + '\0') hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char stamp[24], name[48];
    std::snprintf(stamp, sizeof stamp, "%016llx", static_cast<unsigned long long>(built.time_since_epoch().count()));
    std::snprintf(name, sizeof name, "%s-%016llx", stamp, static_cast<unsigned long long>(hash));
    const fs::path sets = builtDir + "-sets", set = sets / name;
    std::error_code ec;
    fs::create_directories(sets, ec);
    const int lock = open((set.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (ec || lock < 0 || flock(lock, LOCK_EX) != 0) {
      m_Error = "cannot lock " + set.string() + ".lock";
      if (lock >= 0) close(lock);
      return "";
    }
    if (!fs::exists(set)) {
      // Sets made for an earlier build's set go first.
      for (const auto& entry : fs::directory_iterator(sets, ec))
        if (entry.path().filename().string().rfind(stamp, 0) != 0) fs::remove_all(entry.path(), ec);
      TempDir source;
      fs::copy(sourceDir, source.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
      for (const auto& [file, lines] : extra) {
        std::ofstream out(source.File(file), std::ios::binary | std::ios::app);
        out << "\n" << lines;
      }
      const fs::path part = set.string() + ".part";
      fs::remove_all(part, ec);
      std::vector<std::string> files;
      if (!hx::demo::GenerateDemoData(source.Path(), shaderDir, part.string(), &files, &m_Error)) {
        close(lock);
        return "";
      }
      fs::rename(part, set, ec);
    }
    close(lock);  // lets the lock go
    if (!fs::exists(set)) {
      m_Error = "cannot keep the demo data set in " + set.string();
      return "";
    }
    return set.string();
  }

  TempDir m_Data;
  bool m_Ok = false;
  std::string m_Error;
};

// A player's click of a button at a window point: the cursor moves there first, then the
// messages arrive.
inline void ClickButtonAt(platform::HWND window, int x, int y, platform::UINT down, platform::UINT up,
                          platform::WPARAM held) {
  const platform::LPARAM at = platform::MAKELPARAM(x, y);
  platform::POINT cursor{x, y};
  platform::ClientToScreen(window, &cursor);
  platform::SetCursorPos(cursor.x, cursor.y);
  platform::PostMessageA(window, platform::WM_MOUSEMOVE, 0, at);
  platform::PostMessageA(window, down, held, at);
  platform::PostMessageA(window, up, 0, at);
}
inline void RightClickAt(platform::HWND window, int x, int y) {
  ClickButtonAt(window, x, y, platform::WM_RBUTTONDOWN, platform::WM_RBUTTONUP, platform::MK_RBUTTON);
}
inline void LeftClickAt(platform::HWND window, int x, int y) {
  ClickButtonAt(window, x, y, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP, platform::MK_LBUTTON);
}

// The head-up display's game menu button; the pop-up menu's first and third entries.
constexpr int kGameMenuButton = 52, kFirstEntry = 673, kThirdEntry = 677;

// A widget's middle on the screen while it shows; {-1, -1} else.
struct Point {
  int x = -1, y = -1;
  bool Known() const { return x >= 0; }
};
inline Point MiddleOf(CHXO_UIEventType* ui, int id) {
  CGUI_Widget* w = ui ? ui->FindWidget(id) : nullptr;
  if (!w || !w->IsVisible()) return {};
  int32_t x = 0, y = 0, width = 0, height = 0;
  w->GetRect(&x, &y, &width, &height);
  return {x + width / 2, y + height / 2};
}

// A click into the head-up display's chat box, which gives it the keys.
inline void ClickChatBox(platform::HWND w) { LeftClickAt(w, 198, 580); }

// Text typed as a player types it on a keyboard: each letter's key goes down and up around its
// character.
inline void TypeWithKeys(platform::HWND w, const std::string& text) {
  for (char c : text) {
    const bool letter = c >= 'a' && c <= 'z';
    const platform::UINT key = letter ? static_cast<platform::UINT>(c - 'a' + 'A') : static_cast<platform::UINT>(c);
    if (letter || c == ' ') platform::InjectKey(w, key, true);
    platform::PostMessageA(w, platform::WM_CHAR, static_cast<unsigned char>(c), 0);
    if (letter || c == ' ') platform::InjectKey(w, key, false);
  }
}

// A line typed into the chat box with the keys; Enter sends.
inline void SayWithKeys(platform::HWND w, const std::string& line) {
  ClickChatBox(w);
  TypeWithKeys(w, line);
  platform::PostMessageA(w, platform::WM_CHAR, platform::VK_RETURN, 0);
  platform::InjectKey(w, platform::VK_RETURN, false);
}

// How often `part` stands in `text` (a record's lines of a kind, a list's lines of a text).
template <typename Text>
size_t Count(const Text& text, const Text& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != Text::npos; at = text.find(part, at + 1)) ++n;
  return n;
}
inline size_t Count(const std::string& text, const std::string& part) { return Count<std::string>(text, part); }

// The text of a text area of the in-game interface (empty without one).
inline std::u16string ListText(CHXO_Game& game, int id) {
  CHXO_UIEventType* ui = game.UIEventIfAny();
  const auto* list = ui ? dynamic_cast<const CGUI_TextArea*>(ui->FindWidget(id)) : nullptr;
  return list ? list->GetText() : std::u16string();
}

// A text of the client's string table filled with `args` (empty when the table lacks it).
inline std::u16string Expanded(CHXO_Game& game, uint32_t id, std::initializer_list<uint32_t> args) {
  char16_t text[256] = {};
  const std::vector<uint32_t> values(args);
  const int n = game.GameText(id, text, 256, static_cast<uint32_t>(values.size()), values.data());
  return n > 0 ? std::u16string(text, static_cast<size_t>(n)) : std::u16string();
}

// The colour `text` is shown in by a text area of the in-game interface (0 when not shown).
inline uint32_t ColourOf(CHXO_Game& game, int id, const std::u16string& text) {
  CHXO_UIEventType* ui = game.UIEventIfAny();
  const auto* area = ui ? dynamic_cast<const CGUI_TextArea*>(ui->FindWidget(id)) : nullptr;
  if (!area || !area->GetTextBox() || text.empty()) return 0;
  const auto& cells = area->GetTextBox()->GetCells();
  for (size_t i = 0; i + text.size() <= cells.size(); ++i) {
    size_t n = 0;
    while (n < text.size() && cells[i + n].character == text[n]) ++n;
    if (n == text.size()) return cells[i].colour;
  }
  return 0;
}

// The player's clicks and keys queued and given one at a time, a few main-loop passes apart: the
// window takes a click where the cursor is when the click is handled.
class PacedHand {
 public:
  explicit PacedHand(const hx::drive::CHand& hand) : m_Hand(hand) {}
  PacedHand(const PacedHand&) = delete;
  PacedHand& operator=(const PacedHand&) = delete;
  void Click(int id) { m_Pending.push_back([this, id](platform::HWND w) { m_Hand.Click(w, id); }); }
  void Hover(int id) { m_Pending.push_back([this, id](platform::HWND w) { m_Hand.Hover(w, id); }); }
  void ClickAt(int x, int y) { m_Pending.push_back([this, x, y](platform::HWND w) { m_Hand.ClickAt(w, x, y); }); }
  void Type(const std::string& text) { m_Pending.push_back([this, text](platform::HWND w) { m_Hand.Type(w, text); }); }
  void Press(platform::UINT key) { m_Pending.push_back([this, key](platform::HWND w) { m_Hand.Press(w, key); }); }
  bool Idle() const { return m_Pending.empty(); }
  // Once every main-loop pass: every third pass gives the next one.
  void OnFrame(platform::HWND window, int frame) {
    if (m_Pending.empty() || frame % 3 != 0) return;
    m_Pending.front()(window);
    m_Pending.pop_front();
  }

 private:
  hx::drive::CHand m_Hand;
  std::deque<std::function<void(platform::HWND)>> m_Pending;
};

// The pixels of the drive's screenshot `name` (the last one, and a failure, when there is none).
inline DemoPixels ShotOf(const hx::drive::CDrive& drive, const std::string& name) {
  const auto& shots = drive.ShotPixels();
  for (size_t i = 0; i < shots.size(); ++i)
    if (drive.Shots()[i].find(name + ".png") != std::string::npos)
      return DemoPixels(shots[i], static_cast<int>(drive.ShotWidth()));
  ADD_FAILURE() << "no screenshot " << name;
  static const std::vector<uint32_t> kNone;
  return DemoPixels(shots.empty() ? kNone : shots.back(), static_cast<int>(drive.ShotWidth()));
}

// Where the client shows a character: its box on the screen, from its feet to its head and half
// as wide as it is high, with its centre.
struct ScreenBox {
  bool modelled = false;
  int x = -1, y = -1;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool OnScreen() const { return modelled && x >= 0 && x < 800 && y >= 0 && y < 600 && y1 > y0; }
  bool Overlaps(const ScreenBox& o) const { return OnScreen() && o.OnScreen() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  // Of the box's pixels, the share that passes `test`.
  double Share(const DemoPixels& shot, bool (*test)(uint32_t)) const {
    int n = 0, all = 0;
    for (int py = std::max(0, y0); py < std::min(600, y1); ++py)
      for (int px = std::max(0, x0); px < std::min(800, x1); ++px, ++all) n += test(shot.At(px, py)) ? 1 : 0;
    return all ? static_cast<double>(n) / all : 0.0;
  }
};

inline ScreenBox ScreenBoxOf(CHXO_Game& g, CharacterRecord* r) {
  ScreenBox s;
  CBRG_Vector3 centre;
  CBRG_Matrix matrix;
  s.modelled = r && r->handle;
  if (!s.modelled || !g.GetEntityCenterMatrix(r->handle, &centre, &matrix)) return s;
  // The model stands on its origin: the box centre lies half its height above the feet.
  const CBRG_Vector3 mid = matrix.GetRow(3);
  CBRG_Vector3 feet = mid, head = mid;
  feet.y -= centre.y;
  head.y += centre.y;
  int fx = 0, fy = 0, hx = 0, hy = 0;
  if (!g.WorldToScreen(mid, &s.x, &s.y) || !g.WorldToScreen(feet, &fx, &fy) || !g.WorldToScreen(head, &hx, &hy)) {
    s.x = s.y = -1;
    return s;
  }
  const int quarter = std::max(1, (fy - hy) / 4);
  s.x0 = s.x - quarter;
  s.x1 = s.x + quarter;
  s.y0 = hy;
  s.y1 = fy;
  return s;
}

// What the frame on the screen was drawn from. The client draws a frame from the state its last
// update left and updates again before the frame hook runs, so on a slow machine the state a hook
// sees has moved on from the picture it reads back. Given what a test measures of the game at
// every pass of the hook, this keeps what was measured on the pass before the last frame was drawn.
template <class State>
class DrawnState {
 public:
  // At every pass of the frame hook, with what the game holds now.
  void Pass(CHXO_Game& game, State now) {
    const uint32_t frames = game.Engine().FrameTimer().m_FrameCount;
    if (frames != m_Frames) {
      // One frame is drawn between two passes at most; anything else leaves the picture unknown.
      m_Drawn = frames == m_Frames + 1 ? m_Last : std::nullopt;
      m_Frames = frames;
    }
    m_Last = std::move(now);
  }
  // The state the frame on the screen was drawn from; none until a frame drawn after a pass.
  const std::optional<State>& Drawn() const { return m_Drawn; }

 private:
  uint32_t m_Frames = 0;
  std::optional<State> m_Last, m_Drawn;
};

// One pass of the drive; where it took a screenshot, keeps the state the shot frame was drawn
// from (when known) by the shot's file.
template <typename State>
void DriveKeepingShotState(hx::drive::CDrive& drive, CHXO_Game& g, int frame, const DrawnState<State>& drawn,
                           std::map<std::string, State>* atShot) {
  const size_t shots = drive.Shots().size();
  drive.OnFrame(g, frame);
  if (drive.Shots().size() > shots && drawn.Drawn()) (*atShot)[drive.Shots().back()] = *drawn.Drawn();
}

// The lines of a run's logs that report a fault, each with its line end: an error, a warning, a
// sanitizer's report, or a file that failed or cannot be loaded or found (matched in any case).
inline std::string FaultLines(const std::string& logs) {
  std::string out;
  size_t at = 0;
  while (at < logs.size()) {
    size_t end = logs.find('\n', at);
    if (end == std::string::npos) end = logs.size();
    std::string lower = logs.substr(at, end - at);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"error", "warning", "sanitizer", "fail", "cannot", "can't", "unable", "not found"})
      if (lower.find(word) != std::string::npos) {
        out += logs.substr(at, end - at) + "\n";
        break;
      }
    at = end + 1;
  }
  return out;
}

// One run of the client in the data folder: the working folder, the message-box sink, the
// entry options and the local servers' options; restored afterwards.
class ClientRun {
 public:
  static constexpr const char* kPassword = "hxdemo";

  ClientRun(const std::string& dataDir, const std::string& shotDir) : m_Shots(shotDir) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) m_OldDir = cwd;
    m_InData = chdir(dataDir.c_str()) == 0;
    for (const char* log : {"BRGEngineLog.txt", "BRGLog.txt"}) std::remove(log);
    platform::ClearPathCache();
    platform::SetMessageBoxSink([this](const char* text, const char* caption, platform::UINT) {
      m_Boxes.push_back(std::string(caption) + ": " + text);
      return 1;
    });
    options.launchToken = "client-run-launch";
    options.secondToken = "client-run-second";
    options.lockFolder = m_Lock.Path().c_str();
    options.crashHandler = false;
    options.dialogMessageBox = false;
    options.headless = true;
    std::filesystem::create_directories(m_Shots);
    m_Began = std::filesystem::file_time_type::clock::now();
  }
  ~ClientRun() {
    if (m_ServerLog) std::fclose(m_ServerLog);
    // Copies for reading after the run; the runs' own files stay apart while they run.
    if (!m_Prefix.empty()) {
      std::error_code ec;
      for (const char* name : {"record.txt", "server-log.txt"})
        std::filesystem::copy_file(m_Records.File(name), m_Shots + "/" + m_Prefix + name,
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    platform::SetMessageBoxSink(nullptr);
    platform::SetHeadlessWindows(false);
    g_RendererLog.Close();
    g_RendererLog.SetFileFlag(false);
    platform::ClearPathCache();
    if (!m_OldDir.empty() && chdir(m_OldDir.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << m_OldDir;
  }
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  bool InData() const { return m_InData; }
  // Runs the program with `extraTokens` on its command line; `frame` gets every main-loop pass
  // with its number.
  int Run(const std::string& extraTokens, std::function<void(CHXO_Game&, int)> frame) {
    // What an earlier run of this thread left queued goes first: a drive that ends the loop itself
    // leaves the quit its window posts when it is destroyed, which would end this run at once.
    platform::MSG left;
    while (platform::PeekMessageA(&left, nullptr, 0, 0, platform::PM_REMOVE)) {
    }
    options.onFrame = [this, frame](CHXO_Game& game) { frame(game, ++m_Frames); };
    return HxMain(options.launchToken + " " + options.secondToken + " " + extraTokens, options);
  }
  // Starts the local servers with `servers` and runs the program in its window against them; the
  // servers stop when the run ends. -1, and a failure, when they do not start.
  int RunInWindow(const hx::server::ServerOptions& servers, std::function<void(CHXO_Game&, int)> frame) {
    hx::server::CLocalServer server(servers);
    if (!server.Start()) {
      ADD_FAILURE() << "the local servers did not start";
      return -1;
    }
    return RunInWindow(server, std::move(frame));
  }
  // The same against local servers the test started (and may steer while the client runs).
  int RunInWindow(const hx::server::CLocalServer& server, std::function<void(CHXO_Game&, int)> frame) {
    options.headless = false;
    return Run(PortsToken(server), std::move(frame));
  }
  // The servers' options for the test account on ports the system gives them when they start
  // (see PortsToken). The record and the server's log are the run's own, so that runs of the same
  // test at once never read each other's record; they are copied to the shots folder under
  // `prefix` when the run ends.
  hx::server::ServerOptions ServerOptions(const std::string& prefix) {
    hx::server::ServerOptions o;
    o.loginPort = o.worldPort = o.zonePort = 0;
    o.account = "demo";
    o.passwordForm = hx::server::PasswordForm(kPassword);
    o.recordPath = m_Records.File("record.txt");
    m_Prefix = prefix;
    m_ServerLog = std::fopen(m_Records.File("server-log.txt").c_str(), "w");
    if (m_ServerLog) o.log = m_ServerLog;
    return o;
  }
  // The client's ports token for the started servers: their ports and three local datagram
  // ports free now, so that no other program on the machine (a running demo, another checkout's
  // tests) can take a run's ports.
  static std::string PortsToken(const hx::server::CLocalServer& server) {
    return hx::server::ClientPortsToken(server, hx::peers::FreeUdpPortBase());
  }
  std::string Record() const { return ReadWholeFile(m_Records.File("record.txt")); }
  // After a driven run: whether the drive reached its last screen (else its stop line and the
  // servers' record).
  ::testing::AssertionResult Reached(hx::drive::CDrive& drive) const {
    if (drive.Done()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << drive.StopLine() << "\n" << Record();
  }
  // The engine's and the renderer's logs and the message boxes of the run.
  std::string Logs() const {
    std::string all = ReadWholeFile("BRGEngineLog.txt") + ReadWholeFile("BRGLog.txt");
    for (const std::string& box : m_Boxes) all += box + "\n";
    return all;
  }
  // After the servers stopped: every file of the working folder written since the run began
  // (logs, chat logs, settings) and the record and server log are free of the password.
  void ExpectPasswordInNoFile() {
    if (m_ServerLog) std::fclose(m_ServerLog);
    m_ServerLog = nullptr;
    std::vector<std::string> files = {m_Records.File("record.txt"), m_Records.File("server-log.txt")};
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
      if (entry.is_regular_file() && entry.last_write_time() >= m_Began) files.push_back(entry.path().string());
    for (const std::string& file : files)
      EXPECT_EQ(ReadWholeFile(file).find(kPassword), std::string::npos) << file;
    for (const std::string& box : m_Boxes) EXPECT_EQ(box.find(kPassword), std::string::npos) << box;
  }
  int Frames() const { return m_Frames; }
  // The message boxes the run showed, as "caption: text".
  const std::vector<std::string>& Boxes() const { return m_Boxes; }
  // The front buffer saved in the shots folder as `name`; its size (and pixels into `argb`).
  std::pair<uint32_t, uint32_t> SaveScreenshot(CHXO_Game& game, const std::string& name,
                                               std::vector<uint32_t>* argb = nullptr) const {
    return hx::drive::SaveScreenshot(game, m_Shots + "/" + name, argb);
  }

  EntryOptions options;

 private:
  std::string m_Shots, m_OldDir, m_Prefix;
  bool m_InData = false;
  TempDir m_Lock;
  TempDir m_Records;  // the servers' record and log of this run
  std::vector<std::string> m_Boxes;
  int m_Frames = 0;
  FILE* m_ServerLog = nullptr;
  std::filesystem::file_time_type m_Began;
};

// Whether the middle of a drawn 800 x 600 frame is one flat colour (the view inside a body): of
// its 120 x 80 pixels around the centre, nearly all lie within a few levels of the first.
inline bool FlatMiddle(const std::vector<uint32_t>& argb, uint32_t width) {
  if (width != 800 || argb.size() < 800u * 600u) return false;
  const uint32_t first = argb[300 * 800 + 400];
  int near = 0, all = 0;
  for (int y = 260; y < 340; ++y)
    for (int x = 340; x < 460; ++x, ++all) {
      const uint32_t c = argb[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
      bool close = true;
      for (int shift : {0, 8, 16}) close = close && std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((first >> shift) & 0xFF)) <= 6;
      near += close ? 1 : 0;
    }
  return near * 100 >= all * 97;
}

// Where the own character's view stands: the point 150 units ahead of its feet against the feet on
// the screen (with the camera behind the character the point lies up the screen, more up than
// aside), and how far the camera stands behind its feet along its forward axis.
struct OwnViewLine {
  int up = 0, aside = 0;
  float cameraBehind = 0;
  bool Behind() const { return cameraBehind > 50.0f && up > 5 && std::abs(aside) < up; }
};
inline OwnViewLine OwnViewLineOf(CHXO_Game& g) {
  OwnViewLine v;
  const CBRG_Vector3 feet = g.m_World.ownTransform.GetRow(3);
  CBRG_Vector3 forward = g.m_World.ownTransform.GetRow(2);
  forward.y = 0.0f;
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  if (length <= 0.0f) return v;
  const CBRG_Vector3 camera = g.Engine().Camera().m_world.GetRow(3);
  v.cameraBehind = ((feet.x - camera.x) * forward.x + (feet.z - camera.z) * forward.z) / length;
  int fx = 0, fy = 0, ax = 0, ay = 0;
  if (g.WorldToScreen(feet, &fx, &fy) && g.WorldToScreen(feet + forward * (150.0f / length), &ax, &ay)) {
    v.up = fy - ay;
    v.aside = ax - fx;
  }
  return v;
}

// A pixel of the gates' amber stone on the ground, lit or shaded: red strong, green between a half
// and nine tenths of it, blue under a third (the grass is greener, the earth and the rock bluer).
inline bool GateStonePixel(uint32_t c) {
  const int r = static_cast<int>(c >> 16 & 0xFF), g = static_cast<int>(c >> 8 & 0xFF), b = static_cast<int>(c & 0xFF);
  return r > 100 && g * 10 > r * 5 && g * 10 < r * 9 && b * 3 < r;
}

// Where a gate's circle lies on the screen: the box around its rim's points from the feet's height
// to 150 above it (the ground rises towards the hill); not ahead when some point lies behind the
// camera.
struct GateSight {
  DemoBox box{};
  bool ahead = false;
};
inline GateSight GateSightOf(CHXO_Game& g, const hx::server::ZoneGate& gate) {
  GateSight s;
  float x = 0, y = 0, z = 0, heading = 0;
  if (!g.OwnPose(&x, &y, &z, &heading)) return s;
  s.box = {0, 1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (int k = 0; k < 16; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / 16.0f;
    for (float up : {0.0f, 150.0f}) {
      int32_t sx = 0, sy = 0;
      if (!g.WorldToScreen(CBRG_Vector3(gate.x + gate.radius * std::cos(a), y + up, gate.z + gate.radius * std::sin(a)), &sx, &sy))
        return s;
      s.box = {0, std::min(s.box.x0, sx), std::min(s.box.y0, sy), std::max(s.box.x1, sx), std::max(s.box.y1, sy)};
    }
  }
  s.ahead = true;
  return s;
}

// The gate stone's pixels of a frame inside the box its gate's circle lies in.
inline int GateStonePixels(const DemoPixels& frame, const GateSight& sight) {
  int n = 0;
  constexpr int kLargest = 4096;  // beyond any frame
  for (int y = std::max(sight.box.y0, 0); y <= std::min(sight.box.y1, kLargest); ++y)
    for (int x = std::max(sight.box.x0, 0); x <= std::min(sight.box.x1, kLargest); ++x) n += GateStonePixel(frame.At(x, y));
  return n;
}

// Where the camera stands for a world frame: how far behind the own character's feet along its
// forward axis, and how many degrees its forward lies off the character's, both level.
struct CameraSight {
  float cameraBehind = 0.0f;
  float degreesOff = 180.0f;
};
inline CameraSight CameraSightOf(CHXO_Game& g) {
  CameraSight v;
  v.cameraBehind = OwnViewLineOf(g).cameraBehind;
  const CBRG_Vector3 own = g.m_World.ownTransform.GetRow(2), camera = g.Engine().Camera().m_world.GetRow(2);
  float d = std::fabs(std::atan2(own.x, own.z) - std::atan2(camera.x, camera.z));
  if (d > 3.14159265f) d = 6.28318531f - d;
  v.degreesOff = d * 180.0f / 3.14159265f;
  return v;
}

// The forward key held from one step of a drive until the game has lived `seconds` with it
// held, summed from the engine's frame steps: under load the engine caps its step, and the walk is
// measured in the time the character lived. Keeps where the walk began and the view at its end.
class TimedWalk {
 public:
  explicit TimedWalk(float seconds) : m_Seconds(seconds) {}
  void Begin(platform::HWND w, float x, float z) {
    m_From[0] = x;
    m_From[1] = z;
    m_Walking = true;
    platform::InjectKey(w, hx::drive::kForwardKey, true);
  }
  bool Held() const { return m_Held >= m_Seconds; }
  void End(platform::HWND w, float x, float z, const OwnViewLine& view) {
    m_Walking = false;
    m_To[0] = x;
    m_To[1] = z;
    m_View = view;
    platform::InjectKey(w, hx::drive::kForwardKey, false);
  }
  // Called from the run's frame hook in the world.
  void OnFrame(CHXO_Game& g) {
    if (m_Walking) m_Held += g.Engine().FrameTimer().m_Step;
  }
  // The character walked 100 units on at least, away from the viewer.
  void ExpectWalkedOnWithTheCameraBehind() const {
    EXPECT_GE(std::hypot(m_To[0] - m_From[0], m_To[1] - m_From[1]), 100.0f);
    EXPECT_TRUE(m_View.Behind()) << "camera " << m_View.cameraBehind << " units behind; the point ahead " << m_View.up
                                 << " px up, " << m_View.aside << " px aside";
  }

 private:
  float m_Seconds;
  bool m_Walking = false;
  float m_Held = 0.0f;
  float m_From[2] = {}, m_To[2] = {};
  OwnViewLine m_View;
};

// The id of the crowd member named `key` in the first zone of the zone list at `zonesPath`, and
// that crowd's size in `crowd`; 0 (a failure of the test) when the list or the member is missing.
// `crowd` receives the zone's number of crowd members, `walkers` the number of them that walk.
inline uint32_t CrowdMemberId(const std::string& zonesPath, const std::string& key, size_t* crowd = nullptr,
                              size_t* walkers = nullptr) {
  hx::server::CZoneMap map;
  std::string why;
  if (!map.Load(zonesPath, &why) || map.Zones().empty()) {
    ADD_FAILURE() << zonesPath << ": " << why;
    return 0;
  }
  const auto& members = map.Zones().front().crowd;
  if (crowd) *crowd = members.size();
  if (walkers) *walkers = static_cast<size_t>(std::count_if(
                   members.begin(), members.end(), [](const hx::server::CrowdMember& c) { return c.walkMs != 0; }));
  for (const hx::server::CrowdMember& c : members)
    if (c.key == key) return c.id;
  ADD_FAILURE() << "no " << key << " in " << zonesPath;
  return 0;
}

// The nearest-NPC key (the default F7), pressed by a run's frame hook three times a second at
// most while `picking` is set, until the wanted character is the target; `presses` counts them
// and `picked` holds each target the presses made, in order.
// A key acts in the game's update of a drawn frame, so a press is repeated only once two more
// frames have been drawn (by the engine's frame count): on a loaded machine a frame can take
// longer than the pause between presses, and a press the game had not yet seen would count.
class NearestNpcPicker {
 public:
  explicit NearestNpcPicker(uint32_t wanted) : m_Wanted(wanted) {}
  // Called from the run's frame hook in the world.
  void OnFrame(CHXO_Game& g) {
    const uint32_t target = g.Data().m_pTarget ? g.Data().m_pTarget->id : 0;
    const uint32_t drawn = g.Engine().FrameTimer().m_FrameCount;
    const platform::HWND window = g.Window();
    const auto now = std::chrono::steady_clock::now();
    if (picking && target != 0 && (picked.empty() || picked.back() != target)) picked.push_back(target);
    if (!picking || target == m_Wanted || now - m_Last <= std::chrono::milliseconds(330)) return;
    if (presses > 0 && drawn < m_PressFrame + 2) return;
    m_Last = now;
    m_PressFrame = drawn;
    ++presses;
    platform::InjectKey(window, kNearestNpcKey, true);
    platform::InjectKey(window, kNearestNpcKey, false);
  }
  bool picking = false;
  int presses = 0;
  std::vector<uint32_t> picked;

 private:
  static constexpr platform::UINT kNearestNpcKey = 0x76;
  uint32_t m_Wanted;
  uint32_t m_PressFrame = 0;
  std::chrono::steady_clock::time_point m_Last{};
};

// The drive's first walk in the world (step "world-moved") ends at once and sets `picking`: the
// frame hook then presses the nearest-NPC key until the wanted character is the target.
inline void PickAfterTheFirstWalk(std::vector<hx::drive::Step>& steps, bool* picking) {
  for (hx::drive::Step& step : steps) {
    if (step.screen != "world-moved") continue;
    step.settle = std::chrono::milliseconds(0);
    step.holds = nullptr;
    step.act = [picking](const hx::drive::CHand&, platform::HWND w) {
      platform::InjectKey(w, hx::drive::kForwardKey, false);
      *picking = true;
    };
  }
}

// A suite of runs on one demo data set, made once: `Suite::ExtraSources()` gives the lines appended
// to the demo sources (see DemoDataSet).
template <class Suite>
class DemoDataSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_data = new DemoDataSet(HX_DEMO_DIR, HX_SOURCE_DIR "/tools/hxdemo/source", HX_SOURCE_DIR "/data/Shaders",
                             Suite::ExtraSources());
    if (!s_data->Ok()) std::fprintf(stderr, "demo data: %s\n", s_data->Error().c_str());
  }
  static void TearDownTestSuite() {
    delete s_data;
    s_data = nullptr;
  }
  inline static DemoDataSet* s_data = nullptr;
};

// A suite of driven runs: each needs the offscreen driver, the data set and the hand that knows
// the demo's screens.
template <class Suite>
class DemoDriveSuite : public DemoDataSuite<Suite> {
 protected:
  void SetUp() override {
    if (!OffscreenDriver()) GTEST_SKIP() << "needs SDL_VIDEODRIVER=offscreen";
    ASSERT_TRUE(this->s_data->Ok());
    ASSERT_TRUE(hand.Load(HX_SOURCE_DIR "/tools/hxdemo/source/menu.txt", &error)) << error;
    ASSERT_TRUE(hand.LoadGame(HX_SOURCE_DIR "/tools/hxdemo/source/game.txt", &error)) << error;
  }
  hx::drive::CHand hand;
  std::string error;
};

// The drive of a run from the title screen into the world with the test account, and on in the
// world: each screen is acted on once its readiness answers true (the character list once the
// server has sent it, the world list likewise). Outlives the drive made with its timing.
class WorldDrive {
 public:
  // The compass of the head-up display.
  static constexpr int kCompass = 46;

  // With `compass`, the in-world screens are told by the compass, for windows the zone opens
  // cover the rest of the head-up display.
  WorldDrive(ClientRun& run, bool compass)
      : m_Steps(hx::drive::FrontEndSteps("demo", ClientRun::kPassword, true)) {
    if (compass)
      for (hx::drive::Step& step : m_Steps)
        if (step.inGame) step.widget = kCompass;
    m_Readiness["world-list"] = [&run] { return run.Record().find("LOBBY_WORLD_LIST") != std::string::npos; };
    m_Readiness["char-select"] = [&run] { return run.Record().find("MSG_CHAR_LIST") != std::string::npos; };
    m_WaitsOn["world-list"] = "LOBBY_WORLD_LIST in the servers' record";
    m_WaitsOn["char-select"] = "MSG_CHAR_LIST in the servers' record";
  }
  WorldDrive(const WorldDrive&) = delete;
  WorldDrive& operator=(const WorldDrive&) = delete;

  // An in-world step (told by the compass), shown once `ready` answers true and acted on `settle`
  // after (negative: the timing's settle).
  void Add(const std::string& name, std::function<bool()> ready,
           std::function<void(const hx::drive::CHand&, platform::HWND)> act,
           std::chrono::milliseconds settle = std::chrono::milliseconds(-1)) {
    m_Steps.push_back({name, kCompass, hx::drive::kHudFrame, std::move(act), true, nullptr, settle});
    m_Readiness[name] = std::move(ready);
  }
  // A screen of the steps counts as shown only once `ready` answers true.
  void ReadyWhen(const std::string& screen, std::function<bool()> ready) { m_Readiness[screen] = std::move(ready); }
  std::vector<hx::drive::Step> TakeSteps() { return std::move(m_Steps); }
  // The steps with a walk of the test's own taking over the keys in the world: the drive's
  // forward walk (step "world-moved") left out, `*walking` set once the world shows.
  std::vector<hx::drive::Step> TakeStepsForAWalk(bool* walking) {
    std::vector<hx::drive::Step> steps = TakeSteps();
    std::erase_if(steps, [](const hx::drive::Step& s) { return s.screen == "world-moved"; });
    for (hx::drive::Step& s : steps)
      if (s.screen == "world") s.act = [walking](const hx::drive::CHand&, platform::HWND) { *walking = true; };
    return steps;
  }
  // The steps into the world, the player standing still once it shows (none when the steps
  // never reach it).
  std::vector<hx::drive::Step> TakeStepsStandingInTheWorld() {
    std::vector<hx::drive::Step> steps = TakeSteps();
    while (!steps.empty() && steps.back().screen != "world") steps.pop_back();
    if (!steps.empty()) steps.back().act = nullptr;
    return steps;
  }
  // 60 s to the first screen (the client's start on a loaded machine), 60 s between screens (a
  // step may walk to a gate and load the next zone's scene, under the sanitizers on two busy
  // cores), 90 s into the world;
  // each screen acted on once shown for `settle`; the window closed `linger` after the last
  // step at the latest, or once `finished` answers true.
  hx::drive::Timing Timing(std::chrono::milliseconds linger, std::chrono::milliseconds settle,
                           std::function<bool()> finished = nullptr) {
    hx::drive::Timing timing;
    timing.first = std::chrono::seconds(60);
    timing.step = std::chrono::seconds(60);
    // Loading the zone's scene under the sanitizers on a loaded machine.
    timing.enter = std::chrono::seconds(90);
    timing.linger = linger;
    timing.settle = settle;
    timing.finished = std::move(finished);
    timing.ready = [this](const std::string& screen) {
      const auto it = m_Readiness.find(screen);
      return it == m_Readiness.end() || it->second();
    };
    timing.waitsOn = [this](const std::string& screen) {
      const auto it = m_WaitsOn.find(screen);
      return it == m_WaitsOn.end() ? std::string() : it->second;
    };
    return timing;
  }

 private:
  std::vector<hx::drive::Step> m_Steps;
  std::map<std::string, std::function<bool()>> m_Readiness;
  std::map<std::string, std::string> m_WaitsOn;  // what a front-end screen's readiness waits on
};

}  // namespace hx::test
