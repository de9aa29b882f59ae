// The own character's state beside the world state: its entity state and pending actions, the
// follow camera, following another character and walking away from places.
#pragma once

#include <cstdint>

#include "foundation/Vector3.h"

struct OwnEntityState {
  uint32_t sequence = 0;     // of the last applied state change (the state is the world state's)
  int32_t deathBoxOpen = 0;  // the respawn box was opened by a death
  uint32_t drawnWeapon = 0;
};

// The follow camera's values kept while it is off, and the follow step under way.
struct FollowCameraState {
  bool stored = false;  // yaw, pitch and distance were kept when it was switched off
  float yaw = 0.0f, pitch = 0.0f, distance = 200.0f;
  float freeDistance = 200.0f;  // the free camera's distance, kept while following
  bool turning = false;         // a follow step is under way
  float rate = 0.0f;            // radians a second
  uint32_t startTick = 0;
};

struct FollowState {
  int32_t active = 0;
  int32_t second = 0;
  CBRG_Vector3 destination;
};

struct WalkAwayState {
  int32_t merchantCloseSent = 0;  // once per visit of the merchant screen
};
