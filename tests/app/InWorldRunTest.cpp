// The client in the world against the local servers, driven as a player: chat typed into the
// chat box comes back from the zone server into the chat list and the chat log, slash commands
// reach the server or answer locally; the zone server's items fill the inventory panel the
// inventory key opens (an item lifted from it goes back to its slot when Escape, the X or the key
// closes it), and its window commands open windows and flash a hot-bar slot until the
// slot's key uses its item; typing a line
// opens no window, closing the window in the world asks to sit, and closing it seated counts down
// and ends the program; held arrow keys walk the character forward, Down after Up walks it back,
// Left turns it in place, and while the chat box has the keys Up still walks it and Left does not turn it;
// a left drag turns the character and the view behind it, the wheel tilts the view, and walking
// away the character shows the camera its back.
// Each run has ports the system gives, so it runs beside the other runs of the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "client/game/Game.h"
#include "client/ui/UIEvent.h"
#include "engine/model/CharBase.h"
#include "engine/model/CharHandle.h"
#include "gui/TextArea.h"
#include "gui/TextBox.h"
#include "gui/Widget.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/hxdrive/Drive.h"

namespace hx::test {
namespace {

namespace fs = std::filesystem;

const std::string kShots = HX_SHOT_DIR;

// Text 613 with 20 as the run shows it.
const std::u16string kQuitIn20 = u"You leave the world in 20 seconds.";
const std::u16string kQuitIn15 = u"15 seconds left.";

using Clock = std::chrono::steady_clock;

class InWorldRunTest : public DemoDriveSuite<InWorldRunTest> {
 public:
  static std::map<std::string, std::string> ExtraSources() { return {}; }
};

// A line typed as a player types it: a click into the chat box, the characters, Enter sends; the
// key's release ends the text entry.
void Say(platform::HWND w, const std::string& line) {
  ClickChatBox(w);
  for (char c : line) platform::PostMessageA(w, platform::WM_CHAR, static_cast<unsigned char>(c), 0);
  platform::PostMessageA(w, platform::WM_CHAR, platform::VK_RETURN, 0);
  platform::InjectKey(w, platform::VK_RETURN, false);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The inventory panel's frame colour (0xE0C048) as drawn, within the sampling's rounding.
bool Gold(uint32_t c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return r > 0xC8 && g > 0xA8 && g < 0xD8 && b > 0x30 && b < 0x60;
}

// The inventory's first slot, the insides of its "Bag 1" and "Bag 2" tick boxes, and the
// character sheet's attribute values (at 800 x 600).
constexpr DemoBox kFirstSlot{311, 284, 168, 332, 204}, kBag1{336, 284, 146, 296, 158}, kBag2{337, 364, 146, 376, 158};
constexpr DemoBox kAttributes[] = {{259, 354, 242, 430, 260}, {260, 354, 260, 430, 278}, {261, 354, 278, 430, 296},
                                   {262, 354, 296, 430, 314}, {263, 354, 314, 430, 332}};
// The hot bar's first slot, where the zone puts the draught, and its fourth, empty one.
constexpr DemoBox kHotBarFirst{24, 418, 568, 450, 596}, kHotBarFourth{27, 529, 568, 561, 596};
// The steps' shots before the bag tab is clicked (title to inventory).
constexpr size_t kShotsBeforeBag = 9;

// Pixels of a slot that are neither its empty cell's fill (0x404858) nor its frame: an item's picture.
int PictureInSlot(const DemoPixels& p, const DemoBox& b) {
  int n = 0;
  for (int y = b.y0 + 2; y < b.y1 - 2; ++y)
    for (int x = b.x0 + 2; x < b.x1 - 2; ++x) {
      const uint32_t c = p.At(x, y);
      const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, bl = c & 0xFF;
      n += std::abs(r - 0x40) > 24 || std::abs(g - 0x48) > 24 || std::abs(bl - 0x58) > 24;
    }
  return n;
}
// Pixels of box `a` unlike the pixel at the same place in box `b` (of `a`'s size) by more than 40 in
// a channel.
int UnlikeSlots(const DemoPixels& p, const DemoBox& a, const DemoBox& b) {
  int n = 0;
  for (int y = 0; y < a.y1 - a.y0; ++y)
    for (int x = 0; x < a.x1 - a.x0; ++x) {
      const uint32_t c = p.At(a.x0 + x, a.y0 + y), d = p.At(b.x0 + x, b.y0 + y);
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>(c >> shift & 0xFF) - static_cast<int>(d >> shift & 0xFF)) > 40) {
          ++n;
          break;
        }
    }
  return n;
}
// Pixels lit in any channel `inset` pixels inside a box: a tick box's tick, a text box's letters
// (the attributes are green, red or white).
int LitPixels(const DemoPixels& p, const DemoBox& b, int inset) {
  int n = 0;
  for (int y = b.y0 + inset; y < b.y1 - inset; ++y)
    for (int x = b.x0 + inset; x < b.x1 - inset; ++x) {
      const uint32_t c = p.At(x, y);
      n += std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) > 150;
    }
  return n;
}
// The dark field (0x060C14) of a head-up display text box; the display's own backdrop is bluer
// (0x101828 at its top, three quarters opaque) even over a black world.
bool DarkField(uint32_t c) { return std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) < 0x18; }
int Ticked(const DemoPixels& p, const DemoBox& b) { return LitPixels(p, b, 2); }
int Lettering(const DemoPixels& p, const DemoBox& b) { return LitPixels(p, b, 0); }

