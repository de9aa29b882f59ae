// Icon list: texture names, A4R4G4B4 system copies, icon records and groups.
#include "gui/IconList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/FileSystem.h"
#include "foundation/Log.h"
#include "foundation/Tokens.h"
#include "platform/sys/Sys.h"
#include "renderer/ImageCodecs.h"
#include "renderer/ImageFiles.h"
#include "renderer/Renderer.h"

using namespace platform;
using namespace platform::gfx;

// Each system copy is a reference this list owns itself, so it is released directly and not
// through the texture manager.
CGUI_IconList::~CGUI_IconList() {
  for (Texture*& copy : m_SystemCopies) {
    if (copy) copy->Release();
    copy = nullptr;
  }
}

void CGUI_IconList::Log(const char* text) const {
  if (m_pLog) m_pLog->PrintText(text);
}

// The two arrays have different owners: system copies are released directly, while the drawing
// textures go back to the texture manager of the renderer that loaded them.
void CGUI_IconList::ReleaseAll() {
  for (int32_t i = 0; i < kMaxTextures; ++i) {
    if (m_SystemCopies[i]) m_SystemCopies[i]->Release();
    m_SystemCopies[i] = nullptr;
    if (m_Textures[i] && m_pRenderer) m_pRenderer->TextureManager().Release(m_Textures[i]);
    m_Textures[i] = nullptr;
  }
}

const GUIIconGroup* CGUI_IconList::GetGroup(int32_t i) const {
  if (i < 0 || i >= GroupCount()) return nullptr;
  return &m_Groups[static_cast<size_t>(i)];
}

// An index selects a texture, then a cell in rows of 15. Cells are 33 pixels apart with icons 32
// wide: cell 17 is column 2, row 1, so x is 67, y is 34 and the icon ends at pixel 98, 65. An
// index out of range gives a default record.
GUIIconRecord CGUI_IconList::GetIcon(int32_t index) const {
  GUIIconRecord record;
  if (index < 0 || index >= kMaxIndex) {
    if (m_pLog) m_pLog->Print("Icon index %d out of range\n", index);
    return record;
  }
  const int32_t t = index / kIconsPerTexture;
  const int32_t cell = index - kIconsPerTexture * t;
  record.x = (cell % 15) * 33 + 1;
  record.y = (cell / 15) * 33 + 1;
  // Dividing by 511 maps the last pixel of a 512-pixel texture to 1.0.
  const float left = static_cast<float>(record.x) / 511.0f;
  const float top = static_cast<float>(record.y) / 511.0f;
  const float right = static_cast<float>(record.x + 31) / 511.0f;
  const float bottom = static_cast<float>(record.y + 31) / 511.0f;
  // The corners run clockwise from the top left, unlike the strip order of GUIQuad.
  const float uv[8] = {left, top, right, top, right, bottom, left, bottom};
  std::memcpy(record.uv, uv, sizeof(uv));
  // Coordinates past a smaller texture's edge are the drawing's to clamp (the icon copy into
  // text skips texels outside the source).
  record.texture = m_Textures[t];
  // Both pointers are handed out without an added reference, so a record is usable only until
  // ReleaseAll.
  record.systemCopy = m_SystemCopies[t];
  return record;
}

namespace {
// A 16-, 24- or 32-bit TGA image as 32-bit pixels (alpha 255 where the file has none); false
// for anything else.
bool DecodeTgaArgb32(std::vector<uint8_t>& bytes, DecodedImage* image) {
  uint32_t width = 0, height = 0, format = 0;
  int allocated = 0;
  uint8_t* pixels = DecodeTga(bytes.data(), bytes.size(), &width, &height, &format, &allocated);
  if (!pixels) return false;
  // The decoder's format is an index into this table, which supplies the pixel size for stepping
  // through rows and the format to convert from.
  const PixelFormatEntry& entry = kPixelFormats[format];
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<size_t>(width) * height * 4);
  bool read = true;
  for (uint32_t y = 0; y < height && read; ++y)
    read = RowToArgb32(pixels + static_cast<size_t>(y) * width * entry.bytesPerPixel, entry.format, width,
                       image->pixels.data() + static_cast<size_t>(y) * width * 4);
  // Reached after a failed row as well, so the decoder's buffer is freed either way.
  FreeDecodedPixels(pixels, allocated);
  return read;
}
}  // namespace

