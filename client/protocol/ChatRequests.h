// The game protocol behind the slash commands' request seam: each request goes to its sender.
#pragma once

#include "client/seams/ChatRequests.h"

// A declaration is enough for the reference below, and including GameProtocol.h instead would make
// a circle: that header includes this one, because the protocol holds a CHXO_ProtocolChatRequests
// by value and needs its full type.
class CHXO_GameProtocol;

// An adapter with no state of its own beyond a reference to the protocol. The protocol builds one
// as its member m_ChatRequests and hands it out as the interface from ChatRequests(), so callers
// can depend on the seam alone. Each override must match the seam's signature exactly, or the
// compiler rejects it.
class CHXO_ProtocolChatRequests final : public IHXO_ChatRequests {
 public:
  // Only binds the reference and must not call through it: the protocol passes *this while it is
  // still being constructed, before its later member m_PendingObjects exists.
  explicit CHXO_ProtocolChatRequests(CHXO_GameProtocol& protocol) : m_Protocol(protocol) {}
  int SendChat(const char16_t* text, int32_t length, uint32_t type, uint32_t param1, uint32_t param2) override;
  int SendMail(uint32_t recipientHash, const char16_t* text, int32_t length) override;
  int SendMailRequest(uint32_t remaining) override;
  int SendMOTDListRequest() override;
  int SendMOTDListRequestNew() override;
  int SendIgnoreChat(uint32_t nameHash) override;
  int SendModifyFriend(uint32_t nameHash) override;
  int SendWhois(uint32_t nameHash) override;
  int SendSturcRequest() override;
  int SendBindSceneInfoRequest() override;
  int SendLeaveScene() override;
  int SendAssist() override;
  int SendClanOfficerListRequest(uint16_t index, uint32_t newList) override;
  int SendGuildOfficerListRequest(uint16_t index, uint32_t newList) override;
  int SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) override;
  int SendGuildAllyListRequest(uint16_t index, uint32_t newList) override;
  int SendPKListRequest() override;
  int SendLeaveGuild() override;
  int SendAdminPurge() override;
  int SendAdminKill() override;
  int SendAdminRemove() override;
  int SendAdminGetFlags() override;
  int SendAdminServerSpawnInfo() override;
  int SendAdminKick(uint32_t id, uint8_t type, uint16_t time) override;
  int SendAdminVisible(uint8_t flag) override;
  int SendAdminCombatFlag(uint8_t flag) override;
  int SendAdminItem(uint32_t id, uint32_t quantity, uint8_t location, uint8_t flag, uint32_t radius) override;
  int SendAdminXP(int32_t value, uint8_t type, uint32_t radius) override;
  int SendAdminSpawn(uint32_t id, float x, float y, float z, uint16_t value, uint8_t count, uint32_t tag) override;
  int SendAdminNPCCommand(uint8_t type, uint32_t param1, uint32_t param2) override;
  int SendAdminGoto(uint32_t id, uint8_t type) override;
  int SendAdminBring(uint32_t id, uint8_t type) override;
  int SendAdminRes(uint32_t id, uint8_t type) override;
  int SendAdminSpawnStat(uint32_t id, uint8_t stat, uint32_t v1, uint32_t v2, uint32_t v3) override;
  int SendAdminGetSpawnPoints(float x, float y, float z) override;
  int SendAdminClone(uint32_t id, float x, float y, float z) override;
  int SendAdminSetHP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) override;
  int SendAdminSetCP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) override;
  int SendAdminCheckInv(uint32_t id, uint8_t minimum, uint8_t maximum) override;
  int SendAdminDelInv(uint32_t id, uint8_t type, uint32_t data) override;
  int SendAdminGenData(uint16_t id, uint32_t p1, uint32_t p2, uint32_t p3) override;
  int SendAdminScene(uint16_t scene, uint32_t targetFlag) override;
  int SendAdminWarList(uint16_t id) override;
  int SendAdminTap(uint8_t type, uint32_t id) override;
  int SendAdminMute(uint32_t id, uint32_t radius, uint8_t flag, uint32_t value) override;
  int SendAdminFindPlayer(uint32_t nameHash) override;
  int SendAdminFindNPC(uint32_t id, uint32_t type) override;
  int SendAdminSceneParty(uint32_t id, uint16_t scene, uint8_t type, uint8_t team) override;
  int SendAdminGroupScene(uint32_t scene, uint32_t radius, uint32_t flags) override;
 private:
  // Not owned. The protocol must outlive this object, which holds when it is the protocol's own
  // member. A reference cannot be pointed elsewhere, so the object cannot be assigned, and a copy
  // would talk to the same protocol as the first.
  CHXO_GameProtocol& m_Protocol;
};