TEST_F(InWorldRunTest, TypedChatAndEmotesReachTheZoneComeBackIntoTheChatListAndTheChatLogWithoutThePassword) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  std::u16string chatList, guildList, systemList;
  uint32_t channel = 0;
  world.Add("chat-plain", [&] { return Has(record(), "zone position "); },
          [](const hx::drive::CHand&, platform::HWND w) { Say(w, "hello zone"); });
  world.Add("chat-say", [&] { return Has(record(), "text=hello zone"); },
          [](const hx::drive::CHand&, platform::HWND w) { Say(w, "/say over here"); });
  world.Add("chat-wave", [&] { return Has(record(), "text=over here"); },
          [](const hx::drive::CHand&, platform::HWND w) { Say(w, "/wave"); });
  world.Add("chat-log-on", [&] { return Has(record(), "zone emote action="); },
          [](const hx::drive::CHand&, platform::HWND w) {
            Say(w, "/chatlog 1");
            Say(w, "logged words");
          });
  world.Add("chat-time", [&] { return Has(record(), "text=logged words"); },
          [](const hx::drive::CHand&, platform::HWND w) {
            Say(w, "/time");
            Say(w, "/chatlog 0");
          });
  // A line on the guild tab from a character in no guild stays here, and the system list says why.
  world.Add("chat-guild-tab", [&] { return systemList.find(u"The chat log ended.") != std::u16string::npos; },
            [](const hx::drive::CHand& h, platform::HWND w) { h.ClickGame(w, 82); });
  world.Add("chat-guild", [&] { return channel == 5; },
            [](const hx::drive::CHand&, platform::HWND w) { Say(w, "guild words"); });
  // The last lines typed are local: their answers show in the system messages.
  world.Add("chat-shown", [&] { return systemList.find(u"You are not in a guild") != std::u16string::npos; },
            nullptr);
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "chat-",
                          world.Timing(std::chrono::seconds(2), std::chrono::milliseconds(1500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("chat-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    run.options.headless = false;
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        if (!drive.Done()) {  // the lists as the last screenshot shows them
                          channel = game.UIEvent().GetChatChannel();
                          // Each tab fills the chat list with its own channels' lines.
                          (channel == 5 ? guildList : chatList) = ListText(game, 78);
                          systemList = ListText(game, 68);
                        }
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  run.ExpectPasswordInNoFile();
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs());
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // The zone recorded the chat on channel 1 and the emote request.
  EXPECT_TRUE(Has(rec, "zone chat channel=1 text=hello zone")) << rec;
  EXPECT_TRUE(Has(rec, "zone chat channel=1 text=over here")) << rec;
  EXPECT_TRUE(Has(rec, "zone emote action=")) << rec;
  EXPECT_FALSE(Has(rec, "unexpected")) << rec;
  EXPECT_FALSE(Has(rec, "text=guild words")) << rec;
  EXPECT_EQ(guildList.find(u"guild words"), std::u16string::npos);
  // The chat list shows the echoed lines.
  for (const std::u16string line : {u"Aldric", u"hello zone", u"over here", u"logged words"})
    EXPECT_NE(chatList.find(line), std::u16string::npos) << std::string(line.begin(), line.end());
  // The interpreter's own answers went to the system messages: the log switch and the game time.
  for (const std::u16string line : {u"The chat log started.", u"Game time", u"The chat log ended."})
    EXPECT_NE(systemList.find(line), std::u16string::npos) << std::string(line.begin(), line.end());
  // The chat log in the working folder holds the logged line and its end.
  std::string chatLog;
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename().string().rfind("chat - ", 0) == 0) chatLog += ReadWholeFile(entry.path().string());
  EXPECT_TRUE(Has(chatLog, "logged words")) << chatLog;
  EXPECT_TRUE(Has(chatLog, "Log ended")) << chatLog;
}

