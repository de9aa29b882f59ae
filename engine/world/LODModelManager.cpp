// Level-of-detail models: the "BLM" reader, sharing and the faded draw.
#include "engine/world/LODModelManager.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "foundation/FileSystem.h"
#include "foundation/Tokens.h"
#include "engine/mesh/MeshManager.h"
#include "engine/mesh/Model.h"
#include "renderer/Renderer.h"
#include "renderer/UserShaderCache.h"

namespace {
constexpr const char* kBillboardShader = "Opaque.ush";
constexpr const char* kFadeShader = "TFade.ush";

// The clamp keeps the product within 0 to 255, so the shifted byte cannot spill or wrap. The cast
// truncates: alpha 0.5 gives 127.5, then 127, so the result is 0x7FFFFFFF.
uint32_t WhiteWithAlpha(float alpha) {
  const float scaled = std::clamp(alpha, 0.0f, 1.0f) * 255.0f;
  return (static_cast<uint32_t>(scaled) << 24) | 0x00FFFFFFu;
}

bool IsDefinition(const uint8_t* data, uint32_t size) {
  return size >= 3 && std::toupper(data[0]) == 'B' && std::toupper(data[1]) == 'L' && std::toupper(data[2]) == 'M';
}
}  // namespace

// Parse gives a bare model file one level with distance FLT_MAX, and Draw then fades it by the
// render distance alone. A definition with one level carries its own switch distance instead.
bool LODModel::Plain() const { return levelCount == 1 && distances[0] == FLT_MAX; }

CBRG_LODModelManager::~CBRG_LODModelManager() {
  // Clear must come first, because freeing the records hands their billboards back to m_Batches.
  Clear();
  m_Batches.Free();
}

// Looks a record up without touching its reference count; callers that keep the result add the
// reference themselves. The first call made once a renderer exists also takes the two fade
// shaders, even when the name is null.
LODModel* CBRG_LODModelManager::Find(const char* name) {
  if (!m_ShadersTaken && m_pMeshes != nullptr && m_pMeshes->Renderer() != nullptr) {
    CBRG_UserShaderCache& shaders = m_pMeshes->Renderer()->UserShaderCache();
    m_pFadeA = shaders.Acquire(kFadeShader);
    m_pFadeB = shaders.Acquire(kFadeShader);
    m_ShadersTaken = true;
  }
  if (name == nullptr) return nullptr;
  const uint32_t hash = HashStringNoCaseOrNull(name);
  for (const auto& record : m_Records) {
    // The hash is a cheap filter, and the name comparison settles two names that share a hash.
    if (record->hash == hash && platform::StrEqualNoCase(record->name, name)) return record.get();
  }
  return nullptr;
}

LODModel* CBRG_LODModelManager::Acquire(const char* name) {
  if (LODModel* found = Find(name)) {
    ++found->refs;
    return found;
  }
  if (name == nullptr || m_pMeshes == nullptr || m_pMeshes->Renderer() == nullptr) return nullptr;
  CBRG_FileSystem* files = m_pMeshes->Renderer()->FileSystem();
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (files == nullptr || files->LoadFile(name, &data, &size, 0) != platform::S_OK) return nullptr;
  // The lookup is skipped because Find has just failed for this name. The file buffer is freed
  // afterwards whether or not parsing succeeded.
  LODModel* record = Parse(name, data, size, true);
  files->FreeFile(data);
  return record;
}

// Gives back what the record holds but leaves the record itself in the list. It walks every slot
// rather than levelCount, so a half-read definition is covered too, and the nulled pointers make a
// second call harmless.
void CBRG_LODModelManager::Free(LODModel* record) {
  if (record->billboard != nullptr) m_Batches.Release(record->billboard);
  record->billboard = nullptr;
  for (CBRG_Model*& model : record->levels) {
    if (model != nullptr && m_pMeshes != nullptr) m_pMeshes->ReleaseModel(model);
    model = nullptr;
  }
}

