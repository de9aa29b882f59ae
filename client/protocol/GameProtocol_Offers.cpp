// Offers answered through the pending dialog response, and the guard range.
#include "client/data/Data.h"
#include "client/data/DialogResponse.h"
#include "client/protocol/GameProtocol.h"

namespace {
using H = HandlerId;

// Stores the value low byte first, whatever the byte order of the machine: 0x12345678 becomes 78
// 56 34 12. The caller must leave four writable bytes at the given address, as no length is
// checked.
void PutU32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}
}  // namespace

// A new offer replaces a pending one unanswered.
void CHXO_GameProtocol::PrepareOffer(uint16_t acceptId, uint16_t declineId, const uint8_t* payload, uint16_t length) {
  CHXO_DialogResponse& response = m_Host.DialogResponse();
  // The reset comes before the position and both responses are filled in, because these must
  // belong to the new offer and not to the one it replaces.
  response.Reset(kClassDefault);
  float heading = 0.0f;
  // The own position is recorded as it was when the offer arrived. If no pose is available, the
  // three coordinates are set to zero so that nothing half-written stays in them.
  if (!m_Host.OwnPose(&response.m_OfferPosition[0], &response.m_OfferPosition[1], &response.m_OfferPosition[2], &heading))
    response.m_OfferPosition[0] = response.m_OfferPosition[1] = response.m_OfferPosition[2] = 0.0f;
  // Slot 0 holds the accepting message and slot 1 the declining one. Both carry the same payload,
  // so only the message id tells the two answers apart.
  response.SetResponse(0, acceptId, length, payload);
  response.SetResponse(1, declineId, length, payload);
}

// Works in the order the other offer handlers follow: check the length, read the fields, log them,
// store both answers through PrepareOffer, and only then show the box that lets the player choose.
void CHXO_GameProtocol::OnResusOffer() {
  if (!LengthIs("RESUS_OFFER", 4, H::kResusOffer)) return;
  platform::ByteReader r = Reader();
  const uint32_t character = r.U32();
  Received(H::kResusOffer, 0, 0, "CLIENT:: Received resus offer, CHAR=%u\n", character);
  uint8_t payload[4];
  PutU32(payload, character);
  PrepareOffer(0x9013, 0x9014, payload, sizeof payload);
  m_Host.ShowConfirmBox(608, &character, 1);
}

void CHXO_GameProtocol::OnOfferGuard() {
  if (!LengthIs("OFFER_GUARD", 16, H::kOfferGuard)) return;
  platform::ByteReader r = Reader();
  const uint32_t character = r.U32();
  // The 16-bit levels and ranks are widened to 32 bits, so they match the %u conversions in the
  // log line and can go straight into the argument array for the box.
  const uint32_t level = r.U16();
  const uint32_t rank = r.U16();
  const uint32_t previous = r.U32();
  const uint32_t previousLevel = r.U16();
  const uint32_t previousRank = r.U16();
  Received(H::kOfferGuard, 0, 0,
           "CLIENT:: Received Guard Offer, CHAR=%u LVL=%u RANK=%u, PREVCHAR=%u LVL=%u RANK=%u\n", character, level,
           rank, previous, previousLevel, previousRank);
  // The answer names both sides: the offering character in bytes 0 to 3 and the own character in
  // bytes 4 to 7.
  uint8_t payload[8];
  PutU32(payload, character);
  PutU32(payload + 4, OwnId());
  PrepareOffer(0x901C, 0x901D, payload, sizeof payload);
  // The box gets the values in the order they were read. The count passed with the array has to
  // stay equal to its size.
  const uint32_t args[6] = {character, level, rank, previous, previousLevel, previousRank};
  m_Host.ShowConfirmBox(2500, args, 6);
}

// The squared range is computed in floating point: the unsigned product overflows from 65,536.
void CHXO_GameProtocol::OnGuardRange() {
  if (!LengthIs("GUARD_RANGE", 8, H::kGuardRange)) return;
  platform::ByteReader r = Reader();
  const uint32_t character = r.U32();
  const uint32_t range = r.U32();
  Received(H::kGuardRange, 0, 0, "CLIENT:: Received Guard Range, CHAR=%u RANGE=%u\n", character, range);
  // Character 0 means there is no guard, so the state is cleared and no distance is asked for.
  if (character == 0) {
    m_Host.SetGuardState(0, 0.0f, false);
    return;
  }
  const float squared = static_cast<float>(static_cast<double>(range) * static_cast<double>(range));
  float distance = 0.0f;
  // Both sides of the comparison are squares, which avoids a root. A range of 100 gives 10,000, so
  // a guard 90 away (8,100) is in range, and one at exactly 100 is too. If no distance can be had,
  // the result is false.
  const bool inRange = m_Host.DistanceSquaredTo(character, &distance) && distance <= squared;
  m_Host.SetGuardState(character, squared, inRange);
}

void CHXO_GameProtocol::OnDuelChallenge() { OnChallenge(false); }
void CHXO_GameProtocol::OnTeamChallenge() { OnChallenge(true); }

// A duel or team challenge: only one addressed to the own character is offered.
void CHXO_GameProtocol::OnChallenge(bool team) {
  const HandlerId handler = team ? H::kTeamChallenge : H::kDuelChallenge;
  if (!LengthIs(team ? "TEAMCHALLENGE" : "DUELCHALLENGE", 16, handler)) return;
  platform::ByteReader r = Reader();
  const uint32_t challenger = r.U32();
  const uint32_t challenged = r.U32();
  const uint32_t relation = r.U32();
  const uint8_t kind = r.U8();
  Received(handler, 0, 0,
           team ? "CLIENT:: Received Team Challenge, SRC_CHAR=%u DEST_CHAR=%u REL_ID=%u\n"
                : "CLIENT:: Received Duel Challenge, SRC_CHAR=%u DEST_CHAR=%u REL_ID=%u\n",
           challenger, challenged, relation);
  // The test for 0 is needed as well: while the own id is still 0, a message addressed to 0 would
  // otherwise pass as a match.
  if (challenged == 0 || challenged != OwnId()) {
    m_Host.DebugOutput("Wrong target ID - not offering to me!!!\n");
    return;
  }
  // The payload starts zeroed because a duel fills only the first 8 of its 16 bytes. A team
  // challenge also writes its kind at offset 8, and the last four bytes stay zero.
  uint8_t payload[16] = {};
  PutU32(payload, challenger);
  PutU32(payload + 4, challenged);
  if (team) PutU32(payload + 8, kind);
  PrepareOffer(team ? 0x5030 : 0x500B, team ? 0x5031 : 0x500C, payload, sizeof payload);
  if (!team) {
    const uint32_t args[2] = {challenger, relation};
    m_Host.ShowConfirmBox(629, args, 2);
    return;
  }
  // These two fields are set after PrepareOffer, since it resets this same response object.
  CHXO_DialogResponse& response = m_Host.DialogResponse();
  response.m_bTeamChallenge = 1;
  response.m_dwRelationId = relation;
  // The second argument is picked by the kind: 1 gives 2529, 2 gives 2530, and any other value
  // gives 0.
  const uint32_t args[2] = {challenger, kind == 1 ? 2529u : kind == 2 ? 2530u : 0u};
  m_Host.ShowConfirmBox(1958, args, 2);
  m_Host.ShowTeamChallengeButton();
}
