// Reading and writing of [Init] in "setting.ini".
#include "engine/core/EngineSettings.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/FileSystem.h"

namespace {

// Moves the settings between one ini section and a plain struct, and feeds the file system its
// search folders. Reading goes key by key through two small helpers that supply a default for a
// missing key, and corrections follow where a value could not be used. Writing covers only part of
// what is read, so the remaining keys change only in the file itself.
constexpr const char* kSection = "Init";

int32_t ReadInt(const char* key, int32_t defaultValue, const char* path) {
  return static_cast<int32_t>(platform::GetPrivateProfileIntA(kSection, key, defaultValue, path));
}

float ReadReal(const char* key, const char* defaultValue, const char* path) {
  char text[260];
  platform::GetPrivateProfileStringA(kSection, key, defaultValue, text, sizeof(text), path);
  double value = std::atof(text);
  // The range test comes before the cast, because a double beyond float range has no defined
  // conversion: "1e39" is a finite double but exceeds FLT_MAX, so the default is taken.
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) value = std::atof(defaultValue);
  return static_cast<float>(value);
}

}  // namespace

void ReadEngineSettings(const char* path, EngineSettings* s) {
  s->adapter = ReadInt("adapter", 0, path);
  s->window = ReadInt("window", 1, path);
  s->tnl = ReadInt("TNL", 1, path);
  s->multisample = ReadInt("multisample", 0, path);
  s->disableVsync = ReadInt("bDisablevsync", 0, path);
  s->gdiCompatibility = ReadInt("bGDICompatibilityMode", 0, path);
  s->width = ReadInt("width", 640, path);
  if (s->width == 0) s->width = 640;
  s->height = ReadInt("height", 480, path);
  if (s->height == 0) s->height = 480;
  s->pixelDepth = ReadInt("pixeldepth", 16, path);
  s->sound3D = ReadInt("3DSound", 1, path);
  s->eax = ReadInt("EAX", 1, path);
  s->downsample = ReadInt("downsample", 0, path);
  s->charDownsample = ReadInt("chardownsample", 1, path);
  // The unsigned view catches negatives with the same test: -1 becomes 4294967295, which is above
  // 2, so it ends as 2.
  if (static_cast<uint32_t>(s->charDownsample) > 2) s->charDownsample = 2;
  s->disableDownsample = ReadInt("disabledownsample", 0, path);
  s->disableSound = ReadInt("disablesound", 0, path);
  s->disableMusic = ReadInt("disablemusic", 0, path);
  s->disablePrecache = ReadInt("disableprecache", 0, path);
  s->useVBWorkaround = ReadInt("usevbworkaround", 0, path);
  s->continueOnError = ReadInt("continueonerror", 0, path);
  s->disableVS = ReadInt("DisableVS", 1, path);
  s->disablePS = ReadInt("DisablePS", 0, path);
  platform::GetPrivateProfileStringA(kSection, "file", "NONE", s->file, sizeof(s->file), path);
  platform::GetPrivateProfileStringA(kSection, "Name", "", s->name, sizeof(s->name), path);
  s->timeSpeed = ReadReal("TimeSpeed", "2000.0", path);
  // The day clock divides by the speed: a zero, negative or unreadable one keeps the default.
  if (!(s->timeSpeed > 0.0f) || !std::isfinite(s->timeSpeed)) s->timeSpeed = 2000.0f;
  s->startTime = ReadReal("StartTime", "0.0", path);
  if (s->pixelDepth != 16 && s->pixelDepth != 32) s->pixelDepth = 16;
}

void ReadSearchFolders(const char* path, CBRG_FileSystem* fileSystem) {
  fileSystem->AddSearchDir("./Shaders/");
  char key[32];
  char folder[260];
  // The numbering must have no gap: with "searchdir0" and "searchdir2" present but "searchdir1"
  // missing, the loop ends at 1 and the last folder is not added.
  for (int n = 0;; ++n) {
    platform::FormatBounded(key, sizeof(key), "searchdir%d", n);
    platform::GetPrivateProfileStringA(kSection, key, "NONE", folder, sizeof(folder), path);
    // Five bytes include the terminator, so a folder such as "NONE2" does not end the list.
    if (std::memcmp(folder, "NONE", 5) == 0) break;
    fileSystem->AddSearchDir(folder);
  }
  std::string cwd = platform::GetWorkingDirectory();
  if (cwd.size() > 255) cwd.resize(255);
  fileSystem->ReadSearchDirIni((cwd + "\\searchdir.ini").c_str());
  fileSystem->ReadFileLocDir("FileLoc.dir");
}

platform::HRESULT WriteEngineSettings(const char* path, const EngineSettings& s) {
  const struct {
    const char* key;
    int32_t value;
  } keys[] = {
      {"adapter", s.adapter}, {"window", s.window},           {"width", s.width},
      {"height", s.height},   {"pixeldepth", s.pixelDepth},   {"TNL", s.tnl},
      {"multisample", s.multisample}, {"3DSound", s.sound3D}, {"EAX", s.eax},
  };
  char text[16];
  for (const auto& key : keys) {
    platform::FormatBounded(text, sizeof(text), "%d", key.value);
    // Stops at the first failure without undoing anything: if "width" fails, "adapter" and
    // "window" are already written.
    if (!platform::WritePrivateProfileStringA(kSection, key.key, text, path)) return platform::E_FAIL;
  }
  return platform::S_OK;
}
