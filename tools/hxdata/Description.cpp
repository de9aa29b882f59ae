// The description parser: one keyword per line, numbers and names after it.
#include "tools/hxdata/Description.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/writers/CharacterWriters.h"
#include "tools/writers/DataWriters.h"
#include "tools/writers/EffectWriter.h"
#include "tools/writers/TerrainWriters.h"
#include "tools/writers/WorldWriters.h"

namespace hx::data {

namespace {

// Reads one description line word by word, left to right. Each call consumes what it read, even
// when the word turns out not to be a number, so a failed read can't be retried with another type.
class Line {
 public:
  explicit Line(const std::string& text) : m_Stream(text) {}
  // Words are split at whitespace, so a name can't contain a space, and the '\r' of a CRLF text is
  // dropped like a blank. At the end of the line the result is false and an already filled string
  // keeps its value.
  bool Word(std::string* out) { return static_cast<bool>(m_Stream >> *out); }
  bool Float(float* out) {
    std::string word;
    if (!Word(&word)) return false;
    char* end = nullptr;
    *out = std::strtof(word.c_str(), &end);
    // The conversion must have used up the whole word, so "1.5" passes and "1.5x" fails. A word
    // from the stream has at least one character, so there is no empty case here.
    return *end == '\0';
  }
  // Base 0 lets the prefix pick the base: 16 and 0x10 both give sixteen, but a leading zero means
  // octal, so 010 gives eight. A minus sign wraps, so -1 becomes 0xFFFFFFFF, which the casts to
  // int32_t elsewhere turn back into -1.
  bool Unsigned(uint32_t* out) {
    std::string word;
    if (!Word(&word)) return false;
    char* end = nullptr;
    *out = static_cast<uint32_t>(std::strtoul(word.c_str(), &end, 0));
    return *end == '\0';
  }
  // Stops at the first bad or missing number; the elements before it have been overwritten by
  // then.
  bool Floats(float* out, int count) {
    for (int i = 0; i < count; ++i)
      if (!Float(&out[i])) return false;
    return true;
  }
  // Consumes a word if one is left, so it belongs after the last read of a line.
  bool AtEnd() {
    std::string rest;
    return !(m_Stream >> rest);
  }

 private:
  std::istringstream m_Stream;
};

// Chosen once by the header line. The value then picks both the method that parses the remaining
// lines and the writer that turns the result into bytes.
enum class Kind {
  None, Model, Events, Skeleton, PartList, Effect, Scene, FogList, Usage, Terrain, Shadow, Layer, ActionList, AnimList
};

// A change to the generated clip blocks: one key, or a turn over the whole clip.
struct KeyEdit {
  // Bone and clip are indices into the skeleton's lists, checked when the line is parsed, so
  // FinishSkeleton can use them directly.
  uint32_t bone = 0;
  uint32_t clip = 0;
  bool turn = false;
  // Used by single keys only; a turn covers each frame of its clip.
  uint32_t frame = 0;
  // Used by turns only: 0, 1 or 2 for x, y or z, which is also the index of the quaternion
  // component that gets the sine.
  int axis = 0;
  float values[7] = {};  // key: position then quaternion; turn: degrees in values[0]
};

// Collects the parsed data for one output. There are fields for every kind, but a description
// fills just those of its own. Most line methods append to a list or change its last entry, so the
// order of lines matters: a parent line such as "mesh" or "element" comes before the lines that
// describe it.
struct Builder {
  Kind kind = Kind::None;
  BrmModel model;
  std::vector<EventTrackRecord> tracks;
  BrgaFile skeleton;
  // Kept apart from the skeleton because the blocks they change can't be built until all bones and
  // clips are known.
  std::vector<KeyEdit> edits;
  BralFile list;
  BrfxFile effect;

