// The GL device's draw path: keys of the current state, the program cache, uniforms, vertex
// arrays and the GL state the render states translate to.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/GLPrivate.h"
#include "platform/gfx/GLTranslate.h"

namespace platform::gfx::gl {

namespace {

// 63/128 of a pixel in normalised device units per pixel (2 / size): see GLShaderGen.cpp.
constexpr float kCentreShift = 63.0f / 64.0f;

// Looked up by position: LinkProgram stores the location of entry i in loc[i], and the upload
// methods index loc with the uniform constants. The order here must therefore match those
// constants, and each name must match the spelling in the shader text, even where it differs from
// its constant, as hx_PixelFix does for uPixelFix.
const char* const kUniformNames[kUniformCount] = {
    "uWorldView", "uProj", "uNormalMat", "uScreen", "hx_PixelFix", "uLightDiffuse", "uLightSpecular",
    "uLightAmbient", "uLightPos", "uLightDir", "uLightAtt", "uLightSpot", "uMatDiffuse", "uMatAmbient",
    "uMatSpecular", "uMatEmissive", "uMatPower", "uGlobalAmbient", "uFogParams", "uFogColor", "uTexMat",
    "uClipPlane", "hx_ClipPlane", "uBlendWorldView", "uBlendNormal", "uTFactor", "uStageConst", "uBumpMat", "uBumpLum", "uAlphaRef", "hx_VSConst",
    "hx_PSConst"};

// A transform that was not set reads as identity, so callers need no check for a missing entry.
D3DMATRIX MatrixOr(const std::map<D3DTRANSFORMSTATETYPE, D3DMATRIX>& transforms, D3DTRANSFORMSTATETYPE state) {
  auto found = transforms.find(state);
  return found == transforms.end() ? Identity() : found->second;
}

void Vec4(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// Called only once table fog is known to be on, so the default branch stands for linear fog and
// not for "no fog".
uint8_t FogKind(DWORD tableMode) {
  switch (tableMode) {
    case D3DFOG_EXP: return kFogTableExp;
    case D3DFOG_EXP2: return kFogTableExp2;
    default: return kFogTableLinear;
  }
}

// Answers 0 after logging when the text does not compile, with the shader object already deleted.
// On success the caller owns the shader and must delete it.
GLuint CompileShader(const Functions& f, GLenum kind, const std::string& text) {
  const GLuint shader = f.CreateShader(kind);
  const char* source = text.c_str();
  f.ShaderSource(shader, 1, &source, nullptr);
  f.CompileShader(shader);
  GLint ok = 0;
  f.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    f.GetShaderInfoLog(shader, sizeof(log), nullptr, log);
    LogLine("GL device: %s program does not compile: %s", kind == GL_VERTEX_SHADER ? "vertex" : "pixel", log);
    f.DeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// ---- Keys and programs ------------------------------------------------------------------------

// Vertex format, lighting, fog and clipping parts of the keys.
void GLDevice::FillVertexKey(VertexKey& vk, FragmentKey& fk) {
  // Must run before FillStageKeys, because it settles m_pretransformed, which decides there
  // whether texture transforms count. ApplyRenderStates and ApplyViewport depend on the same flag
  // later in the draw.
  const DWORD* rs = m_state.renderStates;
  const FvfLayout& layout = m_layout;
  m_pretransformed = m_layoutValid && layout.positionType == D3DFVF_XYZRHW;
  vk.pretransformed = m_pretransformed;
  vk.hasNormal = layout.normalOffset >= 0;
  vk.hasDiffuse = layout.diffuseOffset >= 0;
  vk.hasSpecular = layout.specularOffset >= 0;
  vk.texCoordSets = static_cast<uint8_t>(layout.texCoordSets);
  for (UINT i = 0; i < layout.texCoordSets && i < 8; ++i) vk.setSizes[i] = static_cast<uint8_t>(layout.texCoordSize[i]);
  // Pretransformed vertices arrive in screen space with their final colours, so lighting is
  // dropped for them whatever the render state says.
  vk.lighting = rs[D3DRS_LIGHTING] && !m_pretransformed;
  if (vk.lighting) {
    vk.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    vk.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    vk.colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    vk.diffuseSource = static_cast<uint8_t>(rs[D3DRS_DIFFUSEMATERIALSOURCE]);
    vk.ambientSource = static_cast<uint8_t>(rs[D3DRS_AMBIENTMATERIALSOURCE]);
    vk.specularSource = static_cast<uint8_t>(rs[D3DRS_SPECULARMATERIALSOURCE]);
    vk.emissiveSource = static_cast<uint8_t>(rs[D3DRS_EMISSIVEMATERIALSOURCE]);
    // Light types are packed from slot 0 in the order of enabledLights. UploadLights walks the
    // same container the same way, so slot k of the key and slot k of the uniform arrays describe
    // the same light; changing one loop means changing the other.
    int k = 0;
    for (DWORD index : m_state.enabledLights) {
      const D3DLIGHTTYPE type = m_state.lights[index].Type;
      vk.lights[k++] = type == D3DLIGHT_POINT ? kLightPoint : type == D3DLIGHT_SPOT ? kLightSpot : kLightDirectional;
    }
  } else {
    vk.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    vk.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
  }
  // Table fog wins over vertex fog: the vertex mode and range fog enter the key only when the
  // table mode is D3DFOG_NONE. With fog disabled these fields stay zero, so leftover fog settings
  // do not produce extra programs.
  if (rs[D3DRS_FOGENABLE]) {
    if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
      fk.fog = FogKind(rs[D3DRS_FOGTABLEMODE]);
    } else {
      fk.fog = kFogVertex;
      vk.fogVertexMode = static_cast<uint8_t>(rs[D3DRS_FOGVERTEXMODE]);
      vk.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    }
  }
  // Vertex blending with as many weights as both the state and the vertex give.
  const UINT weights = layout.blendWeights - (layout.lastBetaIsIndices ? 1 : 0);
  // A last beta that carries matrix indices is not a weight and has been subtracted. With
  // D3DVBF_3WEIGHTS set and a vertex holding three betas, the last of them indices, weights is 2
  // and so is the key's blendWeights. States outside one to three weights leave blending off.
  const DWORD blend = rs[D3DRS_VERTEXBLEND];
  if (!m_pretransformed && blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS && weights > 0)
    vk.blendWeights = static_cast<uint8_t>(std::min<UINT>(blend, std::min<UINT>(weights, 3)));
  vk.clipPlanes = static_cast<uint8_t>(rs[D3DRS_CLIPPLANEENABLE] & 0x3F);
  // Stored in both keys because the vertex and the fragment shader are each generated from their
  // own key alone.
  vk.flatShade = fk.flatShade = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
}

// The texture-stage parts of the keys.
void GLDevice::FillStageKeys(VertexKey& vk, FragmentKey& fk) {
  // Walks the stages until the first one whose colour operation is D3DTOP_DISABLE. Afterwards
  // `stage` is the index of that stage, or 8 when all are active, and the clean-up below the loop
  // relies on that.
  const bool userVertex = m_state.vertexShader != nullptr;
  int stage = 0;
  for (; stage < 8; ++stage) {
    const DWORD* st = m_state.stageStates[stage];
    FragmentKey::Stage& fs = fk.stages[stage];
    BaseTexture* texture = m_state.textures[stage];
    fs.texture = !texture ? kTexNone : texture->GetType() == D3DRTYPE_CUBETEXTURE ? kTexCube : kTex2D;
    const DWORD tci = st[D3DTSS_TEXCOORDINDEX];
    const DWORD flags = st[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte is the coordinate count; the projected flag lies above it. Count 3 with
    // projection is 0x103: count becomes 3, projected is true and projectComponent is 2, so the
    // third component is the divisor.
    const uint8_t count = static_cast<uint8_t>(flags & 0xFF);
    fs.projected = (flags & D3DTTFF_PROJECTED) && count >= 2;
    fs.projectComponent = fs.projected ? static_cast<uint8_t>(std::min<int>(count, 4) - 1) : 0;
    // With fixed vertex processing the choice of coordinate set goes into vs.coordSet, so the
    // fragment side reads the coordinates of its own stage number. A vertex program replaces that
    // step, so the index has to be applied on the fragment side instead.
    fs.coordIndex = static_cast<uint8_t>(userVertex ? std::min<DWORD>(tci & 0xFFFF, 7) : stage);
    VertexKey::Stage& vs = vk.stages[stage];
    vs.used = 1;
    vs.coordSet = static_cast<uint8_t>(std::min<DWORD>(tci & 0xFFFF, 7));
    // D3DTSS_TEXCOORDINDEX packs two values: the set number in the low word and the generation
    // mode above it. 0x00010002 gives set 2 with mode 1, which is the camera-space normal.
    vs.texGen = static_cast<uint8_t>((tci >> 16) & 0xF);
    // Zero means no texture matrix. It also covers pretransformed vertices and counts above 4.
    vs.transformCount = m_pretransformed || count > 4 ? 0 : count;
    // Texture and coordinate fields have already been filled for this stage, on purpose before the
    // break: a bump or premodulate stage in front of it may still need them.
    if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
      fs.colorOp = D3DTOP_DISABLE;
      break;
    }
    fs.colorOp = static_cast<uint8_t>(st[D3DTSS_COLOROP]);
    fs.colorArg0 = static_cast<uint8_t>(st[D3DTSS_COLORARG0]);
    fs.colorArg1 = static_cast<uint8_t>(st[D3DTSS_COLORARG1]);
    fs.colorArg2 = static_cast<uint8_t>(st[D3DTSS_COLORARG2]);
    fs.alphaOp = static_cast<uint8_t>(st[D3DTSS_ALPHAOP]);
    fs.alphaArg0 = static_cast<uint8_t>(st[D3DTSS_ALPHAARG0]);
    fs.alphaArg1 = static_cast<uint8_t>(st[D3DTSS_ALPHAARG1]);
    fs.alphaArg2 = static_cast<uint8_t>(st[D3DTSS_ALPHAARG2]);
    fs.resultTemp = st[D3DTSS_RESULTARG] == D3DTA_TEMP;
  }
  // The stage after the last active one keeps only what a bump or premodulate stage reads.
  if (stage < 8) {
    // For example, with stage 0 set to D3DTOP_BUMPENVMAP and stage 1 disabled, stage 1 keeps its
    // texture and coordinates because stage 0 perturbs the lookup there. Stage 0 has no
    // predecessor, so when it is disabled itself nothing is kept.
    const bool needed = stage > 0 && (fk.stages[stage - 1].colorOp == D3DTOP_BUMPENVMAP ||
                                      fk.stages[stage - 1].colorOp == D3DTOP_BUMPENVMAPLUMINANCE ||
                                      fk.stages[stage - 1].colorOp == D3DTOP_PREMODULATE);
    if (!needed) {
      // Clearing settings that cannot affect the picture lets states that differ only in them
      // share one cached program.
      fk.stages[stage] = {};
      fk.stages[stage].colorOp = D3DTOP_DISABLE;
      vk.stages[stage] = {};
    }
    for (int rest = stage + 1; rest < 8; ++rest) {
      fk.stages[rest] = {};
      vk.stages[rest] = {};
    }
  }
}

// Derives both keys from m_state and m_layout. Whatever generated shader text depends on has to be
// in these keys, or FindProgram would return a program built for another state; plain values such
// as colours and matrices travel as uniforms instead.
void GLDevice::BuildKeys() {
  VertexKey vk;
  FragmentKey fk;
  // FindProgram copies the keys as raw bytes, padding included. Without the memset, stray padding
  // bytes would make equal states look different and build the same program again.
  std::memset(&vk, 0, sizeof(vk));
  std::memset(&fk, 0, sizeof(fk));
  FillVertexKey(vk, fk);
  FillStageKeys(vk, fk);
  const DWORD* rs = m_state.renderStates;
  const bool userVertex = m_state.vertexShader != nullptr;
  fk.specularAdd = rs[D3DRS_SPECULARENABLE] != 0;
  const DWORD alphaFunc = rs[D3DRS_ALPHAFUNC];
  // Zero stands for no alpha test. D3DCMP_ALWAYS passes every pixel, so it maps to 0 like a
  // disabled test, while D3DCMP_GREATEREQUAL (7) is kept.
  fk.alphaFunc = rs[D3DRS_ALPHATESTENABLE] && alphaFunc >= D3DCMP_NEVER && alphaFunc < D3DCMP_ALWAYS
                     ? static_cast<uint8_t>(alphaFunc)
                     : 0;
  // A pixel program ignores the texture stages, so they are wiped to avoid one variant per stage
  // setup. Fog and alpha test stay in the key because they are still applied after the program's
  // own code.
  if (m_state.pixelShader) {
    fk.userPixelProgram = 1;
    for (auto& s : fk.stages) s = {};
  }
  // Of the vertex key only the clip planes matter to a vertex program, being the one part
  // FindProgram hands to UserVertexShader. The rest is wiped so that fixed-function changes do not
  // multiply its variants.
  if (userVertex) {
    const uint8_t clip = vk.clipPlanes;
    std::memset(&vk, 0, sizeof(vk));
    vk.clipPlanes = clip;
  }
  m_vertexKey = vk;
  m_fragmentKey = fk;
}

// Looks the program up by the bytes of both keys followed by the ids of the vertex and pixel
// shaders, with 0 where fixed function is used. On a miss it generates and links one. A failed
// build is cached too, with name 0, so a broken shader is compiled and logged once per key and not
// on every draw.
Program* GLDevice::FindProgram() {
  ProgramKey key;
  const uint32_t ids[2] = {m_state.vertexShader ? m_state.vertexShader->id : 0,
                           m_state.pixelShader ? m_state.pixelShader->id : 0};
  std::memcpy(key.data(), &m_vertexKey, sizeof(m_vertexKey));
  std::memcpy(key.data() + sizeof(m_vertexKey), &m_fragmentKey, sizeof(m_fragmentKey));
  std::memcpy(key.data() + sizeof(m_vertexKey) + sizeof(m_fragmentKey), ids, sizeof(ids));
  auto found = m_programs.find(key);
  if (found != m_programs.end()) return found->second.get();
  const std::string vs = m_state.vertexShader ? UserVertexShader(m_state.vertexShader->text, m_vertexKey.clipPlanes)
                                              : FixedVertexShader(m_vertexKey);
  const std::string fs = m_state.pixelShader ? UserFragmentShader(m_state.pixelShader->text, m_fragmentKey)
                                             : FixedFragmentShader(m_fragmentKey);
  Program* program = LinkProgram(vs, fs, m_state.vertexShader == nullptr);
  program->fixedFragment = m_state.pixelShader == nullptr;
  // The map owns the program. Callers, including m_current, hold a plain pointer that stays good
  // while the map grows, since only the unique_ptr belongs to the map entry.
  return (m_programs[key] = std::unique_ptr<Program>(program)).get();
}

// Hands back a new Program, which the caller must own, and never null: on a compile or link
// failure its name is left unset, which PrepareDraw tests before drawing.
Program* GLDevice::LinkProgram(const std::string& vsText, const std::string& fsText, bool fixedVertex) {
  const Functions& f = F();
  auto* program = new Program();
  program->fixedVertex = fixedVertex;
  ++m_programsBuilt;
  const GLuint vs = CompileShader(f, GL_VERTEX_SHADER, vsText);
  // The fragment shader is not compiled when the vertex shader failed, so on the error path below
  // only the vertex shader can be left to delete.
  const GLuint fs = vs ? CompileShader(f, GL_FRAGMENT_SHADER, fsText) : 0;
  if (!vs || !fs) {
    if (vs) f.DeleteShader(vs);
    return program;
  }
  const GLuint name = f.CreateProgram();
  f.AttachShader(name, vs);
  f.AttachShader(name, fs);
  f.LinkProgram(name);
  // GL only marks an attached shader for deletion, so the program keeps both until it is deleted
  // itself. This way no later path has to release them.
  f.DeleteShader(vs);
  f.DeleteShader(fs);
  GLint ok = 0;
  f.GetProgramiv(name, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    f.GetProgramInfoLog(name, sizeof(log), nullptr, log);
    LogLine("GL device: program does not link: %s", log);
    f.DeleteProgram(name);
    return program;
  }
  program->name = name;
  // A uniform the linker dropped or the text does not use gets location -1. GL silently ignores
  // uploads to -1, which is why the upload methods can send whole groups without checking each
  // location.
  for (int i = 0; i < kUniformCount; ++i) program->loc[i] = f.GetUniformLocation(name, kUniformNames[i]);
  // Uniform1i writes to the program in use, so this one must be bound first. Binding through the
  // cache keeps the shadow in step with GL.
  Cache().UseProgram(name);
  char sampler[16];
  for (int unit = 0; unit < 8; ++unit) {
    // A sampler may be named uTexN or, in pixel program text, sN; either is tied to texture unit
    // N. Samplers start at unit 0, so without this all of them would read the first texture. The
    // setting lasts for the life of the program.
    std::snprintf(sampler, sizeof(sampler), "uTex%d", unit);
    GLint at = f.GetUniformLocation(name, sampler);
    if (at >= 0) f.Uniform1i(at, unit);
    std::snprintf(sampler, sizeof(sampler), "s%d", unit);
    at = f.GetUniformLocation(name, sampler);
    if (at >= 0) f.Uniform1i(at, unit);
  }
  return program;
}

// ---- Uniforms ---------------------------------------------------------------------------------

// World matrices 0..3 times the view, and their normal matrices, for vertex blending.
void GLDevice::UploadBlendMatrices(Program& p, const D3DMATRIX& view) {
  // All four matrices are sent however many weights the vertices use. Normals need the transposed
  // inverse to stay perpendicular under uneven scaling; a matrix without an inverse is used as it
  // is.
  D3DMATRIX worldViews[4], normals[4];
  for (DWORD i = 0; i < 4; ++i) {
    worldViews[i] = Multiply(MatrixOr(m_state.transforms, D3DTS_WORLDMATRIX(i)), view);
    D3DMATRIX inverse;
    normals[i] = Invert(worldViews[i], &inverse) ? Transpose(inverse) : worldViews[i];
  }
  F().UniformMatrix4fv(p.loc[uBlendWorldView], 4, GL_FALSE, &worldViews[0].m[0][0]);
  F().UniformMatrix4fv(p.loc[uBlendNormal], 4, GL_FALSE, &normals[0].m[0][0]);
}

// The enabled lights, in view space, packed from the front in index order.
void GLDevice::UploadLights(Program& p, const D3DMATRIX& view) {
  const Functions& f = F();
  // Positions and directions are stored already multiplied by the view matrix, so this group's
  // version has to advance when the view changes, not just when a light does.
  p.seen[kGroupLights] = m_versions[kGroupLights];
  float diffuse[8][4] = {}, specular[8][4] = {}, ambient[8][4] = {}, pos[8][4] = {}, dir[8][4] = {},
        att[8][4] = {}, spot[8][4] = {};
  int k = 0;
  // The arrays hold eight lights, so enabledLights must not exceed that. Slots past the last
  // enabled light stay zero.
  for (DWORD index : m_state.enabledLights) {
    const D3DLIGHT9& light = m_state.lights[index];
    Vec4(light.Diffuse, diffuse[k]);
    Vec4(light.Specular, specular[k]);
    Vec4(light.Ambient, ambient[k]);
    const D3DVECTOR& lp = light.Position;
    // A position includes the view's translation row, while the direction below leaves it out.
    // With a view that only moves z by 5, a light at (1, 2, 3) goes to (1, 2, 8) and its direction
    // is unchanged.
    for (int i = 0; i < 3; ++i)
      pos[k][i] = lp.x * view.m[0][i] + lp.y * view.m[1][i] + lp.z * view.m[2][i] + view.m[3][i];
    const D3DVECTOR& ld = light.Direction;
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = ld.x * view.m[0][i] + ld.y * view.m[1][i] + ld.z * view.m[2][i];
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The view may scale, so the direction is normalised again. A zero direction stays zero, which
    // avoids a division by zero.
    for (int i = 0; i < 3; ++i) dir[k][i] = length > 0.0f ? d[i] / length : 0.0f;
    att[k][0] = light.Range, att[k][1] = light.Attenuation0, att[k][2] = light.Attenuation1,
    att[k][3] = light.Attenuation2;
    // Theta and Phi are full cone angles, so half of each is the angle from the axis. Storing
    // cosines lets them be compared with a dot product: a Phi of 90 degrees gives cos 45, about
    // 0.707.
    spot[k][0] = std::cos(light.Theta * 0.5f), spot[k][1] = std::cos(light.Phi * 0.5f), spot[k][2] = light.Falloff;
    ++k;
  }
  f.Uniform4fv(p.loc[uLightDiffuse], 8, &diffuse[0][0]);
  f.Uniform4fv(p.loc[uLightSpecular], 8, &specular[0][0]);
  f.Uniform4fv(p.loc[uLightAmbient], 8, &ambient[0][0]);
  f.Uniform4fv(p.loc[uLightPos], 8, &pos[0][0]);
  f.Uniform4fv(p.loc[uLightDir], 8, &dir[0][0]);
  f.Uniform4fv(p.loc[uLightAtt], 8, &att[0][0]);
  f.Uniform4fv(p.loc[uLightSpot], 8, &spot[0][0]);
}

// Sends only the groups that changed since this program last received them. The groups are
// independent except that lights and clip planes are computed from the view matrix as well, so a
// view change has to advance their versions along with kGroupTransform.
void GLDevice::UploadFixedVertexUniforms(Program& p) {
  const Functions& f = F();
  const D3DMATRIX view = MatrixOr(m_state.transforms, D3DTS_VIEW);
  if (p.seen[kGroupTransform] != m_versions[kGroupTransform]) {
    p.seen[kGroupTransform] = m_versions[kGroupTransform];
    const D3DMATRIX worldView = Multiply(MatrixOr(m_state.transforms, D3DTS_WORLD), view);
    const D3DMATRIX proj = MatrixOr(m_state.transforms, D3DTS_PROJECTION);
    D3DMATRIX inverse;
    const D3DMATRIX normal = Invert(worldView, &inverse) ? Transpose(inverse) : worldView;
    // Direct3D multiplies row vectors and stores rows first, while GL reads the same memory as
    // columns. Passing GL_FALSE therefore gives the shader the transposed matrix, and matrix times
    // column vector yields Direct3D's result.
    f.UniformMatrix4fv(p.loc[uWorldView], 1, GL_FALSE, &worldView.m[0][0]);
    // Programs without vertex blending have no such uniform, so the check saves four products and
    // inversions.
    if (p.loc[uBlendWorldView] >= 0) UploadBlendMatrices(p, view);
    f.UniformMatrix4fv(p.loc[uProj], 1, GL_FALSE, &proj.m[0][0]);
    f.UniformMatrix4fv(p.loc[uNormalMat], 1, GL_FALSE, &normal.m[0][0]);
  }
  if (p.seen[kGroupLights] != m_versions[kGroupLights]) UploadLights(p, view);
  if (p.seen[kGroupMaterial] != m_versions[kGroupMaterial]) {
    p.seen[kGroupMaterial] = m_versions[kGroupMaterial];
    float v[4];
    Vec4(m_state.material.Diffuse, v), f.Uniform4fv(p.loc[uMatDiffuse], 1, v);
    Vec4(m_state.material.Ambient, v), f.Uniform4fv(p.loc[uMatAmbient], 1, v);
    Vec4(m_state.material.Specular, v), f.Uniform4fv(p.loc[uMatSpecular], 1, v);
    Vec4(m_state.material.Emissive, v), f.Uniform4fv(p.loc[uMatEmissive], 1, v);
    const float power[4] = {m_state.material.Power, 0, 0, 0};
    f.Uniform4fv(p.loc[uMatPower], 1, power);
    // The global ambient colour is a render state but is sent with the material, so changing
    // D3DRS_AMBIENT must advance kGroupMaterial.
    ColorToFloats(m_state.renderStates[D3DRS_AMBIENT], v);
    f.Uniform4fv(p.loc[uGlobalAmbient], 1, v);
  }
  if (p.seen[kGroupTexMat] != m_versions[kGroupTexMat]) {
    p.seen[kGroupTexMat] = m_versions[kGroupTexMat];
    D3DMATRIX matrices[8];
    for (int i = 0; i < 8; ++i) matrices[i] = MatrixOr(m_state.transforms, D3DTS_TEXTURE0 + i);
    f.UniformMatrix4fv(p.loc[uTexMat], 8, GL_FALSE, &matrices[0].m[0][0]);
  }
  if (p.seen[kGroupClip] != m_versions[kGroupClip]) {
    p.seen[kGroupClip] = m_versions[kGroupClip];
    // World-space planes into view space: plane' = inverse(view) * plane.
    D3DMATRIX inverse;
    // If the view has no inverse, the planes are passed on unchanged.
    if (!Invert(view, &inverse)) inverse = Identity();
    float planes[kMaxClipPlanes][4];
    for (DWORD i = 0; i < kMaxClipPlanes; ++i) {
      // Example: the view moves z by 5 and the plane is z = 3, stored as (0, 0, 1, -3). The last
      // row of the inverse is (0, 0, -5, 1), so the new fourth term is -5 - 3 = -8 and the plane
      // becomes z = 8, where the moved points lie.
      for (int r = 0; r < 4; ++r) {
        planes[i][r] = 0.0f;
        for (int c = 0; c < 4; ++c) planes[i][r] += inverse.m[r][c] * m_state.clipPlanes[i][c];
      }
    }
    f.Uniform4fv(p.loc[uClipPlane], kMaxClipPlanes, &planes[0][0]);
  }
}

// The texture factor is a render state but shares kGroupStage with the per-stage values, so a
// change to either must advance that version.
void GLDevice::UploadFragmentUniforms(Program& p) {
  const Functions& f = F();
  const DWORD* rs = m_state.renderStates;
  if (p.seen[kGroupStage] != m_versions[kGroupStage]) {
    p.seen[kGroupStage] = m_versions[kGroupStage];
    float v[4], constants[8][4], bump[8][4] = {}, lum[8][4] = {};
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], v);
    f.Uniform4fv(p.loc[uTFactor], 1, v);
    for (int s = 0; s < 8; ++s) {
      const DWORD* st = m_state.stageStates[s];
      ColorToFloats(st[D3DTSS_CONSTANT], constants[s]);
      // Direct3D passes these floats as bit patterns in a DWORD, 1.0 as 0x3F800000, so they have
      // to be reinterpreted and not converted as integers.
      bump[s][0] = DwordToFloat(st[D3DTSS_BUMPENVMAT00]), bump[s][1] = DwordToFloat(st[D3DTSS_BUMPENVMAT01]);
      bump[s][2] = DwordToFloat(st[D3DTSS_BUMPENVMAT10]), bump[s][3] = DwordToFloat(st[D3DTSS_BUMPENVMAT11]);
      lum[s][0] = DwordToFloat(st[D3DTSS_BUMPENVLSCALE]), lum[s][1] = DwordToFloat(st[D3DTSS_BUMPENVLOFFSET]);
    }
    f.Uniform4fv(p.loc[uStageConst], 8, &constants[0][0]);
    f.Uniform4fv(p.loc[uBumpMat], 8, &bump[0][0]);
    f.Uniform4fv(p.loc[uBumpLum], 8, &lum[0][0]);
  }
}

// GL keeps uniform values per program, so each program records in seen[] the version of every
// group it last received. If program A got version 5 and the state reached 7 while B was drawing,
// A's next draw finds 5 against 7 and uploads again. The program must already be in use, since the
// Uniform calls write to the current one.
void GLDevice::UploadUniforms(Program& p) {
  const Functions& f = F();
  if (p.fixedVertex) {
    UploadFixedVertexUniforms(p);
  } else {
    if (p.seen[kGroupVsConst] != m_versions[kGroupVsConst]) {
      p.seen[kGroupVsConst] = m_versions[kGroupVsConst];
      f.Uniform4fv(p.loc[uVSConst], kMaxVertexShaderConstants, &m_state.vsConst[0][0]);
    }
    if (p.seen[kGroupClip] != m_versions[kGroupClip]) {
      p.seen[kGroupClip] = m_versions[kGroupClip];
      // With a vertex program Direct3D takes clip planes in clip space, so they go up as set,
      // without the view transform the fixed path applies. A program is either fixed or not, so
      // sharing kGroupClip between the two paths is no conflict.
      f.Uniform4fv(p.loc[uUserClipPlane], kMaxClipPlanes, &m_state.clipPlanes[0][0]);
    }
  }
  if (p.seen[kGroupScreen] != m_versions[kGroupScreen]) {
    p.seen[kGroupScreen] = m_versions[kGroupScreen];
    const D3DVIEWPORT9& vp = m_state.viewport;
    const float screen[4] = {static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
                             static_cast<float>(vp.Height)};
    // A pixel is 2 / size wide in normalised units, and 63/128 of that is kCentreShift / size. For
    // a width of 640 this is 0.984375 / 640, about 0.001538, just short of the half pixel
    // 0.0015625.
    const float fix[4] = {kCentreShift / static_cast<float>(vp.Width), kCentreShift / static_cast<float>(vp.Height),
                           0.0f, 0.0f};
    f.Uniform4fv(p.loc[uScreen], 1, screen);
    f.Uniform4fv(p.loc[uPixelFix], 1, fix);
  }
  if (p.seen[kGroupFog] != m_versions[kGroupFog]) {
    p.seen[kGroupFog] = m_versions[kGroupFog];
    const DWORD* rs = m_state.renderStates;
    const float params[4] = {DwordToFloat(rs[D3DRS_FOGSTART]), DwordToFloat(rs[D3DRS_FOGEND]),
                             DwordToFloat(rs[D3DRS_FOGDENSITY]), 0.0f};
    float color[4];
    ColorToFloats(rs[D3DRS_FOGCOLOR], color);
    f.Uniform4fv(p.loc[uFogParams], 1, params);
    f.Uniform4fv(p.loc[uFogColor], 1, color);
  }
  if (p.fixedFragment) {
    UploadFragmentUniforms(p);
  } else {
    if (p.seen[kGroupPsConst] != m_versions[kGroupPsConst]) {
      p.seen[kGroupPsConst] = m_versions[kGroupPsConst];
      f.Uniform4fv(p.loc[uPSConst], kMaxPixelShaderConstants, &m_state.psConst[0][0]);
    }
  }
  if (p.seen[kGroupAlpha] != m_versions[kGroupAlpha]) {
    p.seen[kGroupAlpha] = m_versions[kGroupAlpha];
    // Only the low byte counts, and it is sent on the 0 to 255 scale, not as a fraction: 0x180
    // becomes 128.
    const float ref = static_cast<float>(m_state.renderStates[D3DRS_ALPHAREF] & 0xFF);
    f.Uniform1fv(p.loc[uAlphaRef], 1, &ref);
  }
}

// ---- Render states and samplers --------------------------------------------------------------------

void GLDevice::ApplyRenderStates() {
  // Runs when m_statesDirty is set, and everything goes through the cache, which drops repeated
  // values. It relies on m_pretransformed from the last BuildKeys.
  StateCache& cache = Cache();
  const DWORD* rs = m_state.renderStates;
  const bool depth = m_state.depthStencil != nullptr;
  // Without a depth-stencil surface both the depth and the stencil test are forced off, whatever
  // the states ask.
  cache.Enable(GL_DEPTH_TEST, depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE);
  cache.DepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
  cache.DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
  const GLenum cull = CullFace(rs[D3DRS_CULLMODE]);
  cache.Enable(GL_CULL_FACE, cull != 0);
  if (cull) cache.CullFace(cull);
  cache.PolygonMode(PolygonMode(rs[D3DRS_FILLMODE]));
  cache.Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
  // Factors and equations have no effect while blending is off, so they are left alone then and
  // brought up to date when it is switched on.
  if (rs[D3DRS_ALPHABLENDENABLE]) {
    GLenum src, dst, srcAlpha, dstAlpha;
    BlendFactors(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &src, &dst);
    const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
    if (separate) {
      BlendFactors(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &srcAlpha, &dstAlpha);
    } else {
      // Without separate alpha blending, alpha follows the colour factors, and the equation below
      // likewise falls back to D3DRS_BLENDOP.
      srcAlpha = src, dstAlpha = dst;
    }
    cache.BlendFunc(src, dst, srcAlpha, dstAlpha);
    cache.BlendEquation(BlendEquation(rs[D3DRS_BLENDOP]),
                        BlendEquation(rs[separate ? D3DRS_BLENDOPALPHA : D3DRS_BLENDOP]));
    cache.BlendColor(rs[D3DRS_BLENDFACTOR]);
  }
  const DWORD write = rs[D3DRS_COLORWRITEENABLE];
  cache.ColorMask(write & D3DCOLORWRITEENABLE_RED, write & D3DCOLORWRITEENABLE_GREEN,
                  write & D3DCOLORWRITEENABLE_BLUE, write & D3DCOLORWRITEENABLE_ALPHA);
  const bool stencil = depth && rs[D3DRS_STENCILENABLE];
  cache.Enable(GL_STENCIL_TEST, stencil);
  if (stencil) {
    const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
    const GLuint mask = rs[D3DRS_STENCILMASK] & 0xFF;
    // GL_FRONT takes the ordinary stencil states. GL_BACK takes the CCW set in two-sided mode and
    // otherwise the same states as the front, so both faces then behave alike. Reference and masks
    // are shared by both faces.
    const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    cache.StencilFunc(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, mask);
    cache.StencilOp(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
    cache.StencilFunc(GL_BACK, CompareFunc(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref, mask);
    cache.StencilOp(GL_BACK, StencilOp(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                    StencilOp(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                    StencilOp(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    cache.StencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF);
  }
  // Both biases are float bit patterns in a DWORD. A depth bias of 0.0001 becomes 0.0001 *
  // 16777216, about 1678 GL units, while the slope factor needs no scaling.
  const float bias = DwordToFloat(rs[D3DRS_DEPTHBIAS]);
  const float slope = DwordToFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
  const bool offset = bias != 0.0f || slope != 0.0f;
  // GL has a separate switch for each polygon mode, so all three are set together to keep the bias
  // working in wireframe and point fill.
  cache.Enable(GL_POLYGON_OFFSET_FILL, offset);
  cache.Enable(GL_POLYGON_OFFSET_LINE, offset);
  cache.Enable(GL_POLYGON_OFFSET_POINT, offset);
  // Direct3D's bias is in depth units; GL's in steps of the 24-bit depth buffer.
  if (offset) cache.PolygonOffset(slope, bias * 16777216.0f);
  // Vertices in screen space are not clipped against user planes, so every clip distance is
  // switched off for them.
  const DWORD planes = m_pretransformed ? 0 : rs[D3DRS_CLIPPLANEENABLE];
  for (DWORD i = 0; i < kMaxClipPlanes; ++i) cache.Enable(GL_CLIP_DISTANCE0 + i, (planes >> i) & 1);
  cache.Enable(GL_SCISSOR_TEST, false);
  m_statesDirty = false;
}

// Bindings are checked on every draw, but sampler parameters are sent only for units marked dirty.
// Filtering and addressing live in sampler objects and not in the textures, so one texture can sit
// in two units with different settings.
void GLDevice::ApplySamplers() {
  const Functions& f = F();
  StateCache& cache = Cache();
  for (GLuint unit = 0; unit < 8; ++unit) {
    // A unit without a texture keeps its previous binding; for fixed-function fragments the key
    // marks such a stage kTexNone.
    if (BaseTexture* texture = m_state.textures[unit]) {
      TextureStore* store = StoreOf(texture);
      cache.BindTexture(unit, store->target, store->name);
    }
    if (!m_samplerDirty[unit]) continue;
    m_samplerDirty[unit] = false;
    const DWORD* ss = m_state.samplerStates[unit];
    const GLuint sampler = m_samplers[unit];
    f.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSU])));
    f.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSV])));
    f.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(ss[D3DSAMP_ADDRESSW])));
    f.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagFilter(ss[D3DSAMP_MAGFILTER])));
    f.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(MinFilter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER])));
    float border[4];
    ColorToFloats(ss[D3DSAMP_BORDERCOLOR], border);
    f.SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    f.SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, DwordToFloat(ss[D3DSAMP_MIPMAPLODBIAS]));
    // D3DSAMP_MAXMIPLEVEL is a plain integer naming the most detailed level allowed, which is GL's
    // minimum LOD: 2 keeps levels 0 and 1 from being used.
    f.SamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(ss[D3DSAMP_MAXMIPLEVEL]));
    // GL applies anisotropy apart from the filter mode, so it is set back to 1 when the
    // minification filter is not anisotropic.
    const bool anisotropic = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC;
    f.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY,
                        anisotropic ? static_cast<float>(std::clamp<DWORD>(ss[D3DSAMP_MAXANISOTROPY], 1, 16)) : 1.0f);
  }
}

