// A character's queue of timed position samples and its per-frame playback: the character walks
// from sample to sample at its own speed, turns the short way at a fixed rate and jumps at the
// jump points. Samples come from three process-wide pools (one per kind) that grow in blocks of
// 500 and are started and ended by the process's ordered start and exit. Main thread only.
#pragma once

#include <cstdint>

#include "client/data/PoolList.h"

class CBRG_Matrix;
class CBRG_StartupSequence;
class IHXO_Clock;

constexpr uint8_t kSamplePosition = 1;
constexpr uint8_t kSampleReserved = 2;
constexpr uint8_t kSampleStop = 3;

struct CHXO_MotionSample {
  virtual ~CHXO_MotionSample() = default;
  uint8_t kind = 0;
  uint32_t time = 0;  // server milliseconds, compared by wrapping difference
};

struct CHXO_PositionSample : CHXO_MotionSample {
  float x = 0, y = 0, z = 0;
  float facing = 0;
  uint8_t motion = 0;  // 0 standing, 1 walking, 2 running, 3 sprinting
};

struct CHXO_StopSample : CHXO_PositionSample {
  uint32_t jumpKind = 0;
};

// One kind's records: blocks of 500 kept until DestroyBlocks.
template <class T>
class CHXO_SamplePool {
 public:
  T* Alloc() { return m_List.Alloc(); }
  // False for a record not in use in this pool.
  bool Free(T* record) { return m_List.Free(record); }
  void FreeAll() { m_List.Clear(); }
  void DestroyBlocks() { m_List.Destroy(); }
  uint32_t UsedCount() const { return m_List.Count(); }
  uint32_t BlockCount() const { return m_List.BlockCount(); }

 private:
  CHXO_PoolList<T> m_List;
};

// The three pools, by kind 1, 2 (reserved) and 3.
struct CHXO_SamplePools {
  CHXO_SamplePool<CHXO_PositionSample> positions;
  CHXO_SamplePool<CHXO_PositionSample> reserved;
  CHXO_SamplePool<CHXO_StopSample> stops;

  // Gives a sample back to the pool of its kind; false when no pool holds it.
  bool Return(CHXO_MotionSample* sample);
  uint32_t UsedCount() const { return positions.UsedCount() + reserved.UsedCount() + stops.UsedCount(); }

  // The process's pools: null before their start step and after their exit.
  static CHXO_SamplePools* Process();
  static void StartProcess();
  static void ExitProcess();
};

// Adds the pools' start and exit to the process's ordered sequence.
void AddSamplePoolStartupSteps(CBRG_StartupSequence& sequence);

class CHXO_MotionQueue {
 public:
  static constexpr uint32_t kMaxSamples = 10;
  static constexpr uint32_t kMaxSpanMs = 5000;
  static constexpr float kTurnRate = 9.424778f;  // 3 pi per second
  static constexpr uint32_t kNoNewAction = 0xFEEDFACEu;
  static constexpr uint32_t kWalk = 3, kWalkBack = 4, kRun = 5, kRunBack = 6;

  CHXO_MotionQueue() = default;
  // Samples still queued are not given back here: the owner clears the queue first.
  virtual ~CHXO_MotionQueue() = default;
  CHXO_MotionQueue(const CHXO_MotionQueue&) = delete;
  CHXO_MotionQueue& operator=(const CHXO_MotionQueue&) = delete;

  // The pools samples come from and the clock that gives "now"; without pools every sample is
  // dropped, without a clock now is 0.
  void Bind(CHXO_SamplePools* pools, IHXO_Clock* clock);
  bool IsBound() const { return m_pPools != nullptr; }

  void SetSpeeds(float run, float runBack, float walk, float walkBack);
  void SetFacing(float angle);
  void AddPositionSample(uint32_t time, float x, float y, float z, float facing, uint8_t motion);
  void AddStopSample(uint32_t time, float x, float y, float z, float facing, uint8_t motion, uint32_t jumpKind);
  void InsertSample(CHXO_MotionSample* sample);
  // Forgets the jump point, facing 0, every sample back to its pool.
  void Clear();
  // The first sample has been reached: it goes, equal positions after it collapse.
  void Advance();
  float TurnTowards(float angle, uint32_t now, int32_t enable);
  // 1 with a pose (rotation by the facing, then the position) and the action code; 0 without.
  int Update(CBRG_Matrix* out, uint32_t* code, int32_t turn);
  int FindPositionSample(CBRG_Matrix* out) const;
  int PeekStopSample(uint32_t* jumpKind, CBRG_Matrix* out, float* facing) const;

  uint32_t SampleCount() const { return m_nCount; }
  const CHXO_MotionSample* SampleAt(uint32_t index) const { return index < m_nCount ? m_Samples[index] : nullptr; }
  bool Restarting() const { return m_bRestart != 0; }
  int32_t RestartOffset() const { return m_nRestartOffset; }
  float Facing() const { return m_fFacing; }
  float AnimationRate() const { return m_fAnimRate; }
  float RunSpeed() const { return m_fRun; }
  float RunBackSpeed() const { return m_fRunBack; }
  float WalkSpeed() const { return m_fWalk; }
  float WalkBackSpeed() const { return m_fWalkBack; }
  float ExtraSpeed() const { return m_fExtra; }
  uint32_t RememberedJumpKind() const { return m_dwJumpKind; }

  // Wraps an angle into 0 .. 2 pi by whole turns.
  static float WrapAngle(float angle);

 private:
  uint32_t Now() const;
  void Return(CHXO_MotionSample* sample);
  void RemoveAt(uint32_t index);
  void DropOldest();
  static void Pose(CBRG_Matrix* out, float facing, float x, float y, float z);

  // Ordered by time, oldest first; one more than the most kept, for a jump point's two halves.
  CHXO_MotionSample* m_Samples[kMaxSamples + 2] = {};
  uint32_t m_nCount = 0;
  int32_t m_bRestart = 0;
  int32_t m_nRestartOffset = 0;
  float m_fFacing = 0.0f;
  uint32_t m_dwFacingTick = 0;
  float m_fAnimRate = 1.0f;
  float m_fRun = 0, m_fRunBack = 0, m_fWalk = 0, m_fWalkBack = 0, m_fExtra = 0;
  uint32_t m_dwJumpKind = 0;
  float m_fJumpX = 0, m_fJumpY = 0, m_fJumpZ = 0, m_fJumpFacing = 0;
  uint32_t m_dwSegmentStart = 0;
  CHXO_SamplePools* m_pPools = nullptr;
  IHXO_Clock* m_pClock = nullptr;
};
