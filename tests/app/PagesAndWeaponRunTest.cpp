// The client in the world against the local servers, driven as a player: the help button of the
// head-up display opens the help pages from the data folder, whose text field takes a typed word,
// "/facts" typed into the chat box
// opens the facts page the local web host serves and closes the help, and Escape closes the page; a sword the zone puts on
// the hot bar is drawn by its key, and the zone's weapon message hangs its blade in the own
// character's hand; F12's system line names the picture's file, and the note shown while the
// interface is hidden brings it back by a click that does not walk the character. Checked in the
// screenshots read back from the window. Each case has ports
// the system gives and runs in a shard of its own (one client run a process); the waits leave the sanitizer
// build its time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "client/game/Game.h"
#include "client/seams/Screens.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "gui/HelpPages.h"
#include "gui/Webform.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"
#include "tools/hxserver/LocalServer_Weapon.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;
constexpr int kHelpButton = 54;      // the head-up display's help button
constexpr int kLastHotSlot = 33;     // below the pages' backdrop: tells the in-world screens
constexpr int kWeaponPoint = 9;      // the hand's attachment point of a drawn weapon
// The colour bands of the demo's first help page and of the web host's facts page.
constexpr uint32_t kHelpBand = 0xFF2050A0, kFactsBand = 0xFF207040;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Channel(uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xFF); }
int Difference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
  return d;
}
int CountNear(const DemoPixels& p, const DemoBox& b, uint32_t colour) {
  int n = 0;
  for (int y = b.y0; y < b.y1; ++y)
    for (int x = b.x0; x < b.x1; ++x) n += Difference(p.At(x, y), colour) <= 24;
  return n;
}
// Rows of the box at least `share` of whose pixels are near `colour` (a band across a page).
int BandRows(const DemoPixels& p, const DemoBox& b, uint32_t colour, double share) {
  int rows = 0;
  for (int y = b.y0; y < b.y1; ++y) {
    int n = 0;
    for (int x = b.x0; x < b.x1; ++x) n += Difference(p.At(x, y), colour) <= 24;
    rows += n >= share * (b.x1 - b.x0);
  }
  return rows;
}
int CountChanged(const DemoPixels& a, const DemoPixels& b, const DemoBox& box) {
  int n = 0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) n += Difference(a.At(x, y), b.At(x, y)) > 40;
  return n;
}

// A line typed into the chat box and sent with Enter.
void Say(platform::HWND w, const std::string& line) {
  LeftClickAt(w, 198, 580);
  for (char c : line) platform::PostMessageA(w, platform::WM_CHAR, static_cast<unsigned char>(c), 0);
  platform::PostMessageA(w, platform::WM_CHAR, platform::VK_RETURN, 0);
  platform::InjectKey(w, platform::VK_RETURN, false);
}

// The in-world steps named in `names` are told by the last hot-bar slot, which the pages leave
// uncovered, instead of the compass.
std::vector<hx::drive::Step> ToldByHotBar(std::vector<hx::drive::Step> steps, const std::vector<std::string>& names) {
  for (hx::drive::Step& step : steps)
    if (std::find(names.begin(), names.end(), step.screen) != names.end()) step.widget = kLastHotSlot;
  return steps;
}

class PagesAndWeaponRunTest : public DemoDriveSuite<PagesAndWeaponRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

// The first help page's text field (placed at 20, 300 in the page pane at 208, 44).
constexpr int kFieldX = 228, kFieldY = 344, kFieldWidth = 240, kFieldHeight = 22;

// What the client showed of the pages on one frame.
struct PagesSeen {
  bool helpOpen = false, factsOpen = false, helpLoaded = false, factsLoaded = false;
  std::u16string field;  // the help page's text field
  int buttonX = 0, buttonY = 0;  // the help button's middle
};

