// Presses and releases of the mouse through the game into its own interface: a
// click on a box's or window's button reaches only that button, even when the
// button closes its box and leaves nothing under the release; Escape answers a
// box as its No button does.
#include <algorithm>
#include <cstring>

#include "client/protocol/GameProtocol.h"
#include "gui/Manager.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/StartupFiles.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/ui/GameWindowsFixture.h"

namespace hx::test {
namespace {

using hx::data::UiProject;
using hx::data::UiRecord;

constexpr uint32_t kOwnId = 1001;
constexpr uint32_t kPackItem = 0x100001;
// x0, y0, x1, y1 of the screen's middle (640 x 480), where the boxes open
// centred.
constexpr float kMiddle[4] = {180.0f, 150.0f, 460.0f, 330.0f};
// A point there that nothing of the interface covers while no box is open.
constexpr int32_t kOpenGroundX = 320, kOpenGroundY = 160;

// A box or window and the buttons inside it, as the game's interface nests
// them.
struct Nest {
  int32_t box;
  std::vector<int32_t> buttons;
};
const Nest kNests[] = {
    {1180, {1184, 1185, 1186}}, // the in-game confirmation box: close, Yes, No
    {911, {913, 914}},          // the guild's founding dialog: OK, Cancel
    {1146, {1150, 1151}},       // the respawn box: stay, respawn
};

// The in-game tree with each box's buttons inside the box (so that closing the
// box takes them away), each box 200 x 100 with its buttons in a row along its
// bottom.
UiProject NestedProject() {
  UiProject flat = WindowsProject();
  std::vector<UiRecord> nested;
  auto find = [&](int32_t id) {
    return std::find_if(
        flat.records.begin(), flat.records.end(),
        [&](const UiRecord &r) { return r.tag <= 13 && r.header.id == id; });
  };
  std::vector<int32_t> moved;
  for (const Nest &n : kNests) {
    moved.push_back(n.box);
    moved.insert(moved.end(), n.buttons.begin(), n.buttons.end());
  }
  // The middle of the screen, where the boxes open, is left to them: other
  // widgets move down.
  auto inMiddle = [](const hx::data::UiHeader &h) {
    return h.corners[0][0] <= kMiddle[2] && h.corners[3][0] >= kMiddle[0] &&
           h.corners[0][1] <= kMiddle[3] && h.corners[3][1] >= kMiddle[1];
  };
  auto moveDown = [](hx::data::UiHeader &h) {
    for (auto &corner : h.corners)
      corner[1] += 300.0f;
  };
  for (UiRecord r : flat.records) {
    if (r.tag > 13) {
      nested.push_back(r);
      continue;
    }
    if (std::find(moved.begin(), moved.end(), r.header.id) != moved.end())
      continue;
    if (inMiddle(r.header)) {
      moveDown(r.header);
      moveDown(r.textHeader);
    }
    nested.push_back(r);
  }
  for (const Nest &n : kNests) {
    UiRecord box = *find(n.box);
    box.header.Rect(0, 0, 199, 99);
    nested.push_back(box);
    nested.push_back(UiRecord::Tag(100));
    float x = 10;
    for (int32_t id : n.buttons) {
      UiRecord button = *find(id);
      button.header.Rect(x, 70, x + 39, 89);
      nested.push_back(button);
      x += 50;
    }
    nested.push_back(UiRecord::Tag(101));
  }
  flat.records = std::move(nested);
  return flat;
}

class BoxClickTest : public GameWindowsFixture {
public:
  void SetUp() override {
    GameWindowsFixture::SetUp();
    auto nested = std::make_unique<CGUI_Project>();
    const std::vector<uint8_t> bytes =
        hx::data::WriteUiProject(NestedProject());
    ASSERT_EQ(nested->LoadFromMemory(bytes.data(), bytes.size(), &renderer,
                                     nullptr, 0),
              1);
    g->UIEvent().AttachProject(nested.get());
    gameProject =
        std::move(nested); // the fixture's tear-down releases it after the game
    g->UIEvent().ResetGameUI();
    g->SetProtocol(std::make_unique<CHXO_GameProtocol>(
        g->Data(), *g->Services().net, *g->Services().clock, *g));
    g->SetInputSeams(nullptr, &view);
    EnterWorld(*g, kOwnId);
    // Mouse look on: a left click on the ground walks the character to the
    // clicked point.
    LoadOptions(*g, harness, {{kKeyMLook, 'M'}});
    for (int press = 0; press < 2 && !g->m_Control.mouseLook; ++press)
      g->OnKeyUp(&g->Engine().InputForwarder(), 'M');
    ASSERT_EQ(g->m_Control.mouseLook, 1);
    view.projection.m[0][0] = view.projection.m[1][1] = 1.0f;
    view.rayDistance = 40.0f;
  }
  void TearDown() override {
    g->SetInputSeams(nullptr, nullptr);
    GameWindowsFixture::TearDown();
  }
  // The game's own steps: the dialog's answers are the prepared requests.
  bool RealSteps() const override { return true; }
  void Deliver(uint16_t id, const std::vector<uint8_t> &payload) {
    DeliverGameMsg(*g, id, payload);
  }
  CGUI_Widget *Widget(int32_t id) {
    return Ui().GetRoot() ? Ui().GetRoot()->FindById(id) : nullptr;
  }
  // A press and release of `button` with the pointer at (x, y), as the engine's
  // input delivers them.
  void ClickAt(int32_t x, int32_t y,
               int button = CBRG_InputHandler::kButtonLeft) {
    view.cursorX = x;
    view.cursorY = y;
    g->OnMouseMove(&g->Engine().InputForwarder(), x, y);
    g->OnButtonDown(&g->Engine().InputForwarder(), button);
    g->OnButtonUp(&g->Engine().InputForwarder(), button);
    Frames();
  }
  // Frames enough to carry out what the interface posted (one event a frame).
  void Frames() {
    for (int frame = 0; frame < 8; ++frame)
      g->UpdateFrame(1);
  }
  // The middle of the widget on the screen.
  void Centre(int32_t id, int32_t *x, int32_t *y) {
    CGUI_Widget *w = Widget(id);
    ASSERT_NE(w, nullptr) << id;
    const GUIQuad &q = w->GetQuad();
    *x = static_cast<int32_t>((q.v[0].x + q.v[1].x) / 2);
    *y = static_cast<int32_t>((q.v[1].y + q.v[3].y) / 2);
  }
  std::vector<uint16_t> SentIds() {
    std::vector<uint16_t> ids;
    for (const SentMessage &m : harness.Net().Sent())
      ids.push_back(m.id);
    return ids;
  }
  bool Open(HXO_UIWindow w) { return Ui().IsWindowFlagSet(w) != 0; }
  // The pack's first item's menu, and its Destroy entry: the confirmation box
  // asks. (The menu's entries share their places with other widgets in this
  // tree: their events go to them directly.)
  void OpenDestroyBox() {
    Deliver(0xD011, zone::Inventory(1, {kPackItem}));
    Ui().ToggleInventory(0);
    Ui().OnEvent(311, GUI_EV_RBUTTONUP, nullptr, Widget(311));
    ASSERT_TRUE(Open(UIWIN_POPUP_MENU));
    Ui().OnEvent(679, GUI_EV_LBUTTONUP, nullptr,
                 Widget(679)); // the fourth entry: Destroy
    Frames();
    ASSERT_TRUE(Open(UIWIN_CONFIRM_BOX));
  }

