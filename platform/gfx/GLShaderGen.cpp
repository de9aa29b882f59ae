// GLSL generation for the fixed-function pipeline and the frames of the renderer's programs.
#include "platform/gfx/GLShaderGen.h"

#include <cstdarg>
#include <cstdio>

namespace platform::gfx::gl {
namespace {

// Writes GLSL 3.30 source from keys that describe the pipeline state, so equal keys give equal
// text. The two fixed functions emit complete shaders; the two user functions wrap a given program
// in a frame that supplies its registers and the work after it. Vertex and fragment text meet in
// the hx_ varyings, and the pieces share GLSL locals by name: viewPos, N, eyeDir and c on the
// vertex side, texN, cur, temp and r on the fragment side. A piece that declares a local must
// therefore be emitted before those that read it.
const char* const kHeader = "#version 330\n";

const char* const kVaryingsOut =
    "out vec4 hx_D0;\nout vec4 hx_D1;\nout vec4 hx_T[8];\nout float hx_Fog;\n";
const char* const kFlatVaryingsOut =
    "flat out vec4 hx_D0;\nflat out vec4 hx_D1;\nout vec4 hx_T[8];\nout float hx_Fog;\n";
const char* const kVaryingsIn = "in vec4 hx_D0;\nin vec4 hx_D1;\nin vec4 hx_T[8];\nin float hx_Fog;\n";
const char* const kFlatVaryingsIn =
    "flat in vec4 hx_D0;\nflat in vec4 hx_D1;\nin vec4 hx_T[8];\nin float hx_Fog;\n";

// Has the compiler check the arguments against the format string, as it does for printf.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  // An expansion longer than 511 characters is cut off without an error. Long fixed text is
  // therefore added with += and split from the parts that need numbers.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  out += line;
}

void DeclareAttributes(std::string& out) {
  // The attribute's location equals the number in its name. The code below reads v0 as position,
  // v1 as blend weights, v3 as normal, v5 and v6 as the colours, and coordinate sets from
  // kAttribTexCoord0 on.
  for (int i = 0; i < static_cast<int>(kAttribCount); ++i) Append(out, "layout(location = %d) in vec4 v%d;\n", i, i);
}

// Direct3D's pixel centres sit on integer coordinates, GL's half a pixel further on. The shift
// is 63/128 of a pixel rather than a half so that edges through pixel centres fall on the side
// Direct3D's top-left rule puts them (GL would break the tie the other way in y).
const char* const kPixelCentreFix =
    "vec4 HxFixPosition(vec4 p) {\n"
    "  return vec4(p.x + p.w * hx_PixelFix.x, p.y - p.w * hx_PixelFix.y, p.z, p.w);\n"
    "}\n";

// ---- Vertex code ---------------------------------------------------------------------------

const char* MaterialColour(const VertexKey& key, uint8_t source, const char* material) {
  // A vertex colour is used when the key enables it, the source selects it and the vertex has it.
  // Otherwise the material uniform stands, so a COLOR2 source without a specular colour in the
  // vertex falls back to the material.
  if (!key.colorVertex) return material;
  if (source == D3DMCS_COLOR1 && key.hasDiffuse) return "v5";
  if (source == D3DMCS_COLOR2 && key.hasSpecular) return "v6";
  return material;
}

// Emits one block per light, then combines the sums with the material into hx_D0 and hx_D1. The
// text relies on viewPos and N having been declared by the caller.
void EmitLighting(std::string& out, const VertexKey& key, bool specular) {
  out += "  vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
  out += "  vec3 toViewer = ";
  // View space looks along +z, so a viewer at infinity lies in direction (0, 0, -1).
  out += key.localViewer ? "-normalize(viewPos.xyz);\n" : "vec3(0.0, 0.0, -1.0);\n";
  // Stops at the first light that is off, so a key must pack its lights from index 0; one behind a
  // gap would be ignored.
  for (int i = 0; i < 8 && key.lights[i] != kLightOff; ++i) {
    // The braces give every light its own scope, since the names L, att and d recur.
    Append(out, "  {\n");
    if (key.lights[i] == kLightDirectional) {
      // uLightDir points the way the light travels; L points from the surface towards the light.
      Append(out, "    vec3 L = -uLightDir[%d].xyz;\n    float att = 1.0;\n", i);
    } else {
      // a.x is the range, and y, z, w are the constant, linear and quadratic terms. At distance 2,
      // terms (1, 0, 0.25) give 1 / (1 + 1) = 0.5. The lower bounds prevent a division by zero
      // when the light sits on the vertex.
      Append(out,
             "    vec3 toLight = uLightPos[%d].xyz - viewPos.xyz;\n"
             "    float d = length(toLight);\n"
             "    vec3 L = toLight / max(d, 1e-20);\n"
             "    vec4 a = uLightAtt[%d];\n"
             "    float att = d > a.x ? 0.0 : 1.0 / max(a.y + a.z * d + a.w * d * d, 1e-20);\n",
             i, i);
      if (key.lights[i] == kLightSpot) {
        // s.x and s.y are the cosines of the inner and outer cone, s.z the falloff exponent. With
        // s = (0.9, 0.7, 1) and rho = 0.8 the light keeps (0.8 - 0.7) / 0.2 = half its strength.
        Append(out,
               "    vec4 s = uLightSpot[%d];\n"
               "    float rho = dot(-L, uLightDir[%d].xyz);\n"
               "    att *= rho > s.x ? 1.0 : (rho <= s.y ? 0.0 : pow((rho - s.y) / max(s.x - s.y, 1e-20), s.z));\n",
               i, i);
      }
    }
    // Ambient light is attenuated but does not depend on the normal.
    Append(out,
           "    ambientSum += uLightAmbient[%d].rgb * att;\n"
           "    float nl = max(dot(N, L), 0.0);\n"
           "    diffuseSum += uLightDiffuse[%d].rgb * nl * att;\n",
           i, i);
    if (specular) {
      // The test on nl keeps highlights off surfaces turned away from the light, where the half
      // vector alone could still give one.
      Append(out,
             "    if (nl > 0.0) {\n"
             "      vec3 H = normalize(L + toViewer);\n"
             "      specularSum += uLightSpecular[%d].rgb * pow(max(dot(N, H), 0.0), uMatPower.x) * att;\n"
             "    }\n",
             i);
    }
    out += "  }\n";
  }
  Append(out, "  vec4 mDiffuse = %s;\n", MaterialColour(key, key.diffuseSource, "uMatDiffuse"));
  Append(out, "  vec4 mAmbient = %s;\n", MaterialColour(key, key.ambientSource, "uMatAmbient"));
  Append(out, "  vec4 mSpecular = %s;\n", MaterialColour(key, key.specularSource, "uMatSpecular"));
  Append(out, "  vec4 mEmissive = %s;\n", MaterialColour(key, key.emissiveSource, "uMatEmissive"));
  // Alpha comes from the diffuse material or vertex colour alone; the lights do not affect it.
  out += "  hx_D0 = clamp(vec4(mEmissive.rgb + mAmbient.rgb * (uGlobalAmbient.rgb + ambientSum)"
         " + mDiffuse.rgb * diffuseSum, mDiffuse.a), 0.0, 1.0);\n";
  out += "  hx_D1 = clamp(vec4(mSpecular.rgb * specularSum, mSpecular.a), 0.0, 1.0);\n";
}

// Vertex blending: position and normal through world matrices 0..n weighted by the vertex's
// blend weights, the last matrix taking what the others leave (Direct3D's rule).
void EmitVertexBlend(std::string& out, const VertexKey& key) {
  // v1 supplies up to three weights. The sums start at zero because the loop below accumulates
  // into them.
  out += "  float weights[4] = float[4](v1.x, v1.y, v1.z, 0.0);\n  float rest = 1.0;\n"
         "  vec4 viewPos = vec4(0.0);\n  vec3 N = vec3(0.0);\n";
  // n weights use n + 1 matrices: with weights 0.5 and 0.3 the third matrix gets 0.2. The uniform
  // arrays hold four matrices, so n may be at most 3.
  for (int i = 0; i <= key.blendWeights; ++i) {
    if (i < key.blendWeights) {
      Append(out, "  float w%d = weights[%d];\n  rest -= w%d;\n", i, i, i);
    } else {
      Append(out, "  float w%d = rest;\n", i);
    }
    Append(out, "  viewPos += w%d * (uBlendWorldView[%d] * vec4(v0.xyz, 1.0));\n", i, i);
    // The w of 0 keeps a matrix's translation out of the normal.
    if (key.hasNormal) Append(out, "  N += w%d * (uBlendNormal[%d] * vec4(v3.xyz, 0.0)).xyz;\n", i, i);
  }
}

// The coordinate a stage starts from, expanded to four components as Direct3D does: the
// component after the last present one is 1, the others 0.
void EmitStageCoordinate(std::string& out, const VertexKey& key, int stage, const UINT* setSizes) {
  const VertexKey::Stage& s = key.stages[stage];
  // texGen holds the D3DTSS_TCI flag shifted down by 16 bits. The index of the coordinate set is
  // kept apart in coordSet and matters only in the default case.
  switch (s.texGen) {
    case D3DTSS_TCI_CAMERASPACENORMAL >> 16:
      out += "  c = vec4(N, 1.0);\n";
      break;
    case D3DTSS_TCI_CAMERASPACEPOSITION >> 16:
      out += "  c = vec4(viewPos.xyz, 1.0);\n";
      break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16:
      // reflect expects the incoming direction, which is why eyeDir runs from the eye to the
      // vertex.
      out += "  c = vec4(reflect(eyeDir, N), 1.0);\n";
      break;
    case D3DTSS_TCI_SPHEREMAP >> 16:
      // Maps the reflection onto a sphere map, with y negated because v runs downwards. A
      // reflection straight back, r = (0, 0, -1), gives m = 4 and so the centre (0.5, 0.5).
      out +=
          "  { vec3 r = reflect(eyeDir, N); float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z - 1.0) * (r.z - 1.0));\n"
          "    c = vec4(r.x / m + 0.5, -r.y / m + 0.5, 1.0, 0.0); }\n";
      break;
    default:
      // A set the vertex does not have reads as (0, 0), expanded like a two-component set.
      if (s.coordSet >= key.texCoordSets) {
        out += "  c = vec4(0.0, 0.0, 1.0, 0.0);\n";
        break;
      }
      // For two components the 1 lands in z, so the third column of a texture matrix acts as the
      // translation.
      switch (setSizes[s.coordSet]) {
        case 1: Append(out, "  c = vec4(v%d.x, 1.0, 0.0, 0.0);\n", kAttribTexCoord0 + s.coordSet); break;
        case 2: Append(out, "  c = vec4(v%d.xy, 1.0, 0.0);\n", kAttribTexCoord0 + s.coordSet); break;
        case 3: Append(out, "  c = vec4(v%d.xyz, 1.0);\n", kAttribTexCoord0 + s.coordSet); break;
        default: Append(out, "  c = v%d;\n", kAttribTexCoord0 + s.coordSet); break;
      }
  }
  // A zero count means no transform. The divide for projected coordinates is left to
  // EmitTextureSample.
  if (s.transformCount) Append(out, "  c = uTexMat[%d] * c;\n", stage);
  Append(out, "  hx_T[%d] = c;\n", stage);
}

void EmitFog(std::string& out, const VertexKey& key) {
  // With no vertex fog to compute, the specular alpha carries the fog factor. A factor of 1 means
  // no fog and is used when there is no specular colour.
  if (key.fogVertexMode == D3DFOG_NONE || key.pretransformed) {
    out += key.hasSpecular ? "  hx_Fog = v6.a;\n" : "  hx_Fog = 1.0;\n";
    return;
  }
  // Range fog uses the true distance from the eye, otherwise the depth along z.
  out += key.rangeFog ? "  float fogDist = length(viewPos.xyz);\n" : "  float fogDist = abs(viewPos.z);\n";
  switch (key.fogVertexMode) {
    case D3DFOG_EXP: out += "  hx_Fog = clamp(exp(-uFogParams.z * fogDist), 0.0, 1.0);\n"; break;
    case D3DFOG_EXP2:
      out += "  hx_Fog = clamp(exp(-(uFogParams.z * fogDist) * (uFogParams.z * fogDist)), 0.0, 1.0);\n";
      break;
    default:
      // uFogParams holds start, end and density in x, y, z. With start 10 and end 50, a distance
      // of 20 gives 30 / 40 = 0.75.
      out += "  hx_Fog = clamp((uFogParams.y - fogDist) / (uFogParams.y - uFogParams.x), 0.0, 1.0);\n";
  }
}

// Fog blend and alpha test, shared by the fixed and the programmed fragment code.
void EmitFragmentFrame(std::string& out, const FragmentKey& key) {
  switch (key.fog) {
    case kFogVertex: out += "  float fog = clamp(hx_Fog, 0.0, 1.0);\n"; break;
    case kFogTableLinear:
      // gl_FragCoord.w is 1 / w of the clip position, so its reciprocal recovers w, which is the
      // view depth under a usual perspective projection.
      out += "  float fogZ = 1.0 / gl_FragCoord.w;\n"
             "  float fog = clamp((uFogParams.y - fogZ) / (uFogParams.y - uFogParams.x), 0.0, 1.0);\n";
      break;
    case kFogTableExp:
      out += "  float fog = clamp(exp(-uFogParams.z / gl_FragCoord.w), 0.0, 1.0);\n";
      break;
    case kFogTableExp2:
      out += "  float fogD = uFogParams.z / gl_FragCoord.w;\n  float fog = clamp(exp(-fogD * fogD), 0.0, 1.0);\n";
      break;
    default: break;
  }
  // Factor 1 keeps the colour and 0 gives pure fog. Alpha is not touched, so fog does not
  // influence the alpha test that follows.
  if (key.fog != kFogNone) out += "  r.rgb = mix(uFogColor.rgb, r.rgb, fog);\n";
  // Indexed by the D3DCMP value, which starts at 1; entry 0 is a filler.
  static const char* const kCompare[] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
  // ALWAYS and an unset function emit no test. For the others uAlphaRef must be on the 0 to 255
  // scale: an alpha of 0.5 becomes floor(128.0) = 128 before the comparison.
  if (key.alphaFunc >= D3DCMP_NEVER && key.alphaFunc < D3DCMP_ALWAYS) {
    if (key.alphaFunc == D3DCMP_NEVER) {
      out += "  discard;\n";
    } else {
      // Direct3D compares the 8-bit alpha with the 8-bit reference.
      Append(out, "  if (!(floor(clamp(r.a, 0.0, 1.0) * 255.0 + 0.5) %s uAlphaRef)) discard;\n",
             kCompare[key.alphaFunc]);
    }
  }
  out += "  hx_FragColor = r;\n";
}

const char* const kFrameUniforms =
    "uniform vec4 uFogColor;\nuniform vec4 uFogParams;\nuniform float uAlphaRef;\n"
    "layout(location = 0) out vec4 hx_FragColor;\n";

// ---- Fragment stages ----------------------------------------------------------------------------

std::string ArgText(const FragmentKey& key, int stage, uint8_t arg) {
  std::string value;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "hx_D0"; break;
    // Stage 0 has no previous result, so "current" means the diffuse colour there.
    case D3DTA_CURRENT: value = stage == 0 ? "hx_D0" : "cur"; break;
    case D3DTA_TEXTURE: value = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: value = "uTFactor"; break;
    case D3DTA_SPECULAR: value = "hx_D1"; break;
    case D3DTA_TEMP: value = "temp"; break;
    case D3DTA_CONSTANT: value = "uStageConst[" + std::to_string(stage) + "]"; break;
    default: value = "vec4(1.0)"; break;
  }
  (void)key;
  // The modifiers wrap the text in turn. On stage 0's texture both together give (vec4(1.0) -
  // vec4(tex0.a)).
  if (arg & D3DTA_ALPHAREPLICATE) value = "vec4(" + value + ".a)";
  if (arg & D3DTA_COMPLEMENT) value = "(vec4(1.0) - " + value + ")";
  return value;
}