// ---- Drawing ----------------------------------------------------------------------------------------

bool GLDevice::PrepareDraw(bool) {
  // The order matters: keys come before render states and viewport because BuildKeys sets
  // m_pretransformed, and the program is put in use before its uniforms are sent. False means
  // there is no usable program, and the draw calls turn that into D3DERR_INVALIDCALL.
  BindTargets();
  if (m_keysDirty) {
    BuildKeys();
    m_current = FindProgram();
    m_keysDirty = false;
    // New keys may have changed m_pretransformed, which decides whether clip planes are on, so the
    // render states are applied again.
    m_statesDirty = true;
  }
  if (!m_current || !m_current->name) return false;
  Cache().UseProgram(m_current->name);
  if (m_statesDirty) ApplyRenderStates();
  ApplyViewport(m_pretransformed);
  ApplySamplers();
  UploadUniforms(*m_current);
  return true;
}

// `base` has two meanings, as in GL: with a buffer name it is a byte offset into that buffer, and
// with buffer 0 it is the address of the caller's vertices. Expects PrepareDraw to have succeeded
// and the stride to have passed CheckDrawState.
bool GLDevice::SetupVertexArrays(const uint8_t* base, GLuint buffer, UINT stride) {
  if (!m_layoutValid) return false;
  StateCache& cache = Cache();
  const FvfLayout& l = m_layout;
  const GLsizei s = static_cast<GLsizei>(stride);
  // A negative offset means the vertex lacks that element. Its array is switched off, since one
  // left on from an earlier format would make GL read unrelated memory.
  auto attrib = [&](GLuint index, int offset, GLint size, GLenum type, bool normalized) {
    if (offset < 0) {
      cache.AttribArray(index, false);
      return;
    }
    cache.AttribPointer(index,
                        {buffer, base + offset, size, type, normalized ? GLboolean(GL_TRUE) : GLboolean(GL_FALSE), s});
    cache.AttribArray(index, true);
  };
  attrib(kAttribPosition, 0, static_cast<GLint>(l.positionFloats), GL_FLOAT, false);
  const UINT weights = l.blendWeights - (l.lastBetaIsIndices ? 1 : 0);
  // Blend weights directly follow the position: after three position floats they start at byte 12.
  // A last beta holding indices is left out of the count.
  attrib(kAttribBlendWeight, weights > 0 ? static_cast<int>(l.positionFloats * 4) : -1,
         static_cast<GLint>(std::min<UINT>(weights, 4)), GL_FLOAT, false);
  attrib(kAttribBlendIndices, -1, 0, 0, false);
  attrib(kAttribNormal, l.normalOffset, 3, GL_FLOAT, false);
  attrib(kAttribPointSize, l.pointSizeOffset, 1, GL_FLOAT, false);
  // A D3DCOLOR is 0xAARRGGBB, which lies in little-endian memory as B, G, R, A. GL_BGRA in place
  // of a component count swaps it back, and GL accepts that only for normalised data.
  attrib(kAttribDiffuse, l.diffuseOffset, GL_BGRA, GL_UNSIGNED_BYTE, true);
  attrib(kAttribSpecular, l.specularOffset, GL_BGRA, GL_UNSIGNED_BYTE, true);
  for (UINT i = 0; i < 8; ++i) {
    attrib(kAttribTexCoord0 + i, i < l.texCoordSets ? l.texCoordOffset[i] : -1,
           static_cast<GLint>(l.texCoordSize[i]), GL_FLOAT, false);
  }
  return true;
}

