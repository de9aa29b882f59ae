// The bare dispatch over every id into counting handlers: time per message.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "client/data/Data.h"
#include "client/protocol/GameProtocol.h"
#include "tests/client/protocol/QuietDoubles.h"

static void BM_DispatchEveryId(benchmark::State& state) {
  CHXO_Data data;
  hx::test::NullNet net;
  hx::test::StepClock clock;
  hx::test::QuietHost host;
  CHXO_GameProtocol protocol(data, net, clock, host);
  std::vector<uint16_t> ids;
  // The counter is 32 bits wide because a 16-bit one would wrap from 0xFFFF to 0 and the loop
  // would never end. Only ids with a handler are kept.
  for (uint32_t id = 0; id <= 0xFFFF; ++id)
    if (CHXO_GameProtocol::HandlerFor(static_cast<uint16_t>(id)) != HandlerId::kNone) ids.push_back(static_cast<uint16_t>(id));
  // DispatchGameMsg takes no argument: the message is composed in place through this reference
  // before the call.
  MsgHeader& m = protocol.RecvMsg();
  m.length = 0;
  size_t i = 0;
  for (auto _ : state) {
    m.id = ids[i];
    benchmark::DoNotOptimize(protocol.DispatchGameMsg());
    // Wrapping by comparison keeps a division out of the timed loop.
    if (++i == ids.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchEveryId);

namespace {

// One message to replay. The length counts payload bytes and must not exceed 64, since the replay
// copies that many; the longest made below is 60.
struct Recorded {
  uint16_t id;
  uint16_t length;
  uint8_t payload[64];
};

// A busy zone, generated the same way each run: 200 entities (100 NPCs, 80 players, 20 objects)
// moving around the own character; movement and move vectors most, then animations, info,
// state and target data.
std::vector<Recorded> BusyZone(size_t count) {
  std::vector<Recorded> out;
  uint32_t seed = 12345;
  // The low bits of a generator modulo 2^32 repeat after short periods, so the callers drop the
  // lowest eight before taking a remainder.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  // The type of the value sets how many bytes are written, so the casts at the calls are part of
  // the message layout. Copying bytes also works at offsets that are not aligned for the type.
  auto put = [](Recorded& r, size_t offset, auto value) { std::memcpy(r.payload + offset, &value, sizeof value); };
  while (out.size() < count) {
    const uint32_t n = next() >> 8;
    const uint32_t e = n % 200;
    // The three groups get separate id ranges: e = 0 gives 0x10000001, e = 100 gives 0x40000065
    // and e = 180 gives 0x200000B5.
    const uint32_t entity = e < 100 ? 0x10000001 + e : e < 180 ? 0x40000001 + e : 0x20000001 + e;
    // A second draw picks the kind. It is a percentage, and the thresholds below split it into
    // shares of 45, 30, 8, 4, 4, 5 and 4.
    const uint32_t kind = (next() >> 8) % 100;
    // Zeroed, so the payload bytes that no branch sets are the same in each run.
    Recorded r{};
    if (kind < 45) {
      r.id = 0x4000;
      r.length = 24;
      put(r, 0, entity);
      put(r, 4, static_cast<uint32_t>(out.size()));
      put(r, 8, static_cast<float>(n % 2000));
      put(r, 16, static_cast<float>((n >> 4) % 2000));
      // Among kinds 0 to 44, the five multiples of 9 take the value 240, one message in nine.
      r.payload[21] = kind % 9 == 0 ? 240 : 2;
    } else if (kind < 75) {
      r.id = 0x4021;
      r.length = 16;
      put(r, 0, entity);
      put(r, 4, static_cast<int16_t>(n % 1500));
      r.payload[11] = kind % 2 ? 3 : 2;
    } else if (kind < 83) {
      r.id = 0x4003;
      r.length = 16;
      put(r, 0, entity);
      put(r, 12, static_cast<uint16_t>(n % 40));
    } else if (kind < 87) {
      r.id = 0x4005;
      r.length = 20;
      put(r, 0, entity);
      put(r, 8, 1.0f);
      r.payload[18] = 3;
    } else if (kind < 91) {
      // The highest range is tested first, because an id from 0x40000000 up would also pass the
      // test against 0x20000000.
      r.id = entity >= 0x40000000 ? 0xD030 : entity >= 0x20000000 ? 0xD010 : 0xD00E;
      r.length = r.id == 0xD030 ? 52 : r.id == 0xD010 ? 60 : 36;
      put(r, 0, entity);
      put(r, 4, 100 + n % 50);
    } else if (kind < 96) {
      r.id = 0x1002;
      r.length = 12;
      put(r, 4, entity);
      r.payload[8] = 1;
    } else {
      r.id = 0xD017;
      r.length = 8;
      put(r, 0, entity);
      r.payload[4] = static_cast<uint8_t>(n % 101);
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace

// Messages per second through the real handlers, and the time of a heavy frame of 2,000.
static void BM_BusyZoneFrame(benchmark::State& state) {
  CHXO_Data data;
  hx::test::NullNet net;
  hx::test::StepClock clock;
  hx::test::QuietHost host;
  host.recvLevel = 0;
  CHXO_GameProtocol protocol(data, net, clock, host);
  // The generated ids end at 0x400000B4, so no message in the frame is about the own character.
  data.m_dwOwnCharId = 0x4FFFFFFF;
  // Built before the loop, so generating the messages is not timed.
  const std::vector<Recorded> frame = BusyZone(2000);
  MsgHeader& m = protocol.RecvMsg();
  for (auto _ : state) {
    for (const Recorded& r : frame) {
      m.id = r.id;
      m.length = r.length;
      // Just the message's own bytes are copied; what lies beyond its length is left from earlier
      // messages.
      std::memcpy(m.payload, r.payload, r.length);
      benchmark::DoNotOptimize(protocol.DispatchGameMsg());
    }
  }
  state.counters["characters"] = static_cast<double>(data.CharacterCount());
  // Counts messages, not frames: one iteration replays 2,000 of them.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_BusyZoneFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
