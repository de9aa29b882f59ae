// What the game protocol needs of the game object: its log settings and console, the string
// table's last lookup, and the in-world operations the senders and handlers call. The game
// object implements it; tests use a double that logs calls.
#pragma once

#include <cstdint>

#include "client/data/DataRecords.h"
#include "client/data/ItemRecords.h"

struct CharacterRecord;
class CHXO_CooldownList;
class CHXO_DialogResponse;
struct EntityRecord;
class ObjectHandle;
enum class HandlerId : uint16_t;

// Windows of the interface, chat, item and trade messages (ShowItemView, IsItemViewOpen, RefreshItemView).
enum class ItemView : uint8_t {
  kTrade,          // show: focused widget or text; refresh: RefreshTradeWindow
  kSidePockets,    // show: focused widget; refresh: RefreshSidePockets
  kContainer,      // open: the loot or stash window; refresh: RefreshLootWindow
  kLoot,           // show only
  kStash,          // show: the stash group (-1 for the relic vault)
  kMerchant,       // show only
  kShop,           // show; refresh: RefreshShopWindow
  kClanUpgrade,    // show: the window kind; refresh: RefreshMerchantList
  kAuction,        // open; refresh: RefreshAuctionWindow
  kCharacterSheet, // refresh: RefreshCharacterSheetIfOpen
  kCharacterInfo,  // refresh: RefreshCharacterInfo
  kChat,           // show: the chat window (1, 1, 0)
};
// Per-character interface options the chat and loot handlers read.
enum class CharacterOption : uint8_t { kCopyInfoChat, kPopUpChat, kLootOpensInventory };

// The messages of the day: the cached or downloading lines and the download's progress.
struct MotdDownload {
  MotdRecord record;  // value: the language of the lines
  uint32_t startTick;
  uint8_t state;     // 0 none, 1 downloading, 2 complete, 3 complete and shown
  uint8_t received;  // lines received
  uint16_t receivedMask;  // bit n-1 for line n
};

// List windows that the list requests show (ShowListWindow).
enum class ListWindow : uint8_t { kIgnore, kFriend, kBrother, kWho, kClanMember, kClanBan };

// Clan, hall and guild windows that their list requests show (ShowClanWindow).
enum class ClanWindow : uint8_t { kHallList, kGuildAllies, kHallMembers, kGuildMembers, kClanOfficers, kGuildOfficers };

// The administrator war list kept by the data object (184 bytes on the wire of the game).
struct GmWarList {
  uint32_t count;
  uint32_t a[10], b[10], c[10], d[10];
  uint8_t e[10], f[10];
};

class IHXO_ProtocolHost {
 public:
  virtual ~IHXO_ProtocolHost() = default;

  // ---- Logs: levels set by console commands; lines go to the console ring or engine log ----
  virtual uint32_t SendLogLevel() = 0;
  virtual uint32_t RecvLogLevel() = 0;
  virtual uint32_t LogIdFilter() = 0;  // 0 = none
  virtual void ConsoleLine(const char* text) = 0;
  virtual void EngineLogLine(const char* text) = 0;

  // ---- String table: status of the last expansion and the id whose name was missing ----
  virtual uint32_t LastExpandStatus() = 0;
  virtual uint32_t LastExpandMissingId() = 0;
  // Expands text `textId` with one value into out (at most capacity units); its length.
  virtual uint32_t ExpandText(uint32_t textId, uint32_t value, char16_t* out, uint32_t capacity) = 0;

  // ---- Dispatch neighbours ----
  // Connection events of group 0xA000; 1 when the id is known.
  virtual int HandleSystemMessage(uint16_t id) = 0;

  // ---- Own character, quit and movement ----
  // Position and heading (radians) of the own character; false without a scene object.
  virtual bool OwnPose(float* x, float* y, float* z, float* heading) = 0;
  virtual uint8_t OwnSpeedByte() = 0;  // 0 standing, 1 walking, 2 running, 3 sprinting
  virtual uint8_t OwnStateByte() = 0;
  virtual bool IsQuitPending() = 0;
  // Clears the pending-quit values and stops the countdown timer.
  virtual void ClearPendingQuit() = 0;
  // Auto-run off, a running follow ended with text 2096, a move to a clicked point ended.
  virtual void StopSteeringForPower() = 0;

