// Root and group dispatch over dense tables, the handler conventions, held messages.
#include <array>
#include <cstdio>
#include <cstring>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"

namespace {

using H = HandlerId;

// One inclusive range of message ids and the handler they lead to. Both ends must lie in the same
// group, since BuildTables takes the group from first alone. The selector separates ids that share
// a handler, such as 0x2006 with 0 and 0x2007 with 1 for kHitPoint.
struct Route {
  uint16_t first;
  uint16_t last;
  HandlerId handler;
  uint32_t selector;
};

// Every id the group dispatchers know, by group (0xA000 goes whole to the game core).
constexpr Route kRoutes[] = {
    {0x1000, 0x1000, H::kTargeting, 0}, {0x1002, 0x1002, H::kEntityState, 0},
    {0x1003, 0x1003, H::kRemoveEntity, 0}, {0x1006, 0x1006, H::kAddAttachment, 0},
    {0x1007, 0x1007, H::kRemoveAttachment, 0},
    {0x2000, 0x2004, H::kStatUpdate, 0}, {0x200B, 0x2015, H::kStatUpdate, 0},
    {0x202A, 0x202D, H::kStatUpdate, 0}, {0x2005, 0x2005, H::kPrimaryStatUpdate, 0},
    {0x2006, 0x2006, H::kHitPoint, 0}, {0x2007, 0x2007, H::kHitPoint, 1},
    {0x2008, 0x2008, H::kChiPoint, 0}, {0x2009, 0x2009, H::kChiPoint, 1},
    {0x200A, 0x200A, H::kDamageUpdate, 0}, {0x2016, 0x2016, H::kKnownNoOp, 0},
    {0x2020, 0x2020, H::kTemplateUpdate, 0}, {0x202E, 0x202E, H::kLvlGauge, 0},
    {0x203E, 0x203E, H::kModelID, 0}, {0x203F, 0x2041, H::kSetFlag, 0}, {0x2043, 0x2043, H::kSetFlag, 0},
    {0x4000, 0x4000, H::kMovement, 0}, {0x4002, 0x4002, H::kJump, 0}, {0x4003, 0x4003, H::kAnimate, 0},
    {0x4004, 0x4004, H::kMoveSpeedAllowed, 0}, {0x4005, 0x4005, H::kAnimQueue, 0},
    {0x4011, 0x4011, H::kBeginSprint, 0}, {0x4012, 0x4012, H::kMoveSpeedCurrent, 0},
    {0x4020, 0x4020, H::kMoveMarker, 0}, {0x4021, 0x4021, H::kMoveVector, 0},
    {0x4022, 0x4022, H::kRelicPos, 0},
    {0x5001, 0x5001, H::kAttackMode, 0}, {0x5002, 0x5002, H::kCombatFeedback, 0},
    {0x5003, 0x5003, H::kStance, 0}, {0x5004, 0x5004, H::kWeapon, 0},
    {0x500A, 0x500A, H::kDuelChallenge, 0}, {0x500D, 0x500D, H::kBeginWager, 0},
    {0x500E, 0x500E, H::kEndWager, 0}, {0x5029, 0x5029, H::kRdyWeapon, 0},
    {0x502F, 0x502F, H::kTeamChallenge, 0}, {0x5032, 0x5034, H::kCooldown, 0},
    {0x6005, 0x6005, H::kAddEffectIcon, 0}, {0x6006, 0x6006, H::kRemoveEffectIcon, 0},
    {0x6010, 0x6010, H::kChat, 0}, {0x6013, 0x6014, H::kNetCmd33Result, 0},
    {0x6015, 0x6016, H::kNetFriendResult, 0}, {0x6018, 0x6018, H::kMailSendOK, 0},
    {0x6019, 0x6019, H::kMailSendFail, 0}, {0x601A, 0x601A, H::kUICommand, 0},
    {0x601C, 0x601C, H::kUIToggle, 0}, {0x601D, 0x601D, H::kUIShowItem, 0},
    {0x601E, 0x601E, H::kUIShowNumber, 0}, {0x601F, 0x601F, H::kUIShowFlag, 0},
    {0x6020, 0x6020, H::kCameraCommand, 0}, {0x6021, 0x6021, H::kStoreOpen, 0},
    {0x7006, 0x7006, H::kGoldUpdate, 0}, {0x7007, 0x7007, H::kPCTradeReq, 0},
    {0x700A, 0x700A, H::kTradeAgree, 0}, {0x700B, 0x700B, H::kBeginTrade, 0},
    {0x700C, 0x700C, H::kEndTrade, 0}, {0x7011, 0x7014, H::kMerchantInventory, 0},
    {0x704E, 0x704E, H::kMerchantInventory, 0}, {0x701B, 0x701B, H::kMouseSlot, 0},
    {0x701C, 0x701C, H::kLootData, 0}, {0x701F, 0x701F, H::kStashData, 0},
    {0x7020, 0x7020, H::kRelicData, 0}, {0x702A, 0x702A, H::kItemEvaluated, 0},
    {0x7034, 0x7034, H::kSidePocketData, 0}, {0x7035, 0x7035, H::kTradeData, 0},
    {0x7038, 0x7038, H::kCurWeight, 0}, {0x7040, 0x7040, H::kAuctionList, 0},
    {0x7046, 0x7046, H::kSetItem, 0}, {0x7047, 0x7047, H::kSetItem2, 0},
    {0x7049, 0x7049, H::kIdentPrice, 0}, {0x704C, 0x704C, H::kBreakItemIcon, 0},
    {0x7051, 0x7051, H::kClanUpgrInv, 0},
    {0x8001, 0x8001, H::kEffect, 0}, {0x8005, 0x8005, H::kString, 0}, {0x8051, 0x8051, H::kString, 0},
    {0x8006, 0x8006, H::kNPCMessage, 0}, {0x8007, 0x8007, H::kWeather, 0},
    {0x8008, 0x8008, H::kGameTime, 0}, {0x800D, 0x801D, H::kVarString, 0},
    {0x8020, 0x8020, H::kGenEmote, 0}, {0x8023, 0x8023, H::kBufferString, 0},
    {0x8050, 0x8050, H::kBufferString, 0}, {0x8024, 0x8024, H::kConstFX, 0},
    {0x8032, 0x8039, H::kMultiStr, 0}, {0x8A17, 0x8A17, H::kSpawnDetail, 0},
    {0x8A18, 0x8A18, H::kSpawnPos, 0}, {0x8A19, 0x8A19, H::kServerSpawn, 0},
    {0x8A1B, 0x8A1B, H::kTagFlag, 0}, {0x8A28, 0x8A28, H::kGMWarList, 0},
    {0x9012, 0x9012, H::kResusOffer, 0}, {0x901A, 0x901A, H::kOfferGuard, 0},
    {0x901B, 0x901B, H::kGuardRange, 0},
    {0xC074, 0xC074, H::kTutorialZoneIn, 0},
    {0xD005, 0xD005, H::kCharName, 0}, {0xD00D, 0xD00D, H::kPCInfo, 0}, {0xD030, 0xD030, H::kPCInfo, 0},
    {0xD00E, 0xD00E, H::kNPCInfo, 0}, {0xD00F, 0xD00F, H::kObjectInfo, 0},
    {0xD010, 0xD010, H::kSPObjInfo, 0}, {0xD011, 0xD011, H::kInventory, 0},
    {0xD012, 0xD012, H::kPCData, 0}, {0xD013, 0xD013, H::kCharAttributes, 0},
    {0xD014, 0xD014, H::kSkillList, 0}, {0xD015, 0xD015, H::kPowerList, 0},
    {0xD016, 0xD016, H::kStanceList, 0}, {0xD017, 0xD017, H::kTargetData, 0},
    {0xD018, 0xD018, H::kPartyData, 0}, {0xD019, 0xD019, H::kBrotherhood, 0},
    {0xD020, 0xD020, H::kBrotherhood, 0}, {0xD01B, 0xD01B, H::kQuestDynamic, 0},
    {0xD01C, 0xD01C, H::kPartyUpdate, 0}, {0xD01D, 0xD01D, H::kQuestStory, 0},
    {0xD01E, 0xD01E, H::kIgnoreList, 0}, {0xD01F, 0xD01F, H::kFriendList, 0},
    {0xD021, 0xD021, H::kWho, 0}, {0xD022, 0xD022, H::kPartyFinder, 0},
    {0xD023, 0xD023, H::kGMList, 0}, {0xD024, 0xD024, H::kChainPowList, 0},
    {0xD025, 0xD025, H::kWarDiary, 0}, {0xD026, 0xD026, H::kClanInfo, 0},
    {0xD027, 0xD027, H::kArenaScore, 0}, {0xD029, 0xD029, H::kWhois, 0},
    {0xD02A, 0xD02A, H::kGuildInfo, 0},
    {0xE000, 0xE000, H::kOfferJoinParty, 0}, {0xE004, 0xE004, H::kOfferJoinBrother, 0},
    {msgid::kOfferJoinClan, msgid::kOfferJoinClan, H::kOfferJoinClan, 0}, {0xE017, 0xE017, H::kClanMemberList, 0},
    {msgid::kClanMemberListE020, msgid::kClanMemberListE020, H::kClanMemberList, 0}, {0xE01E, 0xE01E, H::kClanBarList, 0},
    {0xE021, 0xE021, H::kClanUpdate, 0}, {0xE022, 0xE023, H::kHallList, 0},
    {0xE03E, 0xE03F, H::kHallList, 0}, {0xE024, 0xE025, H::kGuildMemberList, 0},
    {0xE026, 0xE026, H::kGuildName, 0}, {0xE027, 0xE027, H::kGuildCreate, 0},
    {msgid::kOfferGuildAlly, msgid::kOfferGuildAlly, H::kOfferGuildAlly, 0}, {0xE02F, 0xE030, H::kClanOfficerList, 0},
    {0xE031, 0xE031, H::kGuildWarList, 0}, {0xE032, 0xE032, H::kClanWarList, 0},
    {0xE033, 0xE033, H::kGuildWarDeclare, 0}, {0xE034, 0xE034, H::kClanWarDeclare, 0},
    {0xE036, 0xE036, H::kClanTreasury, 0}, {0xE037, 0xE037, H::kPKList, 0},
    {0xE038, 0xE038, H::kClanPrestigeLog, 0}, {0xE03A, 0xE03B, H::kGuildList, 0},
    {0xE03C, 0xE03D, H::kHallMemberList, 0}, {0xE040, 0xE041, H::kGuildOfficerList, 0},
    {msgid::kOfferJoinGuild, msgid::kOfferJoinGuild, H::kOfferJoinGuild, 0},
};

// What a table slot leads to. Ids with the same handler and the same selector share one of these.
struct CaseTarget {
  HandlerId handler;
  uint32_t selector;
};

// Per group: a byte index for each of the 4096 ids into that group's case targets (0 = unlisted).
struct GroupTables {
  // The outer index is the top four bits of the id and the inner one its low twelve bits, so every
  // 16-bit id has a place.
  std::array<std::array<uint8_t, 0x1000>, 16> index{};
  // Slot 0 stays at its zero-initialised value for unlisted ids, which leaves 63 usable slots per
  // group. A group that needs more distinct targets requires a larger array here.
  std::array<std::array<CaseTarget, 64>, 16> targets{};
};

// Turns the readable route list into the lookup tables. It runs during compilation because kTables
// is constexpr, so a slot beyond the 64 targets would stop the build instead of writing out of
// bounds at run time.
constexpr GroupTables BuildTables() {
  GroupTables t{};
  std::array<uint8_t, 16> used{};
  for (const Route& r : kRoutes) {
    // The group is the top four bits: 0x2007 belongs to group 2.
    const uint32_t g = r.first >> 12;
    uint8_t slot = 0;
    // An existing slot with the same handler and selector is reused, which keeps the target list
    // short. 0x8005 and 0x8051 both lead to kString and share a slot. For 0x2007 the handler of
    // 0x2006 matches but the selector does not, so it gets slot 4 after kStatUpdate,
    // kPrimaryStatUpdate and the first kHitPoint.
    for (uint8_t i = 1; i <= used[g]; ++i)
      if (t.targets[g][i].handler == r.handler && t.targets[g][i].selector == r.selector) slot = i;
    if (slot == 0) {
      // The counter is raised before use, so the first slot handed out is 1 and 0 keeps its
      // meaning of unlisted.
      slot = ++used[g];
      t.targets[g][slot] = {r.handler, r.selector};
    }
    // The range includes last. If two routes cover the same id, the later one in the list
    // overwrites the earlier without any notice, so ranges must not overlap.
    for (uint32_t id = r.first; id <= r.last; ++id) t.index[g][id & 0xFFF] = slot;
  }
  return t;
}

// Lookups need no search and no start-up step; the price is 65536 index bytes in the program.
constexpr GroupTables kTables = BuildTables();

// Handlers whose received line obeys the id filter.
constexpr bool Filtered(HandlerId h) {
  switch (h) {
    // For these handlers the first id given to Received is compared with the filter. A new handler
    // that logs about one entity has to be added here, or its lines will appear whatever the
    // filter is set to.
    case H::kMovement: case H::kPCInfo: case H::kNPCInfo: case H::kSPObjInfo: case H::kObjectInfo:
    case H::kTargeting: case H::kCombatFeedback: case H::kStance: case H::kWeapon:
    case H::kRdyWeapon: case H::kAnimate: case H::kEntityState: case H::kRemoveEntity:
    case H::kEffect: case H::kJump: case H::kAddAttachment: case H::kMoveVector:
    case H::kAnimQueue: case H::kGoldUpdate:
      return true;
    default:
      return false;
  }
}

// Names the movement messages that arrive often enough to flood the console; RecvLogs asks for
// level 2 before it shows them.
constexpr bool Frequent(HandlerId h) {
  return h == H::kMovement || h == H::kJump || h == H::kMoveMarker || h == H::kMoveVector;
}

}  // namespace