// Checks shared by all four draw calls, made before any GL work. Zero primitives are refused as
// well, since they give a vertex count of zero.
HRESULT GLDevice::CheckDrawState(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride) const {
  if (!m_inScene || PrimitiveVertexCount(type, primitiveCount) == 0 || primitiveCount > m_caps.MaxPrimitiveCount ||
      stride == 0)
    return D3DERR_INVALIDCALL;
  // GL reads the attributes through the FVF layout, with a vertex program too.
  if (!m_layoutValid || stride < m_layout.stride) return D3DERR_INVALIDCALL;
  // Fixed-function vertices must match the FVF size exactly, while a vertex program may have
  // unused bytes after them. A 24-byte layout with stride 32 thus passes only with a vertex
  // program.
  if (!m_state.vertexShader && stride != m_layout.stride) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// An indexType of 0 selects a plain draw, in which baseVertex is the first vertex. For an indexed
// draw `indices` is a byte offset when an element buffer is bound, or else a client address.
void GLDevice::IssueDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum indexType, const void* indices,
                         GLint baseVertex) {
  GLenum mode;
  GLsizei count;
  PrimitiveMode(type, primitiveCount, &mode, &count);
  const Functions& f = F();
  if (indexType) {
    f.DrawElementsBaseVertex(mode, count, indexType, indices, baseVertex);
  } else {
    f.DrawArrays(mode, baseVertex, count);
  }
  ++m_draws;
}

