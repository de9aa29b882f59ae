// The game protocol: dispatch of received game messages to their handlers, the handler
// conventions, held messages, and the request senders. Owned by the game object, which it
// reaches through IHXO_ProtocolHost; main thread only.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "client/seams/GameServices.h"
#include "client/seams/ProtocolSeam.h"
#include "client/protocol/ChatRequests.h"
#include "client/protocol/GameRequests.h"
#include "client/protocol/NameWaitList.h"
#include "client/protocol/ObjectInfoList.h"
#include "client/protocol/ProtocolHost.h"
#include "net/NetProtocol.h"
#include "platform/sys/Sys.h"

class CHXO_Data;
struct EntityRecord;
struct AbilityEntry;

enum class HandlerId : uint16_t {
  kNone = 0,
#define X(name) k##name,
#include "client/protocol/Handlers.inc"
#undef X
  kCount
};

// Ids that name one message received and another sent.
namespace msgid {
constexpr uint16_t kOfferJoinClan = 0xE008;   // received: a clan offer
constexpr uint16_t kClanInvite = 0xE008;      // sent: invite to the clan
constexpr uint16_t kClanMemberListE020 = 0xE020;  // received: a clan member list page
constexpr uint16_t kKickBrother = 0xE020;     // sent: kick a brother
constexpr uint16_t kOfferGuildAlly = 0xE028;  // received: a guild alliance offer
constexpr uint16_t kGuildAlly = 0xE028;       // sent: offer an alliance
constexpr uint16_t kOfferJoinGuild = 0xE042;  // received: a guild offer
constexpr uint16_t kGuildInvite = 0xE042;     // sent: invite to the guild
}  // namespace msgid

// A colour of components in 0..1 packed as 0xAARRGGBB (rounded to the nearest step).
constexpr uint32_t PackArgb(float a, float r, float g, float b) {
  auto c = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f) & 0xFFu; };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// The item picked in a slot for its next use.
struct SelectedItem {
  uint32_t itemId;    // 0 none
  uint32_t holdWord;  // 0 when the item may be used
  uint8_t location;
};

class CHXO_GameProtocol final : public IHXO_Protocol {
 public:
  // Packet classes of the network client.
  static constexpr int kClassDefault = 7;
  static constexpr int kClassFast = 3;
  static constexpr int kClassLight = 1;
  static constexpr int kClassUpdate = 5;
  static constexpr uint32_t kSystemColour = 0xFFFF00FFu;

  CHXO_GameProtocol(CHXO_Data& data, IHXO_Network& net, IHXO_Clock& clock, IHXO_ProtocolHost& host);

  // ---- Dispatch ----
  MsgHeader& RecvMsg() override { return m_RecvMsg; }
  int DispatchGameMsg() override;
  void ReplayHeldMessages(uint32_t entityId, uint32_t nameKind) override;
  void ClearHeldMessages() override { m_WaitList.Clear(); }
  void ResetForMainMenu() override {
    m_WaitList.Clear();
    ForgetPendingObjects();
    m_bPCDataReceived = false;
  }
  void ForgetPendingObjects() override { m_PendingObjects.Clear(); }
  void ForgetPendingOffer() override { m_dwOfferCharId = 0; }
  // The handler a group dispatcher gives an id (kNone for unlisted ids and ignored groups).
  static HandlerId HandlerFor(uint16_t id, uint32_t* selector = nullptr);
  // Movement flags of a jump type (only its low byte counts): 1 -> 64, 2 -> 264, 3 -> 136,
  // 4 -> 272, 5 -> 144, any other -> 0.
  static uint32_t JumpTypeToMoveFlags(uint32_t type);
  // 1 when the current message was held (or lost for want of memory): the handler stops.
  int HoldMessageForUnknownName();
  CHXO_NameWaitList& WaitList() { return m_WaitList; }