TEST_F(PagesAndWeaponRunTest, HelpButtonShowsTheHelpPagesTypedFactsShowsTheWebHostsFactsPageClosingTheHelpAndEscapeClosesIt) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  PagesSeen now, atHelp, atFacts;
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  world.Add("pages-before", [&] { return Has(record(), "zone position ") && now.buttonX > 0; },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.buttonX, now.buttonY); });
  // A click into the help page's text field, and a word typed there.
  world.Add("help-open", [&] { return now.helpOpen && now.helpLoaded; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              atHelp = now;
              LeftClickAt(w, kFieldX + 20, kFieldY + kFieldHeight / 2);
              for (char c : std::string("sword")) platform::PostMessageA(w, platform::WM_CHAR, static_cast<unsigned char>(c), 0);
            });
  world.Add("help-typed", [&] { return now.field == u"sword"; },
            [&](const hx::drive::CHand&, platform::HWND w) { Say(w, "/facts"); });
  world.Add("facts-open", [&] { return now.factsOpen && now.factsLoaded && Has(record(), "-> facts page"); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              atFacts = now;
              // A tap of Escape, down and up before the next frame, closes the open page.
              platform::InjectKey(w, platform::VK_ESCAPE, true);
              platform::InjectKey(w, platform::VK_ESCAPE, false);
            });
  world.Add("pages-closed", [&] { return !now.factsOpen && !now.helpOpen; },
            [](const hx::drive::CHand&, platform::HWND) {});
  hx::drive::CDrive drive(std::move(hand),
                          ToldByHotBar(world.TakeSteps(), {"help-open", "help-typed", "facts-open", "pages-closed"}), kShots,
                          "pages-", world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(1500)));
  {
    hx::server::ServerOptions options = run.ServerOptions("pages-");
    options.web = true;
    hx::server::CLocalServer server(options);
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    // The data set's first web host is this run's web host.
    { std::ofstream(s_data->Path() + "/ForumList.txt") << "127.0.0.1:" << server.WebPort() << "\n"; }
    run.options.headless = false;
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        PagesSeen s;
                        if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld) {
                          if (CGUI_Widget* button = ui->FindWidget(kHelpButton); button && button->IsVisible()) {
                            int32_t x = 0, y = 0, width = 0, height = 0;
                            button->GetRect(&x, &y, &width, &height);
                            s.buttonX = x + width / 2;
                            s.buttonY = y + height / 2;
                          }
                          s.helpOpen = game.IsHelpPagesOpen() != 0;
                          s.factsOpen = game.IsFactsPageOpen() != 0;
                          if (auto* pages = dynamic_cast<CGUI_HelpPages*>(ui->GetPageSet())) {
                            const auto loaded = [pages](CGUI_HelpPages::Pane pane) {
                              const CGUI_Webform* form = pages->GetWebform(pane);
                              return form && form->GetNavigationCompleted() != 0;
                            };
                            s.helpLoaded = loaded(CGUI_HelpPages::kContents) && loaded(CGUI_HelpPages::kPage);
                            s.factsLoaded = loaded(CGUI_HelpPages::kFacts);
                            if (const CGUI_Webform* page = pages->GetWebform(CGUI_HelpPages::kPage))
                              s.field = page->Page().GetFieldValue("topic");
                          }
                        }
                        now = s;
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  run.ExpectPasswordInNoFile();
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << rec << run.Logs();
  // The facts page asked the web host for the account, the own character and the world.
  EXPECT_TRUE(Has(rec, "web GET /ingamefacts/index.php?Username=demo&CharID=1001&Lang=ENG&WorldID=Demo")) << rec;
  // It counted the players the who list holds: the own character and the second one walking near.
  EXPECT_TRUE(Has(rec, "-> facts page, players online 2")) << rec;
  EXPECT_FALSE(Has(rec, "-> 404")) << rec;
  EXPECT_FALSE(Has(rec, "-> 400")) << rec;
  EXPECT_FALSE(Has(rec, "text=sword")) << rec;  // the word stayed in the page's field
  EXPECT_TRUE(atHelp.helpOpen);
  EXPECT_FALSE(atHelp.factsOpen);
  EXPECT_TRUE(atFacts.factsOpen);
  EXPECT_FALSE(atFacts.helpOpen);  // the facts page closed the help
  const auto& shots = drive.ShotPixels();
  ASSERT_GE(shots.size(), 5u);
  const size_t n = shots.size();
  const int width = static_cast<int>(drive.ShotWidth());
  ASSERT_EQ(width, 800);
  const DemoPixels before(shots[n - 5], width), help(shots[n - 4], width), typed(shots[n - 3], width),
      facts(shots[n - 2], width), closed(shots[n - 1], width);
  // The help page pane (512 x 512 beside the 128-wide contents, centred on 800 x 600) and the
  // facts pane (512 x 512, centred).
  const DemoBox pagePane{0, 208, 44, 720, 556}, contentsPane{0, 68, 44, 196, 556}, factsPane{0, 144, 44, 656, 556};
  // Each page's 24-pixel band runs across its pane (8-pixel margins); the world behind has none.
  EXPECT_GE(BandRows(help, pagePane, kHelpBand, 0.9), 20) << "the help page's band";
  EXPECT_EQ(BandRows(before, pagePane, kHelpBand, 0.9), 0);
  EXPECT_GE(CountNear(help, contentsPane, 0xFFE8E0C8), 5000) << "the contents' ground";
  EXPECT_LT(CountNear(before, contentsPane, 0xFFE8E0C8), 100);
  EXPECT_GE(BandRows(facts, factsPane, kFactsBand, 0.9), 20) << "the facts page's band";
  EXPECT_EQ(BandRows(help, factsPane, kFactsBand, 0.9), 0);
  EXPECT_EQ(BandRows(before, factsPane, kFactsBand, 0.9), 0);
  EXPECT_EQ(BandRows(facts, pagePane, kHelpBand, 0.5), 0) << "the help is closed";
  EXPECT_EQ(BandRows(closed, factsPane, kFactsBand, 0.5), 0) << "Escape closed the facts page";
  // The typed word went into the page's field (not into the chat line) and is drawn there.
  const DemoBox field{0, kFieldX + 2, kFieldY + 2, kFieldX + kFieldWidth - 2, kFieldY + kFieldHeight - 2};
  EXPECT_GE(CountChanged(help, typed, field), 20) << "the word in the field";
  // The field's label stands in the rows above it, dark on the page's ground (none in the world
  // behind).
  const DemoBox fieldLabel{0, kFieldX, kFieldY - 40, kFieldX + kFieldWidth, kFieldY - 4};
  EXPECT_GE(CountNear(help, fieldLabel, 0xFF000000), 60) << "the field's label";
  EXPECT_GE(CountNear(help, fieldLabel, 0xFFF4F0E0), 3000) << "the page's ground behind the label";
  // The black backdrop beside the help's contents pane.
  EXPECT_GE(CountNear(help, DemoBox{0, 58, 100, 66, 300}, 0xFF000000), 1400);
}

