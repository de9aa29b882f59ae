// The list window's pages: the shared page algorithm and row builders, the clan, hall, guild,
// member, officer and player-killer lists, and the party and clan offers.
#include <algorithm>
#include <cstring>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "client/protocol/ListStyle.h"
#include "client/protocol/Wire.h"

namespace {
using H = HandlerId;

using namespace liststyle;
// Marks a row whose name was not in the cache; ListName sets it as it sends the name request.
constexpr uint8_t kNamePending = ListWindowEntry::kFlagNamePending;

// One rank's sort weights and colour. The weights use only bits 16 and up, which leaves the low
// bits of a sort key free for the online mark that ListStatus adds.
struct RankStyle {
  uint32_t rank;
  uint32_t memberWeight;
  uint32_t officerWeight;
  uint32_t colour;
};
// A rank missing from this table is shown in white with weight 0. The largest key a ranked row can
// reach is 0x40000 | 2 = 0x40002, so the header keys 0x40003 and 0x40004 stay above it.
constexpr RankStyle kRanks[] = {
    {1501, 0x40000, 0x20000, kRed},    {1502, 0x30000, 0x10000, kYellow}, {1503, 0x20000, 0, kCyan},
    {1504, 0x10000, 0, kRankOrange}, {1505, 0, 0, kWhite},
};

// Writes the low byte first whatever the byte order of the machine: 0x01020304 is stored as 04 03
// 02 01.
void PutU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

// ---- Page algorithm ---------------------------------------------------------------------------

void CHXO_GameProtocol::BeginListPage(int32_t kind, uint32_t total, uint32_t start) {
  // Called once per message, before its rows are added. It decides whether the rows continue the
  // current list or start a new one, and sets the counters that AddListRow and FinishListPage rely
  // on.
  CHXO_Data& d = m_Data;
  const int32_t t = static_cast<int32_t>(total);
  // A requested new page or another kind of list drops the old rows. Without either, rows are
  // added to those already in the window, so a long list can arrive in several messages.
  if (d.m_bListNewPage != 0 || d.m_nListKind != kind) {
    d.ClearListWindowEntries();
    d.m_nListKind = kind;
    d.m_nListRemaining = d.m_nListTotal = t;
  }
  d.m_nListStart = static_cast<int32_t>(start);
  // The total may change between two messages of the same list. The remaining count moves by the
  // same difference, so the number of rows already received is kept: total 30 with 20 remaining
  // becomes 28 with 18. If the total falls to 5 instead, 20 - 25 is negative and the count stops
  // at 0.
  if (t != d.m_nListTotal) {
    d.m_nListRemaining = std::max(0, d.m_nListRemaining + (t - d.m_nListTotal));
    d.m_nListTotal = t;
  }
}

// Hands the row to the window data and then clears the caller's entry, so nothing may be read from
// the entry after this call.
void CHXO_GameProtocol::AddListRow(ListWindowEntry& entry, int32_t kind, bool header) {
  m_Data.AddListWindowEntry(entry, kind);
  std::memset(&entry, 0, sizeof entry);
  // Header rows are not part of the server's total and must not lower the count. The test against
  // 0 keeps the count from going negative when more rows arrive than the total announced.
  if (!header && m_Data.m_nListRemaining > 0) --m_Data.m_nListRemaining;
}

void CHXO_GameProtocol::FinishListPage(uint32_t rowsPerPage) {
  // Remaining is below the total once a data row has been counted; headers alone do not cause a
  // refresh.
  if (m_Data.m_nListRemaining < m_Data.m_nListTotal) m_Host.RefreshListWindow(rowsPerPage);
}

// ---- Row builders -----------------------------------------------------------------------------

uint32_t CHXO_GameProtocol::ListText(ListWindowEntry& e, uint32_t column, uint32_t textId, const uint32_t* args,
                                     uint32_t count, uint32_t colour) {
  // The returned length is cut to the column's capacity, so the stored length never reaches past
  // the text. The column's colour goes into the value of the same index.
  const uint32_t n = m_Host.ExpandTextArgs(textId, args, count, e.text[column], ListWindowEntry::kTextUnits);
  e.length[column] = std::min(n, ListWindowEntry::kTextUnits);
  e.values[column] = colour;
  return e.length[column];
}

// Text 1 from the name cache; a missing name is asked for and the row marked to receive it.
void CHXO_GameProtocol::ListName(ListWindowEntry& e, uint32_t id, uint32_t kind, uint32_t colour) {
  // The colour is set before the lookup so that a row still waiting for its name already has it.
  e.values[0] = colour;
  if (NameEntry* name = m_Data.FindName(id, kind)) {
    const uint32_t n = std::min(name->length, kNameUnits);
    std::memcpy(e.text[0], name->text, n * sizeof(char16_t));
    e.length[0] = n;
    return;
  }
  // The bit is added to the flags, not assigned. A caller that sets its own flags must do so
  // before this call or OR them in afterwards, or the mark is lost. The text length stays as the
  // caller left it, which is 0 for a fresh entry.
  e.flags |= kNamePending;
  // Kind 1 is a character name; other kinds are asked for as guild names.
  if (kind == 1)
    SendCharNameRequest(id);
  else
    SendGuildNameRequest(id);
}

// Adds 2 for online or 1 for offline to the sort key, so within one rank the online members have
// the larger key: rank 1502 in a member list gives 0x30002 or 0x30001. It must run after ListRank,
// which assigns the whole key.
void CHXO_GameProtocol::ListStatus(ListWindowEntry& e, bool online) {
  ListText(e, 2, online ? 2118 : 2119, nullptr, 0, online ? kOnlineBlue : kRed);
  e.sortKey |= online ? 2u : 1u;
}

// Fills the rank column and sets the colour of the name column as well. The rank number is also
// the id of its text. Officer lists use their own weights, where ranks from 1503 to 1505 all weigh
// 0.
void CHXO_GameProtocol::ListRank(ListWindowEntry& e, uint32_t rank, bool officer) {
  uint32_t colour = kWhite, weight = 0;
  for (const RankStyle& r : kRanks) {
    if (r.rank != rank) continue;
    colour = r.colour;
    weight = officer ? r.officerWeight : r.memberWeight;
  }
  // This replaces the key instead of adding to it, so anything put into it earlier is lost.
  e.sortKey = weight;
  e.values[0] = colour;
  ListText(e, 1, rank, nullptr, 0, colour);
}

// Builds a row with text in the first column only and adds it as a header, so it does not count
// against the rows still expected. The sort keys passed by the callers fall from 0x40004, which
// sets the order of several headers.
void CHXO_GameProtocol::ListHeader(int32_t kind, uint32_t textId, const uint32_t* args, uint32_t count,
                                   uint32_t sortKey, uint32_t colour, uint8_t flags) {
  ListWindowEntry e{};
  ListText(e, 0, textId, args, count, colour);
  e.sortKey = sortKey;
  e.flags = flags;
  AddListRow(e, kind, true);
}

// The header naming the guild of a member list, when its name is cached.
void CHXO_GameProtocol::ListGuildHeader(int32_t kind, uint32_t ownerId, uint8_t flags) {
  NameEntry* name = m_Data.FindName(ownerId, 0);
  // Without a cached name no header is added, and no request is sent from here; a caller that
  // wants the name must ask for it.
  if (name == nullptr) return;
  ListWindowEntry e{};
  e.length[0] = std::min(name->length, kNameUnits);
  std::memcpy(e.text[0], name->text, e.length[0] * sizeof(char16_t));
  e.values[0] = kGreen;
  e.sortKey = 0x40004;
  e.flags = flags;
  AddListRow(e, kind, true);
}

// ---- Clan and guild lists --------------------------------------------------------------------

void CHXO_GameProtocol::OnClanMemberList() {
  // The message holds ten ids from 0, ten names of 40 bytes from 40, ten ranks from 440 and ten
  // online bytes from 460, then the count at 470. The longer form adds a title and a value for the
  // headers.
  if (!LengthIsEither("CLAN_MEMBERLIST", 476, 484, H::kClanMemberList)) return;
  const MsgHeader& m = m_RecvMsg;
  // The arrays have ten places, so a larger count must not drive the loop past them. The log line
  // shows the count as it was received.
  const uint32_t count = Clamp(wire::U8(m, 470), 10);
  const uint32_t start = wire::U16(m, 472), total = wire::U16(m, 474);
  Received(H::kClanMemberList, 0, 0, "CLIENT:: Received clan member list, COUNT=%u of %u at IDX=%u\n",
           wire::U8(m, 470), total, start);
  // An empty list leaves before BeginListPage, so the window keeps the rows it had.
  if (total == 0) return;
  BeginListPage(1, total, start);
  if (m.length == 484) {
    const uint32_t title = wire::U16(m, 476), value = wire::U32(m, 480);
    ListHeader(1, title, nullptr, 0, 0x40004, kGreen, 33);
    ListHeader(1, 931, &value, 1, 0x40003, kWhite, 33);
    // The title text ids are offset by 55000 from the owner id: title 55012 gives owner 12. It is
    // stored only while the 0x8000 bit of the own flags is set.
    if (m_Data.m_Own.flags & 0x8000) m_Data.m_dwListOwnerId = title - 55000;
  }
  for (uint32_t i = 0; i < count; ++i) {
    ListWindowEntry e{};
    e.id = wire::U32(m, 4 * i);
    // The rank comes first because it assigns the sort key to which ListStatus below adds its
    // bits.
    ListRank(e, wire::U16(m, 440 + 2 * i), false);
    e.length[0] = wire::Name(m, 40 + 40 * i, e.text[0]);
    e.flags = kMemberRow;
    ListStatus(e, wire::U8(m, 460 + i) != 0);
    AddListRow(e, 1, false);
  }
  FinishListPage(0);
}

void CHXO_GameProtocol::OnClanBarList() {
  if (!LengthIs("CLANBARLIST", 448, H::kClanBarList)) return;
  OnNamedList(H::kClanBarList, 5);
}

// Lists of names carried in the message: the bar list (5), ignore list (4) and game masters (7).
void CHXO_GameProtocol::OnNamedList(HandlerId handler, int32_t kind) {
  // Here the ten 40-byte names come first, the ids follow at 400 and the count stands at 440,
  // unlike the clan member list, which begins with the ids. The caller must have checked the
  // length already.
  const MsgHeader& m = m_RecvMsg;
  const uint32_t count = Clamp(wire::U8(m, 440), 10);
  const uint32_t start = wire::U16(m, 442), total = wire::U16(m, 444);
  uint32_t colour = kRose;
  if (kind == 5) {
    Received(handler, 0, 0, "CLIENT:: Received bar list, COUNT=%u/%u, IDX=%u\n", wire::U8(m, 440), total, start);
  } else if (kind == 4) {
    Received(handler, 0, 0, "CLIENT:: Received ignore list, COUNT=%u of %u, IDX=%u\n", wire::U8(m, 440), total,
             start);
    colour = kRed;
  } else {
    Received(handler, 0, 0, "CLIENT:: Received GM list, %u of %u, IDX=%u\n", wire::U8(m, 440), total, start);
    colour = kPale;
  }
  // The game master list starts afresh with each message and is never continued, so it fills the
  // counters itself and does not go through BeginListPage.
  if (kind == 7) {
    m_Data.ClearListWindowEntries();
    m_Data.m_nListKind = 7;
    m_Data.m_nListRemaining = m_Data.m_nListTotal = static_cast<int32_t>(total);
    m_Data.m_nListStart = static_cast<int32_t>(start);
    ListHeader(7, 55100, nullptr, 0, 0x40004, kGreen, 49);
  } else {
    // The ignore list's total and start are stored before the exit for an empty list, so a total
    // of 0 is recorded too.
    if (kind == 4) {
      m_Data.m_nIgnoreTotal = static_cast<int32_t>(total);
      m_Data.m_nIgnoreStart = static_cast<int32_t>(start);
    }
    if (total == 0) return;
    BeginListPage(kind, total, start);
  }
  for (uint32_t i = 0; i < count; ++i) {
    ListWindowEntry e{};
    e.id = wire::U32(m, 400 + 4 * i);
    e.length[0] = wire::Name(m, 40 * i, e.text[0]);
    e.values[0] = colour;
    if (kind == 7) e.flags = kMemberRow;
    AddListRow(e, kind, false);
  }
  FinishListPage(0);
}

void CHXO_GameProtocol::OnHallList() {
  if (!LengthIsEither("HALL_LIST", 140, 160, H::kHallList)) return;
  OnGuildOrHallList(H::kHallList, "hall", 8, true);
}

void CHXO_GameProtocol::OnGuildList() {
  if (!LengthIsEither("GUILD_LIST", 140, 160, H::kGuildList)) return;
  OnGuildOrHallList(H::kGuildList, "guild", 12, false);
}

void CHXO_GameProtocol::OnGuildOrHallList(HandlerId handler, const char* name, int32_t kind, bool hall) {
  // Up to 22 ids stand from 0 and 22 text ids from 88, which ends at 88 + 44 = 132, where the
  // count begins. The last flag decides whether the text ids are used at all.
  const MsgHeader& m = m_RecvMsg;
  const uint32_t count = Clamp(wire::U8(m, 132), 22);
  const uint32_t start = wire::U16(m, 134), total = wire::U16(m, 136);
  Received(handler, 0, 0, "CLIENT:: Received %s list, COUNT=%u IDX=%u TOTAL=%u\n", name, wire::U8(m, 132), start,
           total);
  if (total == 0) return;
  BeginListPage(kind, total, start);
  if (m.length == 160) {
    ListHeader(kind, wire::U16(m, 140), nullptr, 0, 0x40004, kGreen, 97);
    // A zero value for 2292 or 2293 leaves its line out, while 931 is shown even when it is 0. The
    // falling keys give the order title, 2292, 2293, 931.
    const uint32_t v2292 = wire::U16(m, 156), v2293 = wire::U16(m, 148), v931 = wire::U32(m, 144);
    if (v2292 != 0) ListHeader(kind, 2292, &v2292, 1, 0x40003, kGreen, 97);
    if (v2293 != 0) ListHeader(kind, 2293, &v2293, 1, 0x40002, kGreen, 97);
    ListHeader(kind, 931, &v931, 1, 0x40001, kWhite, 113);
  }
  for (uint32_t i = 0; i < count; ++i) {
    ListWindowEntry e{};
    e.id = wire::U32(m, 4 * i);
    // A hall may be named by a text id and is then sorted by its own id. A hall without one, and
    // every row of a guild list, takes its name from the cache, or waits for it with the pending
    // mark.
    const uint32_t textId = hall ? wire::U16(m, 88 + 2 * i) : 0;
    if (textId != 0) {
      ListText(e, 0, textId, nullptr, 0, kWhite);
      e.sortKey = e.id;
    } else {
      ListName(e, e.id, 0, kWhite);
    }
    AddListRow(e, kind, false);
  }
  FinishListPage(16);
}

void CHXO_GameProtocol::OnHallMemberList() {
  if (!LengthIsEither("HALL_MEMBERLIST", 76, 88, H::kHallMemberList)) return;
  OnMemberRanks(H::kHallMemberList, "hall member", 9, false, true);
}

void CHXO_GameProtocol::OnGuildMemberList() {
  if (!LengthIsEither("GUILD_MEMBERLIST", 76, 88, H::kGuildMemberList)) return;
  OnMemberRanks(H::kGuildMemberList, "guild member", 13, false, false);
}

void CHXO_GameProtocol::OnClanOfficerList() {
  if (!LengthIsEither("CLAN_OFFICERLIST", 140, 152, H::kClanOfficerList)) return;
  OnMemberRanks(H::kClanOfficerList, "officer member", 10, true, true);
}

void CHXO_GameProtocol::OnGuildOfficerList() {
  if (!LengthIsEither("GUILD_OFFICERLIST", 140, 152, H::kGuildOfficerList)) return;
  OnMemberRanks(H::kGuildOfficerList, "officer member", 14, true, false);
}

// Member and officer lists named from the character cache. `hall` marks the hall member list
// and the clan officer list, whose header may be a title text and, for officers, a value column.
void CHXO_GameProtocol::OnMemberRanks(HandlerId handler, const char* name, int32_t kind, bool officer, bool hall) {
  // Ids start at 0, ranks at 40 and online bytes at 60 in both forms. The officer form also has
  // ten 16-bit values from 70, so its count, start and total begin at 132 instead of 70. The
  // callers check the length, which makes these offsets valid.
  const MsgHeader& m = m_RecvMsg;
  const uint32_t tail = officer ? 132 : 70;
  const bool longForm = m.length == (officer ? 152u : 88u);
  const uint32_t count = Clamp(wire::U8(m, tail), 10);
  const uint32_t start = wire::U16(m, tail + 2), total = wire::U16(m, tail + 4);
  Received(handler, 0, 0, "CLIENT:: Received %s list, COUNT=%u of %u at IDX=%u\n", name, wire::U8(m, tail), total,
           start);
  if (total == 0) return;
  BeginListPage(kind, total, start);
  const uint8_t headerFlags = officer ? 97 : 33;
  if (longForm) {
    // Both offsets land on the first byte after the short form: 132 + 8 = 140 for officers and 70
    // + 6 = 76 for members. The title follows 4 bytes later.
    const uint32_t ownerAt = officer ? tail + 8 : tail + 6;
    const uint32_t owner = wire::U32(m, ownerAt);
    m_Data.m_dwListOwnerId = owner;
    const uint32_t title = hall ? wire::U16(m, ownerAt + 4) : 0;
    // A title text wins over a name. Without one, a cached name gives the header. If the name is
    // unknown, the hall kinds ask for it and get no header from this message; the guild kinds get
    // none and do not ask.
    if (title != 0) {
      ListHeader(kind, title, nullptr, 0, 0x40004, kGreen, headerFlags);
    } else if (m_Data.FindName(owner, 0) != nullptr || !hall) {
      ListGuildHeader(kind, owner, headerFlags);
    } else {
      SendGuildNameRequest(owner);
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    ListWindowEntry e{};
    e.id = wire::U32(m, 4 * i);
    const uint32_t rank = wire::U16(m, 40 + 2 * i);
    // The order of these steps matters: ListRank assigns the sort key and the colour that ListName
    // takes over, ListName may set the pending mark, and ListStatus adds its bits to the key.
    ListRank(e, rank, officer);
    ListName(e, e.id, 1, e.values[0]);
    // An OR keeps the pending mark that ListName may just have set.
    e.flags = static_cast<uint8_t>(e.flags | kMemberRow);
    ListStatus(e, wire::U8(m, 60 + i) != 0);
    // For the two highest ranks a value line is joined to the status text in the same column, and
    // the whole column turns white in place of the status colour.
    if (officer && hall && (rank == 1501 || rank == 1502)) {
      char16_t extra[ListWindowEntry::kTextUnits];
      const uint32_t value = wire::U16(m, 70 + 2 * i);
      const uint32_t n = m_Host.ExpandTextArgs(2299, &value, 1, extra, ListWindowEntry::kTextUnits);
      uint32_t& length = e.length[2];
      // The separator is two characters, a backslash and an n, not a single newline unit.
      for (char16_t c : {u'\\', u'n'})
        if (length < ListWindowEntry::kTextUnits) e.text[2][length++] = c;
      // The room is measured after the separator was added. The copy is cut to it, which keeps it
      // inside both the column and the `extra` buffer, even if the returned length is larger than
      // either.
      const uint32_t room = ListWindowEntry::kTextUnits - length;
      const uint32_t copied = std::min(n, room);
      std::memcpy(e.text[2] + length, extra, copied * sizeof(char16_t));
      length += copied;
      e.values[2] = kWhite;
    }
    AddListRow(e, kind, false);
  }
  FinishListPage(kind == 10 ? 8 : kind == 9 || kind == 13 ? 0 : 16);
}

void CHXO_GameProtocol::OnPKList() {
  if (!LengthIs("PK_LIST", 84, H::kPKList)) return;
  // Ten ids from 0, ten values from 40 and the count at 80. The message carries no separate total,
  // so the clamped count serves as one and each message replaces the whole list.
  const MsgHeader& m = m_RecvMsg;
  const uint32_t count = Clamp(wire::U8(m, 80), 10);
  Received(H::kPKList, 0, 0, "CLIENT:: Received PK list, COUNT=%u\n", wire::U8(m, 80));
  m_Data.ClearListWindowEntries();
  m_Data.m_nListKind = 15;
  m_Data.m_nListRemaining = m_Data.m_nListTotal = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = wire::U32(m, 4 * i);
    // Empty places are skipped but were counted in the total, so the remaining count ends above 0:
    // five places with one empty leave 1.
    if (id == 0) continue;
    ListWindowEntry e{};
    e.id = id;
    e.sortKey = wire::U32(m, 40 + 4 * i);
    // Assigned before ListName, which may add the pending mark to it.
    e.flags = kMemberRow;
    ListName(e, id, 1, kWhite);
    // The sort key doubles as the number shown, so the value on screen and the order agree.
    e.length[1] = Decimal(e.sortKey, e.text[1]);
    e.values[1] = kYellow;
    AddListRow(e, 15, false);
  }
  FinishListPage(0);
}

// ---- Offers -----------------------------------------------------------------------------------

void CHXO_GameProtocol::OnOfferJoin(HandlerId handler, const char* name, const char* line, uint16_t acceptId,
                                    uint16_t declineId) {
  // The body of all five offers. `line` must take three unsigned values, in the order source,
  // target, group.
  if (!LengthIs(name, 16, handler)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t source = wire::U32(m, 0), target = wire::U32(m, 4), group = wire::U32(m, 8);
  Received(handler, 0, 0, line, source, target, group);
  // The offer must name the own character. The separate test for 0 refuses an empty target even
  // while the own id is still 0.
  if (target == 0 || target != OwnId()) {
    m_Host.DebugOutput("Wrong target ID - not offering to me!!!\n");
    return;
  }
  // One payload serves both answers: the offering character, then the own id, then eight zero
  // bytes. It is handed over before the box is shown, so an answer finds it ready.
  uint8_t payload[16] = {};
  PutU32(payload, source);
  PutU32(payload + 4, OwnId());
  PrepareOffer(acceptId, declineId, payload, sizeof payload);
  // Text 109 is the party offer, which the switch leaves unchanged. The args hold both ids, but a
  // count of 1 passes on only the source; the guild alliance raises it to 2 so that its text also
  // gets the group.
  uint32_t textId = 109;
  uint32_t args[2] = {source, group};
  uint32_t count = 1;
  switch (handler) {
    case H::kOfferJoinBrother: textId = 110; break;
    case H::kOfferJoinClan: {
      const uint8_t kind = wire::U8(m, 12);
      // The byte at 12 picks the wording of a clan offer: 1 gives 292, 2 gives 2190 and other
      // values give 111.
      textId = kind == 1 ? 292 : kind == 2 ? 2190 : 111;
      break;
    }
    case H::kOfferJoinGuild: textId = 2189; break;
    case H::kOfferGuildAlly: textId = 2000; count = 2; break;
    default: break;
  }
  m_Host.ShowConfirmBox(textId, args, count);
}

// In each of the five offers the decline id is the accept id plus one, here 0xE001 and 0xE002.
void CHXO_GameProtocol::OnOfferJoinParty() {
  OnOfferJoin(H::kOfferJoinParty, "OFFER_JOIN_PARTY",
              "CLIENT:: Received Party Offer, SRC_CHAR=%u DEST_CHAR=%u PARTY_ID=%u\n", 0xE001, 0xE002);
}
void CHXO_GameProtocol::OnOfferJoinBrother() {
  OnOfferJoin(H::kOfferJoinBrother, "OFFER_JOIN_BROTHER",
              "CLIENT:: Received Brotherhood Offer, SRC_CHAR=%u DEST_CHAR=%u BRO_ID=%u\n", 0xE005, 0xE006);
}
void CHXO_GameProtocol::OnOfferJoinClan() {
  OnOfferJoin(H::kOfferJoinClan, "OFFER_JOIN_CLAN",
              "CLIENT:: Received Clan Offer, SRC_CHAR=%u DEST_CHAR=%u CLAN_ID=%u\n", 0xE009, 0xE00A);
}
void CHXO_GameProtocol::OnOfferJoinGuild() {
  OnOfferJoin(H::kOfferJoinGuild, "OFFER_JOIN_GUILD",
              "CLIENT:: Received Guild Offer, SRC_CHAR=%u DEST_CHAR=%u GUILD_ID=%u\n", 0xE043, 0xE044);
}
void CHXO_GameProtocol::OnOfferGuildAlly() {
  OnOfferJoin(H::kOfferGuildAlly, "OFFER_GUILD_ALLY",
              "CLIENT:: Received Guild Ally Offer, SRC_CHAR=%u DEST_CHAR=%u GUILD_ID=%u\n", 0xE029, 0xE02A);
}
