// Vertex layouts, format sizes, colour packing, default states and the stage-setup check.
#include "platform/gfx/GfxTables.h"

#include <bit>

namespace platform::gfx {

// ---- Flexible vertex formats ------------------------------------------------------------

namespace {

// Answers questions about Direct3D 9 values from constant tables and switches: how an FVF lays out
// a vertex, how large a surface is, how a colour packs into a pixel, which states exist and how
// they start. The functions keep no mutable state, so call order does not matter. The private
// finders return a table row or null, and the public queries turn null into false or 0. Stage
// setups and shader code are checked by walking the caller's array and stopping at the first fault
// or end marker. The mask below lists the FVF bits that DescribeFvf lets through its first test.
constexpr DWORD kKnownFvfBits = D3DFVF_RESERVED0 | D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE |
                                D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK |
                                D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u;

// Floats of the position element and blend weights, or false for no valid position kind.
bool PositionFloats(DWORD position, UINT* floats, UINT* weights) {
  *weights = 0;
  // The value arrives already masked with D3DFVF_POSITION_MASK, so exact matches are enough. An
  // FVF without a position gives 0 and falls to the default.
  switch (position) {
    case D3DFVF_XYZ: *floats = 3; return true;
    // Both carry a fourth float after x, y and z, so the position takes 16 bytes instead of 12.
    case D3DFVF_XYZRHW:
    case D3DFVF_XYZW: *floats = 4; return true;
    // The five kinds are two apart in value, which the division below relies on: XYZB5 is 14, so
    // (14 - 4) / 2 gives 5 weights.
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
      *floats = 3;
      *weights = (position - D3DFVF_XYZRHW) / 2;  // XYZB1 (6) has one weight
      return true;
    default: return false;
  }
}

// Each coordinate set has a two-bit size code, starting at bit 16: set 0 uses bits 16 and 17, set
// 7 bits 30 and 31. The codes are not the float counts; code 0 means two floats and lands in the
// default. The set must be below 8, or the shift reaches the width of the DWORD.
UINT TexCoordFloats(DWORD fvf, UINT set) {
  switch ((fvf >> (set * 2 + 16)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
  }
}

}  // namespace

// Adds up element sizes in the order Direct3D stores them, noting the running offset before each
// element. XYZ, NORMAL and one two-float texture set give position at 0, normal at 12, texture
// coordinates at 24 and stride 32. The result is built in a local and copied out at the end, so a
// refused FVF leaves the caller's layout untouched.
bool DescribeFvf(DWORD fvf, FvfLayout* out) {
  FvfLayout layout;
  // RESERVED0 is part of the known mask, so the first test lets it pass and the second has to
  // refuse it.
  if ((fvf & ~kKnownFvfBits) != 0 || (fvf & D3DFVF_RESERVED0) != 0) return false;
  layout.positionType = fvf & D3DFVF_POSITION_MASK;
  if (!PositionFloats(layout.positionType, &layout.positionFloats, &layout.blendWeights)) return false;
  const DWORD lastBeta = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
  if (lastBeta != 0) {
    // The flag reinterprets the last blend weight, so there must be one. The two flags name
    // different encodings of the same four bytes and cannot both apply.
    if (layout.blendWeights == 0 || lastBeta == (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) return false;
    // blendWeights still counts the slot that now holds indices. That keeps the offsets below
    // right, but a reader wanting the real weights must take one off.
    layout.lastBetaIsIndices = true;
  }
  const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field is four bits wide and can say up to 15. A ninth set would have no size bits
  // left in the DWORD.
  if (sets > 8) return false;

  // Weights follow the position directly: XYZB2 gives (3 + 2) * 4 = 20 bytes before the next
  // element. The order of the blocks below is the vertex memory order, so swapping two of them
  // would shift the offsets of both.
  UINT offset = (layout.positionFloats + layout.blendWeights) * 4;
  if (fvf & D3DFVF_NORMAL) {
    layout.normalOffset = static_cast<int>(offset);
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) {
    layout.pointSizeOffset = static_cast<int>(offset);
    offset += 4;
  }
  // Diffuse and specular are each one packed D3DCOLOR of four bytes, not four floats.
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuseOffset = static_cast<int>(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    layout.specularOffset = static_cast<int>(offset);
    offset += 4;
  }
  layout.texCoordSets = sets;
  // Sets can differ in size, so a set's offset depends on the sizes of those before it and cannot
  // be computed from its index alone.
  for (UINT set = 0; set < sets; ++set) {
    layout.texCoordSize[set] = TexCoordFloats(fvf, set);
    layout.texCoordOffset[set] = static_cast<int>(offset);
    offset += layout.texCoordSize[set] * 4;
  }
  layout.stride = offset;
  *out = layout;
  return true;
}

// A valid FVF has at least a 12-byte position, so 0 can only mean that DescribeFvf refused it.
UINT FvfStride(DWORD fvf) {
  FvfLayout layout;
  return DescribeFvf(fvf, &layout) ? layout.stride : 0;
}

// ---- Formats ----------------------------------------------------------------------------

namespace {

// {format, block bytes, block size, alpha, depth, stencil, displayable}
constexpr FormatInfo kFormats[] = {
    {D3DFMT_R8G8B8, 3, 1, 0, 0, 0, false},
    {D3DFMT_A8R8G8B8, 4, 1, 8, 0, 0, true},
    {D3DFMT_X8R8G8B8, 4, 1, 0, 0, 0, true},
    {D3DFMT_R5G6B5, 2, 1, 0, 0, 0, true},
    {D3DFMT_X1R5G5B5, 2, 1, 0, 0, 0, true},
    {D3DFMT_A1R5G5B5, 2, 1, 1, 0, 0, true},
    {D3DFMT_A4R4G4B4, 2, 1, 4, 0, 0, false},
    {D3DFMT_R3G3B2, 1, 1, 0, 0, 0, false},
    {D3DFMT_A8, 1, 1, 8, 0, 0, false},
    {D3DFMT_A8R3G3B2, 2, 1, 8, 0, 0, false},
    {D3DFMT_X4R4G4B4, 2, 1, 0, 0, 0, false},
    {D3DFMT_A2B10G10R10, 4, 1, 2, 0, 0, false},
    {D3DFMT_A8B8G8R8, 4, 1, 8, 0, 0, false},
    {D3DFMT_X8B8G8R8, 4, 1, 0, 0, 0, false},
    {D3DFMT_G16R16, 4, 1, 0, 0, 0, false},
    {D3DFMT_A2R10G10B10, 4, 1, 2, 0, 0, true},
    {D3DFMT_A16B16G16R16, 8, 1, 16, 0, 0, false},
    {D3DFMT_A8P8, 2, 1, 8, 0, 0, false},
    {D3DFMT_P8, 1, 1, 0, 0, 0, false},
    {D3DFMT_L8, 1, 1, 0, 0, 0, false},
    {D3DFMT_A8L8, 2, 1, 8, 0, 0, false},
    {D3DFMT_A4L4, 1, 1, 4, 0, 0, false},
    {D3DFMT_V8U8, 2, 1, 0, 0, 0, false},
    {D3DFMT_L6V5U5, 2, 1, 0, 0, 0, false},
    {D3DFMT_X8L8V8U8, 4, 1, 0, 0, 0, false},
    {D3DFMT_Q8W8V8U8, 4, 1, 0, 0, 0, false},
    {D3DFMT_V16U16, 4, 1, 0, 0, 0, false},
    {D3DFMT_A2W10V10U10, 4, 1, 2, 0, 0, false},
    {D3DFMT_UYVY, 2, 1, 0, 0, 0, false},
    {D3DFMT_YUY2, 2, 1, 0, 0, 0, false},
    {D3DFMT_DXT1, 8, 4, 1, 0, 0, false},
    {D3DFMT_DXT2, 16, 4, 4, 0, 0, false},
    {D3DFMT_DXT3, 16, 4, 4, 0, 0, false},
    {D3DFMT_DXT4, 16, 4, 8, 0, 0, false},
    {D3DFMT_DXT5, 16, 4, 8, 0, 0, false},
    {D3DFMT_D16_LOCKABLE, 2, 1, 0, 16, 0, false},
    {D3DFMT_D32, 4, 1, 0, 32, 0, false},
    {D3DFMT_D15S1, 2, 1, 0, 15, 1, false},
    {D3DFMT_D24S8, 4, 1, 0, 24, 8, false},
    {D3DFMT_D24X8, 4, 1, 0, 24, 0, false},
    {D3DFMT_D24X4S4, 4, 1, 0, 24, 4, false},
    {D3DFMT_D16, 2, 1, 0, 16, 0, false},
    {D3DFMT_INDEX16, 2, 1, 0, 0, 0, false},
    {D3DFMT_INDEX32, 4, 1, 0, 0, 0, false},
};

// Repeats the top bits in the freed low bits so that the full range is reached: 31 becomes 248 | 7
// = 255, 16 becomes 128 | 4 = 132, and 0 stays 0. A plain shift would leave white at 248.
inline DWORD Widen5(DWORD v) { return (v << 3) | (v >> 2); }
inline DWORD Widen6(DWORD v) { return (v << 2) | (v >> 4); }
// The parts are not masked, so each must be at most 255 or it spills into its neighbour.
inline DWORD Argb(DWORD a, DWORD r, DWORD g, DWORD b) { return (a << 24) | (r << 16) | (g << 8) | b; }

}  // namespace

// The pointer leads into the constant table, so it stays valid and is not to be freed. Formats
// without a row, D3DFMT_UNKNOWN among them, give null, which the size functions below turn into 0.
const FormatInfo* FindFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats) {
    if (info.format == format) return &info;
  }
  return nullptr;
}

// A block size of 4 occurs only in the DXT rows; the other formats use 1.
bool IsCompressedFormat(D3DFORMAT format) {
  const FormatInfo* info = FindFormat(format);
  return info && info->blockSize == 4;
}

bool IsDepthFormat(D3DFORMAT format) {
  const FormatInfo* info = FindFormat(format);
  return info && info->depthBits > 0;
}

// Rounds up to whole blocks: DXT1 at width 10 needs (10 + 3) / 4 = 3 blocks of 8 bytes, so 24.
// With a block size of 1 this is width times pixel bytes. Rows are not padded: R8G8B8 at width 5
// gives 15 bytes.
UINT FormatPitch(D3DFORMAT format, UINT width) {
  const FormatInfo* info = FindFormat(format);
  if (!info) return 0;
  return (width + info->blockSize - 1) / info->blockSize * info->blockBytes;
}

// Counts rows of blocks, not of pixels, for DXT formats: height 10 gives 3, and even height 1
// takes a whole row. Multiply it by FormatPitch, never by a pixel height.
UINT FormatRows(D3DFORMAT format, UINT height) {
  const FormatInfo* info = FindFormat(format);
  if (!info) return 0;
  return (height + info->blockSize - 1) / info->blockSize;
}

size_t FormatSurfaceBytes(D3DFORMAT format, UINT width, UINT height) {
  // The pitch is widened before the multiplication, so the product is formed in size_t rather than
  // in 32 bits. DXT1 at 10 x 10 gives 24 * 3 = 72 bytes.
  return static_cast<size_t>(FormatPitch(format, width)) * FormatRows(format, height);
}

UINT MipLevelSize(UINT size, UINT level) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels are answered before
  // the shift.
  if (level >= 32) return 1;
  const UINT s = size >> level;
  // Once a side has shrunk to 1 it stays there while the other goes on halving: 256 gives 32 at
  // level 3 and 1 at level 8 and beyond. A size of 0 also gives 1.
  return s ? s : 1;
}

