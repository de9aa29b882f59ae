// The client data object: own character, configuration, registries of characters and objects,
// name caches, combat texts, effect icons, the list window and the data-file look-ups.
// One per game object; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/data/DataRecords.h"
#include "client/data/SocialData.h"
#include "client/data/GameConfig.h"
#include "client/data/MotionQueue.h"
#include "client/data/OwnSheet.h"
#include "client/data/PoolHash.h"
#include "client/data/PoolList.h"
#include "report/BugReportSettings.h"

class CHXO_TickTimer;
class IHXO_PerfCounters;

// The own character's state that the message handlers fill; zeroed by ResetOwnCharacter.
struct OwnCharacterState {
  char16_t name[kNameUnits];
  uint32_t nameLength;
  uint8_t stance;       // starts at 2
  uint8_t moveMode;     // starts at 2
  uint32_t flags;       // 0x8000 game master
  HotBarSlot hotBar[40];
  OwnCharacterSheet sheet;
};

class CHXO_Data {
 public:
  static constexpr uint32_t kTableBuckets = 128;
  static constexpr uint32_t kNameBuckets = 1024;
  static constexpr uint32_t kEntityNameSets = 128;
  static constexpr uint32_t kEntityNameWays = 16;
  static constexpr uint32_t kChatNames = 5;
  static constexpr uint32_t kMapScenes = 512;
  static constexpr uint32_t kClanLogos = 32;
  static constexpr uint32_t kMaxCombatTextsPerEntity = 10;
  static constexpr uint32_t kCombatTextSpacing = 500;
  static constexpr uint32_t kCombatTextDuration = 2000;
  static constexpr uint32_t kIconSpecial76 = 0xFCCCFCCCu;
  static constexpr uint32_t kIconSpecial75 = 0xFEEEFEEEu;

  // `perf` (may be null) times the look-ups and the allocations.
  explicit CHXO_Data(IHXO_PerfCounters* perf = nullptr);
  virtual ~CHXO_Data();
  CHXO_Data(const CHXO_Data&) = delete;
  CHXO_Data& operator=(const CHXO_Data&) = delete;

  // ---- Registries ----
  CharacterRecord* FindCharacter(uint32_t id);
  EntityRecord* FindObject(uint32_t id);
  EntityRecord* FindEntity(uint32_t id);  // objects first
  // Null when the id exists, kMaxRecords of the kind exist or nothing can be allocated.
  static constexpr uint32_t kMaxRecords = 8192;
  CharacterRecord* AddCharacter(uint32_t id);
  EntityRecord* AddObject(uint32_t id);
  // Also drop the target and the one-entry cache when they name the record, and the combat
  // texts that point at it.
  void RemoveCharacter(CharacterRecord* record);
  void RemoveCharacterById(uint32_t id);
  void RemoveObject(EntityRecord* record);
  void RemoveObjectById(uint32_t id);
  // Iterations over the tables; removing the record just returned is safe.
  CharacterRecord* FirstCharacter();
  CharacterRecord* NextCharacter();
  EntityRecord* FirstObject();
  EntityRecord* NextObject();
  void ClearEntities(bool clearIcons);
  uint32_t CharacterCount() const { return m_Characters.Count(); }
  uint32_t ObjectCount() const { return m_Objects.Count(); }

  // ---- Guild (kind 0) and character (kind 1) names ----
  NameEntry* FindName(uint32_t id, uint32_t kind);
  // Cut to 20 units; an existing entry is returned unchanged; another kind adds nothing.
  NameEntry* AddName(uint32_t id, uint32_t kind, const char16_t* text, uint32_t length);
  void ClearNames(uint32_t kind);

  // ---- Entity names shown in texts and tags (128 sets of 16) ----
  void CacheEntityName(uint32_t id, const char16_t* text, uint32_t length);
  // Copies at most `capacity` units; 1 when the cache holds the id (its use is refreshed).
  int GetCachedEntityName(uint32_t id, char16_t* buffer, uint32_t capacity, uint32_t* length);

  // ---- Recent chat partners ----
  // Slot 0-4, or -1 when the selected slot was reused or the length is below 1.
  int32_t RememberChatName(const char16_t* text, int32_t length);
  void ClearChatNames();