  // Handler conventions. Length rule: exact, one of two, or base + count * unit.
  bool LengthIs(const char* name, uint32_t length, HandlerId handler);
  bool LengthIsEither(const char* name, uint32_t a, uint32_t b, HandlerId handler);
  bool LengthIsCounted(const char* name, uint32_t base, uint32_t count, uint32_t unit, HandlerId handler);
  // True when the received line of `handler` is printed for these subject entities.
  bool ShouldLogReceived(HandlerId handler, uint32_t subject, uint32_t subject2 = 0);
  void Received(HandlerId handler, uint32_t subject, uint32_t subject2, const char* format, ...)
      __attribute__((format(printf, 5, 6)));

  // ---- Connection and loading ----
  int SendEcho();
  int SendQuitRequest(uint32_t flag);
  int SendLoadProgress(uint8_t percent) override;
  // With a record: at most once per 3000 ms by its unknown-entity tick. Null: always sent.
  int SendUnknownEntityRequest(uint32_t entityId, uint8_t flag, EntityRecord* record);
  int SendPCDataRequest() override;
  int SendCharAttributesRequest() override;
  int SendBindSceneInfoRequest();
  int SendLeaveScene();
  int SendExitTutorial();
  int SendBugReport(uint32_t low, uint32_t high) override;
  uint32_t LoadPendingObjects(uint32_t max) override;
  CHXO_ObjectInfoList& PendingObjects() { return m_PendingObjects; }
  IHXO_GameRequests* Requests() override { return &m_Requests; }
  IHXO_ChatRequests* ChatRequests() override { return &m_ChatRequests; }

  // ---- Targeting and combat ----
  int SendTargetRequest(uint32_t entityId) override;
  int SendTargetDataRequest(uint32_t entityId) override;
  int SendAttackRequest(uint32_t flag);
  int SendAttackMode(uint8_t mode);
  int SendWeaponChange(uint32_t weapon, uint8_t location);
  int SendNextStanceRequest();
  int SendStopAttack() override;
  int SendAssist();
  int SendActivatePower(uint32_t power, uint32_t target, float x, float y, float z, uint8_t flag1, uint8_t flag2);
  int SendChainPowerSlot(uint32_t slot, uint32_t power);
  int SendActivateChainPower(uint32_t target, uint32_t chainId);
  int SendChainPowersRequest();
  int SendDuelChallenge(uint32_t kind);
  int SendTeamChallenge(uint32_t type);

  // ---- Movement, use and actions ----
  int SendMoveSpeed(uint8_t mode);
  int SendJump(uint32_t moveFlags);
  int SendAction(uint32_t actionId);
  int SendEmote(uint32_t index);
  int SendUseEntity(uint32_t entityId);
  int SendUseObject(uint32_t objectId, uint32_t label);
  int SendTalk();
  int SendDialogResponse(uint32_t response) override;
  int SendRespawn();
  int SendQuitTask() override;

  // ---- Skills, attributes, ability lists ----
  int SendActivateSkill(uint32_t skill, uint32_t target);
  int SendResuscitate(uint32_t target);
  int SendSteal(uint32_t target);
  int SendTaunt(uint32_t target);
  int SendEvaluate(uint32_t entityId);
  int SendDetectHidden();
  int SendStealth();
  int SendCraftMedicine();
  int SendCraftWeapon();
  int SendIdentifySkill();
  int SendSprint();
  int SendCraftWearable();
  int SendCraftJewelry();
  int SendRepair(uint8_t slot);
  int SendGuardSkill(uint32_t charId);
  int SendCancelGuard() override;
  int SendRaiseAttribute(uint32_t attribute) override;
  int SendTemplateFlag(uint32_t flag);
  int SendSkillListRequest(uint16_t index) override;
  int SendPowerListRequest(uint16_t index) override;
  int SendStanceListRequest(uint16_t index) override;

  // ---- Items, trade and auctions ----
  int SendActivateItem(uint32_t itemId, uint32_t target, uint8_t location);
  int SendInventoryOpen(uint32_t open, int32_t group, uint32_t getAll) override;
  int SendStashRequest(int32_t group) override;
  int SendSidePocketsRequest();
  int SendCloseLoot();
  int SendTradeRequest();
  int SendTradeAgree(uint32_t flag) override;
  int SendAuctionListRequest(uint32_t set);
  int SendAuctionItem(uint32_t set, uint32_t gold) override;
  int SendAuctionCollect(uint32_t set) override;
  int SendClickSlot(uint8_t location, uint8_t flags);
  int SendClanUpgrade(uint32_t upgradeId, uint32_t type, uint32_t location);

