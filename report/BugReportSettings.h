// Mail settings of the crash and bug reports: "bugrpt.ini" [ServerList] (recipient, mail
// servers) and "bugrptop.ini" [Options] (the player's address, text mode, image quality,
// alternative server). Built-in values come from the build (HX_REPORT_SERVER,
// HX_REPORT_RECIPIENT), never from the code.
#pragma once

#include <cstdint>
#include <string>

struct CHXO_BugReportSettings {
  static constexpr int kMaxServers = 10;

  char servers[kMaxServers][256] = {};
  int serverCount = 0;
  char recipient[256] = {};
  char email[256] = {};      // the player's own address ("E-mail")
  char altSmtp[256] = {};
  int32_t englishOnly = 0;
  int32_t imageQuality = 1;
  std::string optionsPath;   // full path of "bugrptop.ini"

  // Reads both files from folder (a missing file gives the defaults). Addresses that fail the
  // address check are dropped: a bad recipient gives the built-in one, a bad E-mail none.
  void Load(const std::string& folder);
  // Writes E-mail back to "bugrptop.ini"; nothing when it is empty.
  bool SaveOptions() const;
  // The SMTP server: AltSmtp when set, else the first server.
  const char* SmtpServer() const;

  static const char* BuiltInServer();
  static const char* BuiltInRecipient();
};

// JPEG quality of the report's screenshot for an "ImageQuality" value (0..3, else 50).
int BugImageQuality(int32_t setting);
