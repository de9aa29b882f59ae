// Request senders: skills, items and trade, chat and mail, lists, party and clan.
#include <cstdio>

#include "client/data/Data.h"
#include "client/data/DialogResponse.h"
#include "client/protocol/GameProtocol.h"

// ---- Skills and attributes -------------------------------------------------------------------

int CHXO_GameProtocol::SendActivateSkill(uint32_t skill, uint32_t target) {
  SendLog("CLIENT:: Sent request to activate skill, SKILL=%u TARGET=%u\n", skill, target);
  uint16_t id = 0;
  // The ids don't follow the order of the skill numbers. Skill 6 becomes 0x9005, the id SendSteal
  // uses, skill 7 becomes 0x9004, the id SendResuscitate uses, and skill 8 becomes 0x9002. Skill 5
  // has no case, so it ends in the default branch, as 0 does. A new skill needs its own case here,
  // or its request is dropped.
  switch (skill) {
    case 3: id = 0x9001; break;
    case 4: id = 0x9003; break;
    case 6: id = 0x9005; break;
    case 7: id = 0x9004; break;
    case 8: id = 0x9002; break;
    // Returning here keeps id 0 from reaching Send. The caller gets 0, and the reason goes to the
    // debug output and the log.
    default:
      platform::OutputDebugStringA("Invalid skill ID; nothing to send\n");
      SendLog("CLIENT:: Invalid Skill ID detected\n");
      return 0;
  }
  Payload p;
  p.w.U32(target);
  return Send(id, &p, kClassDefault);
}

// Skill 7 in SendActivateSkill ends up with the same id, so a change to the id has to be made in
// both places.
int CHXO_GameProtocol::SendResuscitate(uint32_t target) {
  return SendTargeted(0x9004, target, "CLIENT:: Sent request skill resuscitate, TARGET_ID=%u\n");
}
int CHXO_GameProtocol::SendSteal(uint32_t target) {
  return SendTargeted(0x9005, target, "CLIENT:: Sent request skill stealing, TARGET_ID=%u\n");
}
int CHXO_GameProtocol::SendTaunt(uint32_t target) {
  return SendTargeted(0x9018, target, "CLIENT:: Sent request skill taunt, TARGET_ID=%u\n");
}

// Serves two requests. With entityId 0 and a selected item whose holdWord is 0, the item is
// evaluated through 0x702A. In the other cases, including entityId 0 with nothing selected,
// entityId is passed unchanged to SendTargeted under 0x9003.
int CHXO_GameProtocol::SendEvaluate(uint32_t entityId) {
  if (entityId == 0 && m_SelectedItem.itemId != 0 && m_SelectedItem.holdWord == 0) {
    SendLog("CLIENT:: Sent evaluate item, ID=%u LOC=%u\n", m_SelectedItem.itemId, m_SelectedItem.location);
    Payload p;
    p.w.U32(m_SelectedItem.itemId);
    p.w.U8(m_SelectedItem.location);
    p.w.Zeros(3);
    // The selection is used up by one request, so a second call with 0 doesn't ask about the same
    // item again. The reset has to stay below the log and the payload writes, which still read the
    // item's id and location.
    m_SelectedItem = {};
    return Send(0x702A, &p, kClassDefault);
  }
  return SendTargeted(0x9003, entityId, "CLIENT:: Sent evaluate opponent, ID=%u\n");
}

int CHXO_GameProtocol::SendDetectHidden() {
  return SendEmpty(0x9001, kClassDefault, "CLIENT:: Sent request skill detect hidden\n");
}
int CHXO_GameProtocol::SendStealth() { return SendEmpty(0x9002, kClassDefault, "CLIENT:: Sent request skill stealth\n"); }
int CHXO_GameProtocol::SendCraftMedicine() {
  return SendEmpty(0x9006, kClassDefault, "CLIENT:: Sent request skill craft medicine\n");
}
int CHXO_GameProtocol::SendCraftWeapon() {
  return SendEmpty(0x9007, kClassDefault, "CLIENT:: Sent request skill craft weapon\n");
}
int CHXO_GameProtocol::SendIdentifySkill() {
  return SendEmpty(0x9008, kClassDefault, "CLIENT:: Sent request skill identify\n");
}
int CHXO_GameProtocol::SendSprint() { return SendEmpty(0x9009, kClassDefault, "CLIENT:: Sent request skill sprint\n"); }
// The ids are not consecutive in hex. SendSprint has 0x9009 and this request has 0x9010, so don't
// assume 0x900A for a neighbour.
int CHXO_GameProtocol::SendCraftWearable() {
  return SendEmpty(0x9010, kClassDefault, "CLIENT:: Sent request skill craft wearable\n");
}
int CHXO_GameProtocol::SendCraftJewelry() {
  return SendEmpty(0x9011, kClassDefault, "CLIENT:: Sent request skill craft jewelry\n");
}