// What the client showed of the key windows and the help on one frame.
struct KeyWindowsSeen {
  bool inWorld = false, helpOpen = false;
  uint32_t screen = 0;
  bool map = false, party = false, options = false;
  int buttonX = 0, buttonY = 0;  // the help button's middle
};

// A window of a key of the demo's default bindings and how a frame tells it open.
struct KeyWindow {
  const char* name;
  platform::UINT key;
  char typed;  // the character its key types
  bool (*open)(const KeyWindowsSeen&);
};
const KeyWindow kKeyWindows[] = {
    {"character", 'C', 'c', [](const KeyWindowsSeen& s) { return s.screen == SCREEN_CHAR_SHEET; }},
    {"inventory", 'I', 'i', [](const KeyWindowsSeen& s) { return s.screen == SCREEN_INVENTORY; }},
    {"skills", 'K', 'k', [](const KeyWindowsSeen& s) { return s.screen == SCREEN_SKILLS; }},
    {"stances", 'T', 't', [](const KeyWindowsSeen& s) { return s.screen == SCREEN_STANCES; }},
    {"powers", 'P', 'p', [](const KeyWindowsSeen& s) { return s.screen == SCREEN_POWERS; }},
    {"journal", 'Q', 'q', [](const KeyWindowsSeen& s) { return s.screen == SCREEN_JOURNAL; }},
    {"map", 'G', 'g', [](const KeyWindowsSeen& s) { return s.map; }},
    {"party", 'N', 'n', [](const KeyWindowsSeen& s) { return s.party; }},
    {"options", 'O', 'o', [](const KeyWindowsSeen& s) { return s.options; }},
};

bool NothingOpen(const KeyWindowsSeen& s) {
  return s.inWorld && s.screen == SCREEN_IN_GAME && !s.helpOpen && !s.map && !s.party && !s.options && s.buttonX > 0;
}

