// The player's bug report: files, mail and progress.
#include "report/BugReport.h"

#include "platform/sys/Sys.h"
#include "renderer/JpegFile.h"
#include "report/MailText.h"

#include <ctime>

using namespace platform;

namespace {

constexpr const char* kMessageFile = "bugmsg.txt";
constexpr const char* kStatFile = "bugstat.txt";
constexpr const char* kScreenshotFile = "bugscr.jpg";

void Header(FILE* f, const char* title) { fprintf(f, "\r\n%s\r\n\r\n", title); }

void Pair(FILE* f, const char* label, const uint32_t (&v)[2]) { fprintf(f, "%s :\t%u / %u\r\n", label, v[0], v[1]); }

void ItemLine(FILE* f, int slot, const CHXO_BugStatData::Item& item, const char* suffix = "") {
  fprintf(f, "\t%d :\t%.10u:%.8X / %u / %.8X%s\r\n", slot, item.id, item.id, item.quantity, item.flags, suffix);
}

void Equipped(FILE* f, const char* label, uint32_t id) { fprintf(f, "%s :\t%.10u:%.8X\r\n", label, id, id); }

// The bits are tested in a fixed order and the first hit wins, so flags 0x18 give Weapon although
// the Item bit is set too. Without any of the four bits the suffix is empty.
const char* QuickSlotKind(uint32_t flags) {
  if (flags & 0x10) return "\t(Weapon)";
  if (flags & 0x08) return "\t(Item)";
  if (flags & 0x40) return "\t(Power)";
  if (flags & 0x20) return "\t(Skill)";
  return "";
}

// N comes from the array, so the loop follows a resized list. The first id 0 ends the output: ids
// 5, 7, 0, 9 print two lines.
template <size_t N>
void RankList(FILE* f, const char* label, const CHXO_BugStatData::IdRank (&list)[N]) {
  for (const auto& e : list) {
    if (e.id == 0) break;
    fprintf(f, "%s ID %d :\tRank %u\r\n", label, static_cast<int>(e.id), e.rank);
  }
}

void Position(FILE* f, const char* prefix, const float (&p)[3]) {
  fprintf(f, "%sPosition :\tx=%5.2f y=%5.2f z=%5.2f\r\n", prefix, p[0], p[1], p[2]);
}

void WriteCharacter(FILE* f, const CHXO_BugStatData& d) {
  fprintf(f, "CHAR STAT FILE FOR BUG REPORT, CHARID= %u (%X)\r\n\r\n", d.charId, d.charId);
  fprintf(f, "Level :\t%u\r\nXP :\t%u\r\nFaction String :\t%u\r\nStatus String :\t%u\r\n", d.level, d.xp,
          d.factionString, d.statusString);
  Pair(f, "HP", d.hp);
  Pair(f, "CP", d.cp);
  Pair(f, "AR/DR", d.arDr);
  Pair(f, "Physical Damage", d.physical);
  Pair(f, "Fire Damage", d.fire);
  Pair(f, "Cold Damage", d.cold);
  Pair(f, "Poison Damage", d.poison);
  Pair(f, "Lightning Damage", d.lightning);
  Pair(f, "Current Stance/WeaponSlot", d.stanceWeapon);
  fprintf(f, "Resistances (F/C/Po/L/Py) :\t%d / %d / %d / %d / %d\r\n", d.resistances[0], d.resistances[1],
          d.resistances[2], d.resistances[3], d.resistances[4]);
  Pair(f, "Strength", d.strength);
  Pair(f, "Agility", d.agility);
  Pair(f, "Constitution", d.constitution);
  Pair(f, "Mind", d.mind);
  Pair(f, "Perception", d.perception);
  fprintf(f, "Attribute Points :\t%u\r\n", d.attributePoints);
}

void WriteInventory(FILE* f, const CHXO_BugStatData& d) {
  Header(f, "CHAR INV [format SLOT / ITEM DEC:HEX / QUANTITY / FLAGS]");
  fprintf(f, "Gold/Stash :\t%u / %u\r\n", d.gold, d.stash);
  Pair(f, "Weight", d.weight);
  fprintf(f, "Mouse :\t%.10u:%.8X / %u / %.8X\r\n", d.mouse.id, d.mouse.id, d.mouse.quantity, d.mouse.flags);
  fprintf(f, "Inventory :\r\n");
  // The loop bounds repeat the array sizes of CHXO_BugStatData and must change with them. Empty
  // slots are printed too.
  for (int i = 0; i < 48; ++i) ItemLine(f, i + 1, d.inventory[i]);
  for (int i = 0; i < 2; ++i) fprintf(f, "Ring %d :\t%.10u:%.8X\r\n", i + 1, d.rings[i], d.rings[i]);
  Equipped(f, "Bracer", d.bracer);
  Equipped(f, "Footwear", d.footwear);
  Equipped(f, "Amulet", d.amulet);
  Equipped(f, "Shoulder Pads", d.shoulderPads);
  Equipped(f, "Armour", d.armour);
  Equipped(f, "Mask", d.mask);
  Equipped(f, "Weapon", d.weapon);
  fprintf(f, "Action Slots :\r\n");
  for (int i = 0; i < 6; ++i) ItemLine(f, i + 1, d.actionSlots[i]);
  fprintf(f, "Quick Slots :\r\n");
  for (int i = 0; i < 40; ++i) ItemLine(f, i + 1, d.quickSlots[i], QuickSlotKind(d.quickSlots[i].flags));
}

void WriteLists(FILE* f, const CHXO_BugStatData& d) {
  Header(f, "CHAR STANCES");
  RankList(f, "Stance", d.stances);
  fprintf(f, "Stance Points :\t%u\r\n", d.stancePoints);
  Header(f, "CHAR SKILLS");
  RankList(f, "Skill", d.skills);
  fprintf(f, "Skill Points :\t%u\r\n", d.skillPoints);
  Header(f, "CHAR POWERS");
  RankList(f, "Power", d.powers);
  fprintf(f, "Power Points :\t%u\r\n", d.powerPoints);
  Header(f, "CHAR PARTY");
  for (const auto& m : d.party) {
    if (m.id == 0) break;
    fprintf(f, "Char ID :\t%u (%.8X)\r\n\tHP / CP :\t%u%% / %u%%\r\nEffect Flags :\t%.8X %.8X\r\n", m.id, m.id,
            m.hpPercent, m.cpPercent, m.effects[0], m.effects[1]);
  }
}

// The dump writes into the same stream between the position and the closing blank line, so it must
// leave the stream open.
void WriteEntity(FILE* f, const char* heading, const CHXO_BugStatData::Entity& e, bool withDump) {
  fprintf(f, "%s :\t%u (%.8X)\r\n", heading, e.id, e.id);
  fprintf(f, "\tModelID :\t%u (%.8X)\t(model is %s)\r\n", e.modelId, e.modelId, e.modelLoaded ? "loaded" : "not loaded");
  fprintf(f, "\tLabel :\t%u\r\n", e.label);
  if (e.modelLoaded) {
    Position(f, "\t", e.position);
    if (withDump && (e.kind == 1 || e.kind == 2) && e.dump) e.dump(f);
  }
  fprintf(f, "\r\n");
}

void WriteSurroundings(FILE* f, const CHXO_BugStatData& d) {
  Header(f, "SURROUNDING ENVIRONMENT");
  fprintf(f, "SceneID :\t%u\r\nModelID :\t%u (%.8X)\r\n", d.sceneId, d.modelId, d.modelId);
  Position(f, "", d.position);
  for (const auto& e : d.characters) WriteEntity(f, "PC or NPC ID", e, true);
  for (const auto& e : d.objects) WriteEntity(f, "Game Object ID", e, false);
}

}  // namespace

