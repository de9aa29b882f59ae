// The slash-command interpreter on recording doubles: typed lines and macro slots to requests,
// replies and game calls, for the chat and social words, the game-master, guild and clan
// commands and the client-setting and diagnostic commands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/game/ChatCommandWords.h"
#include "client/game/Game.h"
#include "client/protocol/GameProtocol.h"
#include "platform/sys/Sys.h"
#include "tests/client/harness/ChatDoubles.h"
#include "tests/client/harness/GameInputDoubles.h"
#include "tests/client/harness/GameStepsDouble.h"
#include "tests/client/harness/RequestsDouble.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/ZoneMessages.h"

namespace hx::test {
namespace {

// State bits of a case.
enum : uint32_t {
  kGM = 1,           // the own character is a game master
  kTargetPC = 2,     // a player character (id 7, "Tom") is the target
  kTargetNPC = 4,    // an NPC (id 8) is the target
  kReplySlot = 8,    // a reply slot is selected
  kReplyName = 16,   // a tell from "Ann" arrived
  kSpawnTarget = 32, // a spawn-point object (id 0x50000009) is the target
  kFaction = 64,     // the own faction value is 3
  kIgnorePage = 128, // the ignore list shows 25 entries from 10
  kFriendsAfter = 256, // then a page of the friend list replaces it in the list window
  kGuild = 512,      // the zone made the own character a member of guild 9
};

// One typed line, the state it is typed in and the complete list of events it must cause. RunCase
// compares the whole list, so an unexpected extra event fails the case just as an absent one does,
// and an empty list means that Events reports nothing.
struct CommandCase {
  const char* line;
  uint32_t state;
  std::vector<std::string> events;  // requests, replies ("R:text"), then game effects
};
// GoogleTest finds this overload through the argument's type and prints the typed line in its
// messages instead of the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << platform::Utf16ToUtf8(platform::Utf8ToUtf16(c.line)); }

// The kit joins a real game and its interpreter to recorders for requests, user interface, world
// operations and network. Lines go in through Type, server messages through Receive, and Events
// turns the recorders' logs into one list of strings.
class ChatCommandKit : public ::testing::Test {
 protected:
  // The initialisers depend on the order in which the members are declared: the services come from
  // the harness, and the game takes the addresses of the services and the steps. Moving the game
  // above any of them would hand it objects that are not constructed yet.
  ChatCommandKit() : h(false), services(h.Services()), game(&services, &steps) {
    auto protocol = std::make_unique<ChatRecordingProtocol>();
    // The raw pointer has to be taken before the move, because the unique_ptr is empty afterwards.
    // The game owns the protocol from then on; the kit keeps the pointer to read and clear its
    // logs.
    p = protocol.get();
    game.SetProtocol(std::move(protocol));
    game.SetRequests(&req);
    game.SetInputSeams(&world, &world);
    game.SetInWorld(1);
    // nothing but the scene entry sets the own id, and this kit enters no scene; set by hand
    game.Data().m_dwOwnCharId = 1;
    // The own character needs a record under the same id 1, because the flag and clan messages of
    // the kit are addressed to character 1.
    game.Data().AddCharacter(1);
    game.Macros().LoadMacroFile(1);
  }

  // A zone server's message, dispatched by a game protocol over this game (its requests still
  // go to the recorders).
  void Receive(uint16_t id, const std::vector<uint8_t>& payload) { zone::Dispatch(zone, id, payload); }
  void Receive(const ZoneMessage& message) { Receive(message.id, message.payload); }
  // The own character made a game master by the server's flag message.
  void GameMaster() { Receive(zone::kAddFlag, zone::AddFlag(1, 0x8000)); }

  // Each state as play reaches it: the server's messages, a click on the target, a typed tell.
  void Apply(uint32_t state) {
    // The states are applied in the fixed order of these checks, whatever order a case writes its
    // bits in. When two target bits are set together, the later block selects the target last. The
    // calls made on the way are recorded too, which is why RunCase clears the logs after this
    // step.
    CHXO_Data& d = game.Data();
    if (state & kGM) GameMaster();
    if (state & kTargetPC) {
      // The record is filled before it is targeted. The name matters as well as the id: a bare
      // "/whois" on this target sends the hash of "Tom", while commands such as "/gm mute 5" send
      // the id 7.
      CharacterRecord* r = d.AddCharacter(7);
      r->loadState = 1;
      r->kind = kEntityKindCharacter;
      std::u16string name = u"Tom";
      std::copy(name.begin(), name.end(), r->name);
      r->nameLength = 3;
      game.TargetEntityById(7);
    }
    if (state & kTargetNPC) {
      // The kind is the same as Tom's, but loadState is 2 instead of 1 and no name is set. The
      // tables rely on the difference: "/gm mute 5" works on Tom and answers T1105 here, while
      // "/gm bring" accepts this target and sends its id 8.
      CharacterRecord* r = d.AddCharacter(8);
      r->loadState = 2;
      r->kind = kEntityKindCharacter;
      game.TargetEntityById(8);
    }
    if (state & kSpawnTarget) {
      // Requests about a spawn point carry the id without its high part: the cases on 0x50000009
      // expect a plain 9. The loadState of 5 marks the object as a spawn point; the test of "/gm
      // spoint hide" shows that an object with 4 is left alone.
      EntityRecord* r = d.AddObject(0x50000009);
      r->loadState = 5;
      r->kind = kEntityKindObject;
      game.TargetEntityById(0x50000009);
    }
    if (state & kReplySlot) Type("/tell Zed hi");  // a tell remembers the name and selects its slot
    // The name has to be stored under id 40 before the tell from 40 arrives, so that "/re" can
    // find whom to answer. The 64 is the same channel value that an outgoing "/tell" carries in
    // its SendChat event.
    if (state & kReplyName) {
      d.AddName(40, 1, u"Ann", 3);
      Receive(zone::kChat, zone::Chat(40, u"hi", 64));
    }
    // This message and the next one each carry a guild and a faction value, here guild 0 with
    // faction 3, there guild 9 with faction 0. No case sets both bits; one that did would end with
    // the values of the guild message.
    if (state & kFaction) Receive(zone::kClanUpdate, zone::ClanUpdate(1, 0, 3));
    if (state & kGuild) Receive(zone::kClanUpdate, zone::ClanUpdate(1, 9, 0));
    // The page starts at entry 10 of 25, and the list steps by ten: "/ignore +" then asks for 20
    // and "/ignore -" for 0. A friend page that arrives afterwards must not disturb this position,
    // so "+" still asks for 20.
    if (state & kIgnorePage) Receive(ListPage(4, 10, 25));
    if (state & kFriendsAfter) Receive(ListPage(0, 0, 5));
  }