// The expression of one operation over vec4 arguments; `sw` selects the channels (".rgb" / ".a").
std::string OpText(const FragmentKey& key, int stage, uint8_t op, const std::string& a0, const std::string& a1,
                   const std::string& a2, const char* sw) {
  // Parentheses make the channel selector apply to the full argument. The returned expression has
  // none around it, so a caller must use it as a complete right-hand side.
  const std::string x0 = "(" + a0 + ")" + sw, x1 = "(" + a1 + ")" + sw, x2 = "(" + a2 + ")" + sw;
  const std::string tex = "tex" + std::to_string(stage);
  const std::string cur = stage == 0 ? "hx_D0" : "cur";
  switch (op) {
    case D3DTOP_SELECTARG1: return x1;
    case D3DTOP_SELECTARG2: return x2;
    case D3DTOP_MODULATE: return x1 + " * " + x2;
    case D3DTOP_MODULATE2X: return x1 + " * " + x2 + " * 2.0";
    case D3DTOP_MODULATE4X: return x1 + " * " + x2 + " * 4.0";
    case D3DTOP_ADD: return x1 + " + " + x2;
    case D3DTOP_ADDSIGNED: return x1 + " + " + x2 + " - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return x1 + " - " + x2;
    // Adds without passing 1 for inputs in 0 to 1: 0.5 and 0.5 give 0.75.
    case D3DTOP_ADDSMOOTH: return x1 + " + " + x2 + " - " + x1 + " * " + x2;
    // mix returns its second operand at weight 1, so argument 2 goes first: a full alpha selects
    // argument 1.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + x2 + ", " + x1 + ", hx_D0.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + x2 + ", " + x1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + x2 + ", " + x1 + ", uTFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return x1 + " + " + x2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + x2 + ", " + x1 + ", " + cur + ".a)";
    case D3DTOP_PREMODULATE:
      // This stage's argument times the next stage's texture.
      if (stage + 1 < 8 && key.stages[stage + 1].texture != kTexNone)
        return x1 + " * tex" + std::to_string(stage + 1) + sw;
      // Without a texture in the next stage there is nothing to multiply by, so the argument
      // passes unchanged.
      return x1;
    // The alpha is a scalar, so the same text works for the .rgb and the .a channels.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return x1 + " + (" + a1 + ").a * " + x2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return x1 + " * " + x2 + " + (" + a1 + ").a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - (" + a1 + ").a) * " + x2 + " + " + x1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(1.0 - " + x1 + ") * " + x2 + " + (" + a1 + ").a";
    case D3DTOP_BUMPENVMAP:
    // A bump stage passes the current colour on; its effect appears when EmitTextureSample builds
    // the next stage's coordinates.
    case D3DTOP_BUMPENVMAPLUMINANCE: return "(" + cur + ")" + sw;
    case D3DTOP_DOTPRODUCT3:
      // Moves 0 to 1 inputs to a signed range around 0.5 and scales back: (1, 0.5, 0.5) with
      // itself gives 0.25 * 4 = 1. The vec4 lets either selector pick from the scalar.
      return "vec4(dot((" + a1 + ").rgb - 0.5, (" + a2 + ").rgb - 0.5) * 4.0)" + sw;
    case D3DTOP_MULTIPLYADD: return x0 + " + " + x1 + " * " + x2;
    case D3DTOP_LERP: return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
    default: return x1;
  }
}