// The clock is the wall clock unless a test sets another.
CHXO_BugReport::CHXO_BugReport(CHXO_BugReportHost& host, CHXO_BugMailer& mailer, CHXO_BugReportSettings& settings,
                               std::string folder)
    : m_host(host), m_mailer(mailer), m_settings(settings), m_folder(std::move(folder)),
      m_clock([] { return static_cast<int64_t>(time(nullptr)); }) {}

// Writes one of two formats. English-only text becomes single bytes, at most 2048, and an empty
// result writes no file. Otherwise the text is UTF-16 with a mark and a terminator, at most 2 +
// 1023 * 2 + 2 = 2050 bytes, and an empty message still gives 4 bytes.
bool CHXO_BugReport::WriteMessageFile(const std::string& path, std::u16string_view message, bool englishOnly) {
  if (englishOnly) {
    std::string text = Utf16ToCp1252(message);
    if (text.size() > 2048) text.resize(2048);
    if (text.empty()) return false;
    return WriteWholeFile(path.c_str(), text.data(), text.size());
  }
  const size_t units = message.size() < 1023 ? message.size() : 1023;
  // The little-endian byte order mark. The loop then stores the low byte first by hand, whatever
  // the machine's own order: 0x20AC becomes AC 20.
  std::string bytes("\xFF\xFE", 2);
  for (size_t i = 0; i < units; ++i) {
    bytes += static_cast<char>(message[i] & 0xFF);
    bytes += static_cast<char>(message[i] >> 8);
  }
  bytes.append(2, '\0');
  return WriteWholeFile(path.c_str(), bytes.data(), bytes.size());
}

