// Recording doubles of the game's protocol requests and of the panels' interface writes.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <cstdio>
#include <memory>
#include <string>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "client/world/PanelUI.h"
#include "client/seams/ProtocolSeam.h"
#include "gui/PageControl.h"
#include "net/NetProtocol.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"

namespace hx::test {

// Turns the calls the game makes into lines of text, so a test can compare what was requested or
// drawn with no server or real widgets. PanelGameTest gives the game a RecordingProtocol and a
// RecordingPanelUI, enters the world and clears the logs; the test then acts and reads Sends() or
// UiHas(). The doubles also hold a little state that the game reads back, such as open windows,
// rectangles and text, which a test presets through public fields. Num widens to 64 bits first, so
// an int32_t of -1 prints as -1 and a uint32_t of 0xFFFFFFFF as 4294967295.
inline std::string Num(int64_t v) { return std::to_string(v); }
// Pads to eight digits, so 0xFF becomes 0x000000FF and expected lines need the zeros too. Ten
// characters and the terminator fit the sixteen bytes.
inline std::string HexColour(uint32_t c) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", c);
  return b;
}

// Every request is recorded as "Name args"; the dispatch side answers nothing.
class RecordingProtocol : public IHXO_Protocol, public CallLog {
 public:
  // Hands out the one member header, which starts with type 0 and size 0 over a zeroed buffer. The
  // reference is mutable, so whatever a caller writes stays there for the next call.
  MsgHeader& RecvMsg() override { return m_Msg; }
  // Reports 1 without looking at the message, so no game state changes through this double;
  // DispatchingRecordingProtocol overrides it for tests that need messages to take effect.
  int DispatchGameMsg() override { return 1; }
  void ReplayHeldMessages(uint32_t, uint32_t) override {}
  void ClearHeldMessages() override {}
  void ResetForMainMenu() override { Record("ResetForMainMenu"); }
  void ForgetPendingOffer() override { Record("ForgetPendingOffer"); }
  int HandleZoneMessage(uint16_t) override { return 0; }
  uint32_t LoadPendingObjects(uint32_t) override { return 0; }
  void ForgetPendingObjects() override {}
  int SendBugReport(uint32_t a, uint32_t b) override { return R("SendBugReport " + Num(a) + " " + Num(b)); }
  int SendLoadProgress(uint8_t percent) override { return R("SendLoadProgress " + Num(percent)); }
  int SendTargetRequest(uint32_t id) override { return R("SendTargetRequest " + Num(id)); }
  int SendPCDataRequest() override { return R("SendPCDataRequest"); }
  int SendDialogResponse(uint32_t r) override { return R("SendDialogResponse " + Num(r)); }
  // The pointer is to a member: it stays valid as long as this double does, and the double keeps
  // ownership.
  IHXO_GameRequests* Requests() override { return &requests; }
  // The game's requests record apart; Sends() lists them after the protocol's own.
  RecordingRequests requests;
  int SendTargetDataRequest(uint32_t id) override { return R("SendTargetDataRequest " + Num(id)); }
  int SendStopAttack() override { return R("SendStopAttack"); }
  // The casts drop the fraction toward zero, so (12.9, -0.5, 3) is recorded as "SendAdminTeleport
  // 12 0 3". Tests cannot tell positions apart within one unit.
  int SendAdminTeleport(float x, float y, float z) override {
    return R("SendAdminTeleport " + Num(static_cast<int64_t>(x)) + " " + Num(static_cast<int64_t>(y)) + " " +
             Num(static_cast<int64_t>(z)));
  }
  int SendInventoryOpen(uint32_t o, int32_t g, uint32_t a) override {
    return R("SendInventoryOpen " + Num(o) + " " + Num(g) + " " + Num(a));
  }
  int SendStashRequest(int32_t g) override { return R("SendStashRequest " + Num(g)); }
  int SendSkillListRequest(uint16_t i) override { return R("SendSkillListRequest " + Num(i)); }
  int SendPowerListRequest(uint16_t i) override { return R("SendPowerListRequest " + Num(i)); }
  int SendStanceListRequest(uint16_t i) override { return R("SendStanceListRequest " + Num(i)); }
  int SendAuctionItem(uint32_t s, uint32_t g) override { return R("SendAuctionItem " + Num(s) + " " + Num(g)); }
  int SendAuctionCollect(uint32_t s) override { return R("SendAuctionCollect " + Num(s)); }
  // The length only bounds the quoted name; it does not appear as a number of its own in the line.
  int SendCreateGuild(const char16_t* n, uint32_t l) override {
    return R("SendCreateGuild " + Quote(n, static_cast<int32_t>(l)));
  }
  int SendChatFilters(uint32_t t) override { return R("SendChatFilters " + Num(t)); }
  int SendGameFilters() override { return R("SendGameFilters"); }
  int SendFriendlyFilters() override { return R("SendFriendlyFilters"); }
  int SendGMListRequest(uint16_t i) override { return R("SendGMListRequest " + Num(i)); }
  int SendClanMemberListRequest(uint16_t i, uint32_t n) override {
    return R("SendClanMemberListRequest " + Num(i) + " " + Num(n));
  }
  int SendClanBanListRequest(uint16_t i, uint32_t n) override {
    return R("SendClanBanListRequest " + Num(i) + " " + Num(n));
  }
  int SendStoryQuestRequest(int32_t i) override { return R("SendStoryQuestRequest " + Num(i)); }
  int SendAdminClanList(uint16_t c, uint16_t i) override { return R("SendAdminClanList " + Num(c) + " " + Num(i)); }
  // Requests of the interface's panels and windows.
  int SendCharAttributesRequest() override { return R("SendCharAttributesRequest"); }
  int SendQuestJournalRequest() override { return R("SendQuestJournalRequest"); }
  int SendWarDiaryRequest() override { return R("SendWarDiaryRequest"); }
  int SendPartyListRequest() override { return R("SendPartyListRequest"); }
  int SendRaiseAttribute(uint32_t a) override { return R("SendRaiseAttribute " + Num(a)); }
  int SendStoryQuestInfoRequest(uint16_t q) override { return R("SendStoryQuestInfoRequest " + Num(q)); }
  int SendQuitTask() override { return R("SendQuitTask"); }
  // RecordingRequests has a request of the same name and writes the same text, so in Sends() only
  // the position tells the two apart. Look at the separate logs when it matters which one was
  // called.
  int SendGuildAllyListRequest(uint16_t i, uint32_t n) override {
    return R("SendGuildAllyListRequest " + Num(i) + " " + Num(n));
  }
  int SendTradeAgree(uint32_t f) override { return R("SendTradeAgree " + Num(f)); }
  int SendCancelGuard() override { return R("SendCancelGuard"); }
  int SendMerchantBuy() override { return R("SendMerchantBuy"); }
  int SendMerchantSell() override { return R("SendMerchantSell"); }
  int SendIdentify() override { return R("SendIdentify"); }
  int SendAppraise() override { return R("SendAppraise"); }
  // The interface wants no result here, so R's 0 is dropped; the line still lands in the same log
  // as the sends.
  void ScrollMerchantList(uint32_t u, uint32_t s) override { R("ScrollMerchantList " + Num(u) + " " + Num(s)); }
  void SelectMerchantSlot(uint32_t r, uint32_t f) override { R("SelectMerchantSlot " + Num(r) + " " + Num(f)); }
  void ScrollClanUpgradeList(uint32_t u, uint32_t s) override {
    R("ScrollClanUpgradeList " + Num(u) + " " + Num(s));
  }
  void SelectClanUpgradeSlot(uint32_t r, uint32_t f) override {
    R("SelectClanUpgradeSlot " + Num(r) + " " + Num(f));
  }
  int SendClanUpgradeSelected() override { return R("SendClanUpgradeSelected"); }
  // World upkeep.
  int SendPartyMemberUpdateRequest() override { return R("SendPartyMemberUpdateRequest"); }

