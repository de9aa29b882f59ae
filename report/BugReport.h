// The player's bug report without its window: the address check, the three report files
// ("bugmsg.txt", "bugstat.txt", "bugscr.jpg"), the mail through the game's report mailer and
// the mailer's progress texts. The game reaches it through CHXO_BugReportHost (its data, the
// front buffer, system texts, the zone server) and drives the window itself.
#pragma once

#include "report/BugMailer.h"
#include "report/BugReportSettings.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Character statistics of "bugstat.txt", filled by the game from its data object.
struct CHXO_BugStatData {
  struct Item {
    uint32_t id = 0, quantity = 0, flags = 0;
  };
  struct IdRank {
    uint32_t id = 0, rank = 0;
  };
  struct PartyMember {
    uint32_t id = 0, hpPercent = 0, cpPercent = 0, effects[2] = {};
  };
  struct Entity {
    uint32_t id = 0, modelId = 0, label = 0;
    int32_t kind = 0;  // 1 and 2: characters with a debug dump
    bool modelLoaded = false;
    float position[3] = {};
    std::function<void(FILE*)> dump;  // the character's debug dump into the same file
  };

  uint32_t charId = 0;
  uint32_t level = 0, xp = 0, factionString = 0, statusString = 0;
  uint32_t hp[2] = {}, cp[2] = {}, arDr[2] = {};
  uint32_t physical[2] = {}, fire[2] = {}, cold[2] = {}, poison[2] = {}, lightning[2] = {};
  uint32_t stanceWeapon[2] = {};
  int32_t resistances[5] = {};  // fire, cold, poison, lightning, physical
  uint32_t strength[2] = {}, agility[2] = {}, constitution[2] = {}, mind[2] = {}, perception[2] = {};
  uint32_t attributePoints = 0;
  uint32_t gold = 0, stash = 0, weight[2] = {};
  Item mouse;
  Item inventory[48];
  uint32_t rings[2] = {}, bracer = 0, footwear = 0, amulet = 0, shoulderPads = 0, armour = 0, mask = 0, weapon = 0;
  Item actionSlots[6];
  Item quickSlots[40];
  IdRank stances[10];  // each list ends at the first id 0
  uint32_t stancePoints = 0;
  IdRank skills[20];
  uint32_t skillPoints = 0;
  IdRank powers[100];
  uint32_t powerPoints = 0;
  PartyMember party[10];
  uint32_t sceneId = 0, modelId = 0;
  float position[3] = {};
  std::vector<Entity> characters;
  std::vector<Entity> objects;
};

// What the game gives the bug report.
class CHXO_BugReportHost {
 public:
  virtual ~CHXO_BugReportHost() = default;
  virtual uint32_t OwnCharacterId() = 0;
  virtual std::string AccountName() = 0;
  virtual std::string VersionText() = 0;  // the client version of "version.txt"
  virtual void FillStatData(CHXO_BugStatData& out) = 0;
  // The front buffer as width x height pixels of 4 bytes (blue, green, red, alpha), rows from
  // the top; false when it cannot be read.
  virtual bool GrabFrontBuffer(uint32_t& width, uint32_t& height, std::vector<uint8_t>& bgra) = 0;
  // A string-table text as a system message in 0xFFFF00FF.
  virtual void ShowSystemText(int textId) = 0;
  // Tells the zone server that the report with this id was sent.
  virtual void SendBugReport(uint32_t charId, uint32_t time) = 0;
};

class CHXO_BugReport {
 public:
  static constexpr int kTextSending = 702, kTextBusy = 1040, kTextBadAddress = 789, kTextRefused = 706;

  // folder: the working folder holding the report files and the logs.
  CHXO_BugReport(CHXO_BugReportHost& host, CHXO_BugMailer& mailer, CHXO_BugReportSettings& settings,
                 std::string folder);

  // Before the window opens: false (text 1040 shown) while the mailer is busy.
  bool CanOpen();
  // The window's send button: a valid address is stored and the message and statistics files
  // are written (true; the game then closes the window and posts the screenshot event or calls
  // Compose(false)); otherwise text 789 and false.
  bool AcceptSubmission(const char* address, std::u16string_view message);
  // The screenshot event: grabs, writes "bugscr.jpg" and composes (without the picture when
  // the grab or the write failed).
  void TakeScreenshotAndCompose();
  // Builds the mail and starts it on the mailer's worker: text 702 and the server told, or
  // text 706 and the mailer cleared when refused.
  bool Compose(bool withScreenshot);
  // The game's per-frame update: shows the mailer's progress; clears the mailer and deletes
  // the report files when the send ended.
  void Update();
  void DeleteFiles();

  void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

  static bool WriteMessageFile(const std::string& path, std::u16string_view message, bool englishOnly);
  static bool WriteStatFile(const std::string& path, const CHXO_BugStatData& data);
  static bool SaveScreenshot(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& bgra,
                             int quality);

 private:
  std::string File(const char* name) const { return m_folder + "/" + name; }

  CHXO_BugReportHost& m_host;
  CHXO_BugMailer& m_mailer;
  CHXO_BugReportSettings& m_settings;
  std::string m_folder;
  std::function<int64_t()> m_clock;
};
