// One mail and its MIME text: sender, recipients, subject, text parts, file attachments and
// headers, each part or file encoded as 7bit, 8bit, quoted-printable or base64.
#pragma once

#include "platform/sys/Sys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct CSmtpAddress {
  std::string name;     // display name, may be empty
  std::string address;
};

enum SmtpEncoding : int32_t { kEncodeAuto = 0, kEncode7Bit = 1, kEncode8Bit = 2, kEncodeQP = 3, kEncodeBase64 = 4 };

struct CSmtpPart {
  std::string contentType = "text/plain";
  std::string charset = "iso-8859-1";
  std::string contentId;
  int32_t encoding = kEncodeAuto;
  std::string text;
};

struct CSmtpAttachment {
  std::string contentType;  // empty: chosen by the file's extension
  std::string charset = "iso-8859-1";
  std::string contentId;
  int32_t encoding = kEncodeAuto;
  std::string path;
  std::string displayName;  // empty: the file name part of the path
  int32_t inlined = 0;      // 0: disposition attachment, 1: inline
};

class CSmtpMessage {
 public:
  // The whole message text may not pass this size; attachments that would are left out.
  static constexpr size_t kMaxMessageBytes = 16u << 20;

  // Takes the local time and its offset from UTC.
  CSmtpMessage();

  CSmtpAddress m_Sender;
  CSmtpAddress m_Recipient;
  std::string m_Subject;
  std::vector<CSmtpPart> m_Parts;
  std::vector<CSmtpAddress> m_CC;   // named in To and sent RCPT TO
  std::vector<CSmtpAddress> m_BCC;  // sent RCPT TO only
  std::vector<CSmtpAttachment> m_Attachments;
  int32_t m_MultipartKind = 0;      // 0 automatic, 1 mixed, 2 alternative, 3 related
  std::string m_MessageId;

  // Date of the message and its zone as signed hhmm (tests fix them).
  void SetDate(const platform::SYSTEMTIME& local, int32_t zoneOffset);
  int32_t ZoneOffset() const { return m_zoneOffset; }

  // Header list: setting a name removes an entry of that name and appends the new one.
  void SetHeader(const std::string& name, const std::string& value);
  void RemoveHeader(const std::string& name);
  const std::string* FindHeader(const std::string& name) const;
  const std::vector<std::pair<std::string, std::string>>& Headers() const { return m_headers; }

  void BuildHeaders();
  // The whole message text (headers and body), ready for DATA.
  void BuildBody(std::string& out);

  // Encodes data (the text itself when data is null); name receives the encoding's name.
  static void Encode(int32_t encoding, std::string& text, std::string& name, const void* data = nullptr,
                     size_t length = 0);
  // Zone offset (signed hhmm) from a bias in minutes west of UTC.
  static int32_t ZoneFromBias(int32_t biasMinutes);

 private:
  std::string DateText() const;

  std::vector<std::pair<std::string, std::string>> m_headers;
  platform::SYSTEMTIME m_date{};
  int32_t m_zoneOffset = 0;
};

int32_t ChooseEncoding(const void* data, size_t length);
void WrapLines(std::string& out, std::string_view text, size_t width);
void EncodeQuotedPrintable(std::string& out, std::string_view text);
void StripTo7Bit(std::string& out, std::string_view text);
// Every line that begins with '.' gets a second one in front.
void DotStuff(std::string& text);
// Bare CR and LF become CR LF.
std::string ToCrLf(std::string_view text);
// Content type registered for a file name's extension ("application/octet-stream" when none).
std::string ContentTypeForName(std::string_view name);