  bool EffectLine(const std::string& keyword, Line& line) {
    static const char* const kKinds[] = {"model", "animmodel", "sprite", "emitter", "trail", "facing"};
    if (keyword == "element") {
      std::string kindWord;
      if (!line.Word(&kindWord)) return false;
      // The element kind is the word's position in the table plus one: "model" is 1, "sprite" is
      // 3, "facing" is 6. Reordering the table would change the written kinds and the key layouts
      // chosen further down.
      for (uint32_t k = 0; k < 6; ++k) {
        if (kindWord != kKinds[k]) continue;
        BrfxElement element;
        element.kind = k + 1;
        effect.elements.push_back(element);
        return line.AtEnd();
      }
      return false;
    }
    if (keyword == "track") {
      // The track list is created by the first "track" line, so an effect without one keeps it
      // unset, which differs from having an empty list.
      if (!effect.events) effect.events.emplace();
      effect.events->emplace_back();
      return line.AtEnd();
    }
    if (keyword == "event") {
      if (!effect.events || effect.events->empty()) return false;
      EventKeyRecord key;
      // The comma expression runs only if all four reads succeeded, so a half-read key is never
      // stored. The same pattern is used for other records below.
      return line.Float(&key.time) && line.Unsigned(&key.id) && line.Unsigned(&key.params[0]) &&
             line.Unsigned(&key.params[1]) && (effect.events->back().push_back(key), true);
    }
    // From here on each keyword changes the latest element, so an "element" line has to come
    // first. Tracks and events belong to the whole effect and are handled above this check.
    if (effect.elements.empty()) return false;
    BrfxElement& e = effect.elements.back();
    uint32_t u = 0;
    if (keyword == "name") return line.Word(&e.name) && line.AtEnd();
    if (keyword == "attach") {
      float index = 0.0f;
      if (!line.Unsigned(&u) || !line.Float(&index)) return false;
      e.attachMode = static_cast<int32_t>(u);
      // Read as a float and cut toward zero, so both 2 and 2.0 give index 2.
      e.attachIndex = static_cast<int32_t>(index);
      // The bone name is optional, so the result of this read is ignored.
      line.Word(&e.bone);
      return true;
    }
    // Sets just the translation, elements 12 to 14, and leaves the rest of the matrix. An "at"
    // after a "matrix" line moves it; a "matrix" after an "at" line replaces the position as well.
    if (keyword == "at") return line.Floats(&e.matrix[12], 3);
    if (keyword == "matrix") return line.Floats(e.matrix, 16);
    // The second name is optional here and for "texture": the comma drops the result of that read
    // and yields true.
    if (keyword == "model") return line.Word(&e.model) && (line.Word(&e.skeleton), true);
    if (keyword == "path") return line.Word(&e.path) && line.Float(&e.pathTimeOffset);
    if (keyword == "texture") return line.Word(&e.texture) && (line.Word(&e.shader), true);
    if (keyword == "sheet") return line.Unsigned(&e.stage) && line.Unsigned(&e.frameCount) && line.Unsigned(&e.frameSize);
    if (keyword == "sprite") return line.Float(&e.frameRate) && line.Float(&e.size) && line.Unsigned(&e.startFrame);
    if (keyword == "clipoffset") return line.Float(&e.clipTimeOffset);
    if (keyword == "trail")
      return line.Unsigned(&e.textureHalf) && line.Unsigned(&e.capacity) && line.Float(&e.halfWidth) &&
             line.Float(&e.sampleInterval);
    if (keyword == "facing") return line.Float(&e.size) && line.Unsigned(&e.frameShown) && line.Float(&e.facingThreshold);
    if (keyword == "emit") {
      BrfxEmitterParams& p = e.params;
      // The order of this table is the order of the numbers on the line. A full "emit" line has 22
      // numbers: the particle count, these ten, five frame settings, the flags, three acceleration
      // values, the spawn spread and the burst count.
      float* floats[] = {&p.elevationSpread, &p.azimuthSpread, &p.speed, &p.delayBase, &p.delayRange,
                         &p.lifeBase, &p.lifeRange, &p.sizeBase, &p.sizeRange, &p.frameTime};
      if (!line.Unsigned(&p.particleCount)) return false;
      for (float* f : floats)
        if (!line.Float(f)) return false;
      // These five integers are read as floats and then cut toward zero, so 2.9 would become 2.
      float frames[5] = {};
      if (!line.Floats(frames, 5) || !line.Unsigned(&p.flags) || !line.Floats(p.acceleration, 3) ||
          !line.Float(&p.spawnSpread))
        return false;
      p.startFrame = static_cast<int32_t>(frames[0]);
      p.startRange = static_cast<int32_t>(frames[1]);
      p.frameLimit = static_cast<int32_t>(frames[2]);
      p.framesPerParticle = static_cast<int32_t>(frames[3]);
      p.variantCount = static_cast<int32_t>(frames[4]);
      float burst = 0.0f;
      if (!line.Float(&burst)) return false;
      p.burstCount = static_cast<int32_t>(burst);
      return line.AtEnd();
    }
    if (keyword == "k") {
      BrfxKey key;
      if (!line.Float(&key.time) || !line.Unsigned(&key.flags)) return false;
      // Kinds 2, 3 and 4 (animmodel, sprite, emitter) have five values in a key, the others four.
      // Kinds 2 and 4 also end with a whole number. For an emitter, "k 0 1 10 20 30 40 50 7" gives
      // time 0, flags 1, five values from 10 to 50, and whole 7.
      const size_t count = e.kind == 3 || e.kind == 2 || e.kind == 4 ? 5 : 4;
      key.values.resize(count);
      if (!line.Floats(key.values.data(), static_cast<int>(count))) return false;
      if (e.kind == 2 || e.kind == 4) {
        float whole = 0.0f;
        if (!line.Float(&whole)) return false;
        key.whole = static_cast<int32_t>(whole);
      }
      e.keys.push_back(key);
      return line.AtEnd();
    }
    return false;
  }
  SceneFileDesc scene;
  // Set by "env" and "key" lines. FinishScene writes the environment chunk only when this is true.
  bool hasEnvironment = false;
  EnvironmentDesc environment;
  std::vector<LightDesc> lights;
  std::vector<BoxDesc> boxes;
  std::vector<int32_t> emptyChunks;
  // Holds finished chunk bytes, since each "terrainchunk" line is serialised as soon as it is
  // read.
  std::vector<std::vector<uint8_t>> terrainChunks;
  TerrainMeshDesc terrain;
  ShadowFileDesc shadow;
  LayerFileDesc layer;
  std::string fogText;
  ActionListFile actions;
  std::vector<AnimListEntry> moves;
  // Stays CRLF unless the header line asks for LF.
  std::string animLineEnd = "\r\n";
  std::vector<UsageRecord> usage;

