// The configuration record of the data object: values of "HXConfig.ini", the icon map, the
// option flags of the player data and the per-character UI settings.
#pragma once

#include <cstdint>

// Indexes of GameConfig::keys, in member order.
enum KeyBinding : uint32_t {
  kKeyForward, kKeyBack, kKeyTurnLeft, kKeyTurnRight, kKeyJump, kKeyMLook, kKeyMView, kKeyGameMap,
  kKeyAttack, kKeyRunToggle, kKeyCharacterScreen, kKeyInventoryScreen, kKeySkillScreen, kKeyStance,
  kKeyPower, kKeyParty, kKeyBrotherhood, kKeyClan, kKeyQuestJournal, kKeySettings, kKeyScreenShot,
  kKeyUnused1, kKeyUnused9 = kKeyUnused1 + 8,
  kKeyTargetLastAttacker, kKeyTargetNearestPC, kKeyTargetNearestNPC, kKeyTargetNearestObject,
  kKeyTargetNearestFriendly, kKeyTargetNearestHostile, kKeyToggleIME, kKeyAutoRunToggle, kKeyFaceTarget,
  kKeyToggleSit, kKeyToggleCombatMode, kKeySlotGroup1, kKeyActivateSlot1 = kKeySlotGroup1 + 4,
  kKeyBindingCount = kKeyActivateSlot1 + 10,
};

struct GameConfig {
  static constexpr uint32_t kIconMapEntries = 64;
  static constexpr uint32_t kNameSize = 256;
  static constexpr uint32_t kWindowGroups = 19;
  static constexpr int32_t kNoPosition = static_cast<int32_t>(0xFEEDFACEu);

  // Bits 0x02, 0x04, 0x08 game options (0x02 also hides the tip of the day), 0x10 party list.
  uint32_t optionFlags = 0;
  int32_t keys[kKeyBindingCount] = {};  // virtual-key codes
  uint32_t language = 0;
  uint32_t netPriority = 3;
  uint32_t netTimeOut = 20000;
  uint32_t menuTimeOut = 60000;
  // Small and big window sizes: [0] for 800x600, [1] for 1024x768.
  int32_t smallWidth[2] = {800, 1024};
  int32_t smallHeight[2] = {600, 768};
  int32_t bigWidth[2] = {800, 1024};
  int32_t bigHeight[2] = {600, 768};
  // Entry n (1-64) at index n-1: the icon id of effect bit n.
  uint32_t iconMap[kIconMapEntries] = {};
  int32_t soundVolume = 0;
  int32_t musicVolume = 0;
  int32_t repeatMusic = 0;
  int32_t feedbackMode = 2;
  int32_t showVFX = 1;
  int32_t showMotionBlur = 1;
  int32_t debugRecvMessages = 0;
  int32_t debugSendMessages = 0;
  char itemTable[kNameSize] = "map.bin";
  char stringTable[kNameSize] = "string.bin";
  char motdTable[kNameSize] = "motd.bin";
  char tipTable[kNameSize] = "tip.bin";
  uint32_t lightWeatherCount = 250;
  uint32_t mediumWeatherCount = 500;
  uint32_t heavyWeatherCount = 700;
  uint8_t pcDetailValue = 2;
  uint8_t shadowDetailValue = 2;
  uint8_t environmentDetailValue = 2;
  int32_t gamma = 50;
  int32_t pcAnimDetail = 1;
  int32_t maxChar = 60;
  int32_t cutoffDistance = 4000;
  int32_t skyDetail = 0;
  int32_t waterDetail = 2;
  int32_t shadowDetail = 0;
  int32_t billboardDetail = 2;
  int32_t maxViewDistance = 30000;
  int32_t enableToolTip = 1;
  int32_t toolTipSpeed = 250;
  int32_t mouseSpeed = 10;
  int32_t cameraTurnSpeed = 2;  // 1 to 4
  char chatLogName[kNameSize] = "chat";
  char chatLogDir[kNameSize] = "";
  int32_t chatLogEnabled = 0;
  char messageLogName[kNameSize] = "message";
  char messageLogDir[kNameSize] = "";
  int32_t messageLogEnabled = 0;
  char iconMapFile[kNameSize] = "iconmap.dat";
  // The account name the log-in form's "Remember the account" keeps ([Login] Account); empty
  // when none is kept. Never a password.
  char keptAccount[21] = "";
  int32_t reticleRunTime = 0;
  int32_t scaleRecticle = 0;
  int32_t recticleSize = 0;
  int32_t indicatorPosition = 0;
  int32_t indicatorAlignment = 0;
  int32_t indicatorLength = 0;
  int32_t console = 0;
  int32_t autoFaceTarget = 1;
  int32_t chatFiltering = 1;
  int32_t movedDataFiles = 0;
  char selectionRecticleTexture[kNameSize] = "arrow.dds";
  char healthBarIndicatorTexture[kNameSize] = "indicator.dds";
  float minRecticleSize = 25.0f;
  int32_t fontSize = 12;
  // Per-character UI settings (player UI file).
  int32_t cameraMode = 1;
  int32_t windowOpen[5] = {1, 1, 1, 1, 1};  // system messages, chat, hot bar, window 0, radar
  int32_t interfaceSwitch[2] = {1, 1};
  int32_t interfaceValue = 0;
  float radarScale = 0.125f;
  float cameraValues[4] = {0.5f, 0.22268f, 350.0f, 350.0f};
  // Window positions: per group {x, y} of the 800 layout, then {x, y} of the 1024 layout.
  int32_t windowPos[kWindowGroups][2][2] = {};
  uint32_t layoutExtra[2] = {};
  // UI definition: window offsets, UI projects per width [800, 1024], and per language
  // (Eng, TradCh, SimpCh, Malay) the menu and game texture lists per width.
  int32_t windowOffset[2] = {};
  char uiMenu[2][kNameSize] = {"uimenu800.prj", "uimenu1024.prj"};
  char uiGame[2][kNameSize] = {"uigame800.prj", "uigame1024.prj"};
  char menuTex[4][2][kNameSize] = {};
  char gameTex[4][2][kNameSize] = {};
  int32_t inputMethod = 2;
  int32_t inputVariant = 1;
  // Phonetic input tables and values: Trad then Simp for ChanJie, ChinYi, PingYin.
  char inputTables[6][kNameSize] = {"cjtrad.bin", "cjsimp.bin", "cjtrad.bin", "cjsimp.bin", "pytrad.bin", "pysimp.bin"};
  int32_t inputValues[6] = {0, 0, 2, 2, 0, 0};
};
