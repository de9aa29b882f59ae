// Clan updates, guild names and creation, war declarations and war events, the clan treasury and
// the prestige log.
#include <algorithm>
#include <cstring>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "client/protocol/ListStyle.h"
#include "client/protocol/Wire.h"

namespace {
using H = HandlerId;

using namespace liststyle;
}  // namespace

// An information line expanded from a text; the first line added clears the reader.
void CHXO_GameProtocol::InfoLine(uint32_t textId, const uint32_t* args, uint32_t count, uint32_t colour, uint32_t tag,
                                 bool* first) {
  char16_t text[kTextUnits];
  const uint32_t n = std::min(m_Host.ExpandTextArgs(textId, args, count, text, kTextUnits), kTextUnits);
  // An empty expansion adds nothing and leaves *first set, so the next line that does have text is
  // still the one that clears the reader.
  if (n == 0) return;
  m_Host.AddInfoText(text, n, colour, tag, *first ? 1 : 0);
  *first = false;
}

// Stores the new clan and guild ids either in another character's record or in the own allegiance.
// The first case ends after refreshing that character's name tag; the chat lines further down
// concern the own character alone.
void CHXO_GameProtocol::OnClanUpdate() {
  if (!LengthIs("CLAN_UPDATE", 16, H::kClanUpdate)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t id = wire::U32(m, 0), guild = wire::U32(m, 4);
  const uint32_t str = wire::U16(m, 8), r = wire::U16(m, 10);
  const uint8_t flags = wire::U8(m, 12);
  Received(H::kClanUpdate, 0, 0, "CLIENT:: Received clan update msg, ID=%u FLAG=%.2X STR=%u\n", id, flags, str);
  if (id != OwnId()) {
    CharacterRecord* record = m_Data.FindCharacter(id);
    // A record already marked for removal is treated like a missing one, so the update is dropped
    // instead of being written to an entity on its way out.
    if (record == nullptr || record->removalPending != 0) return;
    // Without a handle the entity is requested from the server and the ids in this message are not
    // stored.
    if (record->handle == nullptr) {
      SendUnknownEntityRequest(id, 0, record);
      return;
    }
    record->clanStringId = str;
    record->guildId = guild;
    // -1 stands for no tag. The old tag is freed and the field reset before UpdateNameTag runs, so
    // the record never carries a freed tag number into that call.
    if (record->nameTag != -1) {
      m_Host.FreeNameTag(record->nameTag);
      record->nameTag = -1;
    }
    m_Host.UpdateNameTag(record);
    return;
  }
  OwnAllegiance& own = m_Data.m_Allegiance;
  own.clanStringId = str;
  own.guildId = guild;
  // The status text belongs to a clan membership, so it is cleared together with the clan.
  if (str == 0) own.statusStringId = 0;

  enum class Pick { kNone, kJoined, kLeft, kGuild, kCreated } pick;
  // The first matching bit wins, in the order 1, 4, 2, 8, so flags 6 means kLeft and not kGuild.
  // With none of these bits set the ids decide: r 7 with guild 1600 gives kGuild, r 7 with guild 0
  // and str 3 gives kJoined, and r 0 gives kLeft.
  if (flags & 1)
    pick = r != 0 ? Pick::kJoined : Pick::kNone;
  else if (flags & 4)
    pick = Pick::kLeft;
  else if (flags & 2)
    pick = Pick::kGuild;
  else if (flags & 8)
    pick = Pick::kCreated;
  else if (r == 0)
    pick = Pick::kLeft;
  else
    pick = guild > 1500 ? Pick::kGuild : str != 0 ? Pick::kJoined : Pick::kLeft;

  char16_t text[kTextUnits];
  int32_t length = 0;
  // The allegiance is already stored here, so returning from a case skips the chat line but not
  // the update.
  switch (pick) {
    case Pick::kNone: return;
    case Pick::kJoined: {
      const uint32_t args[2] = {r, str};
      length = static_cast<int32_t>(m_Host.ExpandTextArgs(1355, args, 2, text, kTextUnits));
      break;
    }
    case Pick::kLeft: length = static_cast<int32_t>(m_Host.ExpandTextArgs(2012, nullptr, 0, text, kTextUnits)); break;
    case Pick::kCreated: length = static_cast<int32_t>(m_Host.ExpandTextArgs(2187, nullptr, 0, text, kTextUnits)); break;
    case Pick::kGuild: {
      // The guild line needs both names as arguments, so a zero in either one means no line.
      if (r == 0 || guild == 0) return;
      const uint32_t args[2] = {r, guild};
      length = ExpandHeld(2633, args, 2, text);
      break;
    }
  }
  // The signed length lets a zero or negative result from ExpandHeld end without a message; the
  // cap keeps the length within the buffer.
  if (length > 0) m_Host.AddSystemMessage(text, std::min(static_cast<uint32_t>(length), kTextUnits), kOrange);
}

// Records a guild name that has arrived, fills it into the list window if that is waiting for it,
// and then reruns the messages held for it.
void CHXO_GameProtocol::OnGuildName() {
  if (!LengthIs("GUILD_NAME", 44, H::kGuildName)) return;
  const uint32_t id = wire::U32(m_RecvMsg, 0);
  char16_t name[kNameUnits];
  const uint32_t n = wire::Name(m_RecvMsg, 4, name);
  Received(H::kGuildName, 0, 0, "CLIENT:: Received guild name, ID=%u\n", id);
  // The name must be stored before the replay at the end, because a replayed handler such as
  // OnWarDeclare looks it up again and would otherwise hold its message once more.
  m_Data.AddName(id, 0, name, n);
  const int32_t kind = m_Data.m_nListKind;
  // In these two list kinds each row has its own id, so the name goes into the first row with a
  // matching id and the pending flag is cleared. The search stops there.
  if (kind == 8 || kind == 12) {
    m_Data.FirstListWindowEntry();
    while (ListWindowEntry* e = m_Data.NextListWindowEntry()) {
      if (e->id != id) continue;
      std::memcpy(e->text[0], name, n * sizeof(char16_t));
      e->length[0] = n;
      e->flags = static_cast<uint8_t>(e->flags & ~ListWindowEntry::kFlagNamePending);
      FinishListPage(16);
      break;
    }
  } else if ((kind == 9 || kind == 13) && m_Data.m_dwListOwnerId == id) {
    // In kinds 9 and 13 the guild is the owner of the whole list, so its name is added as a new
    // row and no existing row is searched for.
    ListWindowEntry e{};
    std::memcpy(e.text[0], name, n * sizeof(char16_t));
    e.length[0] = n;
    e.values[0] = kGreen;
    e.sortKey = 0x40004;
    e.flags = 33;
    AddListRow(e, kind, true);
    FinishListPage(0);
  }
  m_Host.RefreshWindowIfShown(0x201A);
  // This has to stay last: the replay overwrites m_RecvMsg with the held messages. Kind 0 selects
  // guild names.
  ReplayHeldMessages(id, 0);
}

// The payload is not read, so there is no length check.
void CHXO_GameProtocol::OnGuildCreate() {
  Received(H::kGuildCreate, 0, 0, "CLIENT:: Received guild create msg\n");
  char16_t text[kTextUnits];
  const uint32_t n = std::min(m_Host.ExpandTextArgs(2195, nullptr, 0, text, kTextUnits), kTextUnits);
  m_Host.OpenGuildCreateWindow(text, n);
  m_Data.m_Allegiance.guildCreateAllowed = true;
}

void CHXO_GameProtocol::OnGuildWarDeclare() { OnWarDeclare(true); }
void CHXO_GameProtocol::OnClanWarDeclare() { OnWarDeclare(false); }

void CHXO_GameProtocol::OnWarDeclare(bool guild) {
  const HandlerId handler = guild ? H::kGuildWarDeclare : H::kClanWarDeclare;
  if (!LengthIs(guild ? "GUILD_WAR_DECLARE" : "CLAN_WAR_DECLARE", 84, handler)) return;
  const MsgHeader& m = m_RecvMsg;
  // The ids fill bytes 0 to 79, room for 20 of four bytes each, so a larger count byte is cut to
  // 20 to keep the loop from reading the count itself as an id.
  const uint32_t count = std::min<uint32_t>(wire::U8(m, 80), 20);
  Received(handler, 0, 0,
           guild ? "CLIENT:: Received Guild War Declare List, COUNT=%u DATA=%u\n"
                 : "CLIENT:: Received Clan War Declare List, COUNT=%u DATA=%u\n",
           wire::U8(m, 80), wire::U8(m, 81));
  bool first = true;
  InfoLine(guild ? 2216 : 2217, nullptr, 0, kYellow, 0, &first);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = wire::U32(m, 4 * i);
    // Clan names are part of the text table at kClanBase plus the clan number, so they never have
    // to be waited for. Guild names come from the name entries and may be missing.
    if (!guild) {
      InfoLine(kClanBase + entry, nullptr, 0, kEvent, kClanBase + entry, &first);
      continue;
    }
    NameEntry* name = m_Data.FindName(entry, 0);
    if (name == nullptr) {
      // The whole message is held and the reader is not shown yet. Once the name arrives the
      // handler runs again from the top with first set, which clears the partial list. Several
      // unknown names are therefore fetched one after another.
      HoldForName(entry, 0);
      return;
    }
    m_Host.AddInfoText(name->text, std::min(name->length, kNameUnits), kEvent, entry, first ? 1 : 0);
    first = false;
  }
  m_Host.ShowInfoReader(0);
}