bool IsBumpOp(uint8_t op) { return op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE; }

// The first stage with a disabled or unset colour operation ends the chain, even if later stages
// have operations.
int ActiveStages(const FragmentKey& key) {
  int count = 0;
  while (count < 8 && key.stages[count].colorOp != D3DTOP_DISABLE && key.stages[count].colorOp != 0) ++count;
  return count;
}

void EmitTextureSample(std::string& out, const FragmentKey& key, int stage) {
  const FragmentKey::Stage& s = key.stages[stage];
  // Declared outside the block so that later code can name it. A stage without a texture reads as
  // opaque white.
  Append(out, "  vec4 tex%d = vec4(1.0);\n", stage);
  if (s.texture == kTexNone) return;
  Append(out, "  {\n    vec4 tc = hx_T[%d];\n", s.coordIndex);
  // The component index names the divisor; 0 or values above 3 emit no divide. With index 3, (2,
  // 4, 0, 4) becomes (0.5, 1, 0).
  if (s.projected && s.projectComponent > 0 && s.projectComponent < 4) {
    static const char* const kComp[] = {"x", "y", "z", "w"};
    Append(out, "    tc.xyz /= tc.%s;\n", kComp[s.projectComponent]);
  }
  // Comes after the projective divide, so the offset is not divided with the coordinates.
  if (stage > 0 && IsBumpOp(key.stages[stage - 1].colorOp)) {
    // The previous stage's du/dv map, turned by its bump matrix, offsets these coordinates.
    Append(out,
           "    vec4 m = uBumpMat[%d];\n"
           "    tc.xy += vec2(m.x * tex%d.r + m.z * tex%d.g, m.y * tex%d.r + m.w * tex%d.g);\n",
           stage - 1, stage - 1, stage - 1, stage - 1, stage - 1);
  }
  if (s.texture == kTexCube) {
    Append(out, "    tex%d = texture(uTex%d, tc.xyz);\n", stage, stage);
  } else {
    Append(out, "    tex%d = texture(uTex%d, tc.xy);\n", stage, stage);
  }
  if (stage > 0 && key.stages[stage - 1].colorOp == D3DTOP_BUMPENVMAPLUMINANCE) {
    // The previous stage's blue channel is a luminance, scaled by x and offset by y, that dims
    // this sample's colour but not its alpha.
    Append(out, "    tex%d.rgb *= clamp(tex%d.b * uBumpLum[%d].x + uBumpLum[%d].y, 0.0, 1.0);\n", stage, stage - 1,
           stage - 1, stage - 1);
  }
  out += "  }\n";
}

}  // namespace

