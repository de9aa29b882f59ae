// Small-scene harness shared by the GL device tests: drives any graphics device, logs each call
// with its result (so one scene can be compared across devices), and reads the picture back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/Gfx.h"

namespace platform::gfx::test {

// A call on the device or on an object, logged as "Name=result".
#define HX_DEV(scene, method, ...) (scene).Log(#method, (scene).dev->method(__VA_ARGS__))
#define HX_OBJ(scene, object, method, ...) (scene).Log(#method, (object)->method(__VA_ARGS__))

constexpr UINT kSize = 64;  // back buffer edge

// Pre-transformed vertex: screen position, colours, one 2D coordinate set.
struct TLVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse, specular;
  float u, v;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Untransformed vertex with a normal and one 2D coordinate set.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse;
  float u, v;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class Scene {
 public:
  explicit Scene(Device* device) : dev(device) {}
  ~Scene();
  HRESULT Log(const char* name, HRESULT hr);

  // A managed texture filled with `pixels` (A8R8G8B8, rows from the top); owned by the scene.
  Texture* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& pixels);
  // A managed texture of `format` with `bytes` copied into level 0 (pitch from the format).
  Texture* MakeRawTexture(UINT width, UINT height, D3DFORMAT format, const std::vector<uint8_t>& bytes);
  // A managed cube texture, one colour per quadrant of each face: quadrant colours in the order
  // top-left, top-right, bottom-left, bottom-right.
  CubeTexture* MakeCube(UINT edge, const D3DCOLOR (*faces)[4]);
  void Own(RefCounted* object) { m_owned.push_back(object); }

  // A pre-transformed rectangle [x1, x2) x [y1, y2) with coordinates 0..1 across it.
  void Rect(float x1, float y1, float x2, float y2, D3DCOLOR diffuse, D3DCOLOR specular = 0, float z = 0.5f);
  // A quad in the plane z = `z` of view space (identity world and view), x and y in -1..1,
  // facing the viewer, drawn with a perspective projection of 90 degrees.
  void ViewQuad(float z, D3DCOLOR diffuse, float nx = 0.0f, float ny = 0.0f, float nz = -1.0f);
  void SetPerspective();
  // Stage 0 passes the diffuse colour and alpha through.
  void UseDiffuse();

  // The back buffer as 0xAARRGGBB values, top row first.
  std::vector<D3DCOLOR> ReadBack();

  Device* dev;
  std::vector<std::string> log;

 private:
  std::vector<RefCounted*> m_owned;
};

// Distance of the largest channel difference between two colours.
int ColorDistance(D3DCOLOR a, D3DCOLOR b);
std::string ColorText(D3DCOLOR c);

}  // namespace platform::gfx::test