  bool SceneLine(const std::string& keyword, Line& line) {
    if (keyword == "env") {
      EnvironmentDesc& e = environment;
      hasEnvironment = true;
      if (!line.Unsigned(&e.audio)) return false;
      for (std::string& name : e.skyNames)
        if (!line.Word(&name)) return false;
      if (!line.Word(&e.mesh)) return false;
      // A lone dash stands for "no mesh", because an empty name can't be written as a word on the
      // line.
      if (e.mesh == "-") e.mesh.clear();
      return line.Unsigned(&e.value1) && line.Unsigned(&e.value2) && line.Unsigned(&e.value3) &&
             line.Unsigned(&e.fogId) && line.AtEnd();
    }
    if (keyword == "oldfog") {
      for (uint32_t& v : environment.oldFog)
        if (!line.Unsigned(&v)) return false;
      return line.AtEnd();
    }
    if (keyword == "key") {
      uint32_t track = 0;
      DayKeyDesc key{};
      // The track number is tested before it is used as an index; 0 to 8 are accepted. The
      // short-circuit order also means the colour is read only after a valid track and time.
      if (!line.Unsigned(&track) || track > 8 || !line.Float(&key.time) || !line.Float(&key.r) ||
          !line.Float(&key.g) || !line.Float(&key.b))
        return false;
      environment.tracks[track].push_back(key);
      hasEnvironment = true;
      return line.AtEnd();
    }
    if (keyword == "light") {
      LightDesc l;
      if (!line.Floats(l.position, 3) || !line.Floats(l.diffuse, 3) || !line.Float(&l.range) ||
          !line.Unsigned(&l.placed) || !line.Unsigned(&l.flags))
        return false;
      lights.push_back(l);
      return line.AtEnd();
    }
    // Applies to the light read last. Without a light the line matches nothing below and is
    // rejected.
    if (keyword == "window" && !lights.empty()) {
      LightDesc& l = lights.back();
      return line.Float(&l.startHour) && line.Float(&l.endHour) && line.Float(&l.period) && line.Float(&l.onShare) &&
             line.AtEnd();
    }
    if (keyword == "box") {
      BoxDesc b;
      return line.Unsigned(&b.id) && line.Floats(b.position, 3) && line.Floats(b.half, 3) && line.Unsigned(&b.mask) &&
             line.Unsigned(&b.value) && line.AtEnd() && (boxes.push_back(b), true);
    }
    if (keyword == "terrainchunk") {
      std::string mesh, tiles;
      if (!line.Word(&mesh) || !line.Word(&tiles) || !line.AtEnd()) return false;
      // As with the mesh in "env", a dash for the tiles passes an empty string to the writer.
      terrainChunks.push_back(WriteTerrainChunk(mesh, tiles == "-" ? "" : tiles));
      return true;
    }
    // Adds a chunk that has an id and no content.
    if (keyword == "chunk") {
      uint32_t id = 0;
      return line.Unsigned(&id) && line.AtEnd() && (emptyChunks.push_back(static_cast<int32_t>(id)), true);
    }
    return false;
  }

  // The chunk order is fixed here and doesn't follow the description: environment, lights, boxes,
  // terrain, then the empty ones. Kinds with no data are left out. The terrain bytes are moved
  // into the scene and the chunks are appended, so this may run only once per builder.
  std::vector<uint8_t> FinishScene() {
    if (hasEnvironment) scene.chunks.push_back({0, WriteEnvironmentChunk(environment, scene.version)});
    if (!lights.empty()) scene.chunks.push_back({2, WriteLightChunk(lights, scene.version)});
    if (!boxes.empty()) scene.chunks.push_back({3, WriteBoxChunk(boxes)});
    for (std::vector<uint8_t>& chunk : terrainChunks) scene.chunks.push_back({1, std::move(chunk)});
    for (int32_t id : emptyChunks) scene.chunks.push_back({id, {}});
    return WriteSceneFile(scene);
  }

