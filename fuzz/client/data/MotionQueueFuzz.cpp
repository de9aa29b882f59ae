// Arbitrary sample streams (times, positions, facings, motions, jump kinds, clock steps) fed to
// one queue: it never holds more than ten samples, and finite input gives finite poses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client/seams/GameServices.h"
#include "client/data/MotionQueue.h"
#include "foundation/Matrix.h"

namespace {

// Time moves only when tick is raised or Sleep is called, so a run depends on its input bytes and
// does not wait for real time.
class FuzzClock final : public IHXO_Clock {
 public:
  uint32_t Now() override { return tick; }
  void Sleep(uint32_t ms) override { tick += ms; }
  uint32_t tick = 0;
};

struct Reader {
  const uint8_t* data;
  size_t size;
  template <class T>
  bool Take(T* out) {
    // All or nothing: with too few bytes left, neither the output nor the read position changes.
    if (size < sizeof(T)) return false;
    std::memcpy(out, data, sizeof(T));
    data += sizeof(T);
    size -= sizeof(T);
    return true;
  }
};

bool Finite(const CBRG_Matrix& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHXO_SamplePools pools;
  FuzzClock clock;
  CHXO_MotionQueue queue;
  queue.Bind(&pools, &clock);
  queue.SetSpeeds(230, 160, 80, 60);
  Reader in{data, size};
  bool allFinite = true;
  uint8_t op = 0;
  // A record is 24 bytes: op 1, time 4, four floats 16, motion 1, step 2. A record cut short ends
  // the loop.
  while (in.Take(&op)) {
    uint32_t time = 0, jump = 0;
    float p[4] = {};
    uint8_t motion = 0;
    uint16_t step = 0;
    if (!in.Take(&time) || !in.Take(&p) || !in.Take(&motion) || !in.Take(&step)) break;
    // Once a non-finite value has been read this stays false for the rest of the run, because the
    // queue may still hold it; the sample-count check goes on.
    for (float v : p) allFinite = allFinite && std::isfinite(v);
    switch (op % 6) {
      case 0: queue.AddPositionSample(time, p[0], p[1], p[2], p[3], motion); break;
      case 1:
        // The stop sample alone takes four more bytes; when they are not there, jump is 0.
        if (!in.Take(&jump)) jump = 0;
        queue.AddStopSample(time, p[0], p[1], p[2], p[3], motion, jump);
        break;
      case 2: queue.SetFacing(p[3]); break;
      case 3: queue.Advance(); break;
      case 4: queue.SetSpeeds(p[0], p[1], p[2], p[3]); break;
      default: queue.Clear(); break;
    }
    clock.tick += step;
    CBRG_Matrix pose;
    uint32_t code = 0;
    // Bit 7 of op is passed on as the flag, while op % 6 picks the action: 0x80 is 128, so
    // SetFacing runs with the flag set.
    if (queue.Update(&pose, &code, op & 0x80) && allFinite && !Finite(pose)) std::abort();
    if (queue.SampleCount() > CHXO_MotionQueue::kMaxSamples) std::abort();
    uint32_t kind = 0;
    float facing = 0;
    queue.PeekStopSample(&kind, &pose, &facing);
    queue.FindPositionSample(&pose);
  }
  queue.Clear();
  // After Clear every sample must be back in the pools; a count above zero means one was leaked.
  if (pools.UsedCount() != 0) std::abort();
  return 0;
}
