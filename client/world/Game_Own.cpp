// The own character from frame to frame: movement keys to flags, speed byte and place, the
// character's model and the camera behind it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "client/game/Game.h"
#include "gui/Widget.h"
#include "platform/sys/Sys.h"

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr uint32_t kMove = 0x01, kBackward = 0x02, kRun = 0x04, kLeft = 0x08, kRight = 0x10, kJump = 0x20;
constexpr uint32_t kFollowOutOfRangeText = 2097;
constexpr float kJumpSeconds = 1.0f;
constexpr float kFollowRangeSquared = 2250000.0f;  // 1,500 units
constexpr float kUseObjectSquared = 22500.0f;      // 150 units
constexpr float kFollowStopSquared = 62500.0f;     // 250 units
constexpr float kArrivedSquared = 625.0f;          // 25 units
constexpr uint32_t kMarkerEffect = 497;

// The squared distance at which a follow stops closing in: half the pending power's range
// squared (in 64 bits), 150 units to use an object, else 250.
float FollowStopSquared(int32_t mode, float range) {
  if (mode == 2) return kUseObjectSquared;
  if (mode == 1 && std::isfinite(range) && range >= 1.0f) {
    // 4294967295.0f rounds up to 2^32, whose square wraps to 0 in 64 bits: clamp as an integer.
    const uint64_t r = std::min<uint64_t>(static_cast<uint64_t>(std::min(range, 4294967296.0f)), 0xFFFFFFFFu);
    return static_cast<float>(r * r) * 0.5f;
  }
  return kFollowStopSquared;
}

}  // namespace

CHXO_Game::OwnMoveResult CHXO_Game::OwnMovement(const OwnMoveInput& in, const WorldState& world) {
  OwnMoveResult r;
  const int32_t state = world.ownState;
  if (state == 1 || state > 4) return r;
  const bool keys = !in.typing;
  const bool forward = (keys && in.forward) || in.arrowUp;
  const bool back = (keys && in.back) || in.arrowDown;
  if (state == 2) {
    // Seated or resting: a movement key only asks to stand, once.
    r.standRequest = (forward || back) && world.standRequest == 0 ? 1 : 0;
    return r;
  }
  if (keys && (in.left || in.arrowLeft)) {
    r.flags |= kLeft;
    r.endPursuit = true;
  }
  if (keys && (in.right || in.arrowRight)) {
    r.flags |= kRight;
    r.endPursuit = true;
  }
  bool moved = false;
  if (in.allowedSpeed > 0) {
    if (in.autoRun) {
      if (forward || back) {
        r.endAutoRun = true;
        r.endPursuit = true;
      } else {
        r.flags |= kMove;
        moved = true;
      }
    } else if (forward) {
      r.flags |= kMove;
      r.endPursuit = moved = true;
    } else if (back) {
      r.flags |= kMove | kBackward;
      r.endPursuit = moved = true;
    } else if (in.pursuing) {
      r.flags |= kMove;
      moved = true;
    }
  }
  const bool backward = (r.flags & kBackward) != 0;
  if (moved) {
    r.speedByte = 1;
    if (in.currentSpeed == 2) {
      r.flags |= kRun;
      r.speedByte = 2;
    } else if (in.currentSpeed == 3) {
      r.flags |= kRun;
      r.speedByte = backward ? 2 : 3;
    }
  }
  // Running allowed (2), or sprinting too (3): the jump is allowed.
  if (in.allowedSpeed >= 2 && keys && in.jump && !in.actionLock) {
    r.flags |= kJump;
    r.jump = r.endAutoRun = r.endPursuit = true;
  }
  return r;
}

