// Fuzz target: an event-track record read into a fresh set and appended to a grown one, then
// every track fired; a refused record must leave the set as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/mesh/EventTrackSet.h"

namespace {

class CountingReceiver : public IBRG_CommandReceiver {
 public:
  void ExecuteCommand(EventKey* key, float, const EventSource&) override {
    if (key->command.target != nullptr) std::abort();  // a file target taken as a pointer
    ++fired;
  }
  uint64_t fired = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> record(data, data + size);
  CountingReceiver receiver;
  CBRG_EventTrackSet set;
  set.Grow(3);
  set.Assign(record.data(), record.size(), 0);
  set.Grow(5);
  const uint32_t before = set.Count();
  if (!set.Assign(record.data(), record.size(), before - 5) && set.Count() != before) std::abort();
  for (uint32_t clip = 0; clip <= set.Count(); ++clip) set.FireClip(&receiver, clip, -1e30f, 1e30f);
  CBRG_EventTrackSet copy;
  copy.CopyFrom(set);
  if (copy.Count() != set.Count()) std::abort();
  return 0;
}
