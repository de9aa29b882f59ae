// The party, the brotherhood, friend, ignore, who, party-finder, game-master and arena lists, the
// journal data, the chain powers, and the clan, guild and character information texts.
#include <algorithm>
#include <cstring>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "client/protocol/ListStyle.h"
#include "client/protocol/Wire.h"

namespace {
using H = HandlerId;

using namespace liststyle;
// Window id passed to RefreshWindowIfShown by the dynamic quest, story quest and war diary
// handlers once each has rewritten its part of the journal.
constexpr uint32_t kJournalScreen = 0x201A;
}  // namespace

// ---- Party ------------------------------------------------------------------------------------

void CHXO_GameProtocol::OnPartyData() {
  const MsgHeader& m = m_RecvMsg;
  PartyList& party = m_Data.m_Party;
  // An empty message means the player has no party. It must be handled before the length check
  // below, which expects 44 bytes.
  if (m.length == 0) {
    Received(H::kPartyData, 0, 0, "CLIENT:: Received NOT IN PARTY\n");
    party = PartyList{};
    if (m_Host.IsPartyShown()) m_Host.RefreshPartyWindow();
    return;
  }
  if (!LengthIs("PARTY_DATA", 44, H::kPartyData)) return;
  Received(H::kPartyData, 0, 0, "CLIENT:: Received party list, NUM_OF_MEMBERS=%u\n", wire::U8(m, 40));
  // Starting from an empty list removes the names, health and effects of former members, which
  // would otherwise stay in places that get a new id.
  party = PartyList{};
  // The count from the message is limited to the size of the members array, since it bounds the
  // loop below. The log above shows the unlimited number.
  party.count = static_cast<uint8_t>(Clamp(wire::U8(m, 40), PartyList::kMembers));
  for (uint32_t i = 0; i < party.count; ++i) {
    PartyMember& member = party.members[i];
    member.id = wire::U32(m, 4 * i);
    // A known name is copied at once. Otherwise the member stays nameless while the name is
    // requested, and PartyNameKnown fills it in when it is learnt.
    if (NameEntry* name = m_Data.FindName(member.id, 1)) {
      member.nameLength = std::min(name->length, kNameUnits);
      std::memcpy(member.name, name->text, member.nameLength * sizeof(char16_t));
    } else {
      SendCharNameRequest(member.id);
    }
  }
  if (party.firstShown >= party.count) party.firstShown = 0;
  if (m_Host.IsPartyShown()) {
    m_Host.RefreshPartyWindow();
    // The party list brings ids alone; health, energy and effects arrive through OnPartyUpdate.
    // They are requested just while the party is shown.
    SendPartyMemberUpdateRequest();
  }
}

// A party member's name learnt from the server.
void CHXO_GameProtocol::PartyNameKnown(uint32_t id, const char16_t* name, uint32_t length) {
  PartyList& party = m_Data.m_Party;
  bool member = false;
  for (uint32_t i = 0; i < Clamp(party.count, PartyList::kMembers); ++i) {
    PartyMember& m = party.members[i];
    // The loop goes on after a match, so an id that occurs twice gets its name in both places.
    if (m.id != id) continue;
    m.nameLength = std::min(length, kNameUnits);
    std::memcpy(m.name, name, m.nameLength * sizeof(char16_t));
    member = true;
  }
  // Names of characters outside the party cause no redraw.
  if (member && m_Host.IsPartyShown()) m_Host.RefreshPartyWindow();
}

void CHXO_GameProtocol::OnPartyUpdate() {
  if (!LengthIs("PARTY_UPDATE", 144, H::kPartyUpdate)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t count = Clamp(wire::U8(m, 140), PartyList::kMembers);
  Received(H::kPartyUpdate, 0, 0, "CLIENT:: Received party update, COUNT=%u\n", wire::U8(m, 140));
  PartyList& party = m_Data.m_Party;
  // A differing count means the stored list is out of date, so a new one is requested. The raw
  // count is compared, not the limited one. This update is still applied to the members already
  // known.
  if (wire::U8(m, 140) != party.count) SendPartyListRequest();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = wire::U32(m, 4 * i);
    // Members are matched by id because the two lists may be in a different order; an id not in
    // the stored party is ignored.
    for (uint32_t k = 0; k < Clamp(party.count, PartyList::kMembers); ++k) {
      PartyMember& member = party.members[k];
      if (member.id != id) continue;
      // The message is stored in columns of ten: ids from 0, health from 40, energy from 50 and 8
      // bytes of effects each from 60. Entry 2 therefore reads 42, 52, 76 and 80.
      member.health = wire::U8(m, 40 + i);
      member.energy = wire::U8(m, 50 + i);
      member.effects1 = wire::U32(m, 60 + 8 * i);
      member.effects2 = wire::U32(m, 64 + 8 * i);
      break;
    }
  }
  if (m_Host.IsPartyShown()) m_Host.RefreshPartyWindow();
}

