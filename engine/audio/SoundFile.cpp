// Wave files through a bounds-checked RIFF reader; Ogg Vorbis through vorbisfile.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include "engine/audio/SoundFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/Tokens.h"
#include "platform/sys/Sys.h"

using platform::CO_E_NOTINITIALIZED;
using platform::E_FAIL;
using platform::E_INVALIDARG;
using platform::HRESULT;
using platform::S_OK;
using platform::WAVEFORMATEX;

namespace {

// The size is found by seeking to the end, and the position stays there. This does no harm because
// ReadAt seeks to an absolute offset before each read.
bool FileSize(FILE* f, uint64_t* size) {
  if (fseeko(f, 0, SEEK_END) != 0) return false;
  const off_t end = ftello(f);
  if (end < 0) return false;
  *size = static_cast<uint64_t>(end);
  return true;
}

// The format every decoded Ogg stream has: 16-bit PCM.
std::unique_ptr<WAVEFORMATEX> Pcm16Format(uint16_t channels, uint32_t rate) {
  // Block align is two bytes per channel, so stereo gives 4, and at 44100 Hz the average rate is 4
  // * 44100 = 176400 bytes per second.
  auto f = std::make_unique<WAVEFORMATEX>();
  f->wFormatTag = platform::WAVE_FORMAT_PCM;
  f->nChannels = channels;
  f->nSamplesPerSec = rate;
  f->wBitsPerSample = 16;
  f->nBlockAlign = static_cast<uint16_t>(2 * channels);
  f->nAvgBytesPerSec = f->nBlockAlign * rate;
  return f;
}

}  // namespace

// Only the extension picks the reader; the contents are not examined here. A wrongly named file is
// therefore refused later, when the chosen reader opens it.
std::unique_ptr<CBRG_SoundFile> MakeSoundFile(const char* name) {
  char extension[16] = {};
  GetFileExtension(name, extension);
  if (platform::StrCompareNoCase(extension, "ogg") == 0) return std::make_unique<CBRG_OggFile>();
  return std::make_unique<CBRG_WaveFile>();
}

// ---- Wave -----------------------------------------------------------------------------

CBRG_WaveFile::~CBRG_WaveFile() { Close(); }