  // The line goes straight to the interpreter, without the chat box of the user interface. The
  // length is passed in UTF-16 units, not in bytes of the UTF-8 text, so the two differ for text
  // outside ASCII.
  void Type(const std::string& utf8) {
    const std::u16string line = platform::Utf8ToUtf16(utf8);
    game.PreprocessChatCommand(line.data(), static_cast<int32_t>(line.size()));
  }

  // Requests in the order of their recorders, then the replies and the game effects that the
  // tables check.
  std::vector<std::string> Events() {
    // The result is grouped by recorder: requests, protocol, chat, user interface, world, then
    // network. Order in time holds within a group but not between groups, so a reply stands after
    // a chat request even when it was shown first. Expectations have to be written in this grouped
    // order.
    std::vector<std::string> out = req.Calls();
    // The casts give both logs the same pointer type, which the braced list needs. The protocol
    // keeps its chat requests in a log of its own, so both have to be read here and both have to
    // be cleared between steps.
    for (const auto* log : {static_cast<const CallLog*>(p), static_cast<const CallLog*>(&p->chat)})
      out.insert(out.end(), log->Calls().begin(), log->Calls().end());
    // The user-interface calls that match neither branch below are dropped, so a case does not
    // notice them. A test that depends on another call, such as ShowInfoWindow, has to read the
    // recorder directly.
    for (const std::string& c : h.Ui().Calls()) {
      static const std::string kReply = "AddSystemMsg \"";
      if (c.rfind(kReply, 0) == 0) {
        // The search runs from the back, so quotation marks inside the message do not end it
        // early. What follows the last quotation mark and blank is the colour and one more value,
        // for example "0xffff00ff 1".
        const size_t end = c.rfind("\" ");
        const std::string tail = c.substr(end + 2);
        // A magenta reply becomes "R:" and its text, with either last value. Any other tail is
        // kept in the event, so the yellow refusal of "/hc team" reads "R?0xffffff00 1:T2243" and
        // a change of colour fails the case.
        out.push_back((tail == "0xffff00ff 1" || tail == "0xffff00ff 0" ? "R:" : "R?" + tail + ":") +
                      c.substr(kReply.size(), end - kReply.size()));
      } else if (c.rfind("ShowWindow", 0) == 0 || c.rfind("SetCheck", 0) == 0 || c.rfind("AddInfoText", 0) == 0 ||
                 c.rfind("ShowPopupMenu", 0) == 0) {
        out.push_back("ui " + c);
      }
    }
    // None of the table cases lists an "ops" or a "net" event. Adding them here makes each table
    // also check that a line causes no world operation and no direct network message.
    for (const std::string& c : world.Calls()) out.push_back("ops " + c);
    for (const auto& m : h.Net().Sent()) out.push_back("net " + std::to_string(m.id) + " " + std::to_string(m.packetClass));
    return out;
  }

  // "{Name}" in an expectation is the hash of at most 20 units, "{Name*}" of the whole word.
  static std::string Expand(std::string s) {
    // Each round replaces one braced name by its decimal hash. The digits contain no brace, so the
    // loop ends once the last name is replaced. An opening brace in an expectation needs its
    // closing one.
    for (size_t at; (at = s.find('{')) != std::string::npos;) {
      const size_t end = s.find('}', at);
      std::string name = s.substr(at + 1, end - at - 1);
      // The star is a mark and not part of the name, so it is removed before hashing. The empty
      // check comes first because back() on an empty string is undefined.
      const bool whole = !name.empty() && name.back() == '*';
      if (whole) name.pop_back();
      const std::u16string wide = platform::Utf8ToUtf16(name);
      CCrc32 crc;
      // The expected number comes from the same hash function that the command words header
      // offers, so the tables check which name is hashed and how many units of it, not the hash
      // algorithm. For the 26-letter name "/tell" must give the hash of A to T, its first 20
      // letters.
      const uint32_t hash = chatwords::NameHash(crc, wide.data(), static_cast<int32_t>(wide.size()),
                                                whole ? chatwords::kWholeWord : chatwords::kNameHashUnits);
      s.replace(at, end - at + 1, std::to_string(hash));
    }
    return s;
  }
  // The state is built first and the logs are cleared afterwards, so the tell, the targeting and
  // the server messages of Apply do not count as results of the line. The logs cleared are exactly
  // the ones Events reads; a recorder added to Events has to be cleared here too.
  void RunCase(const CommandCase& c) {
    Apply(c.state);
    h.Ui().ClearCalls();
    world.ClearCalls();
    req.ClearCalls();
    p->ClearCalls();
    p->chat.ClearCalls();
    h.Net().ClearSent();
    Type(c.line);
    std::vector<std::string> expected;
    for (const std::string& e : c.events) expected.push_back(Expand(e));
    EXPECT_EQ(Events(), expected) << c.line;
  }