// A key pressed and let go as a keyboard does it: down, the character it types, up.
void TypeKey(platform::HWND w, platform::UINT key, char typed) {
  platform::InjectKey(w, key, true);
  const char text[2] = {typed, 0};
  platform::InjectText(w, text);
  platform::InjectKey(w, key, false);
}

// A tap of Escape, down and up before the next frame.
void TapEscape(platform::HWND w) {
  platform::InjectKey(w, platform::VK_ESCAPE, true);
  platform::InjectKey(w, platform::VK_ESCAPE, false);
}

TEST_F(PagesAndWeaponRunTest, AfterAKeysWindowClosedByEscapeTheFirstClickOnHelpOpensTheHelpAndEscapeClosesIt) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  KeyWindowsSeen now;
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  std::vector<std::string> helpSteps;
  for (const KeyWindow& row : kKeyWindows) {
    const std::string name = row.name;
    // Nothing open: the window's key.
    world.Add(name + "-key", [&] { return Has(record(), "zone position ") && NothingOpen(now); },
              [&row](const hx::drive::CHand&, platform::HWND w) { TypeKey(w, row.key, row.typed); });
    // The window open: a tap of Escape.
    world.Add(name + "-open", [&] { return row.open(now); },
              [](const hx::drive::CHand&, platform::HWND w) { TapEscape(w); });
    // Escape closed it: one click on the help button.
    world.Add(name + "-closed", [&] { return NothingOpen(now) && !row.open(now); },
              [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.buttonX, now.buttonY); });
    // That click opened the help (whose backdrop covers the button): Escape closes it.
    world.Add(name + "-help", [&] { return now.helpOpen; }, [](const hx::drive::CHand&, platform::HWND w) { TapEscape(w); });
    helpSteps.push_back(name + "-help");
  }
  world.Add("help-closed", [&] { return NothingOpen(now); }, [](const hx::drive::CHand&, platform::HWND) {});
  hx::drive::CDrive drive(std::move(hand), ToldByHotBar(world.TakeSteps(), helpSteps), kShots, "keywin-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  hx::server::ServerOptions options = run.ServerOptions("keywin-");
  options.zonesPath = HX_SOURCE_DIR "/tools/hxdemo/source/zones.txt";
  EXPECT_EQ(run.RunInWindow(options,
                            [&](CHXO_Game& game, int frame) {
                              KeyWindowsSeen s;
                              if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld) {
                                s.inWorld = true;
                                if (CGUI_Widget* button = ui->FindWidget(kHelpButton); button && button->IsVisible()) {
                                  int32_t x = 0, y = 0, width = 0, height = 0;
                                  button->GetRect(&x, &y, &width, &height);
                                  s.buttonX = x + width / 2;
                                  s.buttonY = y + height / 2;
                                }
                                s.screen = ui->GetScreenId();
                                s.helpOpen = game.IsHelpPagesOpen() != 0;
                                s.map = game.IsWindowOpen(kWinMap) != 0;
                                s.party = game.IsWindowOpen(kWinParty) != 0;
                                s.options = game.IsWindowOpen(kWinOptions) != 0;
                              }
                              now = s;
                              drive.OnFrame(game, frame);
                            }),
            0);
  ASSERT_TRUE(run.Reached(drive)) << run.Logs();
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The help page's band across its pane after each first click, none before it.
  const DemoBox pagePane{0, 208, 44, 720, 556};
  for (const KeyWindow& row : kKeyWindows) {
    EXPECT_GE(BandRows(ShotOf(drive, std::string(row.name) + "-help"), pagePane, kHelpBand, 0.9), 20) << row.name;
    EXPECT_EQ(BandRows(ShotOf(drive, std::string(row.name) + "-closed"), pagePane, kHelpBand, 0.9), 0) << row.name;
  }
}

// The head-up display's "Hide" button, the note shown while the interface is hidden (63) and its
// button (65) that shows the interface again.
constexpr int kHideButton = 48, kHiddenNote = 63, kShowButton = 65;
constexpr platform::UINT kScreenShotKey = 0x7B;  // F12

