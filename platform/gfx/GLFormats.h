// Private to platform/gfx: how each texture format of the interface reaches GL (native upload,
// S3TC upload, or conversion on the CPU) and the DXT block decoder used for DXT2 and DXT4.
#pragma once

#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace platform::gfx::gl {

enum class Convert : uint8_t {
  None,      // uploaded as stored
  ToRgba8,   // decoded to RGBA bytes (DXT2/4, YUV, A8R3G3B2, A4L4)
  ToFloat4,  // decoded to four floats (mixed signed/unsigned bump formats)
};

struct TexFormat {
  GLenum internalFormat;
  GLenum format;   // of the upload data (after conversion)
  GLenum type;
  bool compressed; // glCompressedTexImage2D with the D3D blocks as they are
  Convert convert;
  GLint swizzle[4];  // GL_RED.., GL_ZERO, GL_ONE
};

// False for formats GL cannot show here (paletted, depth, index, unknown).
bool LookupTexFormat(D3DFORMAT format, TexFormat* out);
// Whether a colour format can be a render target.
bool IsRenderTargetFormat(D3DFORMAT format);

// Converts a rectangle of `width` x `height` pixels (rows `pitch` bytes apart) to what the
// format's upload expects. Only for formats whose `convert` is not None.
void ConvertForUpload(D3DFORMAT format, const uint8_t* source, UINT pitch, UINT width, UINT height,
                      std::vector<uint8_t>* out);

// Decodes one 4x4 DXT1..DXT5 block into 16 RGBA pixels (row by row, 4 bytes each). Premultiplied
// DXT2/DXT4 are given as stored, which is how Direct3D samples them.
void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint8_t rgba[64]);

}  // namespace platform::gfx::gl
