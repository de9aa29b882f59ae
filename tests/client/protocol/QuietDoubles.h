// Quiet doubles of the protocol's neighbours for the dispatch fuzz target and benchmark:
// nothing is logged or kept, later handlers only count.
#pragma once

#include <cstdint>

#include "client/data/CooldownList.h"
#include "client/data/DialogResponse.h"
#include "client/seams/GameServices.h"
#include "client/data/DataRecords.h"
#include "client/protocol/ProtocolHost.h"
#include "client/seams/ProtocolSeam.h"
#include "net/NetProtocol.h"

namespace hx::test {
// Answers the host interface with fixed values and mostly empty bodies, so a handler can run to
// its end without windows, sound or console output. A few plain fields steer it: status, missing,
// recvLevel, options and protocol each change what the matching method returns or does. The war
// list, cooldowns, dialog, motd and items are real objects handed out by reference, so what a
// handler writes there is still present at the next message. NullNet and StepClock take the places
// of the network and the clock, and the clock advances without waiting.
class QuietHost final : public IHXO_ProtocolHost {
 public:
  // LastExpandStatus and LastExpandMissingId return these as they stand; expanding a text does not
  // change them, so both read 0 until a caller sets them.
  uint32_t status = 0, missing = 0;
  GmWarList list{};
  uint32_t SendLogLevel() override { return 2; }
  // Can be changed between messages to run the handlers at another receive level, while the send
  // level stays at 2.
  uint32_t recvLevel = 2;
  uint32_t RecvLogLevel() override { return recvLevel; }
  uint32_t LogIdFilter() override { return 0; }
  void ConsoleLine(const char*) override {}
  void EngineLogLine(const char*) override {}
  uint32_t LastExpandStatus() override { return status; }
  uint32_t LastExpandMissingId() override { return missing; }
  uint32_t ExpandText(uint32_t, uint32_t, char16_t* out, uint32_t capacity) override {
    // Writes one unit and no terminator, so the returned count is the only sign of the length.
    // With capacity 0 the buffer is not touched and the count is 0.
    if (capacity > 0) out[0] = u'x';
    return capacity > 0 ? 1 : 0;
  }
  // The zone events reach the protocol when one is set.
  IHXO_Protocol* protocol = nullptr;
  // Hands the event back to the protocol, which is therefore entered again if it made this call
  // itself. The pointer is not owned, so the protocol must stay alive while it is set. With null
  // the answer is 1.
  int HandleSystemMessage(uint16_t id) override { return protocol != nullptr ? protocol->HandleZoneMessage(id) : 1; }
  // All four outputs are written without a check, so each pointer must be valid.
  bool OwnPose(float* x, float* y, float* z, float* h) override {
    *x = *y = *z = *h = 0.0f;
    return true;
  }
  uint8_t OwnSpeedByte() override { return 0; }
  uint8_t OwnStateByte() override { return 0; }
  bool IsQuitPending() override { return false; }
  void ClearPendingQuit() override {}
  void StopSteeringForPower() override {}
  void ShowSystemText(uint32_t, uint32_t) override {}
  void ShowListWindow(ListWindow, int32_t) override {}
  bool IsListPageOpen() override { return false; }
  void ShowInfoWindow(int32_t, int32_t, int32_t) override {}
  void ShowAdminClanList() override {}
  uint32_t ShownChatTab() override { return 0; }
  void AddInfoLine(uint32_t, uint32_t, uint32_t, bool) override {}
  void OpenInfoWindow() override {}
  void ReopenJournal(uint32_t) override {}
  uint32_t PartyMemberIds(uint32_t*, uint32_t) override { return 0; }
  int32_t LastStoryQuestPage() override { return 0; }
  void SetAwaitedQuest(uint32_t) override {}
  void ResetAuctionList(uint32_t) override {}
  GmWarList& WarList() override { return list; }
  ObjectHandle* CreateGameObjectHandle(uint32_t, uint32_t, float, float, float, float, uint32_t) override {
    // The address of list serves only as a handle that is not null. No ObjectHandle lives there,
    // so the result may be compared or passed on but never read through. Every object gets the
    // same value, so handles cannot tell two objects apart.
    return reinterpret_cast<ObjectHandle*>(&list);
  }
  void SetEntityEffectSlot(CharacterRecord* record, uint32_t slot, uint32_t effect) override {
    // One of the few calls that change a record. Slots 0 to 9 are stored, and a slot of 10 or more
    // is dropped instead of being used as an index.
    if (slot < 10) record->effectSlots[slot] = effect;
  }
  // Combat, world texts and effects, offers.
  CHXO_CooldownList cooldowns;
  CHXO_DialogResponse dialog;
  void SetAttackMode(uint8_t) override {}
  void ApplyCombatHealth(uint32_t, uint32_t, uint8_t) override {}
  void PlayCombatHit(uint32_t, int32_t) override {}
  NameState CombatNameState(uint32_t) override { return NameState::kNamed; }
  uint32_t ExpandTextArgs(uint32_t, const uint32_t*, uint32_t, char16_t* out, uint32_t capacity) override {
    // The zeros are harmless because ExpandText ignores its first two arguments; every text
    // becomes a single x, whatever the arguments were.
    return ExpandText(0, 0, out, capacity);
  }
  void AddSystemMessage(const char16_t*, uint32_t, uint32_t) override {}
  bool FloatCombatNumber(uint32_t, bool, const char*, uint8_t) override { return true; }
  void SetOwnWeapon(uint8_t) override {}
  void KeepPoseAfterStance(uint32_t) override {}
  void BeginWager(uint32_t) override {}
  void EndWager() override {}
  CHXO_CooldownList& Cooldowns() override { return cooldowns; }
  void DebugOutput(const char*) override {}
  void AddInfoText(const char16_t*, uint32_t, uint32_t, uint32_t, int32_t) override {}
  void ScrollInfoToFirstLine() override {}
  bool IsInfoWindowOpen() override { return false; }
  void ShowInfoReader(int32_t) override {}
  void AddAnnouncement(const char16_t*, uint32_t, uint32_t) override {}
  void SetTextBuffer(const char16_t*, uint32_t) override {}
  // Reports a pending quest on every call, with 1 for title and kind. ClearPendingQuest has an
  // empty body, so the quest is still pending after it and the path that needs one can run for
  // each message.
  bool PendingQuestTitle(uint32_t* title, uint32_t* kind) override {
    *title = *kind = 1;
    return true;
  }
  void ClearPendingQuest() override {}
  bool BeginNpcDialog(uint32_t) override { return false; }
  uint32_t TalkLabel() override { return 0; }
  void ShowEffect(uint32_t, uint32_t, float, float, float) override {}
  void ShowConstEffect(uint32_t, uint32_t) override {}
  void PlayEmote(uint32_t, uint16_t, uint32_t) override {}
  void ShowGenericEmote(uint32_t, uint32_t, uint32_t) override {}
  void SetGameTime(float, float) override {}
  CHXO_DialogResponse& DialogResponse() override { return dialog; }
  void ShowConfirmBox(uint32_t, const uint32_t*, uint32_t) override {}
  void ShowTeamChallengeButton() override {}
  // Every entity appears to be at a distance of 1, whatever its id, so a range check sees the same
  // value each time.
  bool DistanceSquaredTo(uint32_t, float* squared) override {
    *squared = 1.0f;
    return true;
  }
  void SetGuardState(uint32_t, float, bool) override {}
  MotdDownload motd{};
  void ZoneEnded(bool) override {}
  MotdDownload& Motd() override { return motd; }
  bool TakeMotdWindowRequest() override { return false; }
  bool TakeShowRemaining() override { return false; }
  void ShowMotd() override {}
  // Returning the length unchanged keeps the whole text, since the buffer is not edited either.
  uint32_t FilterChatText(char16_t*, uint32_t length) override { return length; }
  void SetTutorialPending() override {}
  // SetOptionFlags replaces the whole word and OptionFlags reads it back, so a flag changed by one
  // message is seen by the next.
  uint32_t options = 0;
  bool SelectServerTarget(EntityRecord*) override { return true; }
  void ClearTarget() override {}
  void SetEntityState(uint32_t, uint8_t, uint32_t) override {}
  void RemoveEntity(uint32_t) override {}
  void SetEntityAttachment(uint32_t, uint16_t, uint8_t) override {}
  void SetEntityStance(uint32_t, uint32_t) override {}
  void SetEntityWeapon(uint32_t, uint32_t, int32_t, int32_t) override {}
  bool LoadCharacterModel(CharacterRecord*, uint32_t, bool) override { return true; }
  void ReleaseEntityModel(EntityRecord*) override {}
  void StartMotionQueue(CharacterRecord*, const float[4]) override {}
  void PlayCharacterAction(CharacterRecord*, uint32_t, uint32_t, bool) override {}
  void UpdateEntityStatusEffects(CharacterRecord*) override {}
  void UpdateNameTag(EntityRecord*) override {}
  void CharacterNameKnown(uint32_t, const char16_t*, uint32_t) override {}
  void RefreshListWindow(uint32_t) override {}
  void AddPositionSample(CharacterRecord*, uint32_t, const float[3], float, uint32_t) override {}
  void AddStopSample(CharacterRecord*, uint32_t, const float[3], float, uint32_t, uint32_t) override {}
  void ClearMotion(CharacterRecord*) override {}
  void SetMotionFacing(CharacterRecord*, float) override {}
  bool ModelOutOfDate(EntityRecord*, bool) override { return false; }
  void PlaceObjectModel(EntityRecord*, const float[3], float) override {}
  void SetRadarMarker(uint32_t, const float[3], uint32_t) override {}
  void SetRelicMarker(uint32_t, const float[3]) override {}
  void SetModelMotionBlur(CharacterRecord*, bool) override {}
  void SetModelSpeedFactor(CharacterRecord*, float) override {}
  void AnimateEntity(uint32_t, uint32_t, uint32_t) override {}
  uint32_t GuardedCharacterId() override { return 0; }
  void RefreshGuardWindow() override {}
  void SetGuardHealth(uint32_t) override {}
  uint8_t OwnPoseByte() override { return 0; }
  bool IsMoveLockSuppressed() override { return false; }
  void SnapOwnCharacter(const float[3], float) override {}
  void SetOwnAnimation(uint32_t, uint32_t, uint32_t, float, const uint32_t*, uint32_t) override {}
  void SetOwnPlaybackFactor(float) override {}
  void SetOwnMoveSpeed(float) override {}
  bool IsPlayerCharacterModel(CharacterRecord*) override { return true; }
  void ChangeAppearance(CharacterRecord*, uint32_t) override {}
  uint32_t OwnEffectSlot(uint32_t) override { return 0; }
  void SetOwnEffectSlot(uint32_t, uint32_t) override {}
  void RefreshWindowIfShown(uint32_t) override {}
  void RefreshHotBar() override {}
  void SetGauge(uint32_t, uint32_t) override {}
  void ShowLevelNotice(uint32_t) override {}
  void ShowGainText(uint32_t, uint32_t, uint32_t) override {}
  uint32_t ItemIcon(uint32_t) override { return 1; }
  void SetDragIcon(uint32_t) override {}
  void SetWeather(uint8_t) override {}
  void EntityTableValues(uint32_t, uint32_t, uint32_t* a, uint32_t* b) override { *a = *b = 0; }
  void SetTargetHealth(uint32_t) override {}
  bool IsTargetPanelOpen() override { return true; }
  void RefreshTargetPanel() override {}
  void SetTargetPanelHealth(uint32_t) override {}
  uint32_t OptionFlags() override { return options; }
  void SetOptionFlags(uint32_t flags) override { options = flags; }
  bool MotdVersionKnown() override { return true; }
  void MarkMotdToOpen() override {}
  bool WantsTips() override { return false; }
  bool TutorialPending() override { return false; }
  bool TutorialWindowOpen() override { return false; }
  void ShowTipOfTheDay() override {}
  void ShowTutorialWindow() override {}
  bool IsPartyShown() override { return true; }
  void RefreshPartyWindow() override {}
  void ShowChainPowerWindow(int32_t, int32_t) override {}
  void RefreshChainPowerSlots() override {}
  void AddWidgetText(uint32_t, const char16_t*, uint32_t, uint32_t, bool) override {}
  void ShowSocialList(uint32_t) override {}
  void FreeNameTag(int32_t) override {}
  void OpenGuildCreateWindow(const char16_t*, uint32_t) override {}
  void OpenTreasuryAmount() override {}
  // Returns false without writing the colour, so the caller must not read its variable as if it
  // had been filled.
  bool TakeExpandColour(uint32_t*) override { return false; }
  void HideClanWindows() override {}
  void ShowClanWindow(ClanWindow) override {}
  // Interface, chat and item operations: item 0 is unknown, every other id has masks.
  ItemState items;
  ItemState& Items() override { return items; }
  // Both outputs are written before the answer is decided: id 5 gives 5, 0 and true, while id 0
  // gives 0, 0 and false.
  bool ItemParams(uint32_t, uint32_t id, uint32_t* a, uint32_t* b) override {
    *a = id;
    *b = 0;
    return id != 0;
  }
  void RefreshEffectIcons() override {}
  int32_t FormatChatName(uint32_t sender, char16_t* out, uint32_t, uint32_t, uint32_t) override {
    // Written in both cases and before any size is looked at, so out needs room for at least one
    // unit even when the result is -1. The sender id picks the result: 6 gives -1 and 7 gives 1,
    // so a run over mixed ids reaches both branches.
    out[0] = u'n';
    return sender % 3 == 0 ? -1 : 1;
  }
  void PushChat(const char16_t*, uint32_t, uint32_t, const char16_t*, uint32_t, uint32_t) override {}
  void AddChatLine(const char16_t*, uint32_t, uint32_t, int32_t, int32_t) override {}
  bool IsCharacterOptionSet(CharacterOption) override { return true; }
  void ExecuteUICommand(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*) override {}
  void OpenTradeWindow(int32_t, int32_t) override {}
  void SetWidgetPicture(uint32_t, uint32_t) override {}
  void SetWidgetFrame(uint32_t, uint32_t) override {}
  void SetItemDescription(uint32_t, uint32_t) override {}
  void FlashWidget(uint32_t, int32_t, uint32_t, int32_t) override {}
  void SetWidgetTextA(uint32_t, const char*) override {}
  void SetWidgetCheck(uint32_t, int32_t) override {}
  void HideWidget(uint32_t) override {}
  void StopFreeLook() override {}
  float CameraDistance() override { return 200.0f; }
  uint32_t ScreenMode() override { return 0x2000; }
  bool IsItemViewOpen(ItemView) override { return true; }
  void ShowItemView(ItemView, int32_t, int32_t) override {}
  void RefreshItemView(ItemView) override {}
  void TogglePanel(uint32_t) override {}
  void ResetCursorMode() override {}
  void SetItemInSlot(uint32_t, uint8_t, uint8_t, uint8_t) override {}
  void ShowIdentifiedItem(uint32_t, uint32_t, const uint32_t[5]) override {}
  uint32_t ItemName(uint32_t, char16_t* out, uint32_t capacity) override {
    // Follows the same contract as ExpandText: one unit, no terminator, and nothing written when
    // capacity is 0.
    if (capacity > 0) out[0] = u'i';
    return capacity > 0 ? 1 : 0;
  }
  void ShowSetItemInfo(uint32_t) override {}
};

// Drops what is sent and delivers nothing: Poll returns 0 and leaves the header as the caller
// passed it, so its fields must not be taken for a message. No call reports a state or error other
// than 0.
class NullNet final : public IHXO_Network {
 public:
  int Init(void*) override { return 0; }
  int Poll(MsgHeader&) override { return 0; }
  int Send(const MsgHeader&, int) override { return 0; }
  int32_t GetState() const override { return 0; }
  uint32_t GetLastError() const override { return 0; }
  int Disconnect() override { return 0; }
};

// A clock driven only by its callers, so the same sequence of calls gives the same times in every
// run.
class StepClock final : public IHXO_Clock {
 public:
  uint32_t now = 0;
  // Time moves on before it is returned: a new clock reads 7, then 14. Reading is therefore not
  // free of effect, and an added Now() call shifts all later times. The counter is unsigned and
  // wraps past 0xFFFFFFFF, so elapsed time has to be taken by unsigned subtraction.
  uint32_t Now() override { return now += 7; }
  // Returns at once; Sleep(100) on a new clock makes the next reading 107.
  void Sleep(uint32_t ms) override { now += ms; }
};

}  // namespace hx::test
