// PCM sources for sound buffers and streams: RIFF wave files and Ogg Vorbis files. Effects are
// opened from a whole file image and decoded at once; streams are opened by path and read as
// they play.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "foundation/List.h"
#include "platform/sound/Sound.h"

class CBRG_SoundFile : public CBRG_ListNode {
 public:
  // A decoded effect image larger than this is refused (forged lengths).
  static constexpr uint32_t kMaxDecodedBytes = 64u << 20;

  CBRG_SoundFile() = default;
  ~CBRG_SoundFile() override = default;

  virtual platform::HRESULT Open(const char* path, uint32_t flags) = 0;
  virtual platform::HRESULT OpenFromMemory(const uint8_t* data, uint32_t size, const platform::WAVEFORMATEX* format,
                                           uint32_t flags) = 0;
  // Decodes a whole file image; the image is read, not kept.
  virtual platform::HRESULT OpenFromImage(const uint8_t* image, size_t size, uint32_t flags) = 0;
  virtual platform::HRESULT Close() = 0;
  virtual platform::HRESULT Read(uint8_t* destination, uint32_t length, uint32_t* bytesRead) = 0;
  virtual platform::HRESULT ResetFile() = 0;

  const platform::WAVEFORMATEX* Format() const { return m_pFormat.get(); }
  // The extra bytes of a non-PCM format (cbSize of them).
  const std::vector<uint8_t>& FormatExtra() const { return m_FormatExtra; }

  char m_szName[256] = {};
  uint32_t m_NameHash = 0;
  uint32_t m_DataSize = 0;
  uint32_t m_DecodedSize = 0;
  int32_t m_UseCount = 1;

 protected:
  std::unique_ptr<platform::WAVEFORMATEX> m_pFormat;
  std::vector<uint8_t> m_FormatExtra;
};

class CBRG_WaveFile : public CBRG_SoundFile {
 public:
  CBRG_WaveFile() = default;
  ~CBRG_WaveFile() override;

  // By path; executable resources do not exist here, so a missing file fails.
  platform::HRESULT Open(const char* path, uint32_t flags) override;
  platform::HRESULT OpenFromMemory(const uint8_t* data, uint32_t size, const platform::WAVEFORMATEX* format,
                                   uint32_t flags) override;
  platform::HRESULT OpenFromImage(const uint8_t* image, size_t size, uint32_t flags) override;
  platform::HRESULT Close() override;
  // A decoded image copies from its start on every call; an open file reads on.
  platform::HRESULT Read(uint8_t* destination, uint32_t length, uint32_t* bytesRead) override;
  platform::HRESULT ResetFile() override;

 private:
  // Bytes [offset, offset + n) of the open source; false when they are not all there.
  bool ReadAt(uint64_t offset, void* out, size_t n);
  // Finds a chunk inside [begin, end); its data offset and size (clamped to `end`).
  bool FindChunk(const char id[4], uint64_t begin, uint64_t end, uint64_t* dataOffset, uint32_t* size);
  platform::HRESULT ReadFormat();

  FILE* m_pFile = nullptr;
  std::vector<uint8_t> m_Image;  // the file image while it is read from memory
  bool m_ImageOpen = false;
  uint64_t m_SourceSize = 0;
  uint64_t m_RiffBegin = 0, m_RiffEnd = 0;  // the RIFF chunk's contents after the form type
  uint64_t m_DataPos = 0;                   // next byte of the data chunk to read
  uint32_t m_DataLeft = 0;
  std::vector<uint8_t> m_Decoded;
  int32_t m_Flags = 0;
  int32_t m_IsDecoded = 0;
};

class CBRG_OggFile : public CBRG_SoundFile {
 public:
  // Consecutive decoding errors after which a read gives up.
  static constexpr int kMaxBadReads = 32;

  CBRG_OggFile() = default;
  ~CBRG_OggFile() override;

  platform::HRESULT Open(const char* path, uint32_t flags) override;
  // Not supported: E_FAIL.
  platform::HRESULT OpenFromMemory(const uint8_t* data, uint32_t size, const platform::WAVEFORMATEX* format,
                                   uint32_t flags) override;
  platform::HRESULT OpenFromImage(const uint8_t* image, size_t size, uint32_t flags) override;
  platform::HRESULT Close() override;
  platform::HRESULT Read(uint8_t* destination, uint32_t length, uint32_t* bytesRead) override;
  platform::HRESULT ResetFile() override;

  // The memory image the decoder reads through the callbacks below.
  struct MemoryImage {
    const uint8_t* buffer = nullptr;
    size_t position = 0;
    size_t size = 0;
  };
  static size_t OggImageRead(void* destination, size_t size, size_t count, void* image);
  static int OggImageSeek(void* image, ogg_int64_t offset, int origin);
  static int OggImageClose(void* image);
  static long OggImageTell(void* image);

 private:
  platform::HRESULT TakeFormat();
  platform::HRESULT DecodeRead(uint8_t* destination, uint32_t length, uint32_t* bytesRead);

  OggVorbis_File m_Vorbis{};
  bool m_VorbisOpen = false;
  FILE* m_pFile = nullptr;
  int32_t m_Seekable = 0;
  int32_t m_Flags = 0;
  int32_t m_FromMemory = 0;
  MemoryImage m_Memory;
  std::vector<uint8_t> m_Pcm;
};

// "ogg" in any case is Ogg Vorbis, anything else wave.
std::unique_ptr<CBRG_SoundFile> MakeSoundFile(const char* name);