 protected:
  // Gives the int requests their common result: one line in the log, then 0. Code under test that
  // branches on a send's result therefore only takes its path for 0.
  int R(std::string line) {
    Record(std::move(line));
    return 0;
  }

 private:
  // m_Msg points into this buffer, so a copied double would still refer to the buffer of the one
  // it was copied from.
  uint8_t m_Buffer[1024] = {};
  MsgHeader m_Msg{0, 0, m_Buffer};
};

// The recording protocol whose dispatch is the game's own protocol: the zone's messages set the
// game's state as the program does, and the game's requests are recorded as before.
class DispatchingRecordingProtocol final : public RecordingProtocol {
 public:
  // Dereferences the game's net and clock services, so both must be set before this is
  // constructed.
  explicit DispatchingRecordingProtocol(CHXO_Game& game)
      : m_Real(game.Data(), *game.Services().net, *game.Services().clock, game) {}
  // Overridden together with DispatchGameMsg: a message written into this header must be the one
  // the real protocol then dispatches. With the base's header it would never reach m_Real.
  MsgHeader& RecvMsg() override { return m_Real.RecvMsg(); }
  int DispatchGameMsg() override { return m_Real.DispatchGameMsg(); }

 private:
  // Held as a member and not inherited from, so calls it makes on itself run its own code and
  // leave no line in this log.
  CHXO_GameProtocol m_Real;
};