TEST_F(PagesAndWeaponRunTest, F12NamesTheScreenshotsFileAndTheHiddenInterfacesNoteBringsItBackWithoutWalking) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  struct HideSeen {
    Point hide, note;  // the "Hide" button's and the note's middles while shown
    bool showButton = false;
    std::u16string system;  // the system messages
    float x = 0, z = 0;     // the own character's place
  } now, atHidden, atShown;
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  world.Add("hide-before", [&] { return Has(record(), "zone position ") && now.hide.Known(); },
            [](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, kScreenShotKey, true);
              platform::InjectKey(w, kScreenShotKey, false);
            });
  world.Add("shot-named", [&] { return now.system.find(u"Screenshot taken! ") != std::u16string::npos; },
            [&](const hx::drive::CHand&, platform::HWND w) { LeftClickAt(w, now.hide.x, now.hide.y); });
  // Hidden: the note is all there is; a click on it.
  world.Add("hidden", [&] { return now.note.Known() && now.showButton && !now.hide.Known(); },
            [&](const hx::drive::CHand&, platform::HWND w) {
              atHidden = now;
              LeftClickAt(w, now.note.x, now.note.y);
            });
  world.Add("shown", [&] { return now.hide.Known() && !now.note.Known(); },
            [&](const hx::drive::CHand&, platform::HWND) { atShown = now; }, std::chrono::milliseconds(2000));
  // While hidden the note is the one thing drawn that tells the step.
  std::vector<hx::drive::Step> steps = world.TakeSteps();
  for (hx::drive::Step& step : steps)
    if (step.screen == "hidden") step.widget = kShowButton;
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "hide-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(500)));
  hx::server::ServerOptions options = run.ServerOptions("hide-");
  EXPECT_EQ(run.RunInWindow(options,
                            [&](CHXO_Game& game, int frame) {
                              HideSeen s;
                              if (CHXO_UIEventType* ui = game.UIEventIfAny(); ui && game.m_bInWorld) {
                                s.hide = MiddleOf(ui, kHideButton);
                                s.note = MiddleOf(ui, kHiddenNote);
                                if (CGUI_Widget* button = ui->FindWidget(kShowButton)) s.showButton = button->IsVisible();
                                s.system = ListText(game, 68);
                                float y = 0, heading = 0;
                                game.OwnPose(&s.x, &y, &s.z, &heading);
                              }
                              now = s;
                              drive.OnFrame(game, frame);
                            }),
            0);
  ASSERT_TRUE(run.Reached(drive)) << run.Logs();
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The line names the picture's file by its place in the data folder ("Screenshots/..."), and it
  // is there.
  const std::u16string& system = atHidden.system;
  const size_t at = system.find(u"Screenshot taken! ");
  ASSERT_NE(at, std::u16string::npos);
  std::string path;
  for (size_t i = at + 18; i < system.size() && system[i] != u' ' && system[i] != u'\n'; ++i)
    path += static_cast<char>(system[i]);
  EXPECT_EQ(path.rfind("Screenshots/scr", 0), 0u) << path;
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(s_data->Path()) / path)) << path;
  // The click on the note brought the interface back and did not walk the character.
  EXPECT_LT(std::hypot(atShown.x - atHidden.x, atShown.z - atHidden.z), 1.0f);
  // The note is drawn while hidden (light lettering on its dark ground) and gone once shown.
  const DemoBox noteBox{0, 240, 8, 560, 30};
  const auto lettering = [&noteBox](const DemoPixels& p) {
    int n = 0;
    for (int y = noteBox.y0 + 3; y < noteBox.y1 - 3; ++y)
      for (int x = noteBox.x0 + 3; x < noteBox.x1 - 3; ++x) n += Difference(p.At(x, y), 0xFFE8ECF4) <= 40;
    return n;
  };
  EXPECT_GT(lettering(ShotOf(drive, "-hidden")), 40) << "the note's words";
  EXPECT_LT(lettering(ShotOf(drive, "-shown")), 20);
}