  // ---- Chat, mail, messages of the day, filters ----
  int SendChat(const char16_t* text, int32_t length, uint32_t type, uint32_t param1, uint32_t param2);
  int SendMail(uint32_t recipientHash, const char16_t* text, int32_t length);
  int SendMailRequest(uint32_t remaining);
  int SendMOTDListRequest();
  int SendMOTDListRequestNew();
  int SendMOTDMessagesRequest(uint32_t index);
  int SendChatFilters(uint32_t tab) override;
  int SendGameFilters() override;
  int SendFriendlyFilters() override;
  int SendIgnoreChat(uint32_t nameHash);
  int SendModifyFriend(uint32_t nameHash);
  int SendCharNameRequest(uint32_t charId);
  int SendGuildNameRequest(uint32_t guildId);
  int SendWhois(uint32_t nameHash);

  // ---- Lists ----
  int SendIgnoreListRequest(uint16_t index, uint32_t newList);
  int SendFriendListRequest(uint16_t index, uint32_t newList);
  int SendBrotherListRequest(uint16_t index, uint32_t newList);
  int SendWhoRequest(uint16_t index, uint32_t newList);
  int SendPartyFinderRequest(uint16_t index);
  int SendGMListRequest(uint16_t index) override;
  int SendClanMemberListRequest(uint16_t index, uint32_t newList) override;
  int SendClanBanListRequest(uint16_t index, uint32_t newList) override;
  int SendStoryQuestRequest(int32_t index) override;
  int SendStoryQuestInfoRequest(uint16_t questId) override;
  int SendQuestJournalRequest() override;
  int SendWarDiaryRequest() override;
  int SendSturcRequest();
  int SendClanInfoRequest(uint16_t clan);

  // ---- Party, brotherhood and clan ----
  int SendPartyListRequest() override;
  int SendPartyMemberUpdateRequest() override;
  int SendPartyOffer();
  int SendLeaveParty();
  int SendBrotherhoodOffer();
  int SendLeaveBrotherhood();
  int SendKickBrother(uint32_t charId, uint8_t type);
  int SendClanInvite(uint8_t type, uint32_t data);
  int SendClanUnban(uint8_t type, uint32_t data);
  int SendClanStepdown(uint8_t type, uint32_t data);
  int SendClanSetRank(uint8_t type, uint8_t rank, uint32_t data);
  int SendLeaveClan();
  int SendClanRatingRequest();
  int SendCreateGuild(const char16_t* name, uint32_t length) override;

