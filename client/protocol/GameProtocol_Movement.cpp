// Movement messages: positions and stops of entities, jumps, animations, movement modes, the
// server's marker of the own character and relic positions.
#include <cstdio>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "client/protocol/Wire.h"

using H = HandlerId;

namespace {

// A full turn is 180 steps, so facing byte 45 is 90 degrees, about 1.571 radians.
constexpr float kFacingUnit = 0.034906585f;  // radians per facing byte (2 degrees)
constexpr double kRange2 = 9000000.0;         // 3000 units squared
// A speed byte that means the entity has stopped. It clears the motion of others, snaps the own
// character into place and lets a marker through even when its time is not newer.
constexpr uint8_t kSpeedStop = 240;

// The top four bits of an id tell its kind: 0x10000001 has 1 there and is a character, 0x20000001
// has 2 and is an object. Ids outside both groups are ignored by MoveEntity.
bool IsCharacterId(uint32_t id) { return (id >> 28) == 1 || (id >> 28) == 4; }
bool IsObjectId(uint32_t id) { return (id >> 28) == 2 || (id >> 28) == 3; }

// Returns the square of the distance, so limits must be squared before they are compared with it:
// 500 units is 250000.
double Distance2(const float a[3], float x, float y, float z) {
  const double dx = double{a[0]} - x, dy = double{a[1]} - y, dz = double{a[2]} - z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Only the low byte counts. Type 2 gives 264, while 0 and types above 5 give 0, which the callers
// take to mean that there is no jump.
uint32_t CHXO_GameProtocol::JumpTypeToMoveFlags(uint32_t type) {
  static constexpr uint32_t kFlags[6] = {0, 64, 264, 136, 272, 144};
  const uint32_t jump = type & 0xFF;
  return jump >= 1 && jump <= 5 ? kFlags[jump] : 0;
}

namespace {

void StorePose(EntityRecord* r, const float pos[3], float facing) {
  r->x = pos[0];
  r->y = pos[1];
  r->z = pos[2];
  r->facing = facing;
}

}  // namespace

// A new entity found no record: logged once a session.
void CHXO_GameProtocol::RecordsFull() {
  if (m_bRecordsFullLogged) return;
  m_bRecordsFullLogged = true;
  m_Host.EngineLogLine("CLIENT:: Entity records full, new entities dropped\n");
}

bool CHXO_GameProtocol::WithinRange(const float pos[3]) {
  float x, y, z, heading;
  // Without an own position nothing counts as near, so no record is created on the strength of
  // this test.
  if (!m_Host.OwnPose(&x, &y, &z, &heading)) return false;
  return Distance2(pos, x, y, z) <= kRange2;
}

// Turns one update into motion samples. A valid jump type wins over the stop speed, so a jump that
// arrives with speed 240 is still handled as a jump.
void CHXO_GameProtocol::AddMovementSample(CharacterRecord* r, uint32_t time, const float pos[3], float facing,
                                          uint8_t speed, uint8_t jump) {
  if (const uint32_t flags = JumpTypeToMoveFlags(jump)) {
    m_Host.AddStopSample(r, time, pos, facing, speed, flags);
  } else if (speed == kSpeedStop) {
    // Older motion is dropped before the final position is added; in the other order the clear
    // would come after the new sample.
    m_Host.ClearMotion(r);
    m_Host.AddPositionSample(r, time, pos, facing, 0);
    m_Host.SetMotionFacing(r, facing);
  } else {
    m_Host.AddPositionSample(r, time, pos, facing, speed);
  }
}

// Steps shared by the full and the compact movement of another entity; `inRange` says whether
// the entity is within 3000 units (of the own character, or by the offset's length).
void CHXO_GameProtocol::MoveEntity(uint32_t entity, uint32_t time, const float pos[3], float facing, uint8_t speed,
                                   uint8_t jump, bool vector) {
  // Characters get motion samples, objects are placed directly. Either kind may be unknown, in
  // which case a record is made, its pose is stored and the server is asked for the details.
  // `vector` is true for the compact message and selects the reference position for the range
  // test.
  const uint32_t now = m_Clock.Now();
  if (IsCharacterId(entity)) {
    CharacterRecord* r = m_Data.FindCharacter(entity);
    if (r == nullptr) {
      // Range matters here only for creating a record; a character that is already known keeps
      // being updated at greater distances.
      if (!WithinRangeFor(pos, vector)) return;
      r = m_Data.AddCharacter(entity);
      if (r == nullptr) return RecordsFull();
      r->lastUpdate = now;
      StorePose(r, pos, facing);
      m_Host.SetMotionFacing(r, facing);
      // Variant 1 of the request is used only for a compact update of a character with prefix 4
      // whose name is cached; other new characters use 0.
      const bool named = vector && (entity >> 28) == 4 && m_Data.FindName(entity, 1) != nullptr;
      SendUnknownEntityRequest(entity, named ? 1 : 0, r);
      return;
    }
    // A record about to be removed takes no update, not even of its time.
    if (r->removalPending != 0) return;
    // The age must be taken before the time is overwritten on the next line, or it would be 0 each
    // time.
    const bool stale = now - r->lastUpdate > 8000;
    r->lastUpdate = now;
    // A frozen character gets no new sample, yet its time is refreshed and the model checks below
    // still run.
    if (r->movementFreeze == 0) AddMovementSample(r, time, pos, facing, speed, jump);
    // As long as there is no handle, each update asks for the entity again.
    if (r->handle == nullptr) {
      SendUnknownEntityRequest(entity, 0, r);
    } else if (r->loadState == 1) {
      if (vector) {
        // Blur follows speed 3 and is only judged for compact updates. The record remembers the
        // state, so the host is called on a change only. Switching off does not depend on the
        // setting, so blur already active ends once the speed changes.
        if (speed == 3 && r->motionBlur == 0 && m_Data.m_Config.showMotionBlur != 0) {
          m_Host.SetModelMotionBlur(r, true);
          r->motionBlur = 1;
        } else if (speed != 3 && r->motionBlur != 0) {
          m_Host.SetModelMotionBlur(r, false);
          r->motionBlur = 0;
        }
      }
      // An outdated model or a gap of more than 8000 clock units leads to a new request, if the
      // character is near enough. The call with false is tested for its result, the one with true
      // is made for its effect.
      if ((m_Host.ModelOutOfDate(r, false) || stale) && WithinRangeFor(pos, vector)) {
        m_Host.ModelOutOfDate(r, true);
        SendUnknownEntityRequest(entity, 1, r);
      }
    } else if (r->loadState == 2 && m_Host.ModelOutOfDate(r, false) && WithinRangeFor(pos, vector)) {
      m_Host.ModelOutOfDate(r, true);
    }
    if (vector && entity == m_Host.GuardedCharacterId()) m_Host.RefreshGuardWindow();
    return;
  }
  if (!IsObjectId(entity)) return;
  EntityRecord* r = m_Data.FindObject(entity);
  // An object with a model is moved at once, without samples. Only the full message sets a radar
  // marker, 8 for prefix 2 and 16 for prefix 3; only the compact one refreshes the time.
  if (r != nullptr && r->handle != nullptr) {
    StorePose(r, pos, facing);
    m_Host.PlaceObjectModel(r, pos, facing);
    if (vector)
      r->lastUpdate = now;
    else
      m_Host.SetRadarMarker(entity, pos, (entity >> 28) == 2 ? 8 : 16);
    return;
  }
  if (r == nullptr) {
    // New objects with prefix 2 are recorded at any distance, those with prefix 3 only within
    // range.
    if ((entity >> 28) != 2 && !WithinRangeFor(pos, vector)) return;
    r = m_Data.AddObject(entity);
    if (r == nullptr) return RecordsFull();
  }
  StorePose(r, pos, facing);
  SendUnknownEntityRequest(entity, 0, r);
}

bool CHXO_GameProtocol::WithinRangeFor(const float pos[3], bool vector) {
  if (!vector) return WithinRange(pos);
  // A compact position was computed from the last server position of the own character, so it is
  // measured from that same point. The result is the length of the offset, independent of where
  // the character is drawn.
  return Distance2(m_OwnServerPos, pos[0], pos[1], pos[2]) <= kRange2;
}

void CHXO_GameProtocol::OnMovement() {
  if (!LengthIs("MOVEMENT", 24, H::kMovement)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t entity = wire::U32(m, 0);
  const uint32_t time = wire::U32(m, 4);
  const float pos[3] = {wire::F32(m, 8), wire::F32(m, 12), wire::F32(m, 16)};
  const uint8_t facingByte = wire::U8(m, 20);
  const uint8_t speed = wire::U8(m, 21);
  const uint8_t jump = wire::U8(m, 22);
  // A position with an infinite or undefined number is refused before it can reach the clock, a
  // record or a distance test.
  if (!wire::Finite({pos[0], pos[1], pos[2]})) return Malformed("MOVEMENT", H::kMovement);
  Received(H::kMovement, entity, 0, "CLIENT:: Received CHAR=%u POSITION=(%5.2f, %5.2f, %5.2f) FACING=%u SPEED=%u JUMP=%u\n",
           entity, double{pos[0]}, double{pos[1]}, double{pos[2]}, facingByte, speed, jump);
  // The first valid movement after a resync was requested sets the clock, whichever entity it
  // belongs to.
  if (m_bResyncClock) {
    m_Data.SetServerTime(time, 0);
    m_bResyncClock = false;
  }
  const float facing = facingByte * kFacingUnit;
  if (entity == m_Data.m_dwOwnCharId) {
    // Only a newer time may replace the server position, because compact movements are computed
    // from it. A stop below still snaps the character, even when its time is not newer.
    if (time > m_dwOwnServerTime) {
      m_dwOwnServerTime = time;
      for (int i = 0; i < 3; ++i) m_OwnServerPos[i] = pos[i];
    }
    if (speed == kSpeedStop) m_Host.SnapOwnCharacter(pos, facing);
    return;
  }
  MoveEntity(entity, time, pos, facing, speed, jump, false);
}

void CHXO_GameProtocol::OnMoveVector() {
  if (!LengthIs("MOVE_VECTOR", 16, H::kMoveVector)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t entity = wire::U32(m, 0);
  const int16_t d[3] = {wire::I16(m, 4), wire::I16(m, 6), wire::I16(m, 8)};
  const uint8_t facingByte = wire::U8(m, 10);
  uint8_t speed = wire::U8(m, 11);
  const uint8_t jump = wire::U8(m, 12);
  Received(H::kMoveVector, entity, 0, "CLIENT:: Received offset, CHAR=%u X=%d Y=%d Z=%d DIR=%d SPEED=%u JUMP=%u\n",
           entity, d[0], d[1], d[2], facingByte, speed, jump);
  if (entity == m_Data.m_dwOwnCharId) return;
  // Speed 241 is treated as 2 for other entities.
  if (speed == 241) speed = 2;
  // The offset points from the entity to the own character, so it is subtracted: own x 1000 with
  // offset 40 puts the entity at 960. The result is only as current as the last stored server
  // position.
  const float pos[3] = {m_OwnServerPos[0] - d[0], m_OwnServerPos[1] - d[1], m_OwnServerPos[2] - d[2]};
  // The compact message carries no time, so the current server time stands in for it.
  MoveEntity(entity, m_Data.GetServerTime(), pos, facingByte * kFacingUnit, speed, jump, true);
}

void CHXO_GameProtocol::OnJump() {
  if (!LengthIs("JUMP", 28, H::kJump)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t entity = wire::U32(m, 0);
  const uint32_t time = wire::U32(m, 4);
  const float pos[3] = {wire::F32(m, 8), wire::F32(m, 12), wire::F32(m, 16)};
  const float facing = wire::F32(m, 20);
  const uint8_t speed = wire::U8(m, 24);
  const uint8_t jump = wire::U8(m, 25);
  if (!wire::Finite({pos[0], pos[1], pos[2], facing})) return Malformed("JUMP", H::kJump);
  Received(H::kJump, entity, 0, "CLIENT:: Received jump, CHAR=%u TYPE=%u POS=(%5.2f, %5.2f, %5.2f) FACING=%5.2f SPEED=%u\n",
           entity, jump, double{pos[0]}, double{pos[1]}, double{pos[2]}, double{facing}, speed);
  if (entity == m_Data.m_dwOwnCharId || !IsCharacterId(entity)) return;
  CharacterRecord* r = m_Data.FindCharacter(entity);
  // An unknown character is recorded without a range test, unlike in MoveEntity. The jump itself
  // is not played; only the pose is stored and the details are requested.
  if (r == nullptr) {
    r = m_Data.AddCharacter(entity);
    if (r == nullptr) return RecordsFull();
    r->lastUpdate = m_Clock.Now();
    StorePose(r, pos, facing);
    m_Host.SetMotionFacing(r, facing);
    SendUnknownEntityRequest(entity, 0, r);
    return;
  }
  const uint32_t flags = JumpTypeToMoveFlags(jump);
  // A type outside 1 to 5 adds nothing at all; there is no fallback to a plain position sample as
  // in AddMovementSample.
  if (r->handle != nullptr && r->removalPending == 0 && flags != 0)
    m_Host.AddStopSample(r, time, pos, facing, speed, flags);
}

void CHXO_GameProtocol::OnAnimate() {
  if (!LengthIs("ANIMATE", 16, H::kAnimate)) return;
  const uint32_t entity = wire::U32(m_RecvMsg, 0);
  const uint32_t target = wire::U32(m_RecvMsg, 4);
  const uint32_t value = wire::U32(m_RecvMsg, 8);
  const uint16_t animation = wire::U16(m_RecvMsg, 12);
  Received(H::kAnimate, entity, 0, "CLIENT:: Received animation, CHAR=%u ACTIONID=%u TARGET=%u\n", entity, animation,
           target);
  if (entity != m_Data.m_dwOwnCharId) {
    m_Host.AnimateEntity(entity, animation, target);
  } else if (m_Host.OwnPoseByte() != 1) {
    m_Host.SetOwnAnimation(animation, value, target, 1.0f, nullptr, 0);
  }
}

// The follow-up ids are the two at offsets 14 and 16; a larger count names no more.
void CHXO_GameProtocol::OnAnimQueue() {
  if (!LengthIs("ANIM_QUEUE", 20, H::kAnimQueue)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t entity = wire::U32(m, 0);
  const uint32_t target = wire::U32(m, 4);
  const float factor = wire::F32(m, 8);
  const uint32_t first = wire::U16(m, 12);
  const uint32_t followUps[2] = {wire::U16(m, 14), wire::U16(m, 16)};
  const uint8_t count = wire::U8(m, 18);
  if (!wire::Finite({factor})) return Malformed("ANIM_QUEUE", H::kAnimQueue);
  // The count includes the first animation, so 1 gives no follow-ups, 3 gives two and 200 still
  // gives two. Zero is handled apart because 0 - 1 would wrap to a huge number and end up as 2.
  const uint32_t follow = count == 0 ? 0 : (count - 1u < 2u ? count - 1u : 2u);
  if (ShouldLogReceived(H::kAnimQueue, entity)) {
    Received(H::kAnimQueue, entity, 0, "CLIENT:: Received animation queue, CHAR=%u COUNT=%u FACTOR=%5.2f TARGET=%u\n",
             entity, count, double{factor}, target);
    if (count > 0) Received(H::kAnimQueue, entity, 0, "CLIENT::    0: Anim ID is %u\n", first);
    for (uint32_t i = 0; i < follow; ++i)
      Received(H::kAnimQueue, entity, 0, "CLIENT::    %u: Anim ID is %u\n", i + 1, followUps[i]);
  }
  if (count == 0) return;
  if (entity == m_Data.m_dwOwnCharId) {
    if (m_Host.OwnPoseByte() == 1) return;
    m_Host.SetOwnPlaybackFactor(factor);
    m_Host.SetOwnAnimation(first, m_Clock.Now(), target, factor, followUps, follow);
    return;
  }
  CharacterRecord* r = m_Data.FindCharacter(entity);
  if (r == nullptr) return;
  // Without a model the queue is dropped and the entity is requested; the animations are not kept
  // for later.
  if (r->handle == nullptr) {
    SendUnknownEntityRequest(entity, 0, r);
    return;
  }
  if (r->pose == 1) return;
  m_Host.SetModelSpeedFactor(r, factor);
  m_Host.AnimateEntity(entity, first, target);
  // The old queue is discarded as a whole. The new one holds only the follow-ups, since the first
  // animation was already started above, and begins again at position 0.
  r->animations = {};
  r->animations.count = follow;
  for (uint32_t i = 0; i < follow; ++i) r->animations.ids[i] = followUps[i];
  r->animations.position = 0;
  r->animations.factor = factor;
}

void CHXO_GameProtocol::OnMoveSpeedAllowed() {
  if (!LengthIs("MOVE_SPEED (Allowed)", 1, H::kMoveSpeedAllowed)) return;
  const uint8_t mode = wire::U8(m_RecvMsg, 0);
  Received(H::kMoveSpeedAllowed, 0, 0, "CLIENT:: Received movement mode, MODE=%u\n", mode);
  m_Data.m_Own.sheet.allowedMoveMode = mode;
  // The current mode is lowered to the new limit but never raised: mode 3 with a limit of 1
  // becomes 1, while mode 0 stays 0.
  if (m_Data.m_Own.moveMode > mode) m_Data.m_Own.moveMode = mode;
  // Mode 3 leaves the speed alone, as its rate comes with the sprint message.
  if (mode != 3) m_Host.SetOwnMoveSpeed(230.0f);
}

void CHXO_GameProtocol::OnBeginSprint() {
  if (!LengthIs("BEGIN_SPRINT", 1, H::kBeginSprint)) return;
  const uint8_t rate = wire::U8(m_RecvMsg, 0);
  Received(H::kBeginSprint, 0, 0, "CLIENT:: Received begin sprint, MOVERATE=%u\n", rate);
  // Current and allowed mode are raised together, so the current mode does not exceed the limit.
  m_Data.m_Own.moveMode = 3;
  m_Data.m_Own.sheet.allowedMoveMode = 3;
  // The rate counts in steps of 5: 60 gives a speed of 300, and 46 would equal the normal 230.
  m_Host.SetOwnMoveSpeed(rate * 5.0f);
}

void CHXO_GameProtocol::OnMoveSpeedCurrent() {
  if (!LengthIs("MOVE_SPEED (Current)", 1, H::kMoveSpeedCurrent)) return;
  const uint8_t mode = wire::U8(m_RecvMsg, 0);
  Received(H::kMoveSpeedCurrent, 0, 0, "CLIENT:: Received current move speed, SPEED=%u\n", mode);
  // The limit is raised when the new mode lies above it, so the current mode stays within the
  // allowed one.
  if (m_Data.m_Own.sheet.allowedMoveMode < mode) m_Data.m_Own.sheet.allowedMoveMode = mode;
  m_Data.m_Own.moveMode = mode;
  if (mode != 3) m_Host.SetOwnMoveSpeed(230.0f);
}

void CHXO_GameProtocol::OnMoveMarker() {
  if (!LengthIs("MOVE_MARKER", 20, H::kMoveMarker)) return;
  const MsgHeader& m = m_RecvMsg;
  const uint32_t time = wire::U32(m, 0);
  const float pos[3] = {wire::F32(m, 4), wire::F32(m, 8), wire::F32(m, 12)};
  const uint8_t facingByte = wire::U8(m, 16);
  const uint8_t speed = wire::U8(m, 17);
  if (!wire::Finite({pos[0], pos[1], pos[2]})) return Malformed("MOVE_MARKER", H::kMoveMarker);
  Received(H::kMoveMarker, 0, 0, "CLIENT:: Received marker, TIME=%u X=%5.2f Y=%5.2f Z=%5.2f DIR=%u SPEED=%u\n", time,
           double{pos[0]}, double{pos[1]}, double{pos[2]}, facingByte, speed);
  // A newer marker updates the stored server position. One that is older or of equal time ends
  // here unless it is a stop, which goes on without changing the stored position.
  if (time > m_dwOwnServerTime) {
    m_dwOwnServerTime = time;
    for (int i = 0; i < 3; ++i) m_OwnServerPos[i] = pos[i];
  } else if (speed != kSpeedStop) {
    return;
  }
  // The position above is kept even when the correction is held back here, so compact movements go
  // on working from it.
  if (!m_bPCDataReceived || m_Host.IsMoveLockSuppressed()) return;
  m_Data.SetServerTime(time, 0);
  const uint8_t pose = m_Host.OwnPoseByte();
  // Poses 1 and 2 turn each marker into the mild form 241, even a stop. Speeds other than 240 to
  // 242 end on the next line, after they have set the clock.
  const uint8_t mode = pose == 1 || pose == 2 ? 241 : speed;
  if (mode != 240 && mode != 241 && mode != 242) return;
  float x, y, z, heading;
  if (!m_Host.OwnPose(&x, &y, &z, &heading)) return;
  const bool logged = m_Host.RecvLogLevel() != 0;
  char line[200];
  const double d2 = Distance2(pos, x, y, z);
  if (mode == 241) {
    if (logged) {
      std::snprintf(line, sizeof line, "CLIENT:: MOVE_SLOWDOWN == (%5.2f, %5.2f, %5.2f)\n", double{pos[0]},
                    double{pos[1]}, double{pos[2]});
      m_Host.ConsoleLine(line);
    }
    // The mild form tolerates up to 500 units (500 squared is 250000); beyond that it goes on to
    // the lock below. 240 and 242 snap at any distance.
    if (d2 <= 250000.0) return;
  }
  if (logged) {
    std::snprintf(line, sizeof line, "CLIENT:: MOVE_LOCK == (%5.2f, %5.2f, %5.2f)\n", double{pos[0]}, double{pos[1]},
                  double{pos[2]});
    m_Host.ConsoleLine(line);
  }
  // A jump of more than about 158 units is written to the engine log whatever the log level. This
  // decides only the log line, not the snap.
  if (d2 > 25000.0) {
    std::snprintf(line, sizeof line, "CLIENT:: Received move Lock from (%5.2f, %5.2f, %5.2f) to (%5.2f, %5.2f, %5.2f)\n",
                  double{x}, double{y}, double{z}, double{pos[0]}, double{pos[1]}, double{pos[2]});
    m_Host.EngineLogLine(line);
  }
  m_Host.SnapOwnCharacter(pos, facingByte * kFacingUnit);
}

void CHXO_GameProtocol::OnRelicPos() {
  if (!LengthIs("RELIC_POS", 16, H::kRelicPos)) return;
  const uint32_t id = wire::U32(m_RecvMsg, 0);
  const float pos[3] = {wire::F32(m_RecvMsg, 4), wire::F32(m_RecvMsg, 8), wire::F32(m_RecvMsg, 12)};
  if (!wire::Finite({pos[0], pos[1], pos[2]})) return Malformed("RELIC_POS", H::kRelicPos);
  Received(H::kRelicPos, id, 0, "CLIENT:: Received relic position, ID=%u POS=(%5.2f, %5.2f, %5.2f)\n", id,
           double{pos[0]}, double{pos[1]}, double{pos[2]});
  // The own character gets no relic marker; the message is only logged.
  if (id == m_Data.m_dwOwnCharId) return;
  m_Host.SetRelicMarker(id, pos);
}
