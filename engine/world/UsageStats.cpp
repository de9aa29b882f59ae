// "BHVD" usage files: per scene record of 2048 {id, count} pairs.
#include "engine/world/UsageStats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/FileSystem.h"
#include "foundation/Tokens.h"

namespace {

// Blends a scene's use counts from earlier runs with those of the current one. Load sets the file
// path and scene name, and ReadRecord checks the header and fills the tables from the record with
// that name. Save merges the fresh counts into the stored table and writes the file again around
// the other scenes' records. Load has to come first, because Save does nothing without a path and
// a scene name.
bool ValidHeader(const uint8_t* data, uint32_t size) {
  return size >= 8 && platform::LoadU32LE(data) == CBRG_UsageStats::kMagic &&
         platform::LoadU32LE(data + 4) == CBRG_UsageStats::kVersion;
}

void WriteTable(uint8_t* out, const UsagePair* pairs) {
  for (uint32_t i = 0; i < CBRG_UsageStats::kIds; ++i) {
    platform::StoreU16LE(out + 4 * i, pairs[i].m_Id);
    platform::StoreU16LE(out + 4 * i + 2, pairs[i].m_Count);
  }
}

}  // namespace

// The first record starts right behind the 8-byte header, so no record can lie at offset 0 and 0
// is free to mean not found.
size_t CBRG_UsageStats::FindRecord(const uint8_t* data, size_t size) const {
  // Only whole records count; names compare within their 256 bytes.
  for (size_t at = 8; at + kRecordSize <= size; at += kRecordSize) {
    const char* name = reinterpret_cast<const char*>(data + at);
    size_t length = platform::BoundedLength(name, kNameSize);
    if (platform::StrEqualNoCase(std::string_view(name, length), m_SceneName)) return at;
  }
  return 0;
}

platform::HRESULT CBRG_UsageStats::Load(CBRG_FileSystem* fileSystem, const char* fileName, const char* sceneFileName) {
  platform::StrCopy(m_FilePath, sizeof(m_FilePath), fileName != nullptr ? fileName : "");
  GetFileNamePart(sceneFileName != nullptr ? sceneFileName : "", m_SceneName);
  std::fill(m_Stored, m_Stored + kIds, UsagePair{});
  std::fill(m_Sorted, m_Sorted + kIds, UsagePair{});
  std::memset(m_Counts, 0, sizeof(m_Counts));

  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (fileSystem == nullptr || platform::Failed(fileSystem->LoadFile(fileName, &data, &size, 1))) {
    return platform::E_FAIL;
  }
  platform::HRESULT hr = ReadRecord(data, size);
  // The buffer is freed before the result is looked at, so a foreign file does not leak it.
  fileSystem->FreeFile(data);
  if (platform::Failed(hr)) return hr;
  m_Time = platform::GetTickCount();
  return platform::S_OK;
}

platform::HRESULT CBRG_UsageStats::ReadRecord(const uint8_t* data, uint32_t size) {
  if (!ValidHeader(data, size)) return platform::E_FAIL;
  if (size_t at = FindRecord(data, size); at != 0) {
    const uint8_t* table = data + at + kNameSize;
    for (uint32_t i = 0; i < kIds; ++i) {
      m_Stored[i].m_Id = platform::LoadU16LE(table + 4 * i);
      m_Stored[i].m_Count = platform::LoadU16LE(table + 4 * i + 2);
      m_Sorted[i].m_Id = static_cast<uint16_t>(i);
      m_Sorted[i].m_Count = m_Stored[i].m_Count;
    }
    // The stable sort keeps equal counts in id order: counts 5, 9, 5 for ids 0, 1, 2 come out as
    // ids 1, 0, 2.
    std::stable_sort(m_Sorted, m_Sorted + kIds,
                     [](const UsagePair& a, const UsagePair& b) { return Compare(&a, &b) < 0; });
  }
  return platform::S_OK;
}

int CBRG_UsageStats::Compare(const void* a, const void* b) {
  return static_cast<int>(static_cast<const UsagePair*>(b)->m_Count) -
         static_cast<int>(static_cast<const UsagePair*>(a)->m_Count);
}

// An id with no stored count takes the fresh one, otherwise the two are averaged, rounding down:
// 10 stored and 5 fresh give 7. An id not used in this run fades, from 10 to 5.
void CBRG_UsageStats::MergeCounts() {
  for (uint32_t i = 0; i < kIds; ++i) {
    uint32_t fresh = m_Counts[i] & 0xFFFFu;
    uint32_t stored = m_Stored[i].m_Count;
    m_Stored[i].m_Id = static_cast<uint16_t>(i);
    m_Stored[i].m_Count = static_cast<uint16_t>(stored == 0 ? fresh : (stored + fresh) / 2);
  }
}

platform::HRESULT CBRG_UsageStats::Save(CBRG_FileSystem* fileSystem) {
  if (m_FilePath[0] == '\0' || m_SceneName[0] == '\0') return platform::S_OK;
  if (platform::GetTickCount() - m_Time < kSaveAfterMs) return platform::S_OK;
  MergeCounts();

  uint8_t record[kRecordSize] = {};
  platform::StrCopy(reinterpret_cast<char*>(record), kNameSize, m_SceneName);
  WriteTable(record + kNameSize, m_Stored);

  uint8_t* data = nullptr;
  uint32_t size = 0;
  // The old file must be in memory before fopen with "wb" empties it, since the other scenes'
  // records are written back from this copy.
  if (fileSystem != nullptr && platform::Failed(fileSystem->LoadFile(m_FilePath, &data, &size, 1))) data = nullptr;
  std::FILE* file = std::fopen(platform::ResolvePath(m_FilePath).c_str(), "wb");
  bool ok = file != nullptr;
  if (ok && data != nullptr && ValidHeader(data, size)) {
    size_t at = FindRecord(data, size);
    if (at != 0) std::memcpy(data + at + kNameSize, record + kNameSize, kIds * 4);
    // A trailing partial record is dropped so an appended record stays on the record grid.
    size_t whole = 8 + (size - 8) / kRecordSize * kRecordSize;
    // A file of 8 + 8448 + 100 bytes gives whole = 8456.
    ok = std::fwrite(data, 1, whole, file) == whole;
    if (ok && at == 0) ok = std::fwrite(record, 1, kRecordSize, file) == kRecordSize;
  } else if (ok) {
    uint8_t header[8];
    platform::StoreU32LE(header, kMagic);
    platform::StoreU32LE(header + 4, kVersion);
    ok = std::fwrite(header, 1, 8, file) == 8 && std::fwrite(record, 1, kRecordSize, file) == kRecordSize;
  }
  // fclose writes out what is still buffered, so its failure counts as a failed write.
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (data != nullptr) fileSystem->FreeFile(data);
  return ok ? platform::S_OK : platform::E_FAIL;
}