  // ---- Administrator commands (callers' argument order) ----
  int SendAdminPurge();
  int SendAdminKill();
  int SendAdminRemove();
  int SendAdminGetFlags();
  int SendAdminServerSpawnInfo();
  int SendAdminKick(uint32_t id, uint8_t type, uint16_t time);
  int SendAdminVisible(uint8_t flag);
  int SendAdminCombatFlag(uint8_t flag);
  int SendAdminItem(uint32_t id, uint32_t quantity, uint8_t location, uint8_t flag, uint32_t radius);
  int SendAdminXP(int32_t value, uint8_t type, uint32_t radius);
  int SendAdminSpawn(uint32_t id, float x, float y, float z, uint16_t value, uint8_t count, uint32_t tag);
  int SendAdminNPCCommand(uint8_t type, uint32_t param1, uint32_t param2);
  int SendAdminGoto(uint32_t id, uint8_t type);
  int SendAdminBring(uint32_t id, uint8_t type);
  int SendAdminRes(uint32_t id, uint8_t type);
  int SendAdminSpawnStat(uint32_t id, uint8_t stat, uint32_t v1, uint32_t v2, uint32_t v3);
  int SendAdminTeleport(float x, float y, float z) override;
  int SendAdminGetSpawnPoints(float x, float y, float z);
  int SendAdminSpawnDetail(uint32_t id);
  int SendAdminClone(uint32_t id, float x, float y, float z);
  int SendAdminClanList(uint16_t clan, uint16_t index) override;
  int SendAdminSetHP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius);
  int SendAdminSetCP(uint32_t id, int32_t value, uint8_t percent, uint8_t absolute, uint32_t radius);
  int SendAdminCheckInv(uint32_t id, uint8_t minimum, uint8_t maximum);
  int SendAdminDelInv(uint32_t id, uint8_t type, uint32_t data);
  // Only the ids of the caller's commands, 0x8A22 to 0x8A26; others are refused with a log line.
  int SendAdminGenData(uint16_t id, uint32_t p1, uint32_t p2, uint32_t p3);
  int SendAdminScene(uint16_t scene, uint32_t targetFlag);
  int SendAdminWarList(uint16_t id);
  int SendAdminTap(uint8_t type, uint32_t id);
  int SendAdminMute(uint32_t id, uint32_t radius, uint8_t flag, uint32_t value);
  int SendAdminFindPlayer(uint32_t nameHash);
  int SendAdminFindNPC(uint32_t id, uint32_t type);
  int SendAdminSceneParty(uint32_t id, uint16_t scene, uint8_t type, uint8_t team);
  int SendAdminGroupScene(uint32_t scene, uint32_t radius, uint32_t flags);

  // ---- Combat, world texts and effects, offers ----
  void OnAttackMode();
  void OnCombatFeedback();
  void OnStance();
  void KeepPoseThroughStance(uint32_t character);
  void OnWeapon();
  void OnRdyWeapon();
  void OnBeginWager();
  void OnEndWager();
  void OnCooldown(uint16_t id);
  void OnEffect();
  void OnString(uint16_t id);
  void OnNPCMessage();
  void OnWeather();
  void OnGameTime();
  void OnVarString(uint16_t id);
  void OnGenEmote();
  void OnBufferString(uint16_t id);
  void OnConstFX();
  void OnMultiStr(uint16_t id);
  void OnResusOffer();
  void OnOfferGuard();
  void OnGuardRange();
  void OnDuelChallenge();
  void OnTeamChallenge();
  // Zone, messages of the day, mail (group 0xA000, through the game core) and the tutorial.
  int HandleZoneMessage(uint16_t id) override;
  void OnEndOfZone();
  void OnMOTDData();
  void OnMailData();
  void OnMailFail();
  void OnMOTDVer();
  void OnMOTDMessage();
  void OnTutorialZoneIn();

  // A combat text line: text id, its arguments and colour (textId 0: no line).
  struct CombatLine {
    uint32_t textId;
    uint32_t args[2];
    uint32_t count;
    uint32_t colour;
  };
  enum class CombatSide : uint8_t { kOwnAttacks, kOwnHit, kNeither };
  static CombatLine SelectCombatLine(CombatSide side, IHXO_ProtocolHost::NameState other, uint32_t attacker,
                                     uint32_t target, int32_t feedback, uint8_t kind);
  // Where a text type goes and in which colour.
  struct TextRoute {
    uint32_t colour;
    bool system;
    bool info;
    bool announce;  // kept in the announcement list by the plain message ids
    bool known;
  };
  static TextRoute TextTypeRoute(uint8_t type);

  // ---- Administrator data handlers ----
  void OnSpawnDetail();
  void OnSpawnPos();
  void OnServerSpawn();
  void OnTagFlag();
  void OnGMWarList();

  // ---- Entity messages ----
  // Effect shown in slot 5 for a flag type.
  static uint32_t FlagTypeEffect(uint32_t flagType);
  void OnTargeting();
  void OnEntityState();
  void OnRemoveEntity();
  void OnAddAttachment();
  void OnRemoveAttachment();
  void OnPCInfo();
  void OnNPCInfo();
  void OnObjectInfo();
  void OnSPObjInfo();
  void OnCharName();

  // ---- Movement messages ----
  void OnMovement();
  void OnJump();
  void OnAnimate();
  void OnMoveSpeedAllowed();
  void OnAnimQueue();
  void OnBeginSprint();
  void OnMoveSpeedCurrent();
  void OnMoveMarker();
  void OnMoveVector();
  void OnRelicPos();

  // ---- Character state messages ----
  void OnStatUpdate();
  void OnPrimaryStatUpdate();
  void OnHitPoint(uint32_t selector);
  void OnChiPoint(uint32_t selector);
  void OnDamageUpdate();
  void OnTemplateUpdate();
  void OnLvlGauge();
  void OnModelID();
  void OnSetFlag();
  void OnInventory();
  void OnPCData();
  void OnCharAttributes();
  void OnSkillList();
  void OnPowerList();
  void OnStanceList();
  void OnTargetData();

  // ---- Party, social lists, journal, chain powers, information ----
  void OnPartyData();
  void OnPartyUpdate();
  void OnBrotherhood();
  void OnIgnoreList();
  void OnFriendList();
  void OnWho();
  void OnPartyFinder();
  void OnGMList();
  void OnArenaScore();
  void OnQuestDynamic();
  void OnQuestStory();
  void OnWarDiary();
  void OnChainPowList();
  void OnClanInfo();
  void OnWhois();
  void OnGuildInfo();

  // ---- Clans, guilds and the list window ----
  void OnOfferJoinParty();
  void OnOfferJoinBrother();
  void OnOfferJoinClan();
  void OnOfferJoinGuild();
  void OnOfferGuildAlly();
  void OnClanMemberList();
  void OnClanBarList();
  void OnHallList();
  void OnGuildList();
  void OnHallMemberList();
  void OnGuildMemberList();
  void OnClanOfficerList();
  void OnGuildOfficerList();
  void OnPKList();
  void OnClanUpdate();
  void OnGuildName();
  void OnGuildCreate();
  void OnGuildWarDeclare();
  void OnClanWarDeclare();
  void OnGuildWarList();
  void OnClanWarList();
  void OnClanTreasury();
  void OnClanPrestigeLog();
  // Guild, hall and guild-list requests; `type` is passed through (0 name hash, 1 character id ...).
  int SendHallListRequest(uint16_t index, uint32_t newList);
  int SendGuildAllyListRequest(uint16_t index, uint32_t newList) override;
  int SendHallMemberListRequest(uint32_t hallId, uint16_t index, uint32_t newList);
  int SendGuildMemberListRequest(uint32_t guildId, uint16_t index, uint32_t newList);
  int SendClanOfficerListRequest(uint16_t index, uint32_t newList);
  int SendGuildOfficerListRequest(uint16_t index, uint32_t newList);
  int SendGuildInvite(uint8_t type, uint32_t data);
  int SendGuildSetRank(uint8_t type, uint8_t rank, uint32_t data);
  int SendGuildStepdown(uint8_t type, uint32_t data);
  int SendGuildAlly(uint8_t type, uint32_t data);
  int SendLeaveGuild();
  int SendBreakAllegiance();
  int SendGuildInfoRequest();
  int SendPKListRequest();

  // The start of a list page of `kind`: a new list when paged or another kind is shown, the rows
  // still expected following the total.
  void BeginListPage(int32_t kind, uint32_t total, uint32_t start);
  // Adds a row (the entry is zeroed after the add) and counts it off the rows still expected.
  void AddListRow(ListWindowEntry& entry, int32_t kind, bool header);
  // Redraws the list window when rows are still expected (rows per page 0, 8 or 16).
  void FinishListPage(uint32_t rowsPerPage);
  // ---- Effect icons, chat, mail results, window and camera commands ----
  void OnAddEffectIcon();
  void OnRemoveEffectIcon();
  void OnEffectIcon(bool add);
  void OnChat();
  void OnNetCmd33Result(uint16_t id);
  void OnNetFriendResult(uint16_t id);
  void OnMailSendOK();
  void OnMailSendFail();
  void OnUICommand();
  void OnUIToggle();
  void OnUIShowItem();
  void OnUIShowNumber();
  void OnUIShowFlag();
  void OnCameraCommand();
  static uint32_t ChatColour(uint32_t type);
  static constexpr uint32_t kChatTextUnits = 82;
  static constexpr uint32_t kChatPrefixUnits = 64;

  // ---- Items, trade, merchants and auctions ----
  void OnGoldUpdate();
  void OnPCTradeReq();
  void OnTradeAgree();
  void OnBeginTrade();
  void OnEndTrade();
  void OnMerchantInventory(uint16_t id);
  void OnStoreOpen();
  void OnMouseSlot();
  void OnContainer(HandlerId handler);
  void OnItemEvaluated();
  void OnSidePocketData();
  void OnTradeData();
  void OnCurWeight();
  void OnAuctionList();
  void OnSetItem();
  void OnSetItem2();
  void OnIdentPrice();
  void OnBreakItemIcon();
  void OnClanUpgrInv();
  // Merchant, store and clan-upgrade operations of the windows.
  void MerchantNoOp() {}
  int SendAppraise() override;
  int SendIdentify() override;
  int SendMerchantSell() override;
  int SendMerchantBuy() override;
  void ScrollMerchantList(uint32_t up, uint32_t step) override;
  void SelectMerchantSlot(uint32_t row, uint32_t flags) override;
  void ScrollClanUpgradeList(uint32_t up, uint32_t step) override;
  void SelectClanUpgradeSlot(uint32_t row, uint32_t flags) override;
  int SendClanUpgradeSelected() override;
  int SendCloseMerchant();
  static uint32_t SetItemFlags(uint32_t item, uint32_t flags);

  // ---- State the handlers keep (the game object's) ----
  bool m_bResyncClock = false;
  bool m_bPCDataReceived = false;
  uint32_t m_dwOwnServerTime = 0;
  float m_OwnServerPos[3] = {};

  // ---- State the senders read and clear (the game object's) ----
  uint32_t m_dwOfferCharId = 0;
  SelectedItem m_SelectedItem{};
  uint32_t m_dwLastJumpTick = 0;
  bool m_bJumped = false;  // whether m_dwLastJumpTick holds a jump

 private:
  // One payload under construction on the sender's stack.
  struct Payload {
    uint8_t bytes[192] = {};
    platform::ByteWriter w{bytes, sizeof bytes};
  };
  int Send(uint16_t id, const Payload* payload, int packetClass);
  void SendLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SendLogAt(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void ConsoleV(const char* format, va_list args);
  int SendChallenge(uint16_t id, uint32_t value, const char* format);
  uint32_t CurrentTargetId() const;
  uint32_t OwnId() const;
  int SendEmpty(uint16_t id, int packetClass, const char* line);
  int SendIndex(uint16_t id, uint16_t index, const char* line);
  int SendWord(uint16_t id, uint32_t value, const char* line);
  int SendTargeted(uint16_t id, uint32_t target, const char* format);
  int SendOffer(uint16_t id, const char* format);
  int SendClanCommand(uint16_t id, uint8_t type, uint32_t data, const char* format);
  int SendListRequest(uint16_t id, uint16_t index, uint32_t newList, ListWindow window, const char* line);
  int SendAdminIdType(uint16_t id, uint32_t target, uint8_t type, const char* format);
  int SendAdminPos(uint16_t id, float x, float y, float z, const char* format);
  int SendAdminPoints(uint16_t id, uint32_t target, int32_t value, uint8_t percent, uint8_t absolute,
                      uint32_t radius, const char* format);
  // Party, list and clan helpers.
  uint32_t ListText(ListWindowEntry& e, uint32_t column, uint32_t textId, const uint32_t* args, uint32_t count,
                    uint32_t colour);
  void ListName(ListWindowEntry& e, uint32_t id, uint32_t kind, uint32_t colour);
  void ListStatus(ListWindowEntry& e, bool online);
  void ListRank(ListWindowEntry& e, uint32_t rank, bool officer);
  void ListHeader(int32_t kind, uint32_t textId, const uint32_t* args, uint32_t count, uint32_t sortKey,
                  uint32_t colour, uint8_t flags);
  void ListGuildHeader(int32_t kind, uint32_t ownerId, uint8_t flags);
  void OnMemberRanks(HandlerId handler, const char* name, int32_t kind, bool officer, bool hall);
  void OnNamedList(HandlerId handler, int32_t kind);
  void OnGuildOrHallList(HandlerId handler, const char* name, int32_t kind, bool hall);
  void OnOfferJoin(HandlerId handler, const char* name, const char* line, uint16_t acceptId, uint16_t declineId);
  void OnWarDeclare(bool guild);
  void OnWarList(bool guild);
  int32_t WarEventText(bool guild, bool onlyB, uint8_t type, uint32_t a, uint32_t b, uint32_t value, char16_t* out);
  void PartyNameKnown(uint32_t id, const char16_t* name, uint32_t length);
  void HoldForName(uint32_t entityId, uint32_t kind);
  void InfoLine(uint32_t textId, const uint32_t* args, uint32_t count, uint32_t colour, uint32_t tag, bool* first);
  void WidgetLine(uint32_t widget, const char16_t* text, uint32_t length, uint32_t colour, bool* first);
  int SendSetRank(uint16_t id, uint8_t type, uint8_t rank, uint32_t data, const char* format);
  int SendOwnerListRequest(uint16_t id, uint32_t owner, uint16_t index, const char* format);
  void ShowClanList(uint32_t newList, int32_t kind, ClanWindow window);
  void RunHandler(HandlerId handler, uint16_t id, uint32_t selector);
  // Expands with arguments into out (kTextUnits); its length, or -1 when the message was held.
  static constexpr uint32_t kTextUnits = 512;
  int32_t ExpandHeld(uint32_t textId, const uint32_t* args, uint32_t count, char16_t* out);
  void ShowTypedText(const char16_t* text, uint32_t length, uint8_t type, bool announceAll);
  void OnChallenge(bool team);
  void PrepareOffer(uint16_t acceptId, uint16_t declineId, const uint8_t* payload, uint16_t length);
  void Malformed(const char* name, HandlerId handler);
  bool LoadObject(EntityRecord* record, uint32_t model, uint32_t label, uint8_t loadState);
  void NameFromText(EntityRecord* record, uint32_t textId);
  void ApplyFlagEffect(CharacterRecord* record);
  void AddMovementSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing, uint8_t speed,
                         uint8_t jump);
  void RecordsFull();
  bool WithinRange(const float pos[3]);
  bool WithinRangeFor(const float pos[3], bool vector);
  void MoveEntity(uint32_t entity, uint32_t time, const float pos[3], float facing, uint8_t speed, uint8_t jump,
                  bool vector);
  void OnAbilityList(HandlerId handler, const char* name, const char* line, uint32_t key, AbilityEntry* table,
                     uint32_t capacity, int32_t* points, int32_t* count, uint32_t screenMode);
  void OnPoints(HandlerId handler, const char* name, uint32_t selector, uint32_t* current, uint32_t* maximum,
                const char* currentLine, const char* maximumLine);
  void AddSystemText(uint32_t textId, uint32_t colour, bool skipEmpty);
  bool InWorld();
  void EnsureTradeWindow();
  void FillMerchantList(MerchantList& list);
  void ScrollList(MerchantList* list, uint32_t up, uint32_t step, ItemView view);
  // The selected entry of a list, or 0 without a valid selection.
  static uint32_t SelectedEntry(const MerchantList* list);
  int SendMerchantWord(uint16_t id, const char* format);
  void AddInfoBlank();
  const platform::ByteReader Reader() const { return {m_RecvMsg.payload, m_RecvMsg.length}; }

  CHXO_Data& m_Data;
  IHXO_Network& m_Net;
  IHXO_Clock& m_Clock;
  IHXO_ProtocolHost& m_Host;
  MsgHeader m_RecvMsg;
  MsgHeader m_SendMsg;
  uint8_t m_RecvBuffer[kMaxMsgLength] = {};
  CHXO_NameWaitList m_WaitList;
  CHXO_ProtocolRequests m_Requests{*this};
  CHXO_ProtocolChatRequests m_ChatRequests{*this};
  CHXO_ObjectInfoList m_PendingObjects;
  bool m_bRecordsFullLogged = false;
};