CHXO_Game::CameraStep CHXO_Game::StepScriptedCamera(CameraCommand& c, int32_t followOption) {
  CameraStep step;
  if (c.mode == 1) {
    c.accumulated += c.step;
    if (c.accumulated < kTwoPi) {
      if (!followOption) step.follow = 1;
      step.yaw = c.step;
    } else {
      if (!followOption) step.follow = 0;
      c.active = 0;
    }
  } else if (c.mode == 2) {
    float next = c.distance + c.step;
    if (c.step > 0.0f && c.bounced && next >= c.accumulated) {
      next = c.accumulated;
      c.active = 0;
    } else if (next > 400.0f) {
      next = 400.0f;
      c.step = -c.step;
    } else if (next < 1.0f) {
      next = 1.0f;
      c.bounced = 1;
      c.step = -c.step;
    }
    c.distance = next;
    step.distance = next;
  } else {
    c.active = 0;
  }
  return step;
}

float CHXO_Game::StepOwnFade(int32_t* state, float alpha, float cameraDistance) {
  if (cameraDistance < 10.0f) {
    if (*state == 0 || *state == 3) *state = 1;
  } else if (*state == 1 || *state == 2) {
    *state = 3;
  }
  if (*state == 1) {
    alpha -= 0.1f;
    if (alpha < 0.0f) {
      alpha = 0.0f;
      *state = 2;
    }
  } else if (*state == 3) {
    alpha += 0.1f;
    if (alpha > 1.0f) {
      alpha = 1.0f;
      *state = 0;
    }
  }
  return alpha;
}

void CHXO_Game::EndOwnPursuit(uint32_t text) {
  if (m_Panels.followId != 0) {
    if (m_Panels.followMode == 0) ShowColouredText(text, 0xFFFF00FF, 0, nullptr);
    m_Panels.followId = 0;
    m_Panels.followFlag = 0;
    m_fPendingRange = 0.0f;
  }
  m_Follow.active = 0;
}

void CHXO_Game::TurnOwnCharacterTo(const CBRG_Vector3& point, int32_t updateCamera) {
  const CBRG_Vector3 position = m_World.ownTransform.GetRow(3);
  const float dx = point.x - position.x, dz = point.z - position.z;
  if (dx * dx + dz * dz < 1e-6f) return;
  float facing = std::atan2(-dx, dz);
  if (facing < 0.0f) facing += kTwoPi;
  SetOwnPlace(position, facing, updateCamera);
}

void CHXO_Game::SetOwnPlace(const CBRG_Vector3& position, float facing, int32_t updateCamera) {
  CBRG_Matrix transform;
  transform.SetRotationY(facing);
  transform.SetRow(3, position);
  TakeOwnPlace(transform, facing);
  m_pSceneWorld->PlaceOwnCharacter(transform);
  if (updateCamera) m_pSceneWorld->SetCameraView(transform);
}