  // The declaration order is also a lifetime rule. The game holds addresses of the members above
  // it, and members are destroyed in reverse, so those outlive it. The zone protocol refers to the
  // game and its data and therefore has to follow it.
  GameHarness h;
  GameServices services;
  RecordingSteps steps;
  RecordingRequests req;
  RecordingInputWorld world;
  CHXO_Game game;
  CHXO_GameProtocol zone{game.Data(), *services.net, *services.clock, game};
  // Not owned: the protocol belongs to the game and goes away with it.
  ChatRecordingProtocol* p = nullptr;
};

// ---- The interpreter: chat, emotes, actions, lists, social requests, information ----

class InterpreterTable : public ::testing::WithParamInterface<CommandCase>, public ChatCommandKit {};
// The line, the state and the events all come from the parameter; a new command needs a new row
// and no new test body.
TEST_P(InterpreterTable, LineGivesRequestsRepliesAndCalls) { RunCase(GetParam()); }
// Without a name generator the cases are numbered by position, so a row inserted in the middle
// renumbers the later ones. Rows worth knowing: "/sayx hi" is refused because a longer word does
// not match "/say", while "/S" does match its short form in capitals; "/Bob> hi" is a tell only
// while a reply slot is selected; "/auction 42" keeps its number for a game master and sends 0 for
// others.
INSTANTIATE_TEST_SUITE_P(
    Lines, InterpreterTable,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"/say", 0, {}},
        {"/say   ", 0, {}},
        {"/say hello there  ", 0, {"SendChat \"hello there\" 1 0 0"}},
        {"/SAY Hi", 0, {"SendChat \"Hi\" 1 0 0"}},
        {"/S Hi", 0, {"SendChat \"Hi\" 1 0 0"}},
        {"/fc x", 0, {"SendChat \"x\" 32 0 1"}},
        {"/hc team", kGuild, {"SendChat \"team\" 256 0 0"}},
        {"/gc team", kGuild, {"SendChat \"team\" 256 0 0"}},
        // Without a guild the line stays on the client and a yellow line says why, as the world
        // server's refusals of the other channels are.
        {"/hc team", 0, {"R?0xffffff00 1:T2243"}},
        {"/gc team", kFaction, {"R?0xffffff00 1:T2243"}},
        {"/broadcast all", 0, {"SendChat \"all\" 4 0 0"}},
        {"/up", 0, {"R:T147"}},
        {"/zap", 0, {"R:T147"}},
        {"/Zzz", 0, {"R:T147"}},
        {"/1abc", 0, {"R:T147"}},
        {"/sayx hi", 0, {"R:T147"}},
        {"/5", 0, {"R:T147"}},
        {"/ ", 0, {}},
        {"/wave", 0, {"SendEmote 1"}},
        {"/TAUNT", 0, {"SendEmote 6"}},
        {"/shoo", 0, {"SendEmote 23"}},
        {"/tell", 0, {"R:T149:1"}},
        {"/tell Bob", 0, {"R:T290"}},
        {"/tell Bob hi you", 0, {"SendChat \"hi you\" 64 {Bob} 1", "R:T290"}},
        {"/tell ABCDEFGHIJKLMNOPQRSTUVWXYZ x", 0, {"SendChat \"x\" 64 {ABCDEFGHIJKLMNOPQRST} 1", "R:T290"}},
        {"/reply hey", 0, {}},
        {"/re hey", kReplyName, {"SendChat \"hey\" 64 {Ann} 1", "R:T290"}},
        {"/Bob> hi", kReplySlot, {"SendChat \"hi\" 64 {Bob*} 1"}},
        {"/Bob>", kReplySlot, {}},
        {"/Bob> hi", 0, {"R:T147"}},
        {"/sit", 0, {"SendAction 1"}},
        {"/stand", 0, {"SendAction 2"}},
        {"/r", 0, {"SendRespawn"}},
        {"/stuck", 0, {"SendSturcRequest"}},
        {"/bindloc", 0, {"SendBindSceneInfoRequest"}},
        {"/leave", 0, {"SendLeaveScene"}},
        {"/assist", 0, {"SendAssist"}},
        {"/attack", 0, {"SendAttackRequest 0"}},
        {"/attack 1", 0, {"SendAttackRequest 1"}},
        {"/attack zero", 0, {"SendStopAttack"}},
        {"/atkmode 3", 0, {"SendAttackMode 3"}},
        {"/atkmode 7", 0, {"R:T148:1"}},
        {"/atkmode 0", 0, {"R:T148:1"}},
        {"/who", 0, {"SendWhoRequest 0 1"}},
        {"/whois Bob", 0, {"SendWhois {Bob*}"}},
        {"/whois", kTargetPC, {"SendWhois {Tom*}"}},
        {"/whois", kTargetNPC, {"R:T149:1"}},
        {"/whois", 0, {"R:T149:1"}},
        {"/friend Bob", 0, {"SendModifyFriend {Bob}"}},
        {"/friend B", 0, {"SendFriendListRequest 0 1"}},
        {"/ignore", 0, {"SendIgnoreListRequest 0 1"}},
        {"/ignore +", 0, {"SendIgnoreListRequest 0 1"}},
        {"/ignore +", kIgnorePage, {"SendIgnoreListRequest 20 1"}},
        {"/ignore +", kIgnorePage | kFriendsAfter, {"SendIgnoreListRequest 20 1"}},
        {"/ignore -", kIgnorePage, {"SendIgnoreListRequest 0 1"}},
        {"/ignore x", kIgnorePage, {}},
        {"/ignore Bob", 0, {"SendIgnoreChat {Bob}"}},
        {"/gmwho", 0, {"SendGMListRequest 0"}},
        {"/findparty", 0, {"SendPartyFinderRequest 0"}},
        {"/info", 0, {"SendMOTDListRequest"}},
        {"/motd", 0, {"SendMOTDListRequestNew"}},
        {"/rating", 0, {"SendClanRatingRequest"}},
        {"/msg", 0, {"SendMailRequest 0"}},
        {"/msg Bob", 0, {"R:T149:1"}},
        {"/message Bob see you", 0, {"SendMail {Bob} \"see you\""}},
        {"/auction", 0, {"SendAuctionListRequest 0", "ui ShowWindow 5 1"}},
        {"/auction 42", 0, {"SendAuctionListRequest 0", "ui ShowWindow 5 1"}},
        {"/auction 42", kGM, {"SendAuctionListRequest 42", "ui ShowWindow 5 1"}},
        {"/party invite", 0, {"SendPartyOffer"}},
        {"/py LEAVE", 0, {"SendLeaveParty"}},
        {"/party", 0, {}},
        {"/br", 0, {"R:T149:1"}},
        {"/brother invite", 0, {"SendBrotherhoodOffer"}},
        {"/br kick Bob", 0, {"SendKickBrother {Bob*} 1"}},
        {"/br kick", kTargetNPC, {"SendKickBrother 8 0"}},
        {"/br kick", 0, {"R:T1105"}},
        {"/br list", 0, {"SendBrotherListRequest 0 1"}},
        {"/br other", 0, {}},
        {"/chain", 0, {"SendChainPowersRequest"}},
        {"/time", 0, {"R:T112:0:0"}},
        {"/pos", 0, {"R:T610:0:0:0"}},
        {"/map", 0, {"ui ShowWindow 2 1"}},
        {"/bug 2 me@example.org", 0, {"ui SetCheck 830 1", "ui ShowWindow 17 1"}},
        {"/bug me@example.org 3", 0, {"ui SetCheck 830 1", "ui ShowWindow 17 1"}},
        {"/bug 9", 0, {"ui ShowWindow 17 1"}},
        {"/follow", 0, {"R:T1105"}},
        {"/x!", 0, {}},
    }));

