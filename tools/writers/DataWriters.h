// Writers of the engine's binary data files from readable records: one record type and one
// Write function per format. Used by the tests (through tests/common) and by the hxdata
// program that turns a text description into a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hx::data {

// ---- Event track sets (the record inside skeleton and effect files) ------------------------

struct EventKeyRecord {
  uint32_t id = 0;
  uint32_t params[2] = {};
  uint32_t target = 0;  // written as given; readers never take it as a pointer
  float time = 0.0f;
};
using EventTrackRecord = std::vector<EventKeyRecord>;
// u32 track count, then per track u32 key count and 20-byte keys.
std::vector<uint8_t> WriteEventTrackSet(const std::vector<EventTrackRecord>& tracks);

// ---- Model files (".brm") -----------------------------------------------------------------

struct BrmVertex {
  float position[3] = {};
  float normal[3] = {0.0f, 1.0f, 0.0f};
  uint32_t colour = 0xFFFFFFFF;
  float uv0[2] = {};
  float uv1[2] = {};
};

struct BrmInfluence {
  uint8_t bones[4] = {};
  float weights[4] = {};
};

struct BrmMesh {
  std::string name;
  float centre[3] = {};
  float half[3] = {1.0f, 1.0f, 1.0f};
  std::vector<BrmVertex> vertices;
  std::vector<uint32_t> indices;  // three per face
  // Skinned meshes: palette (local bone -> skeleton bone) and one influence per vertex.
  std::vector<uint8_t> palette;
  std::vector<BrmInfluence> influences;
  // Written in place of the palette size when set (version 102 files keep only the word).
  std::optional<uint32_t> paletteWord;
  int32_t material = 0;
};

struct BrmMaterialRecord {
  uint32_t stageShader = 0;
  uint32_t ambient = 0xFFFFFFFF;
  uint32_t diffuse = 0xFFFFFFFF;
  uint32_t specular = 0;
  uint32_t emissive = 0;
  float power = 0.0f;
  std::vector<std::string> textures;
  // Null: the record (and the chunk) ends after the texture names.
  std::optional<std::string> userShader = std::string();
};

// One material: its record in each material set, set 0 first.
struct BrmMaterial {
  std::vector<BrmMaterialRecord> sets;
};