// Halves the larger side until it reaches 1, rounding down as MipLevelSize does. For 640 x 480 the
// widths run 640, 320, 160, 80, 40, 20, 10, 5, 2, 1, so 10 levels. A size of 0 counts as one
// level.
UINT FullMipLevels(UINT width, UINT height) {
  UINT larger = width > height ? width : height;
  UINT levels = 1;
  while (larger > 1) {
    larger >>= 1;
    ++levels;
  }
  return levels;
}

// Narrow channels keep their top bits, without rounding or dithering. The pixel buffer must hold
// two or four bytes according to the format; an unsupported format returns false and writes
// nothing.
bool PackColor(D3DFORMAT format, D3DCOLOR color, void* pixel) {
  const DWORD a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  switch (format) {
    case D3DFMT_A8R8G8B8: StoreU32LE(pixel, color); return true;
    // The unused byte is written as 0xFF, the opaque alpha that UnpackColor reports for this
    // format.
    case D3DFMT_X8R8G8B8: StoreU32LE(pixel, color | 0xFF000000u); return true;
    // For 0xFFFF8000 the parts are 31, 32 and 0, which pack to 0xFC00.
    case D3DFMT_R5G6B5: StoreU16LE(pixel, static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))); return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      // The single alpha bit is set from half upwards: 128 sets it, 127 clears it. In X1R5G5B5 the
      // bit has no meaning and is set regardless of the colour's alpha.
      const DWORD alpha = (format == D3DFMT_X1R5G5B5 || a >= 128) ? 0x8000 : 0;
      StoreU16LE(pixel, static_cast<uint16_t>(alpha | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
      return true;
    }
    case D3DFMT_A4R4G4B4:
      StoreU16LE(pixel, static_cast<uint16_t>(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4)));
      return true;
    default: return false;
  }
}