  // ---- Data-file look-ups ----
  int GetSceneName(uint32_t sceneId, char* buffer, uint32_t capacity) const;
  uint32_t GetSceneMusic(uint32_t sceneId) const;
  MapRecord* GetMapScene(uint32_t sceneId);
  uint32_t GetClanLogo(uint32_t clanId) const;
  float GetCameraTurnFactor() const;

  // ---- Configuration ("HXConfig.ini" in the working folder) ----
  // The problems found in the file, one line each ("" when none): a value that is refused is
  // left at its default.
  std::string LoadConfig();
  void SaveConfig();
  // The value a key of the file takes at the first start, when the file does not set it (its
  // name as saved, "section/key" for the window sizes); 0 for no such key.
  static int32_t ConfigDefault(const char* key);
  // An account name a log-in may send and the file may keep: 1 to 20 printable ASCII characters,
  // none of them a blank, '"', '%' or '\''.
  static bool IsKeepableAccount(const char* text);
  // Moves old per-user files of the working folder into "userdata" (regular files only, never
  // replacing one already there); MovedDataFiles becomes 2.
  void MoveDataFiles();

  // ---- Client data files (INI files in the working folder), in start-up order ----
  void LoadUIDefinition();
  void LoadSceneMap();
  void LoadMapData();
  void LoadCharWindow();
  void LoadProgressBar();
  void LoadClanLogos();
  void LoadCharCreation();
  void LoadBugReportSettings();
  int LoadLandmarks(uint32_t sceneId);
  void ClearLandmarks();
  void SaveBugReportOptions();
  // Texture list of the configured language (another language takes English) and width.
  const char* MenuTextureList(bool wide) const;
  const char* GameTextureList(bool wide) const;
  // Data of a character type or creation model slot (1-16); others give the defaults.
  const CharTypeData& CharType(int32_t type) const;
  CharModelSlot CharModel(int32_t slot) const;

  // ---- Per-user files ("userdata" under the working folder; "motd.dat" in it) ----
  // Nothing is read or written while the world id or the character id is 0. Loaders return 1
  // when the whole file was read; a file that states more than its records hold is malformed (0).
  int LoadPlayerData(uint32_t charId, PlayerDataRecord* record, int clear);
  bool SavePlayerData(uint32_t charId, const PlayerDataRecord* record);
  void ResetPlayerData();
  int LoadPlayerUI(uint32_t charId);
  bool SavePlayerUI(uint32_t charId);
  void ResetPlayerUI();
  void LoadGuildNames();
  bool SaveGuildNames();
  static int LoadMotd(MotdRecord* record);
  static bool SaveMotd(const MotdRecord* record);

  // ---- Server clock and own character ----
  uint32_t GetServerTime() const;
  void SetServerTime(uint32_t time, uint32_t delta);
  void ResetOwnCharacter();

  // ---- Combat texts ----
  CombatText* NewCombatText();
  uint32_t CountCombatTexts(uint32_t entityId) const;
  void ScheduleCombatTexts(uint32_t entityId);
  void RemoveCombatText(CombatText* record);
  void RemoveCombatTextsOf(uint32_t entityId);
  void RemovePendingCombatTexts(uint32_t entityId);
  void FirstCombatText();
  CombatText* NextCombatText();
  CHXO_PoolList<CombatText>& CombatTexts() { return m_CombatTexts; }

  // ---- Effect icons ----
  void AddEffectIcons(uint32_t mask, uint32_t mask2, uint32_t value);
  void RemoveEffectIcons(uint32_t mask, uint32_t mask2, int32_t force);
  void ClearEffectIcons();
  void GetEffectIcons(uint32_t* ids, uint32_t n, uint32_t* values, uint32_t* counts);
  uint32_t EffectIconCount() const { return m_EffectIcons.Count(); }

  // ---- List window ----
  void AddListWindowEntry(const ListWindowEntry& entry, int32_t kind);
  void ClearListWindowEntries();
  void FirstListWindowEntry();
  ListWindowEntry* NextListWindowEntry();
  uint32_t GetListWindowText(uint32_t id, uint32_t index, char16_t* buffer, uint32_t capacity);
  uint32_t ListWindowCount() const { return m_ListEntries.Count(); }