// The bounds test subtracts instead of adding, so a huge offset or length cannot wrap around. With
// a 100-byte source, offset 90 and n 20 fail because 20 > 10. An image in memory is served before
// the file handle is tried.
bool CBRG_WaveFile::ReadAt(uint64_t offset, void* out, size_t n) {
  if (offset > m_SourceSize || n > m_SourceSize - offset) return false;
  if (m_ImageOpen) {
    std::memcpy(out, m_Image.data() + offset, n);
    return true;
  }
  if (m_pFile == nullptr) return false;
  if (fseeko(m_pFile, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return fread(out, 1, n, m_pFile) == n;
}

// Walks the chunks from `begin` by their headers and stops at the first whose id matches, so a
// later duplicate is ignored. Positions are 64-bit, so adding a 32-bit length cannot wrap and each
// step moves at least 8 bytes forward.
bool CBRG_WaveFile::FindChunk(const char id[4], uint64_t begin, uint64_t end, uint64_t* dataOffset, uint32_t* size) {
  uint64_t pos = begin;
  while (pos + 8 <= end) {
    uint8_t header[8];
    if (!ReadAt(pos, header, 8)) return false;
    const uint64_t data = pos + 8;
    const uint32_t length = platform::LoadU32LE(header + 4);
    // A length that runs past `end` is cut to what is there: a chunk claiming 1000 bytes with 600
    // left is reported as 600. Readers can then trust the size against the source.
    if (std::memcmp(header, id, 4) == 0) {
      *dataOffset = data;
      *size = static_cast<uint32_t>(std::min<uint64_t>(length, end - data));
      return true;
    }
    // A chunk at 12 with length 5 has its data at 20, and the next header is at 20 + 5 + 1 = 26.
    pos = data + length + (length & 1u);  // chunks are padded to even sizes
  }
  return false;
}

// Checks the RIFF header, sets the range that FindChunk searches and builds the format. m_pFormat
// is assigned only after each check has passed, so a failure leaves it null. Both Open and
// OpenFromImage run this before ResetFile, which needs the range set here.
HRESULT CBRG_WaveFile::ReadFormat() {
  m_pFormat.reset();
  m_FormatExtra.clear();
  uint8_t riff[12];
  if (!ReadAt(0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return E_FAIL;
  }
  m_RiffBegin = 12;
  // The RIFF length does not count its own 8-byte header, hence the 8 added. The end is also held
  // to the source size, so a truncated file is searched only as far as it goes.
  m_RiffEnd = std::min<uint64_t>(8ull + platform::LoadU32LE(riff + 4), m_SourceSize);
  uint64_t at = 0;
  uint32_t size = 0;
  uint8_t pcm[18];
  if (!FindChunk("fmt ", m_RiffBegin, m_RiffEnd, &at, &size) || size < 16 || !ReadAt(at, pcm, 16)) return E_FAIL;
  auto f = std::make_unique<WAVEFORMATEX>();
  f->wFormatTag = platform::LoadU16LE(pcm);
  f->nChannels = platform::LoadU16LE(pcm + 2);
  f->nSamplesPerSec = platform::LoadU32LE(pcm + 4);
  f->nAvgBytesPerSec = platform::LoadU32LE(pcm + 8);
  f->nBlockAlign = platform::LoadU16LE(pcm + 12);
  f->wBitsPerSample = platform::LoadU16LE(pcm + 14);
  // Plain PCM needs just the first 16 bytes. Other formats carry a two-byte cbSize after them and
  // then that many extra bytes, which must lie inside the chunk: cbSize 32 needs a chunk of at
  // least 50.
  if (f->wFormatTag != platform::WAVE_FORMAT_PCM) {
    if (size < 18 || !ReadAt(at + 16, pcm + 16, 2)) return E_FAIL;
    f->cbSize = platform::LoadU16LE(pcm + 16);
    if (18u + f->cbSize > size) return E_FAIL;
    m_FormatExtra.resize(f->cbSize);
    if (f->cbSize > 0 && !ReadAt(at + 18, m_FormatExtra.data(), f->cbSize)) return E_FAIL;
  }
  // Zero fields are refused here because later code divides by the block align and derives buffer
  // sizes from these values.
  if (f->nChannels == 0 || f->nSamplesPerSec == 0 || f->wBitsPerSample == 0 || f->nBlockAlign == 0) return E_FAIL;
  // PCM must use whole bytes per sample and a matching block: 16-bit stereo has to state 2 * 2 =
  // 4.
  if (f->wFormatTag == platform::WAVE_FORMAT_PCM &&
      (f->wBitsPerSample % 8 != 0 || f->nBlockAlign != f->nChannels * (f->wBitsPerSample / 8))) {
    return E_FAIL;
  }
  m_pFormat = std::move(f);
  return S_OK;
}

HRESULT CBRG_WaveFile::Open(const char* path, uint32_t flags) {
  m_Flags = static_cast<int32_t>(flags);
  // Cleared before ResetFile runs below, since ResetFile returns early for decoded data and would
  // leave the data position unset.
  m_IsDecoded = 0;
  if (path == nullptr) return E_INVALIDARG;
  Close();
  m_pFormat.reset();
  m_pFile = platform::OpenFile(path, "rb");
  if (m_pFile == nullptr || !FileSize(m_pFile, &m_SourceSize)) {
    Close();
    return E_FAIL;
  }
  if (platform::Failed(ReadFormat()) || platform::Failed(ResetFile())) {
    Close();
    m_pFormat.reset();
    return E_FAIL;
  }
  // ResetFile has just set m_DataLeft to the whole data chunk, so this is the full sound size
  // before anything is read.
  m_DataSize = m_DataLeft;
  return S_OK;
}

HRESULT CBRG_WaveFile::OpenFromMemory(const uint8_t* data, uint32_t size, const WAVEFORMATEX* format, uint32_t flags) {
  if (data == nullptr || format == nullptr) return E_INVALIDARG;
  m_Flags = static_cast<int32_t>(flags);
  m_pFormat = std::make_unique<WAVEFORMATEX>(*format);
  m_Decoded.assign(data, data + size);
  m_DecodedSize = m_DataSize = size;
  m_IsDecoded = 1;
  return S_OK;
}

// Copies the image, parses it like a file and reads the data chunk into m_Decoded, after which the
// copy is dropped. m_IsDecoded is set only at the end: while it is 0, Read takes its bytes from
// the image and not from m_Decoded itself.
HRESULT CBRG_WaveFile::OpenFromImage(const uint8_t* image, size_t size, uint32_t flags) {
  m_Flags = static_cast<int32_t>(flags);
  m_IsDecoded = 0;
  if (image == nullptr || size == 0) return E_FAIL;
  Close();
  m_Image.assign(image, image + size);
  m_ImageOpen = true;
  m_SourceSize = size;
  if (platform::Failed(ReadFormat()) || platform::Failed(ResetFile())) {
    Close();
    m_pFormat.reset();
    return E_FAIL;
  }
  m_DataSize = m_DataLeft;
  // A wave with an empty data chunk still opens. Its image stays open, so a later Read succeeds
  // with 0 bytes.
  if (m_DataSize == 0) return S_OK;
  m_Decoded.resize(m_DataSize);
  uint32_t got = 0;
  if (platform::Failed(Read(m_Decoded.data(), m_DataSize, &got)) || got != m_DataSize) {
    m_Decoded.clear();
    return S_OK;
  }
  Close();
  m_DecodedSize = m_DataSize;
  m_IsDecoded = 1;
  return S_OK;
}

// Releases the source only. The format, m_Decoded and m_DataSize survive, which lets OpenFromImage
// close the image and go on serving the decoded bytes. Calling it again is harmless.
HRESULT CBRG_WaveFile::Close() {
  if (m_pFile != nullptr) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_ImageOpen = false;
  m_Image.clear();
  m_Image.shrink_to_fit();
  m_SourceSize = 0;
  return S_OK;
}

HRESULT CBRG_WaveFile::Read(uint8_t* destination, uint32_t length, uint32_t* bytesRead) {
  if (m_IsDecoded != 0) {
    if (destination == nullptr || bytesRead == nullptr) return E_INVALIDARG;
    const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(m_Decoded.size()));
    if (n > 0) std::memcpy(destination, m_Decoded.data(), n);
    *bytesRead = n;
    return S_OK;
  }
  if (m_pFile == nullptr && !m_ImageOpen) return CO_E_NOTINITIALIZED;
  if (destination == nullptr || bytesRead == nullptr) return E_INVALIDARG;
  *bytesRead = 0;
  // A request past the end is shortened to what the chunk has left, so chunks after the data are
  // not read as sound. At the end the result is S_OK with 0 bytes.
  const uint32_t n = std::min(length, m_DataLeft);
  if (n > 0 && !ReadAt(m_DataPos, destination, n)) return E_FAIL;
  m_DataPos += n;
  m_DataLeft -= n;
  *bytesRead = n;
  return S_OK;
}

// Finds the data chunk again and puts the read position at its start. Decoded data needs no
// rewind, as Read copies from its start each time.
HRESULT CBRG_WaveFile::ResetFile() {
  if (m_IsDecoded != 0) return S_OK;
  if (m_pFile == nullptr && !m_ImageOpen) return CO_E_NOTINITIALIZED;
  uint64_t at = 0;
  uint32_t size = 0;
  if (!FindChunk("data", m_RiffBegin, m_RiffEnd, &at, &size)) return E_FAIL;
  m_DataPos = at;
  m_DataLeft = size;
  return S_OK;
}

// ---- Ogg Vorbis -----------------------------------------------------------------------

namespace {

// These adapters pass vorbisfile's stream callbacks on to the FILE functions, with the file handle
// as the opaque source pointer.
size_t FileRead(void* destination, size_t size, size_t count, void* file) {
  return std::fread(destination, size, count, static_cast<FILE*>(file));
}
int FileSeek(void* file, ogg_int64_t offset, int origin) {
  return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), origin);
}
long FileTell(void* file) { return static_cast<long>(ftello(static_cast<FILE*>(file))); }

}  // namespace

