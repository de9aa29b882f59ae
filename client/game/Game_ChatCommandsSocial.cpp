// Guild ("fdbgs", "fq") and clan ("cl", "clan") sub-commands.
#include <algorithm>

#include "client/game/ChatCommandWords.h"
#include "client/game/Game.h"

using namespace chatwords;

namespace {

constexpr uint32_t kGameMaster = 0x8000;

// Subject modes of the invite, step-down and rank requests.
enum Subject : uint8_t { kNamed = 0, kTarget = 1, kKiller = 2, kSelf = 3, kNobody = 4 };

// A rank word or digit 0-5; -1 otherwise.
int32_t Rank(const Word& w) {
  // The position in this table is the rank number sent to the server, so the order must not
  // change: "master" is 3.
  static constexpr const char* kRanks[] = {"expel", "leader", "minister", "master", "senior", "member"};
  for (int32_t i = 0; i < 6; ++i)
    if (Is(w.text, {kRanks[i]})) return i;
  // A digit is accepted only up to 5, so "7" falls through to -1 like an unknown word.
  if (IsDigit(w.text[0])) {
    const int32_t n = ReadInt(w.text);
    if (n >= 0 && n <= 5) return n;
  }
  return -1;
}

// When `ok` is false there is no subject and nothing may be sent. `id` is a name hash for kNamed
// and an entity id for kTarget; the other modes leave it 0.
struct SubjectChoice {
  bool ok;
  uint8_t mode;
  uint32_t id;
};

}  // namespace

// The subject of an invite, step-down or rank from word `index`: "<killer>", "<self>" (when
// allowed), a name (its one word), else the target, else `fallback` (not ok when none).
static SubjectChoice ChooseSubject(const CHXO_ChatTokenizer& t, uint32_t index, bool allowSelf, bool nobodyAllowed,
                                   const EntityRecord* target, const CCrc32& crc) {
  const Word w = Read(t, index);
  if (w.Present()) {
    // The bracketed words are tested before the name, so they are not hashed as one. Where
    // `allowSelf` is false, "<self>" is treated as an ordinary name.
    if (Is(w.text, {"<killer>"})) return {true, kKiller, 0};
    if (allowSelf && Is(w.text, {"<self>"})) return {true, kSelf, 0};
    const WideWord name = ReadWide(t, index, 0);
    return {true, kNamed, NameHash(crc, name.text, name.n, kNameHashUnits)};
  }
  // Reached only without a word, so a typed subject wins over the target.
  if (target) return {true, kTarget, target->id};
  if (nobodyAllowed) return {true, kNobody, 0};
  return {false, 0, 0};
}