  // Patch ranges of the terrain lines: first and last patch index, inside the grid.
  bool PatchRange(Line& line, uint32_t* first, uint32_t* last) {
    // With n = 12 there are 144 patches, so the last valid index is 143. The header caps n at 240,
    // which keeps the product at 57,600 or less.
    const auto count = static_cast<uint32_t>(terrain.n * terrain.n);
    return line.Unsigned(first) && line.Unsigned(last) && *first <= *last && *last < count;
  }

  // The header has set the grid size before this runs. A later shape line replaces the shape of an
  // earlier one, and patch lines overwrite earlier ones where their ranges overlap.
  bool TerrainLine(const std::string& keyword, Line& line) {
    TerrainHeights& h = terrain.heights;
    if (keyword == "flat") {
      h.shape = TerrainHeights::kFlat;
      return line.Float(&h.base) && line.AtEnd();
    }
    if (keyword == "ramp") {
      h.shape = TerrainHeights::kRamp;
      return line.Float(&h.base) && line.Float(&h.slope) && line.Float(&h.slopeZ) && line.AtEnd();
    }
    if (keyword == "hill") {
      h.shape = TerrainHeights::kHill;
      // The radius must be above zero; a flat or ramp shape has no such condition.
      return line.Float(&h.base) && line.Float(&h.peak) && line.Float(&h.cx) && line.Float(&h.cz) &&
             line.Float(&h.radius) && h.radius > 0.0f && line.AtEnd();
    }
    const auto count = static_cast<size_t>(terrain.n * terrain.n);
    if (keyword == "tile") {
      uint32_t first = 0, last = 0, index = 0, rotation = 0;
      if (!PatchRange(line, &first, &last) || !line.Unsigned(&index) || !line.Unsigned(&rotation) || !line.AtEnd() ||
          index > 0xFFFF || rotation > 0xFFFF)
        return false;
      // The first "tile" line gives both arrays their full size, with zero for patches no line
      // names. Later calls find the size already right and change nothing, so earlier tiles
      // survive.
      terrain.tiles.resize(count, 0);
      terrain.rotations.resize(count, 0);
      for (uint32_t p = first; p <= last; ++p) {
        terrain.tiles[p] = static_cast<uint16_t>(index);
        terrain.rotations[p] = static_cast<uint16_t>(rotation);
      }
      return true;
    }
    if (keyword == "layers") {
      uint32_t first = 0, last = 0, l[4] = {};
      if (!PatchRange(line, &first, &last)) return false;
      for (uint32_t& v : l)
        if (!line.Unsigned(&v) || v > 0xFF) return false;
      // Patches that no "layers" line covers keep 0xFF in all four places. Without any such line
      // the array stays as it was.
      terrain.layers.resize(count, {0xFF, 0xFF, 0xFF, 0xFF});
      for (uint32_t p = first; p <= last; ++p)
        terrain.layers[p] = {static_cast<uint8_t>(l[0]), static_cast<uint8_t>(l[1]), static_cast<uint8_t>(l[2]),
                             static_cast<uint8_t>(l[3])};
      return line.AtEnd();
    }
    if (keyword == "colourmap") {
      return line.Word(&terrain.colourMap) && line.Float(&terrain.colourScale) && line.AtEnd();
    }
    if (keyword == "layer") {
      TerrainLayerRecord record;
      return line.Word(&record.name) && line.Float(&record.scale) && line.AtEnd() &&
             (terrain.layerRecords.push_back(record), true);
    }
    return false;
  }

  // Turns the line straight into output text. The distance gets six decimals from std::to_string,
  // so "fog 10 20 30 500" becomes "10 20 30 500.000000 0" with a CRLF end.
  bool FogLine(const std::string& keyword, Line& line) {
    uint32_t rgb[3] = {};
    float distance = 0.0f;
    if (keyword != "fog" || !line.Unsigned(&rgb[0]) || !line.Unsigned(&rgb[1]) || !line.Unsigned(&rgb[2]) ||
        !line.Float(&distance) || !line.AtEnd())
      return false;
    fogText += std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]) + " " +
               std::to_string(distance) + " 0\r\n";
    return true;
  }

  bool ActionLine(const std::string& keyword, Line& line) {
    if (keyword == "vfx") {
      uint32_t id = 0;
      return line.Unsigned(&id) && line.AtEnd() && (actions.vfx = static_cast<int32_t>(id), true);
    }
    // Opens a new mode; the "action" lines that follow go into it until the next "mode".
    if (keyword == "mode") return line.AtEnd() && (actions.modes.emplace_back(), true);
    uint32_t blend = 0;
    uint32_t effect = 0;
    if (keyword != "action" || actions.modes.empty() || !line.Unsigned(&blend) || !line.Unsigned(&effect))
      return false;
    ActionRecord action{{}, static_cast<int32_t>(blend), static_cast<int32_t>(effect)};
    // The clip list has no count in front; it runs on until no further number can be read. An
    // action needs at least one clip, so an empty list is an error.
    for (uint32_t clip = 0; line.Unsigned(&clip);) action.clips.push_back(static_cast<int32_t>(clip));
    if (action.clips.empty()) return false;
    actions.modes.back().push_back(action);
    return true;
  }