  // ---- State read and written by the game procedures ----
  uint32_t m_dwOwnCharId = 0;
  OwnCharacterState m_Own{};
  CHXO_TickTimer* m_pOwnTimer = nullptr;  // owned
  GameConfig m_Config;
  // Scene map, filled by the data-file loaders.
  uint32_t m_nSceneCount = 0;
  uint32_t m_nMapCount = 0;
  std::unique_ptr<SceneRecord[]> m_pScenes;
  std::unique_ptr<MapRecord[]> m_pMaps;  // kMapScenes records, made by the first map-data read
  uint32_t m_dwGameFilters = 31;
  uint32_t m_dwFriendlyFilters = 0;
  uint32_t m_dwNameTagFilters = 7;
  char m_szAvatarNodeTexture[256] = "radarblp.dds";
  char m_szNodeTexture[256] = "radarblp.dds";
  CharTypeData m_CharTypes[16];
  LoadingScreenData m_Loading = {};
  CharCreationData m_CharCreation;
  CHXO_BugReportSettings m_BugReport;
  LandmarkRecord m_Landmarks = {};
  ClanLogo m_ClanLogos[kClanLogos] = {};
  EntityRecord* m_pTarget = nullptr;
  int32_t m_nServerClockOffset = 0;
  int32_t m_bNamesChanged = 0;
  char m_szMissText[256] = "MISS";
  char m_szAvoidText[256] = "AVOID";
  // List window: kind (-1 none) and its companion words.
  int32_t m_nListKind = -1;
  uint32_t m_dwListOwnerId = 0;
  int32_t m_nListRemaining = 0;
  int32_t m_nListTotal = 0;
  int32_t m_nListStart = 0;
  int32_t m_bListNewPage = 0;
  // The ignore list's last page as its message gave it (total, first index); it outlives the
  // list window showing another list, so "/ignore +" pages on from it.
  int32_t m_nIgnoreTotal = 0;
  int32_t m_nIgnoreStart = 0;
  uint32_t m_ChatFilters[6] = {};
  int32_t m_nChatNameSelected = -1;
  char16_t m_ChatNames[kChatNames][kNameUnits] = {};
  int32_t m_ChatNameLengths[kChatNames] = {};
  uint32_t m_ChatNameTimes[kChatNames] = {};
  uint32_t m_dwWorldId = 0;
  uint32_t m_dwNamesVersion = 0;  // announced by the server, kept in the names file
  uint32_t m_dwNamesWord2 = 0;
  char m_szConfigPath[260] = "";
  char m_szIconMapPath[260] = "";
  char m_szMapDataPath[260] = "";

  // ---- Party, journal, chain powers and own allegiance (filled by the party and list messages) ----
  PartyList m_Party{};
  QuestJournalData m_Journal{};
  ChainPowerSet m_ChainPowers{};
  OwnAllegiance m_Allegiance{};

 private:
  // Working folder (at most 259 characters), a separator and the name.
  static std::string WorkingFile(const char* name);
  void PerfStart(uint32_t category) const;
  void PerfStop(uint32_t category, int32_t hit) const;
  CHXO_PoolHash<NameEntry>* NameCache(uint32_t kind);
  void RemoveCombatTextsPointingAt(const EntityRecord* record);
  // Removes the texts that `drop` selects, then puts the cursor back on its record when that
  // record is still in the list, else clears it.
  template <class Pred>
  void RemoveCombatTextsWhere(Pred drop);
  EffectIcon* FindEffectIcon(uint32_t icon);
  void AddEffectIcon(uint32_t icon, uint32_t value, bool countUp);
  void RemoveEffectIcon(uint32_t icon, bool force);
  ListWindowEntry* InsertListWindowEntry(const ListWindowEntry& entry);

  IHXO_PerfCounters* m_pPerf;
  CHXO_PoolHash<CharacterRecord> m_Characters;
  CHXO_PoolHash<EntityRecord> m_Objects;
  CHXO_PoolHash<NameEntry> m_GuildNames;
  CHXO_PoolHash<NameEntry> m_CharNames;
  CHXO_PoolList<CombatText> m_CombatTexts;
  CHXO_PoolList<EffectIcon> m_EffectIcons;
  CHXO_PoolList<CHXO_MotionQueue> m_MotionQueues;
  EntityNameSlot m_EntityNames[kEntityNameSets][kEntityNameWays] = {};
  CHXO_PoolList<ListWindowEntry> m_ListEntries;
  EntityRecord* m_pLastFound = nullptr;
};
