// The data object's configuration: "HXConfig.ini" with its icon map, and the move of old
// per-user files into "userdata".
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "client/data/Data.h"
#include "platform/sys/Sys.h"

namespace {

// Loads and saves the settings through tables that tie a section and key to a byte offset in
// GameConfig, so one loop serves all integer fields and another the plain text fields. LoadConfig
// fills the structure from the tables, applies the limits, then reads the values that need their
// own parsing, the account and the icon map. SaveConfig writes back just the keys in kSaveOrder
// plus a few special ones, taking the current field values, so it belongs after a load. LoadConfig
// also starts the move of per-user files, whose outcome is remembered in the movedDataFiles
// setting.
enum class Kind : uint8_t { kI32, kU32, kU8 };

struct IntKey {
  const char* section;
  const char* key;
  // Byte position inside GameConfig. For array members it already includes the element, so the
  // code that uses it needs no index.
  size_t offset;
  // Must match the member's real type: it decides how many bytes are read and written at the
  // offset. A four-byte kind on a one-byte member would overwrite its neighbours.
  Kind kind;
  int32_t defaultValue;
};

#define HX_I32(section, key, member, def) {section, key, offsetof(GameConfig, member), Kind::kI32, def}
#define HX_U32(section, key, member, def) {section, key, offsetof(GameConfig, member), Kind::kU32, def}
#define HX_U8(section, key, member, def) {section, key, offsetof(GameConfig, member), Kind::kU8, def}
// Key bindings share one int32_t array, so the offset is the array's start plus four bytes per
// index. ActivateSlot3 uses kKeyActivateSlot1 + 2 and so lands 8 bytes after ActivateSlot1.
#define HX_KEY(key, index, def) {"Key_Bindings", key, offsetof(GameConfig, keys) + (index) * sizeof(int32_t), Kind::kI32, def}

constexpr const char* kSys = "System";
constexpr const char* kLogin = "Login";
constexpr const char* kAccount = "Account";

// Every integer key, in load order.
const IntKey kIntKeys[] = {
    HX_KEY("Forward", kKeyForward, 87), HX_KEY("Back", kKeyBack, 83), HX_KEY("TurnLeft", kKeyTurnLeft, 65),
    HX_KEY("TurnRight", kKeyTurnRight, 68), HX_KEY("Jump", kKeyJump, 32), HX_KEY("MLook", kKeyMLook, 77),
    HX_KEY("MView", kKeyMView, 9), HX_KEY("GameMap", kKeyGameMap, 71), HX_KEY("Attack", kKeyAttack, 17),
    HX_KEY("RunToggle", kKeyRunToggle, 86), HX_KEY("CharacterScreen", kKeyCharacterScreen, 67),
    HX_KEY("InventoryScreen", kKeyInventoryScreen, 73), HX_KEY("SkillScreen", kKeySkillScreen, 75),
    HX_KEY("Stance", kKeyStance, 84), HX_KEY("Power", kKeyPower, 80), HX_KEY("Party", kKeyParty, 78),
    HX_KEY("Brotherhood", kKeyBrotherhood, 66), HX_KEY("Clan", kKeyClan, 76), HX_KEY("Settings", kKeySettings, 79),
    HX_KEY("QuestJournal", kKeyQuestJournal, 81),
    HX_KEY("ActivateSlot1", kKeyActivateSlot1 + 0, 49), HX_KEY("ActivateSlot2", kKeyActivateSlot1 + 1, 50),
    HX_KEY("ActivateSlot3", kKeyActivateSlot1 + 2, 51), HX_KEY("ActivateSlot4", kKeyActivateSlot1 + 3, 52),
    HX_KEY("ActivateSlot5", kKeyActivateSlot1 + 4, 53), HX_KEY("ActivateSlot6", kKeyActivateSlot1 + 5, 54),
    HX_KEY("ActivateSlot7", kKeyActivateSlot1 + 6, 55), HX_KEY("ActivateSlot8", kKeyActivateSlot1 + 7, 56),
    HX_KEY("ActivateSlot9", kKeyActivateSlot1 + 8, 57), HX_KEY("ActivateSlot10", kKeyActivateSlot1 + 9, 48),
    HX_KEY("SlotGroup1", kKeySlotGroup1 + 0, 112), HX_KEY("SlotGroup2", kKeySlotGroup1 + 1, 113),
    HX_KEY("SlotGroup3", kKeySlotGroup1 + 2, 114), HX_KEY("SlotGroup4", kKeySlotGroup1 + 3, 115),
    HX_KEY("ScreenShot", kKeyScreenShot, 123), HX_KEY("TargetLastAttacker", kKeyTargetLastAttacker, 116),
    HX_KEY("TargetNearestPC", kKeyTargetNearestPC, 117), HX_KEY("TargetNearestNPC", kKeyTargetNearestNPC, 118),
    HX_KEY("TargetNearestObject", kKeyTargetNearestObject, 119),
    HX_KEY("TargetNearestFriendly", kKeyTargetNearestFriendly, 120),
    HX_KEY("TargetNearestHostile", kKeyTargetNearestHostile, 121), HX_KEY("ToggleIME", kKeyToggleIME, 45),
    HX_KEY("AutoRunToggle", kKeyAutoRunToggle, 82), HX_KEY("FaceTarget", kKeyFaceTarget, 70),
    HX_KEY("ToggleSit", kKeyToggleSit, 90), HX_KEY("ToggleCombatMode", kKeyToggleCombatMode, 69),
    HX_U32(kSys, "Language", language, 0), HX_U32(kSys, "NetPriority", netPriority, 3),
    HX_U32(kSys, "NetTimeOutValue", netTimeOut, 20000), HX_U32(kSys, "MenuTimeOutValue", menuTimeOut, 60000),
    HX_I32(kSys, "MusicVolume", musicVolume, 0), HX_I32(kSys, "RepeatMusic", repeatMusic, 0),
    HX_I32(kSys, "SoundVolume", soundVolume, 0), HX_I32(kSys, "FeedbackMode", feedbackMode, 2),
    HX_I32(kSys, "ShowVFX", showVFX, 1), HX_I32(kSys, "ShowMotionBlur", showMotionBlur, 1),
    HX_I32(kSys, "DebugRecvMessages", debugRecvMessages, 0), HX_I32(kSys, "DebugSendMessages", debugSendMessages, 0),
    HX_U32(kSys, "LightWeatherCount", lightWeatherCount, 250),
    HX_U32(kSys, "MediumWeatherCount", mediumWeatherCount, 500),
    HX_U32(kSys, "HeavyWeatherCount", heavyWeatherCount, 700),
    HX_I32("800x600", "SmallWidth", smallWidth[0], 800), HX_I32("800x600", "SmallHeight", smallHeight[0], 600),
    HX_I32("1024x768", "SmallWidth", smallWidth[1], 1024), HX_I32("1024x768", "SmallHeight", smallHeight[1], 768),
    HX_I32("800x600", "BigWidth", bigWidth[0], 800), HX_I32("800x600", "BigHeight", bigHeight[0], 600),
    HX_I32("1024x768", "BigWidth", bigWidth[1], 1024), HX_I32("1024x768", "BigHeight", bigHeight[1], 768),
    HX_U8(kSys, "PCDetailValue", pcDetailValue, 2), HX_I32(kSys, "PCAnimDetail", pcAnimDetail, 1),
    HX_I32(kSys, "MaxChar", maxChar, 60), HX_I32(kSys, "CutoffDistance", cutoffDistance, 4000),
    HX_U8(kSys, "ShadowDetailValue", shadowDetailValue, 2), HX_I32(kSys, "ShadowDetail", shadowDetail, 0),
    HX_U8(kSys, "EnvironmentDetailValue", environmentDetailValue, 2), HX_I32(kSys, "SkyDetail", skyDetail, 0),
    HX_I32(kSys, "WaterDetail", waterDetail, 2), HX_I32(kSys, "BillboardDetail", billboardDetail, 2),
    HX_I32(kSys, "MaxViewDistance", maxViewDistance, 30000), HX_I32(kSys, "Gamma", gamma, 50),
    HX_I32(kSys, "ChatLogEnabled", chatLogEnabled, 0), HX_I32(kSys, "MessageLogEnabled", messageLogEnabled, 0),
    HX_I32(kSys, "EnableToolTip", enableToolTip, 1), HX_I32(kSys, "ToolTipSpeed", toolTipSpeed, 250),
    HX_I32(kSys, "MouseSpeed", mouseSpeed, 10), HX_I32(kSys, "CameraTurnSpeed", cameraTurnSpeed, 2),
    HX_I32(kSys, "ScaleRecticle", scaleRecticle, 0), HX_I32(kSys, "RecticleSize", recticleSize, 0),
    HX_I32(kSys, "IndicatorPosition", indicatorPosition, 0), HX_I32(kSys, "IndicatorAlignment", indicatorAlignment, 0),
    HX_I32(kSys, "IndicatorLength", indicatorLength, 0), HX_I32(kSys, "Console", console, 0),
    HX_I32(kSys, "AutoFaceTarget", autoFaceTarget, 1), HX_I32(kSys, "ChatFiltering", chatFiltering, 1),
    HX_I32(kSys, "MovedDataFiles", movedDataFiles, 0), HX_I32("Interface", "FontSize", fontSize, 12),
    HX_I32("Language", "ChanJieTradValue", inputValues[0], 0), HX_I32("Language", "ChanJieSimpValue", inputValues[1], 0),
    HX_I32("Language", "ChinYiTradValue", inputValues[2], 2), HX_I32("Language", "ChinYiSimpValue", inputValues[3], 2),
    HX_I32("Language", "PingYinTradValue", inputValues[4], 0), HX_I32("Language", "PingYinSimpValue", inputValues[5], 0),
};

struct TextKey {
  const char* section;
  const char* key;
  size_t offset;
  const char* defaultValue;
  // Does not count the terminator. The member needs limit + 1 bytes, because LoadConfig passes
  // that as the buffer size: 256 for a limit of 255.
  uint32_t limit;  // characters kept
};

#define HX_TEXT(section, key, member, def, limit) {section, key, offsetof(GameConfig, member), def, limit}

// These texts are all loaded, but of them only IconMapFile is written back by SaveConfig.
const TextKey kTextKeys[] = {
    HX_TEXT(kSys, "ItemTable", itemTable, "map.bin", 255),
    HX_TEXT(kSys, "StringTable", stringTable, "string.bin", 255),
    HX_TEXT(kSys, "MOTDTable", motdTable, "motd.bin", 255),
    HX_TEXT(kSys, "TOTDTable", tipTable, "tip.bin", 255),
    HX_TEXT(kSys, "IconMapFile", iconMapFile, "iconmap.dat", 255),
    HX_TEXT(kSys, "ChatLogName", chatLogName, "chat", 255),
    HX_TEXT(kSys, "MessageLogName", messageLogName, "message", 255),
    HX_TEXT(kSys, "ChatLogDir", chatLogDir, "", 255),
    HX_TEXT(kSys, "MessageLogDir", messageLogDir, "", 255),
    HX_TEXT("Interface", "SelectionRecticleTexture", selectionRecticleTexture, "arrow.dds", 255),
    HX_TEXT("Interface", "HealthBarIndicatorTexture", healthBarIndicatorTexture, "indicator.dds", 255),
    HX_TEXT("Language", "ChanJieTradFile", inputTables[0], "cjtrad.bin", 254),
    HX_TEXT("Language", "ChanJieSimpFile", inputTables[1], "cjsimp.bin", 254),
    HX_TEXT("Language", "ChinYiTradFile", inputTables[2], "cjtrad.bin", 254),
    HX_TEXT("Language", "ChinYiSimpFile", inputTables[3], "cjsimp.bin", 254),
    HX_TEXT("Language", "PingYinTradFile", inputTables[4], "pytrad.bin", 254),
    HX_TEXT("Language", "PingYinSimpFile", inputTables[5], "pysimp.bin", 254),
};

// The saved keys, in the order they are written; "*IconMapFile" is the text key.
const char* const kSaveOrder[] = {
    "Forward", "Back", "TurnLeft", "TurnRight", "Jump", "CharacterScreen", "InventoryScreen", "MLook", "MView",
    "GameMap", "Attack", "RunToggle", "SkillScreen", "Stance", "Power", "Party", "Brotherhood", "Clan", "Settings",
    "QuestJournal", "ActivateSlot1", "ActivateSlot2", "ActivateSlot3", "ActivateSlot4", "ActivateSlot5",
    "ActivateSlot6", "ActivateSlot7", "ActivateSlot8", "ActivateSlot9", "ActivateSlot10", "SlotGroup1",
    "SlotGroup2", "SlotGroup3", "SlotGroup4", "TargetLastAttacker", "TargetNearestPC", "TargetNearestNPC",
    "TargetNearestObject", "TargetNearestFriendly", "TargetNearestHostile", "ToggleIME", "AutoRunToggle",
    "ToggleSit", "ToggleCombatMode", "FaceTarget",
    "Language", "NetPriority", "NetTimeOutValue", "MenuTimeOutValue", "MusicVolume", "RepeatMusic",
    "SoundVolume", "FeedbackMode", "ShowVFX", "ShowMotionBlur", "LightWeatherCount", "MediumWeatherCount",
    "HeavyWeatherCount",
    "800x600/SmallWidth", "800x600/SmallHeight", "1024x768/SmallWidth", "1024x768/SmallHeight",
    "800x600/BigWidth", "800x600/BigHeight", "1024x768/BigWidth", "1024x768/BigHeight",
    "*IconMapFile", "PCDetailValue", "PCAnimDetail", "MaxChar", "CutoffDistance", "ShadowDetailValue",
    "ShadowDetail", "EnvironmentDetailValue", "SkyDetail", "WaterDetail", "BillboardDetail", "MaxViewDistance",
    "Gamma", "EnableToolTip", "ToolTipSpeed", "MouseSpeed", "CameraTurnSpeed", "FeedbackMode", "ScaleRecticle",
    "RecticleSize", "IndicatorPosition", "IndicatorAlignment", "IndicatorLength", "AutoFaceTarget",
    "ChatFiltering",
};

// Finds a table entry by its saved name. A name with a slash is split and both parts must match:
// "1024x768/SmallWidth" finds the entry with default 1024. A bare name skips the two window-size
// sections, whose keys occur in both, so plain "SmallWidth" finds nothing instead of whichever
// comes first.
const IntKey* FindIntKey(const char* name) {
  const char* slash = std::strchr(name, '/');
  for (const IntKey& k : kIntKeys) {
    if (slash) {
      const std::string section(name, slash);
      if (section == k.section && std::strcmp(slash + 1, k.key) == 0) return &k;
    } else if (std::strcmp(name, k.key) == 0 && std::strcmp(k.section, "800x600") != 0 &&
               std::strcmp(k.section, "1024x768") != 0) {
      return &k;
    }
  }
  return nullptr;
}

void* Field(GameConfig& config, size_t offset) { return reinterpret_cast<char*>(&config) + offset; }

// Takes the raw 32 bits as read and converts them to the member's type. A one-byte member keeps
// the low eight bits, so 300 is stored as 44, and ApplyLoadLimits sees that stored value.
void StoreInt(GameConfig& config, const IntKey& k, uint32_t value) {
  void* field = Field(config, k.offset);
  switch (k.kind) {
    case Kind::kI32: *static_cast<int32_t*>(field) = static_cast<int32_t>(value); break;
    case Kind::kU32: *static_cast<uint32_t*>(field) = value; break;
    case Kind::kU8: *static_cast<uint8_t*>(field) = static_cast<uint8_t>(value); break;
  }
}

// Counterpart of StoreInt: reads the member with the same width and sign, so a negative kI32 value
// is written with its minus sign.
std::string IntText(GameConfig& config, const IntKey& k) {
  const void* field = Field(config, k.offset);
  switch (k.kind) {
    case Kind::kI32: return std::to_string(*static_cast<const int32_t*>(field));
    case Kind::kU32: return std::to_string(*static_cast<const uint32_t*>(field));
    // The byte is promoted to int here, so the result is its digits and not a character.
    case Kind::kU8: return std::to_string(*static_cast<const uint8_t*>(field));
  }
  return "0";
}

// "NULL" (exactly) gives 25; other text is a decimal number in the C locale (none gives 0).
float ParseReticleSize(const char* text) {
  if (std::strcmp(text, "NULL") == 0) return 25.0f;
  const char* p = text;
  // std::from_chars accepts a minus sign but no plus sign, so a leading '+' is stepped over: "+30"
  // gives 30.
  if (*p == '+') ++p;
  float value = 0.0f;
  const auto result = std::from_chars(p, p + std::strlen(p), value);
  // Text after a valid number is ignored, so "12.5px" gives 12.5. A text with no number at its
  // start, or a number too large for a float, gives 0.
  return result.ec == std::errc() ? value : 0.0f;
}

// Splits the single number of the file into a method and a variant. Values 2 and 3 are the same
// method with variants 1 and 2; a value outside 0 to 3 gives that method with variant 0. With no
// entry in the file LoadConfig passes 2, hence method 2, variant 1.
void MapInputMethod(GameConfig& c, int32_t value) {
  switch (value) {
    case 0: c.inputMethod = 0; c.inputVariant = 1; break;
    case 1: c.inputMethod = 1; c.inputVariant = 1; break;
    case 2: c.inputMethod = 2; c.inputVariant = 1; break;
    case 3: c.inputMethod = 2; c.inputVariant = 2; break;
    default: c.inputMethod = 2; c.inputVariant = 0; break;
  }
}

void ApplyLoadLimits(GameConfig& c) {
  // The field is unsigned, so a number with the top bit set counts as huge and is cut to 120000,
  // not raised to 5000.
  c.netTimeOut = std::clamp<uint32_t>(c.netTimeOut, 5000, 120000);
  // Has a lower bound only; a longer wait is accepted as it stands.
  if (c.menuTimeOut < 5000) c.menuTimeOut = 5000;
  c.shadowDetailValue = std::min<uint8_t>(c.shadowDetailValue, 2);
  c.shadowDetail = std::min(c.shadowDetail, 2);
  c.maxViewDistance = std::max(c.maxViewDistance, 16000);
  c.mouseSpeed = std::max(c.mouseSpeed, 1);
  // GetCameraTurnFactor is computed from this value, so the range 1 to 4 keeps the factor between
  // 0.5 and 4.
  c.cameraTurnSpeed = std::clamp(c.cameraTurnSpeed, 1, 4);
}

}  // namespace

