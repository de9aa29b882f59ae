// Request senders: each packs its payload, logs when sending is logged, and hands the
// outgoing header to the network client with its packet class.
#include <cmath>
#include <cstdio>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"

namespace {
constexpr uint32_t kTextNoOffer = 1040;
constexpr uint32_t kTextNoTarget = 1105;
constexpr uint32_t kTextQuitCancelled = 612;
constexpr int32_t kMaxChatUnits = 80;
}  // namespace

// The common exit of the senders here. It fills the one shared header m_SendMsg, so a second call
// must not start before the first has returned. A null payload gives a message with length 0 and
// no data.
int CHXO_GameProtocol::Send(uint16_t id, const Payload* payload, int packetClass) {
  m_SendMsg.id = id;
  m_SendMsg.length = payload != nullptr ? static_cast<uint16_t>(payload->w.Size()) : 0;
  m_SendMsg.payload = payload != nullptr ? const_cast<uint8_t*>(payload->bytes) : nullptr;
  const int result = m_Net.Send(m_SendMsg, packetClass);
  // The payload usually lives on the caller's stack. Clearing the pointer keeps the shared header
  // from pointing at memory that is gone once the sender returns.
  m_SendMsg.payload = nullptr;
  return result;
}

// Level 0 turns this log off, and any higher level prints the line, so it behaves like SendLogAt
// with level 1. The arguments must match the format, as with printf.
void CHXO_GameProtocol::SendLog(const char* format, ...) {
  if (m_Host.SendLogLevel() == 0) return;
  va_list args;
  va_start(args, format);
  ConsoleV(format, args);
  va_end(args);
}

// Prints only when the configured level is at least the given one. SendJump asks for level 2,
// which keeps frequent lines out of a level 1 log.
void CHXO_GameProtocol::SendLogAt(uint32_t level, const char* format, ...) {
  if (m_Host.SendLogLevel() < level) return;
  va_list args;
  va_start(args, format);
  ConsoleV(format, args);
  va_end(args);
}

// Returns 0 when nothing is targeted, so callers can treat 0 as "no target" and need not touch the
// pointer.
uint32_t CHXO_GameProtocol::CurrentTargetId() const { return m_Data.m_pTarget != nullptr ? m_Data.m_pTarget->id : 0; }
uint32_t CHXO_GameProtocol::OwnId() const { return m_Data.m_dwOwnCharId; }

int CHXO_GameProtocol::SendEmpty(uint16_t id, int packetClass, const char* line) {
  // The text is passed as an argument to "%s" and not as the format itself, so a percent sign in
  // it is printed as it stands. A null line sends without logging.
  if (line != nullptr) SendLog("%s", line);
  return Send(id, nullptr, packetClass);
}

