// Soak run of reliable delivery: for each seed, 150 reliable messages per class each way
// through the simulated network (20% loss alone, then 20% loss with duplication, delay, jitter
// and reordering), printing per seed how many messages arrived twice and how many were lost.
// Usage: net_soak [seeds (default 50)] [first seed (default 1)] [messages per class (default 150)]
// Exit status 1 when any message arrived twice or was lost.
#include "tests/net/peers/ReliableExchange.h"

#include <cstdio>
#include <cstdlib>

using namespace hx::test;

int main(int argc, char** argv) {
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 50;
  const int first = argc > 2 ? std::atoi(argv[2]) : 1;
  const int perClass = argc > 3 ? std::atoi(argv[3]) : 150;
  struct Setting {
    const char* name;
    NetSimSettings sim;
  };
  const Setting settings[] = {{"loss 20%", kLossOnly}, {"loss 20% dup 2% reorder 4% delay 20+10 ms", kLossy}};
  int bad = 0;
  for (const Setting& setting : settings) {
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
