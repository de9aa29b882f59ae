// File system: file-location index, search folders and the buffer recycle pool.
#include "foundation/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/Tokens.h"

using platform::E_FAIL;
using platform::HRESULT;
using platform::S_OK;

namespace {

// Turns file names into loaded buffers or paths by trying candidate paths in a fixed order until
// one works. FindCandidate produces the candidates, and the loaders and FindFile pass it a
// callback that does the real test, so an unusable candidate simply leads to the next.
// ReadCandidate takes a buffer from the free list or the heap, and FreeFile tells the two apart by
// looking through the in-use list. The index chains point into one entry array, so they are
// emptied before that array is replaced.
constexpr uint32_t kFileLocVersion = 100;
constexpr size_t kFileLocRecordSize = 4 + CBRG_FileSystem::kIndexPathSize;
constexpr size_t kIniValueSize = 260;

// Size of a readable, non-empty regular file that fits a 32-bit size, or 0.
uint32_t UsableFileSize(const std::string& path) {
  int64_t size = platform::GetFileSize(path.c_str());
  if (size <= 0 || size >= static_cast<int64_t>(UINT32_MAX)) return 0;
  return static_cast<uint32_t>(size);
}

// A short read counts as failure, so a file that shrank after its size was taken is not returned
// half filled.
bool ReadExactly(const std::string& path, uint8_t* buffer, uint32_t size) {
  FILE* file = platform::OpenFile(path.c_str(), "rb");
  if (file == nullptr) return false;
  size_t got = std::fread(buffer, 1, size, file);
  std::fclose(file);
  return got == size;
}

// Accepts null pointers because the loaders call it before they check their arguments; even a
// refused call leaves the outputs cleared.
void ClearOutputs(uint8_t** data, uint32_t* size) {
  if (data != nullptr) *data = nullptr;
  if (size != nullptr) *size = 0;
}

}  // namespace

void CBRG_FileSystem::DeleteFileBuffer(void* record) {
  auto* buffer = static_cast<FileBuffer*>(record);
  delete[] buffer->data;
  delete buffer;
}

// These two buffers are the only pool records ever created, so at most two loads can hold a
// recycled buffer at once; further loads use the heap.
CBRG_FileSystem::CBRG_FileSystem() : m_pIndex(new CBRG_BucketChain[kIndexBuckets]) {
  m_FreeBuffers.SetOwner(&DeleteFileBuffer);
  m_BuffersInUse.SetOwner(&DeleteFileBuffer);
  m_SearchDirs.SetOwner(&DeleteArray<char>);
  for (int i = 0; i < 2; ++i) {
    m_FreeBuffers.PushBack(new FileBuffer{new uint8_t[kRecycleBufferSize], kRecycleBufferSize});
  }
}

CBRG_FileSystem::~CBRG_FileSystem() { ClearIndex(); }

// The entry array stays allocated here; only the chains that point into it are emptied.
void CBRG_FileSystem::ClearIndex() {
  for (uint32_t i = 0; i < kIndexBuckets; ++i) m_pIndex[i].Clear();
  m_IndexCount = 0;
}

// ---- Index ------------------------------------------------------------------------------

HRESULT CBRG_FileSystem::ReadFileLocDir(const char* path) {
  std::vector<uint8_t> bytes;
  // A failed read returns before anything is cleared, which is how the old index survives a
  // missing file.
  if (path == nullptr || !platform::ReadWholeFile(path, bytes)) return E_FAIL;
  return ReadFileLocDirFromMemory(bytes.data(), bytes.size());
}

// The layout is a 12-byte header (magic, version, count) followed by 260-byte records of a 4-byte
// name offset and a 256-byte path. Two records therefore need 532 bytes. Clearing comes first, so
// every refusal leaves an empty index.
HRESULT CBRG_FileSystem::ReadFileLocDirFromMemory(const uint8_t* bytes, size_t size) {
  ClearIndex();
  platform::ByteReader reader(bytes, bytes != nullptr ? size : 0);
  char magic[4] = {};
  reader.Bytes(magic, sizeof(magic));
  uint32_t version = reader.U32();
  uint32_t count = reader.U32();
  if (!reader.Ok() || std::memcmp(magic, "BDIR", 4) != 0 || version != kFileLocVersion) return E_FAIL;
  if (count == 0) return S_OK;
  // The count comes from the file: refuse it before allocating when the records are not there.
  if (count > reader.Remaining() / kFileLocRecordSize) return E_FAIL;
  // The chains were emptied above, so no node still points into the array released here.
  m_pEntries.reset(new (std::nothrow) IndexEntry[count]);
  if (m_pEntries == nullptr) return E_FAIL;
  for (uint32_t i = 0; i < count; ++i) {
    IndexEntry& entry = m_pEntries[i];
    entry.nameOffset = reader.U32();
    reader.Bytes(entry.path, sizeof(entry.path));
    // The key (and so the path) must end inside the field; one that runs past it is refused.
    if (!reader.Ok() || entry.nameOffset >= kIndexPathSize ||
        std::memchr(entry.path + entry.nameOffset, 0, kIndexPathSize - entry.nameOffset) == nullptr) {
      ClearIndex();
      return E_FAIL;
    }
    // The key is the tail of the entry's own path: with offset 5, "data\a.tga" gives "a.tga". The
    // pointer stays valid because the array is never resized.
    entry.name = entry.path + entry.nameOffset;
    entry.hash = HashStringNoCaseOrNull(entry.name);
    // The mask works as a remainder only while kIndexBuckets is a power of two. For example, hash
    // 0x12345678 goes to bucket 0x1678.
    if (m_pIndex[entry.hash & (kIndexBuckets - 1)].InsertHead(&entry) == nullptr) {
      ClearIndex();
      return E_FAIL;
    }
    ++m_IndexCount;
  }
  return S_OK;
}

