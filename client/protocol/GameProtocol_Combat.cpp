// Combat messages: attack mode, combat feedback, stance and weapons, wagers, cooldowns.
#include <cstdio>

#include "client/data/CooldownList.h"
#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "platform/crash/Crash.h"

namespace {
using H = HandlerId;
using NameState = IHXO_ProtocolHost::NameState;
// The components are alpha, red, green and blue from 0 to 1. This blue marks the own attacks and
// the red below marks hits taken, but kind 4 swaps the two.
constexpr uint32_t kOwnColour = PackArgb(1, 0, 0.5f, 1);
constexpr uint32_t kHitColour = PackArgb(1, 1, 0, 0);
}  // namespace

void CHXO_GameProtocol::OnAttackMode() {
  if (m_RecvMsg.length != 1) return;  // dropped without a line
  const uint8_t mode = m_RecvMsg.payload[0];
  Received(H::kAttackMode, 0, 0, "CLIENT:: Received attack mode, MODE=%u", mode);
  // The wire value is one higher than the host's, so 3 becomes mode 2. A 0 wraps to 255 in the
  // byte.
  m_Host.SetAttackMode(static_cast<uint8_t>(mode - 1));
}

// Picks text, arguments and colour for a fight the own character takes part in. An empty result
// means no chat line, which the caller recognises by text id 0. Feedback of -2 and -1 are markers
// and are tested before the value is used as an amount.
CHXO_GameProtocol::CombatLine CHXO_GameProtocol::SelectCombatLine(CombatSide side, NameState other,
                                                                  uint32_t attacker, uint32_t target,
                                                                  int32_t feedback, uint8_t kind) {
  const uint32_t amount = static_cast<uint32_t>(feedback);
  if (side == CombatSide::kOwnAttacks) {
    // Each fight line from the attacking side depends on a usable target name, so without one
    // nothing is printed.
    if (other != NameState::kNamed) return {};
    if (feedback == -2) return {66, {target, 0}, 1, kOwnColour};
    if (feedback == -1) return {65, {target, 0}, 1, kOwnColour};
    switch (kind) {
      case 3: return {889, {target, amount}, 2, PackArgb(1, 0.5f, 0.75f, 1)};
      // The argument order follows the text: 700 takes the amount first, while 67 and 889 take the
      // target first.
      case 4: return {700, {amount, target}, 2, PackArgb(1, 1, 0, 0)};
      case 5: return {697, {amount, 0}, 1, kOwnColour};
      default: return {67, {target, amount}, 2, kOwnColour};
    }
  }
  if (side == CombatSide::kOwnHit) {
    // With no record of the attacker, separate texts that need no name are used, so a hit of 12
    // gives text 129 with 12 as its single argument. The kind plays no part here.
    if (other == NameState::kNoRecord) {
      if (feedback == -2) return {128, {}, 0, kHitColour};
      if (feedback == -1) return {127, {}, 0, kHitColour};
      return {129, {amount, 0}, 1, kHitColour};
    }
    if (other == NameState::kUnusable) return {};
    if (feedback == -2) return {63, {attacker, 0}, 1, kHitColour};
    if (feedback == -1) return {62, {attacker, 0}, 1, kHitColour};
    switch (kind) {
      case 1: return {294, {attacker, amount}, 2, kHitColour};
      case 3: return {890, {attacker, amount}, 2, PackArgb(1, 1, 0.5f, 0.5f)};
      case 4: return {699, {amount, 0}, 1, PackArgb(1, 0, 0.5f, 1)};
      case 5: return {};
      default: return {64, {attacker, amount}, 2, kHitColour};
    }
  }
  return {};
}

