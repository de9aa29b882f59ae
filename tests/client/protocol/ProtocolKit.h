// Test kit of the game protocol: a host double that logs calls, payload builders by offset,
// and a fixture that owns the protocol over the harness's captured sends.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/data/CooldownList.h"
#include "client/data/Data.h"
#include "client/data/DialogResponse.h"
#include "client/data/GameEventQueue.h"
#include "client/protocol/GameProtocol.h"
#include "tests/client/harness/Harness.h"
#include "tests/client/harness/ZoneMessages.h"

namespace hx::test {

// Stands in for the game behind the protocol, so that a test can drive message handling without
// any windows, models or world. Queries answer from public fields that a test sets beforehand,
// while many requests to show or change something become text lines in the inherited call log.
// State that the protocol edits in place, such as items, cooldowns and the offer dialog, is handed
// out by reference and read back from the same fields. ProtocolFixture joins this host, the data
// object and the harness to one protocol: a test sets fields, delivers a message, then compares
// the recorded lines and the sent messages. OfferFixture adds the event queue through which an
// accepted or declined offer is read back.
class TestProtocolHost final : public IHXO_ProtocolHost, public CallLog {
 public:
  // These three are returned unchanged by SendLogLevel, RecvLogLevel and LogIdFilter, so a test
  // sets them before the message whose logging it wants to check.
  uint32_t sendLog = 0, recvLog = 0, idFilter = 0;
  uint32_t expandStatus = 0, expandMissingId = 0;
  bool hasPose = true;
  float pose[4] = {1.0f, 2.0f, 3.0f, 0.0f};
  uint8_t speedByte = 2, stateByte = 0;
  bool quitPending = false;
  bool listPageOpen = false;
  uint32_t chatTab = 0;
  std::vector<uint32_t> party;
  int32_t lastStoryPage = 0;
  // Handed out by reference through WarList, so whatever the protocol writes there stays for the
  // test to inspect. The braces start it value-initialized.
  GmWarList warList{};
  int systemResult = 1;
  // A non-null marker and not a real object: 0x1000 may be passed along and compared, but must not
  // be dereferenced.
  ObjectHandle* handle = reinterpret_cast<ObjectHandle*>(0x1000);
  // Kept apart from the call log: lines sent to ConsoleLine and EngineLogLine do not show up in
  // Called or in the recorded calls, so a test checks these two vectors directly.
  std::vector<std::string> console, engineLog;

  uint32_t SendLogLevel() override { return sendLog; }
  uint32_t RecvLogLevel() override { return recvLog; }
  uint32_t LogIdFilter() override { return idFilter; }
  // Building a std::string copies the text, so the caller may reuse its buffer afterwards. The
  // pointer must be a terminated string and not null.
  void ConsoleLine(const char* text) override { console.emplace_back(text); }
  void EngineLogLine(const char* text) override { engineLog.emplace_back(text); }
  uint32_t LastExpandStatus() override { return expandStatus; }
  uint32_t LastExpandMissingId() override { return expandMissingId; }
  uint32_t ExpandText(uint32_t textId, uint32_t value, char16_t* out, uint32_t capacity) override;
  int HandleSystemMessage(uint16_t id) override;
  bool OwnPose(float* x, float* y, float* z, float* heading) override;
  uint8_t OwnSpeedByte() override { return speedByte; }
  uint8_t OwnStateByte() override { return stateByte; }
  bool IsQuitPending() override { return quitPending; }
  void ClearPendingQuit() override;
  // Requests without arguments are logged as their bare name, and a test has to match that name
  // exactly.
  void StopSteeringForPower() override { Record("StopSteeringForPower"); }
  void ShowSystemText(uint32_t textId, uint32_t colour) override;
  void ShowListWindow(ListWindow window, int32_t show) override;
  bool IsListPageOpen() override { return listPageOpen; }
  void ShowInfoWindow(int32_t a, int32_t b, int32_t c) override;
  void ShowAdminClanList() override { Record("ShowAdminClanList"); }
  uint32_t ShownChatTab() override { return chatTab; }
  void AddInfoLine(uint32_t textId, uint32_t value, uint32_t colour, bool firstLine) override;
  // Only logs the request. It leaves infoOpen alone, so IsInfoWindowOpen keeps its answer until a
  // test changes the field.
  void OpenInfoWindow() override { Record("OpenInfoWindow"); }
  void ReopenJournal(uint32_t tab) override;
  uint32_t PartyMemberIds(uint32_t* ids, uint32_t capacity) override;
  int32_t LastStoryQuestPage() override { return lastStoryPage; }
  void SetAwaitedQuest(uint32_t questId) override;
  void ResetAuctionList(uint32_t set) override;
  // The protocol works on the host's own list and not on a copy, so entries persist from one
  // delivered message to the next.
  GmWarList& WarList() override { return warList; }
  ObjectHandle* CreateGameObjectHandle(uint32_t id, uint32_t model, float x, float y, float z, float facing,
                                       uint32_t label) override;
  void SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) override;