CHXO_GameProtocol::CHXO_GameProtocol(CHXO_Data& data, IHXO_Network& net, IHXO_Clock& clock,
                                     IHXO_ProtocolHost& host)
    : m_Data(data), m_Net(net), m_Clock(clock), m_Host(host) {
  // The payload pointer is tied to the object's own buffer. ReplayHeldMessages depends on this, as
  // it copies into m_RecvBuffer and expects the handlers to read it through m_RecvMsg.
  m_RecvMsg.payload = m_RecvBuffer;
}

// Finds the handler with two array reads. Any 16-bit id is in range, because the shift gives 0 to
// 15 and the mask 0 to 0xFFF. An unlisted id ends at slot 0 of its group. The selector pointer may
// be null when the caller does not want it.
HandlerId CHXO_GameProtocol::HandlerFor(uint16_t id, uint32_t* selector) {
  const CaseTarget& t = kTables.targets[id >> 12][kTables.index[id >> 12][id & 0xFFF]];
  if (selector != nullptr) *selector = t.selector;
  return t.handler;
}

// Routes the message in m_RecvMsg and is also called for replayed messages. It returns 1 for a
// message that was handled or deliberately ignored and 0 for an id without a route; for group
// 0xA000 the host's own result is passed on.
int CHXO_GameProtocol::DispatchGameMsg() {
  const uint16_t id = m_RecvMsg.id;
  switch (id & 0xF000) {
    // These groups have no routes and are ignored as a whole. They report 1, so the caller does
    // not see them as unknown ids.
    case 0x0000:
    case 0x3000:
    case 0xB000:
    case 0xF000:
      return 1;
    case 0xA000:
      return m_Host.HandleSystemMessage(id);
    default:
      break;
  }
  uint32_t selector = 0;
  const HandlerId handler = HandlerFor(id, &selector);
  // A routed message counts as handled from here on, even if its handler rejects the length,
  // because the handlers return nothing.
  if (handler == H::kNone) return 0;
  RunHandler(handler, id, selector);
  return 1;
}

