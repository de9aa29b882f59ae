// Messages per second and CPU per message on loopback: the zone packs messages (LZO above 500
// bytes) and sends them; the client's receive thread takes, decompresses and queues them; the
// main thread reads them with Poll/GetMessage and answers with a message of its own, whose
// flush carries the acknowledgements. Beside it the same mix through ENet's reliable channel.
// Each is run twice: spinning while nothing has come (polling again at once, as ENet's own
// receiving does), and waiting as a game's main thread does, both sides alike: a short sleep
// between the zone's sending and the first poll, and again after each round of polls that
// brought nothing. Then the waiting costs neither side CPU and what is left is each library's
// own work.
#include "net/NetClient.h"
#include "tests/net/peers/NetSession.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#ifdef HX_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

using namespace hx::test;

// The message mix: mostly small messages, now and then a large one that gets compressed.
constexpr size_t kMix[] = {12, 24, 40, 12, 80, 24, 160, 12, 600, 40};
constexpr int kBatch = 64;

// How the loop waits while nothing has come.
enum class Idle { kSpin, kSleep };
constexpr auto kIdleSleep = std::chrono::microseconds(100);

void WaitIdle(Idle idle) {
  if (idle == Idle::kSleep) std::this_thread::sleep_for(kIdleSleep);
  else std::this_thread::yield();
}

// CPU time in ns of the process's threads other than the calling one (the client's receive
// thread), from the scheduler's own count.
double OtherThreadsCpuNs() {
  const std::string self = std::to_string(gettid());
  double total = 0.0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0.0;
    if (stat >> ns) total += ns;
  }
  return total;
}

// Messages per second of real time, process CPU (all threads) per message, and of it the other
// threads' share (the receive thread: ENet has none).
void Report(benchmark::State& state, int64_t messages, std::clock_t cpuStart, double otherStart) {
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  state.SetItemsProcessed(messages);
  state.counters["msgs/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
  state.counters["cpu_ns/msg"] = messages > 0 ? cpuSeconds * 1e9 / static_cast<double>(messages) : 0.0;
  state.counters["thread2_ns/msg"] = messages > 0 ? (OtherThreadsCpuNs() - otherStart) / static_cast<double>(messages) : 0.0;
}

Bytes MixMessage(int i) {
  Bytes b(kMix[i % std::size(kMix)]);
  for (size_t k = 0; k < b.size(); ++k) b[k] = static_cast<uint8_t>((k % 16 == 0) ? i + k : k % 7);
  return b;
}

void ZoneToClient(benchmark::State& state, int cls, Idle idle) {
  NetSession s(3);
  if (!s.ReachPlaying()) {
    state.SkipWithError("no zone connection");
    return;
  }
  s.Zone().RecordDelivered(false);  // a copy of every datagram would grow without end
  CNetClient& c = s.Client();
  uint8_t buffer[kMaxMsgLength];
  uint8_t answer[8] = {};
  int64_t messages = 0;
  int next = 0;
  const std::clock_t cpuStart = std::clock();
  const double otherStart = OtherThreadsCpuNs();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      s.Zone().SendGameMessage(static_cast<uint16_t>(0x3000 + (next & 0xFFF)), MixMessage(next), cls);
      ++next;
    }
    s.Zone().Pump(s.Clock().Now());
    if (idle == Idle::kSleep) WaitIdle(idle);
    int got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got < kBatch && std::chrono::steady_clock::now() < deadline) {
      MsgHeader h{0, 0, buffer};
      if (c.Poll(h) == 1 && h.id >= 0x3000 && h.id < 0x4000) {
        ++got;
      } else {
        s.Zone().Pump(s.Clock().Now());
        WaitIdle(idle);
      }
    }
    messages += got;
    // The game's own sending each frame: its flush carries the acknowledgements.
    s.Clock().Advance(100);
    c.Send(MsgHeader{0x5000, sizeof answer, answer}, 1);
    s.Zone().Pump(s.Clock().Now());
    if (got < kBatch) {
      state.SkipWithError("messages lost on loopback");
      break;
    }
  }
  Report(state, messages, cpuStart, otherStart);
}

void BM_HxReliableClass3(benchmark::State& state) { ZoneToClient(state, 3, Idle::kSpin); }
void BM_HxUnreliableClass1(benchmark::State& state) { ZoneToClient(state, 1, Idle::kSpin); }
void BM_HxReliableClass3_SleepWhenIdle(benchmark::State& state) { ZoneToClient(state, 3, Idle::kSleep); }
BENCHMARK(BM_HxReliableClass3)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_HxUnreliableClass1)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_HxReliableClass3_SleepWhenIdle)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1.0);

#ifdef HX_BENCH_ENET
void ENetToClient(benchmark::State& state, Idle idle) {
  enet_initialize();
  ENetAddress address{};
  enet_address_set_host(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  if (server == nullptr || client == nullptr) {
    state.SkipWithError("no ENet host");
    return;
  }
  ENetSocket probe = server->socket;
  ENetAddress bound{};
  enet_socket_get_address(probe, &bound);
  bound.host = address.host;
  ENetPeer* toServer = enet_host_connect(client, &bound, 1, 0);
  ENetPeer* toClient = nullptr;
  ENetEvent e;
  for (int i = 0; i < 200 && toClient == nullptr; ++i) {
    enet_host_service(client, &e, 1);
    if (enet_host_service(server, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_CONNECT) toClient = e.peer;
  }
  for (int i = 0; i < 20; ++i) enet_host_service(client, &e, 1);
  if (toClient == nullptr) {
    state.SkipWithError("ENet did not connect");
    return;
  }
  int64_t messages = 0;
  int next = 0;
  uint8_t answer[8] = {};
  const std::clock_t cpuStart = std::clock();
  const double otherStart = OtherThreadsCpuNs();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      const Bytes m = MixMessage(next++);
      enet_peer_send(toClient, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    enet_host_flush(server);
    if (idle == Idle::kSleep) WaitIdle(idle);
    int got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got < kBatch && std::chrono::steady_clock::now() < deadline) {
      const int before = got;
      while (enet_host_service(client, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          ++got;
          enet_packet_destroy(e.packet);
        }
      }
      enet_host_service(server, &e, 0);
      if (got == before && idle == Idle::kSleep) WaitIdle(idle);
    }
    messages += got;
    enet_peer_send(toServer, 0, enet_packet_create(answer, sizeof answer, 0));
    enet_host_flush(client);
    while (enet_host_service(server, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
    }
  }
  Report(state, messages, cpuStart, otherStart);
  enet_host_destroy(client);
  enet_host_destroy(server);
  enet_deinitialize();
}
void BM_ENetReliable(benchmark::State& state) { ENetToClient(state, Idle::kSpin); }
void BM_ENetReliable_SleepWhenIdle(benchmark::State& state) { ENetToClient(state, Idle::kSleep); }
BENCHMARK(BM_ENetReliable)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ENetReliable_SleepWhenIdle)->MeasureProcessCPUTime()->UseRealTime()->MinTime(1.0);
#endif

}  // namespace

BENCHMARK_MAIN();