// Builds a record from a definition or a bare model. It joins m_Records, with one reference for
// the caller, only after everything has loaded, so Find never returns a partial record.
LODModel* CBRG_LODModelManager::Parse(const char* name, const uint8_t* data, uint32_t size, bool skipLookup) {
  if (name == nullptr || data == nullptr || m_pMeshes == nullptr) return nullptr;
  if (!skipLookup) {
    if (LODModel* found = Find(name)) {
      ++found->refs;
      return found;
    }
  }
  auto record = std::make_unique<LODModel>();
  platform::StrCopy(record->name, sizeof(record->name), name);
  record->hash = HashStringNoCaseOrNull(name);

  if (!IsDefinition(data, size)) {
    record->levels[0] = m_pMeshes->GetModelFromMemory(name, data, size);
    if (record->levels[0] == nullptr) return nullptr;
    record->levelCount = 1;
    record->distances[0] = FLT_MAX;
  } else {
    CBRG_TokenReader reader(reinterpret_cast<const char*>(data), size);
    bool ok = reader.Next() && reader.Is("BLM");
    int32_t next = 0;
    while (ok && reader.Next()) {
      if (reader.Is("count")) {
        const bool has = reader.Next();
        const int32_t n = has ? std::atoi(reader.Token()) : -1;
        if (!has || n < 0 || n > LODModel::kMaxLevels) {
          ok = false;
          break;
        }
        // Zero levels is accepted here, for a definition that has only a billboard. Slots filled
        // by earlier lines are released first, or their model references would be lost.
        record->levelCount = n;
        for (int32_t k = 0; k < LODModel::kMaxLevels; ++k) {
          if (record->levels[k] != nullptr) m_pMeshes->ReleaseModel(record->levels[k]);
          record->levels[k] = nullptr;
          record->distances[k] = 0.0f;
        }
      } else if (reader.Is("m")) {
        // Levels fill in file order and may not exceed the declared count: with a count of 2, a
        // third model line fails the whole definition. Draw takes the first level whose distance
        // exceeds the object's, so nearer levels belong first.
        if (next >= record->levelCount || next >= LODModel::kMaxLevels || !reader.Next()) {
          ok = false;
          break;
        }
        char mesh[256];
        platform::StrCopy(mesh, sizeof(mesh), reader.Token());
        if (!reader.Next()) {
          ok = false;
          break;
        }
        const float distance = static_cast<float>(std::strtod(reader.Token(), nullptr));
        CBRG_Model* model = m_pMeshes->GetModel(mesh);
        if (model == nullptr) {
          ok = false;
          break;
        }
        record->levels[next] = model;
        record->distances[next] = distance;
        ++next;
      } else if (reader.Is("t")) {
        char texture[256] = {};
        float numbers[4] = {};
        bool whole = reader.Next();
        if (whole) platform::StrCopy(texture, sizeof(texture), reader.Token());
        for (float& v : numbers) {
          // Once a token is missing, nothing more is read and the line fails as a whole.
          whole = whole && reader.Next();
          if (whole) v = static_cast<float>(std::strtod(reader.Token(), nullptr));
        }
        if (!whole) {
          ok = false;
          break;
        }
        // A second billboard line is ignored.
        if (record->billboard != nullptr) continue;
        record->billboard = m_Batches.FindOrCreate(m_pMeshes->Renderer(), texture, kBillboardShader, false,
                                                   CBRG_BatchCache<CBRG_BillboardBatch>::kSharedQuads);
        const float a = numbers[0], b = numbers[1], c = numbers[2], d = numbers[3];
        // Numbers 0 0 1 1 become the pairs (1,1), (1,0), (0,0), (0,1).
        const float corners[8] = {c, d, c, b, a, b, a, d};
        std::memcpy(record->corners, corners, sizeof(corners));
      }
    }
    if (ok) {
      // Fewer model lines than the count leaves an empty slot and fails the definition; with no
      // levels there must be a billboard.
      for (int32_t k = 0; k < record->levelCount; ++k) ok = ok && record->levels[k] != nullptr;
      ok = ok && (record->billboard != nullptr || record->levelCount > 0);
    }
    if (!ok) {
      // Destroying the record would not return its models and billboard, so they are released
      // explicitly.
      Free(record.get());
      return nullptr;
    }
  }
  if (record->levelCount > 0) {
    const CBRG_Model* first = record->levels[0];
    std::memcpy(record->centre, first->m_BoxCentre, sizeof(record->centre));
    // The billboard size follows the first level's half height plus a fifth: 5 gives 6.
    record->radius = first->m_BoxHalf[1] * 1.2f;
  } else {
    record->centre[1] = LODModel::kBillboardOnlyCentreY;
    record->radius = LODModel::kBillboardOnlyRadius;
  }
  record->refs = 1;
  m_Records.push_back(std::move(record));
  // The move has emptied the local pointer, so the result comes from the list. Records are held by
  // pointer, so their addresses survive the list growing.
  return m_Records.back().get();
}

