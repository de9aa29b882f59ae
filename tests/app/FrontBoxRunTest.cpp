// The front end's boxes answered with the keys a player uses, driven in the client's window
// against the local servers on ports the system gives: the information page left by Escape and
// by its "Back", the log-in
// with empty boxes (its box closed by Return and by Escape), the selection's "Delete" (Return
// leaves the question, Escape answers No and nothing is deleted), the carousel's "Choose" with no
// look chosen, the "Warrior" template's blade held in the preview's hand and its road on to the
// last choice's page, and the class page's "Continue" with no class chosen (its box closed by
// Escape and by Return).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/frontend/CharCreate.h"
#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

const std::string kShots = HX_SHOT_DIR;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the client showed on one frame.
struct Seen {
  uint32_t screen = 0;
  int32_t page = -1;
  bool creation = false;
  bool messageBox = false;  // the message box (150)
  bool question = false;    // the question box (145)
  std::u16string boxText;   // what the message box says
  int32_t charCount = 0, newRow = -1;
  int32_t worldCount = 0;
  uint8_t templ = 0;     // the template chosen
  uint32_t weapons = 0;  // the weapons the preview holds
  std::u16string title;    // the creation page's title
  std::u16string firstRow7, caption;  // the last choice's first row and its caption
  int frame = 0;
};

class FrontBoxRunTest : public DemoDriveSuite<FrontBoxRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

constexpr int kRows[] = {62, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78};
// The attribute page's raise and lower buttons and how often each is clicked: every point spent.
struct AttributeClick {
  int button, times;
};
constexpr AttributeClick kAttributeClicks[] = {{91, 3}, {99, 2}, {94, 1}, {107, 1}};
// The backdrop's line under the boxes at 800 x 600 (rows 468 and 469) and its colour.
constexpr int kBackdropLine = 468;
constexpr uint32_t kBackdropLineColour = 0xFF8CA0C8u;
// The information page's box.
constexpr DemoBox kInfoBox{0, 150, 200, 650, 440};
// Around the creation preview's frame's right border at 800 x 600: the caption's rows, and (the
// last row) a row of the border below the caption.
constexpr DemoBox kFrameRight{0, 550, 340, 570, 450};
// The last choice's caption.
constexpr DemoBox kCaption{0, 570, 344, 770, 360};
// The creation preview's stage at 800 x 600.
constexpr DemoBox kStage{0, 272, 86, 505, 514};
// A pixel of the character rather than of the stage's dark blue background: lit, or redder than blue.
bool BodyPixel(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return std::max({r, g, b}) > 60 || r > b + 8;
}
// Frames a key is given to act before its step is looked at.
constexpr int kKeyFrames = 30;

std::u16string TextBoxText(CHXO_UIEventType& ui, int id) {
  CGUI_Widget* w = ui.FindWidget(id);
  if (!w || w->GetKind() != GUI_KIND_TEXTBOX) return {};
  return static_cast<CGUI_TextBox*>(w)->GetText();
}

std::u16string TextAreaText(CHXO_UIEventType& ui, int id) {
  CGUI_Widget* w = ui.FindWidget(id);
  if (!w || w->GetKind() != GUI_KIND_TEXTAREA) return {};
  return static_cast<CGUI_TextArea*>(w)->GetTextBox()->GetText();
}

