// The batches of the world's textured quads, found by texture and shader: a scene's billboards,
// the level-of-detail billboards and the weather each keep one cache. A shared batch is found
// by the file-name part of its texture and its shader name (both case-blind) and counts its
// users; an exclusive batch is never found and has one user.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Tokens.h"
#include "platform/sys/Sys.h"
#include "renderer/QuadBatch.h"

class CBRG_Renderer;

template <class Batch>
class CBRG_BatchCache {
 public:
  static constexpr int32_t kSharedQuads = 800;

  CBRG_BatchCache() = default;
  CBRG_BatchCache(const CBRG_BatchCache&) = delete;
  CBRG_BatchCache& operator=(const CBRG_BatchCache&) = delete;

  // The first shared batch whose texture's file-name part and shader name equal the given ones
  // (case-blind; two missing shader names match), or null. The count is not changed.
  Batch* Find(const char* texture, const char* shader) const {
    char name[256];
    GetFileNamePart(texture != nullptr ? texture : "", name);
    for (const Entry& e : m_Entries) {
      if (e.exclusive || !platform::StrEqualNoCase(e.texture, name)) continue;
      if (e.hasShader != (shader != nullptr)) continue;
      if (shader == nullptr || platform::StrEqualNoCase(e.shader, shader)) return e.batch.get();
    }
    return nullptr;
  }

  // A found shared batch with one more user, or (exclusive, or none found) a new batch of
  // `quads` quads for the renderer with the texture's file-name part and the shader; null when
  // its creation fails (nothing is kept).
  Batch* FindOrCreate(CBRG_Renderer* renderer, const char* texture, const char* shader, bool exclusive,
                      int32_t quads, int32_t stageShader = 0) {
    if (!exclusive) {
      if (Batch* found = Find(texture, shader)) {
        ++EntryOf(found)->users;
        return found;
      }
    }
    char name[256];
    GetFileNamePart(texture != nullptr ? texture : "", name);
    auto batch = std::make_unique<Batch>();
    batch->m_pRenderer = renderer;
    batch->m_Exclusive = exclusive ? 1 : 0;
    if (platform::Failed(batch->Create(name, shader, stageShader, quads))) return nullptr;
    Entry entry;
    entry.texture = name;
    entry.hasShader = shader != nullptr;
    if (shader != nullptr) entry.shader = shader;
    entry.exclusive = exclusive;
    entry.batch = std::move(batch);
    m_Entries.push_back(std::move(entry));
    return m_Entries.back().batch.get();
  }

  // One user less; the last frees the batch and drops it from the cache. Unknown batches are
  // left alone.
  void Release(Batch* batch) {
    for (size_t i = 0; i < m_Entries.size(); ++i) {
      if (m_Entries[i].batch.get() != batch) continue;
      if (--m_Entries[i].users <= 0) m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }

  // Empties every batch for a new frame.
  void ClearQuads() {
    for (Entry& e : m_Entries) e.batch->Clear();
  }
  // Submits every batch holding quads.
  void SubmitAll() {
    for (Entry& e : m_Entries) e.batch->Submit();
  }
  // Frees every batch whatever its users.
  void Free() { m_Entries.clear(); }

  uint32_t Count() const { return static_cast<uint32_t>(m_Entries.size()); }
  Batch* At(uint32_t index) const { return index < m_Entries.size() ? m_Entries[index].batch.get() : nullptr; }
  // Users of a cached batch, 0 for one not held.
  int32_t Users(const Batch* batch) const {
    for (const Entry& e : m_Entries) {
      if (e.batch.get() == batch) return e.users;
    }
    return 0;
  }

 private:
  struct Entry {
    std::unique_ptr<Batch> batch;
    std::string texture;
    std::string shader;
    bool hasShader = false;
    bool exclusive = false;
    int32_t users = 1;
  };
  Entry* EntryOf(const Batch* batch) {
    for (Entry& e : m_Entries) {
      if (e.batch.get() == batch) return &e;
    }
    return nullptr;
  }

  std::vector<Entry> m_Entries;
};

using CBRG_QuadBatchCache = CBRG_BatchCache<CBRG_QuadBatch>;
using CBRG_BillboardBatchCache = CBRG_BatchCache<CBRG_BillboardBatch>;