// Only the last reference frees the record, after which the pointer is dangling. A record not in
// the list is left alone.
void CBRG_LODModelManager::Release(LODModel* record) {
  if (record == nullptr) return;
  if (record->refs > 1) {
    --record->refs;
    return;
  }
  for (size_t i = 0; i < m_Records.size(); ++i) {
    if (m_Records[i].get() != record) continue;
    Free(record);
    m_Records.erase(m_Records.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

// Ignores reference counts, so every record pointer handed out before becomes invalid. Resetting
// the flag lets the next Find take the shaders again.
void CBRG_LODModelManager::Clear() {
  for (auto& record : m_Records) Free(record.get());
  m_Records.clear();
  if (m_ShadersTaken && m_pMeshes != nullptr && m_pMeshes->Renderer() != nullptr) {
    CBRG_UserShaderCache& shaders = m_pMeshes->Renderer()->UserShaderCache();
    if (m_pFadeA != nullptr) shaders.Release(m_pFadeA);
    if (m_pFadeB != nullptr) shaders.Release(m_pFadeB);
  }
  m_pFadeA = m_pFadeB = nullptr;
  m_ShadersTaken = false;
}

void CBRG_LODModelManager::DrawModel(const CBRG_Matrix& world, CBRG_Model* model, CBRG_UserShader* shader,
                                     float alpha) {
  CBRG_Renderer* renderer = m_pMeshes != nullptr ? m_pMeshes->Renderer() : nullptr;
  if (model == nullptr || renderer == nullptr) return;
  renderer->PushWorldMatrix(world);
  if (shader == nullptr && alpha >= 1.0f) {
    model->Submit();
    return;
  }
  renderer->SetOverrideShader(shader);
  renderer->SetTextureFactor(WhiteWithAlpha(alpha));
  model->Submit();
  // White and no override are put back so that later draws do not inherit this fade.
  renderer->SetTextureFactor(0xFFFFFFFFu);
  renderer->SetOverrideShader(nullptr);
}

void CBRG_LODModelManager::DrawBillboard(const CBRG_Matrix& world, const LODModel* record, float alpha) {
  if (record->billboard == nullptr) return;
  // Only the translation of the world matrix is used; its rotation and scale do not affect the
  // billboard.
  const float centre[3] = {world.m[3][0] + record->centre[0], world.m[3][1] + record->centre[1],
                           world.m[3][2] + record->centre[2]};
  const float* c = record->corners;
  // Mirrored in the reflection pass: corners 2, 1, 4, 3.
  const float mirrored[8] = {c[2], c[3], c[0], c[1], c[6], c[7], c[4], c[5]};
  // Swapping the pairs this way exchanges the second coordinates and keeps the first, which flips
  // the picture along one axis.
  record->billboard->AddFacing(centre, m_ReflectionPass != 0 ? mirrored : c, record->radius, alpha);
}

void CBRG_LODModelManager::Draw(const CBRG_Matrix& world, const LODModel* record, float d) {
  const float r = m_RenderDistance;
  if (record == nullptr || d > r) return;
  if (record->levelCount == 0) {
    DrawBillboard(world, record, 1.0f);
    return;
  }
  if (record->Plain()) {
    CBRG_Model* model = record->levels[0];
    // Models wide in x or z skip the fade and stay opaque up to the render distance, beyond which
    // the check at the top still drops them.
    if (model->m_BoxHalf[0] > kAlwaysDrawnHalfExtent || model->m_BoxHalf[2] > kAlwaysDrawnHalfExtent) {
      DrawModel(world, model, nullptr, 1.0f);
    } else if (d < r - kFadeBand) {
      DrawModel(world, model, nullptr, 1.0f);
    } else if (d < r) {
      DrawModel(world, model, m_pFadeB, (r - d) / kFadeBand);
    }
    return;
  }
  const int32_t last = record->levelCount - 1;
  for (int32_t i = 0; i <= last; ++i) {
    if (!(d < record->distances[i])) continue;
    // Cross-fade at the end of the last level: f falls from 1 to 0 as the model thins out. The
    // billboard starts at about 0.3 and is opaque from f = 0.3 down, so at f = 0.5 it has 0.8 and
    // the model 0.5.
    if (i == last && record->billboard != nullptr && d > record->distances[i] - kFadeBand) {
      const float f = (record->distances[i] - d) / kFadeBand;
      DrawBillboard(world, record, std::min(1.0f, 1.0f - f + 0.3f));
      DrawModel(world, record->levels[i], m_pFadeA, f);
    } else if (d < r) {
      DrawModel(world, record->levels[i], nullptr, 1.0f);
    }
    return;
  }
  // Reached when the object is beyond every level's distance. A billboard stands in at full alpha;
  // without one the last level stays and fades out over the final band before the render distance.
  if (record->billboard != nullptr) {
    DrawBillboard(world, record, 1.0f);
  } else if (d < r - kFadeBand) {
    DrawModel(world, record->levels[last], nullptr, 1.0f);
  } else {
    DrawModel(world, record->levels[last], m_pFadeB, (r - d) / kFadeBand);
  }
}