// Handles the same formats as PackColor, but the bits dropped there do not come back: 0xFFFF8000
// through R5G6B5 returns as 0xFFFF8200, since green 32 widens to 130. An unsupported format gives
// 0, which looks the same as transparent black.
D3DCOLOR UnpackColor(D3DFORMAT format, const void* pixel) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return LoadU32LE(pixel);
    case D3DFMT_X8R8G8B8: return LoadU32LE(pixel) | 0xFF000000u;
    case D3DFMT_R5G6B5: {
      const DWORD v = LoadU16LE(pixel);
      // The top field needs no mask because v holds only 16 bits. The format has no alpha, so the
      // colour is made opaque.
      return Argb(255, Widen5(v >> 11), Widen6((v >> 5) & 0x3F), Widen5(v & 0x1F));
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      const DWORD v = LoadU16LE(pixel);
      const DWORD a = (format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 255 : 0;
      return Argb(a, Widen5((v >> 10) & 0x1F), Widen5((v >> 5) & 0x1F), Widen5(v & 0x1F));
    }
    case D3DFMT_A4R4G4B4: {
      const DWORD v = LoadU16LE(pixel);
      // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 0x88 and 15
      // becomes 255.
      return Argb(((v >> 12) & 0xF) * 17, ((v >> 8) & 0xF) * 17, ((v >> 4) & 0xF) * 17, (v & 0xF) * 17);
    }
    default: return 0;
  }
}

