// Front-end state of the game object: world list, character list, the zone entry of the last
// OK to play, the character-screen background and the loading-progress reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "client/seams/FrontEndServices.h"
#include "client/seams/Screens.h"

// Messages of the character exchange with the world server.
enum : uint16_t {
  MSG_SELECT_CHAR = 0x2030,
  MSG_DELETE_CHAR = 0x2031,
  MSG_CREATE_CHAR = 0x2032,
  MSG_NEW_CHAR_DATA = 0x2033,
  MSG_REQ_NEW_CHAR_DATA = 0x2034,
  MSG_TEMPLATE_DATA = 0x2035,
  MSG_REQ_CHAR_LIST = 0x2039,
  MSG_CHAR_LIST = 0x203A,
  MSG_CHAR_GEN_OK = 0x203B,
  MSG_CHAR_GEN_FAIL = 0x203C,
  MSG_NET_COMMS_FAILED_ID = 0xA00E,
  MSG_POSITION_UPDATE = 0xC003,
};

constexpr size_t kCharListSize = 296;
constexpr size_t kSceneEntrySize = 28;
constexpr uint32_t kNoScene = 0xFEEDFACEu;

struct WorldSlot {
  char address[256];
  char16_t name[256];
  int32_t nameLength;
  uint16_t status;
};

struct CharSlot {
  char16_t name[20];
  int32_t nameLength;
  uint16_t infoLevel;
  uint16_t infoValue;
  uint16_t infoText;
  uint32_t appearance;
  uint32_t pose;
  uint32_t weapons;  // low half slot 9, high half slot 10
  uint32_t equipment[10];
};

// The payload of MSG_NET_ZONE_OK as read.
struct SceneEntry {
  uint32_t sceneId;
  uint32_t characterId;
  uint32_t modelId;
  float x, y, z, facing;
};

struct FrontEndState {
  static constexpr int32_t kMaxWorlds = 40;
  static constexpr int32_t kMaxSlots = 8;
  static constexpr int32_t kServerSlots = 3;

  WorldSlot worlds[kMaxWorlds] = {};
  int32_t selectedWorld = 0;
  int32_t firstWorld = 0;
  int32_t worldCount = 0;

  CharSlot slots[kMaxSlots] = {};
  int32_t selectedSlot = 0;
  int32_t newCharRow = -1;
  int32_t rowCount = 0;
  int32_t charCount = 0;
  // A character just made: the slot it was made in and the text of the server's answer, kept
  // until the character list that follows selects it and shows the answer again (-1 and 0: none).
  int32_t createdSlot = -1;
  uint32_t createdText = 0;

  uint32_t retryCount = 0;
  int32_t inputReady = 1;
  uint32_t sceneId = kNoScene;
  SceneEntry sceneEntry = {};

  // The character-screen background ("Eexui07.dds") exists.
  bool charBackground = false;
  std::unique_ptr<IHXO_PreviewModel> selectionPreview;
  uint32_t selectionAppearance = 0;
  int32_t cameraZoomed = 0;
  float viewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // Position updates: the own motion's speed byte and hold flag (set by the movement
  // handlers and the own-character update), the last sent place.
  uint8_t ownSpeed = 0;
  int32_t ownMoveHold = 0;
  float lastSent[3] = {};
  uint32_t stillCalls = 0;
  // Once down, a disconnection is reported every poll: only the first is shown in the world.
  bool worldLeaving = false;
};

// Process-wide loading-progress report state.
struct LoadProgressState {
  uint32_t lastTick = 0;
  int32_t lastStep = 0;
};
