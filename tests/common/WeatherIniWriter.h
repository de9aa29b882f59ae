// Writes the [Weather] section of "Weather.ini" from a readable description: sound ids and
// texture names (a key left out when empty or 0), then any further lines as they stand.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/IniFileWriter.h"

namespace hx::test {

struct WeatherIniDesc {
  uint32_t snowSound = 0;
  uint32_t rainSound = 0;
  uint32_t thunderSound = 0;
  std::string splash;  // "rainsplash"
  std::string snow;
  std::string rain;
  // Keys written after the others as they stand (bad-input cases).
  std::vector<std::pair<std::string, std::string>> extra;
  // A [sky] section written before [Weather] when not empty.
  std::vector<std::pair<std::string, std::string>> sky;
};

inline std::string WriteWeatherIni(const WeatherIniDesc& desc) {
  IniSection weather{"Weather", {}};
  auto sound = [&](const char* key, uint32_t id) {
    if (id != 0) weather.keys.emplace_back(key, std::to_string(id));
  };
  sound("snowsound", desc.snowSound);
  sound("rainsound", desc.rainSound);
  sound("thundersound", desc.thunderSound);
  auto texture = [&](const char* key, const std::string& name) {
    if (!name.empty()) weather.keys.emplace_back(key, name);
  };
  texture("rainsplash", desc.splash);
  texture("snow", desc.snow);
  texture("rain", desc.rain);
  for (const auto& line : desc.extra) weather.keys.push_back(line);
  std::vector<IniSection> sections;
  if (!desc.sky.empty()) sections.push_back(IniSection{"sky", desc.sky});
  sections.push_back(weather);
  return IniText(sections);
}

}  // namespace hx::test
