// The requests to the zone server that the game's item, hot-bar, skill, power, pop-up menu and
// quit operations send. The game protocol implements them (client/protocol/GameRequests.h);
// tests record the calls. Main thread only.
#pragma once

#include <cstdint>

// A forward declaration is enough here because the interface only passes a pointer to the record
// and never looks inside it.
struct EntityRecord;

// Every request is pure virtual, so adding or changing one means changing each implementer too, or
// it stays abstract and cannot be created. The game gets this interface from
// IHXO_Protocol::Requests(), whose default is null, so test the pointer before calling through it.
class IHXO_GameRequests {
 public:
  virtual ~IHXO_GameRequests() = default;

  // ---- Items, weapons, slots
  // The item that the item menu's entries (evaluate, use, repair) act on; its hold word cleared.
  virtual void SelectItem(uint32_t itemId, uint8_t location) = 0;
  virtual int SendWeaponChange(uint32_t weapon, uint8_t location) = 0;
  virtual int SendActivateItem(uint32_t itemId, uint32_t target, uint8_t location) = 0;
  virtual int SendClickSlot(uint8_t location, uint8_t flags) = 0;
  virtual int SendCloseLoot() = 0;
  virtual int SendCloseMerchant() = 0;
  virtual int SendSidePocketsRequest() = 0;
  // Carries a slot but no item id: the item menu's repair entry acts on the item given to
  // SelectItem, so that call has to come first.
  virtual int SendRepair(uint8_t slot) = 0;
  virtual int SendTradeRequest() = 0;
  // Only the listing is requested here; posting and collecting go through SendAuctionItem and
  // SendAuctionCollect of IHXO_Protocol.
  virtual int SendAuctionListRequest(uint32_t set) = 0;

  // ---- Powers, chain powers, skills
  virtual int SendActivatePower(uint32_t power, uint32_t target) = 0;
  virtual int SendChainPowerSlot(uint32_t slot, uint32_t power) = 0;
  // The target comes first, the reverse of SendActivatePower. Both arguments are uint32_t, so a
  // swapped pair still compiles.
  virtual int SendActivateChainPower(uint32_t target, uint32_t chainId) = 0;
  virtual int SendChainPowersRequest() = 0;
  virtual int SendCraftMedicine() = 0;
  virtual int SendCraftWeapon() = 0;
  virtual int SendDetectHidden() = 0;
  virtual int SendEvaluate(uint32_t entityId) = 0;
  virtual int SendIdentifySkill() = 0;
  virtual int SendSteal(uint32_t target) = 0;
  virtual int SendResuscitate(uint32_t target) = 0;
  virtual int SendStealth() = 0;
  virtual int SendSprint() = 0;
  virtual int SendCraftJewelry() = 0;
  virtual int SendCraftWearable() = 0;
  virtual int SendTaunt(uint32_t target) = 0;
  virtual int SendGuardSkill(uint32_t charId) = 0;

  // ---- Actions, movement, combat
  virtual int SendAction(uint32_t actionId) = 0;
  virtual int SendQuitRequest(uint32_t flag) = 0;
  virtual int SendNextStanceRequest() = 0;
  virtual int SendEcho() = 0;
  virtual int SendAdminSpawnDetail(uint32_t id) = 0;
  virtual int SendEmote(uint32_t index) = 0;
  virtual int SendMoveSpeed(uint8_t mode) = 0;
  virtual int SendJump(uint32_t moveFlags) = 0;
  virtual int SendAttackMode(uint8_t mode) = 0;
  // Takes no target id. Selecting a target and stopping the attack are separate calls,
  // SendTargetRequest and SendStopAttack of IHXO_Protocol.
  virtual int SendAttackRequest(uint32_t flag) = 0;
  virtual int SendUseEntity(uint32_t entityId) = 0;
  virtual int SendTalk() = 0;
  virtual int SendRespawn() = 0;
  virtual int SendTemplateFlag(uint32_t flag) = 0;
  virtual int SendDuelChallenge(uint32_t kind) = 0;
  virtual int SendTeamChallenge(uint32_t type) = 0;
  // The record is passed by non-const pointer, so an implementation can write to the caller's
  // copy.
  virtual int SendUnknownEntityRequest(uint32_t entityId, uint8_t flag, EntityRecord* record) = 0;

  // ---- Lists
  virtual int SendBrotherListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendIgnoreListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendFriendListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendWhoRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendPartyFinderRequest(uint16_t index) = 0;
  virtual int SendClanInfoRequest(uint16_t clan) = 0;
  virtual int SendHallListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendGuildInfoRequest() = 0;
  virtual int SendGuildMemberListRequest(uint32_t guildId, uint16_t index, uint32_t newList) = 0;

  // ---- Party, brotherhood, clan and guild
  virtual int SendPartyOffer() = 0;
  virtual int SendLeaveParty() = 0;
  virtual int SendBrotherhoodOffer() = 0;
  virtual int SendLeaveBrotherhood() = 0;
  // The id precedes the type here, while the clan and guild requests put the type first. In the
  // wrong order an id is cut to its low byte, 300 becoming 44.
  virtual int SendKickBrother(uint32_t charId, uint8_t type) = 0;
  virtual int SendClanInvite(uint8_t type, uint32_t data) = 0;
  virtual int SendClanUnban(uint8_t type, uint32_t data) = 0;
  virtual int SendClanStepdown(uint8_t type, uint32_t data) = 0;
  // Type and rank are both uint8_t, so the compiler accepts them in either order.
  virtual int SendClanSetRank(uint8_t type, uint8_t rank, uint32_t data) = 0;
  virtual int SendLeaveClan() = 0;
  virtual int SendClanRatingRequest() = 0;
  virtual int SendGuildInvite(uint8_t type, uint32_t data) = 0;
  virtual int SendGuildStepdown(uint8_t type, uint32_t data) = 0;
  virtual int SendGuildSetRank(uint8_t type, uint8_t rank, uint32_t data) = 0;
  virtual int SendGuildAlly(uint8_t type, uint32_t data) = 0;
  virtual int SendBreakAllegiance() = 0;
  // ---- Hall members and the guild/ally list (list paging)
  virtual int SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList) = 0;
  // IHXO_Protocol declares the same signature; in a class deriving from both interfaces, one
  // function overrides both.
  virtual int SendGuildAllyListRequest(uint16_t index, uint32_t newList) = 0;
  // ---- Tutorial
  virtual int SendExitTutorial() = 0;
  // ---- Own character: using an object it walked up to
  virtual int SendUseObject(uint32_t objectId, uint32_t label) = 0;
  // ---- Name tags
  virtual int SendGuildNameRequest(uint32_t guildId) = 0;
};