std::string CHXO_Data::WorkingFile(const char* name) {
  std::string folder = platform::GetWorkingDirectory();
  // Only the folder is cut. The separator and the name are added afterwards, so the file name is
  // complete in the returned string.
  if (folder.size() > 259) folder.resize(259);
  return folder + "/" + name;
}

bool CHXO_Data::IsKeepableAccount(const char* text) {
  if (!text) return false;
  const size_t n = std::strlen(text);
  if (n < 1 || n > 20) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Accepts the bytes 0x21 to 0x7E except the three listed. The lower bound has to be tested
    // before strchr, which would otherwise report a match for a zero byte at the end of its
    // string.
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"%'", c)) return false;
  }
  return true;
}

std::string CHXO_Data::LoadConfig() {
  std::string problems;
  // The path is kept in the object because SaveConfig writes to the same file later.
  platform::StrCopy(m_szConfigPath, sizeof(m_szConfigPath), WorkingFile("HXConfig.ini").c_str());
  GameConfig& c = m_Config;
  const platform::ProfileFile config(m_szConfigPath);
  // The table default goes along with each request, so a key that the file lacks still gives its
  // member a defined value.
  for (const IntKey& k : kIntKeys) StoreInt(c, k, config.GetInt(k.section, k.key, k.defaultValue));
  for (const TextKey& k : kTextKeys) {
    char* field = static_cast<char*>(Field(c, k.offset));
    config.GetString(k.section, k.key, k.defaultValue, field, k.limit + 1);
  }
  // Comes after the loops over both tables, since it corrects what they stored; running it earlier
  // would let the file's values overwrite the corrected ones.
  ApplyLoadLimits(c);
  c.reticleRunTime = 0;
  char text[256];
  // The default text "NULL" makes ParseReticleSize return 25, so a missing key and an explicit
  // "NULL" have the same effect.
  config.GetString("Interface", "MinRecticleSize", "NULL", text, sizeof(text));
  c.minRecticleSize = ParseReticleSize(text);
  MapInputMethod(c, static_cast<int32_t>(config.GetInt("Language", "InputMethod", 2)));
  // Longer than any account, so that an over-long value is seen whole and refused.
  char account[256];
  config.GetString(kLogin, kAccount, "", account, sizeof(account));
  // Emptied before the check, so a refused or missing account leaves no name from an earlier load.
  // An empty value is not reported as a problem; one that is refused is.
  c.keptAccount[0] = '\0';
  if (IsKeepableAccount(account))
    platform::StrCopy(c.keptAccount, sizeof(c.keptAccount), account);
  else if (account[0])
    problems += "HXConfig.ini [Login] Account is no account name (1 to 20 letters, digits or signs); no account is remembered\n";

  // Needs the iconMapFile text read above, since the file name of the icon map is itself a
  // setting.
  platform::StrCopy(m_szIconMapPath, sizeof(m_szIconMapPath), WorkingFile(c.iconMapFile).c_str());
  const platform::ProfileFile iconMap(m_szIconMapPath);
  // The keys of the icon map are the numbers from 1 upwards and the array starts at 0, so key "1"
  // fills iconMap[0]. An icon without a key gets 0.
  for (uint32_t n = 1; n <= GameConfig::kIconMapEntries; ++n) {
    c.iconMap[n - 1] = iconMap.GetInt("IconMap", std::to_string(n).c_str(), 0);
  }
  platform::StrCopy(m_szMissText, sizeof(m_szMissText), "MISS");
  platform::StrCopy(m_szAvoidText, sizeof(m_szAvoidText), "AVOID");
  // Has to follow the integer loop: the loop supplies the stored marker, and would overwrite the 2
  // that a finished move sets.
  if (c.movedDataFiles < 2) MoveDataFiles();
  return problems;
}

