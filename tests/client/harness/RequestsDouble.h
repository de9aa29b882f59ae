// A recording double of the game's requests: each call becomes "Name arg ...".
#pragma once

#include <string>

#include "client/seams/GameRequests.h"
#include "tests/client/harness/Harness.h"

namespace hx::test {

// Stands in for the game's outgoing requests and writes one line of text per call, so a test can
// check what would have been asked of the server. A line is the method's name followed by its
// arguments in signature order, in decimal, with single spaces between. Nothing is sent and no
// game state changes, so a test that needs the server's answer must deliver it itself. The int
// methods all return 0, and the lines gather in the CallLog base. RecordingProtocol holds one of
// these and hands it out through Requests().
class RecordingRequests final : public IHXO_GameRequests, public CallLog {
 public:
  // std::to_string promotes the uint8_t to int, so location 5 is written as the digit 5 and not as
  // a control character. The same holds for the other byte arguments below.
  void SelectItem(uint32_t itemId, uint8_t location) override { Record(std::string("SelectItem") + " " + std::to_string(itemId) + " " + std::to_string(location)); }
  // The 0 is a fixed result, whatever the weapon or location; no argument is checked, so
  // impossible values are recorded like any others.
  int SendWeaponChange(uint32_t weapon, uint8_t location) override { Record(std::string("SendWeaponChange") + " " + std::to_string(weapon) + " " + std::to_string(location)); return 0; }
  // The target sits between the item and its location: item 7 on target 9 from location 2 gives
  // "SendActivateItem 7 9 2".
  int SendActivateItem(uint32_t itemId, uint32_t target, uint8_t location) override { Record(std::string("SendActivateItem") + " " + std::to_string(itemId) + " " + std::to_string(target) + " " + std::to_string(location)); return 0; }
  // Flags are written in decimal, not hex, so location 3 with flags 0x10 is "SendClickSlot 3 16".
  int SendClickSlot(uint8_t location, uint8_t flags) override { Record(std::string("SendClickSlot") + " " + std::to_string(location) + " " + std::to_string(flags)); return 0; }
  // Requests without arguments are the bare name with no trailing space, which matters where a
  // test compares whole lines.
  int SendCloseLoot() override { Record("SendCloseLoot"); return 0; }
  int SendCloseMerchant() override { Record("SendCloseMerchant"); return 0; }
  int SendSidePocketsRequest() override { Record("SendSidePocketsRequest"); return 0; }
  int SendRepair(uint8_t slot) override { Record(std::string("SendRepair") + " " + std::to_string(slot)); return 0; }
  int SendTradeRequest() override { Record("SendTradeRequest"); return 0; }
  int SendAuctionListRequest(uint32_t set) override { Record(std::string("SendAuctionListRequest") + " " + std::to_string(set)); return 0; }
  // The power comes first and the target second, the other way round from SendActivateChainPower,
  // so expected lines cannot be adapted by changing the name alone.
  int SendActivatePower(uint32_t power, uint32_t target) override { Record(std::string("SendActivatePower") + " " + std::to_string(power) + " " + std::to_string(target)); return 0; }
  // The slot leads and the power follows: putting power 300 in slot 2 gives "SendChainPowerSlot 2
  // 300".
  int SendChainPowerSlot(uint32_t slot, uint32_t power) override { Record(std::string("SendChainPowerSlot") + " " + std::to_string(slot) + " " + std::to_string(power)); return 0; }
  // The target leads here: chain 4 on target 9 gives "SendActivateChainPower 9 4".
  int SendActivateChainPower(uint32_t target, uint32_t chainId) override { Record(std::string("SendActivateChainPower") + " " + std::to_string(target) + " " + std::to_string(chainId)); return 0; }
  int SendChainPowersRequest() override { Record("SendChainPowersRequest"); return 0; }
  int SendCraftMedicine() override { Record("SendCraftMedicine"); return 0; }
  int SendCraftWeapon() override { Record("SendCraftWeapon"); return 0; }
  int SendDetectHidden() override { Record("SendDetectHidden"); return 0; }
  // Ids are unsigned, so one with the top bit set, such as 0x80000001, reads 2147483649 and never
  // as a negative number.
  int SendEvaluate(uint32_t entityId) override { Record(std::string("SendEvaluate") + " " + std::to_string(entityId)); return 0; }
  int SendIdentifySkill() override { Record("SendIdentifySkill"); return 0; }
  int SendSteal(uint32_t target) override { Record(std::string("SendSteal") + " " + std::to_string(target)); return 0; }
  int SendResuscitate(uint32_t target) override { Record(std::string("SendResuscitate") + " " + std::to_string(target)); return 0; }
  int SendStealth() override { Record("SendStealth"); return 0; }
  int SendSprint() override { Record("SendSprint"); return 0; }
  int SendCraftJewelry() override { Record("SendCraftJewelry"); return 0; }
  int SendCraftWearable() override { Record("SendCraftWearable"); return 0; }
  int SendTaunt(uint32_t target) override { Record(std::string("SendTaunt") + " " + std::to_string(target)); return 0; }
  int SendGuardSkill(uint32_t charId) override { Record(std::string("SendGuardSkill") + " " + std::to_string(charId)); return 0; }
  int SendAction(uint32_t actionId) override { Record(std::string("SendAction") + " " + std::to_string(actionId)); return 0; }
  int SendQuitRequest(uint32_t flag) override { Record(std::string("SendQuitRequest") + " " + std::to_string(flag)); return 0; }
  int SendNextStanceRequest() override { Record("SendNextStanceRequest"); return 0; }
  int SendEcho() override { Record("SendEcho"); return 0; }
  // Built with the space inside the literal, but the text has the same layout as the lines that
  // add it separately.
  int SendAdminSpawnDetail(uint32_t id) override { Record("SendAdminSpawnDetail " + std::to_string(id)); return 0; }
  int SendEmote(uint32_t index) override { Record(std::string("SendEmote") + " " + std::to_string(index)); return 0; }
  int SendMoveSpeed(uint8_t mode) override { Record(std::string("SendMoveSpeed") + " " + std::to_string(mode)); return 0; }
  int SendJump(uint32_t flags) override { Record("SendJump " + std::to_string(flags)); return 0; }
  // Shares its beginning with SendAttackRequest, so a search for "SendAttack" alone would match
  // both; compare the full name.
  int SendAttackMode(uint8_t mode) override { Record(std::string("SendAttackMode") + " " + std::to_string(mode)); return 0; }
  int SendAttackRequest(uint32_t flag) override { Record(std::string("SendAttackRequest") + " " + std::to_string(flag)); return 0; }
  int SendUseEntity(uint32_t entityId) override { Record(std::string("SendUseEntity") + " " + std::to_string(entityId)); return 0; }
  int SendTalk() override { Record("SendTalk"); return 0; }
  int SendRespawn() override { Record("SendRespawn"); return 0; }
  int SendTemplateFlag(uint32_t flag) override { Record(std::string("SendTemplateFlag") + " " + std::to_string(flag)); return 0; }
  int SendDuelChallenge(uint32_t kind) override { Record(std::string("SendDuelChallenge") + " " + std::to_string(kind)); return 0; }
  int SendTeamChallenge(uint32_t type) override { Record(std::string("SendTeamChallenge") + " " + std::to_string(type)); return 0; }
  // The record is reduced to its id, read at the time of the call, and the pointer is not kept. A
  // null record is written as 0, so "SendUnknownEntityRequest 12 1 0" can mean no record or a
  // record whose id is 0. For a record with id 12 the line ends in 12.
  int SendUnknownEntityRequest(uint32_t entityId, uint8_t flag, EntityRecord* record) override { Record(std::string("SendUnknownEntityRequest") + " " + std::to_string(entityId) + " " + std::to_string(flag) + std::string(" ") + std::to_string(record ? record->id : 0)); return 0; }
  // The index comes before the newList value, which is written as the number passed and not as
  // true or false: index 20 with newList 0 gives "SendBrotherListRequest 20 0". The ignore,
  // friend, who and hall lists follow the same form.
  int SendBrotherListRequest(uint16_t index, uint32_t newList) override { Record(std::string("SendBrotherListRequest") + " " + std::to_string(index) + " " + std::to_string(newList)); return 0; }
  int SendIgnoreListRequest(uint16_t index, uint32_t newList) override { Record(std::string("SendIgnoreListRequest") + " " + std::to_string(index) + " " + std::to_string(newList)); return 0; }
  int SendFriendListRequest(uint16_t index, uint32_t newList) override { Record(std::string("SendFriendListRequest") + " " + std::to_string(index) + " " + std::to_string(newList)); return 0; }
  int SendWhoRequest(uint16_t index, uint32_t newList) override { Record(std::string("SendWhoRequest") + " " + std::to_string(index) + " " + std::to_string(newList)); return 0; }
  // Takes only an index, so its line has one number where the neighbouring list requests have two.
  int SendPartyFinderRequest(uint16_t index) override { Record(std::string("SendPartyFinderRequest") + " " + std::to_string(index)); return 0; }
  // The clan is a 16-bit value, so a larger number is cut down before it gets here: 65537 would be
  // recorded as 1. The guild ids below are 32 bits wide.
  int SendClanInfoRequest(uint16_t clan) override { Record(std::string("SendClanInfoRequest") + " " + std::to_string(clan)); return 0; }
  int SendHallListRequest(uint16_t index, uint32_t newList) override { Record(std::string("SendHallListRequest") + " " + std::to_string(index) + " " + std::to_string(newList)); return 0; }
  int SendGuildInfoRequest() override { Record("SendGuildInfoRequest"); return 0; }
  // The guild's id precedes the paging values, so guild 8 from index 10 with newList 1 gives
  // "SendGuildMemberListRequest 8 10 1".
  int SendGuildMemberListRequest(uint32_t guildId, uint16_t index, uint32_t newList) override { Record(std::string("SendGuildMemberListRequest") + " " + std::to_string(guildId) + " " + std::to_string(index) + " " + std::to_string(newList)); return 0; }
  int SendPartyOffer() override { Record("SendPartyOffer"); return 0; }
  int SendLeaveParty() override { Record("SendLeaveParty"); return 0; }
  int SendBrotherhoodOffer() override { Record("SendBrotherhoodOffer"); return 0; }
  int SendLeaveBrotherhood() override { Record("SendLeaveBrotherhood"); return 0; }
  // The character comes before the type, while the clan and guild requests below put the type
  // first. Kicking character 5 with type 1 gives "SendKickBrother 5 1".
  int SendKickBrother(uint32_t charId, uint8_t type) override { Record(std::string("SendKickBrother") + " " + std::to_string(charId) + " " + std::to_string(type)); return 0; }
  // The type leads and the data follows: type 1 with data 5 gives "SendClanInvite 1 5". The
  // meaning of the data is not checked against the type.
  int SendClanInvite(uint8_t type, uint32_t data) override { Record(std::string("SendClanInvite") + " " + std::to_string(type) + " " + std::to_string(data)); return 0; }
  int SendClanUnban(uint8_t type, uint32_t data) override { Record(std::string("SendClanUnban") + " " + std::to_string(type) + " " + std::to_string(data)); return 0; }
  int SendClanStepdown(uint8_t type, uint32_t data) override { Record(std::string("SendClanStepdown") + " " + std::to_string(type) + " " + std::to_string(data)); return 0; }
  // The rank stands between the type and the data, as in SendGuildSetRank: type 1, rank 3 and data
  // 5 give "SendClanSetRank 1 3 5".
  int SendClanSetRank(uint8_t type, uint8_t rank, uint32_t data) override { Record(std::string("SendClanSetRank") + " " + std::to_string(type) + " " + std::to_string(rank) + " " + std::to_string(data)); return 0; }
  int SendLeaveClan() override { Record("SendLeaveClan"); return 0; }
  int SendClanRatingRequest() override { Record("SendClanRatingRequest"); return 0; }
  int SendGuildInvite(uint8_t type, uint32_t data) override { Record(std::string("SendGuildInvite") + " " + std::to_string(type) + " " + std::to_string(data)); return 0; }
  int SendGuildStepdown(uint8_t type, uint32_t data) override { Record(std::string("SendGuildStepdown") + " " + std::to_string(type) + " " + std::to_string(data)); return 0; }
  int SendGuildSetRank(uint8_t type, uint8_t rank, uint32_t data) override { Record(std::string("SendGuildSetRank") + " " + std::to_string(type) + " " + std::to_string(rank) + " " + std::to_string(data)); return 0; }
  int SendGuildAlly(uint8_t type, uint32_t data) override { Record(std::string("SendGuildAlly") + " " + std::to_string(type) + " " + std::to_string(data)); return 0; }
  int SendBreakAllegiance() override { Record("SendBreakAllegiance"); return 0; }
  // The hall's id leads, in the same form as the guild's member list, so the two lines differ only
  // in the name when the numbers agree.
  int SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) override { Record("SendHallMemberListRequest " + std::to_string(hallId) + " " + std::to_string(index) + " " + std::to_string(newList)); return 0; }
  // RecordingProtocol records a request of its own under this name in the same form. A line in
  // this log shows that the call came through Requests() and not through the protocol itself.
  int SendGuildAllyListRequest(uint16_t index, uint32_t newList) override { Record("SendGuildAllyListRequest " + std::to_string(index) + " " + std::to_string(newList)); return 0; }
  // ---- Tutorial
  int SendExitTutorial() override { Record("SendExitTutorial"); return 0; }
  // ---- Own character
  int SendUseObject(uint32_t objectId, uint32_t label) override { Record("SendUseObject " + std::to_string(objectId) + " " + std::to_string(label)); return 0; }
  // ---- Name tags
  int SendGuildNameRequest(uint32_t guildId) override { Record("SendGuildNameRequest " + std::to_string(guildId)); return 0; }
};

}  // namespace hx::test
