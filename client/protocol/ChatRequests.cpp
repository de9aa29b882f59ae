/*
 * Hands each call made through IHXO_ChatRequests to the method of the same name on the
 * CHXO_GameProtocol the object was built with, and returns that method's int unchanged. Arguments
 * keep their order and types and are neither checked nor stored on the way, so limits and refusals
 * belong to the protocol. The bodies sit here rather than in the class because the calls need the
 * full protocol type, which the class's own header only declares. A request added to the seam
 * needs a declaration there, a forwarder here and a sender in the protocol.
 */
#include "client/protocol/ChatRequests.h"

#include "client/protocol/GameProtocol.h"

// The text goes down as pointer and length with nothing copied here, so the caller's buffer must
// stay valid until the call returns.
int CHXO_ProtocolChatRequests::SendChat(const char16_t* text, int32_t length, uint32_t type, uint32_t param1, uint32_t param2) { return m_Protocol.SendChat(text, length, type, param1, param2); }
int CHXO_ProtocolChatRequests::SendMail(uint32_t recipientHash, const char16_t* text, int32_t length) { return m_Protocol.SendMail(recipientHash, text, length); }
int CHXO_ProtocolChatRequests::SendMailRequest(uint32_t remaining) { return m_Protocol.SendMailRequest(remaining); }
int CHXO_ProtocolChatRequests::SendMOTDListRequest() { return m_Protocol.SendMOTDListRequest(); }
int CHXO_ProtocolChatRequests::SendMOTDListRequestNew() { return m_Protocol.SendMOTDListRequestNew(); }
// No hashing happens in this layer: the caller passes the finished hash, here as in
// SendModifyFriend, SendWhois and SendAdminFindPlayer.
int CHXO_ProtocolChatRequests::SendIgnoreChat(uint32_t nameHash) { return m_Protocol.SendIgnoreChat(nameHash); }
int CHXO_ProtocolChatRequests::SendModifyFriend(uint32_t nameHash) { return m_Protocol.SendModifyFriend(nameHash); }
int CHXO_ProtocolChatRequests::SendWhois(uint32_t nameHash) { return m_Protocol.SendWhois(nameHash); }
int CHXO_ProtocolChatRequests::SendSturcRequest() { return m_Protocol.SendSturcRequest(); }
int CHXO_ProtocolChatRequests::SendBindSceneInfoRequest() { return m_Protocol.SendBindSceneInfoRequest(); }
int CHXO_ProtocolChatRequests::SendLeaveScene() { return m_Protocol.SendLeaveScene(); }
int CHXO_ProtocolChatRequests::SendAssist() { return m_Protocol.SendAssist(); }
int CHXO_ProtocolChatRequests::SendClanOfficerListRequest(uint16_t index, uint32_t newList) { return m_Protocol.SendClanOfficerListRequest(index, newList); }
int CHXO_ProtocolChatRequests::SendGuildOfficerListRequest(uint16_t index, uint32_t newList) { return m_Protocol.SendGuildOfficerListRequest(index, newList); }
// The hall comes first, ahead of the index and newList pair the other list requests begin with.
// The index has 16 bits, so a wider caller value of 65536 would arrive as 0.
int CHXO_ProtocolChatRequests::SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) { return m_Protocol.SendHallMemberListRequest(hallId, index, newList); }
// The protocol's method of this name also overrides one in its own interface, so a change to that
// sender affects callers on both routes.
int CHXO_ProtocolChatRequests::SendGuildAllyListRequest(uint16_t index, uint32_t newList) { return m_Protocol.SendGuildAllyListRequest(index, newList); }
int CHXO_ProtocolChatRequests::SendPKListRequest() { return m_Protocol.SendPKListRequest(); }
int CHXO_ProtocolChatRequests::SendLeaveGuild() { return m_Protocol.SendLeaveGuild(); }
int CHXO_ProtocolChatRequests::SendAdminPurge() { return m_Protocol.SendAdminPurge(); }
int CHXO_ProtocolChatRequests::SendAdminKill() { return m_Protocol.SendAdminKill(); }
int CHXO_ProtocolChatRequests::SendAdminRemove() { return m_Protocol.SendAdminRemove(); }
int CHXO_ProtocolChatRequests::SendAdminGetFlags() { return m_Protocol.SendAdminGetFlags(); }
int CHXO_ProtocolChatRequests::SendAdminServerSpawnInfo() { return m_Protocol.SendAdminServerSpawnInfo(); }
int CHXO_ProtocolChatRequests::SendAdminKick(uint32_t id, uint8_t type, uint16_t time) { return m_Protocol.SendAdminKick(id, type, time); }
int CHXO_ProtocolChatRequests::SendAdminVisible(uint8_t flag) { return m_Protocol.SendAdminVisible(flag); }
int CHXO_ProtocolChatRequests::SendAdminCombatFlag(uint8_t flag) { return m_Protocol.SendAdminCombatFlag(flag); }
int CHXO_ProtocolChatRequests::SendAdminItem(uint32_t id, uint32_t quantity, uint8_t location, uint8_t flag, uint32_t radius) { return m_Protocol.SendAdminItem(id, quantity, location, flag, radius); }
int CHXO_ProtocolChatRequests::SendAdminXP(int32_t value, uint8_t type, uint32_t radius) { return m_Protocol.SendAdminXP(value, type, radius); }
// The caller's arguments are narrowed before this body runs, value to 16 bits and count to 8: a
// count of 300 arrives as 44.
int CHXO_ProtocolChatRequests::SendAdminSpawn(uint32_t id, float x, float y, float z, uint16_t value, uint8_t count, uint32_t tag) { return m_Protocol.SendAdminSpawn(id, x, y, z, value, count, tag); }
int CHXO_ProtocolChatRequests::SendAdminNPCCommand(uint8_t type, uint32_t param1, uint32_t param2) { return m_Protocol.SendAdminNPCCommand(type, param1, param2); }
int CHXO_ProtocolChatRequests::SendAdminGoto(uint32_t id, uint8_t type) { return m_Protocol.SendAdminGoto(id, type); }
int CHXO_ProtocolChatRequests::SendAdminBring(uint32_t id, uint8_t type) { return m_Protocol.SendAdminBring(id, type); }
int CHXO_ProtocolChatRequests::SendAdminRes(uint32_t id, uint8_t type) { return m_Protocol.SendAdminRes(id, type); }
int CHXO_ProtocolChatRequests::SendAdminSpawnStat(uint32_t id, uint8_t stat, uint32_t v1, uint32_t v2, uint32_t v3) { return m_Protocol.SendAdminSpawnStat(id, stat, v1, v2, v3); }
int CHXO_ProtocolChatRequests::SendAdminGetSpawnPoints(float x, float y, float z) { return m_Protocol.SendAdminGetSpawnPoints(x, y, z); }
int CHXO_ProtocolChatRequests::SendAdminClone(uint32_t id, float x, float y, float z) { return m_Protocol.SendAdminClone(id, x, y, z); }
// percent and absolute are neighbours of one type, so swapping them still compiles; SendAdminSetCP
// has the same layout.
int CHXO_ProtocolChatRequests::SendAdminSetHP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) { return m_Protocol.SendAdminSetHP(id, value, percent, absolute, radius); }
int CHXO_ProtocolChatRequests::SendAdminSetCP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) { return m_Protocol.SendAdminSetCP(id, value, percent, absolute, radius); }
int CHXO_ProtocolChatRequests::SendAdminCheckInv(uint32_t id, uint8_t minimum, uint8_t maximum) { return m_Protocol.SendAdminCheckInv(id, minimum, maximum); }
int CHXO_ProtocolChatRequests::SendAdminDelInv(uint32_t id, uint8_t type, uint32_t data) { return m_Protocol.SendAdminDelInv(id, type, data); }
// The id is checked in the protocol, which takes 0x8A22 to 0x8A26, so a command with a new id must
// be admitted there and not here.
int CHXO_ProtocolChatRequests::SendAdminGenData(uint16_t id, uint32_t p1, uint32_t p2, uint32_t p3) { return m_Protocol.SendAdminGenData(id, p1, p2, p3); }
int CHXO_ProtocolChatRequests::SendAdminScene(uint16_t scene, uint32_t targetFlag) { return m_Protocol.SendAdminScene(scene, targetFlag); }
int CHXO_ProtocolChatRequests::SendAdminWarList(uint16_t id) { return m_Protocol.SendAdminWarList(id); }
// type leads here, the reverse of SendAdminKick and SendAdminGoto. Swapped arguments would still
// convert: an id of 500 passed as type becomes 244.
int CHXO_ProtocolChatRequests::SendAdminTap(uint8_t type, uint32_t id) { return m_Protocol.SendAdminTap(type, id); }
int CHXO_ProtocolChatRequests::SendAdminMute(uint32_t id, uint32_t radius, uint8_t flag, uint32_t value) { return m_Protocol.SendAdminMute(id, radius, flag, value); }
int CHXO_ProtocolChatRequests::SendAdminFindPlayer(uint32_t nameHash) { return m_Protocol.SendAdminFindPlayer(nameHash); }
int CHXO_ProtocolChatRequests::SendAdminFindNPC(uint32_t id, uint32_t type) { return m_Protocol.SendAdminFindNPC(id, type); }
int CHXO_ProtocolChatRequests::SendAdminSceneParty(uint32_t id, uint16_t scene, uint8_t type, uint8_t team) { return m_Protocol.SendAdminSceneParty(id, scene, type, team); }
// scene has 32 bits here but 16 in SendAdminScene and SendAdminSceneParty: 70000 stays whole here
// and would become 4464 there.
int CHXO_ProtocolChatRequests::SendAdminGroupScene(uint32_t scene, uint32_t radius, uint32_t flags) { return m_Protocol.SendAdminGroupScene(scene, radius, flags); }
