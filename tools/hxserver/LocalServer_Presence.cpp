// The zone's regular messages to a client in the world.
#include "tools/hxserver/LocalServer_Presence.h"

#include <cmath>
#include <iterator>
#include <cstdio>

#include "platform/sys/Sys.h"

namespace hx::server {

namespace {
// Sends a client in the world its place, the game time and the weather at regular intervals.
// OnZoneMessage only takes in state: the first own-data request starts the clocks, and position
// updates keep the place and facing current. Tick does the sending, stays silent until that start,
// and checks each of the three timers on its own.
constexpr uint16_t kOwnDataRequest = 0xC008, kPositionUpdate = 0xC003;
constexpr uint16_t kMoveMarker = 0x4020, kGameTime = 0x8008, kWeather = 0x8007;
constexpr size_t kOwnDataSize = 16, kPositionSize = 24, kMarkerSize = 20, kGameTimeSize = 8;
constexpr uint8_t kSpeedNone = 0;  // a marker that only tells the place, no lock
constexpr int kClass = 3;
}  // namespace

void ZonePresence::OnZoneMessage(const peers::ZoneMessage& m, uint32_t now) {
  // Only the first request starts the clocks; a later one must not set the game time back. Each
  // first message comes a full interval after this.
  if (m.id == kOwnDataRequest && m.data.size() == kOwnDataSize && !started) {
    started = true;
    startTick = lastMarker = lastGameTime = lastWeather = now;
    // The turn goes on from the entry's weather; a code outside it starts the turn at clear.
    weatherStep = 0;
    while (weatherStep < std::size(kWeatherCycle) && kWeatherCycle[weatherStep] != weather) ++weatherStep;
    if (weatherStep == std::size(kWeatherCycle)) weatherStep = 0;
  } else if (m.id == kPositionUpdate && m.data.size() == kPositionSize) {
    const uint8_t* p = m.data.data();
    const float at[3] = {platform::LoadF32LE(p + 8), platform::LoadF32LE(p + 12), platform::LoadF32LE(p + 16)};
    // All three coordinates are checked before one is stored, so a bad update leaves the last good
    // place and facing whole.
    if (std::isfinite(at[0]) && std::isfinite(at[1]) && std::isfinite(at[2])) {
      for (int i = 0; i < 3; ++i) place[i] = at[i];
      facing = p[20];
    }
  }
}

float ZonePresence::HoursAt(uint32_t now) const {
  if (!started) return startHours;
  // Milliseconds become real seconds, then game seconds, then hours: at a speed of 60, 60000 ms
  // would add one hour.
  const double hours = startHours + static_cast<double>(now - startTick) / 1000.0 * kDaySpeed / 3600.0;
  return static_cast<float>(std::fmod(hours, 24.0));
}

void ZonePresence::Tick(peers::ZonePeer& zone, uint32_t now, const RecordFn& record) {
  if (!started) return;
  char line[96];
  if (now - lastMarker >= markerMs) {
    // Counting from `now` means a late Tick sends one marker, not a burst to catch up.
    lastMarker = now;
    peers::Bytes p(kMarkerSize, 0);
    platform::ByteWriter w(p.data(), p.size());
    w.U32(now);
    for (float v : place) w.F32(v);
    w.U8(facing);
    w.U8(kSpeedNone);
    zone.SendGameMessage(kMoveMarker, p, kClass);
    if (markers++ == 0) {
      std::snprintf(line, sizeof line, "zone marker x=%.1f z=%.1f every %u ms", double{place[0]}, double{place[2]},
                    markerMs);
      record(line);
    }
  }
  if (now - lastGameTime >= kGameTimeMs) {
    lastGameTime = now;
    const float hours = HoursAt(now);
    peers::Bytes p(kGameTimeSize, 0);
    platform::ByteWriter w(p.data(), p.size());
    w.F32(hours);
    w.F32(kDaySpeed);
    zone.SendGameMessage(kGameTime, p, kClass);
    ++gameTimes;
    std::snprintf(line, sizeof line, "zone game time hours=%.2f speed=%.1f", double{hours}, double{kDaySpeed});
    record(line);
  }
  if (weatherMs != 0 && now - lastWeather >= weatherMs) {
    lastWeather = now;
    weatherStep = (weatherStep + 1) % std::size(kWeatherCycle);
    weather = kWeatherCycle[weatherStep];
    // Indoors the cycle still moves on, but the client isn't told.
    if (!indoors) {
      zone.SendGameMessage(kWeather, peers::Bytes{weather}, kClass);
      ++weathers;
      std::snprintf(line, sizeof line, "zone weather code=%u", unsigned{weather});
      record(line);
    }
  }
}

}  // namespace hx::server