// Returns the table's value without applying the load limits. "Forward" gives 87 and
// "800x600/BigHeight" gives 600; text keys are not in this table and give 0.
int32_t CHXO_Data::ConfigDefault(const char* key) {
  const IntKey* k = key ? FindIntKey(key) : nullptr;
  return k ? k->defaultValue : 0;
}

void CHXO_Data::SaveConfig() {
  // The path is empty until LoadConfig has run; the bare file name is used then.
  const char* path = m_szConfigPath[0] ? m_szConfigPath : "HXConfig.ini";
  ::chmod(platform::ResolvePath(path).c_str(), 0644);  // a read-only copy is replaced
  GameConfig& c = m_Config;
  // Every key in one rewrite of the file; the texts live until it is written.
  std::vector<std::string> texts;
  // The write list keeps pointers into these strings. If the vector grew, it would move them, and
  // short strings carry their characters inside the object, so the pointers would dangle. There is
  // room for one text per saved name and one for MovedDataFiles; a further converted value needs a
  // larger reserve.
  texts.reserve(std::size(kSaveOrder) + 1);
  std::vector<platform::ProfileWrite> writes;
  for (const char* name : kSaveOrder) {
    // The star marks a text key and is not part of its name. The value is taken from iconMapFile
    // whatever follows the star, so another starred name would need its own member look-up here.
    if (name[0] == '*') {
      writes.push_back({kSys, name + 1, c.iconMapFile});
      continue;
    }
    const IntKey* k = FindIntKey(name);
    // A name in kSaveOrder that matches no table entry is passed over silently, so a misspelt one
    // would simply not be saved.
    if (k) writes.push_back({k->section, k->key, texts.emplace_back(IntText(c, *k)).c_str()});
  }
  // Written only once it is set, so a configuration whose files have not been moved gains no such
  // key.
  if (c.movedDataFiles != 0) writes.push_back({kSys, "MovedDataFiles", texts.emplace_back(std::to_string(c.movedDataFiles)).c_str()});
  // No kept account leaves no key behind.
  writes.push_back({kLogin, kAccount, c.keptAccount[0] ? c.keptAccount : nullptr});
  platform::WritePrivateProfileStrings(writes.data(), writes.size(), path);
}