namespace {
// The largest index of `count` indices; false when any lies below `minIndex` or at or past
// `limit` (Direct3D's MinIndex/NumVertices range).
bool IndexRange(const uint8_t* indices, bool wide, UINT count, UINT minIndex, UINT limit, UINT* maxIndex) {
  // Reads every index, so the cost grows with the draw. With minIndex 4 and limit 8, the indices
  // 4, 7, 5 pass and give 7, while 3 or 8 fails and leaves *maxIndex untouched.
  UINT top = 0;
  for (UINT i = 0; i < count; ++i) {
    UINT index;
    if (wide) {
      uint32_t v;
      // Copied bytewise because a caller's index array need not be aligned.
      std::memcpy(&v, indices + i * 4, 4);
      index = v;
    } else {
      uint16_t v;
      std::memcpy(&v, indices + i * 2, 2);
      index = v;
    }
    if (index < minIndex || index >= limit) return false;
    top = std::max(top, index);
  }
  *maxIndex = top;
  return true;
}
}  // namespace

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  const UINT stride = m_state.streamStride;
  if (HRESULT hr = CheckDrawState(type, primitiveCount, stride)) return hr;
  auto* vb = static_cast<GLVertexBuffer*>(m_state.stream);
  if (!vb || vb->Locked()) return D3DERR_INVALIDCALL;
  // Computed in 64 bits so large arguments cannot wrap round and pass the check. Two listed
  // triangles from vertex 4 with stride 20 need (4 + 6) * 20 = 200 bytes past the stream offset.
  const uint64_t end = m_state.streamOffset + (static_cast<uint64_t>(startVertex) +
                                               PrimitiveVertexCount(type, primitiveCount)) * stride;
  if (end > vb->Size()) return D3DERR_INVALIDCALL;
  if (m_needsReset) return D3D_OK;  // accepted while waiting for a reset, nothing drawn
  if (!PrepareDraw(false)) return D3DERR_INVALIDCALL;
  SetupVertexArrays(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(m_state.streamOffset)), vb->Name(), stride);
  IssueDraw(type, primitiveCount, 0, nullptr, static_cast<GLint>(startVertex));
  return D3D_OK;
}

