// Values of the data object the game's input reads: mouse look, view mode, weapon and run
// state, the ground point of a click.
#pragma once

#include <cstdint>

struct ControlState {
  int32_t mouseLook = 0;     // the follow camera: the camera keeps its own pitch and yaw behind the character
  int32_t viewMode = 0;      // 1 free view
  int32_t rangeCheck = 0;    // the last used power's range class: 0 unchecked, 1 its own range, 2 3000 units
  int32_t weaponDrawn = 0;
  int32_t autoRun = 0;
  int32_t useCancel = 0;  // the configuration's option: moving cancels a pending use
  uint32_t groundPoint[3] = {};
};