// Declares viewPos, N and eyeDir first, because lighting, coordinate generation, fog and clip
// planes read them. The full uniform list is declared whatever the key uses.
std::string FixedVertexShader(const VertexKey& key) {
  std::string out = kHeader;
  DeclareAttributes(out);
  out += key.flatShade ? kFlatVaryingsOut : kVaryingsOut;
  out += "uniform mat4 uWorldView;\nuniform mat4 uProj;\nuniform mat4 uNormalMat;\nuniform vec4 uScreen;\n"
         "uniform vec4 hx_PixelFix;\nuniform vec4 uLightDiffuse[8];\nuniform vec4 uLightSpecular[8];\n"
         "uniform vec4 uLightAmbient[8];\nuniform vec4 uLightPos[8];\nuniform vec4 uLightDir[8];\n"
         "uniform vec4 uLightAtt[8];\nuniform vec4 uLightSpot[8];\nuniform vec4 uMatDiffuse;\n"
         "uniform vec4 uMatAmbient;\nuniform vec4 uMatSpecular;\nuniform vec4 uMatEmissive;\n"
         "uniform vec4 uMatPower;\nuniform vec4 uGlobalAmbient;\nuniform vec4 uFogParams;\n"
         "uniform mat4 uTexMat[8];\nuniform vec4 uClipPlane[6];\nuniform mat4 uBlendWorldView[4];\n"
         "uniform mat4 uBlendNormal[4];\n";
  out += kPixelCentreFix;
  out += "void main() {\n";
  // v0.w is 1 / w, with 0 taken as w = 1. Multiplying by w cancels GL's divide while keeping
  // interpolation perspective-correct. The 0.4921875 is the same 63/128 pixel shift, applied here
  // in screen units, so HxFixPosition is not called on this path.
  if (key.pretransformed) {
    // Screen coordinates with reciprocal w; GL's window y runs the same way (upper-left origin).
    out += "  float w = v0.w == 0.0 ? 1.0 : 1.0 / v0.w;\n"
           "  vec2 ndc = vec2((v0.x + 0.4921875 - uScreen.x) * 2.0 / uScreen.z - 1.0,\n"
           "                  1.0 - (v0.y + 0.4921875 - uScreen.y) * 2.0 / uScreen.w);\n"
           "  gl_Position = vec4(ndc * w, v0.z * w, w);\n"
           "  vec4 viewPos = vec4(v0.xyz, 1.0);\n"
           "  vec3 N = vec3(0.0, 0.0, -1.0);\n";
  } else {
    if (key.blendWeights) {
      EmitVertexBlend(out, key);
    } else {
      out += "  vec4 viewPos = uWorldView * vec4(v0.xyz, 1.0);\n";
      out += key.hasNormal ? "  vec3 N = (uNormalMat * vec4(v3.xyz, 0.0)).xyz;\n" : "  vec3 N = vec3(0.0);\n";
    }
    out += "  gl_Position = HxFixPosition(uProj * viewPos);\n";
    // Normalising a zero vector is undefined in GLSL, so a zero normal is kept as it is.
    if (key.hasNormal && key.normalize) out += "  N = length(N) > 0.0 ? normalize(N) : N;\n";
  }
  out += key.localViewer ? "  vec3 eyeDir = normalize(viewPos.xyz);\n" : "  vec3 eyeDir = vec3(0.0, 0.0, 1.0);\n";
  // Unlit or pretransformed vertices pass their own colours on; missing ones default to white
  // diffuse and black specular.
  if (key.lighting && !key.pretransformed) {
    EmitLighting(out, key, true);
  } else {
    out += key.hasDiffuse ? "  hx_D0 = v5;\n" : "  hx_D0 = vec4(1.0);\n";
    out += key.hasSpecular ? "  hx_D1 = v6;\n" : "  hx_D1 = vec4(0.0);\n";
  }
  out += "  vec4 c;\n";
  UINT sizes[8];
  for (int i = 0; i < 8; ++i) sizes[i] = key.setSizes[i];
  for (int stage = 0; stage < 8; ++stage) {
    if (key.stages[stage].used) {
      EmitStageCoordinate(out, key, stage, sizes);
    } else {
      // Unused coordinates are still written, since an output left unset would be undefined in the
      // fragment shader.
      Append(out, "  hx_T[%d] = vec4(0.0, 0.0, 0.0, 1.0);\n", stage);
    }
  }
  EmitFog(out, key);
  for (int i = 0; i < 6; ++i) {
    // The planes are tested in view space, before projection and the pixel shift; a negative
    // distance is clipped. Pretransformed vertices have no view-space position and get no clip
    // distances.
    if (key.clipPlanes & (1u << i) && !key.pretransformed)
      Append(out, "  gl_ClipDistance[%d] = dot(viewPos, uClipPlane[%d]);\n", i, i);
  }
  out += "}\n";
  return out;
}