TEST_F(PagesAndWeaponRunTest, HotBarKeyOfTheZonesSwordDrawsItAndItsBladeHangsInTheOwnCharactersHand) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  constexpr uint32_t kSword = hx::server::ZoneWeapon::kSword;
  struct WeaponSeen {
    bool onHotBar = false, hung = false, projected = false;
    float ownX = 0, ownZ = 0;  // the own character's place
    uint32_t drawn = 0;
    int32_t x = 0, y = 0;    // the blade's attachment on the screen
    int32_t cx = 0, cy = 0;  // the own character's place on the screen
  } now, atDrawn;
  // How many frames in a row the own character has stood still at one place on the screen: a slow
  // client's character still slides on for seconds after the entry's walk and its camera follows,
  // and the two shots compared must see the figure from the same place.
  int stillFrames = 0;
  constexpr int kStill = 5;
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  // Once the second character and the view stand still, the key of the hot bar's third slot.
  world.Add("weapon-bare", [&] { return now.onHotBar && Has(record(), "zone second waits") && stillFrames >= kStill; },
            [](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, '3', true);
              platform::InjectKey(w, '3', false);
            });
  world.Add("weapon-drawn", [&] { return now.hung && now.projected && Has(record(), "-> drawn") && stillFrames >= kStill; },
            [&](const hx::drive::CHand&, platform::HWND) { atDrawn = now; });
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "weapon-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(1500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("weapon-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    run.options.headless = false;
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        WeaponSeen s;
                        s.onHotBar = game.Data().m_Own.hotBar[2].objectId == kSword;
                        if (ObjectHandle* own = game.m_bInWorld ? game.Models().OwnModel() : nullptr) {
                          const CBRG_CharBase* c = static_cast<CBRG_CharHandle*>(own->m_pObject)->m_pCharacter;
                          if (c) game.WorldToScreen(c->m_Matrix.GetRow(3), &s.cx, &s.cy);
                          float y = 0, heading = 0;
                          game.OwnPose(&s.ownX, &y, &s.ownZ, &heading);
                          for (uint32_t i = 0; c && i < c->m_AttachmentList.Count(); ++i) {
                            const auto* a = static_cast<const CharAttachment*>(
                                const_cast<CBRG_PtrList&>(c->m_AttachmentList).GetAt(i));
                            if (!a || a->slot != kWeaponPoint || !a->model) continue;
                            s.hung = true;
                            s.projected = game.WorldToScreen(a->matrix.GetRow(3), &s.x, &s.y) && c &&
                                          game.WorldToScreen(c->m_Matrix.GetRow(3), &s.cx, &s.cy);
                          }
                        }
                        const bool still = s.cx == now.cx && s.cy == now.cy && (s.cx != 0 || s.cy != 0) &&
                                           s.ownX == now.ownX && s.ownZ == now.ownZ;
                        stillFrames = still ? stillFrames + 1 : 0;
                        now = s;
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << rec << run.Logs();
  EXPECT_TRUE(Has(rec, "zone hot bar weapon=" + std::to_string(kSword) + " slot=30")) << rec;
  EXPECT_TRUE(Has(rec, "zone weapon change id=1001 weapon=" + std::to_string(kSword) + " slot=30 -> drawn")) << rec;
  EXPECT_FALSE(Has(rec, "dropped")) << rec;
  ASSERT_TRUE(atDrawn.hung);
  const auto& shots = drive.ShotPixels();
  ASSERT_GE(shots.size(), 2u);
  const int width = static_cast<int>(drive.ShotWidth());
  const DemoPixels bare(shots[shots.size() - 2], width), drawn(shots.back(), width);
  // The blade stands up from the hand: the pixels around and above the attachment changed, more
  // than in the same box mirrored to the character's other side.
  const DemoBox blade{0, atDrawn.x - 30, atDrawn.y - 60, atDrawn.x + 30, atDrawn.y + 20};
  const int changed = CountChanged(bare, drawn, blade);
  const int mirrorX = 2 * atDrawn.cx - atDrawn.x;
  const DemoBox mirrored{0, mirrorX - 30, blade.y0, mirrorX + 30, blade.y1};
  EXPECT_GE(changed, 40) << "blade at " << atDrawn.x << "," << atDrawn.y;
  EXPECT_GT(changed, 2 * CountChanged(bare, drawn, mirrored))
      << "blade at " << atDrawn.x << "," << atDrawn.y << ", character at " << atDrawn.cx << "," << atDrawn.cy;
}

}  // namespace
}  // namespace hx::test