// Calls the member function for a handler. Handlers that serve several ids and must tell them
// apart receive the id, a few receive the selector, and the others take all they need from
// m_RecvMsg. A new handler needs an entry in kRoutes as well as a case here.
void CHXO_GameProtocol::RunHandler(HandlerId handler, uint16_t id, uint32_t selector) {
  switch (handler) {
    // Listing the id with this handler makes the dispatch return 1, where an unlisted id would
    // return 0.
    case H::kKnownNoOp: return;
    case H::kSpawnDetail: OnSpawnDetail(); return;
    case H::kSpawnPos: OnSpawnPos(); return;
    case H::kServerSpawn: OnServerSpawn(); return;
    case H::kTagFlag: OnTagFlag(); return;
    case H::kGMWarList: OnGMWarList(); return;
    case H::kAttackMode: OnAttackMode(); return;
    case H::kCombatFeedback: OnCombatFeedback(); return;
    case H::kStance: OnStance(); return;
    case H::kWeapon: OnWeapon(); return;
    case H::kRdyWeapon: OnRdyWeapon(); return;
    case H::kBeginWager: OnBeginWager(); return;
    case H::kEndWager: OnEndWager(); return;
    // The id is passed because it carries the cooldown kind, which the payload does not.
    case H::kCooldown: OnCooldown(id); return;
    case H::kEffect: OnEffect(); return;
    case H::kString: OnString(id); return;
    case H::kNPCMessage: OnNPCMessage(); return;
    case H::kWeather: OnWeather(); return;
    case H::kGameTime: OnGameTime(); return;
    case H::kVarString: OnVarString(id); return;
    case H::kGenEmote: OnGenEmote(); return;
    case H::kBufferString: OnBufferString(id); return;
    case H::kConstFX: OnConstFX(); return;
    case H::kMultiStr: OnMultiStr(id); return;
    case H::kResusOffer: OnResusOffer(); return;
    case H::kOfferGuard: OnOfferGuard(); return;
    case H::kGuardRange: OnGuardRange(); return;
    case H::kDuelChallenge: OnDuelChallenge(); return;
    case H::kTeamChallenge: OnTeamChallenge(); return;
    case H::kTutorialZoneIn: OnTutorialZoneIn(); return;
    case H::kTargeting: OnTargeting(); return;
    case H::kEntityState: OnEntityState(); return;
    case H::kRemoveEntity: OnRemoveEntity(); return;
    case H::kAddAttachment: OnAddAttachment(); return;
    case H::kRemoveAttachment: OnRemoveAttachment(); return;
    case H::kPCInfo: OnPCInfo(); return;
    case H::kNPCInfo: OnNPCInfo(); return;
    case H::kObjectInfo: OnObjectInfo(); return;
    case H::kSPObjInfo: OnSPObjInfo(); return;
    case H::kCharName: OnCharName(); return;
    case H::kMovement: OnMovement(); return;
    case H::kJump: OnJump(); return;
    case H::kAnimate: OnAnimate(); return;
    case H::kMoveSpeedAllowed: OnMoveSpeedAllowed(); return;
    case H::kAnimQueue: OnAnimQueue(); return;
    case H::kBeginSprint: OnBeginSprint(); return;
    case H::kMoveSpeedCurrent: OnMoveSpeedCurrent(); return;
    case H::kMoveMarker: OnMoveMarker(); return;
    case H::kMoveVector: OnMoveVector(); return;
    case H::kRelicPos: OnRelicPos(); return;
    case H::kStatUpdate: OnStatUpdate(); return;
    case H::kPrimaryStatUpdate: OnPrimaryStatUpdate(); return;
    // The selector is 0 for 0x2006 and 1 for 0x2007; kChiPoint uses it in the same way for 0x2008
    // and 0x2009.
    case H::kHitPoint: OnHitPoint(selector); return;
    case H::kChiPoint: OnChiPoint(selector); return;
    case H::kDamageUpdate: OnDamageUpdate(); return;
    case H::kTemplateUpdate: OnTemplateUpdate(); return;
    case H::kLvlGauge: OnLvlGauge(); return;
    case H::kModelID: OnModelID(); return;
    case H::kSetFlag: OnSetFlag(); return;
    case H::kInventory: OnInventory(); return;
    case H::kPCData: OnPCData(); return;
    case H::kCharAttributes: OnCharAttributes(); return;
    case H::kSkillList: OnSkillList(); return;
    case H::kPowerList: OnPowerList(); return;
    case H::kStanceList: OnStanceList(); return;
    case H::kTargetData: OnTargetData(); return;
    case H::kPartyData: OnPartyData(); return;
    case H::kPartyUpdate: OnPartyUpdate(); return;
    case H::kBrotherhood: OnBrotherhood(); return;
    case H::kIgnoreList: OnIgnoreList(); return;
    case H::kFriendList: OnFriendList(); return;
    case H::kWho: OnWho(); return;
    case H::kPartyFinder: OnPartyFinder(); return;
    case H::kGMList: OnGMList(); return;
    case H::kArenaScore: OnArenaScore(); return;
    case H::kQuestDynamic: OnQuestDynamic(); return;
    case H::kQuestStory: OnQuestStory(); return;
    case H::kWarDiary: OnWarDiary(); return;
    case H::kChainPowList: OnChainPowList(); return;
    case H::kClanInfo: OnClanInfo(); return;
    case H::kWhois: OnWhois(); return;
    case H::kGuildInfo: OnGuildInfo(); return;
    case H::kOfferJoinParty: OnOfferJoinParty(); return;
    case H::kOfferJoinBrother: OnOfferJoinBrother(); return;
    case H::kOfferJoinClan: OnOfferJoinClan(); return;
    case H::kOfferJoinGuild: OnOfferJoinGuild(); return;
    case H::kOfferGuildAlly: OnOfferGuildAlly(); return;
    case H::kClanMemberList: OnClanMemberList(); return;
    case H::kClanBarList: OnClanBarList(); return;
    case H::kHallList: OnHallList(); return;
    case H::kGuildList: OnGuildList(); return;
    case H::kHallMemberList: OnHallMemberList(); return;
    case H::kGuildMemberList: OnGuildMemberList(); return;
    case H::kClanOfficerList: OnClanOfficerList(); return;
    case H::kGuildOfficerList: OnGuildOfficerList(); return;
    case H::kPKList: OnPKList(); return;
    case H::kClanUpdate: OnClanUpdate(); return;
    case H::kGuildName: OnGuildName(); return;
    case H::kGuildCreate: OnGuildCreate(); return;
    case H::kGuildWarDeclare: OnGuildWarDeclare(); return;
    case H::kClanWarDeclare: OnClanWarDeclare(); return;
    case H::kGuildWarList: OnGuildWarList(); return;
    case H::kClanWarList: OnClanWarList(); return;
    case H::kClanTreasury: OnClanTreasury(); return;
    case H::kClanPrestigeLog: OnClanPrestigeLog(); return;
    // Effect icons, chat, mail results, window and camera commands.
    case H::kAddEffectIcon: OnAddEffectIcon(); return;
    case H::kRemoveEffectIcon: OnRemoveEffectIcon(); return;
    case H::kChat: OnChat(); return;
    case H::kNetCmd33Result: OnNetCmd33Result(id); return;
    case H::kNetFriendResult: OnNetFriendResult(id); return;
    case H::kMailSendOK: OnMailSendOK(); return;
    case H::kMailSendFail: OnMailSendFail(); return;
    case H::kUICommand: OnUICommand(); return;
    case H::kUIToggle: OnUIToggle(); return;
    case H::kUIShowItem: OnUIShowItem(); return;
    case H::kUIShowNumber: OnUIShowNumber(); return;
    case H::kUIShowFlag: OnUIShowFlag(); return;
    case H::kCameraCommand: OnCameraCommand(); return;
    // Items, trade, merchants and auctions.
    case H::kStoreOpen: OnStoreOpen(); return;
    case H::kGoldUpdate: OnGoldUpdate(); return;
    case H::kPCTradeReq: OnPCTradeReq(); return;
    case H::kTradeAgree: OnTradeAgree(); return;
    case H::kBeginTrade: OnBeginTrade(); return;
    case H::kEndTrade: OnEndTrade(); return;
    // Five ids lead here, 0x7011 to 0x7014 and 0x704E, so the id is passed on to tell them apart.
    case H::kMerchantInventory: OnMerchantInventory(id); return;
    case H::kMouseSlot: OnMouseSlot(); return;
    // The three container messages share one function, which gets the handler value itself to know
    // which of them it is dealing with.
    case H::kLootData: case H::kStashData: case H::kRelicData: OnContainer(handler); return;
    case H::kItemEvaluated: OnItemEvaluated(); return;
    case H::kSidePocketData: OnSidePocketData(); return;
    case H::kTradeData: OnTradeData(); return;
    case H::kCurWeight: OnCurWeight(); return;
    case H::kAuctionList: OnAuctionList(); return;
    case H::kSetItem: OnSetItem(); return;
    case H::kSetItem2: OnSetItem2(); return;
    case H::kIdentPrice: OnIdentPrice(); return;
    case H::kBreakItemIcon: OnBreakItemIcon(); return;
    case H::kClanUpgrInv: OnClanUpgrInv(); return;
    // Group 0xA000 goes to HandleSystemMessage before any handler is chosen.
    case H::kNone: case H::kSystemMessage: case H::kCount: return;
  }
}