std::string FixedFragmentShader(const FragmentKey& key) {
  std::string out = kHeader;
  out += key.flatShade ? kFlatVaryingsIn : kVaryingsIn;
  out += kFrameUniforms;
  out += "uniform vec4 uTFactor;\nuniform vec4 uStageConst[8];\nuniform vec4 uBumpMat[8];\nuniform vec4 uBumpLum[8];\n";
  const int stages = ActiveStages(key);
  // Goes one stage past the last active one, because a premodulate operation there reads the next
  // stage's texture. The sampling loop below must have the same bounds, or it would name an
  // undeclared sampler.
  for (int i = 0; i < stages + 1 && i < 8; ++i) {
    if (key.stages[i].texture == kTexCube) Append(out, "uniform samplerCube uTex%d;\n", i);
    if (key.stages[i].texture == kTex2D) Append(out, "uniform sampler2D uTex%d;\n", i);
  }
  out += "void main() {\n  vec4 cur = hx_D0;\n  vec4 temp = vec4(0.0);\n";
  // Samples first, in stage order: a bump stage's sample moves the next stage's coordinates and
  // a premodulate stage reads the next stage's sample.
  for (int i = 0; i < stages + 1 && i < 8; ++i) EmitTextureSample(out, key, i);
  for (int i = 0; i < stages; ++i) {
    const FragmentKey::Stage& s = key.stages[i];
    const std::string c0 = ArgText(key, i, s.colorArg0), c1 = ArgText(key, i, s.colorArg1),
                      c2 = ArgText(key, i, s.colorArg2);
    const std::string a0 = ArgText(key, i, s.alphaArg0), a1 = ArgText(key, i, s.alphaArg1),
                      a2 = ArgText(key, i, s.alphaArg2);
    // Colour and alpha are both computed before the result is stored, so the alpha expression
    // still sees the previous stage's value.
    Append(out, "  {\n");
    out += "    vec3 rgb = " + OpText(key, i, s.colorOp, c0, c1, c2, ".rgb") + ";\n";
    if (s.colorOp == D3DTOP_DOTPRODUCT3) {
      out += "    float alpha = rgb.r;\n";  // the dot product goes to all four channels
    } else if (s.alphaOp == D3DTOP_DISABLE || s.alphaOp == 0) {
      out += std::string("    float alpha = ") + (i == 0 ? "hx_D0.a" : "cur.a") + ";\n";
    } else {
      out += "    float alpha = " + OpText(key, i, s.alphaOp, a0, a1, a2, ".a") + ";\n";
    }
    // Results are clamped after every stage, so later stages do not see values above 1. A stage
    // that writes temp leaves cur as it was.
    Append(out, "    %s = clamp(vec4(rgb, alpha), 0.0, 1.0);\n  }\n", s.resultTemp ? "temp" : "cur");
  }
  out += "  vec4 r = cur;\n";
  // The specular colour is added after the stages but before fog, so fog covers the highlights
  // too.
  if (key.specularAdd) out += "  r.rgb = clamp(r.rgb + hx_D1.rgb, 0.0, 1.0);\n";
  EmitFragmentFrame(out, key);
  out += "}\n";
  return out;
}

