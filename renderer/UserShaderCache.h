// The renderer's cache of user-shader materials: one record per distinct ".ush" path, shared
// with a reference count. Main thread only.
#pragma once

#include "foundation/PtrList.h"
#include "platform/sys/Sys.h"

class CBRG_FileSystem;
class CBRG_UserShader;

class CBRG_UserShaderCache {
 public:
  explicit CBRG_UserShaderCache(CBRG_FileSystem* fileSystem = nullptr);
  ~CBRG_UserShaderCache();
  CBRG_UserShaderCache(const CBRG_UserShaderCache&) = delete;
  CBRG_UserShaderCache& operator=(const CBRG_UserShaderCache&) = delete;

  void SetFileSystem(CBRG_FileSystem* fileSystem) { m_pFileSystem = fileSystem; }
  // The shader of that path with one more reference, else the file parsed into a new record
  // (count 1). Null, after a logged error, when the file is missing or does not parse; nothing
  // is cached then.
  CBRG_UserShader* Acquire(const char* path);
  // Drops one reference; the last one deletes the record. E_FAIL, logged, for null or a shader
  // the cache does not hold.
  platform::HRESULT Release(CBRG_UserShader* shader);
  uint32_t Count() const { return m_Shaders.Count(); }

 private:
  CBRG_PtrList m_Shaders;  // owns its shaders
  CBRG_FileSystem* m_pFileSystem;
};