// Checks the index range, then the indices themselves, then the vertices they reach, and only then
// touches GL, so a refused call leaves the GL state as it was.
HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                       UINT startIndex, UINT primitiveCount) {
  const UINT stride = m_state.streamStride;
  if (HRESULT hr = CheckDrawState(type, primitiveCount, stride)) return hr;
  auto* vb = static_cast<GLVertexBuffer*>(m_state.stream);
  auto* ib = static_cast<GLIndexBuffer*>(m_state.indices);
  if (!vb || !ib || vb->Locked() || ib->Locked()) return D3DERR_INVALIDCALL;
  const bool wide = ib->Format() == D3DFMT_INDEX32;
  const UINT indexSize = wide ? 4 : 2;
  const UINT count = PrimitiveVertexCount(type, primitiveCount);
  if ((static_cast<uint64_t>(startIndex) + count) * indexSize > ib->Size()) return D3DERR_INVALIDCALL;
  UINT maxIndex = 0;
  // The sum may exceed 32 bits, so it is formed in 64 and capped before it is passed on as a UINT.
  const uint64_t limit = static_cast<uint64_t>(minIndex) + numVertices;
  if (!IndexRange(ib->Data() + static_cast<size_t>(startIndex) * indexSize, wide, count, minIndex,
                  static_cast<UINT>(std::min<uint64_t>(limit, 0xFFFFFFFFu)), &maxIndex))
    return D3DERR_INVALIDCALL;
  // baseVertex may be negative as long as the lowest vertex is not: -10 with minIndex 10 starts at
  // vertex 0. The end uses the largest index found and not numVertices, so a generous range is
  // accepted. With base 100, largest index 49 and stride 20, 150 * 20 = 3000 bytes are needed.
  const int64_t first = static_cast<int64_t>(baseVertex) + minIndex;
  const int64_t end = m_state.streamOffset + (static_cast<int64_t>(baseVertex) + maxIndex + 1) * stride;
  if (first < 0 || end > static_cast<int64_t>(vb->Size())) return D3DERR_INVALIDCALL;
  if (m_needsReset) return D3D_OK;  // accepted while waiting for a reset, nothing drawn
  if (!PrepareDraw(false)) return D3DERR_INVALIDCALL;
  SetupVertexArrays(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(m_state.streamOffset)), vb->Name(), stride);
  Cache().BindElementBuffer(ib->Name());
  // GL wants the start as a byte offset: index 6 of a 16-bit buffer is passed as 12.
  IssueDraw(type, primitiveCount, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
            reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize), baseVertex);
  return D3D_OK;
}