  bool AnimLine(const std::string& keyword, Line& line) {
    AnimListEntry entry;
    uint32_t clip = 0;
    if (keyword != "move" || !line.Unsigned(&clip) || !line.Floats(entry.movement, 3) || !line.AtEnd()) return false;
    entry.clip = static_cast<int32_t>(clip);
    moves.push_back(entry);
    return true;
  }

  // "lf" after a list's keyword: LF-only line ends.
  bool LineEnd(Line& line, std::string* end) {
    // No word at all is fine and leaves the caller's default line end in place.
    std::string word;
    if (!line.Word(&word)) return true;
    *end = "\n";
    return word == "lf" && line.AtEnd();
  }

  bool UsageLine(const std::string& keyword, Line& line) {
    if (keyword == "record") {
      UsageRecord record;
      return line.Word(&record.scene) && line.AtEnd() && (usage.push_back(record), true);
    }
    uint32_t id = 0;
    uint32_t count = 0;
    // The id must be below 2048 and the count must fit 16 bits, which makes the narrowing casts
    // below lossless. A "record" line has to come first, since counts go to the latest record.
    if (keyword != "count" || usage.empty() || !line.Unsigned(&id) || id >= 2048 || !line.Unsigned(&count) ||
        count > 0xFFFF || !line.AtEnd())
      return false;
    usage.back().counts.push_back({static_cast<uint16_t>(id), static_cast<uint16_t>(count)});
    return true;
  }

  bool SkeletonLine(const std::string& keyword, Line& line) {
    if (keyword == "bone") {
      BrgaBone bone;
      std::string parentWord;
      if (!line.Word(&bone.name) || !line.Word(&parentWord) || !line.Floats(bone.position, 3)) return false;
      char* end = nullptr;
      // Read as a signed number, so a parent of -1 can be written directly.
      bone.parent = static_cast<int32_t>(std::strtol(parentWord.c_str(), &end, 0));
      if (*end != '\0') return false;
      // The bind matrix gets the negated position as its translation, which undoes a move by that
      // position. A bone at 0 2 0 gets -2 in element 13.
      for (int i = 0; i < 3; ++i) bone.bind[12 + i] = -bone.position[i];
      skeleton.bones.push_back(bone);
      return true;
    }
    if (keyword == "clip") {
      BrgaClip clip;
      std::string word;
      if (!line.Word(&clip.name) || !line.Unsigned(&clip.frameCount) || !line.Unsigned(&clip.frameTime)) return false;
      // A clip line may end after its numbers or go on with the word "scale"; another word there
      // is an error.
      if (line.Word(&word)) {
        if (word != "scale") return false;
        clip.hasScale = 1;
      }
      skeleton.clips.push_back(clip);
      return true;
    }
    if (skeleton.clips.empty()) return false;
    KeyEdit edit;
    // Keys and turns belong to the clip declared last. The bone must already be declared too,
    // because its index is checked against the current list.
    edit.clip = static_cast<uint32_t>(skeleton.clips.size() - 1);
    if (!line.Unsigned(&edit.bone) || edit.bone >= skeleton.bones.size()) return false;
    if (keyword == "key") {
      // Frames count from 0, so a clip of 30 frames takes keys for 0 to 29.
      if (!line.Unsigned(&edit.frame) || edit.frame >= skeleton.clips.back().frameCount) return false;
      if (!line.Floats(edit.values, 7)) return false;
    } else if (keyword == "turn") {
      std::string axis;
      // The axis must be exactly one letter from x to z; subtracting 'x' then gives 0, 1 or 2.
      if (!line.Word(&axis) || axis.size() != 1 || axis[0] < 'x' || axis[0] > 'z') return false;
      edit.turn = true;
      edit.axis = axis[0] - 'x';
      if (!line.Float(&edit.values[0])) return false;
    } else {
      return false;
    }
    edits.push_back(edit);
    return true;
  }

