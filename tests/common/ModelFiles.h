// Model-file fixtures for tests, made with the data writers: quads, skinned quads and the
// chunk offsets bad-input tests patch.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tools/writers/DataWriters.h"

namespace hx::test {

using hx::data::BrmMaterial;
using hx::data::BrmMaterialRecord;
using hx::data::BrmMesh;
using hx::data::BrmModel;
using hx::data::BrmVertex;

// A quad of two triangles in the z = 0 plane from (x, y) to (x + size, y + size).
inline BrmMesh QuadMesh(const std::string& name, float x, float y, float size, int32_t material = 0) {
  BrmMesh mesh;
  mesh.name = name;
  const float corners[4][2] = {{x, y}, {x + size, y}, {x, y + size}, {x + size, y + size}};
  for (int i = 0; i < 4; ++i) {
    BrmVertex v;
    v.position[0] = corners[i][0];
    v.position[1] = corners[i][1];
    v.normal[0] = 0.0f;
    v.normal[1] = 0.0f;
    v.normal[2] = -1.0f;
    v.uv0[0] = static_cast<float>(i & 1);
    v.uv0[1] = static_cast<float>(1 - (i >> 1));
    mesh.vertices.push_back(v);
  }
  mesh.indices = {0, 2, 1, 1, 2, 3};
  mesh.centre[0] = x + size / 2;
  mesh.centre[1] = y + size / 2;
  mesh.half[0] = mesh.half[1] = size / 2;
  mesh.half[2] = 0.0f;
  mesh.material = material;
  return mesh;
}

// A material whose set records name one texture each (empty name: untextured).
inline BrmMaterial TexturedMaterial(const std::vector<std::string>& textures) {
  BrmMaterial material;
  for (const std::string& name : textures) {
    BrmMaterialRecord record;
    if (!name.empty()) record.textures.push_back(name);
    material.sets.push_back(record);
  }
  return material;
}

// A one-quad model with one untextured material.
inline BrmModel QuadModel(uint32_t version = 105) {
  BrmModel model;
  model.version = version;
  model.meshes.push_back(QuadMesh("quad", 0.0f, 0.0f, 1.0f));
  model.materials.push_back(TexturedMaterial({""}));
  return model;
}

inline std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline void PatchU32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  std::memcpy(image.data() + offset, &value, 4);
}

// Offsets in a file written by WriteBrm: the first chunk and the first mesh chunk's fields.
constexpr size_t kFirstChunk = 20;
constexpr size_t kFirstMeshBody = kFirstChunk + 8;
constexpr size_t kMeshVertexCount = kFirstMeshBody + 88;

}  // namespace hx::test