void CHXO_GameProtocol::OnGuildWarList() { OnWarList(true); }
void CHXO_GameProtocol::OnClanWarList() { OnWarList(false); }

// The text of one war event as the own side sees it; 0 when it is not shown.
int32_t CHXO_GameProtocol::WarEventText(bool guild, bool onlyB, uint8_t type, uint32_t a, uint32_t b, uint32_t value,
                                        char16_t* out) {
  const OwnAllegiance& own = m_Data.m_Allegiance;
  uint32_t args[2] = {0, value};
  uint32_t textId = 0;
  if (guild) {
    if (type != 1) return 0;
    // The line names the opposing guild: a when the own guild is b, otherwise b. With onlyB set,
    // the second form is not used.
    if (b == own.guildId) {
      textId = 2247;
      args[0] = a;
    } else if (!onlyB) {
      textId = 2249;
      args[0] = b;
    }
    return textId == 0 ? 0 : ExpandHeld(textId, args, 1, out);
  }
  // Type 4 events are between characters and carry plain entity ids. The other types carry clan
  // numbers, which are raised by kClanBase to compare with clanStringId, as that already includes
  // the base.
  const bool characters = type == 4;
  const uint32_t self = characters ? OwnId() : own.clanStringId;
  const uint32_t sideA = characters ? a : kClanBase + a;
  const uint32_t sideB = characters ? b : kClanBase + b;
  const bool ownB = sideB == self, ownA = !onlyB && sideA == self;
  // The row is the event type; column 0 applies when the own side is b and column 1 when it is a.
  // A type 2 event with the own clan as b gives text 2250, with a and the value as arguments.
  static constexpr uint32_t kTexts[5][2] = {{0, 0}, {2246, 2248}, {2250, 2251}, {2252, 2253}, {2383, 2382}};
  // The type is checked before it indexes the table, since it comes straight from the message.
  if (type < 1 || type > 4 || (!ownB && !ownA)) return 0;
  textId = kTexts[type][ownB ? 0 : 1];
  args[0] = ownB ? sideA : sideB;
  return ExpandHeld(textId, args, type == 2 || type == 3 ? 2 : 1, out);
}

