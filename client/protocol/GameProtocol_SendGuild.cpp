// Guild, hall and guild-list requests and the list windows they open.
#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"

// After a list request: a new list empties the entries and hides the clan windows; the request's
// window is shown. The member and officer lists take their kind at once.
void CHXO_GameProtocol::ShowClanList(uint32_t newList, int32_t kind, ClanWindow window) {
  // The list requests call this after sending. With newList 0 the entries, the kind and the other
  // windows stay as they are, and the requested window is merely shown, so rows already received
  // are kept.
  if (newList != 0) {
    m_Data.ClearListWindowEntries();
    // A negative kind leaves the stored one alone. The hall list and the guild and ally list pass
    // -1 for this reason.
    if (kind >= 0) m_Data.m_nListKind = kind;
    m_Host.HideClanWindows();
  }
  // The window is shown last, because the call above hides the clan windows and would otherwise
  // hide this one as well.
  m_Host.ShowClanWindow(window);
}

// For lists that belong to one hall or guild. The format must take the owner and the index in that
// order. Two zero bytes after the 16-bit index fill the payload up to 8 bytes.
int CHXO_GameProtocol::SendOwnerListRequest(uint16_t id, uint32_t owner, uint16_t index, const char* format) {
  SendLog(format, owner, index);
  Payload p;
  p.w.U32(owner);
  p.w.U16(index);
  p.w.Zeros(2);
  return Send(id, &p, kClassDefault);
}

// The window is opened whether or not the send succeeded. Callers learn the outcome only from the
// returned result, as with the other list requests here.
int CHXO_GameProtocol::SendHallListRequest(uint16_t index, uint32_t newList) {
  const int result = SendIndex(0xC06D, index, "CLIENT:: Sent request clan hall list, IDX=%u\n");
  ShowClanList(newList, -1, ClanWindow::kHallList);
  return result;
}

int CHXO_GameProtocol::SendGuildAllyListRequest(uint16_t index, uint32_t newList) {
  const int result = SendIndex(0xC06B, index, "CLIENT:: Sent request guild/ally list, IDX=%u\n");
  ShowClanList(newList, -1, ClanWindow::kGuildAllies);
  return result;
}

int CHXO_GameProtocol::SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) {
  const int result =
      SendOwnerListRequest(0xC06C, hallId, index, "CLIENT:: Sent request clan hall member list, ID=%u IDX=%u\n");
  // Kind 9 marks the shared list as hall members. It is stored only for a new list, so a request
  // with newList 0 relies on the kind set by an earlier one.
  ShowClanList(newList, 9, ClanWindow::kHallMembers);
  return result;
}

int CHXO_GameProtocol::SendGuildMemberListRequest(uint32_t guildId, uint16_t index, uint32_t newList) {
  const int result =
      SendOwnerListRequest(0xC05A, guildId, index, "CLIENT:: Sent request guild member list, ID=%u IDX=%u\n");
  // Guild members use kind 13 and hall members kind 9. Both fill the same entries, so the kind
  // tells which of the two the list now holds.
  ShowClanList(newList, 13, ClanWindow::kGuildMembers);
  return result;
}

int CHXO_GameProtocol::SendClanOfficerListRequest(uint16_t index, uint32_t newList) {
  const int result = SendIndex(0xC05C, index, "CLIENT:: Sent request clan officer list, IDX=%u\n");
  // The officer lists need no owner id, so they go through SendIndex with a payload of just the
  // 16-bit index. Clan officers are kind 10 and guild officers kind 14.
  ShowClanList(newList, 10, ClanWindow::kClanOfficers);
  return result;
}

int CHXO_GameProtocol::SendGuildOfficerListRequest(uint16_t index, uint32_t newList) {
  const int result = SendIndex(0xC06E, index, "CLIENT:: Sent request guild officer list, IDX=%u\n");
  ShowClanList(newList, 14, ClanWindow::kGuildOfficers);
  return result;
}

// The type and data go unchanged to SendClanCommand, which the stepdown and ally requests use too;
// only the message id and log text differ.
int CHXO_GameProtocol::SendGuildInvite(uint8_t type, uint32_t data) {
  return SendClanCommand(msgid::kGuildInvite, type, data, "CLIENT:: Sent guild invite, TYPE=%u DATA=%u\n");
}
// Takes SendSetRank and not SendClanCommand because it has a rank to pass besides the type and
// data.
int CHXO_GameProtocol::SendGuildSetRank(uint8_t type, uint8_t rank, uint32_t data) {
  return SendSetRank(0xE047, type, rank, data, "CLIENT:: Sent guild set rank, TYPE=%u RANK=%u DATA=%u\n");
}
int CHXO_GameProtocol::SendGuildStepdown(uint8_t type, uint32_t data) {
  return SendClanCommand(0xE046, type, data, "CLIENT:: Sent guild stepdown, TYPE=%u DATA=%u\n");
}
int CHXO_GameProtocol::SendGuildAlly(uint8_t type, uint32_t data) {
  return SendClanCommand(msgid::kGuildAlly, type, data, "CLIENT:: Sent guild ally, TYPE=%u DATA=%u\n");
}
// Carries no payload, so the message names neither the guild nor the character. The same holds for
// the three requests that follow.
int CHXO_GameProtocol::SendLeaveGuild() {
  return SendEmpty(0xE045, kClassDefault, "CLIENT:: Sent request to leave guild\n");
}
int CHXO_GameProtocol::SendBreakAllegiance() {
  return SendEmpty(0xE048, kClassDefault, "CLIENT:: Sent request to break allegience\n");
}
int CHXO_GameProtocol::SendGuildInfoRequest() {
  return SendEmpty(0xC06F, kClassDefault, "CLIENT:: Sent request for guild info\n");
}
int CHXO_GameProtocol::SendPKListRequest() { return SendEmpty(0xC070, kClassDefault, "CLIENT:: Sent request for PK list\n"); }