  // Combat, world texts and effects, offers (ProtocolKit_Offers.cpp).
  NameState nameState = NameState::kNamed;
  uint32_t talkLabel = 0;  // set by BeginNpcDialog as the game sets it
  // BeginNpcDialog returns the old npcShowing and then sets it, so a test that wants a first
  // opening again must put it back to false. questPending is dropped by ClearPendingQuest.
  // hasDistance is what DistanceSquaredTo returns, and false stands for a character whose distance
  // cannot be told.
  bool npcShowing = false, infoOpen = false, questPending = false, hasDistance = true;
  // PendingQuestTitle copies both values out even while questPending is false, so they need
  // sensible values only when a test sets that flag.
  uint32_t questTitle = 0, questKind = 0;
  std::set<uint32_t> unknownTexts;  // text ids the string table lacks: they expand to nothing
  // Already squared, and the same for each character asked about: to place a character 10 units
  // away, set 100.0f.
  float distanceSquared = 0.0f;
  // A real cooldown list and not a double, so the protocol's changes to it follow the client's own
  // rules and can be checked through its normal methods.
  CHXO_CooldownList cooldowns;
  // The real offer dialog. OfferFixture gives it an event queue, and its Accept and Decline are
  // what Answer calls.
  CHXO_DialogResponse dialog;
  void SetAttackMode(uint8_t mode) override;
  void ApplyCombatHealth(uint32_t attacker, uint32_t target, uint8_t percent) override;
  void PlayCombatHit(uint32_t target, int32_t feedback) override;
  // The id is ignored, so attacker and target get the same name state within one message.
  NameState CombatNameState(uint32_t) override { return nameState; }
  uint32_t ExpandTextArgs(uint32_t textId, const uint32_t* args, uint32_t count, char16_t* out,
                          uint32_t capacity) override;
  void AddSystemMessage(const char16_t* text, uint32_t length, uint32_t colour) override;
  bool FloatCombatNumber(uint32_t target, bool own, const char* text, uint8_t kind) override;
  void SetOwnWeapon(uint8_t location) override;
  void KeepPoseAfterStance(uint32_t character) override;
  void BeginWager(uint32_t partner) override;
  void EndWager() override { Record("EndWager"); }
  // Returns the member itself, so cooldowns set up by a test are the ones the protocol sees.
  CHXO_CooldownList& Cooldowns() override { return cooldowns; }
  void DebugOutput(const char* text) override;
  void AddInfoText(const char16_t* text, uint32_t length, uint32_t colour, uint32_t answerId,
                   int32_t firstLine) override;
  void ScrollInfoToFirstLine() override { Record("ScrollInfoToFirstLine"); }
  bool IsInfoWindowOpen() override { return infoOpen; }
  void ShowInfoReader(int32_t option) override;
  void AddAnnouncement(const char16_t* text, uint32_t length, uint32_t colour) override;
  void SetTextBuffer(const char16_t* text, uint32_t length) override;
  bool PendingQuestTitle(uint32_t* titleTextId, uint32_t* kind) override;
  void ClearPendingQuest() override;
  bool BeginNpcDialog(uint32_t label) override;
  // Gives back the label of the last BeginNpcDialog call, or one that a test put there to start in
  // the middle of a talk.
  uint32_t TalkLabel() override { return talkLabel; }
  void ShowEffect(uint32_t effect, uint32_t target, float x, float y, float z) override;
  void ShowConstEffect(uint32_t entity, uint32_t effect) override;
  void PlayEmote(uint32_t character, uint16_t emote, uint32_t target) override;
  void ShowGenericEmote(uint32_t emote, uint32_t character, uint32_t target) override;
  void SetGameTime(float time, float speed) override;
  CHXO_DialogResponse& DialogResponse() override { return dialog; }
  void ShowConfirmBox(uint32_t textId, const uint32_t* args, uint32_t count) override;
  void ShowTeamChallengeButton() override { Record("ShowTeamChallengeButton"); }
  bool DistanceSquaredTo(uint32_t character, float* squared) override;
  void SetGuardState(uint32_t character, float rangeSquared, bool inRange) override;
  // Zone, messages of the day, mail, tutorial.
  MotdDownload motd{};
  // The two flags behave differently when read: TakeMotdWindowRequest clears its flag, so a
  // request is seen once, while TakeShowRemaining leaves showRemaining as it is.
  bool motdWindowRequest = false, showRemaining = false;
  void ZoneEnded(bool suppressMoveLock) override;
  MotdDownload& Motd() override { return motd; }
  bool TakeMotdWindowRequest() override;
  // Does not reset the flag, so repeated calls give the same answer until a test changes it.
  bool TakeShowRemaining() override { return showRemaining; }
  void ShowMotd() override { Record("ShowMotd"); }
  uint32_t FilterChatText(char16_t* text, uint32_t length) override;
  void SetTutorialPending() override { Record("SetTutorialPending"); }
  bool SelectServerTarget(EntityRecord* record) override;
  void ClearTarget() override;
  void SetEntityState(uint32_t entity, uint8_t state, uint32_t cause) override;
  void RemoveEntity(uint32_t entity) override;
  void SetEntityAttachment(uint32_t entity, uint16_t item, uint8_t location) override;
  void SetEntityStance(uint32_t entity, uint32_t stance) override;
  void SetEntityWeapon(uint32_t entity, uint32_t weapon, int32_t a, int32_t readied) override;
  bool LoadCharacterModel(CharacterRecord* record, uint32_t model, bool player) override;
  void ReleaseEntityModel(EntityRecord* record) override;
  void StartMotionQueue(CharacterRecord* record, const float speeds[4]) override;
  void PlayCharacterAction(CharacterRecord* record, uint32_t modeFromEnd, uint32_t action, bool blend) override;
  void UpdateEntityStatusEffects(CharacterRecord* record) override;
  void UpdateNameTag(EntityRecord* record) override;
  void CharacterNameKnown(uint32_t id, const char16_t* name, uint32_t length) override;
  void RefreshListWindow(uint32_t option) override;
  void AddPositionSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing, uint32_t speed) override;
  void AddStopSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing, uint32_t speed, uint32_t moveFlags) override;
  void ClearMotion(CharacterRecord* record) override;
  void SetMotionFacing(CharacterRecord* record, float facing) override;
  bool ModelOutOfDate(EntityRecord* record, bool clear) override;
  void PlaceObjectModel(EntityRecord* record, const float pos[3], float facing) override;
  void SetRadarMarker(uint32_t id, const float pos[3], uint32_t flags) override;
  void SetRelicMarker(uint32_t id, const float pos[3]) override;
  void SetModelMotionBlur(CharacterRecord* record, bool on) override;
  void SetModelSpeedFactor(CharacterRecord* record, float factor) override;
  void AnimateEntity(uint32_t entity, uint32_t animation, uint32_t target) override;
  // Returns a field declared near the end of the class. That compiles because member function
  // bodies are treated as if they stood after the whole class.
  uint32_t GuardedCharacterId() override { return guarded; }
  void RefreshGuardWindow() override;
  void SetGuardHealth(uint32_t percent) override;
  uint8_t OwnPoseByte() override { return ownPose; }
  bool IsMoveLockSuppressed() override { return moveLockSuppressed; }
  void SnapOwnCharacter(const float pos[3], float facing) override;
  void SetOwnAnimation(uint32_t animation, uint32_t tick, uint32_t target, float factor, const uint32_t* followUps, uint32_t count) override;
  void SetOwnPlaybackFactor(float factor) override;
  void SetOwnMoveSpeed(float speed) override;
  bool IsPlayerCharacterModel(CharacterRecord*) override { return playerModel; }
  void ChangeAppearance(CharacterRecord* record, uint32_t appearance) override;
  // Valid slots are 0 to 9, matching the size of ownEffects. Slot 10 or above answers 0, the same
  // as an empty slot, instead of reading past the array.
  uint32_t OwnEffectSlot(uint32_t slot) override { return slot < 10 ? ownEffects[slot] : 0; }
  void SetOwnEffectSlot(uint32_t slot, uint32_t effect) override;
  void RefreshWindowIfShown(uint32_t screenMode) override;
  void RefreshHotBar() override;
  void SetGauge(uint32_t widget, uint32_t percent) override;
  void ShowLevelNotice(uint32_t textId) override;
  void ShowGainText(uint32_t textId, uint32_t value, uint32_t colour) override;
  // One icon for whatever item is asked about, so a test recognises it by the value of itemIcon,
  // 77 unless changed.
  uint32_t ItemIcon(uint32_t) override { return itemIcon; }
  void SetDragIcon(uint32_t icon) override;
  void SetWeather(uint8_t code) override;
  void EntityTableValues(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) override;
  void SetTargetHealth(uint32_t percent) override;
  bool IsTargetPanelOpen() override { return targetPanelOpen; }
  void RefreshTargetPanel() override;
  void SetTargetPanelHealth(uint32_t percent) override;
  uint32_t OptionFlags() override { return options; }
  // Replaces the whole word and logs nothing, so the result is checked through the options field.
  // With options at 5, a call with 1 leaves 1 and not 5; a caller that wants to keep other bits
  // must read OptionFlags first.
  void SetOptionFlags(uint32_t flags) override { options = flags; }
  bool MotdVersionKnown() override { return motdKnown; }
  void MarkMotdToOpen() override;
  bool WantsTips() override { return wantsTips; }
  bool TutorialPending() override { return tutorialPending; }
  bool TutorialWindowOpen() override { return tutorialWindowOpen; }
  void ShowTipOfTheDay() override;
  void ShowTutorialWindow() override;
  // Party, social lists, journal, clans and guilds (ProtocolKit_Social.cpp).
  bool partyShown = false;
  bool hasExpandColour = false;
  uint32_t expandColour = 0;
  // Answers from the flag alone. RefreshPartyWindow only logs, so showing or hiding the party is
  // up to the test.
  bool IsPartyShown() override { return partyShown; }
  void RefreshPartyWindow() override { Record("RefreshPartyWindow"); }
  void ShowChainPowerWindow(int32_t show, int32_t refresh) override;
  void RefreshChainPowerSlots() override { Record("RefreshChainPowerSlots"); }
  void AddWidgetText(uint32_t widget, const char16_t* text, uint32_t length, uint32_t colour, bool clear) override;
  void ShowSocialList(uint32_t panel) override;
  void FreeNameTag(int32_t slot) override;
  void OpenGuildCreateWindow(const char16_t* text, uint32_t length) override;
  void OpenTreasuryAmount() override { Record("OpenTreasuryAmount"); }
  bool TakeExpandColour(uint32_t* colour) override;
  void HideClanWindows() override { Record("HideClanWindows"); }
  void ShowClanWindow(ClanWindow window) override;

  // Compares whole lines, arguments included: after BeginWager for partner 7 the line is
  // "BeginWager 7", so asking for "BeginWager" gives false. It tells neither order nor how often a
  // call was made; compare the joined calls when those matter.
  bool Called(const std::string& call) const {
    // A plain scan that stops at the first equal line, so an empty log gives false.
    for (const std::string& c : Calls())
      if (c == call) return true;
    return false;
  }
  // Interface, chat and item operations (ProtocolKit_Items.cpp).
  ItemState items;
  // The array index is the key, so keys run from 0 to 4 and ItemParams refuses higher ones.
  // Setting itemParams[2][50] = {7, 8} makes key 2 with id 50 answer 7 and 8.
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> itemParams[5];  // by key: id -> values
  std::map<uint32_t, std::string> chatNames;  // sender -> name; others are unknown
  std::map<CharacterOption, bool> characterOptions;
  // Filled by the test alone as far as IsItemViewOpen is concerned: ShowItemView logs its request
  // without adding or removing a view here.
  std::set<ItemView> openViews;
  uint32_t screenMode = 0x2000;
  float cameraDistance = 321.0f;
  // Shared by reference, so a test can prepare items before a message and read the changed state
  // from the same member after it.
  ItemState& Items() override { return items; }
  bool ItemParams(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) override;
  void RefreshEffectIcons() override { Record("RefreshEffectIcons"); }
  int32_t FormatChatName(uint32_t sender, char16_t* out, uint32_t type, uint32_t param3, uint32_t param2) override;
  void PushChat(const char16_t* text, uint32_t length, uint32_t type, const char16_t* prefix, uint32_t prefixLength,
                uint32_t colour) override;
  void AddChatLine(const char16_t* text, uint32_t length, uint32_t colour, int32_t finish, int32_t log) override;
  // The map's index operator inserts a missing option as false. Options a test never set therefore
  // read as off, and the map grows by being asked, so its size says nothing about what the test
  // set.
  bool IsCharacterOptionSet(CharacterOption option) override { return characterOptions[option]; }
  void ExecuteUICommand(uint32_t group, uint32_t kind, uint32_t command, uint32_t flag, uint32_t* param) override;
  void OpenTradeWindow(int32_t open, int32_t clear) override;
  void SetWidgetPicture(uint32_t widget, uint32_t icon) override;
  void SetWidgetFrame(uint32_t widget, uint32_t frame) override;
  void SetItemDescription(uint32_t widget, uint32_t item) override;
  void FlashWidget(uint32_t widget, int32_t on, uint32_t ms, int32_t flag) override;
  void SetWidgetTextA(uint32_t widget, const char* text) override;
  void SetWidgetCheck(uint32_t widget, int32_t on) override;
  void HideWidget(uint32_t widget) override;
  void StopFreeLook() override { Record("StopFreeLook"); }
  float CameraDistance() override { return cameraDistance; }
  uint32_t ScreenMode() override { return screenMode; }
  // A set holds a view at most once, so count is 0 or 1.
  bool IsItemViewOpen(ItemView view) override { return openViews.count(view) != 0; }
  void ShowItemView(ItemView view, int32_t show, int32_t arg) override;
  void RefreshItemView(ItemView view) override;
  void TogglePanel(uint32_t screen) override;
  void ResetCursorMode() override { Record("ResetCursorMode"); }
  void SetItemInSlot(uint32_t item, uint8_t count, uint8_t location, uint8_t flags) override;
  void ShowIdentifiedItem(uint32_t item, uint32_t comp, const uint32_t values[5]) override;
  uint32_t ItemName(uint32_t item, char16_t* out, uint32_t capacity) override;
  void ShowSetItemInfo(uint32_t setItem) override;

  // Answers of the entity, motion and window operations.
  bool selectResult = true;
  std::vector<uint32_t> failModels;
  bool outOfDate = false;
  // Read and replaced as a whole through OptionFlags and SetOptionFlags.
  uint32_t options = 0;
  bool playerModel = true, targetPanelOpen = false, motdKnown = false, wantsTips = false;
  bool tutorialPending = false, tutorialWindowOpen = false, moveLockSuppressed = false;
  uint32_t guarded = 0, itemIcon = 77;
  uint8_t ownPose = 0;
  // The size has to agree with the limit of 10 in OwnEffectSlot; change both together.
  uint32_t ownEffects[10] = {};
  // Holds the address of the pointer and not the target itself, so writing through it changes the
  // data object. It stays null for a host built on its own; ProtocolFixture fills it in.
  EntityRecord** targetSlot = nullptr;  // the data object's target, cleared by ClearTarget
};