// ---- Primitives --------------------------------------------------------------------------

UINT PrimitiveVertexCount(D3DPRIMITIVETYPE type, UINT primitiveCount) {
  // Without this test an empty strip or fan would still ask for one or two vertices.
  if (primitiveCount == 0) return 0;
  switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return primitiveCount * 2;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    // Lists share no vertices. At the 0xFFFFF primitives LayerCaps reports as the limit, this is
    // 3145725, well within a UINT.
    case D3DPT_TRIANGLELIST: return primitiveCount * 3;
    // The first triangle takes three vertices and each later one adds a single vertex, so 10
    // triangles read 12.
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    default: return 0;
  }
}

// ---- States ------------------------------------------------------------------------------

namespace {

constexpr DWORD F(float v) { return std::bit_cast<DWORD>(v); }

// Every Direct3D 9 render state with the device default, in id order.
constexpr StateDefault kRenderStates[] = {
    {D3DRS_ZENABLE, D3DZB_TRUE, false},
    {D3DRS_FILLMODE, D3DFILL_SOLID, false},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, false},
    {D3DRS_ZWRITEENABLE, 1, false},
    {D3DRS_ALPHATESTENABLE, 0, false},
    {D3DRS_LASTPIXEL, 1, false},
    {D3DRS_SRCBLEND, D3DBLEND_ONE, false},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO, false},
    {D3DRS_CULLMODE, D3DCULL_CCW, false},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL, false},
    {D3DRS_ALPHAREF, 0, false},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS, false},
    {D3DRS_DITHERENABLE, 0, false},
    {D3DRS_ALPHABLENDENABLE, 0, false},
    {D3DRS_FOGENABLE, 0, false},
    {D3DRS_SPECULARENABLE, 0, false},
    {D3DRS_FOGCOLOR, 0, false},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE, false},
    {D3DRS_FOGSTART, F(0.0f), true},
    {D3DRS_FOGEND, F(1.0f), true},
    {D3DRS_FOGDENSITY, F(1.0f), true},
    {D3DRS_RANGEFOGENABLE, 0, false},
    {D3DRS_STENCILENABLE, 0, false},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP, false},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP, false},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP, false},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS, false},
    {D3DRS_STENCILREF, 0, false},
    {D3DRS_STENCILMASK, 0xFFFFFFFFu, false},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu, false},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu, false},
    {D3DRS_WRAP0, 0, false},
    {D3DRS_WRAP1, 0, false},
    {D3DRS_WRAP2, 0, false},
    {D3DRS_WRAP3, 0, false},
    {D3DRS_WRAP4, 0, false},
    {D3DRS_WRAP5, 0, false},
    {D3DRS_WRAP6, 0, false},
    {D3DRS_WRAP7, 0, false},
    {D3DRS_CLIPPING, 1, false},
    {D3DRS_LIGHTING, 1, false},
    {D3DRS_AMBIENT, 0, false},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE, false},
    {D3DRS_COLORVERTEX, 1, false},
    {D3DRS_LOCALVIEWER, 1, false},
    {D3DRS_NORMALIZENORMALS, 0, false},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1, false},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2, false},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, false},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, false},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE, false},
    {D3DRS_CLIPPLANEENABLE, 0, false},
    {D3DRS_POINTSIZE, F(1.0f), true},
    {D3DRS_POINTSIZE_MIN, F(1.0f), true},
    {D3DRS_POINTSPRITEENABLE, 0, false},
    {D3DRS_POINTSCALEENABLE, 0, false},
    {D3DRS_POINTSCALE_A, F(1.0f), true},
    {D3DRS_POINTSCALE_B, F(0.0f), true},
    {D3DRS_POINTSCALE_C, F(0.0f), true},
    {D3DRS_MULTISAMPLEANTIALIAS, 1, false},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu, false},
    {D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE, false},
    {D3DRS_DEBUGMONITORTOKEN, 0, false},
    {D3DRS_POINTSIZE_MAX, F(64.0f), true},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, 0, false},
    {D3DRS_COLORWRITEENABLE, 0xF, false},
    {D3DRS_TWEENFACTOR, F(0.0f), true},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD, false},
    {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC, false},
    {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR, false},
    {D3DRS_SCISSORTESTENABLE, 0, false},
    {D3DRS_SLOPESCALEDEPTHBIAS, F(0.0f), true},
    {D3DRS_ANTIALIASEDLINEENABLE, 0, false},
    {D3DRS_MINTESSELLATIONLEVEL, F(1.0f), true},
    {D3DRS_MAXTESSELLATIONLEVEL, F(1.0f), true},
    {D3DRS_ADAPTIVETESS_X, F(0.0f), true},
    {D3DRS_ADAPTIVETESS_Y, F(0.0f), true},
    {D3DRS_ADAPTIVETESS_Z, F(1.0f), true},
    {D3DRS_ADAPTIVETESS_W, F(0.0f), true},
    {D3DRS_ENABLEADAPTIVETESSELLATION, 0, false},
    {D3DRS_TWOSIDEDSTENCILMODE, 0, false},
    {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP, false},
    {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP, false},
    {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP, false},
    {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS, false},
    {D3DRS_COLORWRITEENABLE1, 0xF, false},
    {D3DRS_COLORWRITEENABLE2, 0xF, false},
    {D3DRS_COLORWRITEENABLE3, 0xF, false},
    {D3DRS_BLENDFACTOR, 0xFFFFFFFFu, false},
    {D3DRS_SRGBWRITEENABLE, 0, false},
    {D3DRS_DEPTHBIAS, F(0.0f), true},
    {198, 0, false},  // WRAP8..WRAP15
    {199, 0, false},
    {200, 0, false},
    {201, 0, false},
    {202, 0, false},
    {203, 0, false},
    {204, 0, false},
    {D3DRS_WRAP15, 0, false},
    {D3DRS_SEPARATEALPHABLENDENABLE, 0, false},
    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE, false},
    {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO, false},
    {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD, false},
};

