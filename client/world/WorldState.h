// The game object's world state: scene entry and landmarks, the own character's place, speeds,
// movement, pose and animations, the HUD bars and the compass. Reset with each scene.
#pragma once

#include <cstdint>

#include "client/data/DataRecords.h"
#include "foundation/Matrix.h"

struct GameWorldState {
  int32_t firstEntry = 0;
  int32_t lastPicture = -1;
  uint32_t hitSound = 0;
  uint32_t deathSound = 0;
  uint32_t sceneMusic = 0;
  // The own character's entity state as the zone last set it: 0 normal, 1 dead, 2 seated, 3
  // half-visible, 4 a further state; others are kept and block movement.
  uint8_t ownState = 0;
  uint32_t moveFlags = 0;
  // The movement keys held at the scene entry, one bit each (forward, back, left, right, then the
  // four arrows): such a key moves the character only once released and pressed again.
  uint32_t heldThroughEntry = 0;
  uint32_t lastAttacker = 0;
  int32_t standRequest = 0;
  float compassAngle = 0.0f;
  float facing = 0.0f;
  float walkSpeed = 80.0f, walkBackSpeed = -60.0f, runSpeed = 230.0f, runBackSpeed = -160.0f;
  float sprintRate = 1.0f;
  CBRG_Matrix ownTransform;
  int32_t fadeState = 0;     // 0 none, 1 fading out, 2 hidden, 3 fading in
  float pulseRate = 0.5f;    // the half-visible pulse
  float jumpHoldSeconds = 0.0f;  // a jump holds the position updates this long
  int32_t jumpWaiting = 0;       // a jump key pressed while the own model cross-fades, kept until the fade ends
  int32_t jumpKeySpent = 0;      // the jump key's press has asked for its jump; cleared once the key is up
  int32_t moveLockSuppressed = 0;
  int32_t lowHealthWarning = 0, lowHealthVisible = 1;
  uint32_t lowHealthToggleTick = 0;
  // Animations the server asked for: one to play, then a sequence at its rate.
  static constexpr uint32_t kMaxSequence = 16;
  uint32_t pendingAnimation = 0;  // 0 none, else action + 1
  uint32_t animationFace = 0;
  uint32_t sequence[kMaxSequence] = {};
  uint32_t sequenceCount = 0, sequenceIndex = 0;
  int32_t sequenceMarked = 0;
  float animationRate = 1.0f;
  uint32_t ownEffectSlots[10] = {};  // the effect each slot of the own character shows (0 none)
  uint32_t ownEffectKeys[10] = {};   // its attachment on the own model (0 none)
  uint8_t weaponLocation = 0;  // the current stance's weapon slot (0 none), as the stance message confirms it
};