// Makes the program's main an ordinary function and calls it from a main of its own, which sets
// defaults first and finishes the outputs afterwards.
std::string UserVertexShader(std::string_view text, uint8_t clipPlanes) {
  std::string out = kHeader;
  DeclareAttributes(out);
  out += kVaryingsOut;
  // From here on the token c is a macro for the constants, so text added to this frame must not
  // use c as a name.
  out +=
      "uniform vec4 hx_VSConst[256];\n#define c hx_VSConst\nuniform vec4 hx_PixelFix;\nuniform vec4 hx_ClipPlane[6];\n";
  out += kPixelCentreFix;
  out += "vec4 oPos;\n#define oD0 hx_D0\n#define oD1 hx_D1\n#define oT hx_T\n#define oFog hx_Fog\n";
  // Restarting the line count makes compiler messages refer to lines of the program's own text.
  out += "#define main hx_user_main\n#line 1\n";
  out.append(text);
  // The macro must go before the frame defines the real main. Outputs get defaults first, so a
  // program that leaves some unwritten still passes defined values on.
  out += "\n#undef main\nvoid main() {\n  oPos = vec4(0.0, 0.0, 0.0, 1.0);\n  hx_D0 = vec4(1.0);\n"
         "  hx_D1 = vec4(0.0);\n  hx_Fog = 1.0;\n"
         "  for (int i = 0; i < 8; ++i) hx_T[i] = vec4(0.0, 0.0, 0.0, 1.0);\n  hx_user_main();\n"
         "  hx_D0 = clamp(hx_D0, 0.0, 1.0);\n  hx_D1 = clamp(hx_D1, 0.0, 1.0);\n";
  for (int i = 0; i < 6; ++i) {
    // Uses the program's raw output position, so these planes are in clip space, unlike the
    // view-space planes of the fixed shader.
    if (clipPlanes & (1u << i)) Append(out, "  gl_ClipDistance[%d] = dot(oPos, hx_ClipPlane[%d]);\n", i, i);
  }
  out += "  gl_Position = HxFixPosition(oPos);\n}\n";
  return out;
}

