// The requests the slash commands send besides the game's item and menu requests: chat, mail,
// social lists, the guild and clan lists, and the administrator commands. The game protocol
// implements them (client/protocol/ChatRequests.h); tests record the calls. Main thread only.
#pragma once

#include <cstdint>

// Declares the outgoing requests as pure virtual calls, so the slash-command code depends on this
// interface and not on a particular sender. It holds no state: what a request needs arrives in its
// arguments, and every send hands an int back to the caller. Players looked up by name, as in
// mail, friend, ignore and whois requests, are passed as a 32-bit hash, which the caller must
// compute first.
class IHXO_ChatRequests {
 public:
  virtual ~IHXO_ChatRequests() = default;
  // `type` is a channel bit, not a channel number: by kChatChannels, a line on channel 2 goes out
  // with 32.
  virtual int SendChat(const char16_t* text, int32_t length, uint32_t type, uint32_t param1, uint32_t param2) = 0;
  virtual int SendMail(uint32_t recipientHash, const char16_t* text, int32_t length) = 0;
  virtual int SendMailRequest(uint32_t remaining) = 0;
  virtual int SendMOTDListRequest() = 0;
  virtual int SendMOTDListRequestNew() = 0;
  virtual int SendIgnoreChat(uint32_t nameHash) = 0;
  virtual int SendModifyFriend(uint32_t nameHash) = 0;
  virtual int SendWhois(uint32_t nameHash) = 0;
  virtual int SendSturcRequest() = 0;
  virtual int SendBindSceneInfoRequest() = 0;
  virtual int SendLeaveScene() = 0;
  virtual int SendAssist() = 0;
  // `index` has 16 bits here and in the three list requests below that take one, so 65536 would
  // arrive as 0.
  virtual int SendClanOfficerListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendGuildOfficerListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) = 0;
  virtual int SendGuildAllyListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendPKListRequest() = 0;
  virtual int SendLeaveGuild() = 0;
  virtual int SendAdminPurge() = 0;
  virtual int SendAdminKill() = 0;
  virtual int SendAdminRemove() = 0;
  virtual int SendAdminGetFlags() = 0;
  virtual int SendAdminServerSpawnInfo() = 0;
  // Narrow parameters wrap silently on conversion: a `time` of 70000 arrives as 4464, so limit
  // typed numbers before the call.
  virtual int SendAdminKick(uint32_t id, uint8_t type, uint16_t time) = 0;
  virtual int SendAdminVisible(uint8_t flag) = 0;
  virtual int SendAdminCombatFlag(uint8_t flag) = 0;
  // Neighbouring integer arguments convert into each other, so a swapped pair still compiles;
  // check the order at each call.
  virtual int SendAdminItem(uint32_t id, uint32_t quantity, uint8_t location, uint8_t flag, uint32_t radius) = 0;
  virtual int SendAdminXP(int32_t value, uint8_t type, uint32_t radius) = 0;
  virtual int SendAdminSpawn(uint32_t id, float x, float y, float z, uint16_t value, uint8_t count, uint32_t tag) = 0;
  virtual int SendAdminNPCCommand(uint8_t type, uint32_t param1, uint32_t param2) = 0;
  virtual int SendAdminGoto(uint32_t id, uint8_t type) = 0;
  virtual int SendAdminBring(uint32_t id, uint8_t type) = 0;
  virtual int SendAdminRes(uint32_t id, uint8_t type) = 0;
  virtual int SendAdminSpawnStat(uint32_t id, uint8_t stat, uint32_t v1, uint32_t v2, uint32_t v3) = 0;
  virtual int SendAdminGetSpawnPoints(float x, float y, float z) = 0;
  virtual int SendAdminClone(uint32_t id, float x, float y, float z) = 0;
  // `value` is signed, so a negative amount reaches the implementation intact; `percent` and
  // `absolute` are separate arguments, and the signature does not exclude setting both.
  virtual int SendAdminSetHP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) = 0;
  virtual int SendAdminSetCP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) = 0;
  virtual int SendAdminCheckInv(uint32_t id, uint8_t minimum, uint8_t maximum) = 0;
  virtual int SendAdminDelInv(uint32_t id, uint8_t type, uint32_t data) = 0;
  virtual int SendAdminGenData(uint16_t id, uint32_t p1, uint32_t p2, uint32_t p3) = 0;
  virtual int SendAdminScene(uint16_t scene, uint32_t targetFlag) = 0;
  virtual int SendAdminWarList(uint16_t id) = 0;
  virtual int SendAdminTap(uint8_t type, uint32_t id) = 0;
  virtual int SendAdminMute(uint32_t id, uint32_t radius, uint8_t flag, uint32_t value) = 0;
  virtual int SendAdminFindPlayer(uint32_t nameHash) = 0;
  virtual int SendAdminFindNPC(uint32_t id, uint32_t type) = 0;
  virtual int SendAdminSceneParty(uint32_t id, uint16_t scene, uint8_t type, uint8_t team) = 0;
  // `scene` is 32 bits wide here but 16 in SendAdminScene and SendAdminSceneParty, so a number
  // that fits this call may be cut in those.
  virtual int SendAdminGroupScene(uint32_t scene, uint32_t radius, uint32_t flags) = 0;
};