TEST_F(FrontBoxRunTest, EscapeAndReturnAnswerTheFrontEndsBoxesEscapeNeverDeletesTheTemplatesBladeIsHeldAndTheInformationPagesBackStandsInItsBox) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  Seen now;
  std::map<std::string, Seen> at;  // the frame each step was acted on
  // A step's clicks and keys are given one at a time, a few main-loop passes apart.
  PacedHand player(hand);
  const auto click = [&player](int id) { player.Click(id); };
  const auto type = [&player](const std::string& text) { player.Type(text); };
  const auto press = [&player](platform::UINT key) { player.Press(key); };
  using Act = std::function<void()>;
  std::vector<hx::drive::Step> steps;
  std::string last;
  const auto add = [&](const std::string& name, int widget, uint32_t frame, std::function<bool(const Seen&)> holds,
                       Act act) {
    hx::drive::Step step{name, widget, frame, nullptr, false, nullptr};
    // A step after a key waits until the key has had its frames: what it did (or did not do) shows.
    const std::string before = last;
    step.holds = [&now, &player, &at, holds, before](CHXO_Game&) {
      const bool settled = before.empty() || now.frame >= at[before].frame + kKeyFrames;
      return player.Idle() && settled && holds(now);
    };
    step.act = [&at, &now, name, act](const hx::drive::CHand&, platform::HWND) {
      at[name] = now;
      if (act) act();
    };
    steps.push_back(step);
    last = name;
  };
  const uint32_t button = kDemoButtonFrame, field = kDemoFieldFrame;
  const auto onScreen = [](uint32_t screen) {
    return [screen](const Seen& s) { return s.screen == screen && !s.messageBox && !s.question; };
  };
  const auto onPage = [](int32_t page, uint32_t screen) {
    return [page, screen](const Seen& s) { return s.creation && s.page == page && s.screen == screen && !s.messageBox; };
  };
  const auto boxOver = [](uint32_t screen) {
    return [screen](const Seen& s) { return s.screen == screen && s.messageBox && !s.boxText.empty(); };
  };
  // The title, the information page and back by Escape; again, and back by its "Back".
  add("title", 5, button, onScreen(SCREEN_TITLE), [&] { click(6); });
  add("info", 2, button, onScreen(SCREEN_INFO), [&] { press(platform::VK_ESCAPE); });
  add("info-escape", 5, button, onScreen(SCREEN_TITLE), [&] { click(6); });
  add("info-again", 2, button, onScreen(SCREEN_INFO), [&] { click(2); });
  add("title-again", 5, button, onScreen(SCREEN_TITLE), [&] { click(5); });
  // The log-in with both boxes empty: Return in the account box says what is missing; Return
  // closes that box. "Log in" says it again; Escape closes it and leaves the page where it was.
  add("login", 15, field, onScreen(SCREEN_LOGIN), [&] { press(platform::VK_RETURN); });
  add("login-empty", 153, button, boxOver(SCREEN_LOGIN), [&] { press(platform::VK_RETURN); });
  add("login-empty-return", 15, field, onScreen(SCREEN_LOGIN), [&] { click(18); });
  add("login-empty-click", 153, button, boxOver(SCREEN_LOGIN), [&] { press(platform::VK_ESCAPE); });
  add("login-empty-escape", 15, field, onScreen(SCREEN_LOGIN), [&] {
    click(15);
    type("demo\t");
    type(ClientRun::kPassword);
    click(18);
  });
  add("world-list", 30, field, [](const Seen& s) { return s.worldCount > 0 && !s.messageBox; }, [&] {
    click(30);
    click(43);
  });
  // "Delete" on the first character: Return leaves the question open, Escape answers No.
  add("char-select", 62, field, [](const Seen& s) { return s.charCount > 0 && s.screen == SCREEN_CHAR_SELECT && !s.messageBox; },
      [&] {
        click(kRows[0]);
        click(84);
      });
  add("delete-box", 148, button, [](const Seen& s) { return s.question; }, [&] { press(platform::VK_RETURN); });
  add("delete-box-return", 148, button, [](const Seen& s) { return s.question; }, [&] { press(platform::VK_ESCAPE); });
  add("delete-box-escape", 62, field, onScreen(SCREEN_CHAR_SELECT), [&] {
    click(kRows[now.newRow]);
    click(83);
  });
  // On through the creation pages to the class page, whose "Continue" wants a class.
  // "Choose" with no look chosen says how to choose one; closed, a look is chosen and taken.
  add("carousel", 141, button, [](const Seen& s) { return s.creation && s.screen == SCREEN_CHAR_CREATE_2; },
      [&] { click(139); });
  add("carousel-box", 153, button, boxOver(SCREEN_CHAR_CREATE_2), [&] { click(153); });
  add("carousel-box-closed", 141, button,
      [](const Seen& s) { return s.creation && s.screen == SCREEN_CHAR_CREATE_2 && !s.messageBox; }, [&] {
        click(142);
        click(139);
      });
  add("appearance", 178, button, onPage(1, SCREEN_CHAR_CREATE_1), [&] { click(191); });
  // The "Warrior" template puts its class's blade in the preview's hand and leads on to the last
  // choice (it fills the rest), and back; "No template" takes the blade away again.
  add("templates", 82, button, onPage(2, SCREEN_CHAR_CREATE_3), [&] { click(kRows[0]); });
  add("template-warrior", 82, button,
      [onPage](const Seen& s) { return onPage(2, SCREEN_CHAR_CREATE_3)(s) && s.templ == 1 && s.weapons != 0; },
      [&] { click(83); });
  add("warrior-last-choice", 82, button,
      [onPage](const Seen& s) { return onPage(7, SCREEN_CHAR_CREATE_3)(s) && !s.firstRow7.empty(); },
      [&] { click(82); });
  add("warrior-back", 82, button,
      [onPage](const Seen& s) { return onPage(2, SCREEN_CHAR_CREATE_3)(s) && s.templ == 1; },
      [&] { click(kRows[1]); });
  add("template-none", 82, button,
      [onPage](const Seen& s) { return onPage(2, SCREEN_CHAR_CREATE_3)(s) && s.templ == 0 && s.weapons == 0; },
      [&] { click(83); });
  add("attributes", 115, button, onPage(3, SCREEN_CHAR_CREATE_3), [&] {
    for (const AttributeClick& c : kAttributeClicks)
      for (int n = 0; n < c.times; ++n) click(c.button);
    click(115);
  });
  add("class", 82, button, onPage(4, SCREEN_CHAR_CREATE_3), [&] { click(83); });
  add("class-box", 153, button, boxOver(SCREEN_CHAR_CREATE_3), [&] { press(platform::VK_ESCAPE); });
  add("class-box-escape", 82, button, onPage(4, SCREEN_CHAR_CREATE_3), [&] { click(83); });
  add("class-box-again", 153, button, boxOver(SCREEN_CHAR_CREATE_3), [&] { press(platform::VK_RETURN); });
  add("class-box-return", 82, button, onPage(4, SCREEN_CHAR_CREATE_3), nullptr);

  const DemoBox backBox = hand.Box(2), ok = hand.Box(153), yes = hand.Box(148);
  WorldDrive timingOwner(run, false);
  hx::drive::Timing timing = timingOwner.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300));
  hx::drive::CDrive drive(std::move(hand), std::move(steps), kShots, "frontbox-", std::move(timing));
  {
    hx::server::ServerOptions options = run.ServerOptions("frontbox-");
    EXPECT_EQ(run.RunInWindow(options,
                              [&](CHXO_Game& game, int frame) {
                                Seen s;
                                s.frame = frame;
                                s.page = game.CreationPage();
                                s.creation = game.Creation() != nullptr;
                                s.charCount = game.FrontEnd().charCount;
                                s.newRow = game.FrontEnd().newCharRow;
                                s.worldCount = game.FrontEnd().worldCount;
                                if (const CharCreationRecord* r = game.Creation()) {
                                  s.templ = r->templ;
                                  s.weapons = r->weapons;
                                }
                                if (CHXO_UIEventType* ui = game.UIEventIfAny()) {
                                  s.screen = ui->GetScreenId();
                                  if (CGUI_Widget* box = ui->FindWidget(150)) s.messageBox = box->IsVisible();
                                  if (CGUI_Widget* box = ui->FindWidget(145)) s.question = box->IsVisible();
                                  s.boxText = TextAreaText(*ui, 152);
                                  s.title = TextBoxText(*ui, 80);
                                  s.firstRow7 = TextBoxText(*ui, 118);
                                  s.caption = TextBoxText(*ui, 125);
                                }
                                now = s;
                                player.OnFrame(game.Window(), frame);
                                drive.OnFrame(game, frame);
                              }),
              0);
  }
  const std::string rec = run.Record();
  std::ofstream(kShots + "/frontbox-client-log.txt") << run.Logs();
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // Escape left the information page for the title, as its "Back" does.
  EXPECT_EQ(at["info"].screen, SCREEN_INFO);
  EXPECT_EQ(at["info-escape"].screen, SCREEN_TITLE);
  // The log-in's box says what is missing, and neither key nor click sent a log-in before the
  // boxes were filled; Escape left the log-in page as it was (not the title).
  EXPECT_EQ(at["login-empty"].boxText, u"Enter the account name and the password.");
  EXPECT_EQ(at["login-empty-click"].boxText, u"Enter the account name and the password.");
  EXPECT_EQ(at["login-empty-escape"].screen, SCREEN_LOGIN);
  // The question stayed open through Return, closed on Escape, and nothing was deleted: the
  // servers saw no delete request and the list still holds every character.
  EXPECT_TRUE(at["delete-box-return"].question);
  EXPECT_FALSE(at["delete-box-escape"].question);
  EXPECT_FALSE(Has(rec, "MSG_DELETE_CHAR")) << rec;
  EXPECT_EQ(at["delete-box-escape"].charCount, at["char-select"].charCount);
  // The carousel's box said how to choose a look, and the page stayed until one was chosen.
  EXPECT_EQ(at["carousel-box"].boxText, u"Choose a look first: click a figure, or step to one with the arrows.");
  EXPECT_EQ(at["carousel-box"].screen, SCREEN_CHAR_CREATE_2);
  // The template's road: the last choice's page is titled as what it lists, a trait.
  EXPECT_EQ(at["warrior-last-choice"].title, u"Trait");
  EXPECT_EQ(at["warrior-last-choice"].firstRow7, u"Steadfast");
  EXPECT_EQ(at["warrior-last-choice"].caption, u"Choose one.");
  // The class page's box named what is missing; each key closed it and the page stayed.
  EXPECT_EQ(at["class-box"].boxText, u"Choose a class first.");
  EXPECT_EQ(at["class-box-escape"].page, 4);
  EXPECT_EQ(at["class-box-return"].page, 4);
  // The shots: the boxes drawn while open and gone once answered.
  const auto shot = [&drive](const std::string& name) { return ShotOf(drive, "-" + name); };
  EXPECT_TRUE(shot("login-empty").EdgeIs(ok, kDemoButtonFrame));
  EXPECT_FALSE(shot("login-empty-return").EdgeIs(ok, kDemoButtonFrame));
  EXPECT_TRUE(shot("delete-box-return").EdgeIs(yes, kDemoButtonFrame));
  EXPECT_FALSE(shot("delete-box-escape").EdgeIs(yes, kDemoButtonFrame));
  EXPECT_TRUE(shot("carousel-box").EdgeIs(ok, kDemoButtonFrame));
  EXPECT_TRUE(shot("class-box").EdgeIs(ok, kDemoButtonFrame));
  EXPECT_FALSE(shot("class-box-return").EdgeIs(ok, kDemoButtonFrame));
  // The template's blade is held: of the pixels it changes on the preview's stage, at least a
  // quarter lie over the character as drawn without it (the grip and guard over its hand and arm;
  // the blade runs on up past the shoulder).
  {
    const DemoPixels armed = shot("template-warrior"), bare = shot("template-none");
    int blade = 0, overBody = 0;
    for (int y = kStage.y0; y <= kStage.y1; ++y)
      for (int x = kStage.x0; x <= kStage.x1; ++x) {
        if (ChannelDistance(armed.At(x, y), bare.At(x, y)) <= 40) continue;
        ++blade;
        overBody += BodyPixel(bare.At(x, y));
      }
    EXPECT_GT(blade, 200) << "no blade drawn";
    EXPECT_GE(overBody * 4, blade) << overBody << " of the blade's " << blade << " pixels over the character";
  }
  // The last choice's caption is drawn clear of the preview's frame: the frame's right border
  // (the lit columns near x 560 on a row below the caption) runs unbroken past the caption's rows.
  {
    const DemoPixels trait = shot("warrior-last-choice");
    int columns = 0;
    for (int x = kFrameRight.x0; x <= kFrameRight.x1; ++x) {
      const uint32_t line = trait.At(x, kFrameRight.y1);
      if (std::max({line >> 16 & 0xFF, line >> 8 & 0xFF, line & 0xFF}) < 0x30) continue;
      ++columns;
      for (int y = kFrameRight.y0; y < kFrameRight.y1; ++y)
        EXPECT_LE(ChannelDistance(trait.At(x, y), line), 24) << x << "," << y;
    }
    EXPECT_GT(columns, 0) << "no frame border found";
    int lettering = 0;
    for (int y = kCaption.y0; y <= kCaption.y1; ++y)
      for (int x = kCaption.x0; x <= kCaption.x1; ++x) {
        const uint32_t c = trait.At(x, y);
        lettering += std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) > 120;
      }
    EXPECT_GT(lettering, 10) << "the caption is not drawn";
  }
  // The information page's "Back" is drawn inside its box, and the backdrop's line runs whole
  // under it.
  const DemoPixels info = shot("info");
  EXPECT_TRUE(info.EdgeIs(backBox, kDemoButtonFrame));
  EXPECT_GT(backBox.x0, kInfoBox.x0);
  EXPECT_LT(backBox.x1, kInfoBox.x1);
  EXPECT_GT(backBox.y0, kInfoBox.y0);
  EXPECT_LT(backBox.y1, kInfoBox.y1);
  int lineBroken = 0;
  for (int x = 0; x < 800; ++x) lineBroken += ChannelDistance(info.At(x, kBackdropLine), kBackdropLineColour) > 24;
  EXPECT_EQ(lineBroken, 0);
}