// Records the widget writes; windows open and close in a table the test can preset.
class RecordingPanelUI final : public IHXO_PanelUI, public CallLog {
 public:
  // A negative length counts as an empty text here and in SetTextAfterIcon, whereas AppendText
  // passes its length to Quote unchanged.
  void SetText(uint32_t w, const char16_t* t, int32_t n, uint32_t c) override {
    Record("Text " + Num(w) + " " + Quote(t, n > 0 ? n : 0) + " " + HexColour(c));
  }
  void AppendText(uint32_t w, const char16_t* t, int32_t n, uint32_t c, int32_t tag) override {
    Record("Append " + Num(w) + " " + Quote(t, n) + " " + HexColour(c) + " tag " + Num(tag));
  }
  void EndLine(uint32_t w) override { Record("EndLine " + Num(w)); }
  void ClearText(uint32_t w) override { Record("Clear " + Num(w)); }
  void ScrollToTop(uint32_t w) override { Record("ScrollToTop " + Num(w)); }
  // Gives text16 whatever the widget, cut to `cap` units and with no terminator: five units with a
  // cap of 3 copy three and return 3. Callers must use the returned count.
  int32_t GetText(uint32_t w, char16_t* b, int32_t cap) override {
    Record("GetText " + Num(w));
    const std::u16string& t = text16;
    int32_t n = 0;
    for (; n < cap && n < static_cast<int32_t>(t.size()); ++n) b[n] = t[static_cast<size_t>(n)];
    return n;
  }
  // Unlike GetText, this keeps one place for the terminator: "hello" with a cap of 4 yields "hel",
  // a zero and the result 3. With a cap of 0 or less nothing is written and the result is 0.
  int32_t GetTextA(uint32_t w, char* b, int32_t cap) override {
    Record("GetTextA " + Num(w));
    int32_t n = 0;
    for (; n + 1 < cap && n < static_cast<int32_t>(text8.size()); ++n) b[n] = text8[static_cast<size_t>(n)];
    if (cap > 0) b[n] = 0;
    return n;
  }
  // Only logged, with the character as its number ('A' gives 65); text16 and text8 do not change,
  // so a later GetText does not see it.
  void TypeChar(uint32_t w, char16_t u, int32_t c) override {
    Record("TypeChar " + Num(w) + " " + Num(u) + " " + Num(c));
  }
  void SetFocus(uint32_t w) override { Record("Focus " + Num(w)); }
  void SetPicture(uint32_t w, int32_t p) override { Record("Picture " + Num(w) + " " + Num(p)); }
  void SetPictureFrame(uint32_t w, uint32_t f) override { Record("Frame " + Num(w) + " " + Num(f)); }
  void SetToolTip(uint32_t w, const char16_t* t, int32_t n) override { Record("ToolTip " + Num(w) + " " + Quote(t, n)); }
  void SetToolTipFromText(uint32_t w, uint32_t id) override { Record("ToolTipText " + Num(w) + " " + Num(id)); }
  void SetCheck(uint32_t w, int32_t on) override { Record("Check " + Num(w) + " " + Num(on)); }
  void EnableWidget(uint32_t w, int32_t on) override { Record("Enable " + Num(w) + " " + Num(on)); }
  void ShowWidget(uint32_t w, int32_t on) override { Record("ShowWidget " + Num(w) + " " + Num(on)); }
  void SetProgress(uint32_t w, int32_t p) override { Record("Progress " + Num(w) + " " + Num(p)); }
  void SetSlider(uint32_t w, int32_t v) override { Record("Slider " + Num(w) + " " + Num(v)); }
  void PlaceBeside(uint32_t w, uint32_t a) override { Record("PlaceBeside " + Num(w) + " " + Num(a)); }
  // A widget missing from `rects` returns 0 and leaves `r` untouched. The query is not logged, so
  // it does not disturb comparisons of the whole log.
  int32_t GetWidgetRect(uint32_t w, int32_t r[4]) override {
    const auto found = rects.find(w);
    if (found == rects.end()) return 0;
    for (int i = 0; i < 4; ++i) r[i] = found->second[static_cast<size_t>(i)];
    return 1;
  }
  int32_t IsOpen(HXO_UIWindow window) override { return open[window]; }
  // Stores `on` as given, so Show with 2 makes IsOpen return 2. Asking to show a window that is
  // already open is logged again.
  void Show(HXO_UIWindow window, int32_t on) override {
    Record("Show " + Num(window) + " " + Num(on));
    open[window] = on;
  }
  uint32_t ScreenId() override { return screen; }
  void ShowInventoryTab(int32_t tab) override {
    Record("InventoryTab " + Num(tab));
    inventoryTab = tab;
  }
  int32_t InventoryTab() override { return inventoryTab; }
  void SetPartyPageControl(int32_t v) override { Record("PartyPageControl " + Num(v)); }
  void SetTextAfterIcon(uint32_t w, uint32_t icon, const char16_t* t, int32_t n, uint32_t c) override {
    Record("IconText " + Num(w) + " " + Num(icon) + " " + Quote(t, n > 0 ? n : 0) + " " + HexColour(c));
  }
  // The pointer stays out of the line because its value differs between runs; tests find it in
  // widgetData, which keeps the last one per widget and does not own it.
  void SetWidgetData(uint32_t w, void* data) override {
    Record("WidgetData " + Num(w));
    widgetData[w] = data;
  }