int CHXO_GameProtocol::SendRepair(uint8_t slot) {
  SendLog("CLIENT:: Sent request to repair, SLOT=%u\n", slot);
  Payload p;
  p.w.U8(slot);
  // Goes out as kClassFast, while SendActivateSkill uses kClassDefault. The class is chosen per
  // request, so copy it along with the id when adding a similar sender.
  return Send(0x9016, &p, kClassFast);
}

int CHXO_GameProtocol::SendGuardSkill(uint32_t charId) {
  return SendWord(0x9019, charId, "CLIENT:: Sent request skill guard, CHAR=%u\n");
}
int CHXO_GameProtocol::SendCancelGuard() {
  return SendEmpty(0x9020, kClassDefault, "CLIENT:: Sent request cancel guard skill\n");
}

int CHXO_GameProtocol::SendRaiseAttribute(uint32_t attribute) {
  SendLog("CLIENT:: Sent request to +1 an attribute\n");
  // Indexed by attribute number minus one, and the ids are not in ascending order. Attribute 2,
  // for example, reads kIds[1] and sends 0x201C, so sorting the table would raise the wrong
  // attribute.
  static constexpr uint16_t kIds[] = {0x2018, 0x201C, 0x2019, 0x201B, 0x201A};
  // Only the low byte counts, so 257 is treated as attribute 1. The range check must stay ahead of
  // the table access: for 0, a - 1 would wrap around to a huge index.
  const uint32_t a = attribute & 0xFF;
  if (a < 1 || a > 5) {
    platform::OutputDebugStringA("Invalid attribute ID\n");
    return 0;
  }
  // The id alone says which attribute is raised, so no payload is needed.
  return Send(kIds[a - 1], nullptr, kClassDefault);
}

int CHXO_GameProtocol::SendTemplateFlag(uint32_t flag) {
  // Comparing with 0 instead of casting keeps a value such as 256 true. A plain cast to a byte
  // would turn it into 0.
  const uint8_t b = flag != 0 ? 1 : 0;
  SendLog("CLIENT:: Sent request to set template, FLAG=%u\n", b);
  Payload p;
  p.w.U8(b);
  return Send(0x2020, &p, kClassDefault);
}

// The skill, power and stance requests differ in id and log text alone. Each hands its index and
// format to SendIndex.
int CHXO_GameProtocol::SendSkillListRequest(uint16_t index) {
  return SendIndex(0xC00B, index, "CLIENT:: Sent request for skill list, INDEX=%u\n");
}
int CHXO_GameProtocol::SendPowerListRequest(uint16_t index) {
  return SendIndex(0xC00C, index, "CLIENT:: Sent request for power list, INDEX=%u\n");
}
int CHXO_GameProtocol::SendStanceListRequest(uint16_t index) {
  return SendIndex(0xC00D, index, "CLIENT:: Sent request for stance list, INDEX=%u\n");
}

// ---- Items, trade and auctions ------------------------------------------------------------------

int CHXO_GameProtocol::SendActivateItem(uint32_t itemId, uint32_t target, uint8_t location) {
  SendLog("CLIENT:: Sent request to activate item, ITEM=%u LOC=%u TARGET=%u\n", itemId, location, target);
  Payload p;
  p.w.U32(itemId);
  p.w.U32(target);
  p.w.U8(location);
  // Three filler bytes follow the location, which makes the payload 12 bytes: two 4-byte ids, one
  // location byte and the zeros.
  p.w.Zeros(3);
  return Send(0x7002, &p, kClassFast);
}

