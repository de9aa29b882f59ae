// Writers of a character's text lists (action list, anim list) from readable records, and a
// small character kit: a skinned body with an attachment slot, a skeleton with idle, walk,
// walk-backward, run, run-backward, turn-left, turn-right and jump clips, its setup and both lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hx::data {

struct ActionRecord {
  std::vector<int32_t> clips;
  int32_t blend = 0;
  int32_t effect = 0;
};

struct ActionListFile {
  std::optional<int32_t> vfx;
  std::vector<std::vector<ActionRecord>> modes;
  std::string lineEnd = "\r\n";  // "\n" writes an LF-only file
};
std::string WriteActionList(const ActionListFile& file);

struct AnimListEntry {
  int32_t clip = 0;
  float movement[3] = {};
};
std::string WriteAnimList(const std::vector<AnimListEntry>& entries, const std::string& lineEnd = "\r\n");

// The kit's files, by name, and the names the loaders take.
struct CharacterKit {
  static constexpr const char* kModel = "kit_body.brm";
  static constexpr const char* kSkeleton = "kit_body.bra";
  static constexpr const char* kSetup = "kit_body.bxd";
  static constexpr const char* kActionList = "kit_action.txt";
  static constexpr const char* kAnimList = "kit_anim.txt";
  static constexpr const char* kWeapon = "kit_weapon.brm";
  static constexpr const char* kHead = "kit_head.brm";  // skinned to the root, y 2 to 2.5
  static constexpr const char* kHair = "kit_hair.brm";  // skinned to the root, y 2.5 to 2.75
  // Clips of the skeleton.
  // One clip per movement action: the game writes each its own speed (walking backward moves
  // back). Turning in place has clips without movement. The jump is the last clip.
  static constexpr int32_t kIdleClip = 0;
  static constexpr int32_t kWalkClip = 1;
  static constexpr int32_t kWalkBackClip = 2;
  static constexpr int32_t kRunClip = 3;
  static constexpr int32_t kRunBackClip = 4;
  static constexpr int32_t kTurnLeftClip = 5;
  static constexpr int32_t kTurnRightClip = 6;
  static constexpr int32_t kJumpClip = 7;
  static constexpr int32_t kClipCount = 8;
  // With the rest modes: the seated clip (the body lowered) and the dead clip (lying on its side).
  static constexpr int32_t kSeatedClip = 8;
  static constexpr int32_t kDeadClip = 9;
  // With the rest modes: the wave (the body sways side to side and back upright), the bow (the
  // body leans forward and back upright), the greeting (the body turns to one side and the other
  // and faces ahead again) and the laugh (the body bobs up and down).
  static constexpr int32_t kWaveClip = 10;
  static constexpr int32_t kBowClip = 11;
  static constexpr int32_t kGreetClip = 12;
  static constexpr int32_t kLaughClip = 13;
  // With the rest modes: the fighting stance's idle, the body crouched and turned side on, the
  // hand raised.
  static constexpr int32_t kGuardClip = 14;
  static constexpr int32_t kRestClipCount = 15;
  // With the rest modes, the stance modes' actions a non-player character falls with and rests
  // with: they play the dead and the seated clip.
  static constexpr int32_t kNpcDeadAction = 23;
  static constexpr int32_t kNpcSeatedAction = 25;
  // With the rest modes, the emotes' actions (the emote's number and 25), from the wave's to the
  // last emote's: each plays the wave, the bow, the greeting or the laugh clip.
  static constexpr int32_t kWaveAction = 26;
  static constexpr int32_t kGreetAction = 28;
  static constexpr int32_t kLaughAction = 30;
  static constexpr int32_t kLastEmoteAction = 48;
  // The clip an emote's action plays: the greeting's and the laugh's own, the bow for the salute,
  // pleas and nods, else the wave.
  static int32_t EmoteClip(int32_t action);
  // The body: a quad 1 wide and 2 high standing on the origin in the z = 0 plane, facing -z
  // (the character's back: characters face +z), skinned to the root bone; slot 0 sits on the
  // hand bone at (0.5, 1, 0). The weapon: a quad 0.25 wide from the slot upwards, 0.5 high.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};
// The kit's single mode of actions 0 to 20: 3 walk, 4 walk backward, 5 run, 6 run backward,
// 7 turn left and 8 turn right play their own clips, 9 to 17 the jump clip, the others the idle
// clip. `restModes` gives the mode actions up to 48 (23 the dead clip, 25 the seated clip, the
// emotes' 26 to 48 their wave or bow clip, the others from 21 the idle clip), repeats it as the
// fighting stance's mode 1 with the guard clip where the first mode plays the idle clip, and appends the seated mode and the dead mode, the last two, whose
// actions all play the seated or the dead clip.
ActionListFile MakeKitActionList(bool restModes = false);
// `colour` is the vertex colour of body and weapon (the weapon gets its inverse's RGB);
// `texture` names a texture for the body material when not empty, `headTexture` one for the
// head and hair; each picture holds the front in its left half and the back in its right half.
// `scale` multiplies every length of the meshes, bones and boxes. `twoSided` gives each quad a
// twin facing +z, the way characters face, so that the kit also shows its front to a camera in
// front of it with back faces culled (otherwise only its back, from behind).
// `weaponTexture` names one for the weapon when not empty. `restModes` adds the seated, dead, wave
// and bow clips, and the fighting stance's, seated and dead modes after the first mode.
// `bodyDepth` (kit units) makes the body a box that deep, centred on z = 0 (see KitPart::depth).
CharacterKit MakeCharacterKit(uint32_t colour = 0xFFFF0000, const std::string& texture = "", float scale = 1.0f,
                              const std::string& headTexture = "", bool twoSided = false, const std::string& weaponTexture = "",
                              bool restModes = false, float bodyDepth = 0.0f);

// A one-quad part of a player character, skinned to the root bone: from (x0, y0) `width` by
// `height` at depth `z`, in kit units, its back a quad facing -z (the right half of each picture)
// and with `twoSided` its front facing +z (the left half). One material set per texture, set 0
// first; without textures one set that names none. `handSlot` adds the body's attachment slot 0
// on the hand bone.
struct KitPart {
  std::string name;
  float x0 = 0.0f, y0 = 0.0f, width = 1.0f, height = 1.0f, z = 0.0f;
  uint32_t colour = 0xFFFFFFFF;
  std::vector<std::string> textures;
  bool handSlot = false;
  // Above 0: a box this deep centred on `z`, back and front half of it apart, its four sides
  // coloured from the front picture's edges (a one-sided part gains the front too).
  float depth = 0.0f;
};
std::vector<uint8_t> WriteKitPart(const KitPart& part, float scale, bool twoSided);

// A mini data set over the kit: "PCList.txt" with one PC type (MALE: hair "NOHAIR", two heads,
// two bodies with their setups), "NPCList.txt" with two NPC types (type 1 carries weapon
// item 1), "NPCItemL.txt", and every file they name. The textures are named, not written.
std::vector<std::pair<std::string, std::vector<uint8_t>>> MakeCharacterDataSet(float scale = 1.0f,
                                                                              const std::string& bodyTexture = "",
                                                                              const std::string& headTexture = "",
                                                                              bool twoSided = false, bool restModes = false);

}  // namespace hx::data
