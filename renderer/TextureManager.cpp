// Texture records shared by name: lookup, loading, creation, release and device resets.
#include "renderer/TextureManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/FileSystem.h"
#include "foundation/Tokens.h"
#include "renderer/Dds.h"
#include "renderer/ImageCodecs.h"
#include "renderer/ImageFiles.h"
#include "renderer/Log.h"
#include "renderer/Renderer.h"

using namespace platform;
using namespace platform::gfx;

namespace {
// Shares texture records by file name, counts their holders and ties each to a device texture. A
// request first searches the hash buckets; a miss reads the file and decodes it by the TGA path or
// by the path for DDS and other images. A cached record sits in a name bucket, in the owning list
// and in an index from address to list node, and the three must change together. Around a device
// reset, ReleaseForReset drops device textures and RecreateAfterReset makes them again in the same
// records. Init must supply a device before a texture can be created.
D3DPOOL PoolFor(int32_t flags) {
  // Managed wins when both flags are set. With neither flag the texture goes to the default pool,
  // whose contents do not survive a device reset.
  if (flags & TextureRecord::kManaged) return D3DPOOL_MANAGED;
  if (flags & TextureRecord::kSystemMemory) return D3DPOOL_SYSTEMMEM;
  return D3DPOOL_DEFAULT;
}

// The count of 1 is the caller's own reference. The record is not cached yet, so until AddToCache
// runs it has to be deleted directly, because Release refuses records it does not find in the
// index.
TextureRecord* NewRecord(const char* path, int32_t flags) {
  auto* record = new TextureRecord;
  record->flags = flags;
  record->refCount = 1;
  GetFileNamePart(path, record->name, sizeof(record->name));
  return record;
}

// Counts the halvings needed to get down to 1: 256 gives 8, 300 also gives 8, and both 1 and 0
// give 0.
uint32_t FloorLog2(uint32_t value) {
  uint32_t result = 0;
  while (value > 1) {
    value >>= 1;
    ++result;
  }
  return result;
}
}  // namespace

CBRG_TextureManager::CBRG_TextureManager(CBRG_FileSystem* fileSystem)
    : m_pBuckets(new CBRG_PtrList[kBuckets]), m_pFileSystem(fileSystem) {
  // Only this list deletes records. The buckets get no owner function and merely borrow the
  // pointers, so removing a bucket node leaves the record alive.
  m_Records.SetOwner(DeleteObject<TextureRecord>);
}

// Frees every record whatever its reference count, so pointers still held elsewhere dangle
// afterwards.
CBRG_TextureManager::~CBRG_TextureManager() { ReleaseAll(); }

// A null renderer clears the device and the DXT support, after which loading and creation fail
// until Init is called again.
void CBRG_TextureManager::Init(CBRG_Renderer* renderer) {
  m_pRenderer = renderer;
  Init(renderer ? renderer->GetDevice() : nullptr, renderer ? renderer->CompressedSupport() : 0);
}

// Support bits of 0 send DDS files with mip levels through LoadExpandedDxt, which unpacks them to
// 32-bit pixels.
void CBRG_TextureManager::Init(Device* device, uint32_t compressedSupport) {
  m_pDevice = device;
  m_CompressedSupport = compressedSupport;
}

// ---- Lookup and cache ---------------------------------------------------------------------

TextureRecord* CBRG_TextureManager::Find(const char* path) const {
  if (!path) return nullptr;
  // The name is cut from the path just as NewRecord does it, with the same buffer size, so both
  // sides compare equal. Folders play no part: a/x.tga and b/X.TGA reach the same record.
  char name[TextureRecord::kNameSize];
  GetFileNamePart(path, name, sizeof(name));
  const uint32_t hash = HashStringNoCaseOrNull(name);
  // Masking with kBuckets - 1 works as a remainder only because the bucket count is a power of
  // two.
  for (PoolNode* node = m_pBuckets[hash & (kBuckets - 1)].First(); node; node = node->next) {
    auto* record = static_cast<TextureRecord*>(node->data);
    // Comparing the full hash first spares most string compares; the name still decides, since
    // different names can share a hash.
    if (record->hash == hash && StrCompareNoCase(record->name, name) == 0) return record;
  }
  return nullptr;
}