// A plain scan, so a lookup does not depend on the table's order. Null means that the id is not a
// listed render state.
const StateDefault* FindRenderState(D3DRENDERSTATETYPE state) {
  for (const StateDefault& entry : kRenderStates) {
    if (entry.id == state) return &entry;
  }
  return nullptr;
}

}  // namespace

// Hands out the constant table itself, with count in entries. Its ZENABLE row says D3DZB_TRUE
// regardless of the device; DefaultRenderState is where that depends on the depth surface.
const StateDefault* RenderStateDefaults(size_t* count) {
  *count = sizeof(kRenderStates) / sizeof(kRenderStates[0]);
  return kRenderStates;
}

bool IsRenderState(D3DRENDERSTATETYPE state) { return FindRenderState(state) != nullptr; }

DWORD DefaultRenderState(D3DRENDERSTATETYPE state, bool autoDepthStencil) {
  // Depth testing starts on only when the device has an automatic depth surface, so this state is
  // answered before the table is asked.
  if (state == D3DRS_ZENABLE) return autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  const StateDefault* entry = FindRenderState(state);
  // An unknown state gives 0, which is also the real default of many states; IsRenderState tells
  // the two apart.
  return entry ? entry->value : 0;
}

// True means that the DWORD holds float bits and must be reinterpreted, not converted, when read.
// Unknown states give false.
bool IsRenderStateFloat(D3DRENDERSTATETYPE state) {
  const StateDefault* entry = FindRenderState(state);
  return entry && entry->isFloat;
}