// ---- Moving old per-user files --------------------------------------------------------------

namespace {

// The text from the last '.' (searched down to the second character), else the whole name.
const char* Extension(const std::string& name) {
  // The index runs from the last character down to 1, so a dot at the very start does not begin an
  // extension. "a.b.ui" gives ".ui", and an empty name skips the loop. The result points into
  // `name` and is valid only as long as that string is.
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] == '.') return name.c_str() + i;
  }
  return name.c_str();
}

bool StartsNoCase(const std::string& name, const char* prefix) {
  const size_t n = std::strlen(prefix);
  // The length is checked first, so a name shorter than the prefix is refused without comparing.
  return name.size() >= n && platform::StrEqualNoCase(std::string_view(name).substr(0, n), prefix);
}

// Chooses by name alone, ignoring case: "Hero.UI" and "PDAT7.dat" qualify. A .dat file also needs
// one of the two prefixes, which leaves "iconmap.dat", the default icon map, in the working folder
// where LoadConfig looks for it.
bool IsPerUserFile(const std::string& name) {
  const char* ext = Extension(name);
  if (platform::StrCompareNoCase(ext, ".ui") == 0) return true;
  const bool dat = platform::StrCompareNoCase(ext, ".dat") == 0;
  return dat && (StartsNoCase(name, "pdat") || StartsNoCase(name, "gnames"));
}

}  // namespace