void CHXO_Game::TakeOwnPlace(const CBRG_Matrix& transform, float facing) {
  const CBRG_Vector3 position = transform.GetRow(3);
  if (!std::isfinite(facing) || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    return;
  m_World.ownTransform = transform;
  m_World.facing = facing;
  if (CharacterRecord* own = m_Data.FindCharacter(m_Data.m_dwOwnCharId)) {
    own->x = position.x;
    own->y = position.y;
    own->z = position.z;
    own->facing = facing;
  }
}

void CHXO_Game::MoveOwnThroughController(uint32_t flags, float seconds) {
  CBRG_Matrix moved;
  if (m_pSceneWorld->MoveOwnCharacter(flags, seconds, &moved)) {
    // The facing of the turned matrix, in 0 to 2 pi.
    float facing = std::atan2(-moved.m[2][0], moved.m[2][2]);
    if (facing < 0.0f) facing += kTwoPi;
    TakeOwnPlace(moved, facing);
  }
  m_pSceneWorld->UpdateCamera(m_World.ownTransform, seconds);
  HideBodiesAtCamera();
}

void CHXO_Game::HideBodiesAtCamera() {
  // Twice the near distance reaches past the corners of the near rectangle at any usual aspect.
  // Only a body the camera stands in or at is hidden: one further along the view is drawn, and
  // see-through while it stands between the camera and the own character (its legs, chest or
  // head), so that it hides the own character from the player no more than a wall does.
  constexpr float kReach = 2.0f * CBRG_Engine::kNearPlane;
  constexpr float kOwnHeights[] = {25.0f, 60.0f, 95.0f};  // above the own character's feet
  const CBRG_Vector3 camera = m_pSceneWorld->CameraPosition();
  const CBRG_Vector3 feet = m_World.ownTransform.GetRow(3);
  for (CharacterRecord* c = m_Data.FirstCharacter(); c; c = m_Data.NextCharacter()) {
    if (c->id == m_Data.m_dwOwnCharId || !c->handle) continue;
    CBRG_Matrix world;
    float half[3];
    if (!EntityBox(*c, &world, half)) continue;
    const CBRG_Vector3 d = camera - world.GetRow(3);
    bool near = true;
    for (int axis = 0; axis < 3; ++axis) {
      const CBRG_Vector3 a = world.GetRow(axis);
      const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
      const float along = length > 0.0f ? (d.x * a.x + d.y * a.y + d.z * a.z) / length : 0.0f;
      near = near && std::fabs(along) <= half[axis] * length + kReach;
    }
    // Whether the sight line from the camera to a point of the own character crosses the box.
    const auto crosses = [&](float height) {
      const CBRG_Vector3 sight = feet + CBRG_Vector3{0.0f, height, 0.0f} - camera;
      float enter = 0.0f, leave = 1.0f;  // the part of the sight line inside the box
      for (int axis = 0; axis < 3; ++axis) {
        const CBRG_Vector3 a = world.GetRow(axis);
        const float length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
        const float along = length > 0.0f ? (d.x * a.x + d.y * a.y + d.z * a.z) / length : 0.0f;
        const float extent = half[axis] * length;
        const float way = length > 0.0f ? (sight.x * a.x + sight.y * a.y + sight.z * a.z) / length : 0.0f;
        if (std::fabs(way) < 1e-6f) {
          if (std::fabs(along) > extent) return false;
          continue;
        }
        float t0 = (-extent - along) / way, t1 = (extent - along) / way;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
      }
      return enter <= leave;
    };
    m_pModels->SetSeeThrough(c->handle, !near && std::any_of(std::begin(kOwnHeights), std::end(kOwnHeights), crosses));
    if (!near) continue;
    m_pModels->SetDrawn(c->handle, false);
    FreeNameTags(c);
  }
}

int CHXO_Game::OwnMoveKey(size_t i) const {
  const OwnMoveKeySource& k = kOwnMoveKeys[i];
  return k.binding >= 0 ? m_Data.m_Config.keys[k.binding] : k.key;
}

void CHXO_Game::UpdateOwnCharacter(float seconds) {
  if (!m_bInWorld || !std::isfinite(seconds) || seconds < 0.0f) return;
  const GameConfig& c = m_Data.m_Config;
  m_Front.ownSpeed = 0;
  // Taps since the last frame are taken on every frame, those that end early too, so that none
  // waits for a later frame: an open web page takes the keys, and Escape closes it; a press made
  // before the page opened (closing a window) is spent, not taken as a new one. A jump tapped in a
  // frame that ends early (a scripted camera, an animation the server asked for) is dropped.
  const bool pageOpen = m_pUIEvent->IsWebPageOpen() != 0;
  const bool escape = KeyPressedSinceLastFrame(platform::VK_ESCAPE) != 0;
  // A press of the jump key asks for one jump: held (or repeating), it asks on until a jump is
  // requested, and then for none more until it is let go.
  const bool jumpKey = KeyPressedSinceLastFrame(c.keys[kKeyJump]) != 0;
  if (!jumpKey) m_World.jumpKeySpent = 0;
  const bool jumpTapped = jumpKey && m_World.jumpKeySpent == 0;
  if (pageOpen && escape) {
    if (IsFactsPageOpen()) OpenFactsPage(0);
    if (IsHelpPagesOpen()) OpenHelpPages(0);
  }
  // Scripted camera: no movement in such a frame, and the player's input waits until it ends.
  CameraCommand& camera = m_Items.camera;
  m_bInputLocked = camera.active ? 1 : 0;
  if (camera.active) {
    const CameraStep step = StepScriptedCamera(camera, m_Control.mouseLook);
    if (step.follow >= 0) m_pSceneWorld->SetCameraFollow(step.follow);
    if (step.yaw != 0.0f) m_pSceneWorld->AddCameraYaw(step.yaw);
    if (step.distance >= 0.0f) m_pSceneWorld->SetCameraDistance(step.distance);
    m_World.moveFlags = 0;
    m_World.jumpWaiting = 0;
    MoveOwnThroughController(0, seconds);
    return;
  }
  // Fade by the camera's distance; the half-visible pulse.
  float alpha = StepOwnFade(&m_World.fadeState, m_pSceneWorld->OwnAlpha(), m_pSceneWorld->CameraDistance());
  if (m_World.fadeState == 0) {
    if (m_World.ownState == 3) {
      alpha += seconds * m_World.pulseRate;
      if (alpha < 0.1f) {
        alpha = 0.1f;
        m_World.pulseRate = 0.5f;
      } else if (alpha > 0.5f) {
        alpha = 0.5f;
        m_World.pulseRate = -0.5f;
      }
    } else {
      alpha = (m_Data.m_Own.flags & 0x100000u) != 0 ? 0.33f : 1.0f;
    }
  }
  m_pSceneWorld->SetOwnAlpha(alpha);
  // A followed target: lost, out of range, reached (an object to use is used), else the
  // character turns to it. A move to a clicked point: the horizontal distance, arrival within
  // 25 units.
  const CBRG_Vector3 position = m_World.ownTransform.GetRow(3);
  bool pursuing = false;
  if (m_Panels.followId != 0) {
    const EntityRecord* target = m_Data.m_pTarget;
    const float d2 = target && target->id == m_Panels.followId ? DistanceSquaredToRecord(*target) : -1.0f;
    if (d2 < 0.0f) {
      EndOwnPursuit();
    } else if (!(d2 < kFollowRangeSquared)) {
      EndOwnPursuit(kFollowOutOfRangeText);
    } else {
      FaceEntity(*target);
      if (m_Panels.followFlag) UpdateCameraFollow(3);
      const float stop = FollowStopSquared(m_Panels.followMode, m_fPendingRange);
      if (m_Panels.followMode == 2 && d2 <= stop) {
        const bool use = target->kind == kEntityKindObject && target->label != 0;
        const uint32_t id = target->id, label = target->label;
        m_Panels.followId = 0;
        m_Panels.followFlag = 0;
        m_fPendingRange = 0.0f;
        if (use)
          if (IHXO_GameRequests* requests = Requests()) requests->SendUseObject(id, label);
      } else {
        pursuing = d2 > stop;
      }
    }
  } else if (m_Follow.active) {
    const float dx = m_Follow.destination.x - position.x, dz = m_Follow.destination.z - position.z;
    const float d2 = dx * dx + dz * dz;
    if (!(d2 > kArrivedSquared)) {
      m_Follow.active = 0;
    } else {
      TurnOwnCharacterTo(m_Follow.destination, 1);
      pursuing = true;
    }
  }
  // The destination's marker, placed again after a new click.
  if (m_Follow.active) {
    if (!m_pSceneWorld->HasMarkerEffect() || m_Follow.second) {
      m_pSceneWorld->ShowMarkerEffect(kMarkerEffect, m_Follow.destination);
      m_Follow.second = 0;
    }
  } else if (m_pSceneWorld->HasMarkerEffect()) {
    m_pSceneWorld->RemoveMarkerEffect();
  }
  // A jump holds the position updates for its length.
  if (m_World.jumpHoldSeconds > 0.0f) {
    m_World.jumpHoldSeconds -= seconds;
    if (m_World.jumpHoldSeconds <= 0.0f) m_Front.ownMoveHold = 0;
  }
  // The action lock: the own model is busy (an action that plays out, a jump or a fall).
  const bool actionLock = m_pSceneWorld->OwnBusy();
  // The weapon an emote put away comes back once the model has left the emote actions.
  if (m_bPendingWeaponChange) {
    const int32_t action = m_pSceneWorld->OwnCurrentAction();
    if (!IsEmoteAction(action)) {
      m_bPendingWeaponChange = 0;
      SetEntityWeapon(m_Data.m_dwOwnCharId, m_OwnEntity.drawnWeapon, 0, 0);
    }
  }
  // Animations the server asked for, while the character may move.
  const bool free = m_World.ownState == 0 || m_World.ownState == 3 || m_World.ownState == 4;
  if (free && !actionLock) {
    if (m_World.pendingAnimation != 0) {
      m_pSceneWorld->PlayOwnAction(m_World.pendingAnimation - 1);
      m_World.pendingAnimation = 0;
      m_World.sequenceMarked = 1;
      if (m_World.animationFace != 0 && c.autoFaceTarget && m_World.moveFlags == 0 && m_Panels.followId == 0 &&
          !m_bLeftDown && !m_bRightDown)
        if (const EntityRecord* face = m_Data.FindEntity(m_World.animationFace)) FaceEntity(*face);
      m_World.moveFlags = 0;
      MoveOwnThroughController(0, seconds);
      return;
    }
    if (m_World.sequenceMarked && m_pSceneWorld->OwnCurrentAction() <= 2) {
      if (m_World.sequenceIndex < m_World.sequenceCount) {
        m_pSceneWorld->PlayOwnAction(m_World.sequence[m_World.sequenceIndex++]);
      } else {
        m_World.sequenceCount = 0;
        m_World.sequenceMarked = 0;
        m_World.animationRate = 1.0f;
      }
    }
  }
  // A focused text box or text area of the interface takes the bound keys.
  const CGUI_Widget* focus = m_pUIEvent->GetFocusWidget();
  const bool textFocused = focus && focus->IsVisible() && focus->IsEnabled() &&
                           (focus->GetKind() == GUI_KIND_TEXTBOX || focus->GetKind() == GUI_KIND_TEXTAREA);
  OwnMoveInput in;
  in.typing = m_bTextEntry || textFocused || !m_Front.inputReady || !m_bRendered || pageOpen ||
              m_Engine.Console().State() == kConsoleInput;
  // The arrows are always the character's; only the bound keys give way to typing. A key held
  // since the scene entry counts once it was released.
  bool down[std::size(kOwnMoveKeys)];
  for (size_t i = 0; i < std::size(kOwnMoveKeys); ++i) {
    const bool held = IsKeyDown(OwnMoveKey(i)) != 0;
    if (!held) m_World.heldThroughEntry &= ~(1u << i);
    down[i] = held && (m_World.heldThroughEntry & (1u << i)) == 0;
  }
  in.forward = down[0];
  in.back = down[1];
  in.left = down[2];
  in.right = down[3];
  in.arrowUp = down[4];
  in.arrowDown = down[5];
  in.arrowLeft = down[6];
  in.arrowRight = down[7];
  // A tap of the jump key between two frames counts as well as a held key. The own model takes no
  // input while it cross-fades two clips (its idle clips change now and then): a press then
  // waits for the fade's end, so that a tap is neither lost nor sent to the zone unjumped.
  const bool fading = m_pSceneWorld->OwnCrossFading();
  const bool jumpPressed = jumpTapped || m_World.jumpWaiting != 0;
  m_World.jumpWaiting = jumpPressed && fading ? 1 : 0;
  in.jump = jumpPressed && !fading;
  in.autoRun = m_Control.autoRun != 0;
  in.actionLock = actionLock;
  in.allowedSpeed = m_Data.m_Own.sheet.allowedMoveMode;
  in.currentSpeed = m_Data.m_Own.moveMode;
  in.pursuing = pursuing;
  const OwnMoveResult r = OwnMovement(in, m_World);
  m_World.moveFlags = r.flags;
  m_Front.ownSpeed = r.speedByte;
  if (m_World.sequenceMarked && (r.flags & 0x1Bu) != 0) {
    m_World.sequenceMarked = 0;
    m_World.sequenceCount = 0;
    m_World.animationRate = 1.0f;
  }
  if (r.standRequest) {
    m_World.standRequest = 1;
    if (IHXO_GameRequests* requests = Requests()) requests->SendAction(2);
  }
  if (r.endAutoRun) m_Control.autoRun = 0;
  if (r.endPursuit) EndOwnPursuit();
  MoveOwnThroughController(r.flags, seconds);
  WalkAwayFromPlaces(r.flags, m_World.ownTransform.GetRow(3));
  if (r.jump) {
    // The jump holds the own movement: no position update goes out until it ends. The model's
    // jump keeps the action lock from the next frame on.
    m_Front.ownMoveHold = 1;
    m_World.jumpHoldSeconds = kJumpSeconds;
    m_World.jumpKeySpent = 1;
    if (IHXO_GameRequests* requests = Requests()) requests->SendJump(r.flags);
  }
  // Sprinting forward: the trail (when shown) and the sprint's animation rate.
  if (r.speedByte == 3 && (r.flags & (kMove | kBackward)) == kMove) {
    if (!m_bSprintTrail && c.showMotionBlur) {
      m_bSprintTrail = 1;
      m_pSceneWorld->SetOwnTrail(1);
    }
    m_World.animationRate = m_World.sprintRate;
  } else {
    if (m_bSprintTrail) {
      m_bSprintTrail = 0;
      m_pSceneWorld->SetOwnTrail(0);
    }
    if (m_World.sequenceCount == 0) m_World.animationRate = 1.0f;
  }
  m_pSceneWorld->SetOwnAnimationRate(m_World.animationRate);
}

void CHXO_Game::ToggleRunMode() {
  IHXO_GameRequests* requests = Requests();
  uint8_t& current = m_Data.m_Own.moveMode;
  uint8_t& allowed = m_Data.m_Own.sheet.allowedMoveMode;
  uint8_t send = 0;
  if (current == 1) {
    // From walk with only walking allowed the speed stays; the request for running goes all the
    // same, and the zone answers it.
    send = 2;
    if (allowed > 1) current = 2;
  } else if (current == 3) {
    current = allowed = send = 2;
    SetOwnMoveSpeed(230.0f);
  } else if (current == 2) {
    current = send = 1;
  }
  if (send && requests) requests->SendMoveSpeed(send);
}

void CHXO_Game::ToggleAutoRun() {
  if (m_World.ownState == 1 || m_bZoneTransfer) return;
  m_Control.autoRun = m_Control.autoRun ? 0 : 1;
  if (m_Control.autoRun) EndOwnPursuit();
}

int32_t CHXO_Game::HudPercent(uint64_t current, uint64_t maximum) {
  if (maximum == 0) return 0;
  return static_cast<int32_t>(std::min<uint64_t>(current * 100 / maximum, 100));
}

void CHXO_Game::UpdateHudBars(int32_t animate) {
  if (!m_Services.ui) return;
  const OwnCharacterSheet& s = m_Data.m_Own.sheet;
  const int32_t values[3] = {HudPercent(s.hitPoints, s.maxHitPoints), HudPercent(s.chiPoints, s.maxChiPoints),
                             std::min<int32_t>(s.levelGauge, 100)};
  static const char16_t* const kFormats[3] = {u"HP: ", u"Chi: ", u"Exp: "};
  for (int i = 0; i < 3; ++i) {
    char16_t text[24];
    int32_t length = 0;
    for (const char16_t* c = kFormats[i]; *c != 0; ++c) text[length++] = *c;
    char digits[12];
    const int count = std::snprintf(digits, sizeof(digits), "%d", values[i]);
    for (int d = 0; d < count; ++d) text[length++] = static_cast<char16_t>(digits[d]);
    text[length++] = u'%';
    text[length] = 0;
    SetChangedText(static_cast<uint32_t>(60 + i), text, length);
    // The bar keeps the value shown; an animated step moves it one percent.
    const int32_t shown = m_Services.ui->GetProgressValue(56 + i);
    int32_t next = values[i];
    if (animate && shown >= 0 && shown != values[i]) next = shown < values[i] ? shown + 1 : shown - 1;
    m_Services.ui->SetProgressValue(56 + i, next);
  }
  UpdateLowHealthWarning(values[0], m_Services.clock ? m_Services.clock->Now() : platform::GetTickCount());
}
