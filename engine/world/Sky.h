// The sky around the camera: the sky model in two textured layers, a dome of coloured rings,
// a star box, a fog skirt, the sun and the animated moon with their flares, lightning flashes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "engine/world/VFXFrameSheet.h"
#include "platform/sys/Sys.h"
#include "renderer/GeometryBuffer.h"

class CBRG_Model;
class CBRG_Renderer;
class CBRG_UserShader;
struct SceneSkyDesc;
struct TextureRecord;

// What the scene hands to each update.
struct SkyParams {
  int32_t sunShown = 0;
  int32_t moonShown = 0;
  float sunAngle = 0.0f;
  float moonAngle = 0.0f;
  uint32_t zenith = 0xFFFFFFFFu;
  uint32_t ring1 = 0xFFFFFFFFu;
  uint32_t ring2 = 0xFFFFFFFFu;
  uint32_t ring3 = 0xFFFFFFFFu;
  uint32_t fog = 0xFFFFFFFFu;
  uint32_t weather = 0xFFFFFFFFu;
  float timeOfDay = 0.0f;
  float time = 0.0f;
};

// 44-byte sky vertex: position, normal, ARGB colour, two coordinate pairs.
struct SkyVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float nx = 0.0f, ny = 1.0f, nz = 0.0f;
  uint32_t colour = 0xFFFFFFFFu;
  float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

struct SkyFlash {
  int32_t state = 0;  // 0 idle, 1 rising, 2 falling
  CBRG_Vector3 position{};
  float brightness = 0.0f;
  float lastTime = 0.0f;
  int32_t pulse = 0;
};

class CBRG_Sky {
 public:
  static constexpr int kDomeVertices = 33;
  static constexpr int kDomeIndices = 168;
  static constexpr int kStarVertices = 20;
  static constexpr int kSkirtVertices = 25;
  static constexpr int kSkirtIndices = 120;
  static constexpr int kFlashSlots = 3;

  CBRG_Sky();
  ~CBRG_Sky();
  CBRG_Sky(const CBRG_Sky&) = delete;
  CBRG_Sky& operator=(const CBRG_Sky&) = delete;

  // The renderer the sky loads and draws with, and the folder holding "Weather.ini" (empty:
  // the working folder).
  void SetRenderer(CBRG_Renderer* renderer) { m_pRenderer = renderer; }
  void SetWorkFolder(const char* folder) { m_WorkFolder = folder != nullptr ? folder : ""; }
  // Model, textures, moon frames, [sky] textures and shaders. E_FAIL, the sky unloaded, when
  // sky texture 0, the stars, the moon, the sun or a named [sky] texture is missing.
  platform::HRESULT Load(const SceneSkyDesc& desc);
  // Clears the flash slots and releases every texture, shader, the model and the moon.
  void Release();
  // Per frame, only while loaded: colours, star fade, sun and moon fades and matrices, flashes.
  void Update(const SkyParams& params);
  // Per frame, only while loaded.
  void Render(const CBRG_Vector3& camera, int32_t reflectionPass);
  void RenderFog(const CBRG_Vector3& camera);
  void RenderSunFlare(const CBRG_Vector3& camera, float t);
  // The [sky] texture names of an INI file: "ring", "sunflare", "moonflare", "flash", each
  // "NONE" when absent, cut to 255 characters.
  static void ReadSkySection(const char* iniPath, char names[4][256]);
  // Rebuilds the fog skirt for max(distance, 10000).
  void SetViewDistance(float distance);
  float ViewDistance() const { return m_ViewDistance; }
  void StartFlash(int slot, const CBRG_Vector3& position, float time);
  // One step of the three flash slots at engine time `time`.
  void UpdateFlashes(float time);
  // 1 from 21:00 to 04:30, 0 from 06:30 to 19:00, linear between.
  static float StarVisibility(float secondsOfDay);

