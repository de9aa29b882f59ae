// Fog table and fog blending.
#include "engine/world/FogManager.h"

#include <cstdio>

#include "foundation/FileSystem.h"

namespace {

// The line at text[0..length): up to the first LF, a CR before it dropped. Returns the bytes
// consumed (the line and its end).
uint32_t NextLine(const char* text, uint32_t length, char* line, size_t lineCap) {
  uint32_t end = 0;
  while (end < length && text[end] != '\n') ++end;
  // Counts the LF as well: for "ab\r\n" the line is "ab" and 4 bytes are consumed. A blank line
  // still consumes one byte, so the caller's loop advances.
  uint32_t consumed = end < length ? end + 1 : end;
  uint32_t lineLength = end;
  if (lineLength > 0 && text[lineLength - 1] == '\r') --lineLength;
  // An overlong line is cut to fit with its terminator, yet it is consumed whole, so its rest is
  // not read as another line.
  size_t copied = lineLength < lineCap - 1 ? lineLength : lineCap - 1;
  for (size_t i = 0; i < copied; ++i) line[i] = text[i];
  line[copied] = '\0';
  return consumed;
}

}  // namespace

platform::HRESULT CBRG_FogManager::Load(const char* fileName, CBRG_FileSystem* fileSystem) {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (fileSystem == nullptr || platform::Failed(fileSystem->LoadFile(fileName, &data, &size, 1))) {
    return platform::E_FAIL;
  }
  platform::HRESULT result = Parse(reinterpret_cast<const char*>(data), size);
  fileSystem->FreeFile(data);
  return result;
}

platform::HRESULT CBRG_FogManager::Parse(const char* text, uint32_t size) {
  uint32_t pos = 0;
  uint32_t count = 0;
  platform::HRESULT result = platform::S_OK;
  while (pos < size && count < kFogTypes) {
    char line[256];
    pos += NextLine(text + pos, size - pos, line, sizeof(line));
    unsigned red = 0, green = 0, blue = 0, unused = 0;
    float distance = 0.0f;
    int fields = std::sscanf(line, "%u %u %u %f %u", &red, &green, &blue, &distance, &unused);
    // A blank line gives EOF and ends the list with E_FAIL. One number is enough to pass; the
    // values not read stay 0.
    if (fields <= 0) {
      result = platform::E_FAIL;
      break;
    }
    FogEntry& entry = m_Table[count++];
    // Each value keeps its low byte, so 300 becomes 44. Red 255, green 128, blue 0 gives 0xFF8000.
    entry.m_Colour = ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu);
    entry.m_Distance = distance;
  }
  // Set on failure too, so Contains covers the lines read before the bad one.
  m_Count = count;
  return result;
}

void CBRG_FogManager::SetTarget(uint32_t id) {
  if (id < kFogTypes) m_Target = m_Table[id];
}

void CBRG_FogManager::SetTargetColour(uint32_t colour, float distance) {
  m_Target.m_Colour = colour;
  m_Target.m_Distance = distance;
}

const FogEntry& CBRG_FogManager::Blend(float t) {
  uint32_t colour = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    // In byte units, so that a factor of 1 lands exactly on the target byte.
    float c = static_cast<float>((m_Current.m_Colour >> shift) & 0xFF);
    float g = static_cast<float>((m_Target.m_Colour >> shift) & 0xFF);
    int32_t byte = platform::TruncateToInt(c + (g - c) * t);
    // Keeps a factor outside 0..1 from spilling into the neighbouring colour byte.
    byte = byte < 0 ? 0 : (byte > 255 ? 255 : byte);
    colour |= static_cast<uint32_t>(byte) << shift;
  }
  m_Current.m_Colour = colour;
  // Moves a share of what is left, so repeated calls slow down near the target. From 100 towards
  // 200 with t = 0.5 the distance becomes 125, while a colour byte would become 150.
  m_Current.m_Distance += (m_Target.m_Distance - m_Current.m_Distance) * t * 0.5f;
  return m_Current;
}