// Applies the result of one blow to the health display, then, depending on the configured mode,
// prints a chat line and floats a number over the target. The fields use 14 of the 16 bytes; the
// last two are not read.
void CHXO_GameProtocol::OnCombatFeedback() {
  if (!LengthIs("COMBAT_FEEDBACK", 16, H::kCombatFeedback)) return;
  platform::ByteReader r = Reader();
  const uint32_t attacker = r.U32();
  const uint32_t target = r.U32();
  const int32_t feedback = r.I32();
  const uint8_t percent = r.U8();
  const uint8_t kind = r.U8();
  // Both ids are passed so that the log id filter can match either the attacker or the target.
  Received(H::kCombatFeedback, attacker, target, "CLIENT:: Received Combat Feedback ATT=%u TAR=%u FEEDBACK=%d\n",
           attacker, target, feedback);
  const uint32_t own = OwnId();
  // Health is applied for every pair of fighters and before the mode check, so turning feedback
  // off does not stop it.
  m_Host.ApplyCombatHealth(attacker, target, percent);
  // A feedback of 0 or -1 plays no hit, while the -2 marker does.
  if (feedback > 0 || feedback == -2) m_Host.PlayCombatHit(target, feedback);

  // Mode 0 shows nothing, any other mode allows chat lines, and only mode 2 goes on to floating
  // numbers.
  const int32_t mode = m_Data.m_Config.feedbackMode;
  if (mode == 0) return;
  // The test against 0 keeps a message with a zero id from counting as the own character while the
  // own id is still 0. If attacker and target are both the own character, the chat line treats it
  // as an own attack, while the floating number is still marked as an own hit.
  const bool ownHit = own != 0 && target == own;
  const CombatSide side = own != 0 && attacker == own ? CombatSide::kOwnAttacks
                          : ownHit                    ? CombatSide::kOwnHit
                                                      : CombatSide::kNeither;
  if (side != CombatSide::kNeither) {
    const NameState other = m_Host.CombatNameState(side == CombatSide::kOwnAttacks ? target : attacker);
    const CombatLine line = SelectCombatLine(side, other, attacker, target, feedback, kind);
    char16_t text[kTextUnits];
    const uint32_t length =
        line.textId != 0 ? m_Host.ExpandTextArgs(line.textId, line.args, line.count, text, kTextUnits) : 0;
    if (length > 0) m_Host.AddSystemMessage(text, length, line.colour);
  }
  if (mode != 2 || kind == 4 || kind == 5) return;
  char number[32];
  // The precision of 31 leaves room for the terminator in the 32 bytes. A numeric feedback of 25
  // floats as "-25", or as "-25!" for kind 3.
  if (feedback == -2)
    std::snprintf(number, sizeof number, "%.31s", m_Data.m_szAvoidText);
  else if (feedback == -1)
    std::snprintf(number, sizeof number, "%.31s", m_Data.m_szMissText);
  else
    std::snprintf(number, sizeof number, kind == 3 ? "-%d!" : "-%d", feedback);
  m_Host.FloatCombatNumber(target, ownHit, number, kind);
}

void CHXO_GameProtocol::OnStance() {
  if (!LengthIs("STANCE", 20, H::kStance)) return;
  platform::ByteReader r = Reader();
  r.Skip(4);
  const uint32_t character = r.U32();
  const uint32_t weapon = r.U32();
  const uint16_t stance = r.U16();
  const uint16_t range = r.U16();
  const uint8_t location = r.U8();
  Received(H::kStance, character, 0,
           "CLIENT:: Received set stance, CHAR=%u STANCE=%u WEAPON=%u WEAPONLOC=%u RANGE=%u\n", character, stance,
           weapon, location, range);
  m_Host.SetEntityStance(character, stance);
  m_Host.SetEntityWeapon(character, weapon, 1, 0);
  if (character != 0 && character == OwnId()) {
    // The location counts only with a weapon in hand; weapon 0 passes location 0 whatever the
    // message says.
    m_Host.SetOwnWeapon(weapon != 0 ? location : 0);
  }
  // This runs after the stance and weapon have been set, so that a dead or resting character ends
  // up in its pose and not in the new stance.
  KeepPoseThroughStance(character);
}