// Uses the same renaming of main as UserVertexShader, then hands the program's colour to the
// shared fog and alpha-test code. Of the key, only the fog and alpha function fields are read.
std::string UserFragmentShader(std::string_view text, const FragmentKey& key) {
  std::string out = kHeader;
  out += kVaryingsIn;
  out += kFrameUniforms;
  out += "uniform vec4 hx_PSConst[224];\n#define c hx_PSConst\n";
  // Provides the registers s0 to s7 and t0 to t7; the samplers are all 2D here, so cube maps are
  // not available to these programs.
  for (int i = 0; i < 8; ++i) Append(out, "uniform sampler2D s%d;\n#define t%d hx_T[%d]\n", i, i, i);
  // In this frame v0 and v1 mean the two interpolated colours, not vertex attributes.
  out += "#define v0 hx_D0\n#define v1 hx_D1\nvec4 oC0;\n#define main hx_user_main\n#line 1\n";
  out.append(text);
  // The result is copied to r because EmitFragmentFrame works on a local of that name.
  out += "\n#undef main\nvoid main() {\n  oC0 = vec4(0.0);\n  hx_user_main();\n  vec4 r = oC0;\n";
  EmitFragmentFrame(out, key);
  out += "}\n";
  return out;
}

}  // namespace platform::gfx::gl