  // Constant blocks at the bind positions, then the edits in order.
  BrgaFile FinishSkeleton() const {
    BrgaFile file = skeleton;
    // Blocks are indexed by bone first and clip second, and every bone gets a block for every
    // clip, so each stored edit finds its target.
    file.blocks.resize(file.bones.size());
    for (size_t b = 0; b < file.bones.size(); ++b) {
      const float* p = file.bones[b].position;
      for (const BrgaClip& clip : file.clips) file.blocks[b].push_back(ConstantBlock(clip, p[0], p[1], p[2]));
    }
    // Order matters, since later edits win: a key after a turn replaces one frame of it, while a
    // turn after a key overwrites the key's rotation but keeps its position.
    for (const KeyEdit& edit : edits) {
      BrgaBlock& block = file.blocks[edit.bone][edit.clip];
      const uint32_t frames = file.clips[edit.clip].frameCount;
      if (!edit.turn) {
        // The block holds three position floats and four rotation floats per frame, hence the
        // different strides. The quaternion is copied as given, without normalising.
        std::copy(edit.values, edit.values + 3, block.positions.begin() + edit.frame * 3);
        std::copy(edit.values + 3, edit.values + 7, block.rotations.begin() + edit.frame * 4);
        continue;
      }
      for (uint32_t f = 0; f < frames; ++f) {
        // Grows from 0 on the first frame to 1 on the last. A clip of one frame gets the full
        // turn, which also avoids dividing by zero.
        const float share = frames > 1 ? static_cast<float>(f) / static_cast<float>(frames - 1) : 1.0f;
        // A quaternion uses half the angle, so degrees are multiplied by pi/360 instead of pi/180.
        // For a 90 degree turn around y over three frames, frame 1 has share 0.5, thus 45 degrees,
        // and the result is about (0, 0.383, 0, 0.924) with w last.
        const float half = edit.values[0] * share * 3.14159265f / 360.0f;
        float* q = &block.rotations[f * 4];
        q[0] = q[1] = q[2] = 0.0f;
        q[edit.axis] = std::sin(half);
        q[3] = std::cos(half);
      }
    }
    return file;
  }

  // Keywords down to "set" don't depend on the current mesh. Those after the check for an empty
  // mesh list add to the mesh declared last.
  bool ModelLine(const std::string& keyword, Line& line) {
    if (keyword == "mesh") {
      BrmMesh mesh;
      uint32_t material = 0;
      if (!line.Word(&mesh.name) || !line.Unsigned(&material)) return false;
      mesh.material = static_cast<int32_t>(material);
      model.meshes.push_back(mesh);
      return true;
    }
    if (keyword == "material") {
      model.materials.emplace_back();
      return true;
    }
    if (keyword == "box") {
      BrmBox box;
      uint32_t bone = 0;
      if (!line.Unsigned(&bone) || !line.Floats(&box.frame[12], 3) || !line.Floats(box.half, 3)) return false;
      box.bone = static_cast<int32_t>(bone);
      model.boxes.push_back(box);
      return true;
    }
    if (keyword == "slot") {
      BrmSlot slot;
      if (!line.Unsigned(&slot.slot) || !line.Unsigned(&slot.bone) || !line.Floats(&slot.local[12], 3)) return false;
      // All slots of a description go into a single chunk, created by the first "slot" line so
      // that a model without slots has none.
      if (model.slotChunks.empty()) model.slotChunks.emplace_back();
      model.slotChunks.back().push_back(slot);
      return true;
    }
    // Names its mesh by index, so it may follow any later mesh line. Both lists have their length
    // in front: "level 0 3 0 1 2 3 5 6 7" gives mesh 0 the indices 0, 1, 2 and the vertices 5, 6,
    // 7.
    if (keyword == "level") {
      uint32_t meshIndex = 0;
      uint32_t count = 0;
      if (!line.Unsigned(&meshIndex) || meshIndex >= model.meshes.size() || !line.Unsigned(&count)) return false;
      BrmLevel level;
      for (uint32_t i = 0, v = 0; i < count; ++i) {
        if (!line.Unsigned(&v)) return false;
        level.indices.push_back(static_cast<uint16_t>(v));
      }
      if (!line.Unsigned(&count)) return false;
      for (uint32_t i = 0, v = 0; i < count; ++i) {
        if (!line.Unsigned(&v)) return false;
        level.vertices.push_back(static_cast<uint16_t>(v));
      }
      // The outer list runs parallel to the meshes, so it is grown before indexing; meshes without
      // a level get an empty entry. It is never shrunk, which keeps the levels added earlier.
      if (model.levels.size() < model.meshes.size()) model.levels.resize(model.meshes.size());
      model.levels[meshIndex].push_back(level);
      return true;
    }
    if (keyword == "set") {
      if (model.materials.empty()) return false;
      BrmMaterialRecord record;
      if (!line.Unsigned(&record.stageShader) || !line.Unsigned(&record.ambient) || !line.Unsigned(&record.diffuse) ||
          !line.Unsigned(&record.specular) || !line.Unsigned(&record.emissive) || !line.Float(&record.power))
        return false;
      std::string word;
      // The rest of the line is pairs of a tag and a name. Each "tex" adds a texture in order,
      // while a repeated "ush" replaces the one before.
      while (line.Word(&word)) {
        std::string name;
        if (!line.Word(&name)) return false;
        if (word == "tex") record.textures.push_back(name);
        else if (word == "ush") record.userShader = name;
        else return false;
      }
      model.materials.back().sets.push_back(record);
      return true;
    }
    if (model.meshes.empty()) return false;
    BrmMesh& mesh = model.meshes.back();
    if (keyword == "v") {
      BrmVertex v;
      // Eleven numbers: position, normal, colour, then two pairs of texture coordinates. The
      // colour goes through Unsigned, so it can be written in hex.
      if (!line.Floats(v.position, 3) || !line.Floats(v.normal, 3) || !line.Unsigned(&v.colour) ||
          !line.Floats(v.uv0, 2) || !line.Floats(v.uv1, 2))
        return false;
      mesh.vertices.push_back(v);
      return true;
    }
    if (keyword == "f") {
      for (int i = 0; i < 3; ++i) {
        uint32_t index = 0;
        if (!line.Unsigned(&index)) return false;
        mesh.indices.push_back(index);
      }
      return true;
    }
    if (keyword == "palette") {
      uint32_t bone = 0;
      while (line.Unsigned(&bone)) mesh.palette.push_back(static_cast<uint8_t>(bone));
      return !mesh.palette.empty();
    }
    if (keyword == "w") {
      BrmInfluence influence;
      for (uint8_t& bone : influence.bones) {
        uint32_t value = 0;
        if (!line.Unsigned(&value)) return false;
        bone = static_cast<uint8_t>(value);
      }
      if (!line.Floats(influence.weights, 4)) return false;
      mesh.influences.push_back(influence);
      return true;
    }
    if (keyword == "bounds") return line.Floats(mesh.centre, 3) && line.Floats(mesh.half, 3);
    return false;
  }