// The hash is stored because Unlink uses it to find the bucket again, so neither name nor hash may
// change while the record is cached. Duplicates are not checked for here; callers look the name up
// first when they want sharing.
void CBRG_TextureManager::AddToCache(TextureRecord* record) {
  record->hash = HashStringNoCaseOrNull(record->name);
  m_pBuckets[record->hash & (kBuckets - 1)].PushBack(record);
  m_Index[record] = m_Records.PushBack(record);
  ++m_EntryCount;
}

// Expects a cached record, which Release has already checked through the index. The pointer is
// invalid on return.
void CBRG_TextureManager::Unlink(TextureRecord* record) {
  CBRG_PtrList& bucket = m_pBuckets[record->hash & (kBuckets - 1)];
  for (PoolNode* node = bucket.First(); node; node = node->next) {
    if (node->data == record) {
      bucket.Remove(node);
      --m_EntryCount;
      break;
    }
  }
  // The node is read out before the erase, which invalidates the iterator, and the index entry
  // goes before the list node, whose removal deletes the record.
  auto found = m_Index.find(record);
  PoolNode* node = found->second;
  m_Index.erase(found);
  m_Records.Remove(node);  // deletes the record
}

// ---- Loading -----------------------------------------------------------------------------

TextureRecord* CBRG_TextureManager::FindOrLoad(const char* path, int32_t flags, uint32_t mipLevels,
                                               uint32_t skipLevels, int noSkip) {
  if (!path || !*path) return nullptr;
  // A hit returns the record as it was first loaded; the flags, mip count and skip count of this
  // call are ignored.
  if (TextureRecord* found = Find(path)) {
    ++found->refCount;
    return found;
  }
  char resolved[512] = {};
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (!m_pFileSystem || Failed(m_pFileSystem->LoadFileWithPath(path, resolved, sizeof(resolved), &data, &size, 1))) {
    LogPrintLevel(&g_RendererLog, 2, "ERROR:: Cannot find texture '%s' \n", path);
    return nullptr;
  }
  // The name was looked up above, so noFind is 1. The resolved path is passed on, and it supplies
  // both the record's name and the extension that picks the decoder.
  TextureRecord* record = LoadFromMemory(resolved, data, size, flags, mipLevels, skipLevels, 1, noSkip);
  if (!record) LogPrintLevel(&g_RendererLog, 2, "ERROR:: Failed to load texture '%s' \n", path);
  // The file image can go now because the loaders have copied its pixels into textures by the time
  // they return.
  m_pFileSystem->FreeFile(data);
  return record;
}

TextureRecord* CBRG_TextureManager::LoadFromMemory(const char* path, uint8_t* data, uint32_t size, int32_t flags,
                                                   uint32_t mipLevels, uint32_t skipLevels, int noFind, int noSkip) {
  if (!path || !data) return nullptr;
  if (!noFind) {
    if (TextureRecord* found = Find(path)) {
      ++found->refCount;
      return found;
    }
  }
  // noSkip is still handed on below, since LoadExpandedDxt takes a skip count of 0 as one level to
  // drop.
  if (noSkip) skipLevels = 0;
  if (mipLevels == 0) mipLevels = 1;
  char extension[16] = {};
  GetFileExtension(path, extension);
  // TGA is recognised by extension alone, while LoadOther goes by the content of the data. The
  // skip count has no effect on TGA images.
  if (StrCompareNoCase(extension, "tga") == 0) return LoadTga(path, data, size, flags, mipLevels);
  return LoadOther(path, data, size, flags, mipLevels, skipLevels, noSkip);
}