// ---- Handler conventions ----------------------------------------------------------------------

namespace {
// Level 0 logs nothing, level 1 logs everything but the frequent movement messages, and level 2 or
// higher logs those too.
bool RecvLogs(HandlerId handler, uint32_t level) { return Frequent(handler) ? level >= 2 : level != 0; }
}  // namespace

bool CHXO_GameProtocol::LengthIs(const char* name, uint32_t length, HandlerId handler) {
  return LengthIsEither(name, length, length, handler);
}

// Handlers read their payload at fixed offsets, so this check must pass before the first read. On
// a mismatch it writes the log line itself, and the handler just returns.
bool CHXO_GameProtocol::LengthIsEither(const char* name, uint32_t a, uint32_t b, HandlerId handler) {
  if (m_RecvMsg.length == a || m_RecvMsg.length == b) return true;
  Malformed(name, handler);
  return false;
}

void CHXO_GameProtocol::Malformed(const char* name, HandlerId handler) {
  // Only the movement message keeps its malformed line for level 2.
  const uint32_t level = m_Host.RecvLogLevel();
  // This deliberately differs from RecvLogs: a malformed jump, move marker or move vector message
  // is reported from level 1 on, although its normal line needs level 2.
  if (handler == H::kMovement ? level >= 2 : level != 0) {
    char line[160];
    std::snprintf(line, sizeof line, "CLIENT:: Msg for %s invalid or corrupt!\n", name);
    m_Host.EngineLogLine(line);
  }
}