// Draws straight from the caller's memory by passing buffer 0. The vertices are read during the
// call, so they need not outlive it.
HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  if (HRESULT hr = CheckDrawState(type, primitiveCount, stride)) return hr;
  if (!vertices) return D3DERR_INVALIDCALL;
  if (!m_needsReset) {
    if (!PrepareDraw(false)) return D3DERR_INVALIDCALL;
    SetupVertexArrays(static_cast<const uint8_t*>(vertices), 0, stride);
    IssueDraw(type, primitiveCount, 0, nullptr, 0);
  }
  // The call leaves no stream or index buffer set, also while a reset is pending, but not when it
  // fails. The zero stride makes a following DrawPrimitive fail in CheckDrawState until a stream
  // is set again.
  Rebind(m_state.stream, static_cast<VertexBuffer*>(nullptr));
  Rebind(m_state.indices, static_cast<IndexBuffer*>(nullptr));
  m_state.streamOffset = m_state.streamStride = 0;
  return D3D_OK;
}

// Vertices and indices both come from the caller's memory. There is no buffer size to check
// against, so the index check covers just the declared range, and the caller must supply vertices
// up to the largest index used.
HRESULT GLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                         const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                         UINT stride) {
  if (HRESULT hr = CheckDrawState(type, primitiveCount, stride)) return hr;
  if (!vertices || !indices || numVertices == 0 ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  const bool wide = indexFormat == D3DFMT_INDEX32;
  UINT maxIndex = 0;
  const uint64_t limit = static_cast<uint64_t>(minIndex) + numVertices;
  if (!IndexRange(static_cast<const uint8_t*>(indices), wide, PrimitiveVertexCount(type, primitiveCount), minIndex,
                  static_cast<UINT>(std::min<uint64_t>(limit, 0xFFFFFFFFu)), &maxIndex))
    return D3DERR_INVALIDCALL;
  if (!m_needsReset) {
    if (!PrepareDraw(true)) return D3DERR_INVALIDCALL;
    SetupVertexArrays(static_cast<const uint8_t*>(vertices), 0, stride);
    // With an element buffer still bound, GL would take `indices` for an offset into it, so it has
    // to be unbound first.
    Cache().BindElementBuffer(0);
    IssueDraw(type, primitiveCount, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices, 0);
  }
  // Drops the stream and index buffers as DrawPrimitiveUP does, so buffered draws need them set
  // again afterwards.
  Rebind(m_state.stream, static_cast<VertexBuffer*>(nullptr));
  Rebind(m_state.indices, static_cast<IndexBuffer*>(nullptr));
  m_state.streamOffset = m_state.streamStride = 0;
  return D3D_OK;
}

}  // namespace platform::gfx::gl
