// Pure functions over the graphics values: vertex layouts of FVF codes, sizes of formats,
// colour packing, primitive counts, default states and the stage-setup check. Shared by
// every device implementation; no device needed. Included through "platform/gfx/Gfx.h".
#pragma once

#include <cstddef>

#include "platform/gfx/GfxTypes.h"

namespace platform::gfx {

// ---- Flexible vertex formats ------------------------------------------------------------
// Byte layout of one vertex of an FVF code. Offsets are -1 for absent elements.
struct FvfLayout {
  UINT stride = 0;
  DWORD positionType = 0;     // the code's D3DFVF_POSITION_MASK bits
  UINT positionFloats = 0;    // 3 (XYZ, XYZBn), 4 (XYZRHW, XYZW)
  UINT blendWeights = 0;      // floats after the position for XYZB1..XYZB5, the index word included
  bool lastBetaIsIndices = false;  // LASTBETA_UBYTE4 or LASTBETA_D3DCOLOR: the last beta packs indices
  int normalOffset = -1;
  int pointSizeOffset = -1;
  int diffuseOffset = -1;
  int specularOffset = -1;
  UINT texCoordSets = 0;
  UINT texCoordSize[8] = {};  // floats per set, 1 to 4
  int texCoordOffset[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
// Fills `out` and returns true for a code the fixed-function pipeline can draw: exactly one
// position kind, no reserved bit, at most eight coordinate sets, LASTBETA only with XYZBn.
// Size bits of sets beyond the count are ignored, as Direct3D does.
bool DescribeFvf(DWORD fvf, FvfLayout* out);
// Stride of an FVF code; 0 for a code DescribeFvf refuses.
UINT FvfStride(DWORD fvf);

// ---- Formats ----------------------------------------------------------------------------
struct FormatInfo {
  D3DFORMAT format;
  UINT blockBytes;   // bytes per pixel, or per 4x4 block when blockSize is 4
  UINT blockSize;    // 1, or 4 for DXT
  UINT alphaBits;
  UINT depthBits;
  UINT stencilBits;
  bool displayable;  // usable as a display or back-buffer format
};
// The formats the layer knows (colour, DXT, depth, index); null for any other value.
const FormatInfo* FindFormat(D3DFORMAT format);
bool IsCompressedFormat(D3DFORMAT format);   // DXT1..DXT5
bool IsDepthFormat(D3DFORMAT format);
// Bytes of one row of pixels (of blocks for DXT) of a surface `width` wide; 0 for unknown.
UINT FormatPitch(D3DFORMAT format, UINT width);
// Number of rows (block rows for DXT) of a surface `height` high.
UINT FormatRows(D3DFORMAT format, UINT height);
// Bytes of a whole surface; 0 for an unknown format.
size_t FormatSurfaceBytes(D3DFORMAT format, UINT width, UINT height);
// Size of mip level `level` of a side: max(1, size >> level).
UINT MipLevelSize(UINT size, UINT level);
// Levels of the full chain down to 1x1 (what a level count of 0 asks for).
UINT FullMipLevels(UINT width, UINT height);

// Packs a 0xAARRGGBB colour into one pixel of A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5
// or A4R4G4B4 (little-endian, 4 or 2 bytes); false for any other format.
bool PackColor(D3DFORMAT format, D3DCOLOR color, void* pixel);
// The reverse; X formats give alpha 255. Unknown formats give 0.
D3DCOLOR UnpackColor(D3DFORMAT format, const void* pixel);

// ---- Primitives --------------------------------------------------------------------------
// Vertices (or indices) a draw of `primitiveCount` primitives reads; 0 for an unknown type.
UINT PrimitiveVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount);

// ---- States ------------------------------------------------------------------------------
struct StateDefault {
  DWORD id;
  DWORD value;   // floats as their bit pattern
  bool isFloat;
};
// Every Direct3D 9 render state with its device default, in id order. ZENABLE's default is
// D3DZB_TRUE with an automatic depth buffer, else D3DZB_FALSE (given here as TRUE).
const StateDefault* RenderStateDefaults(size_t* count);
bool IsRenderState(D3DRENDERSTATETYPE state);
DWORD DefaultRenderState(D3DRENDERSTATETYPE state, bool autoDepthStencil);  // 0 for unknown ids
bool IsRenderStateFloat(D3DRENDERSTATETYPE state);

// The seventeen fixed-function stage-state types plus CONSTANT.
bool IsTextureStageState(D3DTEXTURESTAGESTATETYPE type);
DWORD DefaultTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type);
bool IsTextureStageStateFloat(D3DTEXTURESTAGESTATETYPE type);  // BUMPENVMATxx, LSCALE, LOFFSET
// The thirteen sampler-state types.
bool IsSamplerState(D3DSAMPLERSTATETYPE type);
DWORD DefaultSamplerState(D3DSAMPLERSTATETYPE type);

bool IsTextureOp(DWORD value);      // D3DTOP_DISABLE..D3DTOP_LERP
bool IsTextureArg(DWORD value);     // a source 0..6 with only COMPLEMENT/ALPHAREPLICATE modifiers
bool IsBlendFactor(DWORD value);    // D3DBLEND_ZERO..D3DBLEND_INVBLENDFACTOR
bool IsCmpFunc(DWORD value);        // D3DCMP_NEVER..D3DCMP_ALWAYS

// One texture stage as ValidateDevice sees it.
struct StageSetup {
  DWORD colorOp, colorArg0, colorArg1, colorArg2;
  DWORD alphaOp, alphaArg0, alphaArg1, alphaArg2;
  DWORD resultArg;
  bool hasTexture;  // a texture is bound to the stage's sampler
};
// Checks a fixed-function setup against the capabilities, stages in order up to the first
// COLOROP DISABLE: each op must be a known operation the caps list (else UNSUPPORTEDCOLOROPERATION
// or UNSUPPORTEDALPHAOPERATION), each argument of the op a known argument (else
// UNSUPPORTEDCOLORARG or UNSUPPORTEDALPHAARG); more active stages than MaxTextureBlendStages or
// more textured active stages than MaxSimultaneousTextures gives TOOMANYOPERATIONS. D3D_OK
// otherwise. An alpha op of DISABLE on an active stage is accepted (drivers differ there).
HRESULT ValidateStageSetup(const StageSetup* stages, UINT stageCount, const D3DCAPS9& caps);

// ---- Shader code -----------------------------------------------------------------------------
// Checks a compiled program's token stream: whole 32-bit tokens, a version token of the wanted
// kind (0xFFFE.... for vertex, 0xFFFF.... for pixel programs) and an end token. Returns the
// version token, or 0 when the code is malformed.
DWORD CheckShaderCode(const void* code, size_t bytes, bool vertexProgram);

}  // namespace platform::gfx