// Recorded calls joined by "|".
std::string Joined(const std::vector<std::string>& calls);

// UTF-16 units as 8-bit text (units above 0x7F as '?').
std::string Narrow(const char16_t* text, uint32_t length);

// printf into a string (at most 255 characters).
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The list window's rows: "id sort [text1|text2|text3] colour1 colour2 colour3 flags".
std::vector<std::string> ListRows(CHXO_Data& data);

// Lowercase hex of bytes, two digits each.
std::string Hex(const std::vector<uint8_t>& bytes);

// A name of at most 20 units written at `offset`.
void PutName(PayloadBuilder& b, size_t offset, const char* name);

// Owns one complete protocol with its surroundings, so each fixture object starts from fresh data,
// host fields and call log. Tests reach into the public members to set up state and to check it
// afterwards.
class ProtocolFixture {
 public:
  ProtocolFixture() : harness(false), protocol(data, harness.Net(), harness.Clock(), host) {
    // The host now points into this fixture's data, so the fixture should stay where it was built:
    // a copied host would still refer to the data of the original.
    host.targetSlot = &data.m_pTarget;
  }
  // Puts a message into the received header and dispatches it.
  int Deliver(uint16_t id, const std::vector<uint8_t>& payload);
  // Passes on the harness's capture by reference, so take a copy if messages must be compared
  // across later deliveries.
  const std::vector<SentMessage>& Sent() { return harness.Net().Sent(); }
  void SetTarget(uint32_t id);

