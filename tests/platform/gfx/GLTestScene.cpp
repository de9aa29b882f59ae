// The small-scene harness.
#include "tests/platform/gfx/GLTestScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::gfx::test {

// Builds textures, draws simple quads and reads the back buffer for the device tests, logging the
// outcome of nearly all its device and object calls as text. Textures made here are handed to the
// scene, which holds them until this destructor releases them, so a test must not release them
// itself. The usual course is to set states, draw with Rect or ViewQuad, then call ReadBack.
// Failures do not throw: they show in the log, as a null texture or as an empty picture.
Scene::~Scene() {
  for (RefCounted* object : m_owned) object->Release();
}

// Passing `hr` through lets the logging macros stand inside conditions. A success is logged as
// "SetFVF=00000000"; a name too long for the buffer is cut, which also loses the result.
HRESULT Scene::Log(const char* name, HRESULT hr) {
  char text[96];
  std::snprintf(text, sizeof(text), "%s=%08X", name, static_cast<unsigned>(hr));
  log.emplace_back(text);
  return hr;
}

Texture* Scene::MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& pixels) {
  std::vector<uint8_t> bytes(pixels.size() * 4);
  // On a little-endian machine a D3DCOLOR lies in memory as B, G, R, A, which is the A8R8G8B8
  // layout, so no conversion is needed.
  std::memcpy(bytes.data(), pixels.data(), bytes.size());
  return MakeRawTexture(width, height, D3DFMT_A8R8G8B8, bytes);
}

Texture* Scene::MakeRawTexture(UINT width, UINT height, D3DFORMAT format, const std::vector<uint8_t>& bytes) {
  Texture* texture = nullptr;
  if (HX_DEV(*this, CreateTexture, width, height, 1, 0, format, D3DPOOL_MANAGED, &texture) != D3D_OK) return nullptr;
  // Ownership passes before the lock, so a texture that fails to lock is still released. It is
  // returned unfilled.
  Own(texture);
  D3DLOCKED_RECT locked{};
  if (HX_OBJ(*this, texture, LockRect, 0, &locked, nullptr, 0) != D3D_OK) return texture;
  const UINT pitch = FormatPitch(format, width);
  for (UINT row = 0; row < FormatRows(format, height); ++row) {
    // Source rows are tightly packed while the locked rows may be padded, so the two sides advance
    // by different pitches. `bytes` must hold `pitch` bytes for every row.
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, bytes.data() + row * pitch, pitch);
  }
  HX_OBJ(*this, texture, UnlockRect, 0);
  return texture;
}

CubeTexture* Scene::MakeCube(UINT edge, const D3DCOLOR (*faces)[4]) {
  CubeTexture* cube = nullptr;
  if (HX_DEV(*this, CreateCubeTexture, edge, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube) != D3D_OK) return nullptr;
  Own(cube);
  for (DWORD face = 0; face < 6; ++face) {
    D3DLOCKED_RECT locked{};
    // A face that cannot be locked is skipped, and the others are still filled.
    if (HX_OBJ(*this, cube, LockRect, face, 0, &locked, nullptr, 0) != D3D_OK) continue;
    for (UINT y = 0; y < edge; ++y) {
      auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
      // The lower half adds 2 and the right half adds 1: with edge 8, x = 5 and y = 2 give index
      // 1, the top right colour.
      for (UINT x = 0; x < edge; ++x) row[x] = faces[face][(y >= edge / 2 ? 2 : 0) + (x >= edge / 2 ? 1 : 0)];
    }
    HX_OBJ(*this, cube, UnlockRect, face, 0);
  }
  return cube;
}