// Works in two passes: the whole listing is read first and the moves follow, because "userdata"
// may be listed after the files that belong in it.
void CHXO_Data::MoveDataFiles() {
  const std::string folder = platform::GetWorkingDirectory();
  std::vector<platform::DirEntry> entries;
  platform::ListDirectory(folder.c_str(), entries);
  std::string userFolder;
  std::vector<std::string> candidates;
  for (const platform::DirEntry& e : entries) {
    if (e.name.empty() || e.name[0] == '.') continue;
    // An existing folder is taken with the spelling it has on disk, so "UserData" is used instead
    // of creating a second folder beside it. The first match wins. A link of that name is not
    // accepted as the target.
    if (e.isDirectory && !e.isSymlink && platform::StrEqualNoCase(e.name, "userdata")) {
      if (userFolder.empty()) userFolder = folder + "/" + e.name;
      continue;
    }
    // Only regular files move: never folders or links.
    if (!e.isDirectory && !e.isSymlink && IsPerUserFile(e.name)) candidates.push_back(e.name);
  }
  if (userFolder.empty()) {
    userFolder = folder + "/userdata";
    // Also fails when something else, such as a plain file or a link, already has this name. The
    // method then returns without setting the marker, so the next load that finds it below 2 tries
    // again.
    if (::mkdir(userFolder.c_str(), 0755) != 0) {
      platform::OutputDebugStringA("CHXO_Data::MoveDataFiles() - Failed to create save dir!");
      return;
    }
  }
  // The old name is removed only after the new one exists, so an interruption between the two
  // calls leaves the file reachable under both names. When the link cannot be made, for instance
  // because "userdata" already has that name, the old file stays where it was.
  for (const std::string& name : candidates) {
    const std::string from = folder + "/" + name;
    const std::string to = userFolder + "/" + name;
    // link + unlink never replaces a file already in the folder.
    if (::link(from.c_str(), to.c_str()) == 0) ::unlink(from.c_str());
  }
  // The files have changed folders, so path results remembered from before the move must not be
  // used again.
  platform::ClearPathCache();
  // Changes the value in memory only; it reaches the file with the next SaveConfig.
  m_Config.movedDataFiles = 2;
}
