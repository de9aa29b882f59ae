// A recording renderer, mesh manager and the placed-object managers for the fuzz targets of
// level-of-detail definitions and placed-object chunks: any ".brm" name gives a quad model, any
// ".tga" a small image, any ".ush" an empty user shader.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/MathLib.h"
#include "engine/mesh/MeshManager.h"
#include "engine/world/GOInstances.h"
#include "engine/world/GOManager.h"
#include "engine/world/LODModelManager.h"
#include "engine/world/VFXManager.h"
#include "fuzz/renderer/MaterialFuzzSupport.h"
#include "fuzz/renderer/RecordingRendererSupport.h"
#include "platform/gfx/RecordingDevice.h"
#include "renderer/Renderer.h"
#include "tools/writers/DataWriters.h"

// Serves model, shader and image bytes from memory and wires a set of world managers to one
// recording renderer. The quad model is serialised once, in the constructor, and each later ".brm"
// load copies those bytes; names that are neither models nor shaders go to the base class.
// PlacedHarness starts the renderer on this file system first, then hands the renderer and the
// mesh manager to the managers that depend on them.
class PlacedFileSystem : public MemoryFileSystem {
 public:
  PlacedFileSystem() {
    hx::data::BrmModel model;
    model.version = 105;
    hx::data::BrmMesh mesh;
    mesh.name = "quad";
    for (int i = 0; i < 4; ++i) {
      hx::data::BrmVertex v;
      // The low bit of i picks x and the high bit picks y, so i = 0 to 3 gives (0, 0), (100, 0),
      // (0, 100) and (100, 100).
      v.position[0] = static_cast<float>(i & 1) * 100.0f;
      v.position[1] = static_cast<float>(i >> 1) * 100.0f;
      mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 2, 1, 1, 2, 3};
    // Matches the corners above: x and y run from 0 to 100, so both the centre and the half extent
    // are 50.
    mesh.half[0] = mesh.half[1] = 50.0f;
    mesh.centre[0] = mesh.centre[1] = 50.0f;
    model.meshes.push_back(mesh);
    model.materials.push_back(hx::data::BrmMaterial{{hx::data::BrmMaterialRecord{}}});
    m_Model = hx::data::WriteBrm(model);
  }
  platform::HRESULT LoadFileWithPath(const char* name, char* pathOut, size_t pathCap, uint8_t** data, uint32_t* size,
                                     int plain) override {
    const size_t length = std::strlen(name);
    const std::vector<uint8_t>* source = nullptr;
    static const std::vector<uint8_t> shader = {'c', 'u', 'l', 'l', ' ', 'n', 'o', 'n', 'e'};
    // The length test comes first so that name + length - 4 cannot point before the string.
    if (length > 4 && strcasecmp(name + length - 4, ".brm") == 0) source = &m_Model;
    if (length > 4 && strcasecmp(name + length - 4, ".ush") == 0) source = &shader;
    if (source == nullptr) return MemoryFileSystem::LoadFileWithPath(name, pathOut, pathCap, data, size, plain);
    *data = new uint8_t[source->size()];
    std::memcpy(*data, source->data(), source->size());
    *size = static_cast<uint32_t>(source->size());
    if (pathOut && pathCap) std::snprintf(pathOut, pathCap, "%s", name);
    return platform::S_OK;
  }

 private:
  std::vector<uint8_t> m_Model;
};

struct PlacedHarness {
  PlacedHarness() {
    InitMathLibrary();
    StartRecordingRenderer(renderer, &fileSystem,
                           (std::filesystem::temp_directory_path() / "fuzz_placed_BRGLog.txt").string());
    meshes.SetRenderer(&renderer);
    lod.SetMeshManager(&meshes);
    effects.SetRenderer(&renderer);
    effects.SetMeshManager(&meshes);
    objects.SetManagers(&meshes, &lod, nullptr, nullptr);
  }
  // Members are destroyed in reverse order, so the file system and renderer outlive the managers
  // that were given pointers to them.
  PlacedFileSystem fileSystem;
  CBRG_Renderer renderer;
  CBRG_MeshManager meshes;
  CBRG_LODModelManager lod;
  CBRG_VFXManager effects;
  CBRG_GOManager objects;
  CBRG_GOInstanceManager instances;
};
