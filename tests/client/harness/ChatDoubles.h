// A recording double of the slash commands' requests and a protocol double that hands it out.
#pragma once

#include <initializer_list>
#include <string>

#include "client/seams/ChatRequests.h"
#include "tests/client/harness/PanelDoubles.h"
#include "tests/client/harness/Harness.h"

namespace hx::test {

// Turns each request into one line of text, the method's name followed by its arguments in
// parameter order, and keeps the lines in the inherited call log. All requests go through the one
// private helper, so they share the same format and the same return value. ChatRecordingProtocol
// below owns such a recorder and hands it out through ChatRequests(), so a test can run a slash
// command and compare the resulting lines.
class RecordingChatRequests final : public IHXO_ChatRequests, public CallLog {
 public:
  // Drops the fraction towards zero, so 12.9 gives "12" and -3.5 gives "-3". Expected lines stay
  // short, but two positions that differ by less than one can look the same in the log. The value
  // must fit a 64-bit integer, as the cast is undefined otherwise.
  static std::string F(float v) { return std::to_string(static_cast<int64_t>(v)); }

  // The length only tells Quote how much text to take; it is not logged as a number of its own.
  // The line holds the quoted text and then the type and both parameters.
  int SendChat(const char16_t* text, int32_t length, uint32_t type, uint32_t param1, uint32_t param2) override { return R("SendChat", {Quote(text, length), std::to_string(type), std::to_string(param1), std::to_string(param2)}); }
  // The hash comes before the text here, following the parameter order.
  int SendMail(uint32_t recipientHash, const char16_t* text, int32_t length) override { return R("SendMail", {std::to_string(recipientHash), Quote(text, length)}); }
  int SendMailRequest(uint32_t remaining) override { return R("SendMailRequest", {std::to_string(remaining)}); }
  int SendMOTDListRequest() override { return R("SendMOTDListRequest", {}); }
  // Differs from the request above by name alone, so a test that expects one of them fails when
  // the other was sent.
  int SendMOTDListRequestNew() override { return R("SendMOTDListRequestNew", {}); }
  int SendIgnoreChat(uint32_t nameHash) override { return R("SendIgnoreChat", {std::to_string(nameHash)}); }
  int SendModifyFriend(uint32_t nameHash) override { return R("SendModifyFriend", {std::to_string(nameHash)}); }
  int SendWhois(uint32_t nameHash) override { return R("SendWhois", {std::to_string(nameHash)}); }
  int SendSturcRequest() override { return R("SendSturcRequest", {}); }
  int SendBindSceneInfoRequest() override { return R("SendBindSceneInfoRequest", {}); }
  int SendLeaveScene() override { return R("SendLeaveScene", {}); }
  int SendAssist() override { return R("SendAssist", {}); }
  // The 16-bit index and the flag are both logged, so a request for a further part of a list can
  // be told from one that starts a new list.
  int SendClanOfficerListRequest(uint16_t index, uint32_t newList) override { return R("SendClanOfficerListRequest", {std::to_string(index), std::to_string(newList)}); }
  int SendGuildOfficerListRequest(uint16_t index, uint32_t newList) override { return R("SendGuildOfficerListRequest", {std::to_string(index), std::to_string(newList)}); }
  int SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) override { return R("SendHallMemberListRequest", {std::to_string(hallId), std::to_string(index), std::to_string(newList)}); }
  int SendGuildAllyListRequest(uint16_t index, uint32_t newList) override { return R("SendGuildAllyListRequest", {std::to_string(index), std::to_string(newList)}); }
  int SendPKListRequest() override { return R("SendPKListRequest", {}); }
  int SendLeaveGuild() override { return R("SendLeaveGuild", {}); }
  int SendAdminPurge() override { return R("SendAdminPurge", {}); }
  int SendAdminKill() override { return R("SendAdminKill", {}); }
  int SendAdminRemove() override { return R("SendAdminRemove", {}); }
  int SendAdminGetFlags() override { return R("SendAdminGetFlags", {}); }
  int SendAdminServerSpawnInfo() override { return R("SendAdminServerSpawnInfo", {}); }
  // std::to_string promotes the 8-bit and 16-bit arguments to int, so a type of 1 is logged as "1"
  // and not as a character with that code. The same holds for the small arguments of the other
  // requests.
  int SendAdminKick(uint32_t id, uint8_t type, uint16_t time) override { return R("SendAdminKick", {std::to_string(id), std::to_string(type), std::to_string(time)}); }
  int SendAdminVisible(uint8_t flag) override { return R("SendAdminVisible", {std::to_string(flag)}); }
  int SendAdminCombatFlag(uint8_t flag) override { return R("SendAdminCombatFlag", {std::to_string(flag)}); }
  int SendAdminItem(uint32_t id, uint32_t quantity, uint8_t location, uint8_t flag, uint32_t radius) override { return R("SendAdminItem", {std::to_string(id), std::to_string(quantity), std::to_string(location), std::to_string(flag), std::to_string(radius)}); }
  // The value is signed and keeps its minus sign: -5 with type 1 and radius 0 gives "SendAdminXP
  // -5 1 0".
  int SendAdminXP(int32_t value, uint8_t type, uint32_t radius) override { return R("SendAdminXP", {std::to_string(value), std::to_string(type), std::to_string(radius)}); }
  // The position goes through F while the other values are logged in full: id 12 at (1.9, 2, -3.5)
  // with value 4, count 5 and tag 6 gives "SendAdminSpawn 12 1 2 -3 4 5 6".
  int SendAdminSpawn(uint32_t id, float x, float y, float z, uint16_t value, uint8_t count, uint32_t tag) override { return R("SendAdminSpawn", {std::to_string(id), F(x), F(y), F(z), std::to_string(value), std::to_string(count), std::to_string(tag)}); }
  int SendAdminNPCCommand(uint8_t type, uint32_t param1, uint32_t param2) override { return R("SendAdminNPCCommand", {std::to_string(type), std::to_string(param1), std::to_string(param2)}); }
  int SendAdminGoto(uint32_t id, uint8_t type) override { return R("SendAdminGoto", {std::to_string(id), std::to_string(type)}); }
  int SendAdminBring(uint32_t id, uint8_t type) override { return R("SendAdminBring", {std::to_string(id), std::to_string(type)}); }
  int SendAdminRes(uint32_t id, uint8_t type) override { return R("SendAdminRes", {std::to_string(id), std::to_string(type)}); }
  int SendAdminSpawnStat(uint32_t id, uint8_t stat, uint32_t v1, uint32_t v2, uint32_t v3) override { return R("SendAdminSpawnStat", {std::to_string(id), std::to_string(stat), std::to_string(v1), std::to_string(v2), std::to_string(v3)}); }
  int SendAdminGetSpawnPoints(float x, float y, float z) override { return R("SendAdminGetSpawnPoints", {F(x), F(y), F(z)}); }
  int SendAdminClone(uint32_t id, float x, float y, float z) override { return R("SendAdminClone", {std::to_string(id), F(x), F(y), F(z)}); }
  // Percent and absolute are logged as two separate numbers, in that order, before the radius; a
  // swap of the two shows in the line.
  int SendAdminSetHP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) override { return R("SendAdminSetHP", {std::to_string(id), std::to_string(value), std::to_string(percent), std::to_string(absolute), std::to_string(radius)}); }
  int SendAdminSetCP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius) override { return R("SendAdminSetCP", {std::to_string(id), std::to_string(value), std::to_string(percent), std::to_string(absolute), std::to_string(radius)}); }
  int SendAdminCheckInv(uint32_t id, uint8_t minimum, uint8_t maximum) override { return R("SendAdminCheckInv", {std::to_string(id), std::to_string(minimum), std::to_string(maximum)}); }
  int SendAdminDelInv(uint32_t id, uint8_t type, uint32_t data) override { return R("SendAdminDelInv", {std::to_string(id), std::to_string(type), std::to_string(data)}); }
  int SendAdminGenData(uint16_t id, uint32_t p1, uint32_t p2, uint32_t p3) override { return R("SendAdminGenData", {std::to_string(id), std::to_string(p1), std::to_string(p2), std::to_string(p3)}); }
  int SendAdminScene(uint16_t scene, uint32_t targetFlag) override { return R("SendAdminScene", {std::to_string(scene), std::to_string(targetFlag)}); }
  int SendAdminWarList(uint16_t id) override { return R("SendAdminWarList", {std::to_string(id)}); }
  // The type comes first and the id second, the reverse of SendAdminGoto, SendAdminBring and
  // SendAdminRes, so expected lines can't be copied between them.
  int SendAdminTap(uint8_t type, uint32_t id) override { return R("SendAdminTap", {std::to_string(type), std::to_string(id)}); }
  int SendAdminMute(uint32_t id, uint32_t radius, uint8_t flag, uint32_t value) override { return R("SendAdminMute", {std::to_string(id), std::to_string(radius), std::to_string(flag), std::to_string(value)}); }
  int SendAdminFindPlayer(uint32_t nameHash) override { return R("SendAdminFindPlayer", {std::to_string(nameHash)}); }
  int SendAdminFindNPC(uint32_t id, uint32_t type) override { return R("SendAdminFindNPC", {std::to_string(id), std::to_string(type)}); }
  int SendAdminSceneParty(uint32_t id, uint16_t scene, uint8_t type, uint8_t team) override { return R("SendAdminSceneParty", {std::to_string(id), std::to_string(scene), std::to_string(type), std::to_string(team)}); }
  int SendAdminGroupScene(uint32_t scene, uint32_t radius, uint32_t flags) override { return R("SendAdminGroupScene", {std::to_string(scene), std::to_string(radius), std::to_string(flags)}); }

 private:
  // Builds the line and always returns 0; an answer scripted for a request has no effect, because
  // the log is never asked for one.
  int R(const char* name, std::initializer_list<std::string> values) {
    std::string line = name;
    // The blank goes in front of each value, so a request without arguments is logged as its bare
    // name with no trailing blank.
    for (const std::string& v : values) line += " " + v;
    Record(std::move(line));
    return 0;
  }
};

// The recording protocol with the slash commands' requests recorded apart.
class ChatRecordingProtocol final : public RecordingProtocol {
 public:
  // The pointer refers to the member below and is valid only as long as this protocol object
  // lives.
  IHXO_ChatRequests* ChatRequests() override { return &chat; }
  RecordingChatRequests chat;
};

}  // namespace hx::test