  RecordingInputWorld view;
};

// The set-up walks: a left click on open ground sets the character's move
// target.
TEST_F(BoxClickTest, ALeftClickOnOpenGroundWalksTheCharacterThere) {
  ASSERT_EQ(Ui().GetRoot()->HitTest(kOpenGroundX, kOpenGroundY), nullptr);
  ClickAt(kOpenGroundX, kOpenGroundY);
  EXPECT_EQ(g->m_Follow.active, 1);
}

enum class Opener { kDestroy, kGuildFounding, kDeath };

struct BoxButtonCase {
  const char *name;
  Opener opener;
  HXO_UIWindow window;
  int32_t button;
  std::vector<uint16_t> sent; // the button's own requests
};

class BoxButtonTest : public ::testing::WithParamInterface<BoxButtonCase>,
                      public BoxClickTest {
public:
  void OpenBox(Opener opener) {
    switch (opener) {
    case Opener::kDestroy:
      OpenDestroyBox();
      break;
    case Opener::kGuildFounding:
      Deliver(0xE027, {});
      break;
    case Opener::kDeath:
      Deliver(0x1002, EntityStatePayload(kOwnId, 1, 1));
      break;
    }
    Frames();
  }
};

// The button's click closes its box: the release finds nothing of the interface
// under it, and still the world gets no click: no walk, no target change, no
// request but the button's own.
TEST_P(
    BoxButtonTest,
    AClickOnTheButtonClosesItsBoxAndNeitherWalksNorSendsMoreThanItsOwnRequest) {
  const BoxButtonCase &c = GetParam();
  OpenBox(c.opener);
  ASSERT_TRUE(Open(c.window));
  harness.Net().ClearSent();
  int32_t x = 0, y = 0;
  Centre(c.button, &x, &y);
  ClickAt(x, y);
  EXPECT_FALSE(Open(c.window));
  CGUI_Widget *left = Ui().GetRoot()->HitTest(x, y);
  ASSERT_EQ(left, nullptr) << "the box's place is free after the click: "
                           << left->GetId();
  EXPECT_EQ(g->m_Follow.active, 0);
  EXPECT_EQ(SentIds(), c.sent);
  // The next click there is the world's.
  ClickAt(x, y);
  EXPECT_EQ(g->m_Follow.active, 1);
}

const BoxButtonCase kBoxButtons[] = {
    {"DestroyNo", Opener::kDestroy, UIWIN_CONFIRM_BOX, 1186, {}},
    {"DestroyYes", Opener::kDestroy, UIWIN_CONFIRM_BOX, 1185, {0x7048}},
    {"DestroyClose", Opener::kDestroy, UIWIN_CONFIRM_BOX, 1184, {}},
    {"GuildFoundingCancel",
     Opener::kGuildFounding,
     UIWIN_GUILD_CREATE,
     914,
     {}},
    {"RespawnOk", Opener::kDeath, UIWIN_RESPAWN_BOX, 1151, {0x2017}},
    {"RespawnStay", Opener::kDeath, UIWIN_RESPAWN_BOX, 1150, {}},
};
INSTANTIATE_TEST_SUITE_P(Buttons, BoxButtonTest,
                         ::testing::ValuesIn(kBoxButtons),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// Escape answers the Destroy box as No does: the box closes and nothing is
// sent, and the item stays where it is.
TEST_F(BoxClickTest, EscapeClosesTheDestroyBoxAndSendsNothing) {
  OpenDestroyBox();
  harness.Net().ClearSent();
  g->OnChar(&g->Engine().InputForwarder(), platform::VK_ESCAPE);
  EXPECT_FALSE(Open(UIWIN_CONFIRM_BOX));
  g->UpdateFrame(1);
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{});
  EXPECT_EQ(g->m_Follow.active, 0);
}

struct OutsideClickCase {
  const char *name;
  int32_t widget; // 0: open ground
  int button;
  // The widget lies under another in this tree: its press and release go to it
  // as the interface reports them.
  bool direct;
};

class OutsideClickTest : public ::testing::WithParamInterface<OutsideClickCase>,
                         public BoxClickTest {
public:
  // Where the case clicks: the widget's middle, or open ground.
  void Click(int32_t x, int32_t y) {
    const OutsideClickCase &c = GetParam();
    if (!c.direct) {
      ClickAt(x, y, c.button);
      return;
    }
    const bool left = c.button == CBRG_InputHandler::kButtonLeft;
    Ui().OnEvent(c.widget, left ? GUI_EV_LBUTTONDOWN : GUI_EV_RBUTTONDOWN,
                 nullptr, Widget(c.widget));
    Ui().OnEvent(c.widget, left ? GUI_EV_LBUTTONUP : GUI_EV_RBUTTONUP, nullptr,
                 Widget(c.widget));
    Frames();
  }
  void Place(int32_t *x, int32_t *y) {
    const OutsideClickCase &c = GetParam();
    *x = kOpenGroundX;
    *y = kOpenGroundY;
    if (c.direct)
      return;
    if (c.widget) {
      Centre(c.widget, x, y);
      CGUI_Widget *hit = Ui().GetRoot()->HitTest(*x, *y);
      ASSERT_NE(hit, nullptr);
      ASSERT_EQ(hit->GetId(), c.widget);
    } else {
      ASSERT_EQ(Ui().GetRoot()->HitTest(*x, *y), nullptr);
    }
  }
};

// While the Destroy box asks, a click outside it is nobody's: nothing lifted,
// no request, no walk, and the box still asks. Once it is answered No, the
// same click does its own work again.
TEST_P(OutsideClickTest,
       AClickOutsideTheAskingDestroyBoxLiftsNothingSendsNothingAndWalksNowhere) {
  const OutsideClickCase &c = GetParam();
  if (!Open(UIWIN_HOTBAR))
    Ui().ToggleHotbar();
  ASSERT_TRUE(Open(UIWIN_HOTBAR));
  OpenDestroyBox();
  harness.Net().ClearSent();
  int32_t x = 0, y = 0;
  Place(&x, &y);
  Click(x, y);
  EXPECT_EQ(g->m_Follow.active, 0);
  EXPECT_EQ(g->m_Cursor.mode, kCursorEmpty);
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{});
  EXPECT_TRUE(Open(UIWIN_CONFIRM_BOX));
  int32_t noX = 0, noY = 0;
  Centre(1186, &noX, &noY);
  ClickAt(noX, noY);
  ASSERT_FALSE(Open(UIWIN_CONFIRM_BOX));
  Click(x, y);
  if (c.widget)
    EXPECT_NE(SentIds(), std::vector<uint16_t>{});
  else
    EXPECT_EQ(g->m_Follow.active, 1);
}

const OutsideClickCase kOutsideClicks[] = {
    {"PackSlot", 311, CBRG_InputHandler::kButtonLeft, false},
    {"HotBarSlot", 24, CBRG_InputHandler::kButtonLeft, true},
    {"Ground", 0, CBRG_InputHandler::kButtonLeft, false},
};
INSTANTIATE_TEST_SUITE_P(Outside, OutsideClickTest,
                         ::testing::ValuesIn(kOutsideClicks),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// Another player's question: the zone's message that asks it, addressed to
// the own character (from character 9).
struct QuestionCase {
  const char *name;
  uint16_t id;
  std::vector<uint8_t> payload;
};

class FreeQuestionTest : public ::testing::WithParamInterface<QuestionCase>,
                         public BoxClickTest {};

// A question whose answer names no slot leaves the pointer free: while it
// waits, a left click on open ground walks, a hot-bar click uses its entry
// and a right click on a pack item opens its menu; the question still waits.
TEST_P(FreeQuestionTest,
       WhileItWaitsTheGroundWalksTheHotBarUsesItsEntryAndAWindowOpens) {
  const QuestionCase &c = GetParam();
  if (!Open(UIWIN_HOTBAR))
    Ui().ToggleHotbar();
  Deliver(0xD011, zone::Inventory(1, {kPackItem}));
  Deliver(zone::kSetItem, zone::SetItem(kPackItem, 1, 28)); // the bar's first
  Ui().ToggleInventory(0);
  Deliver(c.id, c.payload);
  Frames();
  ASSERT_TRUE(Open(UIWIN_CONFIRM_BOX));
  harness.Net().ClearSent();

  ClickAt(kOpenGroundX, kOpenGroundY);
  EXPECT_EQ(g->m_Follow.active, 1);

  harness.Net().ClearSent();
  Ui().OnEvent(24, GUI_EV_LBUTTONDOWN, nullptr, Widget(24));
  Ui().OnEvent(24, GUI_EV_LBUTTONUP, nullptr, Widget(24));
  Frames();
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{0x7002});

  int32_t x = 0, y = 0;
  Centre(311, &x, &y);
  ClickAt(x, y, CBRG_InputHandler::kButtonRight);
  EXPECT_TRUE(Open(UIWIN_POPUP_MENU));
  EXPECT_EQ(g->m_Slots.selectedId, kPackItem);
  EXPECT_TRUE(Open(UIWIN_CONFIRM_BOX));
}

std::vector<uint8_t> FromNine(size_t size) {
  return PayloadBuilder(size).Put(0, 9u).Put(4, kOwnId).Bytes();
}
const QuestionCase kQuestions[] = {
    {"TradeRequest", 0x7007, FromNine(8)},
    {"PartyInvitation", 0xE000, FromNine(16)},
    {"DuelChallenge", 0x500A, FromNine(16)},
};
INSTANTIATE_TEST_SUITE_P(Questions, FreeQuestionTest,
                         ::testing::ValuesIn(kQuestions),
                         [](const auto &info) {
                           return std::string(info.param.name);
                         });

// Escape on the founding dialog is its Cancel.
TEST_F(BoxClickTest, EscapeClosesTheGuildFoundingDialogAndSendsNothing) {
  Deliver(0xE027, {});
  ASSERT_TRUE(Open(UIWIN_GUILD_CREATE));
  harness.Net().ClearSent();
  Ui().ClearFocus(1);
  g->OnChar(&g->Engine().InputForwarder(), platform::VK_ESCAPE);
  EXPECT_FALSE(Open(UIWIN_GUILD_CREATE));
  EXPECT_EQ(SentIds(), std::vector<uint16_t>{});
}

} // namespace
} // namespace hx::test
