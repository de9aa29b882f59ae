// Offers answered in the game: the confirm box's answer becomes game event 6 and the update sends
// the prepared response in the next frame, once.
#include <gtest/gtest.h>

#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/PlayerSteps.h"
#include "tests/client/harness/ZoneMessages.h"
#include "tests/client/protocol/ProtocolKit.h"

namespace hx::test {
namespace {

// Plays a server offer through the whole game object and looks at what goes back to the server. A
// test scripts one message, runs a frame so that the protocol handles it, then answers through the
// dialog response and runs two more frames. The messages captured after the answer are the result,
// so the order script, frame, answer matters: an answer given before the frame would find no
// offer.
class GameOffersTest : public ::testing::Test {
 protected:
  GameOffersTest() : h(false), services(h.Services()), game(&services) {
    game.SetProtocol(std::make_unique<CHXO_GameProtocol>(game.Data(), *game.Services().net,
                                                         *game.Services().clock, game));
    // The 1 is the own character id that the offers below must name to count.
    EnterWorld(game, 1);
  }
  // Sends of the frame after the answer.
  std::vector<SentMessage> AnswerAndRun(bool accept, int answers = 1) {
    for (int i = 0; i < answers; ++i) accept ? game.DialogResponse().Accept() : game.DialogResponse().Decline();
    // Counted after the answer, so a response sent by the answer itself rather than by a frame
    // would be missed and fail the test.
    const size_t before = h.Net().Sent().size();
    game.UpdateFrame(1);
    // The second frame would expose a response that is sent again.
    game.UpdateFrame(1);
    return {h.Net().Sent().begin() + static_cast<std::ptrdiff_t>(before), h.Net().Sent().end()};
  }

  CHXO_GameProtocol& Protocol() { return *static_cast<CHXO_GameProtocol*>(game.Protocol()); }

  // Declaration order matters: services is built from h and game keeps a pointer to services, so
  // game must be built last and destroyed first.
  GameHarness h;
  GameServices services;
  CHXO_Game game;
};

TEST_F(GameOffersTest, AcceptedResuscitationSendsTheOfferInTheNextFrame) {
  h.Net().Script({Msg(0x9012, PayloadBuilder(4).Put(0, 7u).Bytes())});
  game.UpdateFrame(1);
  const std::vector<SentMessage> sent = AnswerAndRun(true);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x9013);
  EXPECT_EQ(Hex(sent[0].payload), "07000000");
  EXPECT_EQ(sent[0].packetClass, 7);
}

TEST_F(GameOffersTest, DeclinedTeamChallengeCarriesItsKindAndADoubleAnswerSendsOnce) {
  // The reply returns the 9 and the 1, drops the 3 at offset 8 and carries the 2 from offset 12 at
  // offset 8.
  h.Net().Script({Msg(0x502F, PayloadBuilder(16).Put(0, 9u).Put(4, 1u).Put(8, 3u).Put<uint8_t>(12, 2).Bytes())});
  game.UpdateFrame(1);
  const std::vector<SentMessage> sent = AnswerAndRun(false, 2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x5031);
  EXPECT_EQ(Hex(sent[0].payload), "09000000010000000200000000000000");
}

TEST_F(GameOffersTest, AcceptedTradeRequestSendsTheAcceptWithOwnAndOfferer) {
  h.Net().Script({Msg(0x7007, PayloadBuilder(8).Put(0, 9u).Put(4, 1u).Bytes())});
  game.UpdateFrame(1);
  const std::vector<SentMessage> sent = AnswerAndRun(true);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x7008);
  // Own id 1 comes first and the offerer 9 second, the reverse of the request.
  EXPECT_EQ(Hex(sent[0].payload), "0100000009000000");
  EXPECT_EQ(sent[0].packetClass, 7);
}

TEST_F(GameOffersTest, IdentifyPriceAcceptedSendsAnEmptyAcceptAndDeclinedNothing) {
  h.Net().Script({Msg(0x7049, PayloadBuilder(4).Put(0, 50u).Bytes())});
  game.UpdateFrame(1);
  const std::vector<SentMessage> sent = AnswerAndRun(true);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x704A);
  EXPECT_TRUE(sent[0].payload.empty());
  h.Net().Script({Msg(0x7049, PayloadBuilder(4).Put(0, 50u).Bytes())});
  game.UpdateFrame(1);
  EXPECT_TRUE(AnswerAndRun(false).empty());
}

TEST_F(GameOffersTest, DuelForAnotherCharacterLeavesNothingToSend) {
  // The target at offset 4 is 2 while the own id is 1, so accepting finds no prepared response.
  h.Net().Script({Msg(0x500A, PayloadBuilder(16).Put(0, 9u).Put(4, 2u).Put(8, 3u).Bytes())});
  game.UpdateFrame(1);
  EXPECT_TRUE(AnswerAndRun(true).empty());
}

}  // namespace
}  // namespace hx::test

namespace hx::test {
namespace {

TEST_F(GameOffersTest, NpcDialogueMarksTheDialogOpen) {
  h.Net().Script({Msg(0x8006, PayloadBuilder(144).Put(0, 40u).Put(4, 3u).Bytes())});
  game.UpdateFrame(1);
  EXPECT_EQ(game.m_bNpcDialogOpen, 1);
}

TEST_F(GameOffersTest, SystemMessagesOfTheZoneReachTheProtocol) {
  Protocol().RecvMsg().length = 0;
  EXPECT_EQ(game.HandleSystemMessage(0xA020), 1);
  EXPECT_EQ(game.HandleSystemMessage(0xA030), 1);
  EXPECT_EQ(game.HandleSystemMessage(0xA001), 0);
}

}  // namespace
}  // namespace hx::test