// What the log-in form shows on one frame.
struct FormSeen {
  uint32_t screen = 0;
  bool messageBox = false;
  int32_t worldCount = 0;
  int32_t remember = -1;  // the "Remember the account" box (13)
  std::u16string account;  // the account box (15)
  int frame = 0;
};

// One client run in the data folder from the title to the log-in form and, with `toWorldList`, on
// to the world list: `onForm` acts on the form as it first shows (clicks and keys through the
// paced hand), and `atForm` gets what it showed. The logs' fault lines are `faults`.
void RunToTheForm(const std::string& data, const std::string& prefix, const hx::drive::CHand& hand, bool toWorldList,
                  FormSeen* atForm, const std::function<void(PacedHand&)>& onForm, const std::string& faults = "") {
  ClientRun run(data, kShots);
  ASSERT_TRUE(run.InData());
  FormSeen now;
  PacedHand player(hand);
  std::vector<hx::drive::Step> steps;
  const auto add = [&](const std::string& name, int widget, uint32_t frame, std::function<bool(const FormSeen&)> holds,
                       std::function<void()> act) {
    hx::drive::Step step{name, widget, frame, nullptr, false, nullptr};
    step.holds = [&now, &player, holds](CHXO_Game&) { return player.Idle() && holds(now); };
    step.act = [act](const hx::drive::CHand&, platform::HWND) {
      if (act) act();
    };
    steps.push_back(step);
  };
  add("title", 5, kDemoButtonFrame, [](const FormSeen& s) { return s.screen == SCREEN_TITLE && !s.messageBox; },
      [&] { player.Click(5); });
  add("form", 15, kDemoFieldFrame, [](const FormSeen& s) { return s.screen == SCREEN_LOGIN && !s.messageBox; },
      toWorldList ? std::function<void()>([&] {
        *atForm = now;
        onForm(player);
      })
                  : std::function<void()>([&] { *atForm = now; }));
  if (toWorldList)
    add("world-list", 30, kDemoFieldFrame, [](const FormSeen& s) { return s.worldCount > 0 && !s.messageBox; }, nullptr);
  WorldDrive timingOwner(run, false);
  hx::drive::CDrive drive(hx::drive::CHand(hand), std::move(steps), kShots, prefix,
                          timingOwner.Timing(std::chrono::seconds(1), std::chrono::milliseconds(300)));
  EXPECT_EQ(run.RunInWindow(run.ServerOptions(prefix),
                            [&](CHXO_Game& game, int frame) {
                              FormSeen s;
                              s.frame = frame;
                              s.worldCount = game.FrontEnd().worldCount;
                              if (CHXO_UIEventType* ui = game.UIEventIfAny()) {
                                s.screen = ui->GetScreenId();
                                if (CGUI_Widget* box = ui->FindWidget(150)) s.messageBox = box->IsVisible();
                                s.remember = ui->GetCheck(13);
                                s.account = TextBoxText(*ui, 15);
                              }
                              now = s;
                              player.OnFrame(game.Window(), frame);
                              drive.OnFrame(game, frame);
                            }),
            0);
  ASSERT_TRUE(run.Reached(drive));
  EXPECT_EQ(FaultLines(run.Logs()), faults);
  run.ExpectPasswordInNoFile();
}

