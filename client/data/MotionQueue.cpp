// A character's queue of timed samples: insertion, trimming, turning and the per-frame pose.
#include "client/data/MotionQueue.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "client/seams/GameServices.h"
#include "foundation/Matrix.h"
#include "engine/core/Startup.h"

namespace {

// Turns timed samples of a character's position into a matrix for each frame. AddPositionSample
// and AddStopSample draw samples from the bound pools, and InsertSample keeps them in time order.
// Update moves the character from the first sample to the second, and Advance drops the first once
// the second is reached. With a stop at the head Update returns 0, and PeekStopSample can read it.
// Trimmed or late samples set m_bRestart, so that the next pose is set outright. The queue holds
// its samples until RemoveAt returns them, and without pools from Bind nothing is queued.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kEpsilon = 0.00001f;

// a before b on the wrapping millisecond clock.
bool Earlier(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }
// The signed result stays right across the clock's wrap while the times lie less than 2^31 ms
// apart: 5 against 0xFFFFFFFB gives 10.
int32_t Diff(uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier); }

const CHXO_PositionSample* AsPosition(const CHXO_MotionSample* s) {
  return (s && (s->kind == kSamplePosition || s->kind == kSampleStop)) ? static_cast<const CHXO_PositionSample*>(s)
                                                                         : nullptr;
}

float DistanceSquared(const CHXO_PositionSample& a, const CHXO_PositionSample& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return dx * dx + dy * dy + dz * dz;
}

void Fill(CHXO_PositionSample& s, uint8_t kind, uint32_t time, float x, float y, float z, float facing,
          uint8_t motion) {
  s.kind = kind;
  s.time = time;
  s.x = x;
  s.y = y;
  s.z = z;
  s.facing = facing;
  s.motion = motion;
}

std::unique_ptr<CHXO_SamplePools> g_pProcessPools;

}  // namespace

// ---- Pools --------------------------------------------------------------------------------------

bool CHXO_SamplePools::Return(CHXO_MotionSample* sample) {
  if (!sample) return false;
  // The kind picks the pool, so it must stay as Fill wrote it for as long as the sample is queued.
  switch (sample->kind) {
    case kSamplePosition: return positions.Free(static_cast<CHXO_PositionSample*>(sample));
    case kSampleReserved: return reserved.Free(static_cast<CHXO_PositionSample*>(sample));
    case kSampleStop: return stops.Free(static_cast<CHXO_StopSample*>(sample));
    default: return false;
  }
}

// Null before StartProcess and after ExitProcess.
CHXO_SamplePools* CHXO_SamplePools::Process() { return g_pProcessPools.get(); }

void CHXO_SamplePools::StartProcess() {
  if (!g_pProcessPools) g_pProcessPools = std::make_unique<CHXO_SamplePools>();
}

void CHXO_SamplePools::ExitProcess() {
  // Queues hold a plain pointer to these pools, so they must be cleared or bound elsewhere before
  // this runs.
  if (!g_pProcessPools) return;
  g_pProcessPools->positions.DestroyBlocks();
  g_pProcessPools->reserved.DestroyBlocks();
  g_pProcessPools->stops.DestroyBlocks();
  g_pProcessPools.reset();
}

void AddSamplePoolStartupSteps(CBRG_StartupSequence& sequence) {
  sequence.Add({"motion-sample pools", [] { CHXO_SamplePools::StartProcess(); },
                [] { CHXO_SamplePools::ExitProcess(); }});
}

// ---- Queue --------------------------------------------------------------------------------------

void CHXO_MotionQueue::Bind(CHXO_SamplePools* pools, IHXO_Clock* clock) {
  // Queued samples have to go back to the pools they came from, so this precedes the switch.
  if (pools != m_pPools) Clear();
  m_pPools = pools;
  m_pClock = clock;
}

// Without a clock time stands at 0, so nothing walks or turns.
uint32_t CHXO_MotionQueue::Now() const { return m_pClock ? m_pClock->Now() : 0u; }