// ---- Social lists -----------------------------------------------------------------------------

void CHXO_GameProtocol::OnBrotherhood() {
  // The short form has no leader. The long form adds the leader's id at 52 and the status byte at
  // 56, so those offsets may be read just when the length is 60.
  if (!LengthIsEither("BROTHERHOOD", 52, 60, H::kBrotherhood)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t count = Clamp(wire::U8(m, 50), 10), total = wire::U8(m, 51);
  Received(H::kBrotherhood, 0, 0, "CLIENT:: Received brotherlist, COUNT=%u/%u\n", wire::U8(m, 50), total);
  const uint32_t leader = m.length == 60 ? wire::U32(m, 52) : 0;
  // With neither members nor a leader the handler leaves before BeginListPage, so no new page is
  // started.
  if (total == 0 && leader == 0) return;
  BeginListPage(2, total, 0);
  bool header = false;
  if (leader != 0) {
    // The sort keys fall in the order of the rows: 0x40004 for the first header, 0x40003 for the
    // leader, 0x40002 for the second header and 0x20000 for members. A new row needs a key that
    // fits between its neighbours.
    ListHeader(2, 150, nullptr, 0, 0x40004, kYellow, 1);
    ListWindowEntry e{};
    e.id = leader;
    ListName(e, leader, 1, kOrange);
    ListStatus(e, wire::U8(m, 56) != 0);
    e.sortKey = 0x40003;
    // The bits are added, not assigned, so that flags set on the entry by the two calls above are
    // kept.
    e.flags = static_cast<uint8_t>(e.flags | 19);
    AddListRow(e, 2, true);
    if (count > 0) ListHeader(2, 151, nullptr, 0, 0x40002, kYellow, 1);
    header = true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    ListWindowEntry e{};
    e.id = wire::U32(m, 4 * i);
    e.sortKey = 0x20000;
    e.flags = kMemberRow;
    ListName(e, e.id, 1, kGreen);
    ListStatus(e, wire::U8(m, 40 + i) != 0);
    AddListRow(e, 2, false);
  }
  // A list with a leader is refreshed directly, while one without goes through FinishListPage, as
  // the friend list does.
  if (header)
    m_Host.RefreshListWindow(0);
  else
    FinishListPage(0);
}

// The ignore and game-master lists share one layout of 448 bytes. Each handler checks the length
// under its own name, then leaves the rows to OnNamedList with its list kind, 4 or 7.
void CHXO_GameProtocol::OnIgnoreList() {
  if (!LengthIs("IGNORELIST", 448, H::kIgnoreList)) return;
  OnNamedList(H::kIgnoreList, 4);
}

void CHXO_GameProtocol::OnGMList() {
  if (!LengthIs("GM_LIST", 448, H::kGMList)) return;
  OnNamedList(H::kGMList, 7);
}

void CHXO_GameProtocol::OnFriendList() {
  if (!LengthIs("FRIENDLIST", 60, H::kFriendList)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t count = Clamp(wire::U8(m, 52), 10);
  const uint32_t start = wire::U16(m, 54), total = wire::U16(m, 56);
  Received(H::kFriendList, 0, 0, "CLIENT:: Received friend list, COUNT=%u/%u\n", wire::U8(m, 52), total);
  // An empty friend list ends here, before the page is begun. OnWho has no such exit and completes
  // its page even with no results.
  if (total == 0) return;
  BeginListPage(0, total, start);
  for (uint32_t i = 0; i < count; ++i) {
    ListWindowEntry e{};
    // The ids start at 12, after the status bytes that are read from offset i below. Friend 3 has
    // its status at 3 and its id at 24.
    e.id = wire::U32(m, 12 + 4 * i);
    e.flags = kMemberRow;
    ListName(e, e.id, 1, kGreen);
    ListStatus(e, wire::U8(m, i) != 0);
    AddListRow(e, 0, false);
  }
  FinishListPage(0);
}

void CHXO_GameProtocol::OnWho() {
  if (!LengthIs("WHO", 68, H::kWho)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t count = Clamp(wire::U8(m, 60), 10);
  const uint32_t start = wire::U16(m, 62), total = wire::U16(m, 64);
  Received(H::kWho, 0, 0, "CLIENT:: Received who list, %u of %u, IDX=%u\n", wire::U8(m, 60), total, start);
  BeginListPage(3, total, start);
  // The 0x8000 flag of the player's own character decides whether the number column is filled.
  // Other players get rows without it and with sort key 0.
  const bool gameMaster = (m_Data.m_Own.flags & 0x8000) != 0;
  for (uint32_t i = 0; i < count; ++i) {
    ListWindowEntry e{};
    e.id = wire::U32(m, 20 + 4 * i);
    e.flags = kMemberRow;
    ListName(e, e.id, 1, kPale);
    if (gameMaster) {
      // The 16-bit numbers fill the first 20 bytes and the ids follow, so row 3 reads its number
      // at 6 and its id at 32. The number is both shown and used as the sort key.
      const uint32_t value = wire::U16(m, 2 * i);
      e.sortKey = value;
      ListText(e, 1, 3, &value, 1, kGreen);
    }
    AddListRow(e, 3, false);
  }
  FinishListPage(0);
}

void CHXO_GameProtocol::OnPartyFinder() {
  if (!LengthIs("PARTY_FINDER", 408, H::kPartyFinder)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t count = Clamp(wire::U8(m, 400), 8);
  const uint32_t start = wire::U16(m, 402), total = wire::U16(m, 404);
  Received(H::kPartyFinder, 0, 0, "CLIENT:: Received party finder list, %u of %u, IDX=%u\n", wire::U8(m, 400), total,
           start);
  BeginListPage(6, total, start);
  ListHeader(6, 863, nullptr, 0, 0x40004, kGreen, 49);
  for (uint32_t i = 0; i < count; ++i) {
    ListWindowEntry e{};
    e.id = wire::U32(m, 368 + 4 * i);
    e.flags = kMemberRow;
    // The names come with the message, 40 bytes each, so no name lookup or request is needed here.
    // Row 1 has its name at 40, its number at 322, its texts at 338 and 354 and its id at 372.
    e.length[0] = wire::Name(m, 40 * i, e.text[0]);
    e.values[0] = kPale;
    const uint32_t value = wire::U16(m, 320 + 2 * i);
    e.sortKey = value;
    ListText(e, 1, 3, &value, 1, kGreen);
    // Third column: text A, text B, or both joined by ", ".
    const uint32_t a = wire::U16(m, 336 + 2 * i), b = wire::U16(m, 352 + 2 * i);
    // n counts the units in the third column so far. It stays 0 when there is no first text, and
    // the second one then starts at the beginning of the column.
    uint32_t n = a != 0 ? ListText(e, 2, a, nullptr, 0, kYellow) : 0;
    if (b != 0) {
      char16_t second[ListWindowEntry::kTextUnits];
      // The returned length is limited to the buffer size, because it is used as a copy length
      // below.
      const uint32_t nb = std::min(m_Host.ExpandTextArgs(b, nullptr, 0, second, ListWindowEntry::kTextUnits),
                                   ListWindowEntry::kTextUnits);
      // The separator is added just when both texts have content, so a single text gets no stray
      // comma.
      if (n > 0 && nb > 0)
        for (char16_t c : {u',', u' '})
          if (n < ListWindowEntry::kTextUnits) e.text[2][n++] = c;
      // The second text is cut to the space left after the first text and the separator. If the
      // column is already full, nothing is copied.
      const uint32_t copied = std::min(nb, ListWindowEntry::kTextUnits - n);
      std::memcpy(e.text[2] + n, second, copied * sizeof(char16_t));
      n += copied;
    }
    // Length and colour are set here because ListText is not called for this column when the first
    // text is missing, and it knows nothing of the part appended by hand.
    e.length[2] = n;
    e.values[2] = kYellow;
    AddListRow(e, 6, false);
  }
  FinishListPage(0);
}

void CHXO_GameProtocol::OnArenaScore() {
  if (!LengthIs("ARENA_SCORE", 80, H::kArenaScore)) return;
  const MsgHeader& m = m_RecvMsg;
  Received(H::kArenaScore, 0, 0, "CLIENT:: Received arena score\n");
  CHXO_Data& d = m_Data;
  d.ClearListWindowEntries();
  d.m_nListKind = 11;
  // Assumes a full table of ten. If a zero id turns up earlier, the loop corrects both numbers: a
  // zero at index 4 leaves a total of 4 and nothing remaining.
  d.m_nListRemaining = d.m_nListTotal = 10;
  for (uint32_t i = 0; i < 10; ++i) {
    ListWindowEntry e{};
    e.id = wire::U32(m, 4 * i);
    if (e.id == 0) {
      d.m_nListRemaining = 0;
      d.m_nListTotal = static_cast<int32_t>(i);
      break;
    }
    // The scores follow the ten ids, from offset 40. The score is the sort key and also the number
    // printed in the second column.
    e.sortKey = wire::U32(m, 40 + 4 * i);
    e.flags = kMemberRow;
    ListName(e, e.id, 1, kYellow);
    e.length[1] = Decimal(e.sortKey, e.text[1]);
    e.values[1] = kGreen;
    AddListRow(e, 11, false);
  }
  m_Host.RefreshListWindow(0);
}

// ---- Journal and chain powers -------------------------------------------------------------------

void CHXO_GameProtocol::OnQuestDynamic() {
  if (!LengthIs("QUEST_DYNAMIC", 156, H::kQuestDynamic)) return;
  const MsgHeader& m = m_RecvMsg;
  Received(H::kQuestDynamic, 0, 0, "CLIENT:: Received journal for dynamic quest data\n");
  QuestJournalData& j = m_Data.m_Journal;
  // Both arrays are cleared first because the loops stop at the first zero; without this, entries
  // from an earlier message would remain behind the new ones.
  std::memset(j.dynamicQuests, 0, sizeof j.dynamicQuests);
  std::memset(j.dynamicArgs, 0, sizeof j.dynamicArgs);
  for (uint32_t q = 0; q < QuestJournalData::kDynamic; ++q) {
    const uint32_t quest = wire::U16(m, 2 * q);
    if (quest == 0) break;
    j.dynamicQuests[q] = quest;
    for (uint32_t k = 0; k < QuestJournalData::kDynamicArgs; ++k) {
      // Each quest has a block of 20 bytes for its arguments, starting at 16. Quest 1 with
      // argument 2 reads offset 44. A zero argument ends that quest's block, and the next quest is
      // still read.
      const uint32_t arg = wire::U32(m, 16 + 20 * q + 4 * k);
      if (arg == 0) break;
      j.dynamicArgs[q][k] = arg;
    }
  }
  m_Host.RefreshWindowIfShown(kJournalScreen);
}

void CHXO_GameProtocol::OnQuestStory() {
  if (!LengthIs("QUEST_STORY", 114, H::kQuestStory)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t total = wire::U16(m, 0), start = wire::U16(m, 2);
  Received(H::kQuestStory, 0, 0, "CLIENT:: Received journal for story quest data, IDX=%u COUNT=%u\n", start, total);
  QuestJournalData& j = m_Data.m_Journal;
  std::memset(j.storyIds, 0, sizeof j.storyIds);
  std::memset(j.storyTextIds, 0, sizeof j.storyTextIds);
  std::memset(j.storyColours, 0, sizeof j.storyColours);
  j.storyStart = start;
  j.storyTotal = total;
  // Stops at the page size or at the end of the whole list, whichever comes first. With start 44
  // and total 50, no more than six entries are read.
  for (uint32_t i = 0; i < QuestJournalData::kStory && start + i < total; ++i) {
    const uint32_t id = wire::U16(m, 4 + 2 * i), textId = wire::U16(m, 48 + 2 * i);
    // An entry needs both an id and a text id. The first one lacking either ends the page, and the
    // rest stays zero from the clearing above.
    if (id == 0 || textId == 0) break;
    j.storyIds[i] = id;
    j.storyTextIds[i] = textId;
    j.storyColours[i] = wire::U8(m, 92 + i);
  }
  m_Host.RefreshWindowIfShown(kJournalScreen);
}

void CHXO_GameProtocol::OnWarDiary() {
  if (!LengthIs("WAR_DIARY", 148, H::kWarDiary)) return;
  const MsgHeader& m = m_RecvMsg;
  // The count is limited to the size of the diary array, while the log shows the number as
  // received.
  const uint32_t count = Clamp(wire::U8(m, 0), QuestJournalData::kDiary);
  const uint8_t flag = wire::U8(m, 144);
  Received(H::kWarDiary, 0, 0, "CLIENT:: Received Guild War Event List, COUNT=%u FLAG=%u\n", wire::U8(m, 0), flag);
  QuestJournalData& j = m_Data.m_Journal;
  std::memset(j.diary, 0, sizeof j.diary);
  for (uint32_t i = 0; i < count; ++i) {
    WarDiaryRecord& r = j.diary[i];
    // Each field has its own column of ten, so record 3 is gathered from offsets 16, 56, 96, 127
    // and 137.
    r.a = wire::U32(m, 4 + 4 * i);
    r.b = wire::U32(m, 44 + 4 * i);
    r.c = wire::U32(m, 84 + 4 * i);
    r.d = wire::U8(m, 124 + i);
    r.e = wire::U8(m, 134 + i);
    // The message has one flag for the whole list, and it is copied into each record that was
    // filled.
    r.flags = flag != 0 ? 1 : 0;
  }
  m_Host.RefreshWindowIfShown(kJournalScreen);
}

void CHXO_GameProtocol::OnChainPowList() {
  if (!LengthIs("CHAINPOW_LIST", 102, H::kChainPowList)) return;
  const MsgHeader& m = m_RecvMsg;
  Received(H::kChainPowList, 0, 0, "CLIENT:: Received Chain Power List, COUNT=%u\n", wire::U8(m, 0));
  ChainPowerSet& set = m_Data.m_ChainPowers;
  uint32_t longest = 0;
  for (uint32_t c = 0; c < ChainPowerSet::kChains; ++c) {
    ChainPowerSet::Chain& chain = set.chains[c];
    chain = {};
    for (uint32_t p = 0; p < ChainPowerSet::kPowers; ++p) {
      // Each chain takes 10 bytes from offset 2, with 2 bytes per power. The first zero ends a
      // chain, so chain.count is the number of powers before it; the count byte at 0 is just
      // logged.
      const uint32_t power = wire::U16(m, 2 + 10 * c + 2 * p);
      if (power == 0) break;
      chain.powers[chain.count++] = power;
    }
    longest = std::max(longest, chain.count);
  }
  // One place more than the longest chain is unlocked, up to the maximum. If the longest chain has
  // two powers, three are unlocked; with no powers, one is.
  set.unlocked = std::min(longest + 1, ChainPowerSet::kPowers);
  m_Host.ShowChainPowerWindow(1, 1);
  m_Host.RefreshChainPowerSlots();
}

// ---- Information --------------------------------------------------------------------------------

void CHXO_GameProtocol::WidgetLine(uint32_t widget, const char16_t* text, uint32_t length, uint32_t colour,
                                   bool* first) {
  // The flag is true for the first line of a text and false afterwards. A caller therefore keeps
  // one flag per text and passes it to each line it adds.
  m_Host.AddWidgetText(widget, text, length, colour, *first);
  *first = false;
}

void CHXO_GameProtocol::OnClanInfo() {
  if (!LengthIs("CLAN_INFO", 372, H::kClanInfo)) return;
  const MsgHeader& m = m_RecvMsg;
  Received(H::kClanInfo, 0, 0, "CLIENT:: Received clan info");
  const uint32_t clan = wire::U16(m, 0);
  bool first = true;
  char16_t text[kTextUnits];
  // Each call reuses the same text buffer and flag, so a line must be handed to the widget before
  // the next is expanded, as WidgetLine does here.
  auto line = [&](uint32_t textId, const uint32_t* args, uint32_t count, uint32_t colour) {
    const uint32_t n = std::min(m_Host.ExpandTextArgs(textId, args, count, text, kTextUnits), kTextUnits);
    WidgetLine(931, text, n, colour, &first);
  };
  line(kClanBase + clan, nullptr, 0, kYellow);
  WidgetLine(931, kBlanks, 2, kWhite, &first);
  const uint32_t v931 = wire::U32(m, 4), v2298 = wire::U32(m, 8);
  line(931, &v931, 1, kWhite);
  line(2298, &v2298, 1, kWhite);
  WidgetLine(931, kBlanks, 2, kWhite, &first);
  uint32_t rivals = 0, allies = 0;
  bool ended = false;
  for (uint32_t i = 0; i < 20; ++i) {
    // Index i stands for clan i + 1, so the clan being shown is skipped: for clan 3 that is i = 2.
    if (i + 1 == clan) continue;
    const uint8_t kind = wire::U8(m, 12 + i);
    // 0xFF ends the table early; later entries are not read.
    if (kind == 0xFF) {
      ended = true;
      break;
    }
    const uint32_t name = kClanBase + 1 + i;
    if (kind == 1) {
      ++rivals;
      const uint32_t t = wire::U32(m, 132 + 4 * i), u = wire::U32(m, 292 + 4 * i);
      if (t != 0) {
        // Above 60, the value from the column at 52 is shown with text 2438; otherwise t itself
        // goes with text 2439. So 45 is shown as 45, while 90 is replaced by the other column's
        // value.
        const uint32_t args[2] = {name, t > 60 ? wire::U32(m, 52 + 4 * i) : t};
        line(t > 60 ? 2438 : 2439, args, 2, kYellow);
      } else if (u != 0) {
        // Looked at just when t is 0, with the same limit of 60, so a rival gets one line at most.
        // If both are 0, the rival is counted but has no line.
        const uint32_t args[2] = {name, u > 60 ? wire::U32(m, 212 + 4 * i) : u};
        line(u > 60 ? 2440 : 2441, args, 2, kRose);
      }
    } else if (kind == 2) {
      ++allies;
      if (wire::U8(m, 32 + i) != 0) line(2576, &name, 1, kGreen);
    }
  }
  WidgetLine(931, kBlanks, 2, kWhite, &first);
  // Text 2579 needs a table read to its end without a rival, whereas the line for no allies
  // appears even after an early end.
  if (rivals == 0 && !ended) line(2579, nullptr, 0, kWhite);
  if (allies == 0) line(2578, nullptr, 0, kWhite);
  m_Host.ShowSocialList(0xF0000001u);
}

void CHXO_GameProtocol::OnGuildInfo() {
  if (!LengthIs("GUILD_INFO", 12, H::kGuildInfo)) return;
  const MsgHeader& m = m_RecvMsg;
  Received(H::kGuildInfo, 0, 0, "CLIENT:: Received guild info");
  const uint32_t clan = wire::U16(m, 0), value = wire::U32(m, 4), guild = wire::U32(m, 8);
  NameEntry* name = m_Data.FindName(guild, 0);
  // Guild names are looked up with 0, character names with 1. If the name is unknown, the handler
  // leaves before the first widget call, so the widget is not left half filled.
  if (name == nullptr) {
    HoldForName(guild, 0);
    return;
  }
  bool first = true;
  WidgetLine(1232, name->text, std::min(name->length, kNameUnits), kYellow, &first);
  WidgetLine(1232, kBlanks, 2, kWhite, &first);
  char16_t text[kTextUnits];
  uint32_t n = std::min(m_Host.ExpandTextArgs(2604, &value, 1, text, kTextUnits), kTextUnits);
  WidgetLine(1232, text, n, kWhite, &first);
  // Clan 0 means the guild has no clan, and the line is left out.
  if (clan != 0) {
    const uint32_t clanName = kClanBase + clan;
    n = std::min(m_Host.ExpandTextArgs(2603, &clanName, 1, text, kTextUnits), kTextUnits);
    WidgetLine(1232, text, n, kWhite, &first);
  }
  m_Host.ShowSocialList(0xF0000002u);
}

void CHXO_GameProtocol::OnWhois() {
  if (!LengthIs("WHOIS", 16, H::kWhois)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t id = wire::U32(m, 0), a = wire::U16(m, 4), b = wire::U32(m, 8), title = wire::U16(m, 12);
  Received(H::kWhois, 0, 0, "CLIENT:: Received whois for CharID %u\n", id);
  char16_t text[kTextUnits];
  const int32_t n = ExpandHeld(1, &id, 1, text);
  // A negative result ends the handler before anything is shown. Zero merely skips the first line,
  // and first stays true for the next one.
  if (n < 0) return;
  bool first = true;
  if (n > 0) {
    m_Host.AddInfoText(text, static_cast<uint32_t>(n), kPale, 0, 1);
    first = false;
  }
  if (a != 0) InfoLine(2613, &a, 1, kWhite, 0, &first);
  if (title != 0) {
    // Titles are texts numbered from 1500, so title 7 is text 1507. That text id is passed as the
    // argument of text 5, not expanded by itself.
    const uint32_t titleText = 1500 + title;
    InfoLine(5, &titleText, 1, kWhite, 0, &first);
  }
  InfoLine(2614, &b, 1, kWhite, 0, &first);
  // Comes last, once the lines have been added.
  m_Host.ShowInfoReader(1);
}
