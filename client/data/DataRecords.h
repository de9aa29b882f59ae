// Records of the client data object: entities, names, combat texts, effect icons, list-window
// entries, scene and map data, and the configuration fields the game core reads.
#pragma once

#include <cstddef>
#include <cstdint>

class ObjectHandle;
class CHXO_MotionQueue;

constexpr uint32_t kNameUnits = 20;  // UTF-16 units of every entity and chat name

// The fields character and object records share (objects have nothing more).
struct EntityRecord {
  uint32_t id;
  uint32_t model;
  uint32_t label;
  uint32_t flags;     // status flags the server sets (bit 0x8000 a flag carrier)
  float x, y, z, facing;
  char16_t name[kNameUnits];
  int32_t nameLength;
  int32_t nameTag;      // -1 none
  uint8_t loadState;    // 1 player character, 2 NPC, 3 pending object, 4 special object, 5 spawn marker
  uint8_t kind;         // 0 character, 1 object
  ObjectHandle* handle;
  uint32_t lastUnknownRequest;  // tick of the last unknown-entity request, 0 never
  uint32_t lastUpdate;          // tick of the last movement message
};
using ObjectRecord = EntityRecord;

constexpr uint8_t kEntityKindCharacter = 0;
constexpr uint8_t kEntityKindObject = 1;

struct AnimationQueue {
  uint32_t count;
  uint32_t ids[5];
  uint32_t position;
  float factor;
};

struct CharacterRecord : EntityRecord {
  uint8_t pose;      // 0 normal, 1 dead, 2 resting
  uint8_t relation;
  uint32_t effectSlots[10];
  uint32_t flagType;
  uint32_t guildId;
  uint32_t modelGroup;
  uint32_t actionBusy[2];
  uint32_t movementFreeze;
  uint32_t removalPending;
  uint32_t removalStart;  // tick the fade-out starts
  uint32_t motionBlur;
  int32_t nameTag2;         // -1 none
  uint16_t healthPercent;   // starts at 100
  CHXO_MotionQueue* motionQueue;
  AnimationQueue animations;
  uint32_t clanStringId;  // 55000 + clan number, 0 none
  // Model state the game keeps (actionBusy[0] acting, actionBusy[1] hit; both last until the
  // model has played its action out).
  uint32_t stateSequence;  // of the last applied state change, 0 none
  uint32_t stance;
  uint32_t weapon;       // the stored drawn weapon
  uint32_t pendingWeaponChange;  // an emote put the weapon away; it returns after the emote
  uint32_t pendingJump;
};

struct NameEntry {
  uint32_t id;
  uint32_t kind;    // 0 guild, 1 character
  uint32_t length;  // units, at most 20
  char16_t text[kNameUnits];
};

struct EntityNameSlot {
  uint32_t id;
  uint32_t lastUse;  // tick
  uint32_t used;
  char16_t text[kNameUnits];
  uint32_t length;
};

// A floating combat text above an entity.
struct CombatText {
  static constexpr size_t kTextSize = 20;
  EntityRecord* entity;  // null: none
  uint32_t start;        // tick
  uint32_t end;          // tick
  char text[kTextSize];  // 8-bit; written only through SetText
  int32_t xOffset;  // pixels: half the text's width to the left centres it
  int32_t yOffset;
  uint8_t kind;     // the blow's kind; 3 is drawn in the lighter colour
  // Bounded copy: a longer text (the miss and avoid texts may be long) is cut.
  void SetText(const char* source);
};

struct EffectIcon {
  uint32_t icon;
  uint32_t count;
  uint32_t value;
};

struct ListWindowEntry {
  static constexpr uint32_t kTextUnits = 256;
  static constexpr uint8_t kFlagAppend = 0x08;
  static constexpr uint8_t kFlagUniqueKey = 0x20;
  static constexpr uint8_t kFlagNamePending = 0x80;
  uint32_t id;
  uint32_t sortKey;
  char16_t text[3][kTextUnits];
  uint32_t length[3];
  uint32_t values[3];  // the texts' colours (0 white)
  // Row flags: 0x01 no row number, 0x02 a white blank after each text, 0x04 bold, 0x10 an empty
  // line after, 0x40 always shown when paging locally, 0x80 hidden (its name is pending).
  uint8_t flags;
};

struct HotBarSlot {
  uint32_t objectId;
  uint8_t count;
  uint8_t kindFlags;  // 0x20, 0x40, 0x80 kept in the player data; 0x08, 0x10 the interface's
};

// Scene map record (one per scene key of the scene-map file).
struct SceneRecord {
  static constexpr size_t kNameSize = 260;
  uint32_t sceneId;
  uint32_t musicId;
  uint32_t zone;  // 1-based
  char name[kNameSize];
};

// Radar map of a scene (ids 1 to 512).
struct MapRecord {
  uint32_t present;
  char mapName[256];
  float corners[12];  // (MinX,0,MinY) (MinX,0,MaxY) (MaxX,0,MaxY) (MaxX,0,MinY)
  uint32_t nameId;
};

struct ClanLogo {
  uint32_t clanId;
  uint32_t logoId;
};

// The three interface values the player-data file keeps for the game.
struct PlayerDataRecord {
  int32_t hotBarGroup;  // 0 to 4
  int32_t chatChannel;  // 0 to 5
  int32_t chatTab;      // 0 to 5
};

// The last message of the day.
struct MotdRecord {
  static constexpr uint32_t kMaxLines = 10;
  static constexpr uint32_t kLineUnits = 250;
  uint32_t version;
  uint8_t value;
  uint8_t lineCount;
  char16_t lines[kMaxLines][kLineUnits];
  uint32_t lengths[kMaxLines];
};

struct Landmark {
  float x, z, radius;
  uint32_t stringId;
};

// Landmarks of the current scene.
struct LandmarkRecord {
  static constexpr uint32_t kMax = 64;
  uint32_t present;
  uint32_t sceneId;
  Landmark marks[kMax];
};

// Character-window data of one character type: default looks and the selection cameras.
struct CharTypeData {
  int32_t defaults[6] = {0, 0, 1, 0, 0, 0};  // head, body, hair model; head, body, hair texture
  // [width 800, 1024][CameraPos, CameraPosZoom, TargetPos, TargetPosZoom][x, y, z]
  float camera[2][4][3] = {{{-55, 50, 250}, {-15, 80, 75}, {-55, 50, 0}, {-15, 80, 0}},
                           {{-55, 50, 300}, {-15, 80, 90}, {-55, 50, 0}, {-15, 80, 0}}};
};

struct LoadingImage {
  int32_t displayType;
  int32_t rect[4];  // left, top, right, bottom
  char texture[256];
};

struct LoadingScreenData {
  static constexpr int32_t kMaxImages = 10;
  int32_t imageCount;
  int32_t displayType;
  int32_t barRect[4];  // left, top, right, bottom
  char mask[256];
  char bar[256];
  char shadow[256];
  LoadingImage images[kMaxImages];
};

struct CharModelSlot {
  int32_t listId;
  int32_t modelId;
  float distance;
};

struct CharCreationData {
  float position[3] = {0, 50, 250};
  float target[3] = {0, 50, 0};
  float face[3] = {0, 50, 250};
  float minX = -125, maxX = 125;
  int32_t positionType = 0;
  float direction[3] = {0, 1, 0};  // up vector of the creation camera
  CharModelSlot slots[16] = {};
};
