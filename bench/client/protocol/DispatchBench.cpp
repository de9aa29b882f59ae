// The bare dispatch over every id into counting handlers: time per message.
#include <benchmark/benchmark.h>

#include <vector>

#include "client/core/Data.h"
#include "client/protocol/GameProtocol.h"
#include "tests/client/protocol/QuietDoubles.h"

static void BM_DispatchEveryId(benchmark::State& state) {
  CHXO_Data data;
  hx::test::NullNet net;
  hx::test::StepClock clock;
  hx::test::QuietHost host;
  CHXO_GameProtocol protocol(data, net, clock, host);
  std::vector<uint16_t> ids;
  for (uint32_t id = 0; id <= 0xFFFF; ++id)
    if (CHXO_GameProtocol::HandlerFor(static_cast<uint16_t>(id)) != HandlerId::kNone) ids.push_back(static_cast<uint16_t>(id));
  MsgHeader& m = protocol.RecvMsg();
  m.length = 0;
  size_t i = 0;
  for (auto _ : state) {
    m.id = ids[i];
    benchmark::DoNotOptimize(protocol.DispatchGameMsg());
    if (++i == ids.size()) i = 0;
  }
  state.counters["handled"] = static_cast<double>(host.later);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchEveryId);

BENCHMARK_MAIN();