// A dead or resting character keeps its pose; the model work runs inside a place mark.
void CHXO_GameProtocol::KeepPoseThroughStance(uint32_t character) {
  if (character != 0 && character == OwnId()) {
    // The own pose is asked from the host, while the pose of other characters comes from their
    // record further down.
    const uint8_t pose = m_Host.OwnPoseByte();
    if (pose == 1) {
      // The place mark lasts until the end of its block, so it has to be a named local declared
      // before the call it covers.
      platform::CrashPlace place("DEAD MPC Handle at OnStance()", __FILE__, __LINE__);
      m_Host.KeepPoseAfterStance(character);
    } else if (pose == 2) {
      platform::CrashPlace place("RESTING MPC Handle at OnStance()", __FILE__, __LINE__);
      m_Host.KeepPoseAfterStance(character);
    }
    return;
  }
  const CharacterRecord* r = m_Data.FindCharacter(character);
  // There is no model to correct without a record, without a handle, or while loadState is not 1.
  if (r == nullptr || r->handle == nullptr || r->loadState != 1) return;
  if (r->pose == 1) {
    platform::CrashPlace place("DEAD PC Handle %u at OnStance()", character, __FILE__, __LINE__);
    m_Host.KeepPoseAfterStance(character);
  } else if (r->pose == 2) {
    platform::CrashPlace place("RESTING PC Handle %u at OnStance()", character, __FILE__, __LINE__);
    m_Host.KeepPoseAfterStance(character);
  }
}

// Changes the weapon on the entity without touching stance or pose. The location is read for the
// log line alone.
void CHXO_GameProtocol::OnWeapon() {
  if (!LengthIs("WEAPON", 20, H::kWeapon)) return;
  platform::ByteReader r = Reader();
  r.Skip(4);
  const uint32_t character = r.U32();
  const uint32_t weapon = r.U32();
  const uint8_t location = r.U8();
  Received(H::kWeapon, character, 0, "CLIENT:: Received equip weapon, CHAR=%u WEAPON=%u WEAPONLOC=%u\n", character,
           weapon, location);
  m_Host.SetEntityWeapon(character, weapon, 1, 0);
}

void CHXO_GameProtocol::OnRdyWeapon() {
  if (!LengthIs("RDY_WEAPON", 8, H::kRdyWeapon)) return;
  platform::ByteReader r = Reader();
  const uint32_t character = r.U32();
  const uint32_t weapon = r.U32();
  Received(H::kRdyWeapon, character, 0, "CLIENT:: Received ready weapon, CHAR=%u WEAPON=%u\n", character, weapon);
  // The last argument is 1 here and 0 in OnWeapon and OnStance; it is what sets a readied weapon
  // apart from an equipped one.
  m_Host.SetEntityWeapon(character, weapon, 1, 1);
}

// A wager between two others leaves the trade record as it was.
void CHXO_GameProtocol::OnBeginWager() {
  if (!LengthIs("BEGIN_WAGER", 8, H::kBeginWager)) return;
  platform::ByteReader r = Reader();
  const uint32_t first = r.U32();
  const uint32_t second = r.U32();
  Received(H::kBeginWager, 0, 0, "CLIENT:: Received Begin Wager, SRC_CHAR=%u DEST_CHAR=%u\n", first, second);
  const uint32_t own = OwnId();
  uint32_t partner;
  // The message names both sides in either order, so the partner is whichever id is not the own
  // one. An own id of 0 matches neither.
  if (own != 0 && first == own) {
    partner = second;
  } else if (own != 0 && second == own) {
    partner = first;
  } else {
    m_Host.DebugOutput("This trading session is not for me!!!\n");
    return;
  }
  m_Host.BeginWager(partner);
}

void CHXO_GameProtocol::OnEndWager() {
  Received(H::kEndWager, 0, 0, "CLIENT:: Received END WAGER\n");
  m_Host.EndWager();
}

// Serves three message ids with the same layout. The kind is not in the payload but follows from
// the id: 0x5032 is a power, 0x5033 a skill, and the remaining routed id, 0x5034, a chain.
void CHXO_GameProtocol::OnCooldown(uint16_t id) {
  if (!LengthIs("COOLDOWN", 8, H::kCooldown)) return;
  platform::ByteReader r = Reader();
  const uint16_t cooldown = r.U16();
  r.Skip(2);
  const uint32_t seconds = r.U32();
  const uint8_t kind = id == 0x5032   ? CHXO_CooldownList::kPower
                       : id == 0x5033 ? CHXO_CooldownList::kSkill
                                      : CHXO_CooldownList::kChain;
  Received(H::kCooldown, 0, 0, "CLIENT:: Received cooldown for Type %u ID %u Time %u\n", kind, cooldown, seconds);
  // The message gives a duration, so the current clock time is passed along as its starting point.
  m_Host.Cooldowns().Apply(cooldown, kind, seconds, m_Clock.Now());
}
