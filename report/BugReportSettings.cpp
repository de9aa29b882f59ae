// Loading and saving the report mail settings.
#include "report/BugReportSettings.h"

#include "platform/sys/Sys.h"
#include "report/MailText.h"

#include <cstring>

#ifndef HX_REPORT_SERVER
#define HX_REPORT_SERVER "127.0.0.1"
#endif
#ifndef HX_REPORT_RECIPIENT
#define HX_REPORT_RECIPIENT ""
#endif

using namespace platform;

const char* CHXO_BugReportSettings::BuiltInServer() { return HX_REPORT_SERVER; }
const char* CHXO_BugReportSettings::BuiltInRecipient() { return HX_REPORT_RECIPIENT; }

void CHXO_BugReportSettings::Load(const std::string& folder) {
  const std::string list = folder + "/bugrpt.ini";
  // NULL stands for a missing key, so the log line below is written only for a recipient that was
  // given but fails the check.
  GetPrivateProfileStringA("ServerList", "SendTo", "NULL", recipient, sizeof recipient, list.c_str());
  if (strcmp(recipient, "NULL") == 0 || !IsValidMailAddress(recipient)) {
    if (strcmp(recipient, "NULL") != 0) LogLine("Report: SendTo in %s is no mail address; the built-in one is used", list.c_str());
    StrCopy(recipient, sizeof recipient, BuiltInRecipient());
  }
  serverCount = 0;
  // Keys are read from Server1 upward until the first gap: with only Server1 and Server3 in the
  // file, one server is kept.
  for (int n = 1; n <= kMaxServers; ++n) {
    char key[16];
    FormatBounded(key, sizeof key, "Server%d", n);
    char value[256];
    GetPrivateProfileStringA("ServerList", key, "NULL", value, sizeof value, list.c_str());
    if (strcmp(value, "NULL") == 0) break;
    StrCopy(servers[serverCount++], sizeof servers[0], value);
  }
  // SmtpServer falls back to servers[0] without looking at serverCount, so the list must not stay
  // empty.
  if (serverCount == 0) StrCopy(servers[serverCount++], sizeof servers[0], BuiltInServer());

  // Kept for SaveOptions, so that the address goes back to the file it was read from.
  optionsPath = folder + "/bugrptop.ini";
  GetPrivateProfileStringA("Options", "E-mail", "", email, sizeof email, optionsPath.c_str());
  if (email[0] != '\0' && !IsValidMailAddress(email)) {
    LogLine("Report: E-mail in %s is no mail address and is ignored", optionsPath.c_str());
    email[0] = '\0';
  }
  englishOnly = static_cast<int32_t>(GetPrivateProfileIntA("Options", "EnglishOnly", 0, optionsPath.c_str()));
  imageQuality = static_cast<int32_t>(GetPrivateProfileIntA("Options", "ImageQuality", 1, optionsPath.c_str()));
  GetPrivateProfileStringA("Options", "AltSmtp", "", altSmtp, sizeof altSmtp, optionsPath.c_str());
}

bool CHXO_BugReportSettings::SaveOptions() const {
  if (email[0] == '\0') return false;
  // Without an earlier Load there is no stored path, and the bare file name is used.
  const std::string path = optionsPath.empty() ? std::string("bugrptop.ini") : optionsPath;
  return WritePrivateProfileStringA("Options", "E-mail", email, path.c_str()) != 0;
}

const char* CHXO_BugReportSettings::SmtpServer() const { return altSmtp[0] != '\0' ? altSmtp : servers[0]; }

int BugImageQuality(int32_t setting) {
  switch (setting) {
    case 0: return 35;
    case 2: return 65;
    case 3: return 80;
    // Setting 1, the default in Load, lands here together with values out of range, so a wrong
    // entry in the file gives 50 as well.
    default: return 50;
  }
}
