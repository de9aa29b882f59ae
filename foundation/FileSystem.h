// Loading of whole files by name through the file-location index "FileLoc.dir", the name
// itself and a list of search folders, with a small pool of reusable large buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NodePool.h"
#include "foundation/PtrList.h"
#include "platform/sys/Sys.h"

class CBRG_FileSystem {
 public:
  static constexpr uint32_t kIndexBuckets = 0x4000;
  static constexpr uint32_t kRecycleBufferSize = 0x100000;
  static constexpr size_t kFolderSize = 512;
  static constexpr size_t kIndexPathSize = 256;

  CBRG_FileSystem();
  virtual ~CBRG_FileSystem();
  CBRG_FileSystem(const CBRG_FileSystem&) = delete;
  CBRG_FileSystem& operator=(const CBRG_FileSystem&) = delete;

  // As LoadFile, but the index is keyed by the bare file name, and the path the file was found
  // under is copied to `pathOut` (when given). A source whose path does not fit in `pathCap`
  // is passed over.
  virtual platform::HRESULT LoadFileWithPath(const char* name, char* pathOut, size_t pathCap,
                                             uint8_t** data, uint32_t* size, int plain);
  // The whole file, found through the index (keyed by the unchanged name), the name itself,
  // then the bare file name in each search folder. plain != 0: a new buffer; plain == 0: the
  // buffer may come from the recycle pool. Either way give it back with FreeFile. Empty files
  // are never found. 0 or E_FAIL (outputs cleared).
  virtual platform::HRESULT LoadFile(const char* name, uint8_t** data, uint32_t* size, int plain);
  // Executable resources do not exist on this platform: always E_FAIL with the outputs cleared.
  virtual platform::HRESULT LoadResource(void* module, const char* typeName, const char* resourceName,
                                         uint8_t** data, uint32_t* size, int copy);
  // Gives a loaded buffer back: a recycled buffer returns to the pool, any other is freed.
  virtual void FreeFile(void* data);

  // Appends a folder ("\" added unless it ends in "\" or "/"); an empty text is ignored.
  void AddSearchDir(const char* folder);
  // Adds the folder and, depth first in name order, all its sub-folders. Symbolic links to
  // folders are followed, but no folder is entered twice.
  void AddSearchDirTree(const char* folder);
  // Reads [PATH] "searchdir%d" then "searchpath%d" (n from 0 until the value "NONE").
  void ReadSearchDirIni(const char* path);
  // Reads the file-location index. A missing file leaves the index as it was; a file that is
  // not a complete version-100 index leaves it empty. 0 or E_FAIL.
  platform::HRESULT ReadFileLocDir(const char* path);
  platform::HRESULT ReadFileLocDirFromMemory(const uint8_t* bytes, size_t size);
  // Path of an existing non-empty file (same order as LoadFile) and its size, without reading.
  platform::HRESULT FindFile(const char* name, char* pathOut, size_t pathCap, uint32_t* sizeOut);

  uint32_t IndexCount() const { return m_IndexCount; }
  // Path the index holds for a bare file name (case-blind), or nullptr.
  const char* FindIndexPath(const char* name) const;
  uint32_t SearchDirCount() const { return m_SearchDirs.Count(); }
  const char* SearchDirAt(uint32_t index) const;
  uint32_t FreeBufferCount() const { return m_FreeBuffers.Count(); }
  uint32_t BuffersInUseCount() const { return m_BuffersInUse.Count(); }

 private:
  struct IndexEntry {
    uint32_t hash;
    uint32_t nameOffset;
    char path[kIndexPathSize];
    const char* name;
  };
  struct FileBuffer {
    uint8_t* data;
    uint32_t capacity;
  };
  static void DeleteFileBuffer(void* record);

  void ClearIndex();
  void AddTree(const std::string& folder, std::vector<platform::FileId>& visited);
  // Candidate paths in lookup order; `accept` returns true to stop at one.
  template <class Accept>
  bool FindCandidate(const char* name, const char* indexKey, Accept accept) const;
  platform::HRESULT ReadCandidate(const std::string& path, int plain, uint8_t** data, uint32_t* size);

  std::unique_ptr<IndexEntry[]> m_pEntries;
  std::unique_ptr<CBRG_BucketChain[]> m_pIndex;
  uint32_t m_IndexCount = 0;
  CBRG_PtrList m_FreeBuffers;
  CBRG_PtrList m_BuffersInUse;
  CBRG_PtrList m_SearchDirs;
};