// Each round first stores quality 1 and another address, so that the line under test has to change
// both values. Without this the second round would pass on what the first one left behind.
TEST_F(ChatCommandKit, BugWordsStoreQualityAndAddressInEitherOrder) {
  for (const char* line : {"/bug 2 me@example.org", "/bug me@example.org 2"}) {
    Type("/bug 1 you@example.net");
    EXPECT_EQ(game.Data().m_BugReport.imageQuality, 1) << line;
    EXPECT_STREQ(game.Data().m_BugReport.email, "you@example.net") << line;
    Type(line);
    EXPECT_EQ(game.Data().m_BugReport.imageQuality, 2) << line;
    EXPECT_STREQ(game.Data().m_BugReport.email, "me@example.org") << line;
  }
  // An address that fails the settings' check (a line break), or ends in '@', is not stored.
  for (const char* line : {"/bug me@", "/bug a@b\r\nRCPT"}) {
    // The address left by the second round above must survive both lines. The line break matters
    // because the text after it would otherwise be stored as part of the address.
    Type(line);
    EXPECT_STREQ(game.Data().m_BugReport.email, "me@example.org") << line;
  }
}

TEST_F(ChatCommandKit, MacroSegmentsRunOnceAndDropBlanksAfterBars) {
  // Two segments parted by a bar: the blank before "sit" is dropped, so "/4" runs the emote and
  // then the action.
  const std::u16string wave = u"wave| sit";
  game.Macros().SetSlot(4, wave.data(), static_cast<uint32_t>(wave.size()));
  // A segment that names a macro slot is a command word, never another macro.
  const std::u16string nested = u"4|  say hi|";
  // The first segment "4" is looked up as a word and gives T147 instead of running slot 4, so
  // macros cannot call each other in a loop. The bar at the very end starts no new segment and
  // stays in the chat text as "hi|".
  game.Macros().SetSlot(5, nested.data(), static_cast<uint32_t>(nested.size()));
  const std::u16string blank = u" wave";
  // This blank stands at the start of the macro and not after a bar, so it is kept, and the
  // segment gives no event at all, not even the unknown-command reply.
  game.Macros().SetSlot(6, blank.data(), static_cast<uint32_t>(blank.size()));
  Type("/4");
  EXPECT_EQ(Events(), (std::vector<std::string>{"SendEmote 1", "SendAction 1"}));
  req.ClearCalls();
  p->chat.ClearCalls();
  h.Ui().ClearCalls();
  Type("/5");
  // The refused "4" ran before the chat segment, yet its reply stands last, because Events lists
  // the requests ahead of the user-interface calls.
  EXPECT_EQ(Events(), (std::vector<std::string>{"SendChat \"hi|\" 1 0 0", "R:T147"}));
  req.ClearCalls();
  p->chat.ClearCalls();
  h.Ui().ClearCalls();
  Type("/6");
  EXPECT_EQ(Events(), std::vector<std::string>{});
}

// The first tell stores the name, selects its slot and announces it with text 290. A second tell
// to the same name finds the slot already selected and sends the chat without the announcement.
TEST_F(ChatCommandKit, TellRemembersTheReplyNameOnceAndShowsTextTwoNinety) {
  Type("/tell Bob hi");
  const int32_t slot = game.Data().m_nChatNameSelected;
  ASSERT_GE(slot, 0);
  // The string is built from exactly three units, so this compares the start of the slot and not
  // where the stored name ends.
  EXPECT_EQ(std::u16string(game.Data().m_ChatNames[slot], 3), u"Bob");
  h.Ui().ClearCalls();
  p->chat.ClearCalls();
  Type("/tell Bob again");
  // The slot is already the reply slot: no second text 290.
  EXPECT_EQ(Events(), (std::vector<std::string>{Expand("SendChat \"again\" 64 {Bob} 1")}));
}

// The two tells differ in the case of one letter, and their hashes must differ. The long name
// separates the two lengths: "/whois" hashes all 26 letters, where a cut after 20 would give
// another number.
TEST_F(ChatCommandKit, NameHashesAreCaseSensitiveAndCutByCommand) {
  Type("/tell bob x");
  Type("/tell Bob x");
  Type("/whois ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  const auto& calls = p->chat.Calls();
  ASSERT_EQ(calls.size(), 3u);
  // A call ends in the hash, a blank and a 1. Searching backwards from the third character from
  // the end skips that last blank and finds the one before the hash, so the two strings compared
  // are the hash with its closing 1.
  EXPECT_NE(calls[0].substr(calls[0].rfind(' ', calls[0].size() - 3)), calls[1].substr(calls[1].rfind(' ', calls[1].size() - 3)));
  EXPECT_EQ(calls[2], Expand("SendWhois {ABCDEFGHIJKLMNOPQRSTUVWXYZ*}"));
  EXPECT_NE(calls[2], Expand("SendWhois {ABCDEFGHIJKLMNOPQRSTUVWXYZ}"));
}

TEST_F(ChatCommandKit, SendLogLineShowsTheLineButNeverThePassword) {
  RunConsoleCommand(game, 1025, 1);  // the send log level
  // The credentials have to be set before the lines are typed, since the log line is masked
  // against the password known at that moment. Its eight characters appear as eight stars, while
  // the words around them stay readable.
  game.SetLoginCredentials("acct", "hunter22");
  Type("/say plain");
  Type("/say my hunter22 pass");
  // The console output is saved to the harness's folder and read back, so the check covers the
  // text that really reaches a file.
  const std::string file = h.Folder().Path() + "/console.txt";
  ASSERT_EQ(game.Engine().Console().SaveOutput(file.c_str()), 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file.c_str(), bytes));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("CLIENT:: Preprocessing:: /say plain"), std::string::npos) << text;
  EXPECT_NE(text.find("CLIENT:: Preprocessing:: /say my ******** pass"), std::string::npos) << text;
  // The search covers the whole saved output and not just the line typed above, so the password
  // must not appear through any other message either.
  EXPECT_EQ(text.find("hunter22"), std::string::npos) << text;
}

// ---- Game-master commands ----

