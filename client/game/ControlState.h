// Values of the data object the game's input reads: mouse look, view mode, weapon and run
// state, the ground point of a click.
#pragma once

#include <cstdint>

struct ControlState {
  int32_t mouseLook = 0;
  int32_t viewMode = 0;      // 1 free view
  int32_t rangeCheck = 0;    // the pending power's range is checked
  int32_t weaponDrawn = 0;
  int32_t autoRun = 0;
  int32_t useCancel = 0;  // the configuration's option: moving cancels a pending use
  uint32_t groundPoint[3] = {};
};