bool CHXO_BugReport::WriteStatFile(const std::string& path, const CHXO_BugStatData& data) {
  FILE* f = OpenFile(path.c_str(), "wb");
  if (f == nullptr) {
    LogLine("Bug report: cannot create %s", path.c_str());
    return false;
  }
  WriteCharacter(f, data);
  WriteInventory(f, data);
  WriteLists(f, data);
  WriteSurroundings(f, data);
  // The stream's error flag stays set after a failed write, so it is tested once here and not
  // after each fprintf. It has to be read before fclose.
  const bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

bool CHXO_BugReport::SaveScreenshot(const std::string& path, uint32_t width, uint32_t height,
                                    const std::vector<uint8_t>& bgra, int quality) {
  // Dividing the buffer size avoids a product that could overflow. For 640 x 480, 1228800 bytes
  // give 480 rows and pass; one byte less gives 479 and is refused. Width is a divisor, so its
  // test for 0 must stay in front.
  if (width == 0 || height == 0 || bgra.size() / 4 / width < height) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  // Swaps red and blue and drops alpha: pixel 1 is read from bytes 4 to 6 and written to bytes 3
  // to 5.
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    rgb[i * 3 + 0] = bgra[i * 4 + 2];
    rgb[i * 3 + 1] = bgra[i * 4 + 1];
    rgb[i * 3 + 2] = bgra[i * 4 + 0];
  }
  JpegFile jpeg;
  return jpeg.SaveRGB(path.c_str(), rgb.data(), width, height, 1, quality) == 1;
}

bool CHXO_BugReport::CanOpen() {
  if (!m_mailer.IsBusy()) return true;
  m_host.ShowSystemText(kTextBusy);
  return false;
}

// The address is checked before anything changes, so a refusal leaves the stored address and the
// earlier files alone. True stands for an accepted address, whatever the two file writers return.
bool CHXO_BugReport::AcceptSubmission(const char* address, std::u16string_view message) {
  if (address == nullptr || !IsValidMailAddress(address)) {
    m_host.ShowSystemText(kTextBadAddress);
    return false;
  }
  StrCopy(m_settings.email, sizeof m_settings.email, address);
  // Old files go first: an empty English-only message writes no file, and Compose would otherwise
  // attach the text of an earlier report under the same name.
  DeleteFiles();
  WriteMessageFile(File(kMessageFile), message, m_settings.englishOnly == 1);
  CHXO_BugStatData data;
  m_host.FillStatData(data);
  WriteStatFile(File(kStatFile), data);
  return true;
}

