// Private to platform/gfx: GLSL for the fixed-function pipeline, generated from packed keys of
// the state that changes the code, and the frames around the renderer's own GLSL programs.
// Pure text generation: no GL calls, so the tables are tested without a context.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx/GfxTypes.h"

namespace platform::gfx::gl {

// Vertex attribute locations: Direct3D's vertex-shader input registers for FVF data.
enum AttribLocation : uint32_t {
  kAttribPosition = 0,
  kAttribBlendWeight = 1,
  kAttribBlendIndices = 2,
  kAttribNormal = 3,
  kAttribPointSize = 4,
  kAttribDiffuse = 5,
  kAttribSpecular = 6,
  kAttribTexCoord0 = 7,  // 7..14
  kAttribCount = 15,
};

// Light kinds in the vertex key.
enum : uint8_t { kLightOff = 0, kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };
// Fog kinds in the fragment key.
enum : uint8_t { kFogNone = 0, kFogVertex = 1, kFogTableLinear = 2, kFogTableExp = 3, kFogTableExp2 = 4 };
// Texture kinds of a stage.
enum : uint8_t { kTexNone = 0, kTex2D = 1, kTexCube = 2 };

// Everything the fixed vertex code depends on. Zero-filled, compared bytewise.
struct VertexKey {
  uint8_t pretransformed;   // XYZRHW
  uint8_t hasNormal, hasDiffuse, hasSpecular;
  uint8_t texCoordSets;     // sets present in the vertex
  uint8_t setSizes[8];      // floats per set
  uint8_t lighting, normalize, localViewer, colorVertex;
  uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;  // D3DMCS_
  uint8_t lights[8];        // kLight*, enabled lights in index order, packed from the front
  uint8_t fogVertexMode;    // D3DFOG_ of vertex fog, 0 when table fog or fog off
  uint8_t rangeFog;
  uint8_t clipPlanes;       // D3DRS_CLIPPLANEENABLE bits
  uint8_t flatShade;
  uint8_t blendWeights;     // D3DRS_VERTEXBLEND weights (1..3; blendWeights + 1 world matrices), 0 = off
  struct Stage {
    uint8_t used;           // the stage is active
    uint8_t coordSet;       // TEXCOORDINDEX set
    uint8_t texGen;         // TEXCOORDINDEX >> 16
    uint8_t transformCount; // D3DTTFF_COUNTn, 0 = no transform
    uint8_t projected;
  } stages[8];
};

struct FragmentKey {
  struct Stage {
    uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    uint8_t resultTemp;     // RESULTARG is TEMP
    uint8_t texture;        // kTex*
    uint8_t projected;      // divide by coordinate `projectComponent`
    uint8_t projectComponent;
    uint8_t coordIndex;     // index of hx_T the stage reads
  } stages[8];
  uint8_t specularAdd;      // SPECULARENABLE
  uint8_t fog;              // kFog*
  uint8_t alphaFunc;        // D3DCMP_, 0 = alpha test off
  uint8_t flatShade;
  uint8_t userPixelProgram; // stages unused; only the frame (fog, alpha test) is generated
};

std::string FixedVertexShader(const VertexKey& key);
std::string FixedFragmentShader(const FragmentKey& key);

// The frames around the renderer's GLSL programs (see MakeGlslProgramCode): the text is put in
// between a prelude that declares Direct3D's registers and an epilogue that adapts the results.
// `clipPlanes` are the enabled clip-plane bits (planes in clip space for vertex programs).
std::string UserVertexShader(std::string_view text, uint8_t clipPlanes);
// `key` gives the fog and alpha test applied after the program, as Direct3D does.
std::string UserFragmentShader(std::string_view text, const FragmentKey& key);

}  // namespace platform::gfx::gl