TextureRecord* CBRG_TextureManager::LoadTga(const char* path, uint8_t* data, uint32_t size, int32_t flags,
                                            uint32_t mipLevels) {
  uint32_t width = 0, height = 0, formatIndex = kNoPixelFormat;
  int allocated = 0;
  uint8_t* pixels = DecodeTga(data, size, &width, &height, &formatIndex, &allocated);
  if (!pixels) {
    LogPrintLevel(&g_RendererLog, 2, "ERROR::Failed to load texture %s (Format=%u)", path, formatIndex);
    return nullptr;
  }
  const PixelFormatEntry& format = kPixelFormats[formatIndex];
  TextureRecord* record = NewRecord(path, flags);
  record->format = format.format;
  record->width = static_cast<uint16_t>(width);
  record->height = static_cast<uint16_t>(height);
  record->depth = static_cast<int32_t>(format.bytesPerPixel * 8);
  // Six square faces side by side: a 1536 x 256 image becomes a cube with 256-pixel faces. The
  // local width keeps the whole strip, which the fill loop below needs.
  const bool cube = width == height * 6;
  if (cube) {
    // A strip of six faces: a cube texture only (a 2D flag would make it a 2D texture).
    record->flags = (record->flags & ~TextureRecord::k2D) | TextureRecord::kCube;
    record->width = static_cast<uint16_t>(width / 6);
  }
  // Every level must keep both sides at least 1 when halved.
  const uint32_t maxLevels = std::max(1u, std::min(FloorLog2(std::max<uint32_t>(record->width, record->height)),
                                                   1 + FloorLog2(std::min<uint32_t>(record->width, record->height))));
  // A 256 x 64 image may have min(8, 1 + 6) = 7 levels, ending at 4 x 1; a 256 x 256 one min(8, 9)
  // = 8, ending at 2 x 2.
  record->mipLevels = static_cast<uint16_t>(std::min(mipLevels, maxLevels));
  // CreateTexture caches the record first and releases it itself on failure, so only the pixels
  // are left to free here.
  if (Failed(CreateTexture(record, 1))) {
    FreeDecodedPixels(pixels, allocated);
    return nullptr;
  }
  // With a system copy the pixels are written there and UpdateTexture then carries them to the
  // device texture; the copy stays to refill it after a reset.
  BaseTexture* target = (record->flags & TextureRecord::kSystemCopy) ? record->systemCopy : record->texture;
  const uint8_t* level = pixels;
  std::unique_ptr<uint8_t[]> halved;
  uint32_t w = width, h = height;
  HRESULT result = S_OK;
  for (uint32_t i = 0; i < record->mipLevels && Succeeded(result); ++i) {
    if (i > 0) {
      // The source may be the buffer that halved owns. It stays alive during the call, as the
      // assignment frees it only after the new level exists, and level must then be pointed at the
      // new buffer.
      halved = HalfSizePixels(level, w, h, format.bytesPerPixel);
      w /= 2;
      h /= 2;
      level = halved.get();
      if (!level) result = E_FAIL;
    }
    if (Failed(result)) break;
    result = cube ? FillCubeTextureLevel(static_cast<CubeTexture*>(target), level, w, h, i, format.bytesPerPixel)
                  : FillTextureLevel(static_cast<Texture*>(target), level, w, h, i, format.bytesPerPixel);
  }
  FreeDecodedPixels(pixels, allocated);
  if (Succeeded(result) && (record->flags & TextureRecord::kSystemCopy))
    result = m_pDevice->UpdateTexture(record->systemCopy, record->texture);
  if (Failed(result)) {
    // The record is already cached, so it has to leave through Release; a count of 1 makes that
    // call free it at once.
    record->refCount = 1;
    Release(record);
    return nullptr;
  }
  return record;
}

TextureRecord* CBRG_TextureManager::LoadOther(const char* path, const uint8_t* data, uint32_t size, int32_t flags,
                                              uint32_t mipLevels, uint32_t skipLevels, int noSkip) {
  if (!m_pDevice) return nullptr;
  TextureRecord* record = NewRecord(path, flags);
  D3DFORMAT format = 0;
  uint32_t width = 0, height = 0, levels = 0;
  HRESULT result;
  // A failed header check does not end the load: the data may be another image format or a DDS
  // file without a mip count, both of which LoadDecoded takes.
  if (Failed(CheckDdsHeader(data, size, &format, &width, &height, &levels))) {
    result = LoadDecoded(record, data, size, mipLevels);
  } else if (m_CompressedSupport != 0) {
    Texture* texture = nullptr;
    result = LoadDdsTexture(m_pDevice, data, size, &texture, PoolFor(flags), &width, &height, &levels, &format,
                            skipLevels);
    if (Succeeded(result)) {
      record->texture = texture;
      record->width = static_cast<uint16_t>(width);
      record->height = static_cast<uint16_t>(height);
      record->mipLevels = static_cast<uint16_t>(levels);
      record->format = format;
      // The file is read a second time into system memory, with the same skip count so that both
      // textures have matching levels for UpdateTexture.
      if (flags & TextureRecord::kSystemCopy) {
        Texture* copy = nullptr;
        result = LoadDdsTexture(m_pDevice, data, size, &copy, D3DPOOL_SYSTEMMEM, &width, &height, &levels, &format,
                                skipLevels);
        record->systemCopy = copy;
      }
    }
  } else {
    result = LoadExpandedDxt(record, data, size, skipLevels, noSkip);
  }
  // The record is not cached yet, so it is cleaned up by hand. The loaders store each texture in
  // the record as soon as it exists, which lets this one place free a half-finished load.
  if (Failed(result)) {
    if (record->texture) record->texture->Release();
    if (record->systemCopy) record->systemCopy->Release();
    delete record;
    return nullptr;
  }
  AddToCache(record);
  return record;
}

