// Level-of-detail models of static game objects: a plain model file, or a "BLM" text listing up
// to five models with the distances up to which each is drawn and an optional camera-facing
// billboard beyond the last. Records are shared by name and counted; drawing fades the far end
// over 500 units and cross-fades the last level into the billboard.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Matrix.h"
#include "engine/world/BatchCache.h"
#include "platform/sys/Sys.h"

class CBRG_MeshManager;
class CBRG_Model;
class CBRG_UserShader;

struct LODModel {
  static constexpr int32_t kMaxLevels = 5;
  // What a definition with a billboard and no level takes: a 100-unit object standing on its
  // origin (centre 50 up, radius 50 x 1.2).
  static constexpr float kBillboardOnlyCentreY = 50.0f;
  static constexpr float kBillboardOnlyRadius = 60.0f;

  char name[64] = {};
  uint32_t hash = 0;
  int32_t refs = 0;
  int32_t levelCount = 0;
  CBRG_Model* levels[kMaxLevels] = {};
  float distances[kMaxLevels] = {};
  CBRG_BillboardBatch* billboard = nullptr;
  float corners[8] = {};  // (u, v) of the billboard's four corners
  float centre[3] = {};
  float radius = 0.0f;

  bool Plain() const;
};

class CBRG_LODModelManager {
 public:
  static constexpr float kFadeBand = 500.0f;
  static constexpr float kAlwaysDrawnHalfExtent = 3500.0f;

  CBRG_LODModelManager() = default;
  ~CBRG_LODModelManager();
  CBRG_LODModelManager(const CBRG_LODModelManager&) = delete;
  CBRG_LODModelManager& operator=(const CBRG_LODModelManager&) = delete;

  void SetMeshManager(CBRG_MeshManager* meshes) { m_pMeshes = meshes; }

  // The record of the name (case-blind), or null; takes the fade shaders on the first call.
  LODModel* Find(const char* name);
  // Shared by name; null when the file cannot be read or parsed.
  LODModel* Acquire(const char* name);
  // A plain model file or a "BLM" definition; null when refused (what was taken is given back).
  LODModel* Parse(const char* name, const uint8_t* data, uint32_t size, bool skipLookup);
  void Release(LODModel* record);
  // Every record goes whatever its count; the fade shaders are given back.
  void Clear();
  // Draws one instance at distance d from the camera.
  void Draw(const CBRG_Matrix& world, const LODModel* record, float distance);

  uint32_t Count() const { return static_cast<uint32_t>(m_Records.size()); }
  // The billboard batches the scenes empty at the start of a visibility pass and submit after
  // their objects.
  CBRG_BillboardBatchCache& Batches() { return m_Batches; }

  float m_RenderDistance = 13000.0f;  // view distance - 2000, or console command 86
  int32_t m_ReflectionPass = 0;       // set while the water reflection pass draws (mirrored quads)

 private:
  void Free(LODModel* record);
  void DrawModel(const CBRG_Matrix& world, CBRG_Model* model, CBRG_UserShader* shader, float alpha);
  void DrawBillboard(const CBRG_Matrix& world, const LODModel* record, float alpha);

  std::vector<std::unique_ptr<LODModel>> m_Records;
  CBRG_MeshManager* m_pMeshes = nullptr;
  CBRG_BillboardBatchCache m_Batches;
  CBRG_UserShader* m_pFadeA = nullptr;
  CBRG_UserShader* m_pFadeB = nullptr;
  bool m_ShadersTaken = false;
};
