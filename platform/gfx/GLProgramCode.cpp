// Packing GLSL text into program code (a comment block of a shader token stream) and back.
#include <cstring>
#include <string>

#include "platform/gfx/GLDevice.h"

namespace platform::gfx {
namespace {

// Wraps GLSL source in a shader token stream and gets it back. The stream is a version token, one
// comment token whose payload is a tag plus the text, and an end token. ExtractGlslProgramText
// walks the tokens after the version, steps over comment blocks with another tag, and gives up at
// the first instruction or at the end token. Put and Get fix the byte order as little-endian on
// both sides.
constexpr DWORD kCommentOpcode = 0xFFFE;
constexpr DWORD kGlslTag = MakeFourCC('G', 'L', 'S', 'L');

void Put(std::vector<uint8_t>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

DWORD Get(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

}  // namespace

std::vector<uint8_t> MakeGlslProgramCode(bool vertexProgram, std::string_view glsl) {
  std::vector<uint8_t> out;
  Put(out, vertexProgram ? D3DVS_VERSION(2, 0) : D3DPS_VERSION(2, 0));
  const size_t payload = 4 + glsl.size();
  // Rounds tag and text up to whole DWORDs: 10 bytes of text make a 14-byte payload, so 4 DWORDs.
  const DWORD dwords = static_cast<DWORD>((payload + 3) / 4);
  Put(out, kCommentOpcode | (dwords << 16));
  Put(out, kGlslTag);
  out.insert(out.end(), glsl.begin(), glsl.end());
  out.resize(8 + dwords * 4, 0);
  Put(out, kShaderEndToken);
  return out;
}

bool ExtractGlslProgramText(const void* code, size_t bytes, bool vertexProgram, std::string* text) {
  if (!CheckShaderCode(code, bytes, vertexProgram)) return false;
  const uint8_t* p = static_cast<const uint8_t*>(code);
  size_t at = 4;
  while (at + 4 <= bytes) {
    const DWORD token = Get(p + at);
    if (token == kShaderEndToken) return false;
    if ((token & 0xFFFF) != kCommentOpcode) return false;  // instructions: not a GLSL program
    const size_t length = static_cast<size_t>((token >> 16) & 0x7FFF) * 4;
    if (length > bytes - at - 4) return false;
    if (length >= 4 && Get(p + at + 4) == kGlslTag) {
      const char* start = reinterpret_cast<const char*>(p + at + 8);
      // Text whose length is a multiple of 4 gets no zero padding, so the scan has to stop at the
      // block's end.
      const size_t size = strnlen(start, length - 4);
      text->assign(start, size);
      return true;
    }
    at += 4 + length;
  }
  return false;
}

}  // namespace platform::gfx
