// How the game object reaches the game protocol (client/protocol implements it): the received
// message it polls into, the dispatch, the held messages, and the requests the game core sends.
#pragma once

#include <cstdint>

struct MsgHeader;
struct EntityRecord;
class IHXO_GameRequests;
class IHXO_ChatRequests;

class IHXO_Protocol {
 public:
  virtual ~IHXO_Protocol() = default;
  // The received message; its payload buffer holds 1024 bytes. Poll into it, then dispatch.
  virtual MsgHeader& RecvMsg() = 0;
  // 1 when handled or of an ignored group, 0 when no dispatcher lists the id.
  virtual int DispatchGameMsg() = 0;
  // Dispatches again every held message waiting for that name (kind 1 character, 0 guild).
  virtual void ReplayHeldMessages(uint32_t entityId, uint32_t nameKind) = 0;
  // The zone, message-of-the-day and mail events of group 0xA000; 0 for other ids.
  virtual int HandleZoneMessage(uint16_t id) = 0;
  // Drops every held message (return to the main menu).
  virtual void ClearHeldMessages() = 0;
  // Back at the main menu: drops the held messages and the pending game objects and forgets
  // that the own character's data came.
  virtual void ResetForMainMenu() = 0;
  // Leaving the world: no offer waits for an answer any more.
  virtual void ForgetPendingOffer() = 0;
  // Tells the zone server that the bug report with this id (character id, time) was sent.
  virtual int SendBugReport(uint32_t low, uint32_t high) = 0;
  // How far the scene load has come, 0 to 100.
  virtual int SendLoadProgress(uint8_t percent) = 0;
  // Loads at most `max` of the pending game objects (the update: three a frame); the number loaded.
  virtual uint32_t LoadPendingObjects(uint32_t max) = 0;
  // Drops the game objects still waiting for their models (a scene change: they belong to the old scene).
  virtual void ForgetPendingObjects() = 0;

  // ---- Requests of the targeting, panel, list, filter and auction operations ----
  // Selects a target on the server (0 none).
  virtual int SendTargetRequest(uint32_t entityId) = 0;
  virtual int SendTargetDataRequest(uint32_t entityId) = 0;
  virtual int SendStopAttack() = 0;
  virtual int SendAdminTeleport(float x, float y, float z) = 0;
  virtual int SendInventoryOpen(uint32_t open, int32_t group, uint32_t getAll) = 0;
  virtual int SendStashRequest(int32_t group) = 0;
  virtual int SendSkillListRequest(uint16_t index) = 0;
  virtual int SendPowerListRequest(uint16_t index) = 0;
  virtual int SendStanceListRequest(uint16_t index) = 0;
  virtual int SendAuctionItem(uint32_t set, uint32_t gold) = 0;
  virtual int SendAuctionCollect(uint32_t set) = 0;
  virtual int SendCreateGuild(const char16_t* name, uint32_t length) = 0;
  virtual int SendChatFilters(uint32_t tab) = 0;
  virtual int SendGameFilters() = 0;
  virtual int SendFriendlyFilters() = 0;
  virtual int SendGMListRequest(uint16_t index) = 0;
  virtual int SendClanMemberListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendClanBanListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendStoryQuestRequest(int32_t index) = 0;
  virtual int SendAdminClanList(uint16_t clan, uint16_t index) = 0;
  // The requests of the game's item, menu and quit operations; null when none are sent.
  virtual IHXO_GameRequests* Requests() { return nullptr; }
  // The slash commands' requests (chat, social, administrator); null when none are sent.
  virtual IHXO_ChatRequests* ChatRequests() { return nullptr; }
  // ---- Requests of the interface's panels and windows
  virtual int SendCharAttributesRequest() = 0;
  virtual int SendQuestJournalRequest() = 0;
  virtual int SendWarDiaryRequest() = 0;
  virtual int SendPartyListRequest() = 0;
  virtual int SendRaiseAttribute(uint32_t attribute) = 0;
  virtual int SendStoryQuestInfoRequest(uint16_t questId) = 0;
  virtual int SendQuitTask() = 0;
  virtual int SendGuildAllyListRequest(uint16_t index, uint32_t newList) = 0;
  virtual int SendTradeAgree(uint32_t flag) = 0;
  virtual int SendCancelGuard() = 0;
  virtual int SendMerchantBuy() = 0;
  virtual int SendMerchantSell() = 0;
  virtual int SendIdentify() = 0;
  virtual int SendAppraise() = 0;
  virtual void ScrollMerchantList(uint32_t up, uint32_t step) = 0;
  // Row 1-256; other rows do nothing.
  virtual void SelectMerchantSlot(uint32_t row, uint32_t flags) = 0;
  virtual void ScrollClanUpgradeList(uint32_t up, uint32_t step) = 0;
  virtual void SelectClanUpgradeSlot(uint32_t row, uint32_t flags) = 0;
  virtual int SendClanUpgradeSelected() = 0;
  // ---- Scene entry
  // Asks the zone server for the own character's full data.
  virtual int SendPCDataRequest() = 0;

  // ---- World upkeep (other characters and objects)
  // The party members' positions and health, asked for while the party is shown.
  virtual int SendPartyMemberUpdateRequest() = 0;
  // ---- The interface adapter's requests
  // The player's answer to a dialog line or an offer (0xF0xx answers the offer).
  virtual int SendDialogResponse(uint32_t response) = 0;
};