  // The order of these four members matters. Members are built in declaration order, and protocol
  // is last because its constructor takes data, the harness's network and clock, and host. It is
  // also destroyed first, while the objects it was given still exist.
  GameHarness harness;
  CHXO_Data data;
  TestProtocolHost host;
  CHXO_GameProtocol protocol;
};

// The protocol with the own character 1 and a game event queue behind the offer dialog.
struct OfferFixture : ProtocolFixture {
  CHXO_GameEventQueue queue;
  OfferFixture() {
    data.m_dwOwnCharId = 1;
    // Members are built before the constructor body runs, so the queue exists when its address is
    // handed over. Answer later reads the dialog's events from it.
    host.dialog.SetQueue(&queue);
  }
  // Answers the pending offer: "<id> <payload> class <class>" of the response it posts, "none"
  // when it posts nothing, "no response" when the posted event holds none.
  std::string Answer(bool accept) {
    // Peek returns 0 while an event is waiting and fills in these three variables. The loop throws
    // away events left by earlier deliveries or answers, so the next event found can only come
    // from this answer.
    uint32_t kind = 0, value = 0, param = 0;
    while (queue.Peek(&kind, &value, &param) == 0) queue.Take(&kind, &value, &param);
    accept ? host.dialog.Accept() : host.dialog.Decline();
    // Nonzero means the queue is still empty after the answer, so the dialog posted nothing.
    if (queue.Peek(&kind, &value, &param) != 0) return "none";
    // Left unset until GetResponse succeeds, so it may be read only after the check below has
    // passed.
    MsgHeader h;
    // For an event of kind 6, value is the key under which the dialog holds the response. The kind
    // is tested first, so GetResponse is not called with the value of an unrelated event.
    if (kind != 6 || !host.dialog.GetResponse(value, h)) return "no response";
    // For id 0x1A, payload bytes 01 02 and param 3 this gives "001A 0102 class 3". Fmt stops at
    // 255 characters and each byte takes two, so a payload much above 120 bytes would push the
    // class out of the result. The event was only peeked at, so it stays queued until the next
    // Answer drains it.
    return Fmt("%04X %s class %u", h.id, Hex({h.payload, h.payload + h.length}).c_str(), param);
  }
};

}  // namespace hx::test