  const SkyVertex* Dome() const { return m_Dome; }
  const uint16_t* DomeIndices() const { return m_DomeIndices; }
  const SkyVertex* Stars() const { return m_Stars; }
  const SkyVertex* Skirt() const { return m_Skirt; }
  const uint16_t* SkirtIndices() const { return m_SkirtIndices; }
  const SkyFlash& Flash(int slot) const { return m_Flashes[slot]; }
  int32_t Loaded() const { return m_Loaded; }
  float StarAlpha() const { return m_StarVisibility; }
  float SunVisibility() const { return m_SunVisibility; }
  float MoonVisibility() const { return m_MoonVisibility; }
  const CBRG_Matrix& SunMatrix() const { return m_SunMatrix; }
  const CBRG_Matrix& MoonMatrix() const { return m_MoonMatrix; }
  CBRG_Model* Model() const { return m_pModel.get(); }
  // Draw descriptions of the quads: sun, moon, sun flare, moon flare, flash, ring 0, ring 1.
  enum Quad { kSun, kMoon, kSunFlare, kMoonFlare, kFlashQuad, kRing0, kRing1, kQuadCount };
  const RenderItem& QuadItem(int quad) const { return m_QuadItems[quad]; }
  const RenderItem& DomeItem() const { return m_DomeItem; }
  const RenderItem& StarItem() const { return m_StarItem; }
  const RenderItem& SkirtItem() const { return m_SkirtItem; }

  uint32_t m_Lod = 0;    // sky detail 0 to 2 (2 lowest); the engine's sky level of detail
  uint32_t m_Phase = 2;  // 0 to 14, written by the day clock
  float m_WeatherLight = 1.0f;
  int32_t m_WeatherActive = 0;  // written by the weather
  uint32_t m_WeatherColour = 0xFFE0E0E0u;

 private:
  void BuildDome();
  void BuildStars(float tiling);
  void BuildQuads();
  // Appends the matrix (when there is room) and submits the item.
  void Draw(const CBRG_Matrix& world, const RenderItem& item);
  platform::HRESULT LoadTextures(const SceneSkyDesc& desc);
  void FillItems(const SceneSkyDesc& desc);

  enum Shader { kStar, kSky, kSky1, kFog, kSkyDome, kFlare, kMoonFlareShader, kSunShader, kFlash, kShaderCount };
  enum Texture { kSky0Tex, kSky1Tex, kStarTex, kSunTex, kRingTex, kSunFlareTex, kMoonFlareTex, kFlashTex, kTextureCount };

  CBRG_Renderer* m_pRenderer = nullptr;
  std::string m_WorkFolder;
  std::unique_ptr<CBRG_Model> m_pModel;
  CBRG_GeometryBuffer m_Layers[2];
  CBRG_VFXFrameSheet m_Moon;
  TextureRecord* m_pTextures[kTextureCount] = {};
  CBRG_UserShader* m_pShaders[kShaderCount] = {};
  SkyVertex m_Quads[kQuadCount][4];
  uint16_t m_QuadIndices[6] = {0, 1, 2, 0, 2, 3};
  RenderItem m_QuadItems[kQuadCount];
  RenderItem m_DomeItem;
  RenderItem m_StarItem;
  RenderItem m_SkirtItem;
  uint16_t m_StarIndices[30] = {};
  CBRG_Matrix m_SunMatrix;
  CBRG_Matrix m_MoonMatrix;
  float m_StarVisibility = 0.0f;
  float m_SunVisibility = 0.0f;
  float m_MoonVisibility = 0.0f;
  float m_LastUpdate = 0.0f;

  SkyVertex m_Dome[kDomeVertices];
  uint16_t m_DomeIndices[kDomeIndices] = {};
  SkyVertex m_Stars[kStarVertices];
  SkyVertex m_Skirt[kSkirtVertices];
  uint16_t m_SkirtIndices[kSkirtIndices] = {};
  SkyFlash m_Flashes[kFlashSlots];
  float m_ViewDistance = 0.0f;
  int32_t m_Loaded = 0;
};