class GameMasterTable : public ::testing::WithParamInterface<CommandCase>, public ChatCommandKit {};
// Without the game-master flag "/gm" and "/gm kill" answer T147, the same reply as for an unknown
// word, so other players learn nothing about the command. The remaining rows set kGM, which Apply
// grants through the server's flag message.
TEST_P(GameMasterTable, LineGivesRequestsRepliesAndCalls) { RunCase(GetParam()); }
// Several rows pack or bound their numbers. "delinv 3 2" sends 2 * 65536 + 3 = 131075, and "item
// range=all 1 2" sends 1 * 65536 + 2 = 65538. In "item 10 300 4 1" the 300 is cut to its low byte,
// 44. "kick 70000" is limited to 65535, and "gscene 12 -300" sends 300 without its sign. The word
// "all" appears as 9999 in the rows for cp, item, unmute and xp. "xp 500" is refused until it is
// confirmed with an exclamation mark, but "xp -40 all" needs none.
INSTANTIATE_TEST_SUITE_P(
    Lines, GameMasterTable,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"/gm kill", 0, {"R:T147"}},
        {"/gm", 0, {"R:T147"}},
        {"/gm", kGM, {}},
        {"/gm frobnicate", kGM, {"R:T147"}},
        {"/gm broadcast 0", kGM, {"R:GM BROADCAST OFF"}},
        {"/gm br 1", kGM, {"R:GM BROADCAST ON"}},
        {"/gm br 01", kGM, {"SendChat \"01\" 128 0 0"}},
        {"/gm br hello all", kGM, {"SendChat \"hello all\" 128 0 0"}},
        {"/gm br", kGM, {}},
        {"/gm bring Bob", kGM, {"SendAdminBring {Bob} 1"}},
        {"/gm bring", kTargetNPC | kGM, {"SendAdminBring 8 0"}},
        {"/gm goto", kGM, {"R:T1105"}},
        {"/gm charpower 1 2 3", kGM, {"SendAdminGenData 35363 1 2 3"}},
        {"/gm CHARRESET", kGM, {"SendAdminGenData 35362 0 0 0"}},
        {"/gm charfoo", kGM, {"R:T147"}},
        {"/gm char", kGM, {"R:T147"}},
        {"/gm checkinv", kGM, {"SendAdminCheckInv 1 1 255"}},
        {"/gm checkinv 5", kGM, {"SendAdminCheckInv 1 5 5"}},
        {"/gm checkinv 5 9", kTargetPC | kGM, {"SendAdminCheckInv 7 5 9"}},
        {"/gm checkinv", kTargetNPC | kGM, {"R:T1105"}},
        {"/gm cinfo koh", kGM, {"SendClanInfoRequest 2"}},
        {"/gm cinfo 6", kGM, {"R:T148:1"}},
        {"/gm cinfo", kGM, {"R:T149:1"}},
        {"/gm clist MXC 4", kGM, {"SendAdminClanList 3 4"}},
        {"/gm clone", kTargetNPC | kGM, {"SendAdminClone 8 0 0 0"}},
        {"/gm combat 99999999999999999999", kGM, {"SendAdminCombatFlag 1"}},
        {"/gm combat", kGM, {"R:T149:1"}},
        {"/gm cp 50% all", kGM, {"SendAdminSetCP 1 50 1 1 9999"}},
        {"/gm hp -20", kTargetNPC | kGM, {"SendAdminSetHP 8 -20 0 0 0"}},
        {"/gm delinv 3", kGM, {"SendAdminDelInv 1 0 3"}},
        {"/gm delinv 3 2", kGM, {"SendAdminDelInv 1 1 131075"}},
        {"/gm find npc attrib=12", kGM, {"SendAdminFindNPC 12 1"}},
        {"/gm find npc level>40", kGM, {"SendAdminFindNPC 40 3"}},
        {"/gm find npc other", kGM, {"R:T148:1"}},
        {"/gm find pc Bob", kGM, {"SendAdminFindPlayer {Bob}"}},
        {"/gm find", kGM, {"R:T149:1"}},
        {"/gm gscene 12 -300 nodelete nobind x", kGM, {"SendAdminGroupScene 12 300 5"}},
        {"/gm gscene 0 5", kGM, {"R:T149:2"}},
        {"/gm gscene 4 0", kGM, {"R:T148:2"}},
        {"/gm item 1 2 3", kGM, {"R:T148:1"}},
        {"/gm item 0 1 2", kGM, {"SendAdminItem 0 1 2 0 0"}},
        {"/gm item 10 300 4 1", kGM, {"SendAdminItem 10 44 4 1 0"}},
        {"/gm item range=all 1 2 3 4 5", kGM, {"SendAdminItem 65538 3 4 5 9999"}},
        {"/gm item 1 2", kGM, {"R:T149:4"}},
        {"/gm jump 1 2", kGM, {"R:T149:3"}},
        {"/gm tele 10 20 30", kGM, {"SendAdminTeleport 10 20 30"}},
        {"/gm kick 70000 Bad Guy", kGM, {"SendAdminKick {Bad Guy} 1 65535"}},
        {"/gm kick 5", kGM, {"R:T1105"}},
        {"/gm mute 5", kTargetPC | kGM, {"SendAdminMute 7 0 1 5"}},
        {"/gm mute 5", kTargetNPC | kGM, {"R:T1105"}},
        {"/gm unmute all", kGM, {"SendAdminMute 0 9999 0 0"}},
        {"/gm res", kGM, {"SendAdminRes 0 2"}},
        {"/gm res all", kGM, {"SendAdminRes 0 1"}},
        {"/gm res x", kGM, {"R:T148:1"}},
        {"/gm scene 0", kGM, {"R:T148:1"}},
        {"/gm scene 3 TARGET", kGM, {"SendAdminScene 3 1"}},
        {"/gm sceneigr p 4 0", kTargetPC | kGM, {"SendAdminSceneParty 7 4 1 99"}},
        {"/gm sceneigr s 4", kTargetPC | kGM, {"SendAdminSceneParty 7 4 3 0"}},
        {"/gm sceneigr c 4 3", kTargetPC | kGM, {"R:T148:3"}},
        {"/gm sceneigr x 4", kTargetPC | kGM, {"R:T148:1"}},
        {"/gm sceneigr p", kTargetPC | kGM, {"R:T149:3"}},
        {"/gm sceneigr p 4 1", kGM, {"R:T1105"}},
        {"/gm spawn 100 2", kGM, {"SendAdminSpawn 100 0 0 0 2 1 0"}},
        {"/gm spawntag 100 2 3", kGM, {"SendAdminSpawn 100 0 0 0 2 3 1"}},
        {"/gm spawn 100", kGM, {"R:T149:2"}},
        {"/gm spoint", kGM, {"SendAdminGetSpawnPoints 0 0 0"}},
        {"/gm spoint status", kGM, {"SendAdminServerSpawnInfo"}},
        {"/gm spoint on", kGM, {"R:T1105"}},
        {"/gm spoint on", kSpawnTarget | kGM, {"SendAdminSpawnStat 9 1 0 0 0"}},
        {"/gm spoint max off", kSpawnTarget | kGM, {"SendAdminSpawnStat 9 3 0 0 0"}},
        {"/gm spoint max", kSpawnTarget | kGM, {"R:T149:1"}},
        {"/gm spoint max up", kSpawnTarget | kGM, {"R:T147"}},
        {"/gm spoint attrib 6", kSpawnTarget | kGM, {"SendAdminSpawnStat 9 4 6 0 0"}},
        {"/gm spoint attrib reset", kSpawnTarget | kGM, {"SendAdminSpawnStat 9 5 0 0 0"}},
        {"/gm spoint off", kTargetNPC | kGM, {"R:T687"}},
        {"/gm spoint what", kGM, {"R:T147"}},
        {"/gm tag rem", kGM, {"SendAdminNPCCommand 4 0 0"}},
        {"/gm tag att", kTargetNPC | kGM, {"SendAdminNPCCommand 3 8 0"}},
        {"/gm tag", kGM, {"R:T1105"}},
        {"/gm untag", kGM, {"SendAdminNPCCommand 0 0 0"}},
        {"/gm tap clan swc", kGM, {"SendAdminTap 1 4"}},
        {"/gm tap fdbgs", kGM, {"SendAdminTap 2 0"}},
        {"/gm tap fdbgs x", kGM, {}},
        {"/gm tap player", kGM, {}},
        {"/gm tap", kGM, {"R:T149:2"}},
        {"/gm vis 0", kGM, {"SendAdminVisible 0"}},
        {"/gm warlist all", kGM, {"SendAdminWarList 0"}},
        {"/gm warlist 6", kGM, {"R:T148:1"}},
        {"/gm xp 500", kGM, {"R:T148:1"}},
        {"/gm xp 500!", kGM, {"SendAdminXP 500 0 0"}},
        {"/gm xp -40 all", kGM, {"SendAdminXP -40 1 9999"}},
        {"/gm xp", kGM, {"R:T149:1"}},
        {"/gm getflags", kGM, {"SendAdminGetFlags"}},
        {"/gm purge", kGM, {"SendAdminPurge"}},
        {"/gm remove", kGM, {"SendAdminRemove"}},
    }));

