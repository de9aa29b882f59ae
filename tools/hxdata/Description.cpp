// The description parser: one keyword per line, numbers and names after it.
#include "tools/hxdata/Description.h"

#include <cstdlib>
#include <sstream>

#include "tools/writers/DataWriters.h"

namespace hx::data {

namespace {

class Line {
 public:
  explicit Line(const std::string& text) : m_Stream(text) {}
  bool Word(std::string* out) { return static_cast<bool>(m_Stream >> *out); }
  bool Float(float* out) {
    std::string word;
    if (!Word(&word)) return false;
    char* end = nullptr;
    *out = std::strtof(word.c_str(), &end);
    return *end == '\0';
  }
  bool Unsigned(uint32_t* out) {
    std::string word;
    if (!Word(&word)) return false;
    char* end = nullptr;
    *out = static_cast<uint32_t>(std::strtoul(word.c_str(), &end, 0));
    return *end == '\0';
  }
  bool Floats(float* out, int count) {
    for (int i = 0; i < count; ++i)
      if (!Float(&out[i])) return false;
    return true;
  }
  bool AtEnd() {
    std::string rest;
    return !(m_Stream >> rest);
  }

 private:
  std::istringstream m_Stream;
};

enum class Kind { None, Model, Events };

struct Builder {
  Kind kind = Kind::None;
  BrmModel model;
  std::vector<EventTrackRecord> tracks;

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
      if (model.slotChunks.empty()) model.slotChunks.emplace_back();
      model.slotChunks.back().push_back(slot);
      return true;
    }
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
    if (keyword == "key" && !tracks.empty()) {
      EventKeyRecord key;
      return line.Float(&key.time) && line.Unsigned(&key.id) && line.Unsigned(&key.params[0]) &&
             line.Unsigned(&key.params[1]) && (tracks.back().push_back(key), true);
    }
    return false;
  }

  bool Header(const std::string& keyword, Line& line) {
    if (keyword == "brm") {
      uint32_t sets = 1;
      std::string word;
      if (!line.Unsigned(&model.version) || !line.Unsigned(&model.modelId)) return false;
      if (line.Word(&word) && (word != "sets" || !line.Unsigned(&sets))) return false;
      model.setCount = static_cast<uint16_t>(sets);
      kind = Kind::Model;
      return true;
    }
    if (keyword == "events") {
      kind = Kind::Events;
      return line.AtEnd();
    }
    return false;
  }
};

}  // namespace

bool BuildFromDescription(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  Builder builder;
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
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
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + ": cannot read \"" + keyword + "\"";
      return false;
    }
  }
  switch (builder.kind) {
    case Kind::Model: *image = WriteBrm(builder.model); return true;
    case Kind::Events: *image = WriteEventTrackSet(builder.tracks); return true;
    case Kind::None: break;
  }
  *error = "no \"brm\" or \"events\" line";
  return false;
}

}  // namespace hx::data
