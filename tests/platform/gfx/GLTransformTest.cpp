// Vertex work on the GL device: lights, fog, texture-coordinate generation, texture transforms,
// the clip plane and cube-map face orientation.
#include <cmath>

#include "tests/platform/gfx/GLPixelTest.h"

namespace platform::gfx::test {
namespace {

using GLLightTest = GLPixelTest;

D3DLIGHT9 Light(D3DLIGHTTYPE type, D3DCOLORVALUE diffuse) {
  D3DLIGHT9 light{};
  light.Type = type;
  light.Diffuse = diffuse;
  light.Range = 100.0f;
  light.Attenuation0 = 1.0f;
  return light;
}

// A lit white quad 5 units ahead facing the viewer, lit by `light` with a white material.
void LitScene(Scene& s, const D3DLIGHT9& light, D3DCOLOR ambient = 0) {
  s.SetPerspective();
  D3DMATERIAL9 material{};
  material.Diffuse = {1, 1, 1, 1};
  material.Ambient = {1, 1, 1, 1};
  HX_DEV(s, SetMaterial, &material);
  HX_DEV(s, SetRenderState, D3DRS_COLORVERTEX, 0);
  HX_DEV(s, SetRenderState, D3DRS_AMBIENT, ambient);
  HX_DEV(s, SetLight, 0, &light);
  HX_DEV(s, LightEnable, 0, 1);
  s.UseDiffuse();
  s.ViewQuad(5.0f, 0xFFFFFFFF);
}

TEST_F(GLLightTest, DirectionalLightFollowsTheAngleToTheNormal) {
  D3DLIGHT9 light = Light(D3DLIGHT_DIRECTIONAL, {1.0f, 0.5f, 0.25f, 1.0f});
  light.Direction = {0.0f, 0.6f, 0.8f};  // 0.8 along the normal
  const auto pixels = Run([&](Scene& s) { LitScene(s, light); });
  ExpectProbes(pixels, {{32, 32, 0xFFCC6633, 2}, {5, 5, 0xFFCC6633, 2}});
}

// Lighting is per vertex, as in Direct3D: the quad's corners sit at distance sqrt(75) with
// N.L = 5 / sqrt(75) = 0.577, and the inside takes their (equal) colours.
constexpr float kCornerNL = 0.57735f;

D3DCOLOR Grey(float level) {
  const DWORD v = static_cast<DWORD>(std::lround(level * 255.0f));
  return 0xFF000000u | v << 16 | v << 8 | v;
}

TEST_F(GLLightTest, PointLightAttenuatesWithDistance) {
  D3DLIGHT9 light = Light(D3DLIGHT_POINT, {1, 1, 1, 1});
  light.Attenuation2 = 0.04f;  // 1 / (1 + 0.04 * 75) = 0.25 at the corners
  const auto pixels = Run([&](Scene& s) { LitScene(s, light); });
  ExpectProbes(pixels, {{32, 32, Grey(0.25f * kCornerNL), 2}, {3, 60, Grey(0.25f * kCornerNL), 2}});
}

TEST_F(GLLightTest, PointLightStopsAtItsRange) {
  D3DLIGHT9 light = Light(D3DLIGHT_POINT, {1, 1, 1, 1});
  light.Range = 4.0f;
  const auto pixels = Run([&](Scene& s) { LitScene(s, light, 0xFF202020); });
  ExpectProbes(pixels, {{32, 32, 0xFF202020, 1}});
}

D3DLIGHT9 Spot(float theta, float phi) {
  D3DLIGHT9 light = Light(D3DLIGHT_SPOT, {1, 1, 1, 1});
  light.Direction = {0, 0, 1};
  light.Theta = theta;
  light.Phi = phi;
  light.Falloff = 1.0f;
  return light;
}

TEST_F(GLLightTest, SpotLightFallsOffBetweenItsCones) {
  // Corners 0.955 rad off the axis, between the half angles 0.5 and 1.5:
  // ((0.577 - cos 1.5) / (cos 0.5 - cos 1.5)) = 0.6275, times N.L.
  const auto pixels = Run([&](Scene& s) { LitScene(s, Spot(1.0f, 3.0f)); });
  ExpectProbes(pixels, {{32, 32, Grey(0.6275f * kCornerNL), 2}});
}

TEST_F(GLLightTest, SpotLightLeavesOutsideItsConeDark) {
  const auto pixels = Run([&](Scene& s) { LitScene(s, Spot(0.5f, 1.0f)); });
  ExpectProbes(pixels, {{32, 32, 0xFF000000, 1}});
}

TEST_F(GLLightTest, AmbientAddsGlobalAndLightAmbient) {
  D3DLIGHT9 light = Light(D3DLIGHT_DIRECTIONAL, {0, 0, 0, 1});
  light.Direction = {0, 0, 1};
  light.Ambient = {0.25f, 0.0f, 0.0f, 1.0f};
  const auto pixels = Run([&](Scene& s) { LitScene(s, light, 0xFF404040); });
  ExpectProbes(pixels, {{32, 32, 0xFF804040, 2}});
}

TEST_F(GLLightTest, MaterialSourcesTakeVertexColours) {
  D3DLIGHT9 light = Light(D3DLIGHT_DIRECTIONAL, {1, 1, 1, 1});
  light.Direction = {0, 0, 1};
  const auto pixels = Run([&](Scene& s) {
    s.SetPerspective();
    D3DMATERIAL9 material{};
    material.Diffuse = {1, 0, 0, 1};
    material.Emissive = {0, 0, 0.5f, 0};
    HX_DEV(s, SetMaterial, &material);
    HX_DEV(s, SetRenderState, D3DRS_COLORVERTEX, 1);
    HX_DEV(s, SetRenderState, D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    HX_DEV(s, SetLight, 0, &light);
    HX_DEV(s, LightEnable, 0, 1);
    s.UseDiffuse();
    s.ViewQuad(5.0f, 0xFF00FF00);  // diffuse from the vertex (green), emissive from the material
  });
  ExpectProbes(pixels, {{32, 32, 0xFF00FF80, 2}});
}

// Specular of a directional light straight from the viewer: the same everywhere with a viewer at
// infinity, falling off towards the corners with a local viewer.
void SpecularScene(Scene& s, bool localViewer) {
  s.SetPerspective();
  D3DMATERIAL9 material{};
  material.Specular = {1, 1, 1, 1};
  material.Power = 10.0f;
  HX_DEV(s, SetMaterial, &material);
  HX_DEV(s, SetRenderState, D3DRS_COLORVERTEX, 0);
  HX_DEV(s, SetRenderState, D3DRS_SPECULARENABLE, 1);
  HX_DEV(s, SetRenderState, D3DRS_LOCALVIEWER, localViewer ? 1 : 0);
  D3DLIGHT9 light = Light(D3DLIGHT_DIRECTIONAL, {0, 0, 0, 1});
  light.Specular = {1, 1, 1, 1};
  light.Direction = {0, 0, 1};
  HX_DEV(s, SetLight, 0, &light);
  HX_DEV(s, LightEnable, 0, 1);
  s.UseDiffuse();
  s.ViewQuad(5.0f, 0xFFFFFFFF);
}

// Alpha is the diffuse material's (0 here).
TEST_F(GLLightTest, SpecularWithViewerAtInfinityHasTheHalfVectorOnTheNormal) {
  const auto pixels = Run([](Scene& s) { SpecularScene(s, false); });
  ExpectProbes(pixels, {{32, 32, 0x00FFFFFF, 2}, {4, 4, 0x00FFFFFF, 2}});
}

TEST_F(GLLightTest, SpecularWithLocalViewerUsesTheDirectionToTheEye) {
  // At the corners H is 0.888 along the normal: 0.888^10 = 0.305.
  const auto pixels = Run([](Scene& s) { SpecularScene(s, true); });
  ExpectProbes(pixels, {{32, 32, 0x004E4E4E, 2}});
}

// ---- Fog ------------------------------------------------------------------------------------------

struct FogCase {
  const char* name;
  DWORD vertexMode, tableMode;
  float density;
  D3DCOLOR expected;  // white quad at depth 5, blue fog
};
void PrintTo(const FogCase& c, std::ostream* os) { *os << c.name; }

// Linear from 2 to 10 at depth 5: 0.625 of the colour; exp(-0.1 * 5) = 0.607; exp2: 0.779.
const FogCase kFogs[] = {
    {"VertexLinear", D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, 0xFF9F9FFF},
    {"VertexExp", D3DFOG_EXP, D3DFOG_NONE, 0.1f, 0xFF9B9BFF},
    {"VertexExp2", D3DFOG_EXP2, D3DFOG_NONE, 0.1f, 0xFFC6C6FF},
    {"TableLinear", D3DFOG_NONE, D3DFOG_LINEAR, 0.0f, 0xFF9F9FFF},
    {"TableExp", D3DFOG_NONE, D3DFOG_EXP, 0.1f, 0xFF9B9BFF},
};

class GLFogTest : public GLPixelTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(GLFogTest, BlendsTowardsTheFogColour) {
  const FogCase& c = GetParam();
  const auto pixels = Run([&](Scene& s) {
    s.SetPerspective();
    HX_DEV(s, SetRenderState, D3DRS_LIGHTING, 0);
    HX_DEV(s, SetRenderState, D3DRS_FOGENABLE, 1);
    HX_DEV(s, SetRenderState, D3DRS_FOGCOLOR, 0xFF0000FF);
    HX_DEV(s, SetRenderState, D3DRS_FOGVERTEXMODE, c.vertexMode);
    HX_DEV(s, SetRenderState, D3DRS_FOGTABLEMODE, c.tableMode);
    HX_DEV(s, SetRenderState, D3DRS_FOGSTART, FloatToDword(2.0f));
    HX_DEV(s, SetRenderState, D3DRS_FOGEND, FloatToDword(10.0f));
    HX_DEV(s, SetRenderState, D3DRS_FOGDENSITY, FloatToDword(c.density));
    s.UseDiffuse();
    s.ViewQuad(5.0f, 0xFFFFFFFF);
  });
  ExpectProbes(pixels, {{32, 32, c.expected, 2}});
}

INSTANTIATE_TEST_SUITE_P(Modes, GLFogTest, ::testing::ValuesIn(kFogs),
                         [](const ::testing::TestParamInfo<FogCase>& info) { return std::string(info.param.name); });

TEST_F(GLLightTest, PretransformedFogComesFromSpecularAlpha) {
  const auto pixels = Run([](Scene& s) {
    HX_DEV(s, SetRenderState, D3DRS_FOGENABLE, 1);
    HX_DEV(s, SetRenderState, D3DRS_FOGCOLOR, 0xFF000000);
    s.UseDiffuse();
    s.Rect(0, 0, kSize, kSize, 0xFFFFFFFF, 0x40000000);  // fog factor 0.25
  });
  ExpectProbes(pixels, {{32, 32, 0xFF404040, 2}});
}

// ---- Coordinate generation and texture transforms -----------------------------------------------------

const D3DCOLOR kFaceColours[6] = {0xFFFF0000, 0xFF00FFFF, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF, 0xFFFFFF00};

void CubeTexgenScene(Scene& s, DWORD texGen, float ny, float nz) {
  D3DCOLOR faces[6][4];
  for (int f = 0; f < 6; ++f) {
    for (int q = 0; q < 4; ++q) faces[f][q] = kFaceColours[f];
  }
  s.SetPerspective();
  HX_DEV(s, SetRenderState, D3DRS_LIGHTING, 0);
  HX_DEV(s, SetTexture, 0, s.MakeCube(4, faces));
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_TEXCOORDINDEX, texGen);
  s.ViewQuad(5.0f, 0xFFFFFFFF, 0.0f, ny, nz);
}

TEST_F(GLLightTest, CameraSpaceNormalPicksTheFaceTheNormalPointsAt) {
  const auto pixels = Run([](Scene& s) { CubeTexgenScene(s, D3DTSS_TCI_CAMERASPACENORMAL, 0.6f, -0.8f); });
  ExpectProbes(pixels, {{32, 32, kFaceColours[D3DCUBEMAP_FACE_NEGATIVE_Z], 0}});
}

TEST_F(GLLightTest, ReflectionVectorMirrorsTheViewDirection) {
  // The view direction (0, 0, 1) mirrored on (0, 0.6, -0.8) is (0, 0.96, -0.28): the +y face.
  const auto pixels = Run([](Scene& s) { CubeTexgenScene(s, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, 0.6f, -0.8f); });
  ExpectProbes(pixels, {{32, 32, kFaceColours[D3DCUBEMAP_FACE_POSITIVE_Y], 0}});
}

const D3DCOLOR kQuadrants[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

// Camera-space position through a texture matrix onto a 2x2 texture: each screen quadrant
// should show the texel of the same quadrant.
void PositionScene(Scene& s, DWORD flags, const D3DMATRIX& matrix) {
  s.SetPerspective();
  HX_DEV(s, SetRenderState, D3DRS_LIGHTING, 0);
  HX_DEV(s, SetTexture, 0, s.MakeTexture(2, 2, std::vector<D3DCOLOR>(kQuadrants, kQuadrants + 4)));
  HX_DEV(s, SetSamplerState, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  HX_DEV(s, SetSamplerState, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  HX_DEV(s, SetTextureStageState, 0, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
  HX_DEV(s, SetTransform, D3DTS_TEXTURE0, &matrix);
  s.ViewQuad(5.0f, 0xFFFFFFFF);
}

std::vector<Probe> QuadrantProbes() {
  return {{16, 16, kQuadrants[0], 0}, {48, 16, kQuadrants[1], 0}, {16, 48, kQuadrants[2], 0},
          {48, 48, kQuadrants[3], 0}};
}

TEST_F(GLLightTest, CameraSpacePositionThroughATextureTransform) {
  D3DMATRIX m{};
  m._11 = 0.1f;   // u = 0.1 x + 0.5
  m._22 = -0.1f;  // v = -0.1 y + 0.5
  m._41 = 0.5f;
  m._42 = 0.5f;
  m._44 = 1.0f;
  const auto pixels = Run([&](Scene& s) { PositionScene(s, D3DTTFF_COUNT2, m); });
  ExpectProbes(pixels, QuadrantProbes());
}

TEST_F(GLLightTest, ProjectedTransformDividesByTheLastCoordinate) {
  // (0.5 x + 0.5 z, -0.5 y + 0.5 z, z) / z: a projector at the eye.
  D3DMATRIX m{};
  m._11 = 0.5f;
  m._31 = 0.5f;
  m._22 = -0.5f;
  m._32 = 0.5f;
  m._33 = 1.0f;
  const auto pixels = Run([&](Scene& s) { PositionScene(s, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, m); });
  ExpectProbes(pixels, QuadrantProbes());
}

TEST_F(GLLightTest, ClipPlaneCutsInWorldSpace) {
  const auto pixels = Run([](Scene& s) {
    s.SetPerspective();
    D3DMATRIX view{};
    view._11 = view._22 = view._33 = view._44 = 1.0f;
    view._41 = 1.0f;  // the world moves 1 to the right in view space
    HX_DEV(s, SetTransform, D3DTS_VIEW, &view);
    const float plane[4] = {1, 0, 0, 0};  // keeps world x >= 0
    HX_DEV(s, SetClipPlane, 0, plane);
    HX_DEV(s, SetRenderState, D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    HX_DEV(s, SetRenderState, D3DRS_LIGHTING, 0);
    s.UseDiffuse();
    s.ViewQuad(5.0f, 0xFFFFFFFF);
  });
  // World x = 0 lies at view x = 1, screen column 32 + 6.4.
  ExpectProbes(pixels, {{34, 32, 0xFF000000, 0}, {44, 32, 0xFFFFFFFF, 0}});
}

struct BlendVertex {
  float x, y, z, weight;
  D3DCOLOR diffuse;
};

// A quad from x = -1 to 1 at depth 5 whose vertices weigh world matrices 0 and 1 half and half;
// matrix 1 moves by 2 along x.
void BlendScene(Scene& s, DWORD vertexBlend) {
  s.SetPerspective();
  HX_DEV(s, SetRenderState, D3DRS_LIGHTING, 0);
  HX_DEV(s, SetRenderState, D3DRS_VERTEXBLEND, vertexBlend);
  D3DMATRIX moved{};
  moved._11 = moved._22 = moved._33 = moved._44 = 1.0f;
  moved._41 = 2.0f;
  HX_DEV(s, SetTransform, D3DTS_WORLDMATRIX(1), &moved);
  s.UseDiffuse();
  const BlendVertex quad[4] = {{-1, 1, 5, 0.5f, 0xFFFFFFFF}, {1, 1, 5, 0.5f, 0xFFFFFFFF},
                               {-1, -1, 5, 0.5f, 0xFFFFFFFF}, {1, -1, 5, 0.5f, 0xFFFFFFFF}};
  HX_DEV(s, SetFVF, D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
  HX_DEV(s, DrawPrimitiveUP, D3DPT_TRIANGLESTRIP, 2, quad, sizeof(BlendVertex));
}

TEST_F(GLLightTest, VertexBlendWeighsTheWorldMatrices) {
  // Halfway: x from 0 to 2, screen columns 32 to 44.8.
  const auto pixels = Run([](Scene& s) { BlendScene(s, D3DVBF_1WEIGHTS); });
  ExpectProbes(pixels, {{30, 32, 0xFF000000, 0}, {38, 32, 0xFFFFFFFF, 0}, {47, 32, 0xFF000000, 0}});
}

TEST_F(GLLightTest, VertexBlendOffUsesWorldMatrixZeroOnly) {
  const auto pixels = Run([](Scene& s) { BlendScene(s, D3DVBF_DISABLE); });
  ExpectProbes(pixels, {{30, 32, 0xFFFFFFFF, 0}, {42, 32, 0xFF000000, 0}});
}

// ---- Cube-map faces ---------------------------------------------------------------------------------

struct CubeVertex {
  float x, y, z, rhw;
  float u, v, w;
};
constexpr DWORD kCubeFvf = D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

D3DCOLOR QuadrantColour(int face, int quadrant) {
  return 0xFF000000u | static_cast<DWORD>(40 * face + 20) << 16 | static_cast<DWORD>(60 * quadrant + 10) << 8 | 0x55;
}

// Direct3D's face orientation: for each face, the major axis sign and how (u, v) follow the
// direction (sc, tc over |major|, then u = (sc + 1) / 2, v = (tc + 1) / 2).
void FaceCoordinates(int face, const float d[3], float* sc, float* tc) {
  switch (face) {
    case D3DCUBEMAP_FACE_POSITIVE_X: *sc = -d[2], *tc = -d[1]; break;
    case D3DCUBEMAP_FACE_NEGATIVE_X: *sc = d[2], *tc = -d[1]; break;
    case D3DCUBEMAP_FACE_POSITIVE_Y: *sc = d[0], *tc = d[2]; break;
    case D3DCUBEMAP_FACE_NEGATIVE_Y: *sc = d[0], *tc = -d[2]; break;
    case D3DCUBEMAP_FACE_POSITIVE_Z: *sc = d[0], *tc = -d[1]; break;
    default: *sc = -d[0], *tc = -d[1]; break;
  }
}

TEST_F(GLLightTest, CubeFacesFollowDirect3DOrientation) {
  D3DCOLOR faces[6][4];
  for (int f = 0; f < 6; ++f) {
    for (int q = 0; q < 4; ++q) faces[f][q] = QuadrantColour(f, q);
  }
  std::vector<Probe> probes;
  const auto pixels = Run([&](Scene& s) {
    HX_DEV(s, SetTexture, 0, s.MakeCube(8, faces));
    HX_DEV(s, SetSamplerState, 0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    HX_DEV(s, SetSamplerState, 0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    HX_DEV(s, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    HX_DEV(s, SetFVF, kCubeFvf);
    probes.clear();
    for (int face = 0; face < 6; ++face) {
      for (int quadrant = 0; quadrant < 4; ++quadrant) {
        // A direction into `face` at +-0.5 off its axis in both other directions.
        const int axis = face / 2;
        const float sign = face % 2 ? -1.0f : 1.0f;
        float best[3] = {};
        bool found = false;
        for (int a = 0; a < 4 && !found; ++a) {
          float d[3];
          const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
          d[axis] = sign;
          d[o1] = a & 1 ? 0.5f : -0.5f;
          d[o2] = a & 2 ? 0.5f : -0.5f;
          float sc, tc;
          FaceCoordinates(face, d, &sc, &tc);
          if ((sc > 0) == ((quadrant & 1) != 0) && (tc > 0) == ((quadrant & 2) != 0)) {
            std::copy(d, d + 3, best);
            found = true;
          }
        }
        const float x = static_cast<float>(face * 10), y = static_cast<float>(quadrant * 16);
        const CubeVertex quad[4] = {{x, y, 0.5f, 1, best[0], best[1], best[2]},
                                    {x + 10, y, 0.5f, 1, best[0], best[1], best[2]},
                                    {x, y + 16, 0.5f, 1, best[0], best[1], best[2]},
                                    {x + 10, y + 16, 0.5f, 1, best[0], best[1], best[2]}};
        HX_DEV(s, DrawPrimitiveUP, D3DPT_TRIANGLESTRIP, 2, quad, sizeof(CubeVertex));
        probes.push_back({face * 10 + 5, quadrant * 16 + 8, QuadrantColour(face, quadrant), 0});
      }
    }
  });
  ExpectProbes(pixels, probes);
}

}  // namespace
}  // namespace platform::gfx::test