TEST_F(FrontBoxRunTest, RememberTheAccountKeepsTheNameForTheNextStartAndUntickedKeepsNothing) {
  const std::string data = s_data->Path();
  const std::string config = data + "/HXConfig.ini";
  const std::string before = ReadWholeFile(config);
  const auto keptKey = [&config] {
    char value[64];
    platform::GetPrivateProfileStringA("Login", "Account", "<none>", value, sizeof value, config.c_str());
    return std::string(value);
  };
  // First start: an empty form, unticked; ticked, filled and sent.
  FormSeen first, second, third;
  RunToTheForm(data, "remember-1-", hand, true, &first, [](PacedHand& p) {
    p.Click(13);
    p.Click(15);
    p.Type("demo\t");
    p.Type(ClientRun::kPassword);
    p.Click(18);
  });
  EXPECT_EQ(first.remember, 0);
  EXPECT_EQ(first.account, u"");
  EXPECT_EQ(keptKey(), "demo");
  // Second start: the name is there and ticked, the password box has the keys; unticked and sent.
  RunToTheForm(data, "remember-2-", hand, true, &second, [](PacedHand& p) {
    p.Click(13);
    p.Click(17);
    p.Type(ClientRun::kPassword);
    p.Click(18);
  });
  EXPECT_EQ(second.remember, 1);
  EXPECT_EQ(second.account, u"demo");
  EXPECT_EQ(keptKey(), "<none>");
  // Third start: nothing kept.
  RunToTheForm(data, "remember-3-", hand, false, &third, nullptr);
  EXPECT_EQ(third.remember, 0);
  EXPECT_EQ(third.account, u"");
  std::ofstream(config, std::ios::binary) << before;
}

// A stored value that is no account name: the form starts empty and unticked, and the log says why.
TEST_F(FrontBoxRunTest, BrokenRememberedAccountIsLoggedAndTheFormStartsEmpty) {
  const std::string config = s_data->Path() + "/HXConfig.ini";
  const std::string before = ReadWholeFile(config);
  std::ofstream(config, std::ios::binary | std::ios::app) << "\r\n[Login]\r\nAccount=no such name\r\n";
  FormSeen atForm;
  RunToTheForm(s_data->Path(), "remember-broken-", hand, false, &atForm, nullptr,
               "->ERROR::CLIENT:: HXConfig.ini [Login] Account is no account name (1 to 20 letters, digits or "
               "signs); no account is remembered\n");
  EXPECT_EQ(atForm.remember, 0);
  EXPECT_EQ(atForm.account, u"");
  std::ofstream(config, std::ios::binary) << before;
}

}  // namespace
}  // namespace hx::test