// Checks a message made of a fixed part and count entries of unit bytes. With base 4, count 3 and
// unit 20 the length must be exactly 64.
bool CHXO_GameProtocol::LengthIsCounted(const char* name, uint32_t base, uint32_t count, uint32_t unit,
                                        HandlerId handler) {
  // The sum is done in 64 bits because count can come from the message. In 32 bits, a count of
  // 0x40000000 with unit 4 would wrap to 0 and a message holding just the base would pass.
  const uint64_t want = uint64_t{base} + uint64_t{count} * unit;
  // A size beyond 16 bits becomes 0x10000, one more than the largest 16-bit length, so it stays a
  // mismatch after narrowing to 32 bits.
  const uint32_t exact = want > 0xFFFF ? 0x10000u : static_cast<uint32_t>(want);
  return LengthIs(name, exact, handler);
}

// Decides whether the received line is written: first by log level, then by the id filter for
// those handlers that obey it. A filter of 0 means that no filter is set.
bool CHXO_GameProtocol::ShouldLogReceived(HandlerId handler, uint32_t subject, uint32_t subject2) {
  if (!RecvLogs(handler, m_Host.RecvLogLevel())) return false;
  const uint32_t filter = m_Host.LogIdFilter();
  if (filter == 0 || !Filtered(handler)) return true;
  // Combat feedback is the one message with two subjects, so a filter on 77 shows the blows struck
  // by 77 and those that hit 77. For other handlers the second id is not looked at.
  return subject == filter || (handler == H::kCombatFeedback && subject2 == filter);
}

