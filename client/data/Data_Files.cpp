// Client data files in INI form: UI definition, scene map, map data and landmarks, character
// window, loading screen, clan logos, character creation and the bug-report settings.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "client/data/Data.h"
#include "foundation/Matrix.h"
#include "foundation/Vector3.h"
#include "platform/sys/Sys.h"

namespace {

// Upper bound on both the zones walked and the scenes accepted by LoadSceneMap, so a damaged count
// in the file can neither run the loops for long nor ask for a huge array.
constexpr uint64_t kMaxScenes = 65536;
// The position in this list is the language number: LoadUIDefinition fills menuTex[n] and
// gameTex[n] from section n, and the texture list getters index them with m_Config.language.
// Reordering the names would give players another language's textures.
const char* const kLanguageSections[4] = {"Eng", "TradCh", "SimpCh", "Malay"};

// A data file read once for all its keys.
class Ini {
 public:
  explicit Ini(const std::string& path) : m_File(path.c_str()) {}
  int32_t Int(const std::string& section, const std::string& key, int32_t def) const {
    return static_cast<int32_t>(m_File.GetInt(section.c_str(), key.c_str(), def));
  }
  // Goes through Int, so a value carries no fraction and the default has to be a whole number too.
  float Float(const std::string& section, const std::string& key, int32_t def) const {
    return static_cast<float>(Int(section, key, def));
  }
  // Into a field of `size` characters; `limit` caps the characters read (buffer limit).
  void Text(const std::string& section, const std::string& key, const char* def, char* out, size_t size,
            size_t limit = 256) const {
    m_File.GetString(section.c_str(), key.c_str(), def, out, static_cast<platform::DWORD>(std::min(size, limit)));
  }

 private:
  platform::ProfileFile m_File;
};

// Builds numbered section and key names: Key("Zone", 3) gives "Zone3". Numbering in the files
// starts at 1 while the arrays start at 0, hence the n - 1 wherever a numbered entry is stored.
std::string Key(const char* base, int n) { return base + std::to_string(n); }

}  // namespace

// ---- UI definition ----------------------------------------------------------------------------

void CHXO_Data::LoadUIDefinition() {
  const Ini ini(WorkingFile("HXOUIDef.dat"));
  GameConfig& c = m_Config;
  // How far a moved window may pass the screen's edges; no further than the widest screen.
  static constexpr const char* kOffsetKeys[2] = {"WindowWidthOffset", "WindowHeightOffset"};
  static constexpr int32_t kMostOffset = 1024;
  for (int i = 0; i < 2; ++i) {
    const int32_t offset = ini.Int("Main", kOffsetKeys[i], 0);
    // An offset out of range falls back to 0 and is not clamped to the nearest bound: 1024 is
    // kept, 1025 and -1 both become 0. The comparison after it notices the replacement and logs
    // the value that was read.
    c.windowOffset[i] = offset >= 0 && offset <= kMostOffset ? offset : 0;
    if (c.windowOffset[i] != offset)
      platform::OutputDebugStringA(
          platform::Format("CHXO_Data::LoadUIDefinition() - %s=%d outside 0 to %d, 0 taken\n", kOffsetKeys[i], offset,
                           kMostOffset)
              .c_str());
  }
  // Index 0 holds the 800 layout and index 1 the 1024 one. The texture lists below use the same
  // order, and the getters rely on it when they turn `wide` into an index.
  ini.Text("Main", "UIMenu_800", "uimenu800.prj", c.uiMenu[0], sizeof(c.uiMenu[0]));
  ini.Text("Main", "UIMenu_1024", "uimenu1024.prj", c.uiMenu[1], sizeof(c.uiMenu[1]));
  ini.Text("Main", "UIGame_800", "uigame800.prj", c.uiGame[0], sizeof(c.uiGame[0]));
  ini.Text("Main", "UIGame_1024", "uigame1024.prj", c.uiGame[1], sizeof(c.uiGame[1]));
  // All four languages share the same default file names, so a language whose section or key is
  // absent still ends up with a name in each slot.
  for (int lang = 0; lang < 4; ++lang) {
    const char* s = kLanguageSections[lang];
    ini.Text(s, "MenuTex_800", "uimenutex_EN800.dat", c.menuTex[lang][0], sizeof(c.menuTex[lang][0]));
    ini.Text(s, "MenuTex_1024", "uimenutex_EN1024.dat", c.menuTex[lang][1], sizeof(c.menuTex[lang][1]));
    ini.Text(s, "GameTex_800", "uigametex_EN800.dat", c.gameTex[lang][0], sizeof(c.gameTex[lang][0]));
    ini.Text(s, "GameTex_1024", "uigametex_EN1024.dat", c.gameTex[lang][1], sizeof(c.gameTex[lang][1]));
  }
}