  bool EventLine(const std::string& keyword, Line& line) {
    if (keyword == "track") {
      tracks.emplace_back();
      return true;
    }
    // A key without a track before it is rejected, because keys go to the latest track.
    if (keyword == "key" && !tracks.empty()) {
      EventKeyRecord key;
      return line.Float(&key.time) && line.Unsigned(&key.id) && line.Unsigned(&key.params[0]) &&
             line.Unsigned(&key.params[1]) && (tracks.back().push_back(key), true);
    }
    return false;
  }

  // Runs for the first line that has a keyword and sets the kind, after which it isn't called
  // again. Setting the kind before the numbers are checked does no harm, as a false result ends
  // the whole build.
  bool Header(const std::string& keyword, Line& line) {
    if (keyword == "brm") {
      uint32_t sets = 1;
      std::string word;
      if (!line.Unsigned(&model.version) || !line.Unsigned(&model.modelId)) return false;
      // The set count is optional and defaults to 1, but if there is another word it must be
      // "sets" followed by a number.
      if (line.Word(&word) && (word != "sets" || !line.Unsigned(&sets))) return false;
      model.setCount = static_cast<uint16_t>(sets);
      kind = Kind::Model;
      return true;
    }
    if (keyword == "events") {
      kind = Kind::Events;
      return line.AtEnd();
    }
    if (keyword == "brga") {
      kind = Kind::Skeleton;
      return line.Unsigned(&skeleton.version);
    }
    if (keyword == "scene") {
      kind = Kind::Scene;
      return line.Unsigned(&scene.version) && line.Unsigned(&scene.kind) && line.AtEnd();
    }
    if (keyword == "foglist") {
      kind = Kind::FogList;
      return line.AtEnd();
    }
    if (keyword == "terrain") {
      kind = Kind::Terrain;
      // The side must be a multiple of 12 from 12 to 240. At 240 there are 20 x 20 = 400 blocks,
      // so about 167 MB.
      uint32_t n = 0;
      // A modest grid: each 12 x 12 block is 418,176 bytes.
      if (!line.Unsigned(&n) || n == 0 || n % 12 != 0 || n > 240 || !line.Unsigned(&terrain.version)) return false;
      terrain.n = static_cast<int32_t>(n);
      return line.AtEnd();
    }
    if (keyword == "sha" || keyword == "tla") {
      kind = keyword == "sha" ? Kind::Shadow : Kind::Layer;
      uint32_t groups = 0, value = 0;
      if (!line.Unsigned(&groups) || groups == 0 || groups > 20 || !line.Unsigned(&value) || value > 0xFFFF ||
          !line.AtEnd())
        return false;
      const auto word = static_cast<uint16_t>(value);
      // Both descriptions are filled alike and the kind decides which one is written. The lambdas
      // capture the word by value, because the writer calls them after this method has returned.
      shadow.groupsPerSide = layer.groupsPerSide = groups;
      shadow.texel = [word](uint32_t, uint32_t, uint32_t) { return word; };
      layer.word = [word](uint32_t, uint32_t, uint32_t) { return word; };
      return true;
    }
    if (keyword == "bhvd") {
      kind = Kind::Usage;
      return line.AtEnd();
    }
    if (keyword == "actionlist") {
      kind = Kind::ActionList;
      return LineEnd(line, &actions.lineEnd);
    }
    if (keyword == "animlist") {
      kind = Kind::AnimList;
      return LineEnd(line, &animLineEnd);
    }
    if (keyword == "bral") {
      kind = Kind::PartList;
      return line.AtEnd();
    }
    if (keyword == "brfx") {
      kind = Kind::Effect;
      // Versions 100 to 108 are accepted; the test comes before the other numbers are read.
      return line.Unsigned(&effect.version) && effect.version >= 100 && effect.version <= 108 &&
             line.Unsigned(&effect.flags) && line.Float(&effect.duration) && line.Float(&effect.radius) &&
             line.AtEnd();
    }
    return false;
  }
};

}  // namespace