// The check comes before any formatting, so a suppressed line costs no text work. The arguments
// must match the format exactly, as in printf, because nothing converts them on the way to
// ConsoleV.
void CHXO_GameProtocol::Received(HandlerId handler, uint32_t subject, uint32_t subject2, const char* format, ...) {
  if (!ShouldLogReceived(handler, subject, subject2)) return;
  va_list args;
  va_start(args, format);
  ConsoleV(format, args);
  va_end(args);
}

void CHXO_GameProtocol::ConsoleV(const char* format, va_list args) {
  char line[512];
  // A line that is too long is cut at 511 characters and still ends with a terminator.
  std::vsnprintf(line, sizeof line, format, args);
  m_Host.ConsoleLine(line);
}

// ---- Held messages ------------------------------------------------------------------------------

int CHXO_GameProtocol::HoldMessageForUnknownName() {
  // Both values describe the host's most recent text expansion, so the caller must ask before it
  // expands anything else. The result is 1 if the current message was put on the wait list
  // procedure and 0 if no name was missing.
  const uint32_t status = m_Host.LastExpandStatus();
  const uint32_t id = m_Host.LastExpandMissingId();
  uint32_t kind;
  // Status 17 always means a character name. Status 5 counts as one only if the top four bits of
  // the id are 4, as in 0x40000123. Status 16 means a guild name, and any other status holds
  // nothing.
  if (status == 17 || (status == 5 && (id >> 28) == 4)) {
    kind = 1;
  } else if (status == 16) {
    kind = 0;
  } else {
    return 0;
  }
  HoldForName(id, kind);
  return 1;
}

