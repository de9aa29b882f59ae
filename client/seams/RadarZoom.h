// The radar's zoom buttons and the step each asks of the radar: the game's zoom call takes 1 to
// zoom in (half the scale: a smaller piece of the map, drawn larger) and 0 to zoom out. The
// interface turns a click on a button into its step; the demo labels the zoom-in button "+".
#pragma once

#include <cstdint>

enum HXO_RadarZoom : int32_t { kRadarZoomOut = 0, kRadarZoomIn = 1 };

struct HXO_RadarZoomButton {
  uint32_t widget;
  HXO_RadarZoom step;
};

inline constexpr HXO_RadarZoomButton kRadarZoomButtons[] = {{39, kRadarZoomOut}, {40, kRadarZoomIn}};

// The step a click on `widget` asks; -1 when it is no zoom button.
constexpr int32_t RadarZoomOf(uint32_t widget) {
  for (const HXO_RadarZoomButton& b : kRadarZoomButtons)
    if (b.widget == widget) return b.step;
  return -1;
}
