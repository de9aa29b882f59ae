#include "tools/hxdrive/Drive.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "client/game/Game.h"
#include "tests/common/ImageFileWriters.h"
#include "tools/hxdemo/DemoData.h"

namespace hx::drive {

uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::pair<uint32_t, uint32_t> SaveScreenshot(CHXO_Game& game, const std::string& path,
                                              std::vector<uint32_t>* argbOut) {
  uint32_t width = 0, height = 0;
  std::unique_ptr<uint8_t[]> pixels = game.Engine().Renderer().GrabFrontBuffer(&width, &height);
  if (!pixels) return {0, 0};
  const size_t count = static_cast<size_t>(width) * height;
  std::vector<uint32_t> argb(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels.get() + i * 4;  // B, G, R, A
    argb[i] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
  }
  if (!path.empty()) SavePixels(path, width, argb);
  if (argbOut) *argbOut = std::move(argb);
  return {width, height};
}

void SavePixels(const std::string& path, uint32_t width, const std::vector<uint32_t>& argb) {
  const size_t count = argb.size();
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    rgb[i * 3] = static_cast<uint8_t>(argb[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
  }
  const std::filesystem::path file(path);
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  const uint32_t height = width == 0 ? 0 : static_cast<uint32_t>(count / width);
  std::ofstream(path, std::ios::binary) << hx::test::WritePng(width, height, rgb, false);
}

namespace {

bool LoadPlaces(const std::string& path, double scale, std::map<int32_t, hx::demo::WidgetPlace>* places,
                std::string* error) {
  std::string text;
  if (!hx::demo::ReadDescription(path, &text)) {
    *error = "cannot read " + path;
    return false;
  }
  return hx::demo::WidgetPlaces(text, scale, places, error);
}

hx::test::DemoBox BoxOf(const std::map<int32_t, hx::demo::WidgetPlace>& places, int id) {
  const auto it = places.find(id);
  if (it == places.end()) return {id, 0, 0, 0, 0};
  const hx::demo::WidgetPlace& p = it->second;
  return {id, p.x0, p.y0, p.x1, p.y1};
}

}  // namespace

bool CHand::Load(const std::string& menuPath, std::string* error, double scale) {
  return LoadPlaces(menuPath, scale, &m_Places, error);
}

bool CHand::LoadGame(const std::string& gamePath, std::string* error, double scale) {
  return LoadPlaces(gamePath, scale, &m_GamePlaces, error);
}

hx::test::DemoBox CHand::Box(int id) const { return BoxOf(m_Places, id); }

hx::test::DemoBox CHand::GameBox(int id) const { return BoxOf(m_GamePlaces, id); }


namespace {

void PostClick(platform::HWND window, const hx::test::DemoBox& b, bool press) {
  const platform::LPARAM at = platform::MAKELPARAM((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
  platform::POINT cursor{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
  platform::ClientToScreen(window, &cursor);
  platform::SetCursorPos(cursor.x, cursor.y);
  platform::PostMessageA(window, platform::WM_MOUSEMOVE, 0, at);
  if (!press) return;
  platform::PostMessageA(window, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, at);
  platform::PostMessageA(window, platform::WM_LBUTTONUP, 0, at);
}

}  // namespace

// A player's click: the cursor moves there first, then the messages arrive.
void CHand::Click(platform::HWND window, int id) const { PostClick(window, Box(id), true); }

void CHand::Hover(platform::HWND window, int id) const { PostClick(window, Box(id), false); }

void CHand::ClickGame(platform::HWND window, int id) const { PostClick(window, GameBox(id), true); }

void CHand::HoverGame(platform::HWND window, int id) const { PostClick(window, GameBox(id), false); }

void CHand::ClickAt(platform::HWND window, int x, int y) const { PostClick(window, hx::test::DemoBox{0, x, y, x, y}, true); }

void CHand::Press(platform::HWND window, platform::UINT key) const {
  platform::InjectKey(window, key, true);
  platform::InjectKey(window, key, false);
}

void CHand::DragLeft(platform::HWND window, int x0, int x1, int y) const {
  const auto moveTo = [window, y](int x, platform::WPARAM held) {
    platform::POINT cursor{x, y};
    platform::ClientToScreen(window, &cursor);
    platform::SetCursorPos(cursor.x, cursor.y);
    platform::PostMessageA(window, platform::WM_MOUSEMOVE, held, platform::MAKELPARAM(x, y));
  };
  moveTo(x0, 0);
  platform::PostMessageA(window, platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::MAKELPARAM(x0, y));
  const int step = x1 >= x0 ? 20 : -20;
  for (int x = x0 + step; step > 0 ? x < x1 : x > x1; x += step) moveTo(x, platform::MK_LBUTTON);
  moveTo(x1, platform::MK_LBUTTON);
  platform::PostMessageA(window, platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(x1, y));
}

void CHand::Wheel(platform::HWND window, int x, int y, int delta) const {
  platform::POINT cursor{x, y};
  platform::ClientToScreen(window, &cursor);
  platform::SetCursorPos(cursor.x, cursor.y);
  platform::PostMessageA(window, platform::WM_MOUSEWHEEL, platform::MAKEWPARAM(0, delta),
                         platform::MAKELPARAM(cursor.x, cursor.y));
}

void CHand::Type(platform::HWND window, const std::string& text) const {
  for (char c : text) platform::PostMessageA(window, platform::WM_CHAR, static_cast<unsigned char>(c), 0);
}

void CWalk::Hold(platform::HWND window, int which, bool down) {
  static constexpr platform::UINT kKeys[3] = {kForwardKey, kTurnLeftKey, kTurnRightKey};
  if (m_Held[which] == (down ? 1 : 0)) return;
  platform::InjectKey(window, kKeys[which], down);
  m_Held[which] = down ? 1 : 0;
}

void CWalk::Stop(platform::HWND window) {
  for (int i = 0; i < 3; ++i) Hold(window, i, false);
}

bool CWalk::OnFrame(CHXO_Game& game) {
  float x = 0, y = 0, z = 0, facing = 0;
  if (Arrived() || !game.m_bInWorld || !game.OwnPose(&x, &y, &z, &facing)) {
    Stop(game.Window());
    return Arrived();
  }
  constexpr float kNear = 50.0f;
  while (!Arrived() && std::hypot(m_Points[m_Next].x - x, m_Points[m_Next].z - z) < kNear) ++m_Next;
  if (Arrived()) {
    Stop(game.Window());
    return true;
  }
  // The facing towards a point is atan2(-dx, dz); the left key turns towards larger facings.
  constexpr float kPi = 3.14159265f;
  float off = std::atan2(-(m_Points[m_Next].x - x), m_Points[m_Next].z - z) - facing;
  while (off > kPi) off -= 2 * kPi;
  while (off < -kPi) off += 2 * kPi;
  const bool turn = std::fabs(off) > 0.06f;
  Hold(game.Window(), 1, turn && off > 0);
  Hold(game.Window(), 2, turn && off < 0);
  Hold(game.Window(), 0, std::fabs(off) < 0.5f);
  return false;
}

std::vector<Step> FrontEndSteps(const std::string& account, const std::string& password, bool enterWorld) {
  std::vector<Step> steps = {
      {"title", 5, hx::test::kDemoButtonFrame, [](const CHand& h, platform::HWND w) { h.Click(w, 5); }},
      {"login", 15, hx::test::kDemoFieldFrame,
       [account, password](const CHand& h, platform::HWND w) {
         h.Type(w, account + "\t");
         h.Type(w, password);
         h.Click(w, 18);
       }},
      {"world-list", 30, hx::test::kDemoFieldFrame,
       [](const CHand& h, platform::HWND w) {
         h.Click(w, 30);
         h.Click(w, 43);
       }},
      {"char-select", 62, hx::test::kDemoFieldFrame, nullptr},
  };
  // The world and the character are picked from the lists the client has read.
  steps[2].holds = [](CHXO_Game& game) { return game.FrontEnd().worldCount > 0; };
  if (enterWorld) {
    steps.back().act = [](const CHand& h, platform::HWND w) {
      h.Click(w, 62);
      h.Click(w, 83);
    };
    steps.back().holds = [](CHXO_Game& game) { return game.FrontEnd().charCount > 0; };
    // In the world the forward key is held until the character has set off (however many frames
    // that takes) and the screen has settled since, then let go: a slow client's settle may last a
    // frame or two only. A drive whose world step holds no key goes on at once.
    struct EntryWalk {
      bool held = false;
      float x = 0, z = 0;  // where the key went down
    };
    auto walk = std::make_shared<EntryWalk>();
    steps.push_back({"world", kHudWidget, kHudFrame,
                     [walk](const CHand&, platform::HWND w) {
                       walk->held = true;
                       platform::InjectKey(w, kForwardKey, true);
                     },
                     true});
    steps.back().holds = [walk](CHXO_Game& game) {
      float y = 0, facing = 0;
      return game.OwnPose(&walk->x, &y, &walk->z, &facing);
    };
    steps.push_back({"world-moved", kHudWidget, kHudFrame,
                     [](const CHand&, platform::HWND w) { platform::InjectKey(w, kForwardKey, false); }, true});
    steps.back().holds = [walk](CHXO_Game& game) {
      constexpr float kEntryWalk = 5.0f;  // units: the key has taken the character on
      float x = 0, y = 0, z = 0, facing = 0;
      return !walk->held || (game.OwnPose(&x, &y, &z, &facing) && std::hypot(x - walk->x, z - walk->z) >= kEntryWalk);
    };
  }
  return steps;
}

namespace {

// The frames of the tool windows and of the pop-up menu in the in-game description.
constexpr uint32_t kToolFrame = 0xFF8CA0C8u;

}  // namespace

void OpenFirstInterfaceWindow(const CHand& hand, platform::HWND window) { hand.Press(window, kMapKey); }

std::vector<Step> InterfaceSteps() {
  using Act = std::function<void(const CHand&, platform::HWND)>;
  const auto step = [](const char* screen, int widget, uint32_t frame, Act act) {
    return Step{screen, widget, frame, std::move(act), true};
  };
  return {
      step("map", 891, kToolFrame,
           [](const CHand& h, platform::HWND w) {
             h.Press(w, kMapKey);
             h.Press(w, kOptionsKey);
           }),
      step("options-display", 189, kToolFrame, [](const CHand& h, platform::HWND w) { h.ClickGame(w, 194); }),
      step("options-sound", 233, kToolFrame, [](const CHand& h, platform::HWND w) { h.ClickGame(w, 240); }),
      step("options-input", 211, kToolFrame, [](const CHand& h, platform::HWND w) { h.ClickGame(w, 227); }),
      step("options-game", 1116, kToolFrame,
           [](const CHand& h, platform::HWND w) {
             h.ClickGame(w, 1124);
             h.Press(w, kPartyKey);
           }),
      step("party", 1188, kToolFrame, [](const CHand& h, platform::HWND w) { h.ClickGame(w, 1190); }),
      // The window takes a click where the cursor is when the click is handled: the cursor
      // moves on only after the close has been handled.
      step("party-closed", kHudWidget, kHudFrame, [](const CHand& h, platform::HWND w) { h.HoverGame(w, 51); }),
      // The tool tip shows over the world once the cursor has rested on the button.
      step("tool-tip", kHudWidget, kHudFrame, [](const CHand& h, platform::HWND w) { h.ClickGame(w, 50); }),
      // The menu moves to the pointer: the world's frame tells the screen, the picture the menu.
      step("character-menu", kHudWidget, kHudFrame, nullptr),
  };
}

CDrive::CDrive(CHand hand, std::vector<Step> steps, std::string shotDir, std::string prefix, Timing timing)
    : m_Hand(std::move(hand)),
      m_Steps(std::move(steps)),
      m_ShotDir(std::move(shotDir)),
      m_Prefix(std::move(prefix)),
      m_Timing(timing),
      m_Deadline(Clock::now() + timing.first),
      m_Wait(timing.first) {}

void CDrive::OnFrame(CHXO_Game& game, int frame) {
  // Every pass from the second until the first screen is recognised, so its time is the frame's
  // (the first pass comes before the loop has drawn anything: reading it would only hold the
  // first frame back); then once kLookEvery has passed since the last look (a fast client's third
  // frame, a slow one's every frame), but every pass for a step with a settle of its own (its
  // readiness waits on what its act needs, and it acts at once).
  const bool first = m_FirstSeen.empty();
  const bool ownSettle = !Done() && m_Steps[m_Reached].settle.count() >= 0;
  if (m_Closing || frame < 2) return;
  const Clock::time_point passAt = Clock::now();
  if (!first && (frame < 3 || (!ownSettle && passAt < m_Looked + kLookEvery))) return;
  m_Looked = passAt;
  // After the last step only the linger counts.
  const bool timedOut = !Done() && Clock::now() > m_Deadline;
  if (Done() || timedOut) {
    const bool finished = !timedOut && m_Timing.finished && m_Timing.finished();
    if (timedOut || finished || Clock::now() > m_Seen + m_Timing.linger) {
      // What was on the screen instead of the missing one.
      if (timedOut) {
        const std::string shot = ShotPath("timeout-");
        const bool saved = SaveScreenshot(game, shot).first != 0;
        m_Stop = "screen \"" + m_Steps[m_Reached].screen + "\" did not show within " +
                 std::to_string(m_Wait.count() / 1000) + " s: " + m_Why +
                 (saved ? "; the screen then: " + shot : "; the front buffer could not be read for a shot");
        std::fprintf(stderr, "drive: %s\n", m_Stop.c_str());
      }
      // In the world a close only starts the quit countdown: the drive ends the loop itself.
      if (game.m_bInWorld)
        platform::PostMessageA(game.Window(), platform::WM_QUIT, 0, 0);
      else
        platform::PostMessageA(game.Window(), platform::WM_CLOSE, 0, 0);
      m_Closing = true;
    }
    return;
  }
  // A screen is acted on once it has shown for a while: its lists come from the servers after it shows.
  // The readiness first: reading the screen back is the slow part of a pass.
  const Step& step = m_Steps[m_Reached];
  const Clock::time_point now = Clock::now();
  const bool ready = !m_Timing.ready || m_Timing.ready(step.screen);
  if (!ready || (step.holds && !step.holds(game))) {
    const std::string waitsOn = !ready && m_Timing.waitsOn ? m_Timing.waitsOn(step.screen) : std::string();
    m_Why = ready ? "the client does not yet hold what its act needs"
                  : "its readiness answers no" + (waitsOn.empty() ? std::string() : " (it waits on " + waitsOn + ")");
    m_Seen = {};
    // A look now and then while waiting: the shot of a run that ends meanwhile.
    if (now >= m_Read + std::chrono::seconds(1)) {
      m_Read = now;
      m_PixelsWidth = SaveScreenshot(game, "", &m_Pixels).first;
    }
    return;
  }
  // A screen seen is read again once it has settled (it shows at both ends of the settle), one
  // awaited at most every 50 ms.
  const std::chrono::milliseconds settle = step.settle.count() < 0 ? m_Timing.settle : step.settle;
  if (m_Seen != Clock::time_point{} && now < m_Seen + settle) return;
  if (!first && m_Seen == Clock::time_point{} && now < m_Read + std::chrono::milliseconds(50)) return;
  m_Read = now;
  std::vector<uint32_t>& pixels = m_Pixels;
  const uint32_t width = SaveScreenshot(game, "", &pixels).first;
  m_PixelsWidth = width;
  const hx::test::DemoBox box = step.inGame ? m_Hand.GameBox(step.widget) : m_Hand.Box(step.widget);
  if (!hx::test::DemoPixels(pixels, static_cast<int>(width)).EdgeIs(box, step.frame)) {
    char why[96];
    std::snprintf(why, sizeof why, "the frame 0x%08X of widget %d is not on the screen", step.frame, step.widget);
    m_Why = why;
    m_Seen = {};
    return;
  }
  m_Why = "it showed but did not stay shown for its settle";
  if (m_Seen == Clock::time_point{}) {
    m_Seen = Clock::now();
    if (m_FirstSeen.size() == m_Reached) m_FirstSeen.push_back(m_Seen);
  }
  if (Clock::now() < m_Seen + settle) return;
  // The pixels just read are this frame's: the shot is saved from them.
  const std::string shot = m_ShotDir + "/" + m_Prefix + std::to_string(m_Reached + 1) + "-" + step.screen + ".png";
  SavePixels(shot, width, pixels);
  m_ShotWidth = width;
  m_ShotHeight = width == 0 ? 0 : static_cast<uint32_t>(pixels.size() / width);
  m_ShotPixels.push_back(pixels);
  m_Shots.push_back(shot);
  m_Resident.push_back(ResidentBytes());
  if (step.act) step.act(m_Hand, game.Window());
  ++m_Reached;
  m_Seen = Done() ? Clock::now() : Clock::time_point{};
  const bool entering = !Done() && !step.inGame && m_Steps[m_Reached].inGame && m_Timing.enter.count() > 0;
  m_Wait = entering ? m_Timing.enter : m_Timing.step;
  m_Deadline = Clock::now() + m_Wait;
  m_Why = "not looked for yet";
}

std::string CDrive::ShotPath(const std::string& kind) const {
  return m_ShotDir + "/" + m_Prefix + kind + m_Steps[m_Reached].screen + ".png";
}

std::string CDrive::StopLine() {
  if (Done() || !m_Stop.empty()) return m_Stop;
  // The run ended without a time-out: the client (or the test) ended it.
  const std::string shot = ShotPath("ended-");
  const bool saved = m_PixelsWidth != 0 && !m_Pixels.empty();
  if (saved) SavePixels(shot, m_PixelsWidth, m_Pixels);
  m_Stop = "the run ended before screen \"" + m_Steps[m_Reached].screen + "\" showed, the drive closing nothing: " +
           m_Why +
           (saved ? "; the screen last read back: " + shot : "; no screen was read back");
  return m_Stop;
}

void CStartupFigures::OnLoadingScreen(Clock::time_point now) {
  if (m_ZoneAnswer == Clock::time_point{}) m_ZoneAnswer = now;
}

void CStartupFigures::OnFrame(bool inWorld, Clock::time_point now) {
  if (inWorld && m_ZoneAnswer != Clock::time_point{} && ++m_WorldPasses == 2) m_WorldFrame = now;
}

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

std::string Seconds(SteadyTime from, SteadyTime to) {
  if (from == SteadyTime{} || to == SteadyTime{}) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(to - from).count());
  return text;
}

}  // namespace

std::string CStartupFigures::Text(const CDrive& drive) const {
  const auto& seen = drive.FirstSeen();
  std::ostringstream out;
  out << "screen " << drive.ShotWidth() << " x " << drive.ShotHeight() << "\n";
  out << "launch to title " << Seconds(m_Launch, seen.size() > 0 ? seen[0] : SteadyTime{}) << "\n";
  out << "launch to log-in " << Seconds(m_Launch, seen.size() > 1 ? seen[1] : SteadyTime{}) << "\n";
  out << "zone answer to first world frame " << Seconds(m_ZoneAnswer, m_WorldFrame) << "\n";
  out << "resident ";
  if (drive.Resident().empty()) {
    out << "-\n";
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(drive.Resident().back()) / (1024.0 * 1024.0));
    out << text << "\n";
  }
  return out.str();
}

}  // namespace hx::drive