// The current message waits for name `entityId` of `kind` (0 guild, 1 character), which is asked for.
void CHXO_GameProtocol::HoldForName(uint32_t entityId, uint32_t kind) {
  bool dropped = false;
  HeldMessage* held = m_WaitList.Append(&dropped);
  // A full list gives up its oldest message to make room. That message will not be replayed, so
  // the loss is logged.
  if (dropped) m_Host.EngineLogLine("CLIENT:: Name wait list full, oldest held message dropped\n");
  // Without an entry there is nothing to replay later, so the name is not requested either.
  if (held == nullptr) return;
  held->entityId = entityId;
  held->nameKind = kind;
  held->id = m_RecvMsg.id;
  // The length is cut to kMaxMsgLength so that the copy below fits the payload of the held entry.
  held->length = static_cast<uint16_t>(m_RecvMsg.length <= kMaxMsgLength ? m_RecvMsg.length : kMaxMsgLength);
  // The bytes are copied because the receive buffer is reused, at the latest when
  // ReplayHeldMessages loads another message into it.
  std::memcpy(held->payload, m_RecvMsg.payload, held->length);
  // The request uses the same kind as the held entry. The answer must reach ReplayHeldMessages
  // with this id and kind, or the entry stays on the list.
  if (kind == 1)
    SendCharNameRequest(entityId);
  else
    SendGuildNameRequest(entityId);
}