float CHXO_MotionQueue::WrapAngle(float angle) {
  float a = std::fmod(angle, kTwoPi);
  if (a < 0.0f) a += kTwoPi;
  // A tiny negative angle plus two pi can round to two pi itself; this keeps the result below it.
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

void CHXO_MotionQueue::SetSpeeds(float run, float runBack, float walk, float walkBack) {
  m_fRun = run;
  // Speeds that are not positive fall back on the run speed: run 4 with the others 0 gives 4 back,
  // 2 for both walks and 6 extra.
  m_fRunBack = runBack > 0.0f ? runBack : run;
  m_fWalk = walk > 0.0f ? walk : run / 2.0f;
  m_fWalkBack = walkBack > 0.0f ? walkBack : run / 2.0f;
  m_fExtra = 1.5f * run;
}

void CHXO_MotionQueue::SetFacing(float angle) {
  m_fFacing = WrapAngle(angle);
  m_dwFacingTick = Now();
}

void CHXO_MotionQueue::Return(CHXO_MotionSample* sample) {
  if (m_pPools) m_pPools->Return(sample);
}

void CHXO_MotionQueue::RemoveAt(uint32_t index) {
  if (index >= m_nCount) return;
  // The sample may be reused from here on, so references to it must not outlive this call.
  Return(m_Samples[index]);
  for (uint32_t i = index + 1; i < m_nCount; ++i) m_Samples[i - 1] = m_Samples[i];
  m_Samples[--m_nCount] = nullptr;
}

void CHXO_MotionQueue::DropOldest() {
  RemoveAt(0);
  m_bRestart = 1;
  // -1 asks Update to stand exactly on the new first sample.
  m_nRestartOffset = -1;
}

void CHXO_MotionQueue::AddPositionSample(uint32_t time, float x, float y, float z, float facing, uint8_t motion) {
  // After a stop, positions within 5 units of its point are ignored, so late reports from around
  // it do not start a new walk. An offset of (3, 4, 0) gives 25 and is still dropped; anything
  // farther ends the hold.
  if (m_dwJumpKind != 0) {
    const float dx = x - m_fJumpX, dy = y - m_fJumpY, dz = z - m_fJumpZ;
    if (dx * dx + dy * dy + dz * dz <= 25.0f) return;
    m_dwJumpKind = 0;
  }
  if (!m_pPools) return;
  CHXO_PositionSample* s = m_pPools->positions.Alloc();
  if (!s) return;
  Fill(*s, kSamplePosition, time, x, y, z, facing, motion);
  InsertSample(s);
}

void CHXO_MotionQueue::AddStopSample(uint32_t time, float x, float y, float z, float facing, uint8_t motion,
                                     uint32_t jumpKind) {
  // A repeat of the remembered stop, with the same kind, facing and place, is not queued again.
  if (jumpKind == m_dwJumpKind && std::fabs(facing - m_fJumpFacing) < kEpsilon) {
    const float dx = x - m_fJumpX, dy = y - m_fJumpY, dz = z - m_fJumpZ;
    if (dx * dx + dy * dy + dz * dz < kEpsilon) return;
  }
  if (!m_pPools) return;
  CHXO_StopSample* stop = m_pPools->stops.Alloc();
  CHXO_PositionSample* pos = m_pPools->positions.Alloc();
  // Both samples are needed or neither. They go straight to their pools because Fill has not yet
  // set the kind that Return goes by.
  if (!stop || !pos) {
    if (stop) m_pPools->stops.Free(stop);
    if (pos) m_pPools->positions.Free(pos);
    return;
  }
  Fill(*pos, kSamplePosition, time, x, y, z, facing, motion);
  // One millisecond later sorts the stop right behind its position, so Update first poses the
  // character there and then finds the stop at the head.
  Fill(*stop, kSampleStop, time + 1, x, y, z, facing, motion);
  stop->jumpKind = jumpKind;
  InsertSample(pos);
  InsertSample(stop);
  // A stop sample trimmed away at once (ten newer samples queued) leaves nothing to remember.
  for (uint32_t i = 0; i < m_nCount; ++i) {
    // The pointer is only compared, as a trimmed stop is already back in its pool. Once found,
    // whatever is timed after it is dropped, so the stop ends the queue.
    if (m_Samples[i] != stop) continue;
    while (m_nCount > i + 1) RemoveAt(m_nCount - 1);
    m_dwJumpKind = jumpKind;
    m_fJumpX = x;
    m_fJumpY = y;
    m_fJumpZ = z;
    m_fJumpFacing = facing;
    break;
  }
}

void CHXO_MotionQueue::InsertSample(CHXO_MotionSample* sample) {
  if (!sample) return;
  if (m_nCount >= kMaxSamples + 2) DropOldest();  // not reached: the trim below keeps at most 10
  uint32_t at = m_nCount;
  if (m_nCount > 0 && Earlier(sample->time, m_Samples[m_nCount - 1]->time)) {
    at = m_nCount - 1;
    while (at > 0 && !Earlier(m_Samples[at - 1]->time, sample->time)) --at;
    // The sample now precedes the segment being walked. Its offset from the old head is zero or
    // negative, so Update restarts at the new head.
    if (at == 0) {
      m_bRestart = 1;
      m_nRestartOffset = Diff(sample->time, m_Samples[0]->time);
    }
  }
  for (uint32_t i = m_nCount; i > at; --i) m_Samples[i] = m_Samples[i - 1];
  m_Samples[at] = sample;
  ++m_nCount;
  while (m_nCount > kMaxSamples) DropOldest();
}

void CHXO_MotionQueue::Clear() {
  m_dwJumpKind = 0;
  m_fJumpX = m_fJumpY = m_fJumpZ = m_fJumpFacing = 0.0f;
  m_fFacing = 0.0f;
  while (m_nCount > 0) RemoveAt(m_nCount - 1);
  m_bRestart = 0;
  m_nRestartOffset = 0;
  m_fAnimRate = 1.0f;
}

void CHXO_MotionQueue::Advance() {
  if (m_nCount > 0) RemoveAt(0);
  // Skips positions closer than about 0.003 units (the limit is on the square), so the next
  // segment has a length. The last of them stays.
  while (m_nCount >= 2 && m_Samples[0]->kind == kSamplePosition && m_Samples[1]->kind == kSamplePosition &&
         DistanceSquared(*AsPosition(m_Samples[0]), *AsPosition(m_Samples[1])) < kEpsilon) {
    RemoveAt(0);
  }
  m_dwSegmentStart = Now();
}

float CHXO_MotionQueue::TurnTowards(float angle, uint32_t now, int32_t enable) {
  // The tick moves on even while turning is off, or the time spent that way would come out later
  // as one big step.
  if (!enable) {
    m_dwFacingTick = now;
    return m_fFacing;
  }
  const float target = WrapAngle(angle);
  if (std::fabs(m_fFacing - target) < kEpsilon) {
    // Facing reached: the next turn is measured from here, not from the last step.
    m_dwFacingTick = now;
    return m_fFacing;
  }
  // From half a turn upwards the sign flips, to go the short way round. Facing 0.1 with target 6.2
  // gives c = -6.1 and a limit of 0.18, so the turn runs down through 0.
  const float c = std::fabs(target - m_fFacing) < kPi ? target - m_fFacing : m_fFacing - target;
  // What is left of the short way round.
  const float limit = std::fabs(c) > kPi ? kTwoPi - std::fabs(c) : std::fabs(c);
  const float sign = c < 0.0f ? -1.0f : 1.0f;
  float step = sign * kTurnRate * static_cast<float>(Diff(now, m_dwFacingTick)) * 0.001f;
  if (std::fabs(step) > limit) step = sign * limit;
  m_fFacing = WrapAngle(m_fFacing + step);
  m_dwFacingTick = now;
  return m_fFacing;
}

void CHXO_MotionQueue::Pose(CBRG_Matrix* out, float facing, float x, float y, float z) {
  if (!out) return;
  const float c = std::cos(facing), s = std::sin(facing);
  out->SetIdentity();
  // The third row, (-sin, 0, cos), is the heading that Update tests movement against: +z at facing
  // 0.
  out->m[0][0] = c;
  out->m[0][2] = s;
  out->m[2][0] = -s;
  out->m[2][2] = c;
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
}

// Returns 1 when a pose was set and 0 when no position sample is at the head; `out` is then left
// alone.
int CHXO_MotionQueue::Update(CBRG_Matrix* out, uint32_t* code, int32_t turn) {
  const uint32_t now = Now();
  uint32_t dummyCode = 0;
  if (!code) code = &dummyCode;
  m_fAnimRate = 1.0f;
  // Each pass that reaches a sample advances, so the loop ends within the queue's length.
  for (uint32_t pass = 0; pass <= kMaxSamples + 2; ++pass) {
    if (m_nCount == 0 || m_Samples[0]->kind != kSamplePosition) {
      m_dwFacingTick = now;
      return 0;
    }
    bool dropped = false;
    // A backlog longer than kMaxSpanMs is cut from the front, and the character jumps to the new
    // head rather than walking through old movement.
    while (m_nCount > 1 && Diff(m_Samples[m_nCount - 1]->time, m_Samples[0]->time) > static_cast<int32_t>(kMaxSpanMs)) {
      RemoveAt(0);
      dropped = true;
    }
    if (dropped) {
      m_bRestart = 1;
      m_nRestartOffset = -1;
      if (m_Samples[0]->kind != kSamplePosition) return 0;
    }
    const CHXO_PositionSample& a = *AsPosition(m_Samples[0]);
    if (m_bRestart) {
      if (m_nRestartOffset == -1) {
        Pose(out, a.facing, a.x, a.y, a.z);
      } else {
        const CHXO_PositionSample* b = m_nCount > 1 ? AsPosition(m_Samples[1]) : &a;
        const int32_t span = Diff(b->time, a.time);
        // Equal times stand at B; an offset before A stands at A.
        float f = span > 0 ? static_cast<float>(m_nRestartOffset) / static_cast<float>(span) : 1.0f;
        if (!(f > 0.0f)) f = 0.0f;
        if (f > 1.0f) f = 1.0f;
        Pose(out, a.facing, std::lerp(a.x, b->x, f), std::lerp(a.y, b->y, f), std::lerp(a.z, b->z, f));
      }
      *code = 0;
      m_dwSegmentStart = now;
      m_fFacing = WrapAngle(a.facing);
      m_dwFacingTick = now;
      m_bRestart = 0;
      return 1;
    }
    if (m_nCount == 1 || m_Samples[1]->kind == kSampleStop) {
      const float facing = TurnTowards(a.facing, now, turn);
      Pose(out, facing, a.x, a.y, a.z);
      *code = a.motion != 0 ? kNoNewAction : 0u;
      // A lone sample is kept as the standing pose. Its segment start follows the clock, or the
      // time spent standing would count as walking once another sample arrives.
      if (m_nCount == 1) {
        m_dwSegmentStart = now;
      } else {
        Advance();
      }
      return 1;
    }
    const CHXO_PositionSample* bp = AsPosition(m_Samples[1]);
    if (!bp) {  // a reserved kind never queued by this class
      RemoveAt(1);
      continue;
    }
    const CHXO_PositionSample& b = *bp;
    const float facing = TurnTowards(b.facing, now, turn);
    const float hx = -std::sin(facing), hz = std::cos(facing);
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Equal points, or points so far apart that their distance does not fit: B is reached.
    if (length <= kEpsilon || !std::isfinite(length)) {
      Pose(out, facing, b.x, b.y, b.z);
      *code = kNoNewAction;
      Advance();
      return 1;
    }
    // The cosine between movement and heading. At facing 0 a move towards -z gives -1 and plays
    // backwards; a move exactly sideways gives 0 and counts as backwards too.
    const bool forward = (dx * hx + dz * hz) / length > 0.0f;
    uint8_t motion = a.motion;
    // A motion outside 1 to 3 is taken from B; if that is no better, the default case runs.
    if (motion == 0 || motion > 3) motion = b.motion;
    float speed = m_fRun;
    switch (motion) {
      case 1:
        *code = forward ? kWalk : kWalkBack;
        speed = forward ? m_fWalk : m_fWalkBack;
        break;
      case 2:
        *code = forward ? kRun : kRunBack;
        speed = forward ? m_fRun : m_fRunBack;
        break;
      case 3:
        if (forward) {
          *code = kRun;
          // Here the samples' own times set the pace: 12 units in 2000 ms is speed 6, and with a
          // run speed of 4 the animation rate becomes 1.5. Slower movement keeps rate 1.
          const int32_t span = Diff(b.time, a.time);
          speed = span > 0 ? length / (static_cast<float>(span) * 0.001f) : m_fRun;
          if (m_fRun > 0.0f) {
            const float ratio = speed / m_fRun;
            m_fAnimRate = ratio >= 1.0f ? ratio : 1.0f;
          }
        } else {
          *code = kRunBack;
          speed = m_fRunBack;
        }
        break;
      default:
        *code = kRun;
        speed = m_fRun;
        break;
    }
    // The share of the segment covered, from speed and not from sample times: 500 ms at speed 4
    // over 10 units gives 0.2.
    float t = static_cast<float>(Diff(now, m_dwSegmentStart)) * 0.001f * speed / length;
    if (!(t > 0.0f)) t = 0.0f;  // a clock before the segment's start, or no speed
    // B is reached, so the next pass starts the following segment in the same frame, without
    // carrying over the surplus time. TurnTowards has already used up this frame's turn.
    if (t >= 1.0f) {
      Advance();
      turn = 1;
      m_fAnimRate = 1.0f;
      continue;
    }
    Pose(out, facing, std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t), std::lerp(a.z, b.z, t));
    return 1;
  }
  return 0;
}

int CHXO_MotionQueue::FindPositionSample(CBRG_Matrix* out) const {
  // Looks from the newest back and passes over stops, so it gives the latest known place without
  // changing the queue.
  for (uint32_t i = m_nCount; i > 0; --i) {
    const CHXO_MotionSample* s = m_Samples[i - 1];
    if (s->kind != kSamplePosition) continue;
    const CHXO_PositionSample& p = *AsPosition(s);
    Pose(out, p.facing, p.x, p.y, p.z);
    return 1;
  }
  return 0;
}

int CHXO_MotionQueue::PeekStopSample(uint32_t* jumpKind, CBRG_Matrix* out, float* facing) const {
  // The stop stays queued, so repeated calls give the same answer until the head is removed.
  if (m_nCount == 0 || m_Samples[0]->kind != kSampleStop) return 0;
  const CHXO_StopSample& s = *static_cast<const CHXO_StopSample*>(m_Samples[0]);
  if (jumpKind) *jumpKind = s.jumpKind;
  Pose(out, s.facing, s.x, s.y, s.z);
  if (facing) *facing = s.facing;
  return 1;
}