const char* CBRG_FileSystem::FindIndexPath(const char* name) const {
  if (name == nullptr || m_IndexCount == 0) return nullptr;
  uint32_t hash = HashStringNoCaseOrNull(name);
  for (PoolNode* node = m_pIndex[hash & (kIndexBuckets - 1)].Head(); node != nullptr; node = node->next) {
    const auto* entry = static_cast<const IndexEntry*>(node->data);
    // Different hashes can share a bucket, so the full hash is compared first and the text only
    // when it matches.
    if (entry->hash == hash && platform::StrCompareNoCase(entry->name, name) == 0) return entry->path;
  }
  return nullptr;
}

// ---- Search folders ---------------------------------------------------------------------

void CBRG_FileSystem::AddSearchDir(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return;
  char* copy = new char[kFolderSize];
  // The limit of 511 leaves room for the separator: the longest copy has 510 characters, the
  // separator lands at index 510 and the terminator at 511.
  size_t length = platform::StrCopy(copy, kFolderSize - 1, folder);
  if (copy[length - 1] != '\\' && copy[length - 1] != '/') {
    copy[length] = '\\';
    copy[length + 1] = '\0';
  }
  // The list takes ownership only when the insertion succeeds; otherwise the copy is freed here.
  if (m_SearchDirs.PushBack(copy) == nullptr) delete[] copy;
}

void CBRG_FileSystem::AddSearchDirTree(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return;
  std::vector<platform::FileId> visited;
  AddTree(folder, visited);
}