int CHXO_GameProtocol::SendInventoryOpen(uint32_t open, int32_t group, uint32_t getAll) {
  // Groups are sent one higher than the caller counts them, so -1 becomes 0 and group 0 becomes 1.
  // The log shows the shifted number, not the caller's.
  const uint8_t g = static_cast<uint8_t>(group + 1);
  SendLog("CLIENT:: Sent open/close inventory, FLAG=%u GROUP=%d GETALL=%u\n", open != 0 ? 1u : 0u, g,
          getAll != 0 ? 1u : 0u);
  Payload p;
  // Both flags are reduced to 0 or 1 before they are written as bytes, so a nonzero value with an
  // empty low byte still counts as set. The order is open flag, group, get-all flag.
  p.w.U8(open != 0 ? 1 : 0);
  p.w.U8(g);
  p.w.U8(getAll != 0 ? 1 : 0);
  return Send(0x6004, &p, kClassDefault);
}

int CHXO_GameProtocol::SendStashRequest(int32_t group) {
  // Uses the same shift as SendInventoryOpen, so a group means the same in both requests, with -1
  // sent as 0.
  const uint8_t g = static_cast<uint8_t>(group + 1);
  SendLog("CLIENT:: Sent request for stash, GROUP=%d\n", g);
  Payload p;
  p.w.U8(g);
  return Send(0x6003, &p, kClassDefault);
}

int CHXO_GameProtocol::SendSidePocketsRequest() {
  return SendEmpty(0x6012, kClassDefault, "CLIENT:: Sent request for side pockets\n");
}
int CHXO_GameProtocol::SendCloseLoot() { return SendEmpty(0x703A, kClassDefault, "CLIENT:: Sent close loot\n"); }

int CHXO_GameProtocol::SendTradeRequest() {
  const uint32_t target = CurrentTargetId();
  // Without a target nothing is logged or sent, and the caller sees 0.
  if (target == 0) return 0;
  SendLog("CLIENT:: Sent trade request, TARGET=%u\n", target);
  Payload p;
  p.w.U32(OwnId());
  p.w.U32(target);
  return Send(0x7007, &p, kClassDefault);
}

