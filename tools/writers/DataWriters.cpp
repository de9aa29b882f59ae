// Binary writers of the data formats.
#include "tools/writers/DataWriters.h"

#include "platform/sys/Sys.h"

namespace hx::data {

namespace {

// Frames one chunk as type, size, body. The size counts its own 8 header bytes as well as the
// body, so a 12-byte body is stored with size 20 and an empty one with size 8.
void WriteChunk(platform::ByteWriter& out, uint32_t type, const std::vector<uint8_t>& body) {
  out.U32(type);
  out.U32(static_cast<uint32_t>(body.size() + 8));
  out.Bytes(body.data(), body.size());
}

void Floats(platform::ByteWriter& out, const float* values, int count) {
  for (int i = 0; i < count; ++i) out.F32(values[i]);
}

// Builds the body of one mesh chunk without its frame. The fields carry no tags, so their order
// and widths are the format: moving or resizing one shifts everything after it.
std::vector<uint8_t> MeshBody(const BrmMesh& mesh, uint32_t version) {
  platform::ByteWriter out;
  out.FixedString(mesh.name.c_str(), 64);
  Floats(out, mesh.centre, 3);
  Floats(out, mesh.half, 3);
  out.U32(static_cast<uint32_t>(mesh.vertices.size()));
  for (const BrmVertex& v : mesh.vertices) {
    Floats(out, v.position, 3);
    Floats(out, v.normal, 3);
    out.U32(v.colour);
    Floats(out, v.uv0, 2);
    Floats(out, v.uv1, 2);
  }
  // The stored count is in triangles while the loop writes single indices: 6 indices give a count
  // of 2 followed by 6 words. The index list has to be a multiple of 3 for the two to agree.
  out.U32(static_cast<uint32_t>(mesh.indices.size() / 3));
  for (uint32_t index : mesh.indices) out.U32(index);
  // `paletteWord` replaces only the stored number. The bytes below still come from the real
  // palette, so a caller can write a count that disagrees with the data.
  out.U32(mesh.paletteWord.value_or(static_cast<uint32_t>(mesh.palette.size())));
  // Up to version 102 the count above is still written, but neither palette nor influences follow
  // it. Above 102 an empty palette leaves out the influences too, even when the mesh has some.
  if (version > 102 && !mesh.palette.empty()) {
    out.Bytes(mesh.palette.data(), mesh.palette.size());
    // Influences have no count of their own in the file, so the list should hold one per vertex,
    // in vertex order. Each takes 4 bone bytes and 4 float weights, 20 bytes.
    for (const BrmInfluence& influence : mesh.influences) {
      out.Bytes(influence.bones, 4);
      Floats(out, influence.weights, 4);
    }
  }
  out.I32(mesh.material);
  return out.TakeVector();
}

// Writes the material's sets back to back with no count in the body.
std::vector<uint8_t> MaterialBody(const BrmMaterial& material) {
  platform::ByteWriter out;
  for (const BrmMaterialRecord& record : material.sets) {
    out.U32(record.stageShader);
    out.U32(record.ambient);
    out.U32(record.diffuse);
    out.U32(record.specular);
    out.U32(record.emissive);
    out.F32(record.power);
    out.U32(static_cast<uint32_t>(record.textures.size()));
    for (const std::string& name : record.textures) out.FixedString(name.c_str(), 256);
    // The first record without a user shader ends the body, and sets after it are not written. A
    // shader that is set but empty still writes its 256-byte field and lets the next set follow.
    if (!record.userShader) break;
    out.FixedString(record.userShader->c_str(), 256);
  }
  return out.TakeVector();
}

std::vector<uint8_t> LevelBody(const std::vector<std::vector<BrmLevel>>& levels) {
  platform::ByteWriter out;
  // The level count is stored once, taken from the first mesh, so each mesh must have the same
  // number of levels. Two meshes of 3 levels store 3, then 6 level records, mesh by mesh.
  out.U32(levels.empty() ? 0 : static_cast<uint32_t>(levels[0].size()));
  for (const auto& mesh : levels) {
    for (const BrmLevel& level : mesh) {
      out.U32(static_cast<uint32_t>(level.indices.size()));
      for (uint16_t i : level.indices) out.U16(i);
      out.U32(static_cast<uint32_t>(level.vertices.size()));
      for (uint16_t v : level.vertices) out.U16(v);
    }
  }
  return out.TakeVector();
}

}  // namespace

// Writes the track count, then per track its key count and keys of five 4-byte fields, 20 bytes
// each. A track without keys still writes a zero count, which keeps later tracks at their index.
std::vector<uint8_t> WriteEventTrackSet(const std::vector<EventTrackRecord>& tracks) {
  platform::ByteWriter out;
  out.U32(static_cast<uint32_t>(tracks.size()));
  for (const EventTrackRecord& track : tracks) {
    out.U32(static_cast<uint32_t>(track.size()));
    for (const EventKeyRecord& key : track) {
      out.U32(key.id);
      out.U32(key.params[0]);
      out.U32(key.params[1]);
      out.U32(key.target);
      out.F32(key.time);
    }
  }
  return out.TakeVector();
}

std::vector<uint8_t> WriteBrmBoxes(const std::vector<BrmBox>& boxes, bool shortRecords) {
  platform::ByteWriter out;
  out.U32(static_cast<uint32_t>(boxes.size()));
  for (const BrmBox& box : boxes) {
    Floats(out, box.frame, 16);
    Floats(out, box.half, 3);
    out.Zeros(72);
    // A short record stops after the frame, half sizes and 72 zero bytes, 148 bytes in all. The
    // full one adds the bone and 8 more zero bytes, making 160.
    if (shortRecords) continue;
    out.I32(box.bone);
    out.Zeros(8);
  }
  return out.TakeVector();
}

std::vector<uint8_t> WriteBrmSlots(const std::vector<BrmSlot>& slots) {
  platform::ByteWriter out;
  out.U32(static_cast<uint32_t>(slots.size()));
  for (const BrmSlot& slot : slots) {
    out.U32(slot.slot);
    out.U32(slot.bone);
    Floats(out, slot.local, 16);
  }
  return out.TakeVector();
}

// Writes the header, then the chunks. The optional mesh and material counts override only the
// header words; the chunks still follow the real lists, so the two can be made to differ.
std::vector<uint8_t> WriteBrm(const BrmModel& model) {
  platform::ByteWriter out;
  out.Bytes("BRGM", 4);
  out.U32(model.version);
  out.U32(model.meshCount.value_or(static_cast<uint32_t>(model.meshes.size())));
  out.U32(model.modelId);
  out.U16(model.materialCount.value_or(static_cast<uint16_t>(model.materials.size())));
  out.U16(model.setCount);
  // Level data goes out once, either here ahead of the meshes or after the slots, as `levelsFirst`
  // decides. An empty list writes no chunk in either place.
  if (model.levelsFirst && !model.levels.empty()) WriteChunk(out, 4, LevelBody(model.levels));
  for (const BrmMesh& mesh : model.meshes) WriteChunk(out, 0, MeshBody(mesh, model.version));
  for (const BrmMaterial& material : model.materials) WriteChunk(out, 1, MaterialBody(material));
  if (!model.boxes.empty()) WriteChunk(out, 2, WriteBrmBoxes(model.boxes, model.shortBoxes));
  for (const auto& slots : model.slotChunks) WriteChunk(out, 3, WriteBrmSlots(slots));
  if (!model.levelsFirst && !model.levels.empty()) WriteChunk(out, 4, LevelBody(model.levels));
  for (const BrmChunk& chunk : model.extraChunks) WriteChunk(out, chunk.type, chunk.body);
  return out.TakeVector();
}

// Gathers clip headers, bones and keys into a single type 0 chunk. The body is built before the
// file header because the chunk's size has to be known when its frame is written.
std::vector<uint8_t> WriteBrga(const BrgaFile& file) {
  platform::ByteWriter body;
  for (const BrgaClip& clip : file.clips) {
    body.FixedString(clip.name.c_str(), 64);
    body.U32(clip.frameCount);
    body.U32(clip.frameTime);
    body.U32(clip.hasScale);
  }
  for (size_t b = 0; b < file.bones.size(); ++b) {
    const BrgaBone& bone = file.bones[b];
    body.FixedString(bone.name.c_str(), 64);
    // Without an explicit index a bone stores its position in the list.
    body.U32(bone.index.value_or(static_cast<uint32_t>(b)));
    body.I32(bone.parent);
    Floats(body, bone.bind, 16);
    Floats(body, bone.position, 3);
    // A bone past the end of `blocks` writes its header and no keys, and the next bone follows
    // directly.
    if (b >= file.blocks.size()) continue;
    for (const BrgaBlock& block : file.blocks[b]) {
      body.F32(block.weight);
      // Only version 103 has this word. The key arrays below carry no lengths, so their sizes must
      // match the clip's frame count and scale flag written at the start of the body.
      if (file.version == 103) body.U32(block.positionKeys ? 1 : 0);
      for (float v : block.positions) body.F32(v);
      for (float v : block.rotations) body.F32(v);
      for (float v : block.scales) body.F32(v);
    }
  }
  platform::ByteWriter out;
  out.Bytes("BRGA", 4);
  out.U32(file.version);
  out.U32(file.boneCount.value_or(static_cast<uint32_t>(file.bones.size())));
  out.U32(file.clipCount.value_or(static_cast<uint32_t>(file.clips.size())));
  WriteChunk(out, 0, body.TakeVector());
  for (const BrmChunk& chunk : file.extraChunks) WriteChunk(out, chunk.type, chunk.body);
  // Events that are set but empty still write a chunk holding a zero count; only unset ones leave
  // the chunk out.
  if (file.events) WriteChunk(out, 3, WriteEventTrackSet(*file.events));
  return out.TakeVector();
}

// Repeats one position and the identity rotation for each frame of the clip, with unit scale only
// if the clip has scale. A clip of 2 frames gets 6 position and 8 rotation floats, which keeps the
// arrays in step with its header.
BrgaBlock ConstantBlock(const BrgaClip& clip, float x, float y, float z) {
  BrgaBlock block;
  for (uint32_t f = 0; f < clip.frameCount; ++f) {
    block.positions.insert(block.positions.end(), {x, y, z});
    block.rotations.insert(block.rotations.end(), {0.0f, 0.0f, 0.0f, 1.0f});
    if (clip.hasScale) block.scales.insert(block.scales.end(), {1.0f, 1.0f, 1.0f});
  }
  return block;
}

// Calls `fill` once for each bone and clip pair, bone by bone, so `blocks[b][c]` is bone b in clip
// c, the order WriteBrga writes them in.
BrgaFile MakeBrga(const std::vector<BrgaBone>& bones, const std::vector<BrgaClip>& clips,
                  BrgaBlock (*fill)(uint32_t bone, uint32_t clip, const BrgaClip& header)) {
  BrgaFile file;
  file.bones = bones;
  file.clips = clips;
  file.blocks.resize(bones.size());
  for (uint32_t b = 0; b < bones.size(); ++b)
    for (uint32_t c = 0; c < clips.size(); ++c) file.blocks[b].push_back(fill(b, c, clips[c]));
  return file;
}

std::vector<uint8_t> WriteBral(const BralFile& file) {
  platform::ByteWriter out;
  out.Bytes("BRAL", 4);
  out.U32(file.version);
  out.U32(file.partCount.value_or(static_cast<uint32_t>(file.parts.size())));
  for (const std::string& part : file.parts) out.FixedString(part.c_str(), 256);
  return out.TakeVector();
}

// Puts the number where the last dot and its extension were: "body.x.bral", 2 and "brm" give
// "body.x2.brm". A name without a dot is kept whole, and `extension` is passed without its dot.
std::string PartFileName(const std::string& listName, uint32_t number, const std::string& extension) {
  const size_t dot = listName.rfind('.');
  const std::string stem = dot == std::string::npos ? listName : listName.substr(0, dot);
  return stem + std::to_string(number) + "." + extension;
}

std::vector<uint8_t> WriteBrad(const BradFile& file) {
  platform::ByteWriter out;
  out.Bytes("BRAD", 4);
  out.U32(file.version);
  out.U32(file.boneCount);
  out.U32(file.clipCount);
  const std::vector<float>* chunks[3] = {&file.positions, &file.binds, &file.boxes};
  // The position in `chunks` is the chunk type, so reordering the array changes the file. An empty
  // list is skipped without renumbering: with no positions, the binds still go out as type 1.
  for (uint32_t type = 0; type < 3; ++type) {
    if (chunks[type]->empty()) continue;
    platform::ByteWriter body;
    for (float v : *chunks[type]) body.F32(v);
    WriteChunk(out, type, body.TakeVector());
  }
  for (const BrmChunk& chunk : file.extraChunks) WriteChunk(out, chunk.type, chunk.body);
  return out.TakeVector();
}

std::vector<uint8_t> WriteBrgp(const BrgpFile& file) {
  platform::ByteWriter out;
  out.Bytes("BRGP", 4);
  out.U32(file.version);
  out.U32(file.trackCount.value_or(static_cast<uint32_t>(file.tracks.size())));
  for (const BrgpTrack& track : file.tracks) {
    out.FixedString(track.name.c_str(), 64);
    out.U32(track.frameCount);
    out.U32(track.frameTime);
    // The scale word exists only in version 101, but the scale floats below are written in any
    // version, straight after the rotations. No array stores its length.
    if (file.version == 101) out.U32(track.hasScale);
    for (float v : track.positions) out.F32(v);
    for (float v : track.rotations) out.F32(v);
    for (float v : track.scales) out.F32(v);
  }
  return out.TakeVector();
}


// ---- UI project files

void UiHeader::Rect(float x0, float y0, float x1, float y1) {
  // Corners go row by row, not around the edge: Rect(0, 0, 10, 5) gives (0,0), (10,0), (0,5),
  // (10,5), each with z 0.
  const float xy[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (int i = 0; i < 4; ++i) {
    corners[i][0] = xy[i][0];
    corners[i][1] = xy[i][1];
    corners[i][2] = 0.0f;
  }
}

namespace {

void WriteUv(platform::ByteWriter& w, const float uv[8]) {
  for (int i = 0; i < 8; ++i) w.F32(uv[i]);
}

void WriteUiHeader(platform::ByteWriter& w, const UiHeader& h) {
  for (const auto& c : h.corners)
    for (float v : c) w.F32(v);
  w.FixedString(h.name.c_str(), 50);
  w.U32(h.anchors);
  w.I32(h.id);
  w.U32(h.colour);
  w.U32(h.enabled);
  w.U32(h.group);
  w.U32(h.picture);
  w.I32(h.source);
  w.U32(h.visible);
}

// The trailing words depend on the format: format 1 has neither, format 2 only `centred`, and
// later ones add `flags` before it. `flagsWord` is false for tag 10, whose text never has the
// flags word.
void WriteUiText(platform::ByteWriter& w, const UiTextFields& t, uint32_t format, bool flagsWord) {
  w.U32(t.editable);
  WriteUv(w, t.uv);
  w.U32(t.caretColour);
  w.U32(t.highlightColour);
  w.U32(t.textColour);
  w.I32(t.leftMargin);
  w.I32(t.charGap);
  w.I32(t.lineGap);
  w.U32(t.password);
  w.I32(t.charLimit);
  w.I32(t.maxLines);
  w.I32(t.hoverMode);
  if (flagsWord && format > 2) w.U32(t.flags);
  if (format != 1) w.U32(t.centred);
}

}  // namespace

// The two name lists are stored with counts, but styles and records are not. Nothing in the file
// marks where the styles end and the records begin, so the caller must supply the number of styles
// a reader expects.
std::vector<uint8_t> WriteUiProject(const UiProject& p) {
  platform::ByteWriter w;
  w.U32(0);
  w.U32(p.format);
  if (p.format == 5) w.U32(p.version);
  for (const auto* list : {&p.list1, &p.list2}) {
    w.U32(static_cast<uint32_t>(list->size()));
    for (const std::string& name : *list) w.FixedString(name.c_str(), 50);
  }
  for (const UiStyle& s : p.styles) {
    w.U32(s.colour);
    WriteUv(w, s.uv);
    w.U32(s.picture);
    w.U32(0);
  }
  for (const UiRecord& r : p.records) {
    w.U32(r.tag);
    // Tag 9 and tags above 13 are a bare tag word, with no header or fields.
    if (r.tag > 13 || r.tag == 9) continue;
    WriteUiHeader(w, r.header);
    switch (r.tag) {
      case 0: WriteUv(w, r.uv); break;
      case 1:
      case 2:
        WriteUv(w, r.uv);
        WriteUv(w, r.uv2);
        break;
      case 6:
      case 7:
        WriteUv(w, r.uv);
        w.U32(r.fillColour);
        // Tag 7 shares the layout of tag 6 and gains a second picture area from format 4 on.
        if (r.tag == 7 && p.format > 3) {
          WriteUv(w, r.uv2);
          w.U32(r.fillPicture);
          w.I32(r.fillSource);
        }
        break;
      case 8: WriteUiText(w, r.text, p.format, true); break;
      // This record holds two full headers, its own and one for its text, ahead of the text
      // fields.
      case 10:
        WriteUiHeader(w, r.textHeader);
        WriteUiText(w, r.text, p.format, false);
        w.U32(r.scrollBar);
        break;
      case 13:
        WriteUv(w, r.uv);
        w.U32(r.outlineColour);
        w.I32(r.layers);
        w.I32(r.captionSpace);
        WriteUv(w, r.uv2);
        break;
      // Other tags that reach the switch, such as 3 or 12, consist of the header alone.
      default: break;
    }
  }
  return w.TakeVector();
}

// The first line is the number of names, then one name per line: two names give "2", "a", "b". An
// empty list still writes "0".
std::string WritePictureList(const std::vector<std::string>& names) {
  std::string text = std::to_string(names.size()) + "\n";
  for (const std::string& name : names) text += name + "\n";
  return text;
}

// Each line is id, name length in bytes, name, as in "7 10 Serif Bold"; the length tells where a
// name with spaces ends. An empty name gives "7 0" with no trailing space. Unlike the picture
// list, no entry count comes first.
std::string WriteFontList(const std::vector<UiFontEntry>& entries) {
  std::string text;
  for (const UiFontEntry& e : entries) {
    text += std::to_string(e.id) + " " + std::to_string(e.name.size());
    if (!e.name.empty()) text += " " + e.name;
    text += "\n";
  }
  return text;
}

}  // namespace hx::data
