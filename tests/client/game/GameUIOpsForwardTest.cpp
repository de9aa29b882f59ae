// The interface adapter's calls that reach the game and its protocol: the world-click and
// text-entry flags, the chat filters and dialog answers as requests, and the chat tab steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/game/GameUIOps.h"
#include "tests/client/harness/PanelDoubles.h"

namespace hx::test {
namespace {

class GameUIOpsForwardTest : public PanelGameTest {
 protected:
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
  EXPECT_EQ(game.m_bClickUsed, 1);
  EXPECT_EQ(game.m_bTextEntry, 0);
  ui.SetTextEntryActive();
  EXPECT_EQ(game.m_bTextEntry, 1);
}

// A request the adapter passes on, or none.
struct ForwardCase {
  const char* name;
  void (*call)(IHXO_UIGame&);
  std::vector<std::string> sent;
};
void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.name; }

class GameUIOpsRequestTest : public ::testing::WithParamInterface<ForwardCase>, public GameUIOpsForwardTest {};

TEST_P(GameUIOpsRequestTest, SendsExactlyTheProtocolsRequest) {
  GetParam().call(ui);
  EXPECT_EQ(Sends(), GetParam().sent);
}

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
  host.AddChatLine(nullptr, 5, 0xFF00FF00u, 1, 1);
  EXPECT_EQ(UiCalls("AddChatLine"), std::vector<std::string>{"AddChatLine \"Aldric: hello\" 0xff00ff00 1 1"});
}

// (tab shown, step) to the tab refilled.
struct TabCase {
  uint32_t from;
  int32_t step;
  uint32_t to;
};
void PrintTo(const TabCase& c, std::ostream* os) { *os << c.from << " step " << c.step << " -> " << c.to; }

class ChatTabStepTest : public ::testing::WithParamInterface<TabCase>, public GameUIOpsForwardTest {};

TEST_P(ChatTabStepTest, StepsWithinTheThreeTabsWrappingAndRefillsTheChatList) {
  const TabCase& c = GetParam();
  game.RefillChatWindow(static_cast<int32_t>(c.from));  // the tab shown
  const std::u16string line = u"hello";
  game.ChatQueue().Push(line.data(), static_cast<int32_t>(line.size()), 0x80, u"", 0, 0xFF00FF00u);
  h.Ui().ClearCalls();
  ui.SwitchChatTab(c.step);
  EXPECT_EQ(game.m_dwChatTab, c.to);
  EXPECT_EQ(UiCalls("SetWidgetTextA"), std::vector<std::string>{"SetWidgetTextA 78 \"\""});
  EXPECT_EQ(UiCalls("AddChatLine").size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Tabs, ChatTabStepTest,
                         ::testing::ValuesIn(std::vector<TabCase>{
                             {0, 1, 1}, {1, 1, 2}, {2, 1, 0}, {0, -1, 2}, {2, -1, 1}, {1, 0, 0}, {5, 1, 0}, {4, -1, 1}}));

}  // namespace
}  // namespace hx::test