const char* CHXO_Data::MenuTextureList(bool wide) const {
  // A language number outside the table falls back to entry 0, the "Eng" section, which keeps the
  // index in bounds. The returned pointer refers to the config's own buffer, so a later
  // LoadUIDefinition changes the text behind it.
  const uint32_t lang = m_Config.language < 4 ? m_Config.language : 0;
  return m_Config.menuTex[lang][wide ? 1 : 0];
}

const char* CHXO_Data::GameTextureList(bool wide) const {
  const uint32_t lang = m_Config.language < 4 ? m_Config.language : 0;
  return m_Config.gameTex[lang][wide ? 1 : 0];
}

// ---- Scene map --------------------------------------------------------------------------------

void CHXO_Data::LoadSceneMap() {
  // The old table goes first, so each early return below leaves an empty scene list and a count of
  // 0, with nothing stale from an earlier load.
  m_pScenes.reset();
  m_nSceneCount = 0;
  m_nMapCount = 0;
  const Ini ini(WorkingFile("HXOSceneMap.ini"));
  const int32_t mapCount = ini.Int("Map", "MapCount", 0);
  if (mapCount < 1) return;
  // Stored before the zones are looked at: the map count stays set even if the scene table is then
  // refused or cannot be allocated.
  m_nMapCount = static_cast<uint32_t>(mapCount);
  // No map has more zones than scenes; the cap keeps a huge count from walking for ever.
  const int32_t zoneCount = std::min<int32_t>(ini.Int("Header", "ZoneCount", 0), static_cast<int32_t>(kMaxScenes));
  if (zoneCount < 1) return;
  // Sums in 64 bits; a negative count adds nothing, and an absurd total is refused.
  uint64_t total = 0;
  // First of two passes: it only adds up the declared counts to size the array. The walk ends as
  // soon as the sum passes the cap, so the total is never more than one 32-bit count above 65536.
  for (int32_t z = 1; z <= zoneCount && total <= kMaxScenes; ++z) {
    total += static_cast<uint64_t>(std::max(ini.Int(Key("Zone", z), "SceneCount", 0), 0));
  }
  if (total < 1 || total > kMaxScenes) return;
  // The trailing parentheses value-initialise the records, which matters because slots may stay
  // unfilled. Running out of memory yields null here and leaves the scene list empty.
  std::unique_ptr<SceneRecord[]> scenes(new (std::nothrow) SceneRecord[total]());
  if (!scenes) return;
  uint32_t filled = 0;
  for (int32_t z = 1; z <= zoneCount; ++z) {
    const std::string zone = Key("Zone", z);
    const int32_t count = ini.Int(zone, "SceneCount", 0);
    // Second pass, filling the records in zone order. The test against `total` keeps the writes
    // inside the array whatever the counts say.
    for (int32_t n = 1; n <= count && filled < total; ++n) {
      char text[256];
      ini.Text(zone, Key("Scene", n), "null", text, sizeof(text), 255);
      // Missing numbers are skipped without leaving a hole. With SceneCount=3 and no Scene2,
      // Scene1 and Scene3 go to records 0 and 1, and record 2 keeps its initial values.
      if (std::strcmp(text, "null") == 0) continue;
      SceneRecord& scene = scenes[filled++];
      // The entry has the form "id,name". For "12,Harbour" strtoul stops at the comma and gives
      // 12, and the name is what follows the first comma. Without a comma the name is empty;
      // without leading digits the id is 0.
      scene.sceneId = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
      const char* comma = std::strchr(text, ',');
      platform::StrCopy(scene.name, sizeof(scene.name), comma ? comma + 1 : "");
      scene.zone = static_cast<uint32_t>(z);
      scene.musicId = static_cast<uint32_t>(ini.Int(zone, Key("Music", n), 0));
    }
  }
  m_pScenes = std::move(scenes);
  // This is the declared total, not `filled`, so a walk over the table can meet unfilled records
  // at its end.
  m_nSceneCount = static_cast<uint32_t>(total);
}