size_t CBRG_OggFile::OggImageRead(void* destination, size_t size, size_t count, void* image) {
  auto* m = static_cast<MemoryImage*>(image);
  // The position test comes first, so the subtraction on the next line cannot wrap. Only whole
  // items are copied: with 10 bytes left and items of 4, two items are returned and the position
  // moves by 8.
  if (size == 0 || count == 0 || m->position >= m->size) return 0;
  const size_t items = std::min(count, (m->size - m->position) / size);
  std::memcpy(destination, m->buffer + m->position, items * size);
  m->position += items * size;
  return items;
}

int CBRG_OggFile::OggImageSeek(void* image, ogg_int64_t offset, int origin) {
  auto* m = static_cast<MemoryImage*>(image);
  int64_t base = 0;
  if (origin == SEEK_CUR) {
    base = static_cast<int64_t>(m->position);
  } else if (origin == SEEK_END) {
    base = static_cast<int64_t>(m->size);
  } else if (origin != SEEK_SET) {
    return -1;
  }
  // Checked before the position moves.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 ||
      base + offset > static_cast<int64_t>(m->size)) {
    return -1;
  }
  // A target equal to the size is accepted, because vorbisfile seeks to the end to learn the
  // length of the stream.
  m->position = static_cast<size_t>(base + offset);
  return 0;
}