// The words 0 and 1 set the mode and do not toggle it: a second 0 leaves it off. In the table "01"
// is sent as ordinary broadcast text, because just the exact single digits are taken as the
// switch.
TEST_F(ChatCommandKit, BroadcastModeFollowsZeroAndOne) {
  GameMaster();
  Type("/gm br 1");
  EXPECT_EQ(game.m_nGmBroadcast, 1);
  Type("/gm br 0");
  Type("/gm br 0");
  EXPECT_EQ(game.m_nGmBroadcast, 0);
}

// Three objects separate the cases: the first and the third have loadState 5 and go, the second
// has 4 and stays. The third is also the target when it is removed.
TEST_F(ChatCommandKit, SpointHideRemovesEverySpawnPointOnTheClientOnly) {
  GameMaster();
  for (uint32_t id : {0x50000001u, 0x50000002u, 0x50000003u}) {
    EntityRecord* r = game.Data().AddObject(id);
    r->kind = kEntityKindObject;
    r->loadState = id == 0x50000002u ? 4 : 5;
    r->nameTag = -1;
  }
  game.TargetEntityById(0x50000003u);
  Type("/gm spoint hide");
  EXPECT_EQ(game.Data().FindObject(0x50000001u), nullptr);
  EXPECT_NE(game.Data().FindObject(0x50000002u), nullptr);
  EXPECT_EQ(game.Data().FindObject(0x50000003u), nullptr);
  // The target is a pointer to a record, so it has to be cleared when that record goes; otherwise
  // later commands would read a removed object.
  EXPECT_EQ(game.Data().m_pTarget, nullptr);
  // Hiding happens in the client's own data, so the chat recorder must stay empty.
  EXPECT_TRUE(p->chat.Calls().empty());
}

// ---- Guild and clan commands ----

class GuildClanTable : public ::testing::WithParamInterface<CommandCase>, public ChatCommandKit {};
// The same comparison as in the other tables, for the words after "/clan", "/cl", "/fdbgs" and
// "/fq".
TEST_P(GuildClanTable, LineGivesRequestsRepliesAndCalls) { RunCase(GetParam()); }
// The first number of the invite, rank and ally requests tells how the person is given: 0 by the
// hash of a typed name, 1 by the id of the target, 2 for <killer> and 3 for <self>; the words in
// angle brackets match in capitals too. So "/clan rank senior" on Tom sends 1, rank 4 and id 7. An
// invite hashes the first word alone: "Bob Smith" gives the hash of "Bob". "/clan list" asks for
// halls, but for clan members when typed by a game master.
INSTANTIATE_TEST_SUITE_P(
    Lines, GuildClanTable,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"/clan", 0, {}},
        {"/fq", 0, {}},
        {"/clan rank senior", 0, {"R:T1105"}},
        {"/clan rank senior", kTargetPC, {"SendClanSetRank 1 4 7"}},
        {"/clan rank 6 Bob", 0, {"R:T148:2"}},
        {"/clan rank", 0, {"R:T149:2"}},
        {"/cl rank 2 <self>", 0, {"SendClanSetRank 3 2 0"}},
        {"/cl rank Leader <KILLER>", 0, {"SendClanSetRank 2 1 0"}},
        {"/cl rank expel Bob", 0, {"SendClanSetRank 0 0 {Bob}"}},
        {"/fdbgs kuitpost", 0, {"SendGuildStepdown 4 0"}},
        {"/fdbgs kuitpost", kTargetPC, {"SendGuildStepdown 1 7"}},
        {"/fq kuitpost <killer>", 0, {"SendGuildStepdown 2 0"}},
        {"/fdbgs offerally", kTargetNPC, {"R:T1105"}},
        {"/fdbgs offerally", 0, {"R:T1105"}},
        {"/fdbgs offerally", kTargetPC, {"SendGuildAlly 1 7"}},
        {"/clan info", 0, {}},
        {"/clan info", kFaction, {"SendClanInfoRequest 10539"}},
        {"/clan list", 0, {"SendHallListRequest 0 1"}},
        {"/clan list", kGM, {"SendClanMemberListRequest 0 1"}},
        {"/clan hall", 0, {"SendHallMemberListRequest 0 0 1"}},
        {"/clan olist", 0, {"SendClanOfficerListRequest 0 1"}},
        {"/clan invite", 0, {"R:T1105"}},
        {"/clan invite Bob Smith", 0, {"SendClanInvite 0 {Bob}"}},
        {"/clan leave", 0, {"SendLeaveClan"}},
        {"/clan ally", 0, {"SendGuildAllyListRequest 0 1"}},
        {"/clan pklist", 0, {"SendPKListRequest"}},
        {"/clan rating", 0, {"SendClanRatingRequest"}},
        {"/clan nope", 0, {"R:T147"}},
        {"/fq list", 0, {"SendGuildMemberListRequest 0 0 1"}},
        {"/fq olist", 0, {"SendGuildOfficerListRequest 0 1"}},
        {"/fq invite <killer>", 0, {"SendGuildInvite 2 0"}},
        {"/fq invite", kTargetNPC, {"SendGuildInvite 1 8"}},
        {"/fq rank member", kTargetNPC, {"SendGuildSetRank 1 5 8"}},
        {"/fq leave", 0, {"SendLeaveGuild"}},
        {"/fq breakally", 0, {"SendBreakAllegiance"}},
        {"/fq info", 0, {"SendGuildInfoRequest"}},
        {"/fq what", 0, {"R:T147"}},
    }));

