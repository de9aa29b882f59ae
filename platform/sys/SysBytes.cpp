// Bounds-checked little-endian reading and writing.
#include <cstring>

#include "platform/sys/Sys.h"

namespace platform {

// Converts between raw bytes and numbers, strings or blocks, building integers byte by byte so
// that host byte order and alignment do not matter. The free load and store functions check no
// ranges; the reader's typed calls get their bytes through Take and the writer's through Reserve,
// which also advance the position. A failure in either is remembered, so later reads and writes
// through them fail as well.
uint16_t LoadU16LE(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t LoadU32LE(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  // Each byte is widened before its shift, since b[3] << 24 in plain int could run into the sign
  // bit. Bytes 78 56 34 12 give 0x12345678.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

float LoadF32LE(const void* p) {
  uint32_t bits = LoadU32LE(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void StoreU16LE(void* p, uint16_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

void StoreU32LE(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

void StoreF32LE(void* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  StoreU32LE(p, bits);
}

// A null buffer reads as empty.
ByteReader::ByteReader(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(data != nullptr ? size : 0) {}

bool ByteReader::Take(size_t count, const uint8_t** at) {
  // m_pos stays at or below m_size, so this subtraction cannot wrap, while m_pos + count could.
  // With size 10 and position 8, count 2 passes and 3 fails.
  if (m_failed || count > m_size - m_pos) {
    m_failed = true;
    return false;
  }
  *at = m_data + m_pos;
  m_pos += count;
  return true;
}

// The end itself is a valid position, one past it is not. Seeking back does not clear an earlier
// failure.
bool ByteReader::Seek(size_t position) {
  if (m_failed || position > m_size) {
    m_failed = true;
    return false;
  }
  m_pos = position;
  return true;
}

bool ByteReader::Skip(size_t count) {
  const uint8_t* at;
  return Take(count, &at);
}

uint8_t ByteReader::U8() {
  const uint8_t* at;
  return Take(1, &at) ? at[0] : 0;
}

uint16_t ByteReader::U16() {
  const uint8_t* at;
  return Take(2, &at) ? LoadU16LE(at) : 0;
}

uint32_t ByteReader::U32() {
  const uint8_t* at;
  return Take(4, &at) ? LoadU32LE(at) : 0;
}

uint64_t ByteReader::U64() {
  const uint8_t* at;
  if (!Take(8, &at)) return 0;
  return static_cast<uint64_t>(LoadU32LE(at)) | (static_cast<uint64_t>(LoadU32LE(at + 4)) << 32);
}

float ByteReader::F32() {
  const uint8_t* at;
  return Take(4, &at) ? LoadF32LE(at) : 0.0f;
}

double ByteReader::F64() {
  uint64_t bits = U64();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool ByteReader::Bytes(void* out, size_t count) {
  const uint8_t* at;
  if (!Take(count, &at)) {
    // A caller that ignores the result then sees zeros instead of stale bytes.
    if (out != nullptr && count > 0) std::memset(out, 0, count);
    return false;
  }
  if (count > 0) std::memcpy(out, at, count);
  return true;
}

// Consumes the whole field even when out is null or too small, so the next read starts after it. A
// 6-character text with outCap 4 is cut to 3 characters plus the terminator.
bool ByteReader::FixedString(char* out, size_t outCap, size_t fieldSize) {
  const uint8_t* at;
  bool ok = Take(fieldSize, &at);
  if (out == nullptr || outCap == 0) return ok;
  if (!ok) {
    out[0] = '\0';
    return false;
  }
  size_t n = BoundedLength(reinterpret_cast<const char*>(at), fieldSize);
  if (n > outCap - 1) n = outCap - 1;
  std::memcpy(out, at, n);
  out[n] = '\0';
  return true;
}

// Looks ahead without moving, and a short buffer does not mark the reader as failed.
const uint8_t* ByteReader::Peek(size_t count) const {
  if (m_failed || count > m_size - m_pos) return nullptr;
  return m_data + m_pos;
}

// A null buffer has no room.
ByteWriter::ByteWriter(void* buffer, size_t capacity)
    : m_fixed(static_cast<uint8_t*>(buffer)), m_capacity(buffer != nullptr ? capacity : 0) {}

const uint8_t* ByteWriter::Data() const { return m_fixed != nullptr ? m_fixed : m_vector.data(); }

std::vector<uint8_t> ByteWriter::TakeVector() {
  std::vector<uint8_t> out;
  out.swap(m_vector);
  m_size = 0;
  return out;
}

// Claims count bytes and returns where to write them. When the vector is in use, the pointer holds
// only until the next call, because resize may move the storage.
uint8_t* ByteWriter::Reserve(size_t count) {
  if (m_failed) return nullptr;
  if (m_fixed != nullptr || m_capacity > 0) {
    // A request that does not fit leaves m_size alone but blocks later ones, even those small
    // enough to fit.
    if (count > m_capacity - m_size) {
      m_failed = true;
      return nullptr;
    }
    uint8_t* at = m_fixed + m_size;
    m_size += count;
    return at;
  }
  m_vector.resize(m_size + count);
  uint8_t* at = m_vector.data() + m_size;
  m_size += count;
  return at;
}

void ByteWriter::U8(uint8_t v) {
  if (uint8_t* at = Reserve(1)) at[0] = v;
}

void ByteWriter::U16(uint16_t v) {
  if (uint8_t* at = Reserve(2)) StoreU16LE(at, v);
}

void ByteWriter::U32(uint32_t v) {
  if (uint8_t* at = Reserve(4)) StoreU32LE(at, v);
}

void ByteWriter::U64(uint64_t v) {
  if (uint8_t* at = Reserve(8)) {
    StoreU32LE(at, static_cast<uint32_t>(v));
    StoreU32LE(at + 4, static_cast<uint32_t>(v >> 32));
  }
}

void ByteWriter::F32(float v) {
  if (uint8_t* at = Reserve(4)) StoreF32LE(at, v);
}

void ByteWriter::Bytes(const void* data, size_t count) {
  if (count == 0) return;
  if (uint8_t* at = Reserve(count)) std::memcpy(at, data, count);
}

void ByteWriter::Zeros(size_t count) {
  if (count == 0) return;
  if (uint8_t* at = Reserve(count)) std::memset(at, 0, count);
}

void ByteWriter::FixedString(const char* text, size_t fieldSize) {
  if (fieldSize == 0) return;
  uint8_t* at = Reserve(fieldSize);
  if (at == nullptr) return;
  // Zeroing first pads the field; the limit of fieldSize - 1 below keeps its last byte zero.
  std::memset(at, 0, fieldSize);
  size_t n = text != nullptr ? BoundedLength(text, fieldSize - 1) : 0;
  if (n > 0) std::memcpy(at, text, n);
}

// Overwrites four bytes already written and leaves m_size unchanged. With m_size 8, position 4 is
// accepted and 5 refused.
bool ByteWriter::PatchU32(size_t position, uint32_t v) {
  if (position > m_size || m_size - position < 4) return false;
  uint8_t* base = m_fixed != nullptr ? m_fixed : m_vector.data();
  StoreU32LE(base + position, v);
  return true;
}

}  // namespace platform
