/*
 * Turns calls made through the IHXO_GameRequests interface into calls on one CHXO_GameProtocol
 * object, held by reference. Apart from two methods, each passes its arguments on unchanged and in
 * the same order to the protocol method of the same name, and hands back the int that method
 * returned. Nothing is checked, stored or translated on the way, so limits on arguments and the
 * meaning of a result are the protocol's. The two exceptions are SendActivatePower, which fills in
 * arguments the interface does not have, and SelectItem, which sends nothing and writes the
 * protocol's selected-item record directly.
 */
#include "client/protocol/GameRequests.h"

#include "client/protocol/GameProtocol.h"

int CHXO_ProtocolRequests::SendWeaponChange(uint32_t weapon, uint8_t location) { return m_Protocol.SendWeaponChange(weapon, location); }
// The item comes first and the target second; both are uint32_t, so swapping them at a call
// compiles without complaint.
int CHXO_ProtocolRequests::SendActivateItem(uint32_t itemId, uint32_t target, uint8_t location) { return m_Protocol.SendActivateItem(itemId, target, location); }
int CHXO_ProtocolRequests::SendClickSlot(uint8_t location, uint8_t flags) { return m_Protocol.SendClickSlot(location, flags); }
int CHXO_ProtocolRequests::SendCloseLoot() { return m_Protocol.SendCloseLoot(); }
int CHXO_ProtocolRequests::SendSidePocketsRequest() { return m_Protocol.SendSidePocketsRequest(); }
int CHXO_ProtocolRequests::SendRepair(uint8_t slot) { return m_Protocol.SendRepair(slot); }
int CHXO_ProtocolRequests::SendTradeRequest() { return m_Protocol.SendTradeRequest(); }
int CHXO_ProtocolRequests::SendAuctionListRequest(uint32_t set) { return m_Protocol.SendAuctionListRequest(set); }
int CHXO_ProtocolRequests::SendChainPowerSlot(uint32_t slot, uint32_t power) { return m_Protocol.SendChainPowerSlot(slot, power); }
// The target comes first here, while SendActivatePower takes it second. All four parameters are
// uint32_t, so the compiler can't catch a call written in the other method's order.
int CHXO_ProtocolRequests::SendActivateChainPower(uint32_t target, uint32_t chainId) { return m_Protocol.SendActivateChainPower(target, chainId); }
int CHXO_ProtocolRequests::SendChainPowersRequest() { return m_Protocol.SendChainPowersRequest(); }
int CHXO_ProtocolRequests::SendCraftMedicine() { return m_Protocol.SendCraftMedicine(); }
int CHXO_ProtocolRequests::SendCraftWeapon() { return m_Protocol.SendCraftWeapon(); }
int CHXO_ProtocolRequests::SendDetectHidden() { return m_Protocol.SendDetectHidden(); }
int CHXO_ProtocolRequests::SendEvaluate(uint32_t entityId) { return m_Protocol.SendEvaluate(entityId); }
int CHXO_ProtocolRequests::SendIdentifySkill() { return m_Protocol.SendIdentifySkill(); }
int CHXO_ProtocolRequests::SendSteal(uint32_t target) { return m_Protocol.SendSteal(target); }
int CHXO_ProtocolRequests::SendResuscitate(uint32_t target) { return m_Protocol.SendResuscitate(target); }
int CHXO_ProtocolRequests::SendStealth() { return m_Protocol.SendStealth(); }
int CHXO_ProtocolRequests::SendSprint() { return m_Protocol.SendSprint(); }
int CHXO_ProtocolRequests::SendCraftJewelry() { return m_Protocol.SendCraftJewelry(); }
int CHXO_ProtocolRequests::SendCraftWearable() { return m_Protocol.SendCraftWearable(); }
int CHXO_ProtocolRequests::SendTaunt(uint32_t target) { return m_Protocol.SendTaunt(target); }
int CHXO_ProtocolRequests::SendGuardSkill(uint32_t charId) { return m_Protocol.SendGuardSkill(charId); }
int CHXO_ProtocolRequests::SendAction(uint32_t actionId) { return m_Protocol.SendAction(actionId); }
int CHXO_ProtocolRequests::SendQuitRequest(uint32_t flag) { return m_Protocol.SendQuitRequest(flag); }
int CHXO_ProtocolRequests::SendNextStanceRequest() { return m_Protocol.SendNextStanceRequest(); }
int CHXO_ProtocolRequests::SendEcho() { return m_Protocol.SendEcho(); }
int CHXO_ProtocolRequests::SendAdminSpawnDetail(uint32_t id) { return m_Protocol.SendAdminSpawnDetail(id); }
int CHXO_ProtocolRequests::SendEmote(uint32_t index) { return m_Protocol.SendEmote(index); }
int CHXO_ProtocolRequests::SendMoveSpeed(uint8_t mode) { return m_Protocol.SendMoveSpeed(mode); }
int CHXO_ProtocolRequests::SendJump(uint32_t moveFlags) { return m_Protocol.SendJump(moveFlags); }
int CHXO_ProtocolRequests::SendAttackMode(uint8_t mode) { return m_Protocol.SendAttackMode(mode); }
int CHXO_ProtocolRequests::SendAttackRequest(uint32_t flag) { return m_Protocol.SendAttackRequest(flag); }
int CHXO_ProtocolRequests::SendUseEntity(uint32_t entityId) { return m_Protocol.SendUseEntity(entityId); }
int CHXO_ProtocolRequests::SendTalk() { return m_Protocol.SendTalk(); }
int CHXO_ProtocolRequests::SendRespawn() { return m_Protocol.SendRespawn(); }
int CHXO_ProtocolRequests::SendTemplateFlag(uint32_t flag) { return m_Protocol.SendTemplateFlag(flag); }
int CHXO_ProtocolRequests::SendDuelChallenge(uint32_t kind) { return m_Protocol.SendDuelChallenge(kind); }
int CHXO_ProtocolRequests::SendTeamChallenge(uint32_t type) { return m_Protocol.SendTeamChallenge(type); }
// The record pointer is handed on as it is, null included; this layer neither reads it nor takes
// ownership.
int CHXO_ProtocolRequests::SendUnknownEntityRequest(uint32_t entityId, uint8_t flag, EntityRecord* record) { return m_Protocol.SendUnknownEntityRequest(entityId, flag, record); }
// The index is 16 bits wide and newList 32. A wider value given as the index is cut before it gets
// here: 65536 arrives as 0 and 65537 as 1.
int CHXO_ProtocolRequests::SendBrotherListRequest(uint16_t index, uint32_t newList) { return m_Protocol.SendBrotherListRequest(index, newList); }
int CHXO_ProtocolRequests::SendIgnoreListRequest(uint16_t index, uint32_t newList) { return m_Protocol.SendIgnoreListRequest(index, newList); }
int CHXO_ProtocolRequests::SendFriendListRequest(uint16_t index, uint32_t newList) { return m_Protocol.SendFriendListRequest(index, newList); }
int CHXO_ProtocolRequests::SendWhoRequest(uint16_t index, uint32_t newList) { return m_Protocol.SendWhoRequest(index, newList); }
// Takes an index but no newList, unlike the list requests just above, so a caller can't pass that
// value on here.
int CHXO_ProtocolRequests::SendPartyFinderRequest(uint16_t index) { return m_Protocol.SendPartyFinderRequest(index); }
int CHXO_ProtocolRequests::SendClanInfoRequest(uint16_t clan) { return m_Protocol.SendClanInfoRequest(clan); }
int CHXO_ProtocolRequests::SendPartyOffer() { return m_Protocol.SendPartyOffer(); }
int CHXO_ProtocolRequests::SendLeaveParty() { return m_Protocol.SendLeaveParty(); }
int CHXO_ProtocolRequests::SendBrotherhoodOffer() { return m_Protocol.SendBrotherhoodOffer(); }
int CHXO_ProtocolRequests::SendLeaveBrotherhood() { return m_Protocol.SendLeaveBrotherhood(); }
// The id comes first and the type second, the reverse of the clan methods below. Both convert
// implicitly, so an id of 300 put in the uint8_t place would arrive as 44 (300 - 256).
int CHXO_ProtocolRequests::SendKickBrother(uint32_t charId, uint8_t type) { return m_Protocol.SendKickBrother(charId, type); }
int CHXO_ProtocolRequests::SendClanInvite(uint8_t type, uint32_t data) { return m_Protocol.SendClanInvite(type, data); }
int CHXO_ProtocolRequests::SendClanUnban(uint8_t type, uint32_t data) { return m_Protocol.SendClanUnban(type, data); }
int CHXO_ProtocolRequests::SendClanStepdown(uint8_t type, uint32_t data) { return m_Protocol.SendClanStepdown(type, data); }
// The rank sits between type and data. Type and rank are both uint8_t, so exchanging them compiles
// and sends each value in the other's place.
int CHXO_ProtocolRequests::SendClanSetRank(uint8_t type, uint8_t rank, uint32_t data) { return m_Protocol.SendClanSetRank(type, rank, data); }
int CHXO_ProtocolRequests::SendLeaveClan() { return m_Protocol.SendLeaveClan(); }
int CHXO_ProtocolRequests::SendClanRatingRequest() { return m_Protocol.SendClanRatingRequest(); }