// Creates the device texture (and the system copy with flag 8) of a decoded image with its
// box-filtered mip chain.
HRESULT CBRG_TextureManager::CreateFilledTexture(TextureRecord* record, const DecodedImage& image, uint32_t levels,
                                                 D3DFORMAT format) {
  return CreateLevelsTexture(record, image.width, image.height, BuildMipChain(image, levels), format);
}

// Creates the device texture (and the system copy with flag 8) with one level per entry of
// `chain` (4 bytes a pixel, each level half the one before).
HRESULT CBRG_TextureManager::CreateLevelsTexture(TextureRecord* record, uint32_t width, uint32_t height,
                                                 const std::vector<std::vector<uint8_t>>& chain, D3DFORMAT format) {
  record->width = static_cast<uint16_t>(width);
  record->height = static_cast<uint16_t>(height);
  record->mipLevels = static_cast<uint16_t>(chain.size());
  record->format = format;
  record->depth = 32;
  const bool copy = record->flags & TextureRecord::kSystemCopy;
  // The first pass makes the device texture in the pool the flags ask for, the second the system
  // copy with the same pixels.
  for (int pass = 0; pass < (copy ? 2 : 1); ++pass) {
    Texture* texture = nullptr;
    const D3DPOOL pool = pass == 0 ? PoolFor(record->flags) : D3DPOOL_SYSTEMMEM;
    if (Failed(m_pDevice->CreateTexture(width, height, record->mipLevels, 0, format, pool, &texture)))
      return E_FAIL;
    (pass == 0 ? record->texture : record->systemCopy) = texture;
    uint32_t w = width, h = height;
    for (uint32_t level = 0; level < chain.size(); ++level) {
      if (Failed(FillTextureLevel(texture, chain[level].data(), w, h, level, 4))) return E_FAIL;
      // Sides stop at 1 while the other goes on halving: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
      w = std::max(1u, w / 2);
      h = std::max(1u, h / 2);
    }
  }
  return S_OK;
}

