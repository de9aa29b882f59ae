// What a zone sends a client in the world while nothing else happens: the server's marker of the
// own character's place every few seconds and the time of day every minute, so that a player who
// stands still is not taken for a lost connection, and, when set, the weather's turn (clear, rain,
// clear, snow). Starts on the own-data request; the place is the one the client last reported.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/netpeers/ZonePeer.h"

namespace hx::server {

struct ZonePresence {
  static constexpr uint32_t kMarkerMs = 5000;     // well inside the client's 20 s of silence
  static constexpr uint32_t kGameTimeMs = 60000;
  static constexpr float kStartHours = 12.0f;     // the time of day when the character enters, unless set
  static constexpr float kDaySpeed = 1.0f;        // game seconds per real second

  // The weather codes in turn: clear, medium rain, clear, medium snow.
  static constexpr uint8_t kWeatherCycle[4] = {0, 18, 0, 34};

  uint32_t markerMs = kMarkerMs;
  float startHours = kStartHours;
  uint32_t weatherMs = 0;  // each weather lasts this long; 0: the entry's weather stays
  uint8_t weather = 0;     // the weather code now (the entry's until the first turn)
  bool indoors = false;    // the character's zone has no weather: the turn goes on unsent
  size_t weatherStep = 0;  // where `weather` stands in the turn
  bool started = false;
  uint32_t startTick = 0, lastMarker = 0, lastGameTime = 0, lastWeather = 0;
  float place[3] = {100.0f, 0.0f, 100.0f};  // the zone entry's place until the client reports one
  uint8_t facing = 0;
  uint32_t markers = 0, gameTimes = 0, weathers = 0;

  using RecordFn = std::function<void(const std::string&)>;
  // Starts on the own-data request (its exact size); keeps the place of position updates.
  void OnZoneMessage(const peers::ZoneMessage& m, uint32_t now);
  // Sends what is due at `now`; records the first marker, every time of day and every weather.
  void Tick(peers::ZonePeer& zone, uint32_t now, const RecordFn& record);
  // The time of day (hours) the zone's clock shows at `now` (the start's until it starts).
  float HoursAt(uint32_t now) const;
  // The weather code of the character's zone now: clear indoors.
  uint8_t WeatherHere() const { return indoors ? 0 : weather; }
};

}  // namespace hx::server