void CHXO_GameProtocol::OnWarList(bool guild) {
  const HandlerId handler = guild ? H::kGuildWarList : H::kClanWarList;
  if (!LengthIs(guild ? "GUILD_WAR_LIST" : "CLAN_WAR_LIST", 348, handler)) return;
  const MsgHeader& m = m_RecvMsg;
  // Each event is spread over parallel arrays of 20: ids at 0, a at 80, b at 160, value at 240 and
  // type bytes at 320. The cap on count keeps every index inside its own array.
  const uint32_t count = std::min<uint32_t>(wire::U8(m, 344), 20);
  const uint32_t listType = wire::U16(m, 340), listValue = wire::U16(m, 342);
  Received(handler, 0, 0,
           guild ? "CLIENT:: Received Guild War Event List, COUNT=%u TYPE=%u DATA=%u\n"
                 : "CLIENT:: Received Clan War Event List, COUNT=%u TYPE=%u DATA=%u\n",
           wire::U8(m, 344), listType, listValue);
  bool first = true;
  const uint32_t one = 1;
  if (listType == 99) InfoLine(2281, &one, 1, kYellow, 0, &first);
  if (listType == 100) InfoLine(2244, &listValue, 1, kYellow, 0, &first);
  // This blank line also clears the reader when neither title was added, which is why the event
  // lines below can pass 0.
  m_Host.AddInfoText(kBlanks, 2, kWhite, 0, first ? 1 : 0);
  first = false;
  uint32_t shown = 0;
  for (uint32_t i = 0; i < count; ++i) {
    char16_t text[kTextUnits];
    const int32_t n = WarEventText(guild, listType == 99, wire::U8(m, 320 + i), wire::U32(m, 80 + 4 * i),
                                   wire::U32(m, 160 + 4 * i), wire::U32(m, 240 + 4 * i), text);
    // A negative result abandons the list before the reader is shown, while 0 only skips an event
    // that does not concern the own side.
    if (n < 0) return;
    if (n == 0) continue;
    m_Host.AddInfoText(text, static_cast<uint32_t>(n), kEvent, wire::U32(m, 4 * i), 0);
    ++shown;
  }
  if (shown == 0) {
    // Setting first again makes the notice replace the title and the blank line instead of
    // following them.
    first = true;
    InfoLine(2242, nullptr, 0, kYellow, 0, &first);
  }
  m_Host.ShowInfoReader(0);
}