namespace {

// The invite, step-down and rank requests of the guild or the clan.
struct SubjectRequests {
  // Pointers to members let one parser serve both guild and clan. The rank request takes the mode,
  // then the rank, then the id, and the first two share a type, so swapping them would still
  // compile.
  int (IHXO_GameRequests::*invite)(uint8_t, uint32_t);
  int (IHXO_GameRequests::*stepdown)(uint8_t, uint32_t);
  int (IHXO_GameRequests::*rank)(uint8_t, uint8_t, uint32_t);
};
constexpr SubjectRequests kGuild{&IHXO_GameRequests::SendGuildInvite, &IHXO_GameRequests::SendGuildStepdown,
                                 &IHXO_GameRequests::SendGuildSetRank};
constexpr SubjectRequests kClan{&IHXO_GameRequests::SendClanInvite, &IHXO_GameRequests::SendClanStepdown,
                                &IHXO_GameRequests::SendClanSetRank};

// "invite", "kuitpost" and "rank"; false for another word. `reply` gets a text id and, when
// not 0, the argument number.
template <class Reply>
bool SubjectCommand(const char* s, const SubjectRequests& r, const CHXO_ChatTokenizer& t, const EntityRecord* target,
                    const CCrc32& crc, IHXO_GameRequests* game, Reply reply) {
  // Returns true once the word is recognised, even if the outcome was an error reply or no
  // request, so the caller does not look at the word again.
  if (Is(s, {"invite"})) {
    const SubjectChoice c = ChooseSubject(t, 2, false, false, target, crc);
    if (!c.ok)
      reply(1105, 0);
    else if (game)
      (game->*r.invite)(c.mode, c.id);
  } else if (Is(s, {"kuitpost"})) {
    // With nobody allowed as a subject the choice cannot fail, so `ok` is not tested here.
    const SubjectChoice c = ChooseSubject(t, 2, false, true, target, crc);
    if (game) (game->*r.stepdown)(c.mode, c.id);
  } else if (Is(s, {"rank"})) {
    const Word rankWord = Read(t, 2);
    const int32_t rank = Rank(rankWord);
    if (!rankWord.Present()) {
      reply(149, 2);
    } else if (rank < 0) {
      reply(148, 2);
    } else {
      // The rank occupies word 2, so the subject starts at word 3. This is the one request that
      // accepts "<self>".
      const SubjectChoice c = ChooseSubject(t, 3, true, false, target, crc);
      if (!c.ok)
        reply(1105, 0);
      else if (game)
        (game->*r.rank)(c.mode, static_cast<uint8_t>(rank), c.id);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

int CHXO_Game::ExecuteGuildCommand() { return ExecuteSocialCommand(false); }

int CHXO_Game::ExecuteClanCommand() { return ExecuteSocialCommand(true); }

// Tries the words shared by guild and clan first, with the request table that `clan` selects, then
// the words particular to each. A word found in neither gets reply 147.
int CHXO_Game::ExecuteSocialCommand(bool clan) {
  const CHXO_ChatTokenizer& t = m_ChatTokenizer;
  const Word sub = Read(t, 1);
  if (!sub.Present()) return 0;
  IHXO_ChatRequests* chat = ChatRequests();
  IHXO_GameRequests* game = Requests();
  const EntityRecord* target = m_Data.m_pTarget;
  const char* s = sub.text;
  // Argument number 0 means that the text takes no parameter, as with 1105.
  const auto reply = [this](uint32_t id, uint32_t argument) { ChatReply(id, argument != 0, argument); };
  if (SubjectCommand(s, clan ? kClan : kGuild, t, target, m_Crc32, game, reply)) return 0;
  if (!clan) {
    if (Is(s, {"list"})) {
      if (game) game->SendGuildMemberListRequest(0, 0, 1);
    } else if (Is(s, {"olist"})) {
      if (chat) chat->SendGuildOfficerListRequest(0, 1);
    } else if (Is(s, {"leave"})) {
      if (chat) chat->SendLeaveGuild();
    } else if (Is(s, {"breakally"})) {
      if (game) game->SendBreakAllegiance();
    } else if (Is(s, {"offerally"})) {
      // The target is dereferenced below without a null test of its own, so this check must stay
      // ahead of it.
      if (!IsTargetPC())
        ChatReply(1105);
      else if (game)
        game->SendGuildAlly(1, target->id);
    } else if (Is(s, {"info"})) {
      if (game) game->SendGuildInfoRequest();
    } else {
      ChatReply(147);
    }
  } else if (Is(s, {"list"})) {
    // The same word sends different requests: game masters ask for the clan's member list, other
    // players for the hall list.
    if (m_Data.m_Own.flags & kGameMaster) {
      if (m_pProtocol) m_pProtocol->SendClanMemberListRequest(0, 1);
    } else if (game) {
      game->SendHallListRequest(0, 1);
    }
  } else if (Is(s, {"hall"})) {
    if (chat) chat->SendHallMemberListRequest(0, 0, 1);
  } else if (Is(s, {"info"})) {
    const uint32_t faction = m_Data.m_Allegiance.clanStringId;
    // The sum is meant to wrap at 16 bits, which amounts to subtracting 55000: 55001 + 10536 =
    // 65537 becomes 1. A string id of 0 means no clan, and nothing is sent.
    if (faction != 0 && game) game->SendClanInfoRequest(static_cast<uint16_t>(faction + 10536));
  } else if (Is(s, {"olist"})) {
    if (chat) chat->SendClanOfficerListRequest(0, 1);
  } else if (Is(s, {"leave"})) {
    if (game) game->SendLeaveClan();
  } else if (Is(s, {"ally"})) {
    if (chat) chat->SendGuildAllyListRequest(0, 1);
  } else if (Is(s, {"pklist"})) {
    if (chat) chat->SendPKListRequest();
  } else if (Is(s, {"rating"})) {
    if (game) game->SendClanRatingRequest();
  } else {
    ChatReply(147);
  }
  return 0;
}
