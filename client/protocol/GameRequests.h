// The game protocol behind the game's request seam: each request goes to its sender.
#pragma once

#include "client/seams/GameRequests.h"

// A declaration is enough here because the class just keeps a reference; the .cpp includes the
// full definition, which it needs to call the methods.
class CHXO_GameProtocol;

// Lets callers depend on IHXO_GameRequests alone, without the protocol's own header. Since every
// method is marked override, a signature changed in the interface stops the build here instead of
// quietly leaving a separate method behind. A new request needs its declaration here and its
// forwarding body in the .cpp.
class CHXO_ProtocolRequests final : public IHXO_GameRequests {
 public:
  // Binds the reference and calls nothing on the protocol. Being explicit, it keeps a protocol
  // object from turning into a temporary adapter where an interface reference is expected.
  explicit CHXO_ProtocolRequests(CHXO_GameProtocol& protocol) : m_Protocol(protocol) {}
  // The one request method without a result: it changes the protocol's selected item and sends no
  // message.
  void SelectItem(uint32_t itemId, uint8_t location) override;
  int SendWeaponChange(uint32_t weapon, uint8_t location) override;
  int SendActivateItem(uint32_t itemId, uint32_t target, uint8_t location) override;
  int SendClickSlot(uint8_t location, uint8_t flags) override;
  int SendCloseLoot() override;
  int SendCloseMerchant() override;
  int SendSidePocketsRequest() override;
  int SendRepair(uint8_t slot) override;
  int SendTradeRequest() override;
  int SendAuctionListRequest(uint32_t set) override;
  // Narrower than the protocol's method of the same name; the .cpp supplies zeros for the other
  // five arguments.
  int SendActivatePower(uint32_t power, uint32_t target) override;
  int SendChainPowerSlot(uint32_t slot, uint32_t power) override;
  int SendActivateChainPower(uint32_t target, uint32_t chainId) override;
  int SendChainPowersRequest() override;
  int SendCraftMedicine() override;
  int SendCraftWeapon() override;
  int SendDetectHidden() override;
  int SendEvaluate(uint32_t entityId) override;
  int SendIdentifySkill() override;
  int SendSteal(uint32_t target) override;
  int SendResuscitate(uint32_t target) override;
  int SendStealth() override;
  int SendSprint() override;
  int SendCraftJewelry() override;
  int SendCraftWearable() override;
  int SendTaunt(uint32_t target) override;
  int SendGuardSkill(uint32_t charId) override;
  int SendAction(uint32_t actionId) override;
  int SendQuitRequest(uint32_t flag) override;
  int SendNextStanceRequest() override;
  int SendEcho() override;
  int SendAdminSpawnDetail(uint32_t id) override;
  int SendEmote(uint32_t index) override;
  int SendMoveSpeed(uint8_t mode) override;
  int SendJump(uint32_t moveFlags) override;
  int SendAttackMode(uint8_t mode) override;
  int SendAttackRequest(uint32_t flag) override;
  int SendUseEntity(uint32_t entityId) override;
  int SendTalk() override;
  int SendRespawn() override;
  int SendTemplateFlag(uint32_t flag) override;
  int SendDuelChallenge(uint32_t kind) override;
  int SendTeamChallenge(uint32_t type) override;
  int SendUnknownEntityRequest(uint32_t entityId, uint8_t flag, EntityRecord* record) override;
  int SendBrotherListRequest(uint16_t index, uint32_t newList) override;
  int SendIgnoreListRequest(uint16_t index, uint32_t newList) override;
  int SendFriendListRequest(uint16_t index, uint32_t newList) override;
  int SendWhoRequest(uint16_t index, uint32_t newList) override;
  int SendPartyFinderRequest(uint16_t index) override;
  int SendClanInfoRequest(uint16_t clan) override;
  int SendHallListRequest(uint16_t index, uint32_t newList) override;
  int SendGuildInfoRequest() override;
  int SendGuildMemberListRequest(uint32_t guildId, uint16_t index, uint32_t newList) override;
  int SendPartyOffer() override;
  int SendLeaveParty() override;
  int SendBrotherhoodOffer() override;
  int SendLeaveBrotherhood() override;
  // Id first, then type; the clan and guild methods that carry a type put it first.
  int SendKickBrother(uint32_t charId, uint8_t type) override;
  int SendClanInvite(uint8_t type, uint32_t data) override;
  int SendClanUnban(uint8_t type, uint32_t data) override;
  int SendClanStepdown(uint8_t type, uint32_t data) override;
  int SendClanSetRank(uint8_t type, uint8_t rank, uint32_t data) override;
  int SendLeaveClan() override;
  int SendClanRatingRequest() override;
  int SendGuildInvite(uint8_t type, uint32_t data) override;
  int SendGuildStepdown(uint8_t type, uint32_t data) override;
  int SendGuildSetRank(uint8_t type, uint8_t rank, uint32_t data) override;
  int SendGuildAlly(uint8_t type, uint32_t data) override;
  int SendBreakAllegiance() override;
  // ---- Hall members and the guild/ally list (list paging)
  int SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) override;
  // Shares the index and newList pair with the other paged lists but takes no id before it.
  int SendGuildAllyListRequest(uint16_t index, uint32_t newList) override;
  // ---- Tutorial
  int SendExitTutorial() override;
  // ---- Own character: using an object it walked up to
  int SendUseObject(uint32_t objectId, uint32_t label) override;
  // ---- Name tags
  int SendGuildNameRequest(uint32_t guildId) override;

 private:
  // Not owned: the protocol must outlive this object, as each method goes through the reference. A
  // reference can't be rebound, so the class has no copy assignment, and switching to another
  // protocol means constructing a new adapter.
  CHXO_GameProtocol& m_Protocol;
};