// The format must hold exactly one integer conversion, because the index is the only argument
// passed to it.
int CHXO_GameProtocol::SendIndex(uint16_t id, uint16_t index, const char* format) {
  SendLog(format, index);
  Payload p;
  p.w.U16(index);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendWord(uint16_t id, uint32_t value, const char* format) {
  SendLog(format, value);
  Payload p;
  p.w.U32(value);
  return Send(id, &p, kClassDefault);
}

// A request for the argument or, when it is 0, the current target; nothing without one.
int CHXO_GameProtocol::SendTargeted(uint16_t id, uint32_t target, const char* format) {
  if (target == 0) target = CurrentTargetId();
  if (target == 0) return 0;
  return SendWord(id, target, format);
}

// ---- Connection and loading ----------------------------------------------------------------------

int CHXO_GameProtocol::SendEcho() {
  const int result = Send(0xA00C, nullptr, kClassDefault);
  platform::MessageBeep();
  return result;
}

// Any nonzero flag sends 0xA023, and 0 sends 0xA024. SendAction sends 0xA024 too when it drops a
// pending quit.
int CHXO_GameProtocol::SendQuitRequest(uint32_t flag) {
  return Send(flag != 0 ? 0xA023 : 0xA024, nullptr, kClassFast);
}

int CHXO_GameProtocol::SendLoadProgress(uint8_t percent) {
  Payload p;
  p.w.U8(percent);
  return Send(0xA027, &p, kClassLight);
}

// With a record, repeated requests for the same entity are limited to one in three seconds: after
// one at tick 10,000, a call at 12,999 returns 0 and one at 13,000 is sent. Without a record there
// is no limit. A stored tick of 0 counts as never requested.
int CHXO_GameProtocol::SendUnknownEntityRequest(uint32_t entityId, uint8_t flag, EntityRecord* record) {
  if (record != nullptr) {
    const uint32_t now = m_Clock.Now();
    // Wrap-safe: compares the elapsed time.
    if (record->lastUnknownRequest != 0 && now - record->lastUnknownRequest < 3000) return 0;
    // The tick is stored before sending and whatever Send returns, so a failed send also starts
    // the three-second wait.
    record->lastUnknownRequest = now;
  }
  SendLog("CLIENT:: Sent request for unknown, ID=%u\n", entityId);
  Payload p;
  p.w.U32(entityId);
  p.w.U8(flag);
  // Three zero bytes after the flag fill the payload up to 8 bytes.
  p.w.Zeros(3);
  return Send(0xC005, &p, kClassLight);
}

int CHXO_GameProtocol::SendPCDataRequest() {
  SendLog("CLIENT:: Sent request for my PC data\n");
  const uint32_t tab = m_Host.ShownChatTab();
  Payload p;
  p.w.U32(OwnId());
  // The tab number indexes the filter array, so it is checked first. A tab of 6 or more sends an
  // empty filter instead of reading past the entries in use.
  p.w.U32(tab < 6 ? m_Data.m_ChatFilters[tab] : 0);
  p.w.U32(m_Data.m_dwGameFilters);
  p.w.U32(m_Data.m_dwFriendlyFilters);
  return Send(0xC008, &p, kClassFast);
}

int CHXO_GameProtocol::SendCharAttributesRequest() {
  return SendEmpty(0xC009, kClassDefault, "CLIENT:: Sent request for my char attributes\n");
}
int CHXO_GameProtocol::SendBindSceneInfoRequest() {
  return SendEmpty(0x8055, kClassDefault, "CLIENT:: Sent request bind scene info\n");
}
int CHXO_GameProtocol::SendLeaveScene() { return SendEmpty(0x4023, kClassDefault, "CLIENT:: Sent request leave scene\n"); }
int CHXO_GameProtocol::SendExitTutorial() {
  return SendEmpty(0x6024, kClassDefault, "CLIENT:: Sent request to exit tutorial\n");
}

int CHXO_GameProtocol::SendBugReport(uint32_t low, uint32_t high) {
  SendLog("CLIENT:: Sending bug report, SESSIONID= %.8X %.8X\n", low, high);
  Payload p;
  p.w.U32(low);
  p.w.U32(high);
  return Send(0xC052, &p, kClassDefault);
}

// ---- Targeting and combat ------------------------------------------------------------------------

int CHXO_GameProtocol::SendTargetRequest(uint32_t entityId) {
  SendLog("CLIENT:: Sent request to target entity, ID=%u\n", entityId);
  Payload p;
  p.w.U32(0);
  p.w.U32(OwnId());
  p.w.U32(entityId);
  return Send(0x1000, &p, kClassFast);
}

// Falls back to the current target as SendTargeted does, but sends with kClassUpdate, which the
// shared helper cannot do because it is tied to kClassDefault.
int CHXO_GameProtocol::SendTargetDataRequest(uint32_t entityId) {
  if (entityId == 0) entityId = CurrentTargetId();
  if (entityId == 0) return 0;
  SendLog("CLIENT:: Sent request for target data, ID=%u\n", entityId);
  Payload p;
  p.w.U32(entityId);
  return Send(0xC00E, &p, kClassUpdate);
}

// A missing target does not stop the request: it goes out with target 0. Any nonzero flag is sent
// as 1.
int CHXO_GameProtocol::SendAttackRequest(uint32_t flag) {
  const uint32_t target = CurrentTargetId();
  SendLog("CLIENT:: Sent request to attack target, ID=%u\n", target);
  Payload p;
  p.w.U8(flag != 0 ? 1 : 0);
  p.w.Zeros(3);
  p.w.U32(OwnId());
  p.w.U32(target);
  return Send(0x5000, &p, kClassFast);
}

int CHXO_GameProtocol::SendAttackMode(uint8_t mode) {
  SendLog("CLIENT:: Sent request to set attack mode, MODE=%u\n", mode);
  Payload p;
  p.w.U8(mode);
  return Send(0x5001, &p, kClassFast);
}

int CHXO_GameProtocol::SendWeaponChange(uint32_t weapon, uint8_t location) {
  SendLog("CLIENT:: Sent request to change weapon, WEAPON=%u LOC=%u\n", weapon, location);
  Payload p;
  // The message is stamped with server time, whereas SendActivatePower stamps its own with the
  // local clock. The two values should not be swapped.
  p.w.U32(m_Data.GetServerTime());
  p.w.U32(OwnId());
  p.w.U32(weapon);
  p.w.U8(location);
  p.w.Zeros(3);
  return Send(0x5004, &p, kClassFast);
}

int CHXO_GameProtocol::SendNextStanceRequest() {
  return SendEmpty(0x5006, kClassFast, "CLIENT:: Sent request for next stance\n");
}
int CHXO_GameProtocol::SendStopAttack() { return SendEmpty(0x5009, kClassFast, "CLIENT:: Sending stop attack\n"); }
int CHXO_GameProtocol::SendAssist() { return SendEmpty(0x5028, kClassFast, "CLIENT:: Sent request to assist\n"); }

// Target and position are both written whichever of them the power uses, so the payload keeps a
// fixed size of 28 bytes.
int CHXO_GameProtocol::SendActivatePower(uint32_t power, uint32_t target, float x, float y, float z, uint8_t flag1,
                                         uint8_t flag2) {
  SendLog("CLIENT:: Sent request to activate power, POWER=%u TARGET=%u OR POS=(%5.2f, %5.2f, %5.2f)\n", power,
          target, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  Payload p;
  p.w.U32(m_Clock.Now());
  p.w.U32(power);
  p.w.U32(target);
  p.w.F32(x);
  p.w.F32(y);
  p.w.F32(z);
  p.w.U8(flag1);
  p.w.U8(flag2);
  p.w.Zeros(2);
  const int result = Send(0x5005, &p, kClassFast);
  // Steering is stopped after the request has been handed over, whatever the result, and the
  // caller still receives the result of the send.
  m_Host.StopSteeringForPower();
  return result;
}

int CHXO_GameProtocol::SendChainPowerSlot(uint32_t slot, uint32_t power) {
  SendLog("CLIENT:: Sending request to click chain power slot, SLOT=%u POWER=%u\n", slot, power);
  Payload p;
  p.w.U32(slot);
  p.w.U32(power);
  return Send(0x502C, &p, kClassDefault);
}

int CHXO_GameProtocol::SendActivateChainPower(uint32_t target, uint32_t chainId) {
  // The target is chosen in steps: the argument, then the current target, then the own character.
  // With nothing selected the power is therefore aimed at the player, where SendTargeted would
  // send nothing.
  if (target == 0) target = CurrentTargetId();
  if (target == 0) target = OwnId();
  SendLog("CLIENT:: Sending request to activate chain power, TARGET=%u ID=%u\n", target, chainId);
  Payload p;
  p.w.U32(target);
  p.w.U32(chainId);
  return Send(0x502B, &p, kClassFast);
}

int CHXO_GameProtocol::SendChainPowersRequest() {
  return SendEmpty(0xC05D, kClassFast, "CLIENT:: Sending request for chain powers");
}

// Duel and team challenges of the current target; without one, text 1105.
int CHXO_GameProtocol::SendChallenge(uint16_t id, uint32_t value, const char* format) {
  if (m_Data.m_pTarget == nullptr) {
    m_Host.ShowSystemText(kTextNoTarget, kSystemColour);
    return 0;
  }
  const uint32_t target = CurrentTargetId();
  // Both values are passed although the duel format prints only the target. Surplus arguments are
  // ignored by printf-style formatting, so one helper serves both formats.
  SendLog(format, target, value);
  Payload p;
  p.w.U32(OwnId());
  p.w.U32(target);
  p.w.U32(value);
  p.w.U32(0);
  return Send(id, &p, kClassDefault);
}

int CHXO_GameProtocol::SendDuelChallenge(uint32_t kind) {
  // Only the low byte of the kind is kept, so 0x102 is sent as 2. The team challenge passes its
  // type on unmasked.
  return SendChallenge(0x500A, kind & 0xFF, "CLIENT:: Sent duel challenge, TARGET=%u\n");
}

int CHXO_GameProtocol::SendTeamChallenge(uint32_t type) {
  return SendChallenge(0x502F, type, "CLIENT:: Sent team challenge, TARGET=%u TYPE=%u\n");
}

// ---- Movement, use and actions ---------------------------------------------------------------

int CHXO_GameProtocol::SendMoveSpeed(uint8_t mode) {
  SendLog("CLIENT:: Sent new movement speed, MODE=%u\n", mode);
  Payload p;
  p.w.U8(mode);
  return Send(0x4004, &p, kClassDefault);
}

// Returns 0 without sending when the last jump was less than a second ago or when the own pose is
// unknown. Otherwise it sends the pose, a jump type taken from the movement flags, and the heading
// packed into one byte.
int CHXO_GameProtocol::SendJump(uint32_t moveFlags) {
  const uint32_t now = m_Clock.Now();
  // Wrap-safe throttle of one jump a second; the tick is this object's, not a static.
  if (m_bJumped && now - m_dwLastJumpTick < 1000) return 0;
  // The tick is stored before the pose is read, so a jump that fails for lack of a pose also uses
  // up its second. m_bJumped lets the first jump through, when there is no earlier tick to compare
  // with.
  m_dwLastJumpTick = now;
  m_bJumped = true;
  float x = 0.0f, y = 0.0f, z = 0.0f, facing = 0.0f;
  if (!m_Host.OwnPose(&x, &y, &z, &facing)) return 0;
  // The type comes from the low three flag bits. With 0x01 and 0x02 both set it is 4 or 5, with
  // 0x01 alone 2 or 3, and 0x04 picks the lower number of each pair: 0x07 gives 4, 0x03 gives 5,
  // 0x05 gives 2, 0x01 gives 3. Without 0x01 it stays 1.
  uint8_t type = 1;
  if ((moveFlags & 0x03) == 0x03)
    type = (moveFlags & 0x04) != 0 ? 4 : 5;
  else if ((moveFlags & 0x01) != 0)
    type = (moveFlags & 0x04) != 0 ? 2 : 3;
  constexpr float kTwoPi = 6.2831855f;
  // The angle is brought into the range from 0 to one full turn first, since a negative or larger
  // angle would not fit the byte made from it.
  float heading = facing;
  while (heading > kTwoPi) heading -= kTwoPi;
  while (heading < 0.0f) heading += kTwoPi;
  // The factor is 180 divided by a full turn in radians, so one step is two degrees and the result
  // stays within a byte. The fraction is cut off: 1.0 radian gives 28.6 and is sent as 28.
  const auto headingByte = static_cast<uint8_t>(static_cast<int32_t>(heading * 28.64789f));
  SendLogAt(2, "CLIENT:: Sent jump TYPE=%u POS=(%5.2f, %5.2f, %5.2f) DIR=%5.2f\n", type,
            static_cast<double>(x), static_cast<double>(y), static_cast<double>(z), static_cast<double>(facing));
  Payload p;
  p.w.U32(OwnId());
  p.w.U32(m_Data.GetServerTime());
  p.w.F32(x);
  p.w.F32(y);
  p.w.F32(z);
  p.w.U8(headingByte);
  p.w.U8(m_Host.OwnSpeedByte());
  p.w.U8(type);
  p.w.U8(0);
  return Send(0xC00A, &p, kClassLight);
}

int CHXO_GameProtocol::SendAction(uint32_t actionId) {
  SendLog("CLIENT:: Sent request to do action, ID=%u\n", actionId & 0xFF);
  Payload p;
  p.w.U8(static_cast<uint8_t>(actionId));
  const int result = Send(0x801F, &p, kClassDefault);
  // Any action other than 1 calls off a pending quit: the local state is cleared, 0xA024 is sent
  // and the player is told. The action itself has already gone out, and its result is the one
  // returned.
  if (m_Host.IsQuitPending() && actionId != 1) {
    m_Host.ClearPendingQuit();
    Send(0xA024, nullptr, kClassFast);
    m_Host.ShowSystemText(kTextQuitCancelled, kSystemColour);
  }
  return result;
}

int CHXO_GameProtocol::SendEmote(uint32_t index) {
  if (m_Host.OwnStateByte() != 0) {
    m_Host.ShowSystemText(kTextNoOffer, kSystemColour);
    return 0;
  }
  const uint32_t target = CurrentTargetId();
  // Emotes are numbered from 25 in the message, so index 0 is sent as 25 and index 3 as 28. The
  // target may be 0, as an emote needs none.
  const auto action = static_cast<uint16_t>(index + 25);
  SendLog("CLIENT:: Sent generic emote, CHAR_ID=%u TARGET=%u\n", action, target);
  Payload p;
  p.w.U32(target);
  p.w.U16(action);
  p.w.Zeros(2);
  return Send(0xC019, &p, kClassDefault);
}

int CHXO_GameProtocol::SendUseEntity(uint32_t entityId) {
  // With no entity given, a selected item comes first, provided its holdWord is 0, and is
  // activated instead. Only then is the current target tried, and without one nothing is sent.
  if (entityId == 0 && m_SelectedItem.itemId != 0 && m_SelectedItem.holdWord == 0)
    return SendActivateItem(m_SelectedItem.itemId, 0, m_SelectedItem.location);
  if (entityId == 0) entityId = CurrentTargetId();
  if (entityId == 0) return 0;
  SendLog("CLIENT:: Sent request to use entity, ID=%u\n", entityId);
  Payload p;
  p.w.U32(0);
  p.w.U32(OwnId());
  p.w.U32(entityId);
  return Send(0x1004, &p, kClassDefault);
}

int CHXO_GameProtocol::SendUseObject(uint32_t objectId, uint32_t label) {
  SendLog("CLIENT:: Sent request to use object, ID=%u LABEL=%u\n", objectId, label);
  Payload p;
  p.w.U32(label);
  p.w.U32(OwnId());
  p.w.U32(objectId);
  return Send(0xB000, &p, kClassDefault);
}

int CHXO_GameProtocol::SendTalk() {
  const uint32_t target = CurrentTargetId();
  if (target == 0) return 0;
  // The targeted character's own dialog label (an NPC's from its information message), not the
  // label of the last dialogue the server opened.
  const CharacterRecord* record = m_Data.FindCharacter(target);
  const uint32_t label = record ? record->label : 0;
  // A label of 0 covers both a character without a record and one without a dialog, and in either
  // case there is nothing to ask the server for.
  if (label == 0) return 0;
  SendLog("CLIENT:: Sent request to talk, TARGET=%u LABEL=%u\n", target, label);
  Payload p;
  p.w.U32(label);
  p.w.U32(OwnId());
  p.w.U32(target);
  // The response field is 0 here because this message opens the talk. SendDialogResponse uses the
  // same id and layout with the chosen answer in this place.
  p.w.U16(0);
  p.w.Zeros(2);
  return Send(0xB002, &p, kClassDefault);
}

// Serves two uses, told apart by bits 12 to 15 of the response. When all four are set, as in
// 0xF001, it answers a trade or party offer from another player. Any other value, such as 2, is an
// answer in the dialogue and is sent with the label from TalkLabel.
int CHXO_GameProtocol::SendDialogResponse(uint32_t response) {
  if ((response & 0xF000) != 0xF000) {
    const uint32_t target = CurrentTargetId();
    const uint32_t label = m_Host.TalkLabel();
    Payload p;
    p.w.U32(label);
    p.w.U32(OwnId());
    p.w.U32(target);
    p.w.U16(static_cast<uint16_t>(response));
    p.w.Zeros(2);
    const int result = Send(0xB002, &p, kClassDefault);
    SendLog("CLIENT:: Sent response message, RESPONSE=%u ENTITY=%u LABEL=%u\n", response, target, label);
    return result;
  }
  if (m_dwOfferCharId == 0) {
    m_Host.ShowSystemText(kTextNoOffer, kSystemColour);
    return 0;
  }
  const uint32_t offer = m_dwOfferCharId;
  // The id is copied and cleared before the answer is sent, so each offer can be answered once. A
  // second answer finds 0 and only shows the text above.
  m_dwOfferCharId = 0;
  Payload p;
  int result = 0;
  switch (response) {
    case 0xF001:
    case 0xF002:
      // The trade messages carry the own id first and the other character second. The party
      // messages below use the reverse order and add eight zero bytes, so the two cases cannot
      // share one layout.
      p.w.U32(OwnId());
      p.w.U32(offer);
      result = Send(response == 0xF001 ? 0x7008 : 0x7009, &p, kClassDefault);
      SendLog(response == 0xF001 ? "CLIENT:: Sent TRADE ACCEPT, CHAR=%u\n" : "CLIENT:: Sent TRADE CANCEL, CHAR=%u\n",
              offer);
      break;
    case 0xF003:
    case 0xF004:
      p.w.U32(offer);
      p.w.U32(OwnId());
      p.w.Zeros(8);
      result = Send(response == 0xF003 ? 0xE001 : 0xE002, &p, kClassDefault);
      SendLog(response == 0xF003 ? "CLIENT:: Sent PARTY AGREE, CHAR=%u\n" : "CLIENT:: Sent PARTY REJECT, CHAR=%u\n",
              offer);
      break;
    // An unknown code with all four high bits set sends nothing and returns 0, but the pending
    // offer has been used up by then.
    default:
      break;
  }
  return result;
}

int CHXO_GameProtocol::SendRespawn() { return SendEmpty(0x2017, kClassDefault, "CLIENT:: Sent request to respawn\n"); }
int CHXO_GameProtocol::SendQuitTask() { return SendEmpty(0x801E, kClassDefault, "CLIENT:: Sent request to quit task\n"); }