void CHXO_GameProtocol::ReplayHeldMessages(uint32_t entityId, uint32_t nameKind) {
  // The count is taken before the walk. A replayed message may be held again because it lacks
  // another name, and it is then appended anew. With three entries at the start, exactly three are
  // visited, so a message appended during the walk is left for a later name and the loop is sure
  // to end.
  uint32_t n = m_WaitList.Count();
  HeldMessage* node = m_WaitList.Head();
  while (node != nullptr && n > 0) {
    --n;
    // The successor is read first, because the node may be removed before the loop moves on.
    HeldMessage* next = CHXO_NameWaitList::NextOf(node);
    // Guild and character names are told apart by kind, so an equal id of the other kind does not
    // release the message.
    if (node->nameKind == nameKind && node->entityId == entityId) {
      // The held message takes the place of the current one, so a handler that calls this function
      // must have finished with m_RecvMsg. OnGuildName calls it as its last step for that reason.
      m_RecvMsg.id = node->id;
      m_RecvMsg.length = node->length;
      std::memcpy(m_RecvBuffer, node->payload, node->length);
      // The node is removed after its contents are copied out and before the dispatch. If the
      // handler holds the message again, its old entry is already gone and its place in the list
      // is free for the new one.
      m_WaitList.Remove(node);
      // The message runs through the normal dispatch from the beginning, so its handler repeats
      // everything it did before it was held and must be able to bear that.
      DispatchGameMsg();
    }
    node = next;
  }
}