// ---- Map data and landmarks -------------------------------------------------------------------

void CHXO_Data::LoadMapData() {
  // The path is kept in a member because LoadLandmarks opens the same file again for each scene it
  // is asked about.
  platform::StrCopy(m_szMapDataPath, sizeof(m_szMapDataPath), WorkingFile("HXOMapData.dat").c_str());
  const Ini ini(m_szMapDataPath);
  ini.Text("Main", "AvatarNodeTexture", "radarblp.dds", m_szAvatarNodeTexture, sizeof(m_szAvatarNodeTexture));
  ini.Text("Main", "NodeTexture", "radarblp.dds", m_szNodeTexture, sizeof(m_szNodeTexture));
  // The array is allocated once and reused. On a repeated load, a scene without a MapName keeps
  // the record it already had.
  if (!m_pMaps) m_pMaps = std::make_unique<MapRecord[]>(kMapScenes);
  for (uint32_t s = 1; s <= kMapScenes; ++s) {
    const std::string section = Key("Scene", static_cast<int>(s));
    char name[256];
    ini.Text(section, "MapName", "NULL", name, sizeof(name), 255);
    // The marker is compared with exact case, and it is also the default, so an absent section and
    // a literal NULL are treated alike.
    if (std::strcmp(name, "NULL") == 0) continue;
    MapRecord& map = m_pMaps[s - 1];
    map.nameId = static_cast<uint32_t>(ini.Int(section, "SceneNameID", 0));
    const float maxY = ini.Float(section, "MaxY", 32000), minY = ini.Float(section, "MinY", -32000);
    const float minX = ini.Float(section, "MinX", -32000), maxX = ini.Float(section, "MaxX", 32000);
    platform::StrCopy(map.mapName, sizeof(map.mapName), name);
    // Four x, y, z points around the map's rectangle: (minX, minY), (minX, maxY), (maxX, maxY),
    // (maxX, minY). The file's Y values go into the third component and the middle one stays 0, so
    // the map lies flat.
    const float corners[12] = {minX, 0, minY, minX, 0, maxY, maxX, 0, maxY, maxX, 0, minY};
    std::copy(corners, corners + 12, map.corners);
    map.present = 1;
  }
}

void CHXO_Data::ClearLandmarks() { m_Landmarks = LandmarkRecord{}; }

int CHXO_Data::LoadLandmarks(uint32_t sceneId) {
  // Lets landmarks be loaded even if LoadMapData has not run yet.
  if (m_szMapDataPath[0] == '\0') {
    platform::StrCopy(m_szMapDataPath, sizeof(m_szMapDataPath), WorkingFile("HXOMapData.dat").c_str());
  }
  if (m_Landmarks.present) ClearLandmarks();
  const Ini ini(m_szMapDataPath);
  const std::string section = Key("Scene", static_cast<int>(sceneId));
  uint32_t count = 0;
  for (int i = 1; i <= static_cast<int>(LandmarkRecord::kMax); ++i) {
    Landmark& mark = m_Landmarks.marks[i - 1];
    mark.stringId = static_cast<uint32_t>(ini.Int(section, Key("LandMarkStringID", i), 0));
    // A zero or missing string id ends the list, so landmarks must be numbered without gaps: with
    // ids for 1, 2 and 4, only the first two are loaded.
    if (mark.stringId == 0) break;
    mark.x = ini.Float(section, Key("LandMarkX", i), 0);
    mark.z = ini.Float(section, Key("LandMarkZ", i), 0);
    mark.radius = ini.Float(section, Key("LandMarkRadius", i), 0);
    ++count;
  }
  // A scene without landmarks leaves the record marked as not present, and that flag is also the
  // return value.
  if (count > 0) {
    m_Landmarks.sceneId = sceneId;
    m_Landmarks.present = 1;
  }
  return static_cast<int>(m_Landmarks.present);
}

// ---- Character window, loading screen, clan logos ---------------------------------------------

