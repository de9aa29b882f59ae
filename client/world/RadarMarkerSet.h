// The radar and the map window: a background quad showing the visible window of the scene's map,
// one small screen quad per entity marker and the own avatar turned to the own heading. Markers
// expire 5 s after their last update. The map is turned by a quarter (screen x follows the map's
// v, screen y follows 1 - u), the only turn the game uses. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "client/data/PoolHash.h"
#include "client/frontend/ScreenQuad.h"
#include "foundation/Matrix.h"
#include "renderer/RendererTypes.h"

class CBRG_Renderer;
class CBRG_UserShader;
struct TextureRecord;

// One marker, the avatar or the background: a pre-transformed quad with its texture and shader.
struct RadarMarker {
  uint32_t flags;
  float x, y, z;
  uint32_t lastUpdate;  // tick
  CHXO_ScreenQuad::Vertex vertices[4];
  uint16_t indices[6];
  RenderItem item;
  TextureRecord* texture;
  CBRG_UserShader* shader;
};

class CHXO_RadarMarkerSet {
 public:
  static constexpr uint32_t kBlink = 0x80;
  static constexpr uint32_t kEntity = 0x01;
  static constexpr uint32_t kGreen = 0x20;
  static constexpr uint32_t kDark = 0x40;
  static constexpr uint32_t kMovingObject = 0x08;
  static constexpr uint32_t kMovingCharacter = 0x10;
  static constexpr uint32_t kReplaceFlags = 0x40000000u;
  static constexpr uint32_t kAddFlags = 0x80000000u;
  static constexpr uint32_t kExpiryMs = 5000;
  static constexpr uint32_t kMostRemovedPerDraw = 5;
  static constexpr uint32_t kBuckets = 64;
  static constexpr float kAlphaHeight = 2500.0f;
  static constexpr uint16_t kUserValue = 7;
  // Draw flags.
  static constexpr uint32_t kNoBackground = 1, kOnlyBlinking = 2, kNoAvatar = 4;

  CHXO_RadarMarkerSet();
  virtual ~CHXO_RadarMarkerSet();
  CHXO_RadarMarkerSet(const CHXO_RadarMarkerSet&) = delete;
  CHXO_RadarMarkerSet& operator=(const CHXO_RadarMarkerSet&) = delete;

  void SetRenderer(CBRG_Renderer* renderer) { m_pRenderer = renderer; }
  void SetTextureNames(const char* avatar, const char* marker);
  void SetAlpha(float alpha);
  // Where the set's refusals go (the engine log); may be empty.
  void SetLog(std::function<void(const char*)> log) { m_Log = std::move(log); }

  // Loads the background and the avatar over a map description of twelve floats, the corners
  // (x, 0, z) of the map's world extent. 0, with the set not loaded, when the background does
  // not load or the extent is empty or not finite.
  int Init(const char* background, const float description[12], const char* shader);
  void SetViewMatrix(const CBRG_Matrix& matrix);
  void SetCenter(float x, float y, float z);
  void SetScale(float scale, int32_t clamp);
  // 1 when the id has a marker afterwards.
  int SetMarker(uint32_t id, const float position[3], uint32_t flags);
  void RemoveMarker(uint32_t id);
  void Clear();
  void Draw(uint32_t flags);
  void GetQuadCorners(int32_t x, int32_t y, int32_t width, int32_t height);
  CBRG_Vector3 ScreenToMap(float px, float py) const;

  int IsLoaded() const { return m_bLoaded; }
  float Scale() const { return m_fScale; }
  uint32_t MarkerCount() const { return m_Markers.Count(); }
  const RadarMarker* FindMarker(uint32_t id) const { return m_Markers.Find(id); }
  const RadarMarker& Avatar() const { return m_Avatar; }
  const RadarMarker& Background() const { return m_Background; }
  // The visible window of the map: u min, u max, v min, v max.
  void Window(float out[4]) const;
  // Screen pixel of a world point.
  void WorldToPixel(float x, float z, float* px, float* py) const;

 private:
  static void InitQuad(RadarMarker& quad);
  void ReleaseQuad(RadarMarker& quad);
  bool LoadQuad(RadarMarker& quad, const char* texture);
  void UpdateWindow();
  void PlaceAll();
  void PlaceMarker(RadarMarker& marker) const;
  void PlaceAvatar();
  void PlaceBackground();
  float MarkerSide() const;
  uint32_t MarkerColour(const RadarMarker& marker) const;
  bool InWindow(float x, float z) const;
  void MapPoint(float x, float z, float* u, float* v) const;

  CHXO_PoolHash<RadarMarker> m_Markers;
  RadarMarker m_Avatar{};
  RadarMarker m_Background{};
  float m_fMinX = 0, m_fMaxX = 1, m_fMinZ = 0, m_fMaxZ = 1;
  float m_fUMin = 0, m_fUMax = 1, m_fVMin = 0, m_fVMax = 1;
  char m_szShader[256] = "AlphaXZ.USH";
  int32_t m_nLeft = 0, m_nTop = 0, m_nRight = 0, m_nBottom = 0;
  CBRG_Matrix m_Centre;
  float m_fCentreX = 0, m_fCentreY = 0, m_fCentreZ = 0;
  float m_fScale = 0.125f;
  char m_szMarkerTexture[256] = "radarblp.dds";
  char m_szAvatarTexture[256] = "radarblp.dds";
  float m_fAlpha = 1.0f;
  CBRG_Renderer* m_pRenderer = nullptr;
  int32_t m_bLoaded = 0;
  std::function<void(const char*)> m_Log;
};