// ---- Client settings, views and diagnostics ----

class ClientTable : public ::testing::WithParamInterface<CommandCase>, public ChatCommandKit {};
// An empty expectation here means that none of the reported events occur; the line may still
// change a setting, which the tests further down read from the game directly.
TEST_P(ClientTable, LineGivesRequestsRepliesAndCalls) { RunCase(GetParam()); }
// A refused option does not undo the rest of a line: "/screenshot noui bogus" answers with an
// error, yet its event is still posted. Switches differ in what they accept: "/autoface 7" counts
// as on and is echoed as 1, while "/netlog 2" is an error. "/debug script" hides behind T147 for
// ordinary players, and for a game master 70000 is refused because it does not fit the 16 bits of
// a message id.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClientTable,
    ::testing::ValuesIn(std::vector<CommandCase>{
        {"/channel", 0, {}},
        {"/channel bogus", 0, {"R:T148:1"}},
        {"/chn cfg", 0, {}},
        {"/chn cfg bogus", 0, {"R:T148:2"}},
        {"/tf 2", 0, {"R:T148:1"}},
        {"/plc.hd", 0, {"R:T149:2"}},
        {"/p.d show", 0, {}},
        {"/p.d ON", 0, {"R:ON"}},
        {"/p.d 0", 0, {"R:OFF"}},
        {"/p.d bogus", 0, {"R:T148:1"}},
        {"/p.d add", 0, {}},
        {"/chatlog", 0, {"R:T149:1"}},
        {"/messagelog", 0, {}},
        {"/macro 12 wave", 0, {"R:T148:1"}},
        {"/macro 3", 0, {}},
        {"/autoface 0", 0, {"R:autoface 0"}},
        {"/autoface 7", 0, {"R:autoface 1"}},
        {"/autoface x", 0, {"R:T148:1"}},
        {"/autoface", 0, {"R:T149:1"}},
        {"/camturn", 0, {"R:T149:1"}},
        {"/motionblur", 0, {"R:T149:1"}},
        {"/nettimeout", 0, {"R:T149:1"}},
        {"/netlog", 0, {}},
        {"/netlog 0", 0, {"R:Already Off"}},
        {"/netlog 2", 0, {"R:T148:1"}},
        {"/screenshot noui bogus", 0, {"R:T148:2"}},
        {"/sshot bogus NOSELF", 0, {"R:T148:1"}},
        {"/debug", 0, {"R:T149:1"}},
        {"/debug nothing", 0, {"R:T147"}},
        {"/debug map 5", 0, {"R:T149:3"}},
        {"/debug map 0 1", 0, {"R:Error:: Cannot find item"}},
        {"/debug map 5 7", 0, {"R:Error:: Invalid type ID"}},
        {"/debug map 5 1", 0, {"R:Error:: Cannot find item"}},
        {"/debug string", 0, {"R:Error:: Cannot find or invalid string"}},
        {"/debug setitem", 0, {"R:Error:: Cannot find or invalid set"}},
        {"/debug errorlevel", 0, {"R:T149:1"}},
        {"/debug script 0x20", 0, {"R:T147"}},
        {"/debug script 70000", kGM, {"R:T148:1"}},
        {"/debug script", kGM, {"R:T148:1"}},
    }));

// Exactly one of the two member pointers is set, because the settings are partly unsigned and
// partly signed. The expected value is 64 bits wide so that it holds either kind without a change
// of sign.
struct SettingCase {
  const char* line;
  uint32_t GameConfig::*unsignedField;
  int32_t GameConfig::*field;
  int64_t expected;
};
class SettingTable : public ::testing::WithParamInterface<SettingCase>, public ChatCommandKit {};
TEST_P(SettingTable, StoresTheBoundedValue) {
  Type(GetParam().line);
  const GameConfig& c = game.Data().m_Config;
  // The signed field is used when it is set, otherwise the unsigned one. A row with both pointers
  // null would dereference a null member pointer.
  const int64_t value = GetParam().field ? c.*GetParam().field : c.*GetParam().unsignedField;
  EXPECT_EQ(value, GetParam().expected) << GetParam().line;
}
// The timeout is held between 5000 and 120000: 100 rises to the lower bound and 120001 falls to
// the upper. A -1 and a number too long for any integer also end at 120000. The camera speed is
// held between 1 and 4, so 9 becomes 4 and 0 becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingTable,
    ::testing::Values(SettingCase{"/nettimeout 100", &GameConfig::netTimeOut, nullptr, 5000},
                      SettingCase{"/nettimeout 120001", &GameConfig::netTimeOut, nullptr, 120000},
                      SettingCase{"/nettimeout -1", &GameConfig::netTimeOut, nullptr, 120000},
                      SettingCase{"/nettimeout 99999999999999999999999", &GameConfig::netTimeOut, nullptr, 120000},
                      SettingCase{"/nettimeout 30000", &GameConfig::netTimeOut, nullptr, 30000},
                      SettingCase{"/camturn 9", nullptr, &GameConfig::cameraTurnSpeed, 4},
                      SettingCase{"/camturn 0", nullptr, &GameConfig::cameraTurnSpeed, 1},
                      SettingCase{"/camturn 3", nullptr, &GameConfig::cameraTurnSpeed, 3},
                      SettingCase{"/motionblur 0", nullptr, &GameConfig::showMotionBlur, 0},
                      SettingCase{"/p.d off", nullptr, &GameConfig::chatFiltering, 0},
                      SettingCase{"/autoface 0", nullptr, &GameConfig::autoFaceTarget, 0}));