// Returns a texture whose single reference passes to the caller, or null when reading, decoding,
// creating or locking fails.
Texture* CGUI_IconList::MakeSystemCopy(CBRG_Renderer* renderer, const char* path) {
  std::vector<uint8_t> bytes;
  if (!renderer->GetDevice() || !ReadWholeFile(path, bytes) || bytes.empty()) return nullptr;
  // A TGA has no signature: a file named so is read as one first, so that the decoders of the
  // signed formats do not log it as unknown.
  char extension[16] = {};
  GetFileExtension(path, extension);
  const bool tga = StrCompareNoCase(extension, "tga") == 0;
  DecodedImage image;
  // Each decoder runs at most once: a .tga file tries TGA first and then the signed formats, any
  // other file the reverse.
  if (!(tga && DecodeTgaArgb32(bytes, &image)) && !DecodeImageFile(bytes.data(), bytes.size(), &image) &&
      !(!tga && DecodeTgaArgb32(bytes, &image)))
    return nullptr;
  Texture* texture = nullptr;
  if (renderer->GetDevice()->CreateTexture(image.width, image.height, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM,
                                           &texture) < 0 ||
      !texture)
    return nullptr;
  D3DLOCKED_RECT locked{};
  if (texture->LockRect(0, &locked, nullptr, 0) < 0) {
    texture->Release();
    return nullptr;
  }
  for (uint32_t y = 0; y < image.height; ++y) {
    // Rows are stepped by Pitch because the locked surface may pad them; the decoded image has no
    // padding.
    uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
    const uint8_t* source = image.pixels.data() + static_cast<size_t>(y) * image.width * 4;
    // Source bytes are in the order blue, green, red, alpha, and each keeps its upper four bits:
    // alpha FF, red 80, green 40 and blue 10 pack to F841.
    for (uint32_t x = 0; x < image.width; ++x, source += 4)
      row[x] = static_cast<uint16_t>(((source[3] >> 4) << 12) | ((source[2] >> 4) << 8) | ((source[1] >> 4) << 4) |
                                     (source[0] >> 4));
  }
  texture->UnlockRect(0);
  return texture;
}

int CGUI_IconList::LoadTextures(CBRG_Renderer* renderer) {
  std::vector<uint8_t> list;
  // An unreadable list counts as success and leaves the textures already loaded in place.
  if (!ReadWholeFile(".\\iconlist.dat", list)) return 1;
  if (!m_pFileSystem) {
    Log("Failed to find file manager\n");
    return 0;
  }
  // Must come before m_pRenderer changes, since the old textures have to go back to the renderer
  // they came from.
  ReleaseAll();
  m_pRenderer = renderer;
  // Whitespace-separated names, read with a raw scan so long names are seen whole.
  std::string text(list.begin(), list.end());
  size_t pos = 0;
  int32_t slot = 0;
  while (true) {
    pos = text.find_first_not_of(" \t\r\n\f\v", pos);
    if (pos == std::string::npos) break;
    // The last name may end with the text, where the search gives npos; min turns that into the
    // text's length.
    const size_t end = std::min(text.find_first_of(" \t\r\n\f\v", pos), text.size());
    const std::string name = text.substr(pos, end - pos);
    pos = end;
    if (slot >= kMaxTextures) {
      if (m_pLog) m_pLog->Print("Icon texture %s ignored: at most %d textures\n", name.c_str(), kMaxTextures);
      // Goes on instead of stopping so that each surplus name is logged.
      continue;
    }
    // The position of a name in the list fixes its slot, and with it the icon indexes it serves:
    // the third name is slot 2 and starts at 2 * kIconsPerTexture.
    const int32_t i = slot++;
    // A name past the limit cannot be copied either: the load fails as a failed copy does.
    if (name.size() > kMaxNameLength) {
      Log("Icon texture name too long\n");
      Log("Failed to create system memory texture\n");
      return 0;
    }
    m_Textures[i] = renderer->TextureManager().FindOrLoad(name.c_str(), 5, 1, 0, 0);
    char path[512];
    uint32_t size = 0;
    // A name that cannot be found cannot be copied either: the load fails.
    const bool found = m_pFileSystem->FindFile(name.c_str(), path, sizeof(path), &size) >= 0;
    m_SystemCopies[i] = found ? MakeSystemCopy(renderer, path) : nullptr;
    if (!m_SystemCopies[i]) {
      Log("Failed to create system memory texture\n");
      return 0;
    }
  }
  return 1;
}

