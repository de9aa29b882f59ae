// The texture manager: every texture of the program is a TextureRecord shared by file name
// (case-blind) with a reference count. TGA and DXT DDS files are read by hand; PNG, JPEG, BMP
// and other DDS files through our image readers. Records survive device resets.
#pragma once

#include <cstdint>
#include <vector>
#include <memory>
#include <unordered_map>

#include "foundation/PtrList.h"
#include "platform/gfx/Gfx.h"
#include "renderer/RendererTypes.h"

class CBRG_FileSystem;
class CBRG_Renderer;
struct DecodedImage;

class CBRG_TextureManager {
 public:
  static constexpr uint32_t kBuckets = 16384;

  explicit CBRG_TextureManager(CBRG_FileSystem* fileSystem);
  ~CBRG_TextureManager();
  CBRG_TextureManager(const CBRG_TextureManager&) = delete;
  CBRG_TextureManager& operator=(const CBRG_TextureManager&) = delete;

  // Device and renderer (the renderer tells which DXT formats the device takes).
  void Init(CBRG_Renderer* renderer);
  // The same with the device and the DXT support bits (1 DXT1 .. 16 DXT5) given directly.
  void Init(platform::gfx::Device* device, uint32_t compressedSupport);
  void SetFileSystem(CBRG_FileSystem* fileSystem) { m_pFileSystem = fileSystem; }

  // The record of that file name with one more reference, else the file loaded through the
  // file system. mipLevels 0 means 1 (255 for a full chain); skipLevels top DDS levels are left
  // out unless noSkip. Null, after a logged error, on failure.
  TextureRecord* FindOrLoad(const char* path, int32_t flags, uint32_t mipLevels, uint32_t skipLevels, int noSkip);
  // The record of the path's file name (case-blind), no reference added; null when none.
  TextureRecord* Find(const char* path) const;
  // A record from a file image (reference count 1, or one more when found by name unless
  // noFind). The data may be changed (32-bit TGA rows are flipped in place). Null on failure.
  TextureRecord* LoadFromMemory(const char* path, uint8_t* data, uint32_t size, int32_t flags, uint32_t mipLevels,
                                uint32_t skipLevels, int noFind, int noSkip);
  // Creates the device texture of a record the caller filled (2D with flag 1, else cube with
  // flag 2); with addToCache the record is hashed and cached first (the manager then owns it).
  // On failure a new record is released (a cached record is deleted), a re-created one kept
  // without a device texture, and E_FAIL returned.
  platform::HRESULT CreateTexture(TextureRecord* record, int addToCache);
  // Gives back one reference; the last one frees the texture and the record. A record the
  // manager does not hold is only logged.
  void Release(TextureRecord* record);
  void ReleaseAll();
  void ReleaseForReset();
  // Creates the device textures the reset released; a record whose texture cannot be made is
  // kept, with its holders, for the next reset.
  void RecreateAfterReset();
  // Estimated bytes of every texture.
  uint64_t GetMemoryUsage() const;
  uint32_t Count() const { return m_Records.Count(); }
  bool Holds(const TextureRecord* record) const { return m_Index.count(record) != 0; }

 private:
  TextureRecord* LoadTga(const char* path, uint8_t* data, uint32_t size, int32_t flags, uint32_t mipLevels);
  TextureRecord* LoadOther(const char* path, const uint8_t* data, uint32_t size, int32_t flags, uint32_t mipLevels,
                           uint32_t skipLevels, int noSkip);
  platform::HRESULT LoadDecoded(TextureRecord* record, const uint8_t* data, uint32_t size, uint32_t mipLevels);
  platform::HRESULT CreateLevelsTexture(TextureRecord* record, uint32_t width, uint32_t height,
                                        const std::vector<std::vector<uint8_t>>& chain, platform::gfx::D3DFORMAT format);
  platform::HRESULT LoadExpandedDxt(TextureRecord* record, const uint8_t* data, uint32_t size, uint32_t skipLevels,
                                    int noSkip);
  platform::HRESULT CreateFilledTexture(TextureRecord* record, const DecodedImage& image, uint32_t levels,
                                        platform::gfx::D3DFORMAT format);
  void AddToCache(TextureRecord* record);
  void Unlink(TextureRecord* record);
  bool NeedsReset(const TextureRecord& record) const;

  std::unique_ptr<CBRG_PtrList[]> m_pBuckets;
  uint32_t m_EntryCount = 0;
  CBRG_PtrList m_Records;  // owns the records
  std::unordered_map<const TextureRecord*, PoolNode*> m_Index;  // record -> its node in m_Records
  CBRG_FileSystem* m_pFileSystem;
  platform::gfx::Device* m_pDevice = nullptr;
  CBRG_Renderer* m_pRenderer = nullptr;
  uint32_t m_CompressedSupport = 0;
};