TEST_F(InWorldRunTest, TypedGiveOpensNoWindowClosingAsksToSitThenClosingSeatedCountsDownAClosingWhileItRunsKeepsItAndTheProgramEndsSayingTheCharacterLeavesTheWorld) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  int restState = 0;
  std::u16string systemList;
  Clock::time_point secondClose{}, thirdClose{}, lastFrame{};
  world.Add("give-typed", [&] { return Has(record(), "zone position "); },
            [](const hx::drive::CHand&, platform::HWND w) { SayWithKeys(w, "give me a hand"); });
  // The close of a standing character starts the quit procedure: it asks to sit first.
  world.Add("give-shown", [&] { return Has(record(), "text=give me a hand"); },
            [](const hx::drive::CHand&, platform::HWND w) { platform::PostMessageA(w, platform::WM_CLOSE, 0, 0); });
  // Seated by the zone: the close now starts the count-down.
  world.Add("seated", [&] { return Has(record(), "zone action=1 -> entity state 2") && restState == 2; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              secondClose = Clock::now();
              platform::PostMessageA(w, platform::WM_CLOSE, 0, 0);
            });
  world.Add("counting", [&] { return systemList.find(kQuitIn20) != std::u16string::npos && Has(record(), "zone PKT_LEAVE"); },
            nullptr);
  // Closed again while it counts (its first five seconds gone): the count-down goes on.
  world.Add("closed-counting", [&] { return systemList.find(kQuitIn15) != std::u16string::npos; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              thirdClose = Clock::now();
              platform::PostMessageA(w, platform::WM_CLOSE, 0, 0);
            });
  // The count-down ends the program; the drive would end it only well after that.
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "quit-",
                          world.Timing(std::chrono::seconds(45), std::chrono::milliseconds(1500)));
  std::u16string chatList;
  bool mapOpened = false, inventoryOpened = false, leaveWhileCounting = false;
  uint32_t quitTextColour = 0;
  {
    hx::server::CLocalServer server(run.ServerOptions("quit-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        // The system messages as the last frame showed them, the count-down's end included.
                        if (std::u16string shown = ListText(game, 68); !shown.empty()) systemList = shown;
                        lastFrame = Clock::now();
                        if (game.m_bInWorld) {
                          mapOpened = mapOpened || game.IsWindowOpen(kWinMap) != 0;
                          inventoryOpened = inventoryOpened || game.UIEvent().GetScreenId() == SCREEN_INVENTORY;
                          chatList = ListText(game, 78);
                          restState = game.m_World.ownState;
                          if (!quitTextColour) quitTextColour = ColourOf(game, 68, kQuitIn20);
                          if (!leaveWhileCounting && game.IsQuitPending() && frame % 10 == 0)
                            leaveWhileCounting = Has(record(), "zone PKT_LEAVE");
                        }
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const Clock::time_point ended = Clock::now();
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs());
  EXPECT_EQ(FaultLines(run.Logs()), "");
  EXPECT_TRUE(Has(rec, "zone chat channel=1 text=give me a hand")) << rec;
  EXPECT_NE(chatList.find(u"give me a hand"), std::u16string::npos);
  EXPECT_FALSE(mapOpened);
  EXPECT_FALSE(inventoryOpened);
  // The first close asked to sit and the zone seated the character.
  EXPECT_TRUE(Has(rec, "zone action=1 -> entity state 2")) << rec;
  // Seated, the count-down showed in magenta and the quit request reached the zone while it ran;
  // nothing called it off.
  EXPECT_EQ(quitTextColour, 0xFFFF00FFu);
  EXPECT_TRUE(leaveWhileCounting) << rec;
  EXPECT_FALSE(Has(rec, "zone PKT_QUIT_CANCEL")) << rec;
  EXPECT_NE(systemList.find(u"seconds left"), std::u16string::npos) << std::string(systemList.begin(), systemList.end());
  // Its end says the character leaves the world, the last line shown.
  const std::u16string kLeaving = u"You leave the world.";
  EXPECT_EQ(systemList.rfind(kLeaving), systemList.size() - kLeaving.size()) << std::string(systemList.begin(), systemList.end());
  // The program ended by itself once the 20 seconds had passed, not by the drive's close.
  EXPECT_FALSE(drive.Closed());
  EXPECT_GE(ended - secondClose, std::chrono::seconds(20));
  // The close while it counted neither started it again nor ran it longer: each of its lines
  // shows once, and the program's last frame came sooner than 20 seconds after that close.
  EXPECT_EQ(Count(systemList, kQuitIn20), 1u) << std::string(systemList.begin(), systemList.end());
  EXPECT_EQ(Count(systemList, kQuitIn15), 1u) << std::string(systemList.begin(), systemList.end());
  EXPECT_LT(lastFrame - thirdClose, std::chrono::seconds(20));
}

TEST_F(InWorldRunTest, ZoneItemsFillTheInventoryItsBagTabsPageItTheSheetShowsTheAttributesAWindowCommandFlashesTheFirstHotBarSlotItsKeyAtFullHealthKeepsTheDraughtAndTheFlashEndsAndALiftedItemGoesBackWhenTheInventoryCloses) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto record = [&run] { return run.Record(); };
  bool flashing = false, flashEnded = false, blinkingAtEnd = true, hotBarShown = false;
  uint32_t screenAfterKey = 0;
  std::vector<uint32_t> inventoryItems;
  uint32_t hotBarItem = 0;
  world.Add("hotbar-flash", [&] { return Has(record(), "zone items set=") && flashing; },
          [](const hx::drive::CHand&, platform::HWND w) {
            platform::InjectKey(w, '1', true);
            platform::InjectKey(w, '1', false);
          });
  world.Add("hotbar-used", [&] { return Has(record(), "zone activate item="); },
          [](const hx::drive::CHand&, platform::HWND w) {
            platform::InjectKey(w, 'I', true);
            platform::InjectKey(w, 'I', false);
          });
  world.Add("inventory", [&] { return Has(record(), "zone inventory open=1"); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.ClickGame(w, 337); });
  world.Add("bag-2", [&] { return Has(record(), "zone inventory open=1 group=2"); },
            [](const hx::drive::CHand& h, platform::HWND w) { h.Press(w, 'C'); });
  // From the sheet back to the pack's first bag: its first item lifted onto the pointer, the
  // inventory closed by Escape, then by its X, then by its key, each putting the item back.
  struct Pointer {
    int32_t mode = 0;
    uint32_t id = 0, firstItem = 0, screen = 0;
  } pointer;
  const auto inventory = [&pointer] { return pointer.screen == static_cast<uint32_t>(SCREEN_INVENTORY); };
  const auto lifted = [&pointer] { return pointer.mode == kCursorItem && pointer.id == 1 && pointer.firstItem == 0; };
  const auto putBack = [&pointer, inventory] {
    return pointer.mode == kCursorEmpty && pointer.firstItem == 1 && !inventory();
  };
  const auto press = [](platform::UINT key) {
    return [key](const hx::drive::CHand&, platform::HWND w) {
      platform::InjectKey(w, key, true);
      platform::InjectKey(w, key, false);
    };
  };
  const auto click = [](int widget) { return [widget](const hx::drive::CHand& h, platform::HWND w) { h.ClickGame(w, widget); }; };
  const auto opens = [&record](size_t n) {
    return [&record, n] {
      const std::string rec = record();
      size_t count = 0;
      for (size_t at = rec.find("zone inventory open=1 group=1"); at != std::string::npos;
           at = rec.find("zone inventory open=1 group=1", at + 1))
        ++count;
      return count >= n;
    };
  };
  world.Add("sheet", [&] { return Has(record(), "zone attributes request -> level="); }, press('I'));
  world.Add("pack-again", inventory, click(336));
  world.Add("pack-bag-1", [&, inventory] { return inventory() && opens(2)(); }, click(311));
  world.Add("lifted-escape", lifted, press(platform::VK_ESCAPE));
  world.Add("put-back-escape", putBack, press('I'));
  world.Add("pack-x", [&, inventory] { return inventory() && pointer.firstItem == 1; }, click(311));
  world.Add("lifted-x", lifted, click(290));
  world.Add("put-back-x", putBack, press('I'));
  world.Add("pack-key", [&, inventory] { return inventory() && pointer.firstItem == 1; }, click(311));
  world.Add("lifted-key", lifted, press('I'));
  world.Add("put-back-key", putBack, nullptr);
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "items-",
                          world.Timing(std::chrono::seconds(20), std::chrono::milliseconds(1500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("items-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    run.options.headless = false;
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        pointer.mode = game.m_Cursor.mode;
                        pointer.id = game.m_Cursor.id;
                        pointer.firstItem = game.Data().m_Own.sheet.items[0].item;
                        if (CHXO_UIEventType* ui = game.UIEventIfAny()) {
                          pointer.screen = ui->GetScreenId();
                          CGUI_Widget* slot = ui->FindWidget(24);
                          const bool blinking = slot && slot->IsBlinking();
                          flashing = flashing || blinking;
                          flashEnded = flashEnded || (flashing && slot && !blinking);
                          if (!drive.Done()) blinkingAtEnd = blinking;
                          CGUI_Widget* bar = ui->FindWidget(6);
                          hotBarShown = hotBarShown || (bar && bar->IsVisible());
                          if (!drive.Done() && drive.Shots().size() < kShotsBeforeBag) screenAfterKey = ui->GetScreenId();
                        }
                        if (!drive.Done() && drive.Shots().size() < kShotsBeforeBag) {  // as the inventory shot shows
                          inventoryItems.clear();
                          for (uint32_t i = 0; i < 4; ++i)
                            inventoryItems.push_back(game.Data().m_Own.sheet.items[i].item);
                          hotBarItem = game.Data().m_Own.hotBar[0].objectId;
                        }
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  run.ExpectPasswordInNoFile();
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs());
  EXPECT_EQ(FaultLines(run.Logs()), "");
  EXPECT_TRUE(Has(rec, "zone window command group=2 kind=1 command=2")) << rec;
  // The first hot-bar key used the item the zone put there, on the own character: at full health
  // the pack's only draught is kept, so the inventory opened after it sends all the pack's items,
  // the sword and the draught on the hot bar.
  EXPECT_TRUE(Has(rec, "zone activate item=4 target=1001 slot=28")) << rec;
  EXPECT_TRUE(Has(rec, "zone draught: already at full health, kept")) << rec;
  EXPECT_FALSE(Has(rec, "zone draught from")) << rec;
  EXPECT_TRUE(Has(rec, "zone inventory open=1 group=1 -> items=6")) << rec;
  EXPECT_FALSE(Has(rec, "unexpected")) << rec;
  // The zone ended the flash once, with the stop command, and the slot blinks no more.
  size_t stops = 0;
  for (size_t at = rec.find("zone window command group=2 kind=1 command=3"); at != std::string::npos;
       at = rec.find("zone window command group=2 kind=1 command=3", at + 1))
    ++stops;
  EXPECT_EQ(stops, 1u) << rec;
  EXPECT_TRUE(flashing);
  EXPECT_TRUE(flashEnded);
  EXPECT_FALSE(blinkingAtEnd);
  EXPECT_TRUE(hotBarShown);
  EXPECT_EQ(inventoryItems, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(hotBarItem, 4u);
  EXPECT_EQ(screenAfterKey, static_cast<uint32_t>(SCREEN_INVENTORY));
  // The inventory panel (at its own place: no place is stored) shows its gold frame once the key
  // opened it, not before; its first bag's first slot shows the item's picture, its "Bag 1" is
  // ticked. "Bag 2" ticks only itself and shows its own, empty, first slot.
  ASSERT_EQ(drive.ShotWidth(), 800u);
  const DemoPixels before = ShotOf(drive, "hotbar-used"), after = ShotOf(drive, "inventory");
  EXPECT_TRUE(Gold(after.At(400, 121))) << std::hex << after.At(400, 121);
  EXPECT_TRUE(Gold(after.At(271, 200))) << std::hex << after.At(271, 200);
  EXPECT_FALSE(Gold(before.At(400, 121))) << std::hex << before.At(400, 121);
  const DemoPixels bag2 = ShotOf(drive, "bag-2");
  EXPECT_GT(PictureInSlot(after, kFirstSlot), 200);
  // There the hot bar's first slot still shows the draught, unlike its empty fourth one.
  EXPECT_GT(UnlikeSlots(after, kHotBarFirst, kHotBarFourth), 10);
  EXPECT_LT(PictureInSlot(bag2, kFirstSlot), 10);
  EXPECT_GT(Ticked(after, kBag1), 10);
  EXPECT_LT(Ticked(after, kBag2), 3);
  EXPECT_LT(Ticked(bag2, kBag1), 3);
  EXPECT_GT(Ticked(bag2, kBag2), 10);
  // The sheet the key opened shows the zone's attributes after their names.
  const DemoPixels sheet = ShotOf(drive, "sheet");
  for (const DemoBox& attribute : kAttributes) EXPECT_GT(Lettering(sheet, attribute), 4) << attribute.id;
  // Each lift took the pack's first item onto the pointer; Escape, the X and the key each closed
  // the inventory with the item put back into that slot, where the inventory shows it again.
  size_t lifts = 0, returns = 0;
  for (size_t at = rec.find("zone slot click slot=86 -> "); at != std::string::npos; at = rec.find("zone slot click slot=86 -> ", at + 1)) {
    lifts += rec.compare(at, 53, "zone slot click slot=86 -> slot item=0 pointer item=1") == 0 ? 1 : 0;
    returns += rec.compare(at, 53, "zone slot click slot=86 -> slot item=1 pointer item=0") == 0 ? 1 : 0;
  }
  EXPECT_EQ(lifts, 3u) << rec;
  EXPECT_EQ(returns, 3u) << rec;
  for (const char* name : {"pack-x", "pack-key"}) EXPECT_GT(PictureInSlot(ShotOf(drive, name), kFirstSlot), 200) << name;
  // The head-up display's health box keeps its dark field behind its text while a panel is open.
  for (const char* name : {"inventory", "bag-2", "sheet"}) EXPECT_TRUE(DarkField(ShotOf(drive, name).At(240, 23))) << name;
}

// The last position update the zone recorded (none: `found` false).
struct WirePosition {
  bool found = false;
  float x = 0, z = 0;
  unsigned heading = 0;
};
// The position line `back` lines before the last one (0 the last).
WirePosition LastPosition(const std::string& record, int back = 0) {
  WirePosition p;
  size_t at = record.rfind("zone position ");
  for (; back > 0 && at != std::string::npos && at > 0; --back) at = record.rfind("zone position ", at - 1);
  if (at == std::string::npos || back > 0) return p;
  unsigned id = 0, speed = 0;
  float y = 0;
  p.found = std::sscanf(record.c_str() + at, "zone position id=%u x=%f y=%f z=%f heading=%u speed=%u", &id, &p.x, &y,
                        &p.z, &p.heading, &speed) == 6;
  return p;
}
float Apart(const WirePosition& a, const WirePosition& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST_F(InWorldRunTest, HeldArrowKeysWalkForwardThenBackAndTurnTheCharacterInPlaceOnTheWireAndWhileTypingUpStillWalksAndLeftDoesNotTurn) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  const auto last = [&run] { return LastPosition(run.Record()); };
  WirePosition start, backed;
  // What the client holds on each frame: its own heading and whether a text box has the keys.
  float heading = 0, headingTyping = 0, headingTyped = 0;
  bool focused = false, focusedThroughout = true, typingPhase = false;
  float xTyping = 0, zTyping = 0, xTyped = 0, zTyped = 0, x = 0, z = 0;
  world.Add("arrow-up", [&] { return last().found; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              start = last();
              platform::InjectKey(w, platform::VK_UP, true);
            });
  // Up walks forward: the zone sees the character 60 units on. Up let go, the character stops
  // (two position lines alike: a slow frame can carry it on past the line that said 60); then Down.
  WirePosition walked, downed;
  world.Add("arrow-up-walked", [&] { return Apart(last(), start) > 60.0f; },
            [&](const hx::drive::CHand&, platform::HWND w) { platform::InjectKey(w, platform::VK_UP, false); });
  world.Add("arrow-up-stopped",
            [&] {
              const WirePosition now = last(), before = LastPosition(run.Record(), 1);
              return now.found && before.found && Apart(now, before) < 0.01f;
            },
            [&](const hx::drive::CHand&, platform::HWND w) {
              walked = last();
              platform::InjectKey(w, platform::VK_DOWN, true);
            });
  // Down walks it 40 units (back, checked below).
  world.Add("arrow-down-walked", [&] { return Apart(last(), walked) > 40.0f; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              downed = last();
              platform::InjectKey(w, platform::VK_DOWN, false);
              platform::InjectKey(w, platform::VK_LEFT, true);
              backed = last();
            });
  // Left turns it: the heading byte on the wire changes.
  float turnedX = 0, turnedZ = 0, turnedHeading = 0, inPlaceX = 0, inPlaceZ = 0;
  world.Add("arrow-left-turned", [&] { return last().heading != backed.heading; },
            [&](const hx::drive::CHand&, platform::HWND) {
              turnedX = x;
              turnedZ = z;
              turnedHeading = heading;
            });
  // Held on, Left turns it in place: a further half radian without leaving the spot.
  world.Add("arrow-left-in-place",
            [&] { return std::fabs(std::remainder(heading - turnedHeading, 6.2831853f)) > 0.5f; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              inPlaceX = x;
              inPlaceZ = z;
              platform::InjectKey(w, platform::VK_LEFT, false);
              Say(w, "walking on");
            });
  // Enter sent the line and the chat box gave up the keys; a click into it gives them back.
  world.Add("chat-sent", [&] { return Has(run.Record(), "text=walking on") && !focused; },
            [](const hx::drive::CHand&, platform::HWND w) {
              ClickChatBox(w);
            });
  // Typing: Left and Up held together.
  world.Add("chat-focused", [&] { return focused; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              typingPhase = true;
              headingTyping = heading;
              xTyping = x;
              zTyping = z;
              platform::InjectKey(w, platform::VK_LEFT, true);
              platform::InjectKey(w, platform::VK_UP, true);
            });
  WirePosition typingStart;
  world.Add("arrows-typing",
            [&] {
              if (!typingStart.found) typingStart = last();
              return Apart(last(), typingStart) > 60.0f;
            },
            [&](const hx::drive::CHand&, platform::HWND w) {
              typingPhase = false;
              headingTyped = heading;
              xTyped = x;
              zTyped = z;
              platform::InjectKey(w, platform::VK_LEFT, false);
              platform::InjectKey(w, platform::VK_UP, false);
            });
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "arrows-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(1500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("arrows-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    run.options.headless = false;
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        float y = 0;
                        if (game.m_bInWorld && !game.OwnPose(&x, &y, &z, &heading)) x = z = heading = 0;
                        focused = game.IsTextEntryFocused() != 0;
                        if (typingPhase && !focused) focusedThroughout = false;
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs()) << rec;
  EXPECT_EQ(FaultLines(run.Logs()), "");
  // While the chat box had the keys, Up walked the character on and Left did not turn it.
  EXPECT_TRUE(focusedThroughout);
  EXPECT_GT(std::hypot(xTyped - xTyping, zTyped - zTyping), 60.0f);
  EXPECT_FLOAT_EQ(headingTyped, headingTyping);
  EXPECT_FALSE(Has(rec, "unexpected")) << rec;
  // Down after Up walked the character back the way it came, without turning it.
  const float upX = walked.x - start.x, upZ = walked.z - start.z;
  const float downX = downed.x - walked.x, downZ = downed.z - walked.z;
  EXPECT_LT(upX * downX + upZ * downZ, -0.9f * std::hypot(upX, upZ) * std::hypot(downX, downZ))
      << "up " << upX << "," << upZ << " down " << downX << "," << downZ;
  EXPECT_EQ(downed.heading, walked.heading);
  // Turning in place did not walk the character.
  EXPECT_LT(std::hypot(inPlaceX - turnedX, inPlaceZ - turnedZ), 2.0f)
      << "turned at " << turnedX << "," << turnedZ << " then " << inPlaceX << "," << inPlaceZ;
  // The view turned with the character: the world behind the head-up display changed.
  const auto shot = [&drive](const std::string& name) { return ShotOf(drive, name); };
  const DemoPixels before = shot("arrow-down-walked"), after = shot("arrow-left-turned");
  int changed = 0;
  for (int py = 240; py < 540; py += 4)
    for (int px = 200; px < 600; px += 4) changed += before.At(px, py) != after.At(px, py);
  EXPECT_GT(changed, 2000);  // of 7500 probes
}

// What the client holds on a frame about the own character and the camera.
struct OwnView {
  bool found = false;
  float facing = 0;                // the game's facing
  CBRG_Vector3 position, forward;  // the own model's place and its forward (+z) axis
  CBRG_Vector3 camera;             // where the camera stands
  float yaw = 0, tilt = 0;         // the following camera's yaw, the view's tilt
  bool following = false;          // the follow camera (mouse-look) is on
  int headX = -1, headY = -1;      // the middle of the head on the screen
};

OwnView ViewOf(CHXO_Game& game) {
  OwnView v;
  float x = 0, y = 0, z = 0;
  ObjectHandle* own = game.m_bInWorld ? game.Models().OwnModel() : nullptr;
  const CBRG_CharBase* model = own ? static_cast<CBRG_CharHandle*>(own->m_pObject)->m_pCharacter : nullptr;
  if (!model || !game.OwnPose(&x, &y, &z, &v.facing)) return v;
  v.found = true;
  v.position = model->m_Matrix.GetRow(3);
  v.forward = model->m_Matrix.GetRow(2);
  const CBRG_Camera& camera = game.Engine().Camera();
  v.camera = camera.m_world.GetRow(3);
  v.yaw = camera.m_yaw;
  v.tilt = camera.m_tilt;
  v.following = (camera.m_flags & CBRG_Camera::kFollow) != 0;
  // The demo's kit stands 90 units high on its feet, the middle of its head 81 above them.
  CBRG_Vector3 head = v.position;
  head.y += 81.0f;
  if (!game.WorldToScreen(head, &v.headX, &v.headY)) v.headX = v.headY = -1;
  return v;
}

TEST_F(InWorldRunTest, ALeftDragTurnsTheCharacterAndTheViewTheWheelTiltsItAndWalkingAwayShowsTheCharactersBack) {
  ClientRun run(s_data->Path(), kShots);
  ASSERT_TRUE(run.InData());
  WorldDrive world(run, true);
  OwnView now, still, dragged, wheeled, away;
  const auto last = [&run] { return LastPosition(run.Record()); };
  WirePosition start;
  // The world begins with the follow camera on, where a drag turns the camera round the character:
  // the mouse-look key switches it off.
  world.Add("camera-following", [&] { return now.found && now.following && last().found; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              platform::InjectKey(w, 'M', true);
              platform::InjectKey(w, 'M', false);
            });
  world.Add("camera-still", [&] { return now.found && !now.following; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              still = now;
              h.DragLeft(w, 300, 500, 300);
            });
  // 200 pixels of the 800 turn the character a quarter at the options' mouse speed of 1.
  world.Add("camera-dragged", [&] { return std::fabs(std::remainder(now.facing - still.facing, 6.2831853f)) > 0.5f; },
            [&](const hx::drive::CHand& h, platform::HWND w) {
              dragged = now;
              h.Wheel(w, 400, 300, 240);
            });
  // Two steps of the wheel: the tilt's target goes to its upper limit, the view eases there.
  world.Add("camera-wheeled", [&] { return now.tilt > 0.24f; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              wheeled = now;
              start = last();
              platform::InjectKey(w, platform::VK_UP, true);
            });
  world.Add("walking-away", [&] { return start.found && Apart(last(), start) > 150.0f; },
            [&](const hx::drive::CHand&, platform::HWND w) {
              away = now;
              platform::InjectKey(w, platform::VK_UP, false);
            });
  hx::drive::CDrive drive(std::move(hand), world.TakeSteps(), kShots, "camera-",
                          world.Timing(std::chrono::seconds(1), std::chrono::milliseconds(1500)));
  {
    hx::server::CLocalServer server(run.ServerOptions("camera-"));
    ASSERT_TRUE(server.Start()) << "the local servers did not start";
    run.options.headless = false;
    EXPECT_EQ(run.Run(ClientRun::PortsToken(server),
                      [&](CHXO_Game& game, int frame) {
                        now = ViewOf(game);
                        drive.OnFrame(game, frame);
                      }),
              0);
  }
  const std::string rec = run.Record();
  ASSERT_TRUE(drive.Done()) << drive.StopLine() << "\n" << FaultLines(run.Logs()) << rec;
  EXPECT_EQ(FaultLines(run.Logs()), "");
  const auto shot = [&drive](const std::string& name) { return ShotOf(drive, name); };
  // Probes of the world between the head-up display's edges that differ between two shots.
  const auto changed = [&](const std::string& a, const std::string& b) {
    const DemoPixels before = shot(a), after = shot(b);
    int n = 0;
    for (int py = 100; py < 500; py += 4)
      for (int px = 150; px < 650; px += 4) n += before.At(px, py) != after.At(px, py);
    return n;  // of 12500
  };
  // The drag turned the character and the camera, keeping to it, with it: before and after, the
  // camera stands behind the character.
  const auto behind = [](const OwnView& v) {
    return (v.camera.x - v.position.x) * v.forward.x + (v.camera.z - v.position.z) * v.forward.z;
  };
  EXPECT_LT(behind(still), -100.0f);
  EXPECT_LT(behind(dragged), -100.0f);
  EXPECT_GT(std::hypot(dragged.camera.x - still.camera.x, dragged.camera.z - still.camera.z), 100.0f);
  EXPECT_GT(changed("camera-still", "camera-dragged"), 3000);
  // The wheel tilted the view up.
  EXPECT_GT(wheeled.tilt, dragged.tilt + 0.2f);
  EXPECT_GT(changed("camera-dragged", "camera-wheeled"), 3000);
  // Walking away: the model's forward axis is the game's facing, the camera stands behind it,
  // and the middle of the head shows the dark hair of the character's back, not its face.
  ASSERT_TRUE(away.found);
  EXPECT_GT(away.forward.x * -std::sin(away.facing) + away.forward.z * std::cos(away.facing), 0.99f);
  EXPECT_LT((away.camera.x - away.position.x) * away.forward.x + (away.camera.z - away.position.z) * away.forward.z,
            -100.0f);
  const DemoPixels back = shot("walking-away");
  int red = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) red += static_cast<int>(back.At(away.headX + dx, away.headY + dy) >> 16 & 0xFF);
  EXPECT_LT(red / 9, 0x90) << "the head at " << away.headX << "," << away.headY << " is 0x" << std::hex
                           << back.At(away.headX, away.headY);
}

}  // namespace
}  // namespace hx::test