// Returns true with the finished bytes in image, or false with a message in error. Parsing stops
// at the first bad line and writers for the final image run after the last line, so image is left
// untouched on failure.
bool BuildFromDescription(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  Builder builder;
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    // Everything from '#' on is cut before the line is split, so a name can't contain that
    // character. Blank and comment lines are skipped but still counted, which keeps the number in
    // the error message equal to the line in the text.
    const size_t comment = raw.find('#');
    if (comment != std::string::npos) raw.resize(comment);
    Line line(raw);
    std::string keyword;
    if (!line.Word(&keyword)) continue;
    bool ok = false;
    switch (builder.kind) {
      case Kind::None: ok = builder.Header(keyword, line); break;
      case Kind::Model: ok = builder.ModelLine(keyword, line); break;
      case Kind::Events: ok = builder.EventLine(keyword, line); break;
      case Kind::Skeleton: ok = builder.SkeletonLine(keyword, line); break;
      case Kind::Effect: ok = builder.EffectLine(keyword, line); break;
      case Kind::Scene: ok = builder.SceneLine(keyword, line); break;
      case Kind::FogList: ok = builder.FogLine(keyword, line); break;
      case Kind::Usage: ok = builder.UsageLine(keyword, line); break;
      case Kind::Terrain: ok = builder.TerrainLine(keyword, line); break;
      // These two kinds are complete after their header line, so a further line with content is an
      // error.
      case Kind::Shadow:
      case Kind::Layer: ok = false; break;
      case Kind::ActionList: ok = builder.ActionLine(keyword, line); break;
      case Kind::AnimList: ok = builder.AnimLine(keyword, line); break;
      case Kind::PartList: {
        std::string name;
        ok = keyword == "part" && line.Word(&name) && line.AtEnd();
        if (ok) builder.list.parts.push_back(name);
        break;
      }
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + ": cannot read \"" + keyword + "\"";
      return false;
    }
  }
  switch (builder.kind) {
    case Kind::Model: *image = WriteBrm(builder.model); return true;
    case Kind::Events: *image = WriteEventTrackSet(builder.tracks); return true;
    case Kind::Skeleton: *image = WriteBrga(builder.FinishSkeleton()); return true;
    case Kind::PartList: *image = WriteBral(builder.list); return true;
    case Kind::Effect: *image = WriteBrfx(builder.effect); return true;
    case Kind::Scene: *image = builder.FinishScene(); return true;
    case Kind::FogList: image->assign(builder.fogText.begin(), builder.fogText.end()); return true;
    case Kind::Usage: {
      // The writer returns its bytes in a string, so they are copied by iterator, which keeps zero
      // bytes.
      std::string bytes = WriteBhvd(builder.usage);
      image->assign(bytes.begin(), bytes.end());
      return true;
    }
    case Kind::Terrain: *image = WriteTerrainMesh(builder.terrain); return true;
    case Kind::Shadow: *image = WriteShadowFile(builder.shadow); return true;
    case Kind::Layer: *image = WriteLayerFile(builder.layer); return true;
    case Kind::ActionList: {
      const std::string text = WriteActionList(builder.actions);
      image->assign(text.begin(), text.end());
      return true;
    }
    case Kind::AnimList: {
      const std::string text = WriteAnimList(builder.moves, builder.animLineEnd);
      image->assign(text.begin(), text.end());
      return true;
    }
    // Reached when the text had no line with a keyword; an unknown first keyword has already
    // failed in the loop.
    case Kind::None: break;
  }
  *error = "no \"brm\", \"events\", \"brga\", \"bral\", \"brfx\", \"scene\", \"foglist\", \"bhvd\", \"terrain\", "
           "\"sha\", \"tla\", \"actionlist\" or \"animlist\" line";
  return false;
}

}  // namespace hx::data