// The visited list is shared by the whole walk, not just the current branch, so two links to one
// folder add it once. The folder must not be empty, because the last character of the prefix is
// examined.
void CBRG_FileSystem::AddTree(const std::string& folder, std::vector<platform::FileId>& visited) {
  platform::FileId id{};
  if (platform::GetFileId(folder.c_str(), id)) {
    if (std::find(visited.begin(), visited.end(), id) != visited.end()) return;  // a link loop
    visited.push_back(id);
  }
  AddSearchDir(folder.c_str());
  std::vector<platform::DirEntry> entries;
  // The folder was added before this point, so one that cannot be listed still serves as a search
  // folder.
  if (!platform::ListDirectory(folder.c_str(), entries)) return;
  std::string prefix = folder;
  if (prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  for (const platform::DirEntry& entry : entries) {
    std::string sub = prefix + entry.name;
    if (sub.size() + 1 >= kFolderSize) continue;  // would not fit a folder string
    bool isFolder = entry.isDirectory || (entry.isSymlink && platform::DirectoryExists(sub.c_str()));
    if (isFolder) AddTree(sub, visited);
  }
}

const char* CBRG_FileSystem::SearchDirAt(uint32_t index) const {
  PoolNode* node = m_SearchDirs.First();
  for (uint32_t i = 0; i < index && node != nullptr; ++i) node = node->next;
  return node != nullptr ? static_cast<const char*>(node->data) : nullptr;
}

void CBRG_FileSystem::ReadSearchDirIni(const char* path) {
  if (path == nullptr) return;
  const char* kinds[2] = {"searchdir%d", "searchpath%d"};
  for (int kind = 0; kind < 2; ++kind) {
    // Counting restarts at 0 for each kind and stops at the first missing number: with searchdir0,
    // searchdir1 and searchdir3, the last is never read. An empty value adds nothing but does not
    // stop the count.
    for (int n = 0;; ++n) {
      char key[32];
      char value[kIniValueSize];
      platform::FormatBounded(key, sizeof(key), kinds[kind], n);
      platform::GetPrivateProfileStringA("PATH", key, "NONE", value, sizeof(value), path);
      if (std::strcmp(value, "NONE") == 0) break;
      if (kind == 0) {
        AddSearchDir(value);
      } else {
        AddSearchDirTree(value);
      }
    }
  }
}

// ---- Loading ----------------------------------------------------------------------------

template <class Accept>
bool CBRG_FileSystem::FindCandidate(const char* name, const char* indexKey, Accept accept) const {
  // An index hit is only a first try. If the callback rejects that path, the search goes on with
  // the name itself and then the folders.
  if (const char* indexed = FindIndexPath(indexKey); indexed != nullptr && accept(std::string(indexed))) {
    return true;
  }
  if (accept(std::string(name))) return true;
  char bare[kFolderSize];
  GetFileNamePart(name, bare, sizeof(bare));
  for (PoolNode* node = m_SearchDirs.First(); node != nullptr; node = node->next) {
    // Folder strings already end in a separator, so plain joining is enough: "data\" and
    // "ui\a.tga" give "data\a.tga".
    if (accept(std::string(static_cast<const char*>(node->data)) + bare)) return true;
  }
  return false;
}

HRESULT CBRG_FileSystem::ReadCandidate(const std::string& path, int plain, uint8_t** data, uint32_t* size) {
  uint32_t fileSize = UsableFileSize(path);
  if (fileSize == 0) return E_FAIL;
  uint8_t* buffer = nullptr;
  // Testing one free buffer is enough because all have the same capacity. A file of 1048576 bytes
  // still fits; one byte more goes to the heap.
  if (plain == 0 && m_FreeBuffers.Last() != nullptr &&
      static_cast<FileBuffer*>(m_FreeBuffers.Last()->data)->capacity >= fileSize) {
    auto* record = static_cast<FileBuffer*>(m_FreeBuffers.Detach(m_FreeBuffers.Last()));
    // The record joins the in-use list before the read, so that FreeFile can recognise the buffer
    // if the read fails.
    if (m_BuffersInUse.PushBack(record) == nullptr) {
      m_FreeBuffers.PushBack(record);
      return E_FAIL;
    }
    buffer = record->data;
  } else {
    buffer = new (std::nothrow) uint8_t[fileSize];
    if (buffer == nullptr) return E_FAIL;
  }
  if (!ReadExactly(path, buffer, fileSize)) {
    // Handles both kinds of buffer. The outputs are set only after a complete read, so a failed
    // candidate leaves them cleared for the next.
    FreeFile(buffer);
    return E_FAIL;
  }
  *data = buffer;
  *size = fileSize;
  return S_OK;
}

HRESULT CBRG_FileSystem::LoadFile(const char* name, uint8_t** data, uint32_t* size, int plain) {
  ClearOutputs(data, size);
  if (name == nullptr || name[0] == '\0' || data == nullptr || size == nullptr) return E_FAIL;
  bool found = FindCandidate(name, name, [&](const std::string& path) {
    return platform::Succeeded(ReadCandidate(path, plain, data, size));
  });
  return found ? S_OK : E_FAIL;
}

HRESULT CBRG_FileSystem::LoadFileWithPath(const char* name, char* pathOut, size_t pathCap, uint8_t** data,
                                          uint32_t* size, int plain) {
  ClearOutputs(data, size);
  if (name == nullptr || name[0] == '\0' || data == nullptr || size == nullptr) return E_FAIL;
  char bare[kFolderSize];
  GetFileNamePart(name, bare, sizeof(bare));
  bool found = FindCandidate(name, bare, [&](const std::string& path) {
    // Checked before loading, so no buffer is taken for a path that cannot be reported. The
    // terminator counts: 260 characters need a capacity of 261.
    if (pathOut != nullptr && path.size() >= pathCap) return false;
    if (platform::Failed(ReadCandidate(path, plain, data, size))) return false;
    if (pathOut != nullptr) platform::StrCopy(pathOut, pathCap, path.c_str());
    return true;
  });
  return found ? S_OK : E_FAIL;
}

HRESULT CBRG_FileSystem::FindFile(const char* name, char* pathOut, size_t pathCap, uint32_t* sizeOut) {
  if (sizeOut != nullptr) *sizeOut = 0;
  if (name == nullptr || name[0] == '\0') return E_FAIL;
  bool found = FindCandidate(name, name, [&](const std::string& path) {
    if (pathOut != nullptr && path.size() >= pathCap) return false;
    uint32_t fileSize = UsableFileSize(path);
    if (fileSize == 0) return false;
    // Opening the file proves that it can be read, which its size alone does not show.
    FILE* file = platform::OpenFile(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    if (pathOut != nullptr) platform::StrCopy(pathOut, pathCap, path.c_str());
    if (sizeOut != nullptr) *sizeOut = fileSize;
    return true;
  });
  return found ? S_OK : E_FAIL;
}

HRESULT CBRG_FileSystem::LoadResource(void*, const char*, const char*, uint8_t** data, uint32_t* size, int) {
  ClearOutputs(data, size);
  return E_FAIL;
}

// The pointer must be exactly the one a load returned, since it is matched by address and anything
// not in the in-use list goes to delete[]. Null is ignored.
void CBRG_FileSystem::FreeFile(void* data) {
  if (data == nullptr) return;
  for (PoolNode* node = m_BuffersInUse.First(); node != nullptr; node = node->next) {
    if (static_cast<FileBuffer*>(node->data)->data == data) {
      void* record = m_BuffersInUse.Detach(node);
      // The record returns to the tail, where ReadCandidate looks first. If the list cannot take
      // it, the buffer is destroyed and the pool shrinks.
      if (m_FreeBuffers.PushBack(record) == nullptr) DeleteFileBuffer(record);
      return;
    }
  }
  delete[] static_cast<uint8_t*>(data);
}
