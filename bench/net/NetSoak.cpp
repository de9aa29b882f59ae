// Soak run of reliable delivery: for each seed, 150 reliable messages per class each way
// through the simulated network (20% loss alone, then 20% loss with duplication, delay, jitter
// and reordering), printing per seed how many messages arrived twice and how many were lost.
// Usage: net_soak [seeds (default 50)] [first seed (default 1)] [messages per class (default 150)]
// or:    net_soak stream <packets a second> [seeds (default 50)] [first seed (default 1)]
//                [seconds (default 600)] [stall every ms] [stall ms] [unstamped]
// The second form streams the zone's reliable packets, every fifth the same state message,
// straight into the receive queue on the test clock (no sockets): fast enough for many seeds.
// "unstamped" judges each datagram by when it is taken off the socket instead of when it arrived.
// Exit status 1 when any message arrived twice or was lost.
#include "tests/net/peers/ReliableExchange.h"
#include "tests/net/peers/StateStream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace hx::test;

namespace {

struct Setting {
  const char* name;
  NetSimSettings sim;
};
const Setting kSettings[] = {{"loss 20%", kLossOnly}, {"loss 20% dup 2% reorder 4% delay 20+10 ms", kLossy}};

int Stream(int argc, char** argv) {
  StreamPace pace;
  pace.packetsPerSecond = argc > 2 ? std::atof(argv[2]) : 5.0;
  const int seeds = argc > 3 ? std::atoi(argv[3]) : 50;
  const int first = argc > 4 ? std::atoi(argv[4]) : 1;
  pace.seconds = argc > 5 ? static_cast<uint32_t>(std::atoi(argv[5])) : 600;
  pace.stallEveryMs = argc > 6 ? static_cast<uint32_t>(std::atoi(argv[6])) : 0;
  pace.stallMs = argc > 7 ? static_cast<uint32_t>(std::atoi(argv[7])) : 0;
  pace.stamped = !(argc > 8 && std::string(argv[8]) == "unstamped");
  int bad = 0;
  for (const Setting& setting : kSettings) {
    std::printf("== %s, %.2f packets a second for %u s, stalls %u ms every %u ms, judged by %s\n", setting.name,
                pace.packetsPerSecond, pace.seconds, pace.stallMs, pace.stallEveryMs,
                pace.stamped ? "arrival" : "read time");
    std::printf("%6s %6s %6s %6s %10s %10s %8s %6s %8s\n", "seed", "sent", "twice", "lost", "states", "read", "late",
                "given", "misacked");
    for (int seed = first; seed < first + seeds; ++seed) {
      const StreamResult r = StreamStates(static_cast<uint32_t>(seed), setting.sim, pace);
      std::printf("%6d %6u %6u %6u %10u %10u %8u %6u %8u\n", seed, r.sent, r.twice, r.lost, r.statesSent, r.statesRead,
                  r.lateCopies, r.givenUp, r.misacked);
      std::fflush(stdout);
      // A packet given up or wrongly taken for acknowledged takes its one message with it.
      if (r.twice != 0 || r.statesRead > r.statesSent ||
          r.lost + (r.statesSent - r.statesRead) > r.givenUp + r.misacked)
        ++bad;
    }
  }
  std::printf("%d runs with a message twice, or lost beyond the packets given up or wrongly acknowledged\n", bad);
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "stream") return Stream(argc, argv);
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 50;
  const int first = argc > 2 ? std::atoi(argv[2]) : 1;
  const int perClass = argc > 3 ? std::atoi(argv[3]) : 150;
  int bad = 0;
  for (const Setting& setting : kSettings) {
    std::printf("== %s, %d messages per class each way\n", setting.name, perClass);
    std::printf("%6s %12s %10s %12s %10s %8s %8s %6s\n", "seed", "twice@zone", "lost@zone", "twice@client",
                "lost@client", "copies", "refused", "done");
    for (int seed = first; seed < first + seeds; ++seed) {
      NetSession s(static_cast<uint32_t>(seed));
      if (!s.ReachPlaying()) {
        std::printf("%6d no zone connection\n", seed);
        ++bad;
        continue;
      }
      s.Zone().SetSimulation(setting.sim, setting.sim);
      s.Zone().RecordDelivered(true);
      const ExchangeResult r = ExchangeReliableMessages(s, perClass);
      std::printf("%6d %12u %10u %12u %10u %8u %8u %6s\n", seed, r.twiceAtZone, r.lostAtZone, r.twiceAtClient,
                  r.lostAtClient, r.copiesToClient, r.refused, r.finished ? "yes" : "no");
      std::fflush(stdout);
      if (r.twiceAtZone + r.lostAtZone + r.twiceAtClient + r.lostAtClient != 0 || !r.finished) ++bad;
    }
  }
  std::printf("%d runs with a message twice, lost or unfinished\n", bad);
  return bad == 0 ? 0 : 1;
}