// The option bits add up: noui is 1 and noself is 2, so both together give 3 in either order and
// in capitals. The first line has an unknown second option, yet its event with bit 1 is posted
// before the error reply.
TEST_F(ChatCommandKit, ScreenshotPostsItsOptionBitsBeforeTheReply) {
  Type("/screenshot noui bogus");
  Type("/sshot noself NOUI");
  uint32_t kind = 0, value = 0, param = 0;
  // The queue hands out the oldest event first. The result of this first Take is not checked; the
  // events of the two screenshot lines follow it in the order in which they were typed.
  game.EventQueue().Take(&kind, &value, &param);
  game.EventQueue().Take(&kind, &value, &param);
  EXPECT_EQ(kind, static_cast<uint32_t>(GAME_EVENT_SCREENSHOT));
  EXPECT_EQ(value, 1u);
  game.EventQueue().Take(&kind, &value, &param);
  EXPECT_EQ(value, 3u);
}

// The word with a number and text sets a slot, and with a number alone it leaves the text as it
// is. Number 12 is refused, since the slots run from 0 to 9.
TEST_F(ChatCommandKit, MacroWordSetsAndListsSlots) {
  Type("/macro 3 wave| sit");
  Type("/macro 3");
  Type("/macro 12 nope");
  char16_t slot[CHXO_MacroList::kSlotUnits];
  const uint32_t n = game.Macros().GetSlot(3, slot);
  // GetSlot returns the number of units it copied, and the string is built with that count instead
  // of relying on an ending zero.
  EXPECT_EQ(std::u16string(slot, n), u"wave| sit");
  h.Ui().ClearCalls();
  Type("/macro");
  const auto& calls = h.Ui().Calls();
  // Ten slots give ten lines, at index 0 to 9, and the call that shows the window follows at index
  // 10. Empty slots are listed too, with just their number.
  ASSERT_GE(calls.size(), 11u);
  EXPECT_EQ(calls[0], "AddInfoText \"0) \" 0xffff00ff 0 1 1");
  EXPECT_EQ(calls[3], "AddInfoText \"3) wave| sit\" 0xffff00ff 0 0 1");
  EXPECT_EQ(calls[10], "ShowInfoWindow 1 1 0");  // shown where it stands, not raised
}

// Both "add" and "+" store an entry, and "darn it" counts as one entry despite its blank: the
// listing has two text lines and one call that shows the window, three in all.
TEST_F(ChatCommandKit, WordFilterAddShowAndDelete) {
  Type("/p.d add darn it");
  Type("/p.d + heck");
  h.Ui().ClearCalls();
  Type("/p.d show");
  const auto& calls = h.Ui().Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("AddInfoText \"", 0), 0u);
  // The entry's text is left open and just the tail is compared. The fourth value is 1 on the
  // first line of the list and 0 on the one after it, as in the macro list.
  EXPECT_NE(calls[0].find(" 0xffffffff 0 1 1"), std::string::npos);
  EXPECT_NE(calls[1].find(" 0xffffffff 0 0 1"), std::string::npos);
  EXPECT_EQ(calls[2], "ShowWindow 8 1");
  h.Ui().ClearCalls();
  Type("/p.d del heck");
  EXPECT_EQ(h.Ui().Calls().front(), "AddSystemMsg \"OK\" 0xffff00ff 1");
}

// Both "hall" and "fdbgs" end on tab 5, and "PARTY" in capitals on tab 3. The user interface's own
// chat channel has to follow the game's tab, or the two would disagree about what is shown.
TEST_F(ChatCommandKit, ChannelSelectsTheTabAndRefillsTheList) {
  Type("/channel hall");
  EXPECT_EQ(game.m_dwChatTab, 5u);
  Type("/chn fdbgs");
  EXPECT_EQ(game.m_dwChatTab, 5u);
  Type("/chn PARTY");
  EXPECT_EQ(game.m_dwChatTab, 3u);
  EXPECT_EQ(game.UIEvent().GetChatChannel(), 3u);
}

// The same word switches the statistics on and off again, in small letters or capitals, and the
// level goes from 0 to 1 and back to 0.
TEST_F(ChatCommandKit, FpsTogglesTheEngineStatistics) {
  Type("/fps");
  EXPECT_EQ(game.Engine().m_StatisticsLevel, 1);
  Type("/FPS");
  EXPECT_EQ(game.Engine().m_StatisticsLevel, 0);
}

// The number typed becomes the id of a message without a payload. It is typed first as an ordinary
// player, when nothing may be sent, and again after the flag message; the count of one also shows
// that receiving the flag sent nothing itself.
TEST_F(ChatCommandKit, ScriptSendsAnEmptyMessageForGameMastersOnly) {
  Type("/debug script 4660");
  EXPECT_TRUE(h.Net().Sent().empty());
  GameMaster();
  Type("/debug script 4660");
  ASSERT_EQ(h.Net().Sent().size(), 1u);
  EXPECT_EQ(h.Net().Sent()[0].id, 4660);
  EXPECT_EQ(h.Net().Sent()[0].length, 0);
  EXPECT_EQ(h.Net().Sent()[0].packetClass, 7);
}

// The lines include words that look like console commands, a diagnostic word and a chat text with
// a tilde. None of them may be passed on as an engine command, since chat text must not be able to
// run one.
TEST_F(ChatCommandKit, NoLineReachesTheEngineConsoleOrCommands) {
  for (const char* line : {"/bind x quit", "/exec autoexec", "/fps", "/debug string 147", "/time", "/say ~quit"})
    Type(line);
  // rfind with position 0 tests the start of the string alone, so a recorded call fails the test
  // when it begins with ExecuteCommand, not when the word occurs inside an argument.
  for (const std::string& c : h.Engine().Calls()) EXPECT_EQ(c.rfind("ExecuteCommand", 0), std::string::npos) << c;
}

}  // namespace
}  // namespace hx::test