HRESULT CBRG_TextureManager::LoadDecoded(TextureRecord* record, const uint8_t* data, uint32_t size,
                                         uint32_t mipLevels) {
  // A DXT image without a mip count comes here too. Asked for one level (screen pictures,
  // lightmaps), it keeps that level compressed; otherwise it is decoded and given the full chain
  // of levels, as every decoded image is.
  DdsImageInfo dds;
  // The size test comes first because the read needs four bytes.
  const bool isDds = size >= 4 && LoadU32LE(data) == 0x20534444;
  if (mipLevels == 1 && isDds && ReadDdsImageInfo(data, size, &dds) && dds.fourCC && m_CompressedSupport != 0) {
    Texture* texture = nullptr;
    if (Failed(m_pDevice->CreateTexture(dds.width, dds.height, 1, 0, dds.fourCC, PoolFor(record->flags), &texture)))
      return E_FAIL;
    record->texture = texture;
    record->width = static_cast<uint16_t>(dds.width);
    record->height = static_cast<uint16_t>(dds.height);
    record->mipLevels = 1;
    record->format = dds.fourCC;
    if (Failed(CopyDxtLevel(texture, 0, dds.fourCC, data + dds.dataOffset, dds.width, dds.height))) return E_FAIL;
    if (record->flags & TextureRecord::kSystemCopy) {
      Texture* copy = nullptr;
      if (Failed(m_pDevice->CreateTexture(dds.width, dds.height, 1, 0, dds.fourCC, D3DPOOL_SYSTEMMEM, &copy)))
        return E_FAIL;
      record->systemCopy = copy;
      return CopyDxtLevel(copy, 0, dds.fourCC, data + dds.dataOffset, dds.width, dds.height);
    }
    return S_OK;
  }
  DecodedImage image;
  if (!DecodeImageFile(data, size, &image)) return E_FAIL;
  // The level count 0 asks for the full chain. The alpha format is used only when the decoded
  // image has alpha.
  return CreateFilledTexture(record, image, 0, image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
}

HRESULT CBRG_TextureManager::LoadExpandedDxt(TextureRecord* record, const uint8_t* data, uint32_t size,
                                             uint32_t skipLevels, int noSkip) {
  D3DFORMAT format = 0;
  uint32_t width = 0, height = 0, levels = 0;
  if (Failed(CheckDdsHeader(data, size, &format, &width, &height, &levels)) || width == 0 || height == 0)
    return E_FAIL;
  // Every level the file holds is decoded from its own blocks; a file short of them is refused.
  levels = std::min(levels, FullMipLevels(width, height));
  std::vector<size_t> offsets;
  if (Failed(DxtLevelOffsets(data, size, format, width, height, levels, &offsets))) return E_FAIL;
  uint32_t lost = 0;
  // Big images lose their top levels. Above 64 on both sides, skip counts 0, 1 and 2 or more drop
  // 1, 2 and 3 levels; above 32 one level goes. The value 0xFFFFFFFF drops none and is tested
  // first, as adding 1 would wrap it to 0.
  if (!noSkip && skipLevels != 0xFFFFFFFFu && levels > 1) {
    const uint32_t shift = std::min(skipLevels + 1, 3u);
    if (width > 64 && height > 64) lost = shift;
    else if (width > 32 && height > 32) lost = 1;
    // At least one level remains. A 256 x 256 file with 9 levels and a skip count of 1 loses 2, so
    // the texture starts at 64 x 64 with 7 levels.
    lost = std::min(lost, levels - 1);
  }
  std::vector<std::vector<uint8_t>> chain;
  // DXT data comes in blocks of 4 x 4 pixels. Widths round up to whole blocks: 10 pixels take 3
  // blocks, a row of 24 bytes in DXT1 and 48 in the others.
  const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  for (uint32_t level = lost; level < levels; ++level) {
    const uint32_t w = MipLevelSize(width, level), h = MipLevelSize(height, level);
    // The reference is used only until the next emplace_back, which may move the vectors.
    std::vector<uint8_t>& pixels = chain.emplace_back(static_cast<size_t>(w) * h * 4);
    DecompressDxt(format, data + offsets[level], std::max<size_t>(1, (w + 3) / 4) * blockBytes, w, h, pixels.data());
  }
  return CreateLevelsTexture(record, MipLevelSize(width, lost), MipLevelSize(height, lost), chain, D3DFMT_A8R8G8B8);
}

// ---- Creation and release ----------------------------------------------------------------

HRESULT CBRG_TextureManager::CreateTexture(TextureRecord* record, int addToCache) {
  if (!record) return E_FAIL;
  // Caching comes before creation so that the Release calls on the failure paths below find the
  // record in the index.
  if (addToCache) AddToCache(record);
  const D3DPOOL pool = PoolFor(record->flags);
  auto create = [&](DWORD usage, D3DPOOL texturePool, BaseTexture** out) -> HRESULT {
    if (!m_pDevice) return E_FAIL;
    if (record->flags & TextureRecord::k2D) {
      Texture* texture = nullptr;
      const HRESULT hr = m_pDevice->CreateTexture(record->width, record->height, record->mipLevels, usage,
                                                  record->format, texturePool, &texture);
      *out = texture;
      return hr;
    }
    // Cube faces are square, so the width alone gives their size.
    if (record->flags & TextureRecord::kCube) {
      CubeTexture* texture = nullptr;
      const HRESULT hr =
          m_pDevice->CreateCubeTexture(record->width, record->mipLevels, usage, record->format, texturePool, &texture);
      *out = texture;
      return hr;
    }
    return E_FAIL;  // neither 2D nor cube: no device texture
  };
  BaseTexture* texture = nullptr;
  if (Failed(create(record->usage, pool, &texture)) || !texture) {
    LogPrintLevel(&g_RendererLog, 2, "ERROR:: Failed to create texture '%s' width=%d, height=%d, depth=%d\n",
                  record->name, record->width, record->height, record->depth);
    // A new record goes; a record re-created after a reset stays with its holders and without
    // a device texture, and the next reset tries again.
    if (addToCache) Release(record);
    return E_FAIL;
  }
  record->texture = texture;
  // Made only for new records: a re-created one still has its copy, which ReleaseForReset leaves
  // alone.
  if (addToCache && (record->flags & TextureRecord::kSystemCopy)) {
    BaseTexture* copy = nullptr;
    if (Failed(create(0, D3DPOOL_SYSTEMMEM, &copy)) || !copy) {
      LogPrintLevel(&g_RendererLog, 2, "ERROR:: Failed to create sysmem texture '%s' width=%d, height=%d, depth=%d\n",
                    record->name, record->width, record->height, record->depth);
      // Also frees the device texture, which is already stored in the record.
      Release(record);
      return E_FAIL;
    }
    record->systemCopy = copy;
  }
  // A re-created record keeps the count of its present holders.
  if (addToCache || record->refCount == 0) record->refCount = 1;
  return S_OK;
}

void CBRG_TextureManager::Release(TextureRecord* record) {
  // Membership is checked by address before the record is touched, so a record already freed
  // is never read.
  if (!record || m_Index.count(record) == 0) {
    LogPrintLevel(&g_RendererLog, 2, "ERROR::Trying to deallocate unreference texture!\n");
    return;
  }
  // Only the last reference goes on to free the textures and the record.
  if (record->refCount > 1) {
    --record->refCount;
    return;
  }
  if (record->texture) record->texture->Release();
  if (record->systemCopy) record->systemCopy->Release();
  record->texture = record->systemCopy = nullptr;
  Unlink(record);
}

// Each pass gives back one reference of the first record, so a record with three holders stays at
// the head for three passes before it goes.
void CBRG_TextureManager::ReleaseAll() {
  while (PoolNode* head = m_Records.First()) Release(static_cast<TextureRecord*>(head->data));
  for (uint32_t i = 0; i < kBuckets; ++i) m_pBuckets[i].Clear();
  m_EntryCount = 0;
}

// Purely managed textures are left out because Direct3D restores them itself. A record with a
// system copy takes part whatever its pool.
bool CBRG_TextureManager::NeedsReset(const TextureRecord& record) const {
  return (record.flags & TextureRecord::kSystemCopy) || !(record.flags & TextureRecord::kManaged);
}

// Call this before the device reset, which Direct3D 9 refuses while default-pool textures exist.
// Records, counts and system copies stay, and the null texture pointer marks what
// RecreateAfterReset has to make.
void CBRG_TextureManager::ReleaseForReset() {
  for (PoolNode* node = m_Records.First(); node; node = node->next) {
    auto* record = static_cast<TextureRecord*>(node->data);
    if (!NeedsReset(*record) || !record->texture) continue;
    record->texture->Release();
    record->texture = nullptr;
  }
}

void CBRG_TextureManager::RecreateAfterReset() {
  for (PoolNode* node = m_Records.First(); node;) {
    auto* record = static_cast<TextureRecord*>(node->data);
    node = node->next;
    if (!NeedsReset(*record) || record->texture) continue;
    // Passing 0 keeps the record from being cached twice and from being released on failure, so
    // the list is not changed during this walk.
    if (Failed(CreateTexture(record, 0))) continue;
    if ((record->flags & TextureRecord::kSystemCopy) && record->systemCopy)
      m_pDevice->UpdateTexture(record->systemCopy, record->texture);
  }
}

uint64_t CBRG_TextureManager::GetMemoryUsage() const {
  uint64_t total = 0;
  for (PoolNode* node = m_Records.First(); node; node = node->next) {
    const auto* record = static_cast<const TextureRecord*>(node->data);
    const PixelFormatEntry* entry = FindPixelFormatEntry(record->format);
    // Formats absent from the table count as 0 bytes. System copies are not counted.
    double bytes = static_cast<double>(record->width) * record->height * (entry ? entry->bytesPerPixel : 0);
    double factor = 1.0, term = 1.0;
    // Each level has a quarter of the pixels of the one before. Three levels give 1 + 0.25 +
    // 0.0625 = 1.3125, so 256 x 256 at 4 bytes comes to 344064.
    for (uint32_t level = 1; level < record->mipLevels; ++level) factor += (term /= 4.0);
    bytes *= factor;
    // A DXT1 block takes 8 bytes where the other DXT formats take 16, hence twice the divisor.
    if (record->format == D3DFMT_DXT1) bytes /= 8;
    else if (IsCompressedFormat(record->format)) bytes /= 4;
    if (record->flags & TextureRecord::kCube) bytes *= 6;
    total += static_cast<uint64_t>(bytes);
  }
  return total;
}