void CHXO_GameProtocol::OnClanTreasury() {
  Received(H::kClanTreasury, 0, 0, "CLIENT:: Received clan treasury interface");
  m_Host.OpenTreasuryAmount();
}

void CHXO_GameProtocol::OnClanPrestigeLog() {
  if (!LengthIs("CLAN_PRESTIGE_LOG", 344, H::kClanPrestigeLog)) return;
  const MsgHeader& m = m_RecvMsg;
  Received(H::kClanPrestigeLog, 0, 0, "CLIENT:: Received Clan Prestige Log\n");
  bool first = true;
  InfoLine(966, nullptr, 0, kYellow, 0, &first);
  bool held = false;
  for (uint32_t i = 0; i < 20; ++i) {
    // The slots are parallel arrays of 20: b at 4, text ids at 84, d at 124, a at 164, c at 244
    // and flag bytes at 324, which end exactly at 344. An unused slot is skipped, not taken as the
    // end of the log.
    const uint32_t textId = wire::U16(m, 84 + 2 * i), a = wire::U32(m, 164 + 4 * i);
    if (textId == 0 || a == 0) continue;
    uint32_t b = wire::U32(m, 4 + 4 * i);
    // Flag 1 marks b as a clan number, so 5 becomes text id kClanBase + 5.
    if (wire::U8(m, 324 + i) == 1) b += kClanBase;
    const uint32_t c = wire::U32(m, 244 + 4 * i), d = wire::U16(m, 124 + 2 * i);
    // A zero c is left out altogether, which moves d from the fourth argument to the third.
    const uint32_t withC[4] = {a, b, c, d}, withoutC[3] = {a, b, d};
    char16_t text[kTextUnits];
    uint32_t n = std::min(m_Host.ExpandTextArgs(textId, c != 0 ? withC : withoutC, c != 0 ? 4 : 3, text, kTextUnits),
                          kTextUnits);
    // This reads the status of the latest expansion, so it must directly follow ExpandTextArgs.
    // The message is held at most once per run; the remaining lines are still shown, and the
    // replay rebuilds the log when the name arrives.
    if (!held && HoldMessageForUnknownName()) {
      held = true;
      continue;
    }
    uint32_t colour = kWhite;
    if (!m_Host.TakeExpandColour(&colour)) colour = kWhite;
    if (n > 0) m_Host.AddInfoText(text, n, colour, 0, first ? 1 : 0);
    if (n > 0) first = false;
  }
  m_Host.ScrollInfoToFirstLine();
  m_Host.ShowInfoReader(0);
}