bool IsTextureStageState(D3DTEXTURESTAGESTATETYPE type) {
  // The ids have gaps, so one range from first to last would accept numbers that name no state.
  return (type >= D3DTSS_COLOROP && type <= D3DTSS_TEXCOORDINDEX) ||
         (type >= D3DTSS_BUMPENVLSCALE && type <= D3DTSS_TEXTURETRANSFORMFLAGS) ||
         (type >= D3DTSS_COLORARG0 && type <= D3DTSS_RESULTARG) || type == D3DTSS_CONSTANT;
}

// By default stage 0 multiplies the texture colour with the current colour and takes alpha from
// the texture. Later stages start disabled, so a stage walk ends at stage 1 until that stage is
// set.
DWORD DefaultTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
  switch (type) {
    case D3DTSS_COLOROP: return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    case D3DTSS_ALPHAOP: return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    case D3DTSS_COLORARG1:
    case D3DTSS_ALPHAARG1: return D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG: return D3DTA_CURRENT;
    // Stage n reads coordinate set n by default, the one default besides the two operations that
    // depends on the stage.
    case D3DTSS_TEXCOORDINDEX: return stage;
    default: return 0;  // bump matrix and scale 0.0, transform flags DISABLE, constant 0
  }
}

bool IsTextureStageStateFloat(D3DTEXTURESTAGESTATETYPE type) {
  return (type >= D3DTSS_BUMPENVMAT00 && type <= D3DTSS_BUMPENVMAT11) || type == D3DTSS_BUMPENVLSCALE ||
         type == D3DTSS_BUMPENVLOFFSET;
}

// Sampler state ids run without gaps, so a single range is enough, unlike the texture stage
// states.
bool IsSamplerState(D3DSAMPLERSTATETYPE type) { return type >= D3DSAMP_ADDRESSU && type <= D3DSAMP_DMAPOFFSET; }

DWORD DefaultSamplerState(D3DSAMPLERSTATETYPE type) {
  switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_ADDRESSW: return D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER: return D3DTEXF_POINT;
    // Direct3D counts anisotropy from 1, so this cannot fall into the zero default.
    case D3DSAMP_MAXANISOTROPY: return 1;
    default: return 0;  // border 0, mip filter NONE, bias 0.0, max level 0, sRGB off, indices 0
  }
}

// DISABLE counts as a valid operation; 0 does not, as the ids start at 1.
bool IsTextureOp(DWORD value) { return value >= D3DTOP_DISABLE && value <= D3DTOP_LERP; }