  // ---- Interface ----
  virtual void ShowSystemText(uint32_t textId, uint32_t colour) = 0;
  virtual void ShowListWindow(ListWindow window, int32_t show) = 0;
  virtual bool IsListPageOpen() = 0;
  virtual void ShowInfoWindow(int32_t a, int32_t b, int32_t c) = 0;
  virtual void ShowAdminClanList() = 0;  // clan member window on its administrator list
  virtual uint32_t ShownChatTab() = 0;
  // One line of the information reader: text `textId` expanded with `value`.
  virtual void AddInfoLine(uint32_t textId, uint32_t value, uint32_t colour, bool firstLine) = 0;
  virtual void OpenInfoWindow() = 0;
  // Journal: closed when shown, set to `tab`, shown and refreshed.
  virtual void ReopenJournal(uint32_t tab) = 0;

  // ---- Lists of the game object ----
  virtual uint32_t PartyMemberIds(uint32_t* ids, uint32_t capacity) = 0;
  virtual int32_t LastStoryQuestPage() = 0;
  virtual void SetAwaitedQuest(uint32_t questId) = 0;
  virtual void ResetAuctionList(uint32_t set) = 0;  // rows emptied, selection -1, set kept
  virtual GmWarList& WarList() = 0;

  // ---- World ----
  // Loads game object `model` for entity `id` through the handle pool (profiling category 11),
  // turned by `facing` about the vertical axis; null on failure.
  virtual ObjectHandle* CreateGameObjectHandle(uint32_t id, uint32_t model, float x, float y, float z, float facing,
                                               uint32_t label) = 0;
  virtual void SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) = 0;

  // ---- Combat, world texts and effects, offers (their messages' operations) ----
  // Colours are packed 0xAARRGGBB.
  virtual void SetAttackMode(uint8_t mode) = 0;
  // Last attacker, the target's health percent and indicators, a pending follow-use cancelled.
  virtual void ApplyCombatHealth(uint32_t attacker, uint32_t target, uint8_t percent) = 0;
  // Pain sound and action 49 (player characters only) for a hit; hit reaction and sound 109 for -2.
  virtual void PlayCombatHit(uint32_t target, int32_t feedback) = 0;
  // Whether a character can be named in a combat line.
  enum class NameState : uint8_t { kNoRecord, kUnusable, kNamed };
  virtual NameState CombatNameState(uint32_t character) = 0;
  // Expands `textId` with `count` arguments (at most 16) into out; its length.
  virtual uint32_t ExpandTextArgs(uint32_t textId, const uint32_t* args, uint32_t count, char16_t* out,
                                  uint32_t capacity) = 0;
  // A system message (the window flashes when the option is on).
  virtual void AddSystemMessage(const char16_t* text, uint32_t length, uint32_t colour) = 0;
  // A floating combat number over `target` (the own character when `own`); false when none floats.
  virtual bool FloatCombatNumber(uint32_t target, bool own, const char* text, uint8_t kind) = 0;
  // Own weapon location (0 without a weapon); the character sheet refreshed.
  virtual void SetOwnWeapon(uint8_t location) = 0;
  // A dead or resting character keeps its pose through a stance change: called only for such a
  // character (the own one, or a loaded player character with a model), inside the caller's
  // place mark; clears its busy or freeze flags and replays the pose's mode on the model.
  virtual void KeepPoseAfterStance(uint32_t character) = 0;
  // The trade record opened as a wager with `partner`, its windows shown; EndWager closes it.
  virtual void BeginWager(uint32_t partner) = 0;
  virtual void EndWager() = 0;
  virtual CHXO_CooldownList& Cooldowns() = 0;
  virtual void DebugOutput(const char* text) = 0;
  // Information reader: a line with its answer id; first line resets the reader.
  virtual void AddInfoText(const char16_t* text, uint32_t length, uint32_t colour, uint32_t answerId,
                           int32_t firstLine) = 0;
  virtual void ScrollInfoToFirstLine() = 0;
  virtual bool IsInfoWindowOpen() = 0;
  virtual void ShowInfoReader(int32_t option) = 0;
  virtual void AddAnnouncement(const char16_t* text, uint32_t length, uint32_t colour) = 0;
  virtual void SetTextBuffer(const char16_t* text, uint32_t length) = 0;
  // The pending quest title: its text id and the quest's kind; false when none is pending.
  virtual bool PendingQuestTitle(uint32_t* titleTextId, uint32_t* kind) = 0;
  virtual void ClearPendingQuest() = 0;
  // Marks the NPC dialogue showing with `label`; whether it was showing before.
  virtual bool BeginNpcDialog(uint32_t label) = 0;
  // The label of the current NPC dialogue (0 none), which the talk request and the dialogue's
  // answers carry.
  virtual uint32_t TalkLabel() = 0;
  // An effect at a position (target 0) or on a character's model.
  virtual void ShowEffect(uint32_t effect, uint32_t target, float x, float y, float z) = 0;
  virtual void ShowConstEffect(uint32_t entity, uint32_t effect) = 0;
  virtual void PlayEmote(uint32_t character, uint16_t emote, uint32_t target) = 0;
  // The emote's line in the chat and system messages.
  virtual void ShowGenericEmote(uint32_t emote, uint32_t character, uint32_t target) = 0;
  virtual CHXO_DialogResponse& DialogResponse() = 0;
  virtual void ShowConfirmBox(uint32_t textId, const uint32_t* args, uint32_t count) = 0;
  virtual void ShowTeamChallengeButton() = 0;
  // Squared distance from the own character to a character with a model; false without one.
  virtual bool DistanceSquaredTo(uint32_t character, float* squared) = 0;
  // Guard state: character 0 hides the guard window; else the window is shown and refreshed.
  virtual void SetGuardState(uint32_t character, float rangeSquared, bool inRange) = 0;

  // ---- Zone, messages of the day, mail, tutorial ----
  // The end of the zone: with one location (a transfer follows) the zone-change hold and the
  // move-lock suppression are set until the scene load; with any other count the hold is cleared.
  virtual void ZoneEnded(bool transfer) = 0;
  virtual MotdDownload& Motd() = 0;
  // Whether the first character data asked for the message-of-the-day window; the request cleared.
  virtual bool TakeMotdWindowRequest() = 0;
  // Whether either show-the-remaining-count flag is set; the first cleared.
  virtual bool TakeShowRemaining() = 0;
  virtual void ShowMotd() = 0;  // the cached lines into the information reader
  // The chat word filter over a text when filtering is on; its new length.
  virtual uint32_t FilterChatText(char16_t* text, uint32_t length) = 0;
  virtual void SetTutorialPending() = 0;
  // ---- Entities (the entity, motion and character-model parts) ----
  // The server chose the own target: null clears it. True when a character became the new
  // target (its data is then requested).
  virtual bool SelectServerTarget(EntityRecord* record) = 0;
  virtual void ClearTarget() = 0;  // SelectTarget with (none, 1)
  virtual void SetEntityState(uint32_t entity, uint8_t state, uint32_t cause) = 0;
  virtual void RemoveEntity(uint32_t entity) = 0;
  virtual void SetEntityAttachment(uint32_t entity, uint16_t item, uint8_t location) = 0;
  virtual void SetEntityStance(uint32_t entity, uint32_t stance) = 0;
  virtual void SetEntityWeapon(uint32_t entity, uint32_t weapon, int32_t a, int32_t readied) = 0;
  // Loads `model` for the record at its position and facing; sets its handle.
  virtual bool LoadCharacterModel(CharacterRecord* record, uint32_t model, bool player) = 0;
  // Frees the record's model and name tags (-1 after), and a character's ten effect slots.
  virtual void ReleaseEntityModel(EntityRecord* record) = 0;
  // Motion queue speeds, one position sample at the server time and the facing of the record.
  virtual void StartMotionQueue(CharacterRecord* record, const float speeds[4]) = 0;
  // Mode counted from the end of the model's modes (0: the current one), then the action.
  virtual void PlayCharacterAction(CharacterRecord* record, uint32_t modeFromEnd, uint32_t action, bool blend) = 0;
  // Null record: the own character.
  virtual void UpdateEntityStatusEffects(CharacterRecord* record) = 0;
  virtual void UpdateNameTag(EntityRecord* record) = 0;
  // Journal, party window and target panel learn a character's name.
  virtual void CharacterNameKnown(uint32_t id, const char16_t* name, uint32_t length) = 0;
  // Paints the list window afresh from the stored rows: all of them (0) or the first rowsPerPage.
  virtual void RefreshListWindow(uint32_t rowsPerPage) = 0;

  // ---- Motion (the motion-queue and radar parts) ----
  virtual void AddPositionSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing,
                                 uint32_t speed) = 0;
  virtual void AddStopSample(CharacterRecord* record, uint32_t time, const float pos[3], float facing,
                             uint32_t speed, uint32_t moveFlags) = 0;
  virtual void ClearMotion(CharacterRecord* record) = 0;
  virtual void SetMotionFacing(CharacterRecord* record, float facing) = 0;
  // Bit 2 of the loaded model's flags; cleared when `clear`.
  virtual bool ModelOutOfDate(EntityRecord* record, bool clear) = 0;
  virtual void PlaceObjectModel(EntityRecord* record, const float pos[3], float facing) = 0;
  virtual void SetRadarMarker(uint32_t id, const float pos[3], uint32_t flags) = 0;
  virtual void SetRelicMarker(uint32_t id, const float pos[3]) = 0;  // radar and map, blinking
  // Motion blur on a player character's model, when the option allows it; null record: the own
  // model's sprint trail, switched on again only when it was on.
  virtual void SetModelMotionBlur(CharacterRecord* record, bool on) = 0;
  virtual void SetModelSpeedFactor(CharacterRecord* record, float factor) = 0;
  virtual void AnimateEntity(uint32_t entity, uint32_t animation, uint32_t target) = 0;
  virtual uint32_t GuardedCharacterId() = 0;
  virtual void RefreshGuardWindow() = 0;
  virtual void SetGuardHealth(uint32_t percent) = 0;

  // ---- Own character ----
  virtual uint8_t OwnPoseByte() = 0;  // 0 normal, 1 dead, 2 resting
  virtual bool IsMoveLockSuppressed() = 0;
  // Places the own model at the position facing `facing` unless it is there already; the camera follows.
  virtual void SnapOwnCharacter(const float pos[3], float facing) = 0;
  virtual void SetOwnAnimation(uint32_t animation, uint32_t tick, uint32_t target, float factor,
                               const uint32_t* followUps, uint32_t count) = 0;
  virtual void SetOwnPlaybackFactor(float factor) = 0;
  virtual void SetOwnMoveSpeed(float speed) = 0;
  // Own model's appearance, in the guarded block the caller opened; null record: the own one.
  virtual bool IsPlayerCharacterModel(CharacterRecord* record) = 0;
  virtual void ChangeAppearance(CharacterRecord* record, uint32_t appearance) = 0;
  virtual uint32_t OwnEffectSlot(uint32_t slot) = 0;
  virtual void SetOwnEffectSlot(uint32_t slot, uint32_t effect) = 0;

  // ---- Sheets, gauges and notices (the interface parts) ----
  // Refreshes the window of a screen mode (0x2001 sheet ... 0x2005 powers) when it is shown.
  virtual void RefreshWindowIfShown(uint32_t screenMode) = 0;
  virtual void RefreshHotBar() = 0;
  virtual void SetGauge(uint32_t widget, uint32_t percent) = 0;
  // The level notice box, unless the respawn window is open or the option flags forbid it.
  virtual void ShowLevelNotice(uint32_t textId) = 0;
  // A system text with a value; the system window flashes when the option is on.
  virtual void ShowGainText(uint32_t textId, uint32_t value, uint32_t colour) = 0;
  virtual uint32_t ItemIcon(uint32_t item) = 0;
  virtual void SetDragIcon(uint32_t icon) = 0;  // 0 none
  // Hours of the game day; a speed above 0 also sets how fast it runs.
  virtual void SetGameTime(float time, float speed) = 0;
  virtual void SetWeather(uint8_t code) = 0;
  // Two values of entity-table `key` for an id.
  virtual void EntityTableValues(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) = 0;
  virtual void SetTargetHealth(uint32_t percent) = 0;
  virtual bool IsTargetPanelOpen() = 0;
  virtual void RefreshTargetPanel() = 0;
  virtual void SetTargetPanelHealth(uint32_t percent) = 0;  // widget 885

  // ---- Messages of the day, tips and tutorial ----
  virtual uint32_t OptionFlags() = 0;
  virtual void SetOptionFlags(uint32_t flags) = 0;
  virtual bool MotdVersionKnown() = 0;
  virtual void MarkMotdToOpen() = 0;
  virtual bool WantsTips() = 0;
  virtual bool TutorialPending() = 0;
  virtual bool TutorialWindowOpen() = 0;
  virtual void ShowTipOfTheDay() = 0;
  virtual void ShowTutorialWindow() = 0;

  // ---- Party, social lists, journal, clans and guilds ----
  // Whether the party window is open or the party screen 0x2015 shown; its redraw.
  virtual bool IsPartyShown() = 0;
  virtual void RefreshPartyWindow() = 0;
  virtual void ShowChainPowerWindow(int32_t show, int32_t refresh) = 0;
  virtual void RefreshChainPowerSlots() = 0;
  // A line of a text area of the list window (931 clan, 1232 guild); `clear` empties it first.
  virtual void AddWidgetText(uint32_t widget, const char16_t* text, uint32_t length, uint32_t colour, bool clear) = 0;
  // The list window on one of its panels (0xF0000001 clan information, 0xF0000002 guild information).
  virtual void ShowSocialList(uint32_t panel) = 0;
  virtual void FreeNameTag(int32_t slot) = 0;
  // The guild-creation window hidden when shown, `text` put into widget 915, shown, name box 912 focused.
  virtual void OpenGuildCreateWindow(const char16_t* text, uint32_t length) = 0;
  // The gold-amount dialog beside widget 130 with gold-entry kind 4 (the clan treasury) confirmed.
  virtual void OpenTreasuryAmount() = 0;
  // The colour a colour code of the last expansion supplied (the flag cleared); false when none.
  virtual bool TakeExpandColour(uint32_t* colour) = 0;
  // The clan member, hall list, 927, clan officer and guild windows hidden.
  virtual void HideClanWindows() = 0;
  virtual void ShowClanWindow(ClanWindow window) = 0;
  // ---- Interface, chat, items, trade, merchants and auctions ----
  virtual ItemState& Items() = 0;
  // Item-table values of `key` for an id (key 0: the icon first; key 4: the effect icon masks);
  // false when the table does not know it.
  virtual bool ItemParams(uint32_t key, uint32_t id, uint32_t* a, uint32_t* b) = 0;
  virtual void RefreshEffectIcons() = 0;
  // The chat name prefix into out (at most 64 units); negative while the sender's name is unknown.
  virtual int32_t FormatChatName(uint32_t sender, char16_t* out, uint32_t type, uint32_t param3, uint32_t param2) = 0;
  virtual void PushChat(const char16_t* text, uint32_t length, uint32_t type, const char16_t* prefix,
                        uint32_t prefixLength, uint32_t colour) = 0;
  // A line of the chat list of the current layout; `finish` ends the line, `log` keeps it in the log.
  virtual void AddChatLine(const char16_t* text, uint32_t length, uint32_t colour, int32_t finish, int32_t log) = 0;
  virtual bool IsCharacterOptionSet(CharacterOption option) = 0;
  virtual void ExecuteUICommand(uint32_t group, uint32_t kind, uint32_t command, uint32_t flag, uint32_t* param) = 0;
  // The trade window opened (its slots and gold cleared when `clear`) or closed.
  virtual void OpenTradeWindow(int32_t open, int32_t clear) = 0;
  virtual void SetWidgetPicture(uint32_t widget, uint32_t icon) = 0;
  virtual void SetWidgetFrame(uint32_t widget, uint32_t frame) = 0;
  virtual void SetItemDescription(uint32_t widget, uint32_t item) = 0;
  virtual void FlashWidget(uint32_t widget, int32_t on, uint32_t ms, int32_t flag) = 0;
  virtual void SetWidgetTextA(uint32_t widget, const char* text) = 0;
  virtual void SetWidgetCheck(uint32_t widget, int32_t on) = 0;
  virtual void HideWidget(uint32_t widget) = 0;
  // Free look off (the data flag, the engine's mode and the camera's follow).
  virtual void StopFreeLook() = 0;
  virtual float CameraDistance() = 0;
  virtual uint32_t ScreenMode() = 0;  // 0x2000-0x2FFF in the world
  virtual bool IsItemViewOpen(ItemView view) = 0;
  virtual void ShowItemView(ItemView view, int32_t show, int32_t arg) = 0;
  virtual void RefreshItemView(ItemView view) = 0;
  // Inventory 0x2002 (current tab), skills 0x2003, stances 0x2004, powers 0x2005.
  virtual void TogglePanel(uint32_t screenMode) = 0;
  virtual void ResetCursorMode() = 0;
  virtual void SetItemInSlot(uint32_t item, uint8_t count, uint8_t location, uint8_t flags) = 0;
  // The evaluation of an identified item into reader 670.
  virtual void ShowIdentifiedItem(uint32_t item, uint32_t comp, const uint32_t values[5]) = 0;
  virtual uint32_t ItemName(uint32_t item, char16_t* out, uint32_t capacity) = 0;
  virtual void ShowSetItemInfo(uint32_t setItem) = 0;
  // ---- Scene entry ----
  // The own character's data arrived: the world takes the player's input from now on.
  virtual void OnOwnDataReady() {}
};