void CHXO_BugReport::TakeScreenshotAndCompose() {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  bool saved = false;
  if (m_host.GrabFrontBuffer(width, height, pixels))
    saved = SaveScreenshot(File(kScreenshotFile), width, height, pixels, BugImageQuality(m_settings.imageQuality));
  Compose(saved);
}

bool CHXO_BugReport::Compose(bool withScreenshot) {
  if (m_mailer.IsBusy()) {  // a report still in flight keeps its mail
    m_host.ShowSystemText(kTextRefused);
    return false;
  }
  const uint32_t charId = m_host.OwnCharacterId();
  // The clock is read once, so subject, body and the notice to the server agree. The subject holds
  // the low 32 bits in hex (1000 becomes 000003E8), the body the local date and time.
  const int64_t now = m_clock();
  const time_t t = static_cast<time_t>(now);
  tm local{};
  localtime_r(&t, &local);
  char date[16], clock[16];
  strftime(date, sizeof date, "%m/%d/%y", &local);
  strftime(clock, sizeof clock, "%H:%M:%S", &local);
  const std::string version = m_host.VersionText();
  const std::string subject =
      Format("Bug Report Session ID %.8X %.8X , Client V. %s", charId, static_cast<uint32_t>(now), version.c_str());
  // Body lines and attachments are appended to what is there, so the mailer must be emptied first.
  m_mailer.Clear();
  m_mailer.SetServer(m_settings.SmtpServer());
  // Send refuses an empty sender, so a player without an address gets a fixed name. SenderRecord
  // uses text that fails the address check as the display name, with the recipient as the address.
  m_mailer.SetHeader(m_settings.email[0] != '\0' ? m_settings.email : "HXO Client", m_settings.recipient, subject.c_str());
  const std::string lines[] = {
      "Player-initiated bug report",
      "===",
      Format("Reported on: %s", date),
      Format("Time: %s", clock),
      Format("User ID: %s", m_host.AccountName().c_str()),
      Format("Character ID: %u (%.8X)", charId, charId),
      withScreenshot ? "Screenshot is attached." : "User did not attach screenshot.",
      Format("This is an automated message generated by HXO Client Version %s", version.c_str()),
      "===",
  };
  for (const std::string& line : lines) m_mailer.AddBodyLine(line.c_str(), true);
  if (withScreenshot) m_mailer.AddAttachment(File(kScreenshotFile).c_str());
  for (const char* name : {kMessageFile, kStatFile, "BRGLog.txt", "BRGEngineLog.txt", "NetLog.txt"})
    m_mailer.AddAttachment(File(name).c_str());
  // With the busy case answered above, false means that a mail field is empty. A worker that
  // cannot start still returns true, and the next Update shows the failed connection.
  if (!m_mailer.Send(true)) {
    m_host.ShowSystemText(kTextRefused);
    m_mailer.Clear();
    return false;
  }
  m_host.ShowSystemText(kTextSending);
  m_host.SendBugReport(charId, static_cast<uint32_t>(now));
  return true;
}

// Must keep running while a mail is under way: busy stays set after the send until the Clear
// below, and CanOpen and Compose refuse meanwhile. A state that passes between two calls is not
// shown, so 705 can follow 702 directly.
void CHXO_BugReport::Update() {
  bool done = false;
  const int text = m_mailer.TakeStateText(&done);
  if (text != 0) m_host.ShowSystemText(text);
  if (done) {
    // The worker stores its final state as its last step, after the mail fields are read and the
    // connection is closed, so both can go now.
    m_mailer.Clear();
    DeleteFiles();
  }
}

// The logs that Compose attaches are left in place. A name without a file does no harm, since the
// result is not used.
void CHXO_BugReport::DeleteFiles() {
  for (const char* name : {kScreenshotFile, kMessageFile, kStatFile}) DeleteFileA(File(name).c_str());
}
