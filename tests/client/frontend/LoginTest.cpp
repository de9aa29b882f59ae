// The log-in road on the harness: text checks, the password form and the server list, world and
// character requests, log-out, loading progress, connection events in the world, position
// updates, the lag indicator and the dialog response.
#include <crypt.h>

#include <cmath>
#include <cstring>

#include "tests/client/harness/FrontEndDoubles.h"
#include "tools/writers/CharWriters.h"

namespace {

// A character list of `names` characters (Ann, Bob) and three places.
std::vector<uint8_t> CharList(int names) {
  // `names` may be 0 to 2, since kNames holds two names. The payload gets the entries, then the 3
  // places, then the number of characters.
  std::vector<hx::data::CharListEntry> entries(static_cast<size_t>(names));
  const char16_t* const kNames[2] = {u"Ann", u"Bob"};
  for (int i = 0; i < names; ++i) entries[static_cast<size_t>(i)].name = kNames[i];
  return hx::data::CharListPayload(entries, 3, names);
}

using hx::test::FrontEndTest;
using hx::test::Msg;

// The expected password form: crypt salted with the password's own first two characters, so
// "secret" gives a text starting with "se". The password must begin with two characters that crypt
// takes as a salt. The result points into `data`, so it is copied into the returned string before
// `data` goes.
std::string Form(const char* password) {
  crypt_data data{};
  const char salt[3] = {password[0], password[1], 0};
  return crypt_r(password, salt, &data);
}

struct AddressCase {
  const char* text;
  uint32_t number;
};
class AddressTest : public ::testing::TestWithParam<AddressCase> {};
TEST_P(AddressTest, DottedTextBecomesItsNumberOrZero) {
  EXPECT_EQ(CHXO_Game::IPv4ToNumber(GetParam().text), GetParam().number);
}
// The first part lands in the highest byte: 192, 168, 1 and 20 become C0, A8, 01 and 14. A line
// end after the fourth part does no harm, while a text with fewer than four parts, or none, gives
// 0.
INSTANTIATE_TEST_SUITE_P(Cases, AddressTest,
                         ::testing::Values(AddressCase{"10.0.0.1", 0x0A000001u}, AddressCase{"10.0", 0u},
                                           AddressCase{"", 0u}, AddressCase{"192.168.1.20\n", 0xC0A80114u},
                                           AddressCase{"1.2.3", 0u}));

struct LoginTextCase {
  const char* account;
  const char* password;
  int valid;
};
class LoginTextTest : public ::testing::TestWithParam<LoginTextCase> {};
TEST_P(LoginTextTest, SpacesQuotesPercentAndApostrophesAreRefused) {
  EXPECT_EQ(CHXO_Game::IsValidLoginText(GetParam().account, GetParam().password), GetParam().valid);
}
// Each refused case has one bad character in one field, so both the account and the password are
// shown to be checked.
INSTANTIATE_TEST_SUITE_P(Cases, LoginTextTest,
                         ::testing::Values(LoginTextCase{"demo", "secret", 1}, LoginTextCase{"de mo", "secret", 0},
                                           LoginTextCase{"demo", "se\"cret", 0}, LoginTextCase{"demo%", "x", 0},
                                           LoginTextCase{"demo", "it's", 0}));

TEST_F(FrontEndTest, EveryServerTriedGetsOneFormSaltedByThePasswordsFirstTwoCharacters) {
  // The scripted results are used up in order, one for each log-in call on the lobby.
  lobby.Return("Login", -1);  // login1 refuses
  lobby.Return("Login", 0);   // login2 accepts
  ASSERT_EQ(game.Login("demo", "secret"), 0);
  const std::string form = Form("secret");
  ASSERT_EQ(form.substr(0, 2), "se");
  EXPECT_EQ(lobby.Calls(), (std::vector<std::string>{"Login login1 demo " + form, "Login login2 demo " + form}));
  EXPECT_TRUE(Has(frontUi.Calls(), "Box 60 0"));
  EXPECT_TRUE(game.LoginTimer().IsActive());

  // A disconnection retries with the next server and the same form.
  lobby.ClearCalls();
  lobby.Return("Login", 0);
  // Login stopped at login2, so the retry goes on to login3. That is the last server, and the next
  // retry fails without starting over.
  EXPECT_EQ(game.RetryLogin(), 0);
  EXPECT_EQ(lobby.Calls(), (std::vector<std::string>{"Login login3 demo " + form}));
  EXPECT_EQ(game.RetryLogin(), platform::E_FAIL);

  // The time-out's repeat starts again from the first server, still with the form.
  lobby.ClearCalls();
  lobby.Return("Login", 0);
  // Unlike RetryLogin, this goes back to login1. No password is passed in, so the form must have
  // been kept since Login.
  EXPECT_EQ(game.RepeatLogin(), 0);
  EXPECT_EQ(lobby.Calls(), (std::vector<std::string>{"Login login1 demo " + form}));

  // The password itself is in no log line.
  for (const std::string& line : h.Engine().Calls()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  EXPECT_TRUE(Has(h.Engine().Calls(), "LogLine CLIENT:: Logging in as demo\n"));
}

TEST_F(FrontEndTest, APasswordCryptRefusesFailsTheLoginWithText153AndSendsNothing) {
  // One character is too short for a salt, and the bytes 1 and 2 are outside the characters a salt
  // may have. The hex escape ends before the p, which is no hex digit, so "pass" stays as it is.
  EXPECT_EQ(game.Login("demo", "a"), platform::E_FAIL);
  EXPECT_EQ(game.Login("demo", "\x01\x02pass"), platform::E_FAIL);
  EXPECT_TRUE(lobby.Calls().empty());
  EXPECT_EQ(Count(frontUi.Calls(), "Box 153 1"), 2u);
}

TEST_F(FrontEndTest, AllServersFailingClearsTheListsAndReturnsTheFailure) {
  for (int i = 0; i < 3; ++i) lobby.Return("Login", -7);
  // A world list from an earlier log-in.
  for (int i = 0; i < 3; ++i) lobby.AddWorld("W" + std::to_string(i), "10.0.0." + std::to_string(i), 3);
  // The message has no payload here: the worlds come from the lobby, which must be filled before
  // the delivery.
  Deliver(MSG_NET_WORLD_LIST);
  ASSERT_EQ(game.FrontEnd().worldCount, 3);
  lobby.ClearCalls();
  // All three servers are tried before the failure is returned, and the world list goes even
  // though an earlier log-in brought it.
  EXPECT_EQ(game.Login("demo", "secret"), -7);
  EXPECT_EQ(lobby.Calls().size(), 3u);
  EXPECT_EQ(game.FrontEnd().worldCount, 0);
  EXPECT_FALSE(game.LoginTimer().IsActive());
}

TEST_F(FrontEndTest, ANetworkErrorStopsTheLoginBeforeAnyServer) {
  h.Net().Script({hx::test::Error(10054)});
  MsgHeader m;
  uint8_t buffer[8];
  m.payload = buffer;
  // Polling by hand takes the scripted error, so the network is already in its error state when
  // Login looks at it. The buffer gives the poll a place for a payload.
  h.Net().Poll(m);
  EXPECT_EQ(game.Login("demo", "secret"), platform::E_FAIL);
  EXPECT_TRUE(lobby.Calls().empty());
}

TEST_F(FrontEndTest, RequestsCarryTheChosenWorldAndSlot) {
  lobby.AddWorld("One", "10.0.0.1", 3);
  lobby.AddWorld("Two", "10.0.0.2", 3);
  Deliver(MSG_NET_WORLD_LIST);
  // World rows count from 1, so row 2 is the world "Two". Its address becomes the world id with
  // the first part in the highest byte, as in IPv4ToNumber.
  game.SelectWorldRow(2);
  EXPECT_GE(game.SelectWorld(), 0);
  EXPECT_TRUE(Has(lobby.Calls(), "SelectWorld 2"));
  EXPECT_EQ(game.Data().m_dwWorldId, 0x0A000002u);

  // The character list of two, and a click on the second.
  Deliver(MSG_CHAR_LIST, CharList(2));
  // ShowCharSlot counts from 1 and selectedSlot from 0, so 2 is stored as 1. The messages count
  // from 1 again, which is why the select request below carries 2.
  game.ShowCharSlot(2);
  ASSERT_EQ(game.FrontEnd().selectedSlot, 1);
  h.Net().ClearSent();
  game.SendSelectCharacter();
  game.RequestCharacterList();
  game.RequestCharacterTemplate(4);
  EXPECT_GE(game.EnterWorld(), 0);
  EXPECT_TRUE(Has(lobby.Calls(), "EnterWorld 2"));
  const auto& sent = h.Net().Sent();
  // EnterWorld goes through the lobby, so three messages are left here. The slot is sent as two
  // bytes, low byte first; the list request is empty; the template number is one byte.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], (hx::test::SentMessage{MSG_SELECT_CHAR, 2, {2, 0}, 0}));
  EXPECT_EQ(sent[1], (hx::test::SentMessage{MSG_REQ_CHAR_LIST, 0, {}, 0}));
  EXPECT_EQ(sent[2], (hx::test::SentMessage{MSG_REQ_NEW_CHAR_DATA, 1, {4}, 0}));
}

TEST_F(FrontEndTest, DeletingAsksFirstAndSendsTheSlotAfterTheAnswer) {
  // Two characters of three places: the third row makes a new one.
  Deliver(MSG_CHAR_LIST, CharList(2));
  ASSERT_EQ(game.FrontEnd().charCount, 2);
  // With two characters, row 3 gives selectedSlot 2, which equals charCount: the row after the
  // last character. There is nothing to delete there, so the request returns 1 and shows no box.
  game.ShowCharSlot(3);
  ASSERT_EQ(game.FrontEnd().selectedSlot, 2);
  h.Ui().ClearCalls();
  h.Net().ClearSent();
  EXPECT_EQ(game.RequestDeleteCharacter(), 1);  // the new-character row
  EXPECT_TRUE(h.Ui().Calls().empty());
  game.ShowCharSlot(2);
  EXPECT_EQ(game.RequestDeleteCharacter(), 0);
  EXPECT_TRUE(Has(h.Ui().Calls(), "ShowConfirmBox 138"));
  EXPECT_TRUE(h.Net().Sent().empty());

  // The production steps send the prepared answer two frames after the accept.
  hx::test::GameHarness& harness = h;
  GameServices plain = harness.Services();
  // This second game is made without the fixture's steps but shares its network, lobby and
  // interface doubles. It has seen no messages yet, so it needs its own character list and its own
  // selection.
  CHXO_Game own(&plain);
  own.SetFrontEndServices(&lobby, &frontUi, &previews);
  std::vector<uint8_t> list = CharList(2);
  // The header points into `list`, which must stay alive and unchanged while the message is
  // handled.
  MsgHeader m{MSG_CHAR_LIST, static_cast<uint16_t>(list.size()), list.data()};
  own.OnMenuMessageNow(m);
  own.ShowCharSlot(2);
  ASSERT_EQ(own.FrontEnd().selectedSlot, 1);
  h.Net().ClearSent();
  own.RequestDeleteCharacter();
  own.DialogResponse().Accept();
  own.Update(1);
  own.Update(1);
  ASSERT_EQ(h.Net().Sent().size(), 1u);
  // Here the slot is a single byte, not two as in the select request, and it counts from 1:
  // selectedSlot 1 is sent as 2.
  EXPECT_EQ(h.Net().Sent()[0], (hx::test::SentMessage{MSG_DELETE_CHAR, 1, {2}, 0}));
}

TEST(DialogResponseTest, ResponsesAboveTheirRoomAreRefusedAndEmptySlotsPostNothing) {
  CHXO_GameEventQueue queue;
  CHXO_DialogResponse response;
  // One byte more than a response may hold: 1025 is refused, 1024 fits. Slot 0 answers Accept and
  // slot 1 answers Decline; slot 2 does not exist.
  std::vector<uint8_t> big(1025, 1);
  EXPECT_FALSE(response.SetResponse(0, 0x9013, 1025, big.data()));
  EXPECT_TRUE(response.SetResponse(0, 0x9013, 1024, big.data()));
  EXPECT_FALSE(response.SetResponse(2, 0x9013, 4, big.data()));
  // Without a queue nothing is posted and the answer is not used up, so the Accept after SetQueue
  // still works. The same goes for the Decline with an empty slot.
  response.Accept();  // no queue yet
  response.SetQueue(&queue);
  uint32_t kind = 0, value = 0, param = 0;
  // Peek returns 0 when it has an event and another value when the queue is empty.
  EXPECT_NE(queue.Peek(&kind, &value, &param), 0);
  response.Decline();  // nothing prepared for decline
  EXPECT_NE(queue.Peek(&kind, &value, &param), 0);
  response.Accept();
  ASSERT_EQ(queue.Peek(&kind, &value, &param), 0);
  EXPECT_EQ(kind, GAME_EVENT_SEND_DIALOG_RESPONSE);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(param, 7u);
  queue.Take(&kind, &value, &param);
  MsgHeader out;
  ASSERT_EQ(response.GetResponse(0, out), 1);
  EXPECT_EQ(out.id, 0x9013);
  EXPECT_EQ(out.length, 1024);
  EXPECT_EQ(response.GetResponse(1, out), 0);
  // The offer takes one answer until Reset.
  response.SetEvent(1, GAME_EVENT_PLAY_MUSIC, 4, 1);
  response.Decline();
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_TRUE(response.Answered());
  // An event prepared for a slot is posted instead of the message.
  response.Reset(7);
  EXPECT_TRUE(response.SetResponse(1, 0x9014, 4, big.data()));
  response.SetEvent(1, GAME_EVENT_PLAY_MUSIC, 4, 1);
  response.Decline();
  EXPECT_EQ(queue.Count(), 1u);
  ASSERT_EQ(queue.Peek(&kind, &value, &param), 0);
  EXPECT_EQ(kind, GAME_EVENT_PLAY_MUSIC);
  // Reset also empties both slots and sets the packet class to its argument.
  response.Reset(0);
  EXPECT_EQ(response.GetResponse(1, out), 0);
  EXPECT_FALSE(response.Answered());
  EXPECT_EQ(response.PacketClass(), 0u);
}

TEST_F(FrontEndTest, LogoutEndsAtTheDisconnectionOrAfterThreeSeconds) {
  // The first message is not the awaited one: log-out must read past it to the disconnection. As
  // that is already waiting, the clock does not move.
  h.Net().Script({Msg(0x2033), Msg(MSG_NET_DISCONNECTED)});
  const uint32_t start = h.Clock().Now();
  game.Logout(1);
  EXPECT_EQ(h.Clock().Now(), start);
  EXPECT_EQ(lobby.Calls(), (std::vector<std::string>{"Logout", "Start"}));
  EXPECT_EQ(h.Net().DisconnectCalls(), 1);
  EXPECT_FALSE(game.LoginTimer().IsActive());

  lobby.ClearCalls();
  // The script is used up, so no disconnection comes and the wait runs its full three seconds.
  // `start` still fits, because the first log-out took no time; the spare 100 ms leave room for
  // the last wait step. With 0 the lobby is not started again.
  game.Logout(0);
  EXPECT_GE(h.Clock().Now() - start, 3000u);
  EXPECT_LE(h.Clock().Now() - start, 3100u);
  EXPECT_EQ(lobby.Calls(), (std::vector<std::string>{"Logout"}));
}

// ---- In the world ------------------------------------------------------------------------------

TEST_F(FrontEndTest, ALostConnectionInTheWorldShowsItsTextOnceAndLeadsBack) {
  game.SetInWorld(1);
  EXPECT_EQ(game.HandleSystemMessage(MSG_NET_DISCONNECTED), 0);
  EXPECT_EQ(game.HandleSystemMessage(MSG_NET_DISCONNECTED), 0);
  size_t shown = 0;
  // rfind with position 0 matches at the start of the line alone, so this counts the lines
  // beginning with the text.
  for (const auto& line : h.Ui().Calls()) shown += line.rfind("AddSystemMsg \"T56\"", 0) == 0;
  EXPECT_EQ(shown, 1u);
  uint32_t kind = 0, value = 0, param = 0;
  ASSERT_EQ(game.EventQueue().Peek(&kind, &value, &param), 0);
  EXPECT_EQ(kind, GAME_EVENT_RETURN_TO_MENU);
  // The event carries the number of the text just shown, 56. The second disconnection adds no
  // second event.
  EXPECT_EQ(value, 56u);
  EXPECT_EQ(game.EventQueue().Count(), 1u);
  EXPECT_EQ(game.HandleSystemMessage(0xA0FF), 0);
  // A result of 1 sets this message apart from the others here, which return 0.
  EXPECT_EQ(game.HandleSystemMessage(MSG_END_OF_ZONE), 1);
}

class PositionTest : public FrontEndTest {
 protected:
  // Adds the own character on the first call and moves that same record on later ones, so a test
  // can place it again between sends.
  void Place(float x, float y, float z, float facing) {
    CharacterRecord* own = game.Data().FindCharacter(77);
    if (!own) own = game.Data().AddCharacter(77);
    own->x = x, own->y = y, own->z = z, own->facing = facing;
  }
  void SetUp() override {
    // Nothing but the scene entry sets the own id, and no scene loads here.
    game.Data().m_dwOwnCharId = 77;
    game.SetInWorld(1);
  }
};

TEST_F(PositionTest, TheUpdateIsTwentyFourBytesWithTheHeadingInTwoDegreeSteps) {
  Place(1.5f, -2.0f, 3.25f, -0.5f);
  // Only the own movement's frame step sets the speed byte, and it needs a scene's character
  // controller, which this fixture has not: set by hand.
  game.FrontEnd().ownSpeed = 9;
  game.SendPositionUpdateNow();
  ASSERT_EQ(h.Net().Sent().size(), 1u);
  const auto& m = h.Net().Sent()[0];
  EXPECT_EQ(m.id, MSG_POSITION_UPDATE);
  EXPECT_EQ(m.packetClass, 1);
  ASSERT_EQ(m.payload.size(), 24u);
  // Read after the send, so the clock must not move in between. The time and the floats go out low
  // byte first.
  const uint32_t time = game.Data().GetServerTime();
  std::vector<uint8_t> golden = {77, 0, 0, 0};
  for (int i = 0; i < 4; ++i) golden.push_back(static_cast<uint8_t>(time >> (8 * i)));
  for (float f : {1.5f, -2.0f, 3.25f}) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i) golden.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  // Heading, speed and two zero bytes end the message: 4 + 4 + 12 + 4 = 24. The facing of -0.5
  // radians is about -28.6 degrees, or 331.4 after adding 360; in steps of two degrees that is
  // 165.7, cut to 165.
  golden.insert(golden.end(), {165, 9, 0, 0});
  EXPECT_EQ(m.payload, golden);
}

TEST_F(PositionTest, StandingStillSendsEverySecondCallAndOddHeadingsStayInRange) {
  Place(1, 2, 3, 1e30f);
  for (int i = 0; i < 5; ++i) game.SendPositionUpdateNow();  // the first moves off (0,0,0)
  // One send for the move and two for the four calls standing still. The two calls with the NaN
  // facing stay on the same spot and add one more, with heading byte 0.
  EXPECT_EQ(h.Net().Sent().size(), 3u);
  Place(1, 2, 3, std::nanf(""));
  game.SendPositionUpdateNow();
  game.SendPositionUpdateNow();
  ASSERT_EQ(h.Net().Sent().size(), 4u);
  EXPECT_EQ(h.Net().Sent().back().payload[20], 0);
  // Outside the world, during a zone change or with the hold flag: nothing. Only the own
  // movement's jump and special moves set the flag, and they need a scene: set by hand.
  game.FrontEnd().ownMoveHold = 1;
  // The new position would be sent at once as a move, so it is the hold flag that stops it.
  Place(5, 5, 5, 0);
  game.SendPositionUpdateNow();
  EXPECT_EQ(h.Net().Sent().size(), 4u);
}

struct LagCase {
  uint32_t ms;
  uint32_t shown;
};
// FrontEndTest is a plain fixture, so the parameter comes in through its own interface class.
class LagTest : public ::testing::WithParamInterface<LagCase>, public FrontEndTest {};
TEST_P(LagTest, TheRoundTripPicksOneOfThreeWidgets) {
  h.Ui().SetScreenId(SCREEN_IN_GAME);
  h.Ui().ClearCalls();
  lobby.roundTrip = GetParam().ms;
  game.UpdateLagIndicator();
  std::vector<std::string> expected;
  // All three widgets are set on each update, in the order 3, 5, 4, so the one shown before is
  // hidden again.
  for (uint32_t w : {3u, 5u, 4u}) expected.push_back("ShowWidget " + std::to_string(w) + (w == GetParam().shown ? " 1" : " 0"));
  EXPECT_EQ(h.Ui().Calls(), expected);
}
// Values on both sides of each limit: up to 300 ms shows widget 3, 301 to 750 widget 5, and from
// 751 widget 4.
INSTANTIATE_TEST_SUITE_P(Cases, LagTest,
                         ::testing::Values(LagCase{300, 3}, LagCase{301, 5}, LagCase{750, 5}, LagCase{751, 4}));

TEST_F(FrontEndTest, InterfaceReadsTheButtonAndTheLastHandledCursorForWindowDrags) {
  CHXO_GameUIOps ops(game);
  EXPECT_EQ(ops.IsLeftButtonDown(), 0);
  game.OnButtonDown(nullptr, CBRG_InputHandler::kButtonLeft);
  EXPECT_EQ(ops.IsLeftButtonDown(), 1);
  game.OnMouseMove(nullptr, 30, 40);
  int32_t x = -1, y = -1;
  ops.GetPrevCursorPosition(x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  // x and y still hold 30 and 40, so the zeros below prove that the margins were written.
  ops.GetWindowMargins(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(FrontEndTest, CancelWorksOnlyOnTheLoginScreen) {
  h.Ui().SetScreenId(SCREEN_WORLD_LIST);
  game.CancelLogin();
  EXPECT_TRUE(lobby.Calls().empty());
  h.Ui().SetScreenId(SCREEN_LOGIN);
  game.LoginTimer().Start(1000);
  game.CancelLogin();
  EXPECT_FALSE(game.LoginTimer().IsActive());
  EXPECT_EQ(lobby.Calls(), (std::vector<std::string>{"Start"}));
  // A single disconnection over both calls: the cancel on the world list made none.
  EXPECT_EQ(h.Net().DisconnectCalls(), 1);
  EXPECT_TRUE(Has(frontUi.Calls(), "Screen 0x1000"));
}

TEST_F(FrontEndTest, NextHostNameWalksTheWebHostsThenGivesEmptyText) {
  // 0 starts at the first host and 1 steps to the next. Past the last one the text is empty, not
  // null, and 0 starts the walk again.
  EXPECT_STREQ(game.NextHostName(0), "web1");
  EXPECT_STREQ(game.NextHostName(1), "web2");
  EXPECT_STREQ(game.NextHostName(1), "");
  EXPECT_STREQ(game.NextHostName(0), "web1");
}

}  // namespace
