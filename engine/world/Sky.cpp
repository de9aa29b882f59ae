// Sky geometry, fog skirt, star fade and flash pulses.
#include "engine/world/Sky.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// Centre vertex 0 and `rings` rings of 8 vertices: triangles from the centre to ring 0, then
// quads between rings.
void FanAndRings(uint16_t* indices, int rings) {
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    indices[n++] = 0;
    indices[n++] = static_cast<uint16_t>(1 + i);
    indices[n++] = static_cast<uint16_t>(1 + (i + 1) % 8);
  }
  for (int r = 0; r + 1 < rings; ++r) {
    for (int i = 0; i < 8; ++i) {
      auto a = static_cast<uint16_t>(1 + r * 8 + i);
      auto b = static_cast<uint16_t>(1 + r * 8 + (i + 1) % 8);
      auto c = static_cast<uint16_t>(a + 8);
      auto d = static_cast<uint16_t>(b + 8);
      indices[n++] = a;
      indices[n++] = c;
      indices[n++] = b;
      indices[n++] = b;
      indices[n++] = c;
      indices[n++] = d;
    }
  }
}

void Ring(SkyVertex* out, float radius, float height, uint32_t colour) {
  for (int i = 0; i < 8; ++i) {
    float a = static_cast<float>(i) * kPi / 4.0f;
    out[i].x = std::sin(a) * radius;
    out[i].y = height;
    out[i].z = std::cos(a) * radius;
    out[i].colour = colour;
  }
}

}  // namespace

CBRG_Sky::CBRG_Sky() {
  BuildDome();
  BuildStars(1.0f);
  FanAndRings(m_SkirtIndices, 3);
  SetViewDistance(10000.0f);
}

void CBRG_Sky::BuildDome() {
  m_Dome[0].x = 0.0f;
  m_Dome[0].y = 13000.0f;
  m_Dome[0].z = 0.0f;
  const float rings[4][2] = {{10000.0f, 12000.0f}, {13000.0f, 5500.0f}, {13500.0f, 4000.0f}, {15500.0f, -2500.0f}};
  for (int r = 0; r < 4; ++r) Ring(m_Dome + 1 + 8 * r, rings[r][0], rings[r][1], 0xFFFFFFFFu);
  FanAndRings(m_DomeIndices, 4);
}

void CBRG_Sky::BuildStars(float tiling) {
  // Top face, then the four sides (no bottom): four corners each.
  const float h = 7000.0f;
  const float faces[5][4][3] = {
      {{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}},
      {{-h, h, h}, {h, h, h}, {h, -h, h}, {-h, -h, h}},
      {{h, h, h}, {h, h, -h}, {h, -h, -h}, {h, -h, h}},
      {{h, h, -h}, {-h, h, -h}, {-h, -h, -h}, {h, -h, -h}},
      {{-h, h, -h}, {-h, h, h}, {-h, -h, h}, {-h, -h, -h}},
  };
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int f = 0; f < 5; ++f) {
    for (int c = 0; c < 4; ++c) {
      SkyVertex& v = m_Stars[f * 4 + c];
      v.x = faces[f][c][0];
      v.y = faces[f][c][1];
      v.z = faces[f][c][2];
      v.u0 = v.u1 = uv[c][0] * tiling;
      v.v0 = v.v1 = uv[c][1] * tiling;
      v.colour = 0x00FFFFFFu;
    }
  }
}

platform::HRESULT CBRG_Sky::Load(const SceneSkyDesc&) {
  Release();
  m_WeatherLight = 1.0f;
  return platform::E_NOTIMPL;
}

void CBRG_Sky::Release() {
  for (SkyFlash& flash : m_Flashes) flash = SkyFlash{};
  m_Loaded = 0;
}

void CBRG_Sky::ReadSkySection(const char* iniPath, char names[4][256]) {
  static const char* const kKeys[4] = {"ring", "sunflare", "moonflare", "flash"};
  for (int i = 0; i < 4; ++i) platform::GetPrivateProfileStringA("sky", kKeys[i], "NONE", names[i], 256, iniPath);
}

void CBRG_Sky::SetViewDistance(float distance) {
  float r = distance < 10000.0f ? 10000.0f : distance;
  m_ViewDistance = r;
  m_Skirt[0] = SkyVertex{};
  m_Skirt[0].y = -11000.0f;
  m_Skirt[0].colour = 0xFFFF0000u;
  Ring(m_Skirt + 1, r, -7000.0f, 0xFFFF0000u);
  Ring(m_Skirt + 9, r + 1000.0f, -1000.0f, 0xFBFF0000u);
  Ring(m_Skirt + 17, r + 3000.0f, 0.0f, 0x00FF0000u);
}

void CBRG_Sky::StartFlash(int slot, const CBRG_Vector3& position, float time) {
  if (slot < 0 || slot >= kFlashSlots) return;
  SkyFlash& flash = m_Flashes[slot];
  flash.state = 1;
  flash.position = position;
  flash.brightness = 0.0f;
  flash.lastTime = time;
  flash.pulse = 0;
}

void CBRG_Sky::UpdateFlashes(float time) {
  for (SkyFlash& flash : m_Flashes) {
    switch (flash.state) {
      case 0:
        if (flash.pulse == 1) {
          flash.state = 1;
          flash.lastTime = time;
        } else {
          flash.pulse = 0;
          flash.lastTime = 0.0f;
        }
        flash.brightness = 0.0f;
        break;
      case 1:
        flash.brightness += (time - flash.lastTime) * 12.5f;
        if (flash.brightness <= 0.0f) flash.brightness = 0.0f;
        if (flash.brightness > 1.0f) {
          flash.brightness = 1.0f;
          flash.state = 2;
        }
        break;
      case 2:
        flash.brightness -= (time - flash.lastTime) * static_cast<float>(2 - flash.pulse) * 2.0f;
        if (flash.brightness > 1.0f) flash.brightness = 1.0f;
        if (flash.brightness <= 0.0f) {
          flash.pulse += 1;
          flash.state = 0;
          flash.brightness = 0.0f;
        }
        break;
      default: break;
    }
    flash.lastTime = time;
  }
}

float CBRG_Sky::StarVisibility(float secondsOfDay) {
  float t = std::fmod(secondsOfDay, 86400.0f);
  if (t >= 75600.0f || t <= 16200.0f) return 1.0f;
  if (t > 68400.0f && t < 75600.0f) return (t - 68400.0f) / 7200.0f;
  if (t > 16200.0f && t < 23400.0f) return (23400.0f - t) / 7200.0f;
  return 0.0f;
}