void CHXO_Data::LoadCharWindow() {
  const Ini ini(WorkingFile("HXOCharWnd.dat"));
  static const char* const kLooks[6] = {"DefaultHeadModel",   "DefaultBodyModel",   "DefaultHairModel",
                                        "DefaultHeadTexture", "DefaultBodyTexture", "DefaultHairTexture"};
  static const char* const kPoints[4] = {"CameraPos", "CameraPosZoom", "TargetPos", "TargetPosZoom"};
  static const char* const kWidths[2] = {"800", "1024"};
  static const char* const kAxes[3] = {"X", "Y", "Z"};
  // A default-constructed record supplies the fallback for each key, so the defaults are kept in
  // the type and not repeated here.
  const CharTypeData defaults;
  for (int type = 1; type <= 16; ++type) {
    const std::string section = Key("CharType", type);
    CharTypeData& data = m_CharTypes[type - 1];
    for (int i = 0; i < 6; ++i) data.defaults[i] = ini.Int(section, kLooks[i], defaults.defaults[i]);
    for (int w = 0; w < 2; ++w) {
      for (int p = 0; p < 4; ++p) {
        for (int a = 0; a < 3; ++a) {
          // Key names are point, width and axis joined: "CameraPosZoom1024Y" lands in
          // camera[1][1][1]. The order of the three name tables therefore fixes the array layout.
          const std::string key = std::string(kPoints[p]) + kWidths[w] + kAxes[a];
          data.camera[w][p][a] = ini.Float(section, key, static_cast<int32_t>(defaults.camera[w][p][a]));
        }
      }
    }
  }
}

// Types count from 1. A number outside 1 to 16 gets a shared default record, so the returned
// reference is valid for any argument.
const CharTypeData& CHXO_Data::CharType(int32_t type) const {
  static const CharTypeData kDefaults;
  return (type >= 1 && type <= 16) ? m_CharTypes[type - 1] : kDefaults;
}

// Slots also count from 1. The result is a copy, and a slot outside 1 to 16 gives a
// default-constructed one.
CharModelSlot CHXO_Data::CharModel(int32_t slot) const {
  return (slot >= 1 && slot <= 16) ? m_CharCreation.slots[slot - 1] : CharModelSlot{};
}

void CHXO_Data::LoadProgressBar() {
  const Ini ini(WorkingFile("HXOProgBar.dat"));
  LoadingScreenData& d = m_Loading;
  d.imageCount = std::clamp(ini.Int("Main", "ImageCount", 0), 0, LoadingScreenData::kMaxImages);
  // Without images nothing else is read, and the remaining loading screen fields keep their former
  // values.
  if (d.imageCount == 0) return;
  d.displayType = ini.Int("Main", "DisplayType", 1);
  ini.Text("Main", "MaskTexture", "", d.mask, sizeof(d.mask));
  ini.Text("Main", "ProgressBarTexture", "", d.bar, sizeof(d.bar));
  // The shadow and the bar's rectangle are read only when a bar texture is named.
  if (d.bar[0] != '\0') {
    ini.Text("Main", "ProgressBarShadowTexture", "", d.shadow, sizeof(d.shadow));
    d.barRect[0] = ini.Int("Main", "ProgressBarLeft", 0);
    // Rectangles are stored as left, top, right, bottom, so the right edge belongs in index 2
    // although it is read second. The images below follow the same layout.
    d.barRect[2] = ini.Int("Main", "ProgressBarRight", 0);
    d.barRect[1] = ini.Int("Main", "ProgressBarTop", 0);
    d.barRect[3] = ini.Int("Main", "ProgressBarBottom", 0);
  }
  for (int i = 1; i <= d.imageCount; ++i) {
    const std::string section = Key("Image", i);
    LoadingImage& image = d.images[i - 1];
    image.displayType = ini.Int(section, "DisplayType", 0);
    ini.Text(section, "Texture", "", image.texture, sizeof(image.texture));
    if (image.texture[0] == '\0') {
      // The first image without a texture cuts the list short. With ImageCount=5 and no texture
      // for Image3, the count becomes 2, so each image still counted has a texture name.
      d.imageCount = i - 1;
      break;
    }
    image.rect[0] = ini.Int(section, "Left", 0);
    image.rect[2] = ini.Int(section, "Right", 0);
    image.rect[1] = ini.Int(section, "Top", 0);
    image.rect[3] = ini.Int(section, "Bottom", 0);
  }
}

