// The user-shader cache: records shared by path (case-blind hash plus file name).
#include "renderer/UserShaderCache.h"

#include <strings.h>

#include "foundation/Tokens.h"
#include "renderer/Log.h"
#include "renderer/UserShader.h"

// Shares parsed user shaders between callers through a reference count. Acquire walks the list for
// a record that matches the path and counts it up, or parses the file into a new record and
// appends that. Release looks the record up by its pointer, counts it down and removes it from the
// list with the last reference.
CBRG_UserShaderCache::CBRG_UserShaderCache(CBRG_FileSystem* fileSystem) : m_pFileSystem(fileSystem) {
  m_Shaders.SetOwner(DeleteObject<CBRG_UserShader>);
}

CBRG_UserShaderCache::~CBRG_UserShaderCache() { m_Shaders.Clear(); }

CBRG_UserShader* CBRG_UserShaderCache::Acquire(const char* path) {
  if (!path) return nullptr;
  char name[CBRG_UserShader::kNameSize + 1];
  GetFileNamePart(path, name);
  const uint32_t hash = HashStringNoCaseOrNull(path);
  for (PoolNode* node = m_Shaders.First(); node; node = node->next) {
    auto* shader = static_cast<CBRG_UserShader*>(node->data);
    // The hash is taken over the whole path, so equal file names in two folders still get separate
    // records. The name check separates paths whose hashes collide.
    if (shader && shader->m_Hash == hash && strncasecmp(shader->m_Name, name, CBRG_UserShader::kNameSize - 1) == 0) {
      ++shader->m_RefCount;
      return shader;
    }
  }
  auto* shader = new CBRG_UserShader();
  shader->m_RefCount = 1;
  shader->m_Hash = hash;
  if (shader->Parse(m_pFileSystem, path) != platform::S_OK || !m_Shaders.PushBack(shader)) {
    delete shader;
    return nullptr;
  }
  return shader;
}

platform::HRESULT CBRG_UserShaderCache::Release(CBRG_UserShader* shader) {
  PoolNode* found = nullptr;
  if (shader) {
    for (PoolNode* node = m_Shaders.First(); node; node = node->next)
      if (node->data == shader) {
        found = node;
        break;
      }
  }
  if (!found) {
    LogPrint(&g_RendererLog, "ERROR::Trying to deallocate unreference user shader!\n");
    return platform::E_FAIL;
  }
  m_Shaders.SetCursor(found);
  if (shader->m_RefCount > 1) --shader->m_RefCount;
  else m_Shaders.Remove(found);
  return platform::S_OK;
}