// The image belongs to the file object: closing the decoder's view of it frees nothing.
int CBRG_OggFile::OggImageClose(void*) { return 0; }

long CBRG_OggFile::OggImageTell(void* image) { return static_cast<long>(static_cast<MemoryImage*>(image)->position); }

CBRG_OggFile::~CBRG_OggFile() { Close(); }

// Accepts mono or stereo at up to 192000 Hz and derives the PCM format and the decoded size. Both
// open paths call it once the decoder is open and known to be seekable, as the sample total is
// available only then.
HRESULT CBRG_OggFile::TakeFormat() {
  const vorbis_info* vi = ov_info(&m_Vorbis, 0);
  if (vi == nullptr || vi->channels < 1 || vi->channels > 2 || vi->rate <= 0 || vi->rate > 192000) return E_FAIL;
  // The first logical stream only: Read stops where the next one begins.
  const ogg_int64_t samples = ov_pcm_total(&m_Vorbis, 0);
  if (samples < 0) return E_FAIL;
  m_pFormat = Pcm16Format(static_cast<uint16_t>(vi->channels), static_cast<uint32_t>(vi->rate));
  const uint64_t bytes = static_cast<uint64_t>(samples) * m_pFormat->nBlockAlign;
  // The size is held to the largest whole number of blocks that fits 32 bits: with a block of 4
  // that is 4294967295 - 3 = 4294967292.
  const uint64_t cap = UINT32_MAX - UINT32_MAX % m_pFormat->nBlockAlign;
  m_DataSize = static_cast<uint32_t>(std::min(bytes, cap));
  return S_OK;
}

HRESULT CBRG_OggFile::Open(const char* path, uint32_t flags) {
  if (path == nullptr) return E_INVALIDARG;
  Close();
  m_Flags = static_cast<int32_t>(flags);
  m_pFile = platform::OpenFile(path, "rb");
  if (m_pFile == nullptr) return E_FAIL;
  // No close callback is given, so ov_clear leaves the file alone and Close has to fclose it.
  const ov_callbacks callbacks{FileRead, FileSeek, nullptr, FileTell};
  if (ov_open_callbacks(m_pFile, &m_Vorbis, nullptr, 0, callbacks) != 0) {
    std::fclose(m_pFile);
    m_pFile = nullptr;
    return E_FAIL;
  }
  m_VorbisOpen = true;
  m_Seekable = ov_seekable(&m_Vorbis) ? 1 : 0;
  // A chained file may be left positioned in a later link: start at the first sample.
  if (m_Seekable == 0 || platform::Failed(TakeFormat()) || ov_pcm_seek(&m_Vorbis, 0) != 0) {
    Close();
    m_pFormat.reset();
    return E_FAIL;
  }
  return S_OK;
}

// An Ogg file takes no raw PCM: only Open and OpenFromImage read it, and nothing calls this.
HRESULT CBRG_OggFile::OpenFromMemory(const uint8_t*, uint32_t, const WAVEFORMATEX*, uint32_t) { return E_FAIL; }