// Only the low byte of flag is sent, and the log masks it the same way, so 256 would go out as 0.
// Pass 0 or a value from 1 to 255.
int CHXO_GameProtocol::SendTradeAgree(uint32_t flag) {
  SendLog("CLIENT:: Sent trade agree, CHAR=%u FLAG=%u\n", OwnId(), flag & 0xFF);
  Payload p;
  p.w.U32(OwnId());
  p.w.U8(static_cast<uint8_t>(flag));
  p.w.Zeros(3);
  return Send(0x700A, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAuctionListRequest(uint32_t set) {
  const int result = SendWord(0xC028, set, "CLIENT:: Sent request for auction list, SET=%u");
  // The host's list for this set is reset whatever the send returned. The send result is kept in a
  // local so that it can still be returned afterwards.
  m_Host.ResetAuctionList(set);
  return result;
}

int CHXO_GameProtocol::SendAuctionItem(uint32_t set, uint32_t gold) {
  SendLog("CLIENT:: Sent request to auction item, SET=%u GOLD=%u", set, gold);
  Payload p;
  p.w.U32(set);
  p.w.U32(gold);
  return Send(0x7041, &p, kClassDefault);
}

int CHXO_GameProtocol::SendAuctionCollect(uint32_t set) {
  return SendWord(0x7043, set, "CLIENT:: Sent request to collect auction item, SET=%u");
}

int CHXO_GameProtocol::SendClickSlot(uint8_t location, uint8_t flags) {
  SendLog("CLIENT:: Sent request to click slot, LOC=%u FLAGS=%u", location, flags);
  Payload p;
  p.w.U8(location);
  p.w.U8(flags);
  // The id comes from CHXO_DialogResponse, unlike the literal ids around it, so the slot click
  // changes together with that header.
  return Send(CHXO_DialogResponse::kSlotClick, &p, kClassDefault);
}

int CHXO_GameProtocol::SendClanUpgrade(uint32_t upgradeId, uint32_t type, uint32_t location) {
  SendLog("CLIENT:: Sending request upgrade clan, ID=%u TYPE=%u LOC=%u\n", upgradeId, type, location);
  Payload p;
  // The payload order is type, location, upgradeId, while the parameters and the log start with
  // upgradeId. Reordering the writes to match the signature would swap the fields.
  p.w.U32(type);
  p.w.U32(location);
  p.w.U32(upgradeId);
  return Send(0x7052, &p, kClassDefault);
}

// ---- Chat, mail, messages of the day, filters ----------------------------------------------------

namespace {
// Fills a text field of fixed size: fieldUnits units are written whatever the text length, with
// zeros after the text. Two units in a field of 80 are followed by 78 zeros. A null text gives a
// field of zeros, and the fields written after it keep their offsets.
void WriteUnits(platform::ByteWriter& w, const char16_t* text, uint32_t units, uint32_t fieldUnits) {
  for (uint32_t i = 0; i < fieldUnits; ++i) w.U16(i < units && text != nullptr ? static_cast<uint16_t>(text[i]) : 0);
}
// Limits a signed length to 0..max before it becomes unsigned. With max 80, -5 gives 0 and 100
// gives 80; without the lower bound, -5 would turn into a huge count.
uint32_t ClampUnits(int32_t length, int32_t max) { return static_cast<uint32_t>(length < 0 ? 0 : length > max ? max : length); }
}  // namespace

int CHXO_GameProtocol::SendChat(const char16_t* text, int32_t length, uint32_t type, uint32_t param1, uint32_t param2) {
  const uint32_t units = ClampUnits(length, 80);
  // This block builds a readable copy for the log and changes nothing in the message, so it is
  // skipped when send logging is off.
  if (m_Host.SendLogLevel() != 0) {
    SendLog("CLIENT:: Sent chat, LENGTH=%d TYPE=%u PARAM1=%u PARAM2=%u\n", static_cast<int32_t>(units), type, param1,
            param2);
    // Low bytes only, control bytes shown as '?'.
    char shown[80];
    uint32_t n = 0;
    // Stops at 79 so that the terminator fits into shown. A full message of 80 units loses its
    // last character in the log, but not in the payload.
    for (; n < units && n < 79; ++n) {
      // The unsigned type matters for the comparison below. As a signed char, a byte such as 0xE9
      // would be negative, count as less than 0x20 and be printed as '?'.
      const auto c = static_cast<unsigned char>(text[n] & 0xFF);
      shown[n] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    shown[n] = '\0';
    SendLog("CLIENT:: Message:: %s\n", shown);
  }
  Payload p;
  // The text field takes 160 bytes, so type starts at offset 160, the two parameters at 164 and
  // 168, and 8 zero bytes end the payload at 180. No length is sent, unlike in SendMail; a shorter
  // text is marked just by the zeros after it.
  WriteUnits(p.w, text, units, 80);
  p.w.U32(type);
  p.w.U32(param1);
  p.w.U32(param2);
  p.w.Zeros(8);
  return Send(0xC020, &p, kClassDefault);
}

int CHXO_GameProtocol::SendMail(uint32_t recipientHash, const char16_t* text, int32_t length) {
  const uint32_t units = ClampUnits(length, 80);
  SendLog("CLIENT:: send message with hash %u Message len %d\n", recipientHash, static_cast<int32_t>(units));
  Payload p;
  p.w.U32(recipientHash);
  WriteUnits(p.w, text, units, 80);
  // The clamped length is sent, not the caller's, so it can't exceed the 80 units written before
  // it. A length of 200 cuts the text and sends 80. With the two zero bytes the payload is 168
  // bytes.
  p.w.U16(static_cast<uint16_t>(units));
  p.w.Zeros(2);
  return Send(0x6017, &p, kClassDefault);
}

int CHXO_GameProtocol::SendMailRequest(uint32_t remaining) {
  SendLog("CLIENT:: Sent request for mail, REM=%u\n", remaining & 0xFF);
  // The remaining count goes into the log alone; the request has no payload.
  return Send(0xA018, nullptr, kClassDefault);
}

int CHXO_GameProtocol::SendMOTDListRequest() {
  return SendEmpty(0xA019, kClassDefault, "CLIENT:: Sent request for MOTD list\n");
}

int CHXO_GameProtocol::SendMOTDListRequestNew() {
  SendLog("CLIENT:: Sending request for MOTD list (new system)\n");
  Payload p;
  // The configured language is sent as one byte, and SendMOTDMessagesRequest puts the same byte
  // before its index. The older list request above sends no language.
  p.w.U8(static_cast<uint8_t>(m_Data.m_Config.language));
  return Send(0xA031, &p, kClassFast);
}

int CHXO_GameProtocol::SendMOTDMessagesRequest(uint32_t index) {
  SendLog("CLIENT:: Sending request for MOTD messages, IDX=%u\n", index & 0xFF);
  Payload p;
  p.w.U8(static_cast<uint8_t>(m_Data.m_Config.language));
  p.w.U8(static_cast<uint8_t>(index));
  return Send(0xA032, &p, kClassFast);
}

// There are six filter tabs, 0 to 5. A higher tab sends 0 instead of reading past the end of
// m_ChatFilters.
int CHXO_GameProtocol::SendChatFilters(uint32_t tab) {
  return SendWord(0xC029, tab < 6 ? m_Data.m_ChatFilters[tab] : 0, "CLIENT:: Sent chat filters, FLT=%.8X\n");
}
// The value is read from m_Data, not passed in, so a caller that changes the filters must store
// them before calling. The same holds for SendFriendlyFilters.
int CHXO_GameProtocol::SendGameFilters() {
  return SendWord(0xC02A, m_Data.m_dwGameFilters, "CLIENT:: Sent Game Filters, %X\n");
}
int CHXO_GameProtocol::SendFriendlyFilters() {
  return SendWord(0xC02E, m_Data.m_dwFriendlyFilters, "CLIENT:: Sent Friendly Filters, %X\n");
}
// The player is identified by a name hash, as in SendModifyFriend and SendWhois, so the caller has
// to compute the hash first. A character id does not belong here.
int CHXO_GameProtocol::SendIgnoreChat(uint32_t nameHash) {
  return SendWord(0xC01E, nameHash, "CLIENT:: Sent request for ignore chat Hash =%u\n");
}
int CHXO_GameProtocol::SendModifyFriend(uint32_t nameHash) {
  return SendWord(0xC022, nameHash, "CLIENT:: Sent request for modify friend Hash =%u\n");
}

// OnPartyData calls this for each party member whose name it can't find, so one party list can
// lead to several of these requests in a row.
int CHXO_GameProtocol::SendCharNameRequest(uint32_t charId) {
  SendLog("CLIENT:: Sending request for char name, ID=%u\n", charId);
  Payload p;
  p.w.U32(charId);
  return Send(0xC060, &p, kClassFast);
}

int CHXO_GameProtocol::SendGuildNameRequest(uint32_t guildId) {
  return SendWord(0xC05B, guildId, "CLIENT:: Sending req for guild name, ID=%u\n");
}

int CHXO_GameProtocol::SendWhois(uint32_t nameHash) { return SendWord(0xC06A, nameHash, "CLIENT:: Sent whois, TARGET=%u\n"); }

// ---- Lists ------------------------------------------------------------------------------------------

int CHXO_GameProtocol::SendListRequest(uint16_t id, uint16_t index, uint32_t newList, ListWindow window,
                                       const char* format) {
  const int result = SendIndex(id, index, format);
  // A nonzero newList starts the list over: the stored rows are cleared and the window gets a call
  // with 0 before the one with 1. With newList 0 the rows stay, which lets a further page be added
  // to those already there.
  if (newList != 0) {
    m_Data.ClearListWindowEntries();
    m_Host.ShowListWindow(window, 0);
  }
  m_Host.ShowListWindow(window, 1);
  return result;
}

// This and the five senders after it supply an id, a window and a log format; the clearing and
// window handling are left to SendListRequest.
int CHXO_GameProtocol::SendIgnoreListRequest(uint16_t index, uint32_t newList) {
  return SendListRequest(0xC01F, index, newList, ListWindow::kIgnore, "CLIENT:: Sent request for ignore list\n");
}
int CHXO_GameProtocol::SendFriendListRequest(uint16_t index, uint32_t newList) {
  return SendListRequest(0xC023, index, newList, ListWindow::kFriend, "CLIENT:: Sent request for friend list, IDX=%u\n");
}
int CHXO_GameProtocol::SendBrotherListRequest(uint16_t index, uint32_t newList) {
  return SendListRequest(0xC012, index, newList, ListWindow::kBrother, "CLIENT:: Sent request for brother list\n");
}
int CHXO_GameProtocol::SendWhoRequest(uint16_t index, uint32_t newList) {
  return SendListRequest(0xC025, index, newList, ListWindow::kWho, "CLIENT:: Sent request who, IDX=%u\n");
}
int CHXO_GameProtocol::SendClanMemberListRequest(uint16_t index, uint32_t newList) {
  return SendListRequest(0xC018, index, newList, ListWindow::kClanMember,
                         "CLIENT:: Sent request clan memberlist, IDX=%u\n");
}
int CHXO_GameProtocol::SendClanBanListRequest(uint16_t index, uint32_t newList) {
  return SendListRequest(0xC027, index, newList, ListWindow::kClanBan, "CLIENT:: Sent request clan banlist, IDX=%u\n");
}

int CHXO_GameProtocol::SendPartyFinderRequest(uint16_t index) {
  const int result = SendIndex(0xC02B, index, "CLIENT:: Sending Party Finder List Request, IDX=%u\n");
  // The party finder borrows the who window, and asks for it just when no list page is open.
  // Unlike SendListRequest, it doesn't clear the stored rows.
  if (!m_Host.IsListPageOpen()) m_Host.ShowListWindow(ListWindow::kWho, 1);
  return result;
}

int CHXO_GameProtocol::SendGMListRequest(uint16_t index) {
  return SendIndex(0xC02C, index, "CLIENT:: Sending GM List Request, IDX=%u\n");
}

int CHXO_GameProtocol::SendStoryQuestRequest(int32_t index) {
  // A negative index means the page the host last showed. It has to be replaced before the cast to
  // 16 bits below, which would turn -1 into 65535.
  if (index < 0) index = m_Host.LastStoryQuestPage();
  SendLog("CLIENT:: Sent request for story quest, INDEX=%d\n", index);
  Payload p;
  p.w.U16(static_cast<uint16_t>(index));
  return Send(0xC01D, &p, kClassDefault);
}

int CHXO_GameProtocol::SendStoryQuestInfoRequest(uint16_t questId) {
  const int result = SendIndex(0xC01C, questId, "CLIENT:: Sent request for story quest info, ID=%u\n");
  m_Host.ShowInfoWindow(0, 1, 0);
  // Records which quest was asked for, next to opening the info window. Both steps happen whatever
  // the send returned.
  m_Host.SetAwaitedQuest(questId);
  return result;
}

int CHXO_GameProtocol::SendQuestJournalRequest() {
  return SendEmpty(0xC00F, kClassDefault, "CLIENT:: Sent request for quest journal\n");
}
int CHXO_GameProtocol::SendWarDiaryRequest() {
  return SendEmpty(0xC05E, kClassDefault, "CLIENT:: Sending request war war dairy\n");
}
int CHXO_GameProtocol::SendSturcRequest() { return SendEmpty(0xC024, kClassDefault, "CLIENT:: Sent request sturc\n"); }
int CHXO_GameProtocol::SendClanInfoRequest(uint16_t clan) {
  return SendIndex(0xC061, clan, "CLIENT:: Sending request for clan info, ID=%u\n");
}

// ---- Party, brotherhood and clan ------------------------------------------------------------------

int CHXO_GameProtocol::SendPartyListRequest() {
  return SendEmpty(0xC011, kClassDefault, "CLIENT:: Sent request for party list\n");
}

int CHXO_GameProtocol::SendPartyMemberUpdateRequest() {
  uint32_t ids[10] = {};
  // The host reports the member ids here, not m_Data.m_Party. The array starts out zeroed and has
  // room for ten.
  const uint32_t count = m_Host.PartyMemberIds(ids, 10);
  // A count of 0 or 1 leaves no other member to ask about, so nothing is sent.
  if (count <= 1) return 0;
  Payload p;
  // Ten ids are written whatever the party size, with 0 in the unused places, so the count byte
  // stays at offset 40. With the filler the payload is 44 bytes.
  for (uint32_t i = 0; i < 10; ++i) p.w.U32(i < count ? ids[i] : 0);
  // The count is capped at the ten ids written, in case the host reports more than it could store.
  p.w.U8(static_cast<uint8_t>(count > 10 ? 10 : count));
  p.w.Zeros(3);
  const int result = Send(0xC015, &p, kClassUpdate);
  SendLog("CLIENT:: Sent request for party member updates\n");
  return result;
}

// Shared by the party and brotherhood offers, which differ in id and log text. The format must
// take one unsigned value, the target id.
int CHXO_GameProtocol::SendOffer(uint16_t id, const char* format) {
  const uint32_t target = CurrentTargetId();
  // The test is on the target object, not on the id as in SendTradeRequest. Without a target the
  // offer is neither logged nor sent.
  if (m_Data.m_pTarget == nullptr) return 0;
  SendLog(format, target);
  Payload p;
  p.w.U32(OwnId());
  p.w.U32(target);
  p.w.Zeros(8);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendPartyOffer() { return SendOffer(0xE000, "CLIENT:: Sent offer to join party, TARGET=%u\n"); }
int CHXO_GameProtocol::SendLeaveParty() { return SendEmpty(0xE003, kClassDefault, "CLIENT:: Sent request to leave party\n"); }
int CHXO_GameProtocol::SendBrotherhoodOffer() {
  return SendOffer(0xE004, "CLIENT:: Sent offer to join brotherhood, TARGET=%u\n");
}
int CHXO_GameProtocol::SendLeaveBrotherhood() {
  return SendEmpty(0xE007, kClassDefault, "CLIENT:: Sent request to leave brotherhood\n");
}

int CHXO_GameProtocol::SendKickBrother(uint32_t charId, uint8_t type) {
  SendLog("CLIENT:: Sending kick brother, ID=%u TYPE=%u\n", charId, type);
  Payload p;
  p.w.U32(charId);
  p.w.U8(type);
  p.w.Zeros(3);
  return Send(msgid::kKickBrother, &p, kClassDefault);
}

// Common form of the clan invite, unban and stepdown requests. The format must take type and then
// data, in that order. Three zero bytes after type put data at offset 4.
int CHXO_GameProtocol::SendClanCommand(uint16_t id, uint8_t type, uint32_t data, const char* format) {
  SendLog(format, type, data);
  Payload p;
  p.w.U8(type);
  p.w.Zeros(3);
  p.w.U32(data);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendClanInvite(uint8_t type, uint32_t data) {
  return SendClanCommand(msgid::kClanInvite, type, data, "CLIENT:: Sent clan invite, TYPE=%u DATA=%u\n");
}
int CHXO_GameProtocol::SendClanUnban(uint8_t type, uint32_t data) {
  return SendClanCommand(0xE013, type, data, "CLIENT:: Sent clan unban, TYPE=%u DATA=%u\n");
}
int CHXO_GameProtocol::SendClanStepdown(uint8_t type, uint32_t data) {
  return SendClanCommand(0xE019, type, data, "CLIENT:: Sent clan stepdown, TYPE=%u DATA=%u\n");
}

// Like SendClanCommand, but rank takes the first filler byte, so two zeros are enough to keep data
// at offset 4. The format must take type, rank and data in this order.
int CHXO_GameProtocol::SendSetRank(uint16_t id, uint8_t type, uint8_t rank, uint32_t data, const char* format) {
  SendLog(format, type, rank, data);
  Payload p;
  p.w.U8(type);
  p.w.U8(rank);
  p.w.Zeros(2);
  p.w.U32(data);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendClanSetRank(uint8_t type, uint8_t rank, uint32_t data) {
  return SendSetRank(0xE01A, type, rank, data, "CLIENT:: Sent clan set rank, TYPE=%u RANK=%u DATA=%u\n");
}

int CHXO_GameProtocol::SendLeaveClan() { return SendEmpty(0xE00B, kClassDefault, "CLIENT:: Sent request to leave clan\n"); }
int CHXO_GameProtocol::SendClanRatingRequest() {
  return SendEmpty(0xE049, kClassDefault, "CLIENT:: Sent request for clan rating\n");
}

int CHXO_GameProtocol::SendCreateGuild(const char16_t* name, uint32_t length) {
  // The name is cut to 20 units, while the log shows the caller's length. A length of 25 is logged
  // as 25 and sends the first 20 units.
  const uint32_t units = length > 20 ? 20 : length;
  SendLog("CLIENT:: Sending request to create guild, LEN=%u\n", length);
  Payload p;
  // No length is sent with the name; a shorter one is followed by zeros up to 20 units.
  WriteUnits(p.w, name, units, 20);
  return Send(0xE027, &p, kClassDefault);
}