  // Indexed directly by window, so a value must be below UIWIN_COUNT. All windows start closed,
  // and a test that presets an entry here leaves no Show line.
  int32_t open[UIWIN_COUNT] = {};
  std::map<uint32_t, std::array<int32_t, 4>> rects;
  std::map<uint32_t, void*> widgetData;
  uint32_t screen = 0x2000;
  int32_t inventoryTab = 0;
  std::u16string text16;
  std::string text8;
};

// Help and facts panes that only keep their open flags.
class FlagPageSet final : public CGUI_PageSet {
 public:
  // Keeps `open` for IsHelpOpen and returns no widget, so callers have to cope with a null result.
  CGUI_Widget* OpenHelpPages(int open, int32_t, platform::HWND) override {
    help = open;
    return nullptr;
  }
  CGUI_Widget* OpenFactsPage(int open, const char*, const char*, int32_t, const char*, int32_t,
                             platform::HWND) override {
    facts = open;
    return nullptr;
  }
  int IsHelpOpen() const override { return help; }
  int IsFactsOpen() const override { return facts; }
  void SetHelpTocWindow(int32_t) override {}
  void SetHelpPageWindow(int32_t) override {}
  void SetFactsWindow(int32_t) override {}
  int ForwardMouseMessage(platform::UINT, platform::WPARAM, platform::LPARAM) override { return 0; }
  int OnCommand(platform::WPARAM) override { return 0; }
  int IsTextInputFocused() const override { return 0; }
  int InputChar(char16_t) override { return 0; }
  void Render(CBRG_UserShader*) override {}

  int help = 0;
  int facts = 0;
};

// A game on the harness with recording doubles behind its protocol requests and panel writes,
// in the world through the scene entry of its own character 1 (whose calls are forgotten).
class PanelGameTest : public GameSeamTest {
 protected:
  // The doubles go in before EnterWorld, so the calls made by the scene entry reach them and not a
  // real protocol or interface.
  PanelGameTest() {
    auto protocol = std::make_unique<RecordingProtocol>();
    // Taken before the move, since the unique_ptr is empty afterwards. The game then owns the
    // double, and `p` is valid only while the game keeps that protocol.
    p = protocol.get();
    game.SetProtocol(std::move(protocol));
    game.SetPanelUI(&ui);
    EnterWorld(game, 1);
    // Each double has its own log, and the requests' log is separate from the protocol's; leaving
    // one out would let lines from the scene entry into a test's expectations.
    ui.ClearCalls();
    h.Ui().ClearCalls();
    p->ClearCalls();
    p->requests.ClearCalls();
  }
  // Joins the two logs without restoring the order between them: SendTalk followed by
  // SendTargetRequest 5 gives "SendTargetRequest 5", then "SendTalk". The result is a copy, so
  // clearing the logs later does not change it.
  std::vector<std::string> Sends() const {
    std::vector<std::string> all = p->Calls();
    all.insert(all.end(), p->requests.Calls().begin(), p->requests.Calls().end());
    return all;
  }
  // Matches a whole line, so "Enable 5 1" is not found in "Enable 5 10". It tells nothing about
  // order or how often the line occurs.
  bool UiHas(const std::string& line) const {
    const auto& c = ui.Calls();
    return std::find(c.begin(), c.end(), line) != c.end();
  }

  RecordingProtocol* p = nullptr;
  RecordingPanelUI ui;
};

}  // namespace hx::test
