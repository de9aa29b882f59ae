// The interface adapter's calls that reach the game and its protocol: the world-click and
// text-entry flags, the chat filters and dialog answers as requests, and the chat layout steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game/GameUIOps.h"
#include "tests/client/harness/PanelDoubles.h"

namespace hx::test {
namespace {

// The adapter wraps the base fixture's game, which exists before these members are built. Tests
// call through the interface reference and then look at the game's fields, the recorded requests
// or the UI double.
class GameUIOpsForwardTest : public PanelGameTest {
 protected:
  // Keeps the recorded order and duplicates, so comparing the result with a one-element list also
  // proves that the call was made just once.
  std::vector<std::string> UiCalls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : h.Ui().Calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  CHXO_GameUIOps ops{game};
  IHXO_UIGame& ui = ops;
};

TEST_F(GameUIOpsForwardTest, WorldClickAndTextEntryReachTheGamesFlagsAndEvents) {
  ui.SuppressWorldClick();
  // The flag is set by the call itself; no frame is run in between. The next check shows that the
  // two flags are independent.
  EXPECT_EQ(game.m_bClickUsed, 1);
  EXPECT_EQ(game.m_bTextEntry, 0);
  ui.SetTextEntryActive();
  EXPECT_EQ(game.m_bTextEntry, 1);
}

// A request the adapter passes on, or none.
struct ForwardCase {
  const char* name;
  void (*call)(IHXO_UIGame&);
  // Empty means the adapter must drop the call.
  std::vector<std::string> sent;
};
void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.name; }

class GameUIOpsRequestTest : public ::testing::WithParamInterface<ForwardCase>, public GameUIOpsForwardTest {};

TEST_P(GameUIOpsRequestTest, SendsExactlyTheProtocolsRequest) {
  GetParam().call(ui);
  EXPECT_EQ(Sends(), GetParam().sent);
}

// Tabs 0 to 5 are passed on, and the values on either side, -1 and 6, are refused. Dialog answers
// keep their full unsigned 16 bits: 0xF001 arrives as 61441 and 0xFFFF as 65535, not as -1.
INSTANTIATE_TEST_SUITE_P(
    Requests, GameUIOpsRequestTest,
    ::testing::ValuesIn(std::vector<ForwardCase>{
        {"ChatFiltersTab0", [](IHXO_UIGame& u) { u.SendChatFilters(0); }, {"SendChatFilters 0"}},
        {"ChatFiltersTab5", [](IHXO_UIGame& u) { u.SendChatFilters(5); }, {"SendChatFilters 5"}},
        {"ChatFiltersTab6Nothing", [](IHXO_UIGame& u) { u.SendChatFilters(6); }, {}},
        {"ChatFiltersNegativeNothing", [](IHXO_UIGame& u) { u.SendChatFilters(-1); }, {}},
        {"DialogLine", [](IHXO_UIGame& u) { u.SendDialogResponse(3); }, {"SendDialogResponse 3"}},
        {"OfferAccept", [](IHXO_UIGame& u) { u.SendDialogResponse(0xF001); }, {"SendDialogResponse 61441"}},
        {"HighestWord", [](IHXO_UIGame& u) { u.SendDialogResponse(0xFFFF); }, {"SendDialogResponse 65535"}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameUIOpsForwardTest, WithoutAProtocolNothingIsSentAndNothingBreaks) {
  game.SetProtocol(nullptr);
  // Cleared after the protocol is removed, so that only the two calls below could fill the list.
  h.Net().ClearSent();
  ui.SendChatFilters(1);
  ui.SendDialogResponse(7);
  EXPECT_EQ(game.Protocol(), nullptr);
  EXPECT_TRUE(h.Net().Sent().empty());
}

TEST_F(GameUIOpsForwardTest, ReceivedChatLinesReachTheChatListWithTheirColourEndAndLogFlag) {
  IHXO_ProtocolHost& host = game;
  const std::u16string text = u"Aldric: hello";
  host.AddChatLine(text.data(), static_cast<uint32_t>(text.size()), 0xFF00FF00u, 1, 1);
  // A null text adds no line even though its length is 5; the single expected entry belongs to the
  // call before it.
  host.AddChatLine(nullptr, 5, 0xFF00FF00u, 1, 1);
  EXPECT_EQ(UiCalls("AddChatLine"), std::vector<std::string>{"AddChatLine \"Aldric: hello\" 0xff00ff00 1 1"});
}

// (layout shown, direction) to the layout the chat window turns to.
struct LayoutCase {
  uint32_t from;
  // Non-zero steps forward, 0 steps back.
  int32_t next;
  uint32_t to;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.from << (c.next ? " next -> " : " previous -> ") << c.to; }

class ChatLayoutStepTest : public ::testing::WithParamInterface<LayoutCase>, public GameUIOpsForwardTest {};

TEST_P(ChatLayoutStepTest, StepsWithinTheThreeLayoutsWrappingAndRefillsTheNewChatListWithTheTabShown) {
  const LayoutCase& c = GetParam();
  // The chat list widget of each layout, indexed by layout number. Going from 0 to 1 must
  // therefore clear widget 1049.
  constexpr uint32_t kLists[3] = {78, 1049, 1068};
  h.Ui().SetChatLayout(c.from, 1);
  game.RefillChatWindow(4);  // the tab shown
  const std::u16string line = u"hello";
  // Pushed after the refill above, so the line can reach the window only through the refill that
  // the layout change makes. Clearing the calls next drops what the setup recorded.
  game.ChatQueue().Push(line.data(), static_cast<int32_t>(line.size()), 0x80, u"", 0, 0xFF00FF00u);
  h.Ui().ClearCalls();
  ui.CycleChatLayout(c.next);
  EXPECT_EQ(h.Ui().GetChatLayout(), c.to);
  // The tab chosen before the step must survive it.
  EXPECT_EQ(game.m_dwChatTab, 4u);
  EXPECT_EQ(UiCalls("SetChatLayout"), std::vector<std::string>{"SetChatLayout " + std::to_string(c.to) + " 1"});
  EXPECT_EQ(UiCalls("SetWidgetTextA"), std::vector<std::string>{"SetWidgetTextA " + std::to_string(kLists[c.to]) + " \"\""});
  EXPECT_EQ(UiCalls("AddChatLine").size(), 2u);
}

// All six pairs of layout and direction. Forward is (from + 1) % 3 and back is (from + 2) % 3, so
// 2 goes on to 0 and 0 goes back to 2.
INSTANTIATE_TEST_SUITE_P(Layouts, ChatLayoutStepTest,
                         ::testing::ValuesIn(std::vector<LayoutCase>{
                             {0, 1, 1}, {1, 1, 2}, {2, 1, 0}, {0, 0, 2}, {2, 0, 1}, {1, 0, 0}}));

}  // namespace
}  // namespace hx::test