// The first number is the group count; each group is then a count followed by that many icon
// indexes. "2 3 0 1 2 1 40" gives one group with icons 0, 1 and 2 and another with icon 40.
void CGUI_IconList::ParseGroups(const char* text, uint32_t length) {
  m_Groups.clear();
  std::vector<int32_t> numbers;
  CBRG_TokenReader reader(text, length);
  while (reader.Next()) {
    if (numbers.size() >= kMaxNumbers) {
      if (m_pLog) m_pLog->Print("viconlist.dat: numbers past %zu ignored\n", kMaxNumbers);
      break;
    }
    const long long value = std::strtoll(reader.Token(), nullptr, 10);
    // Clamped rather than truncated, so that a huge number cannot wrap round into a valid icon
    // index.
    numbers.push_back(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value));
  }
  if (numbers.empty()) return;
  size_t next = 1;
  const int64_t groups = numbers[0] < 0 ? 0 : numbers[0];
  for (int64_t g = 0; g < groups && next < numbers.size(); ++g) {
    GUIIconGroup group;
    int64_t count = numbers[next++];
    // A negative count still produces an empty group, so the groups after it keep their numbers.
    if (count < 0) count = 0;
    // Limiting the count to what is left keeps the reads below inside the array, whatever the file
    // claims.
    const size_t left = numbers.size() - next;
    if (static_cast<uint64_t>(count) > left) {
      if (m_pLog) m_pLog->Print("viconlist.dat: group %lld cut at the end of the file\n", static_cast<long long>(g));
      count = static_cast<int64_t>(left);
    }
    // An invalid index still adds a default record, so later icons keep their place in the group.
    for (int64_t k = 0; k < count; ++k) group.icons.push_back(GetIcon(numbers[next++]));
    m_Groups.push_back(std::move(group));
  }
}

void CGUI_IconList::LoadGroups() {
  m_pFileSystem->ReadFileLocDir("FileLoc.dir");
  uint8_t* data = nullptr;
  uint32_t size = 0;
  if (m_pFileSystem->LoadFile(".\\viconlist.dat", &data, &size, 1) < 0 || !data) {
    // Old groups are dropped when the file cannot be loaded, yet Load still reports success.
    m_Groups.clear();
    Log("Failed to load viconlist.dat\n");
    return;
  }
  ParseGroups(reinterpret_cast<const char*>(data), size);
  // The buffer can go now because ParseGroups has turned the text into records of its own.
  m_pFileSystem->FreeFile(data);
}

int CGUI_IconList::Load(CBRG_Renderer* renderer) {
  if (!renderer) return 0;
  if (!LoadTextures(renderer)) return 0;
  // Still needed after LoadTextures, which returns 1 before its own check when the list cannot be
  // read; LoadGroups uses the pointer untested.
  if (!m_pFileSystem) {
    Log("Failed to find file manager\n");
    return 0;
  }
  // Textures come first because each group icon copies the texture pointers of its slot while the
  // groups are parsed.
  LoadGroups();
  return 1;
}