struct BrmBox {
  float frame[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float half[3] = {1.0f, 1.0f, 1.0f};
  int32_t bone = -1;
};

struct BrmSlot {
  uint32_t slot = 0;
  uint32_t bone = 0;
  float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct BrmLevel {
  std::vector<uint16_t> indices;
  std::vector<uint16_t> vertices;
};

struct BrmChunk {
  uint32_t type = 0;
  std::vector<uint8_t> body;
};

struct BrmModel {
  uint32_t version = 105;
  uint32_t modelId = 1;
  // Header counts; unset: the meshes and materials given.
  std::optional<uint32_t> meshCount;
  std::optional<uint16_t> materialCount;
  uint16_t setCount = 1;
  std::vector<BrmMesh> meshes;
  std::vector<BrmMaterial> materials;
  std::vector<BrmBox> boxes;  // a box chunk when not empty
  bool shortBoxes = false;    // 148-byte records without the bone
  std::vector<std::vector<BrmSlot>> slotChunks;
  // Level-of-detail chunk when levels is not empty: levels[mesh][level - 1].
  std::vector<std::vector<BrmLevel>> levels;
  bool levelsFirst = false;  // the level chunk ahead of the meshes
  std::vector<BrmChunk> extraChunks;
};

std::vector<uint8_t> WriteBrm(const BrmModel& model);
// The body of one box chunk or slot chunk (for hand-made chunks).
std::vector<uint8_t> WriteBrmBoxes(const std::vector<BrmBox>& boxes, bool shortRecords);
std::vector<uint8_t> WriteBrmSlots(const std::vector<BrmSlot>& slots);

// ---- Skeleton-and-clip files ("BRGA") and part lists ("BRAL") ------------------------------

struct BrgaBone {
  std::string name;
  std::optional<uint32_t> index;  // unset: the bone's position
  int32_t parent = -1;
  float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float position[3] = {};
};

struct BrgaClip {
  std::string name;
  uint32_t frameCount = 1;
  uint32_t frameTime = 33;
  uint32_t hasScale = 0;
};

// One bone's block for one clip. Positions: frameCount keys, or (version 103, positionKeys
// false) one constant. Rotations: frameCount quaternions x, y, z, w. Scales with hasScale.
struct BrgaBlock {
  float weight = 1.0f;
  bool positionKeys = true;
  std::vector<float> positions;
  std::vector<float> rotations;
  std::vector<float> scales;
};

struct BrgaFile {
  uint32_t version = 103;
  std::optional<uint32_t> boneCount;
  std::optional<uint32_t> clipCount;
  std::vector<BrgaBone> bones;
  std::vector<BrgaClip> clips;
  std::vector<std::vector<BrgaBlock>> blocks;  // blocks[bone][clip]
  std::optional<std::vector<EventTrackRecord>> events;
  std::vector<BrmChunk> extraChunks;  // written between chunk 0 and chunk 3
};

std::vector<uint8_t> WriteBrga(const BrgaFile& file);
// A file of the given bones and clips whose every block is filled by `fill` (bone, clip).
BrgaFile MakeBrga(const std::vector<BrgaBone>& bones, const std::vector<BrgaClip>& clips,
                  BrgaBlock (*fill)(uint32_t bone, uint32_t clip, const BrgaClip& header));
// A constant block: position (x, y, z) and the identity rotation for every frame.
BrgaBlock ConstantBlock(const BrgaClip& clip, float x, float y, float z);

struct BralFile {
  uint32_t version = 100;
  std::optional<uint32_t> partCount;
  std::vector<std::string> parts;
};
std::vector<uint8_t> WriteBral(const BralFile& file);
// The name of part `number` of a list: the list name without its extension, the number and
// the extension ("%s%u.%s").
std::string PartFileName(const std::string& listName, uint32_t number, const std::string& extension);

// ---- Setup files ("BRAD") -----------------------------------------------------------------

struct BradFile {
  uint32_t version = 100;
  uint32_t boneCount = 0;
  uint32_t clipCount = 0;
  std::vector<float> positions;  // chunk 0 when not empty: three per bone
  std::vector<float> binds;      // chunk 1 when not empty: sixteen per bone
  std::vector<float> boxes;      // chunk 2 when not empty: six per clip
  std::vector<BrmChunk> extraChunks;
};
std::vector<uint8_t> WriteBrad(const BradFile& file);

// ---- Path files ("BRGP") -----------------------------------------------------------------

struct BrgpTrack {
  std::string name;
  uint32_t frameCount = 1;
  uint32_t frameTime = 100;
  uint32_t hasScale = 0;  // written in version 101 only
  std::vector<float> positions;  // frameCount x 3
  std::vector<float> rotations;  // frameCount x 4
  std::vector<float> scales;     // frameCount x 3 with hasScale
};

struct BrgpFile {
  uint32_t version = 101;
  std::optional<uint32_t> trackCount;
  std::vector<BrgpTrack> tracks;
};
std::vector<uint8_t> WriteBrgp(const BrgpFile& file);


// ---- UI project files, picture lists and font lists ------------------------------------------

struct UiTextFields {
  uint32_t editable = 0;
  float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  uint32_t caretColour = 0xffffffff;
  uint32_t highlightColour = 0xffffffff;
  uint32_t textColour = 0xffffffff;
  int32_t leftMargin = 1;
  int32_t charGap = 0;
  int32_t lineGap = 1;
  uint32_t password = 0;
  int32_t charLimit = -1;
  int32_t maxLines = 1;
  int32_t hoverMode = 2;
  uint32_t flags = 0;
  uint32_t centred = 0;
};

struct UiHeader {
  float corners[4][3] = {};  // top-left, top-right, bottom-left, bottom-right
  std::string name;
  uint32_t anchors = 0;
  int32_t id = 0;
  uint32_t colour = 0xffffffff;
  uint32_t enabled = 1;
  uint32_t group = 0;
  uint32_t picture = 0;
  int32_t source = -1;  // 0 list 1, 2 list 2, 3 texture space
  uint32_t visible = 1;
  // Corners of the rectangle (x0, y0) to (x1, y1).
  void Rect(float x0, float y0, float x1, float y1);
};

// One record: a widget (tag 0-8, 10-13) with the fields its tag reads, or a bare tag
// (100 open, 101 close, any other skipped).
struct UiRecord {
  uint32_t tag = 0;
  UiHeader header;
  float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};   // panel, button normal, progress bars, window
  float uv2[8] = {0, 0, 1, 0, 1, 1, 0, 1};  // pressed/checked, progress fill, window caption
  uint32_t fillColour = 0xffffffff;
  uint32_t fillPicture = 0;
  int32_t fillSource = -1;
  UiTextFields text;
  UiHeader textHeader;  // text area: the text part
  uint32_t scrollBar = 0;
  uint32_t outlineColour = 0xffffffff;
  int32_t layers = 0;
  int32_t captionSpace = -1;
  static UiRecord Tag(uint32_t tag) {
    UiRecord r;
    r.tag = tag;
    return r;
  }
};

struct UiStyle {
  uint32_t colour = 0xffffffff;
  float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  uint32_t picture = 0;
};

struct UiProject {
  uint32_t format = 5;
  uint32_t version = 1;
  std::vector<std::string> list1;
  std::vector<std::string> list2;
  UiStyle styles[20];
  std::vector<UiRecord> records;
};
std::vector<uint8_t> WriteUiProject(const UiProject& project);
// "%d\n" count then one name a line.
std::string WritePictureList(const std::vector<std::string>& names);
struct UiFontEntry {
  uint32_t id = 0;
  std::string name;
};
// "id length name\n" per entry ("id 0\n" for an empty name).
std::string WriteFontList(const std::vector<UiFontEntry>& entries);

}  // namespace hx::data