bool IsTextureArg(DWORD value) {
  // The low bits select a source, and two flags may modify it. Texture with complement, 0x12,
  // passes; 7 fails for lying past CONSTANT, and 0x42 for a bit outside the three masks.
  return (value & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0 &&
         (value & D3DTA_SELECTMASK) <= D3DTA_CONSTANT;
}

// The range includes BOTHSRCALPHA and BOTHINVSRCALPHA, which the GL side resolves as a pair in
// BlendFactors.
bool IsBlendFactor(DWORD value) { return value >= D3DBLEND_ZERO && value <= D3DBLEND_INVBLENDFACTOR; }

bool IsCmpFunc(DWORD value) { return value >= D3DCMP_NEVER && value <= D3DCMP_ALWAYS; }

namespace {

// Checks the arguments an operation reads: arg1 and arg2, only one for the selects, all three
// for MULTIPLYADD and LERP.
bool OpArgsValid(DWORD op, DWORD arg0, DWORD arg1, DWORD arg2) {
  // An argument the operation ignores may hold anything: SELECTARG1 with an invalid arg2 still
  // passes.
  if (op != D3DTOP_SELECTARG2 && !IsTextureArg(arg1)) return false;
  if (op != D3DTOP_SELECTARG1 && !IsTextureArg(arg2)) return false;
  if ((op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP) && !IsTextureArg(arg0)) return false;
  return true;
}

}  // namespace

// Stages are checked in order and the first fault decides the result, colour before alpha within a
// stage. The counts are compared with the caps after the walk, so a bad stage is reported ahead of
// too many stages.
HRESULT ValidateStageSetup(const StageSetup* stages, UINT stageCount, const D3DCAPS9& caps) {
  UINT active = 0;
  UINT textured = 0;
  for (UINT i = 0; i < stageCount; ++i) {
    const StageSetup& s = stages[i];
    // The first disabled colour operation ends the cascade. Stages after it take no part in
    // drawing, so their contents are neither checked nor counted.
    if (s.colorOp == D3DTOP_DISABLE) break;
    // The range test comes first, so TextureOpCap is asked only about known operations.
    if (!IsTextureOp(s.colorOp) || !(caps.TextureOpCaps & TextureOpCap(s.colorOp)))
      return D3DERR_UNSUPPORTEDCOLOROPERATION;
    if (!OpArgsValid(s.colorOp, s.colorArg0, s.colorArg1, s.colorArg2)) return D3DERR_UNSUPPORTEDCOLORARG;
    // Alpha may be disabled while colour is active; its arguments then go unchecked.
    if (s.alphaOp != D3DTOP_DISABLE) {
      if (!IsTextureOp(s.alphaOp) || !(caps.TextureOpCaps & TextureOpCap(s.alphaOp)))
        return D3DERR_UNSUPPORTEDALPHAOPERATION;
      if (!OpArgsValid(s.alphaOp, s.alphaArg0, s.alphaArg1, s.alphaArg2)) return D3DERR_UNSUPPORTEDALPHAARG;
    }
    const DWORD result = s.resultArg & D3DTA_SELECTMASK;
    // A result names a register to write, so modifier flags are refused: CURRENT with complement,
    // 0x11, masks to 1 and no longer equals itself. Sources such as TEXTURE cannot be written
    // either.
    if (s.resultArg != result || (result != D3DTA_CURRENT && result != D3DTA_TEMP))
      return D3DERR_UNSUPPORTEDCOLORARG;
    ++active;
    if (s.hasTexture) ++textured;
  }
  // With no active stage both counts are 0 and the setup is accepted.
  if (active > caps.MaxTextureBlendStages || textured > caps.MaxSimultaneousTextures)
    return D3DERR_TOOMANYOPERATIONS;
  return D3D_OK;
}

// ---- Shader code -----------------------------------------------------------------------------

DWORD CheckShaderCode(const void* code, size_t bytes, bool vertexProgram) {
  // The shortest stream is a version token and an end token, 8 bytes, and tokens are four bytes
  // each.
  if (!code || bytes < 8 || bytes % 4 != 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(code);
  const DWORD version = LoadU32LE(p);
  // The upper half of the version token tells the program kind, so a pixel program is refused
  // where a vertex program is expected. It is never 0 here, which leaves 0 free to mean failure.
  if ((version >> 16) != (vertexProgram ? 0xFFFEu : 0xFFFFu)) return 0;
  // Starts past the version token and compares token by token without decoding instructions. What
  // follows the first end token is not examined.
  for (size_t at = 4; at < bytes; at += 4) {
    if (LoadU32LE(p + at) == kShaderEndToken) return version;
  }
  // The stream ran out without an end token, so a consumer reading up to that token would run past
  // the buffer.
  return 0;
}

}  // namespace platform::gfx