// The interface offers just a power and a target, while the protocol's method takes seven
// arguments; the remaining three floats and two integers are fixed at zero. SendActivatePower(12,
// 900) thus becomes (12, 900, 0.0f, 0.0f, 0.0f, 0, 0). Code that needs other values there can't
// supply them through this method.
int CHXO_ProtocolRequests::SendActivatePower(uint32_t power, uint32_t target) {
  return m_Protocol.SendActivatePower(power, target, 0.0f, 0.0f, 0.0f, 0, 0);
}

// Replaces the current selection in the protocol object without sending anything, and returns
// nothing to check. The fields are assigned one by one, so whatever the previous selection held in
// these three is lost, and neither the id nor the location is validated.
void CHXO_ProtocolRequests::SelectItem(uint32_t itemId, uint8_t location) {
  m_Protocol.m_SelectedItem.itemId = itemId;
  // Reset along with the id, because the interface has no parameter for it and a value left from
  // the previous selection would otherwise stay with the new item.
  m_Protocol.m_SelectedItem.holdWord = 0;
  m_Protocol.m_SelectedItem.location = location;
}

int CHXO_ProtocolRequests::SendCloseMerchant() { return m_Protocol.SendCloseMerchant(); }
int CHXO_ProtocolRequests::SendHallListRequest(uint16_t index, uint32_t newList) {
  return m_Protocol.SendHallListRequest(index, newList);
}
int CHXO_ProtocolRequests::SendGuildInfoRequest() { return m_Protocol.SendGuildInfoRequest(); }
// The guild id goes before the index and newList pair that the other paged lists start with;
// leaving it out fails to compile, since no parameter has a default.
int CHXO_ProtocolRequests::SendGuildMemberListRequest(uint32_t guildId, uint16_t index, uint32_t newList) {
  return m_Protocol.SendGuildMemberListRequest(guildId, index, newList);
}
int CHXO_ProtocolRequests::SendGuildInvite(uint8_t type, uint32_t data) { return m_Protocol.SendGuildInvite(type, data); }
int CHXO_ProtocolRequests::SendGuildStepdown(uint8_t type, uint32_t data) { return m_Protocol.SendGuildStepdown(type, data); }
int CHXO_ProtocolRequests::SendGuildSetRank(uint8_t type, uint8_t rank, uint32_t data) {
  return m_Protocol.SendGuildSetRank(type, rank, data);
}
int CHXO_ProtocolRequests::SendGuildAlly(uint8_t type, uint32_t data) { return m_Protocol.SendGuildAlly(type, data); }
int CHXO_ProtocolRequests::SendBreakAllegiance() { return m_Protocol.SendBreakAllegiance(); }
// ---- Hall members and the guild/ally list (list paging)
int CHXO_ProtocolRequests::SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) {
  return m_Protocol.SendHallMemberListRequest(hallId, index, newList);
}
// Names no guild or hall, unlike the two member list requests, so the arguments are the paging
// pair alone.
int CHXO_ProtocolRequests::SendGuildAllyListRequest(uint16_t index, uint32_t newList) {
  return m_Protocol.SendGuildAllyListRequest(index, newList);
}
// ---- Tutorial
int CHXO_ProtocolRequests::SendExitTutorial() { return m_Protocol.SendExitTutorial(); }
// Object id and label are both uint32_t; keep this order, as a swap would go unnoticed by the
// compiler.
int CHXO_ProtocolRequests::SendUseObject(uint32_t objectId, uint32_t label) {
  return m_Protocol.SendUseObject(objectId, label);
}

int CHXO_ProtocolRequests::SendGuildNameRequest(uint32_t guildId) { return m_Protocol.SendGuildNameRequest(guildId); }