void CHXO_Data::LoadClanLogos() {
  const Ini ini(WorkingFile("logo.dat"));
  for (int n = 1; n <= static_cast<int>(kClanLogos); ++n) {
    const int32_t clan = ini.Int("Clan", Key("Clan", n), 0);
    // Clan 0 marks the end of the list, so a gap in the numbering hides the entries after it.
    if (clan == 0) break;
    m_ClanLogos[n - 1] = {static_cast<uint32_t>(clan), static_cast<uint32_t>(ini.Int("Clan", Key("Logo", n), 0))};
  }
}

// ---- Character creation -----------------------------------------------------------------------

void CHXO_Data::LoadCharCreation() {
  const Ini ini(WorkingFile("HXOPCGen.dat"));
  CharCreationData& d = m_CharCreation;
  static const char* const kAxes[3] = {"X", "Y", "Z"};
  const CharCreationData defaults;
  for (int a = 0; a < 3; ++a) {
    d.position[a] = ini.Float("Main", std::string("CameraPos") + kAxes[a], static_cast<int32_t>(defaults.position[a]));
    d.target[a] = ini.Float("Main", std::string("CameraTarget") + kAxes[a], static_cast<int32_t>(defaults.target[a]));
    d.face[a] = ini.Float("Main", std::string("CharFace") + kAxes[a], static_cast<int32_t>(defaults.face[a]));
  }
  d.minX = ini.Float("Main", "CharMinX", -125);
  d.maxX = ini.Float("Main", "CharMaxX", 125);
  d.positionType = ini.Int("Main", "CharPositionType", 0);
  for (int m = 1; m <= 16; ++m) {
    const std::string section = Key("Model", m);
    const int32_t listId = ini.Int(section, "ListID", -1);
    // A model without a list id is no carousel entry.
    d.slots[m - 1] = listId == -1 ? CharModelSlot{-1, 0, 250}
                                  : CharModelSlot{listId, ini.Int(section, "ActualModelID", 0),
                                                  ini.Float(section, "CharDistance", 250)};
  }
  // The camera's up vector: the view direction turned a quarter about x.
  CBRG_Vector3 dir{d.target[0] - d.position[0], d.target[1] - d.position[1], d.target[2] - d.position[2]};
  CBRG_Matrix turn;
  // The angle is in radians, minus half of pi.
  turn.SetEulerRotation(-1.5707964f, 0.0f, 0.0f);
  CBRG_Vector3 up;
  TransformPoint(&up, turn, dir);
  for (float* v : {&up.x, &up.y, &up.z}) {
    // The rounded angle leaves tiny remainders where an exact quarter turn would give 0; these are
    // flattened before the vector is scaled to length 1.
    if (std::fabs(*v) < 0.00001f) *v = 0.0f;
  }
  const float lengthSq = up.LengthSq();
  // Guards the division: a zero vector has no length to scale by.
  if (lengthSq > 0.0f) {
    up *= 1.0f / std::sqrt(lengthSq);
    d.direction[0] = up.x;
    d.direction[1] = up.y;
    d.direction[2] = up.z;
  } else {
    d.direction[0] = 0.0f;  // camera at its target: no direction to turn
    d.direction[1] = 1.0f;
    d.direction[2] = 0.0f;
  }
}

// ---- Bug-report settings ----------------------------------------------------------------------

void CHXO_Data::LoadBugReportSettings() {
  m_BugReport.Load(platform::GetWorkingDirectory());
}

void CHXO_Data::SaveBugReportOptions() {
  // Without an e-mail address nothing is written, and the options file stays as it was.
  if (m_BugReport.email[0] == '\0') return;
  // The file is made writable for its owner before SaveOptions runs, so a read-only copy does not
  // block the save. The result of chmod is ignored, as the file may not exist yet.
  const std::string path = m_BugReport.optionsPath.empty() ? std::string("bugrptop.ini") : m_BugReport.optionsPath;
  ::chmod(platform::ResolvePath(path.c_str()).c_str(), 0644);
  m_BugReport.SaveOptions();
}