HRESULT CBRG_OggFile::OpenFromImage(const uint8_t* image, size_t size, uint32_t flags) {
  Close();
  m_Flags = static_cast<int32_t>(flags);
  if (image == nullptr || size == 0) return E_FAIL;
  // The decoder holds a pointer to m_Memory itself, so this member must stay in place until Close
  // has run ov_clear.
  m_Memory = {image, 0, size};
  const ov_callbacks callbacks{OggImageRead, OggImageSeek, OggImageClose, OggImageTell};
  if (ov_open_callbacks(&m_Memory, &m_Vorbis, nullptr, 0, callbacks) != 0) {
    m_Memory = {};
    return E_FAIL;
  }
  m_VorbisOpen = true;
  m_Seekable = ov_seekable(&m_Vorbis) ? 1 : 0;
  // The size limit is checked before the buffer is allocated, so a header that promises too much
  // costs no memory.
  if (m_Seekable == 0 || platform::Failed(TakeFormat()) || m_DataSize == 0 || m_DataSize > kMaxDecodedBytes ||
      ov_pcm_seek(&m_Vorbis, 0) != 0) {
    Close();
    m_pFormat.reset();
    m_Memory = {};
    return E_FAIL;
  }
  m_Pcm.resize(m_DataSize);
  uint32_t got = 0;
  const HRESULT hr = DecodeRead(m_Pcm.data(), m_DataSize, &got);
  // Drops a partial last block: 1002 bytes of 16-bit stereo become 1000.
  got -= got % m_pFormat->nBlockAlign;
  // The decoder must be closed while m_FromMemory is still 0; once that is set, Close only clears
  // the flag and would skip ov_clear.
  Close();
  if (platform::Failed(hr) || got == 0) {
    m_Pcm.clear();
    m_pFormat.reset();
    m_Memory = {};
    return E_FAIL;
  }
  // A stream that decodes to less than its header promised keeps what it holds.
  m_Pcm.resize(got);
  m_DataSize = m_DecodedSize = got;
  // From here m_Memory describes the decoded PCM and no longer the caller's image. It is set after
  // the resize, so the pointer matches the final storage.
  m_Memory = {m_Pcm.data(), 0, m_Pcm.size()};
  m_FromMemory = 1;
  return S_OK;
}

HRESULT CBRG_OggFile::Close() {
  // For a decoded image the decoder is already gone, so only the flag is cleared. The PCM stays,
  // and Read goes on serving it through its second condition.
  if (m_FromMemory != 0) {
    m_FromMemory = 0;
    return S_OK;
  }
  if (m_VorbisOpen) ov_clear(&m_Vorbis);
  m_VorbisOpen = false;
  if (m_pFile != nullptr) std::fclose(m_pFile);
  m_pFile = nullptr;
  return S_OK;
}

// Calls ov_read until `length` bytes are filled, the stream ends or another logical stream begins,
// since one call may give less than asked. Errors in a row are counted and any good read resets
// the count: with the limit at 32, the 33rd ends the loop. It fails only if nothing was decoded by
// then; otherwise the short count is a success.
HRESULT CBRG_OggFile::DecodeRead(uint8_t* destination, uint32_t length, uint32_t* bytesRead) {
  uint32_t total = 0;
  int bad = 0;
  while (total < length) {
    int link = 0;
    const int want = static_cast<int>(std::min<uint32_t>(length - total, INT_MAX));
    // The arguments after the length ask for little-endian, 2-byte, signed samples, matching
    // Pcm16Format. `link` receives the logical stream number; bytes from a later one are not added
    // to the total.
    const long r = ov_read(&m_Vorbis, reinterpret_cast<char*>(destination + total), want, 0, 2, 1, &link);
    if (link != 0 || r == 0) break;
    if (r < 0) {
      if (++bad > kMaxBadReads) break;
      continue;
    }
    bad = 0;
    total += static_cast<uint32_t>(r);
  }
  *bytesRead = total;
  return bad > kMaxBadReads && total == 0 ? E_FAIL : S_OK;
}

HRESULT CBRG_OggFile::Read(uint8_t* destination, uint32_t length, uint32_t* bytesRead) {
  if (destination == nullptr || bytesRead == nullptr) return E_INVALIDARG;
  *bytesRead = 0;
  // Decoded PCM is copied from its start on each call, because the position stays at 0. The second
  // condition covers the time after Close has cleared the flag.
  if (m_FromMemory != 0 || (!m_VorbisOpen && !m_Pcm.empty())) {
    if (m_Memory.buffer == nullptr) return CO_E_NOTINITIALIZED;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(length, m_Memory.size - m_Memory.position));
    std::memcpy(destination, m_Memory.buffer + m_Memory.position, n);
    *bytesRead = n;
    return S_OK;
  }
  if (!m_VorbisOpen) return CO_E_NOTINITIALIZED;
  return DecodeRead(destination, length, bytesRead);
}

// Only an open decoder has a position to rewind. Decoded PCM is read from its start anyway, so
// S_OK is right without any work.
HRESULT CBRG_OggFile::ResetFile() {
  if (m_VorbisOpen && m_Seekable != 0) return ov_pcm_seek(&m_Vorbis, 0) == 0 ? S_OK : E_FAIL;
  return S_OK;
}