void Scene::Rect(float x1, float y1, float x2, float y2, D3DCOLOR diffuse, D3DCOLOR specular, float z) {
  // Corners run in strip order, top pair before bottom pair, so two triangles cover the rectangle.
  // With rhw = 1 the positions are plain screen pixels.
  const TLVertex quad[4] = {{x1, y1, z, 1.0f, diffuse, specular, 0.0f, 0.0f},
                            {x2, y1, z, 1.0f, diffuse, specular, 1.0f, 0.0f},
                            {x1, y2, z, 1.0f, diffuse, specular, 0.0f, 1.0f},
                            {x2, y2, z, 1.0f, diffuse, specular, 1.0f, 1.0f}};
  HX_DEV(*this, SetFVF, kTLFvf);
  HX_DEV(*this, DrawPrimitiveUP, D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TLVertex));
}

void Scene::SetPerspective() {
  // Left-handed perspective, 90 degrees, aspect 1, near 1, far 100.
  D3DMATRIX proj{};
  const float zf = 100.0f, zn = 1.0f;
  proj._11 = 1.0f;
  proj._22 = 1.0f;
  // Depth maps near to 0 and far to 1: at z = 5 it is (5.0505 - 1.0101) / 5 = 0.808.
  proj._33 = zf / (zf - zn);
  // Copies view z into w, which produces the perspective divide.
  proj._34 = 1.0f;
  proj._43 = -zn * zf / (zf - zn);
  HX_DEV(*this, SetTransform, D3DTS_PROJECTION, &proj);
}

// Relies on SetPerspective having been called. There w equals z, so a corner at x = 5, z = 5 lands
// on 1, the edge of the screen, whatever the depth.
void Scene::ViewQuad(float z, D3DCOLOR diffuse, float nx, float ny, float nz) {
  // Corners at +-z so the quad fills the 90-degree view exactly.
  const LitVertex quad[4] = {{-z, z, z, nx, ny, nz, diffuse, 0, 0},
                             {z, z, z, nx, ny, nz, diffuse, 1, 0},
                             {-z, -z, z, nx, ny, nz, diffuse, 0, 1},
                             {z, -z, z, nx, ny, nz, diffuse, 1, 1}};
  HX_DEV(*this, SetFVF, kLitFvf);
  HX_DEV(*this, DrawPrimitiveUP, D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex));
}

void Scene::UseDiffuse() {
  HX_DEV(*this, SetTextureStageState, 0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  HX_DEV(*this, SetTextureStageState, 0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  HX_DEV(*this, SetTextureStageState, 0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  HX_DEV(*this, SetTextureStageState, 0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

// The back buffer is copied to a system-memory surface that can be locked. Any failure on the way
// gives an empty vector.
std::vector<D3DCOLOR> Scene::ReadBack() {
  std::vector<D3DCOLOR> pixels;
  Surface* back = nullptr;
  Surface* copy = nullptr;
  if (HX_DEV(*this, GetBackBuffer, 0, 0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK) return pixels;
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  // GetRenderTargetData needs a destination of the same size and format, hence the description of
  // the back buffer.
  if (HX_DEV(*this, CreateOffscreenPlainSurface, desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy) ==
          D3D_OK &&
      HX_DEV(*this, GetRenderTargetData, back, copy) == D3D_OK) {
    D3DLOCKED_RECT locked{};
    if (HX_OBJ(*this, copy, LockRect, &locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
      pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
      for (UINT y = 0; y < desc.Height; ++y) {
        for (UINT x = 0; x < desc.Width; ++x) {
          pixels[y * desc.Width + x] =
              UnpackColor(desc.Format, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4);
        }
      }
      HX_OBJ(*this, copy, UnlockRect);
    }
  }
  // `copy` stays null if its creation failed; `back` is valid from here on and holds a reference
  // from GetBackBuffer.
  if (copy) copy->Release();
  back->Release();
  return pixels;
}

int ColorDistance(D3DCOLOR a, D3DCOLOR b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The casts to int come before the subtraction, since an unsigned difference would wrap. Alpha
    // counts too: 0xFF804020 and 0xFF814022 are 2 apart.
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
  }
  return worst;
}

std::string ColorText(D3DCOLOR c) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(c));
  return text;
}

}  // namespace platform::gfx::test
