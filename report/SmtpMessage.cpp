// MIME composition of a report mail and the text encodings it chooses from.
#include "report/SmtpMessage.h"

#include "report/Base64.h"
#include "report/MailText.h"

#include <ctime>

namespace {

// Turns a CSmtpMessage into the text sent after DATA. BuildBody encodes the parts and attachments
// first, picks boundaries that occur in none of the results, sets the headers and writes
// everything out. Encode takes or chooses an encoding, passes the bytes to the matching helper and
// finishes with DotStuff, so the content cannot end the SMTP data early. Building also changes the
// message itself, since headers and the multipart kind are stored in it.
constexpr std::string_view kBreakChars = " -;.,?!";

bool IsPrintable(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r'; }

// Calls fn(line, hasEnd) for each line; a line ends at CR, and an LF right after it belongs to
// the line end.
template <class Fn>
void ForEachLine(std::string_view text, Fn fn) {
  // "a\r\nb" gives ("a", true) and ("b", false); a closing line end adds no empty line, and empty
  // text gives no call. A lone LF does not end a line.
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos) {
      fn(text.substr(pos), false);
      return;
    }
    fn(text.substr(pos, cr - pos), true);
    pos = cr + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

// The text encodings stop at the first zero byte, so a caller forcing one of them loses what
// follows. ChooseEncoding picks base64 for such data.
std::string_view UpToZero(const void* data, size_t length) {
  const auto* p = static_cast<const char*>(data);
  size_t n = 0;
  while (n < length && p[n] != '\0') ++n;
  return std::string_view(p, n);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::StrEqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::string FileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The kind keeps the outer and inner boundary different for the same tick; tick 0x1A2B with kind
// "000" ends in "_000_00001A2B".
std::string Boundary(const char* kind, uint32_t tick) {
  return platform::Format("CSmtpMsgPart123X456_%s_%8.8X", kind, tick);
}

struct EncodedAttachment {
  std::string name;
  std::string contentType;
  std::string encodingName;
  std::string text;
  // Points into m_Attachments, which must not change while BuildBody uses the entry.
  const CSmtpAttachment* source;
};

}  // namespace

int32_t ChooseEncoding(const void* data, size_t length) {
  // Also keeps the percentage below from dividing by zero.
  if (length == 0) return kEncode7Bit;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t printable = 0;
  size_t lineLength = 0;
  bool longLine = false, other = false, needsBase64 = false;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = p[i];
    if (IsPrintable(c)) ++printable;
    else other = true;
    // Zero bytes and bare line ends would not survive the text encodings.
    if (c == 0) needsBase64 = true;
    if (c == '\r') {
      if (i + 1 >= length || p[i + 1] != '\n') needsBase64 = true;
    } else if (c == '\n') {
      if (i == 0 || p[i - 1] != '\r') needsBase64 = true;
    }
    if (c == '\r' || c == '\n') {
      lineLength = 0;
    } else if (++lineLength > 76) {
      longLine = true;
    }
  }
  // The percentage is rounded down: of 100 bytes, 89 printable ones give base64 and 90 stay with a
  // text encoding.
  if (needsBase64 || printable * 100 / length <= 89) return kEncodeBase64;
  // Quoted-printable comes before 8bit because its soft breaks vanish on decoding, while WrapLines
  // would put real line ends into long lines.
  if (longLine) return kEncodeQP;
  if (other) return kEncode8Bit;
  return kEncode7Bit;
}

void WrapLines(std::string& out, std::string_view text, size_t width) {
  // out is emptied before text is read, so text must not point into it.
  out.clear();
  // A width of 0 would cut empty pieces forever.
  if (width == 0) width = 1;
  ForEachLine(text, [&](std::string_view line, bool hasEnd) {
    const bool hasBreak = line.find_first_of(kBreakChars) != std::string_view::npos;
    std::string_view rest = line;
    while (rest.size() > width) {
      size_t piece = width;
      // Cuts behind the last break character that fits. With width 10, "hello world foo" has 'l'
      // in tenth place, so the scan goes back to the blank and cuts "hello "; "world foo" then
      // fits. Without a break character in reach the cut falls at the full width.
      if (hasBreak && kBreakChars.find(rest[width - 1]) == std::string_view::npos) {
        for (size_t j = width - 1; j-- > 0;) {
          if (kBreakChars.find(rest[j]) != std::string_view::npos) {
            piece = j + 1;
            break;
          }
        }
      }
      out.append(rest.substr(0, piece));
      out += "\r\n";
      rest.remove_prefix(piece);
    }
    out.append(rest);
    if (hasEnd) out += "\r\n";
  });
}

void EncodeQuotedPrintable(std::string& out, std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (unsigned char c : text) {
    // '=' (0x3D) is the one printable character left out, since it starts an escape; it becomes
    // "=3D".
    const bool plain = c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x3C) || (c >= 0x3E && c <= 0x7E);
    if (plain) escaped += static_cast<char>(c);
    else escaped += platform::Format("=%2.2X", c);
  }
  out.clear();
  ForEachLine(escaped, [&](std::string_view line, bool hasEnd) {
    std::string rest(line);
    for (;;) {
      // A soft break takes 75 characters plus '=', 76 in all. An escape is three characters long,
      // so one starting at index 74 or 73 would be torn; the cut then moves in front of it. One
      // starting at 72 ends at 74 and fits.
      if (rest.size() >= 77) {
        size_t n = 75;
        if (rest[74] == '=') n = 74;
        else if (rest[73] == '=') n = 73;
        out.append(rest, 0, n);
        out += "=\r\n";
        rest.erase(0, n);
        continue;
      }
      // Mail systems may strip blanks at a line's end, so the last one is escaped. That adds two
      // characters: a line of 76 ending in a blank grows to 78, and the next round splits it.
      if (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
        const char last = rest.back();
        rest.pop_back();
        rest += platform::Format("=%2.2X", static_cast<unsigned char>(last));
        continue;
      }
      out += rest;
      break;
    }
    if (hasEnd) out += "\r\n";
  });
}

void StripTo7Bit(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) >= 0x7F) c = '?';
}

void DotStuff(std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  // True at first because the content follows the blank line that ends its headers. The receiver
  // removes the added dot again: ".x" travels as "..x".
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  text.swap(out);
}

// "a\nb\r\nc\rd" comes out with three CR LF pairs. Without this step, bare line ends in a part
// would make ChooseEncoding pick base64.
std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ContentTypeForName(std::string_view name) {
  struct Row {
    const char* extension;
    const char* type;
  };
  static const Row kTypes[] = {
      {".txt", "text/plain"},  {".log", "text/plain"},  {".ini", "text/plain"},  {".htm", "text/html"},
      {".html", "text/html"},  {".xml", "text/xml"},    {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
      {".png", "image/png"},   {".bmp", "image/bmp"},   {".gif", "image/gif"},  {".zip", "application/x-zip-compressed"},
  };
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot);
    for (const Row& r : kTypes)
      if (platform::StrEqualNoCase(ext, r.extension)) return r.type;
  }
  return "application/octet-stream";
}

// Converts minutes west of UTC into the decimal form hhmm. Division truncates toward zero, so both
// terms share a sign: -330 gives 30 + 500 = 530, and 300 gives -500.
int32_t CSmtpMessage::ZoneFromBias(int32_t bias) { return -(bias % 60) - (bias / 60) * 100; }

CSmtpMessage::CSmtpMessage() {
  platform::GetLocalTime(&m_date);
  const time_t now = time(nullptr);
  tm local{};
  // tm_gmtoff counts seconds east of UTC, hence the minus: 3600 becomes a bias of -60 and an
  // offset of 100.
  if (localtime_r(&now, &local) != nullptr) m_zoneOffset = ZoneFromBias(static_cast<int32_t>(-local.tm_gmtoff / 60));
}

void CSmtpMessage::SetDate(const platform::SYSTEMTIME& local, int32_t zoneOffset) {
  m_date = local;
  m_zoneOffset = zoneOffset;
}

void CSmtpMessage::RemoveHeader(const std::string& name) {
  for (auto it = m_headers.begin(); it != m_headers.end();) {
    if (it->first == name) it = m_headers.erase(it);
    else ++it;
  }
}

void CSmtpMessage::SetHeader(const std::string& name, const std::string& value) {
  // Removing first keeps the name unique and moves the header to the end of the list, which
  // BuildBody writes in reverse. Names are compared with case, so "subject" would not replace
  // "Subject".
  RemoveHeader(name);
  m_headers.emplace_back(name, value);
}

const std::string* CSmtpMessage::FindHeader(const std::string& name) const {
  for (const auto& h : m_headers)
    if (h.first == name) return &h.second;
  return nullptr;
}

// RFC 5322 date: two-digit hours, "+0000" for UTC.
std::string CSmtpMessage::DateText() const {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The sign is printed separately so that the padding works on a positive number: -530 becomes
  // "-0530".
  const int offset = m_zoneOffset < 0 ? -m_zoneOffset : m_zoneOffset;
  return platform::Format("%s, %u %s %u %02u:%02u:%02u %c%4.4d", kDays[m_date.wDayOfWeek % 7], m_date.wDay,
                          kMonths[(m_date.wMonth + 11) % 12], m_date.wYear, m_date.wHour, m_date.wMinute,
                          m_date.wSecond, m_zoneOffset < 0 ? '-' : '+', offset);
}

namespace {

// Text inside a quoted header string: no control characters, quotes or backslashes.
std::string QuotedText(std::string_view text) {
  std::string out = CleanHeaderValue(text);
  std::erase_if(out, [](char c) { return c == '"' || c == '\\'; });
  return out;
}

std::string AddressText(const CSmtpAddress& a) {
  std::string out;
  const std::string name = QuotedText(a.name);
  if (!name.empty()) out += "\"" + name + "\" ";
  if (!a.address.empty()) out += "<" + CleanHeaderValue(a.address) + ">";
  return out;
}

}  // namespace

void CSmtpMessage::BuildHeaders() {
  const std::pair<const char*, const char*> defaults[] = {
      {"X-Priority", "3 (Normal)"}, {"X-MSMail-Priority", "Normal"}, {"X-Mailer", "HXOnline Client"}, {"Importance", "Normal"}};
  for (const auto& d : defaults)
    if (FindHeader(d.first) == nullptr) m_headers.emplace_back(d.first, d.second);
  SetHeader("Date", DateText());
  SetHeader("Subject", CleanHeaderValue(m_Subject));
  std::string to = AddressText(m_Recipient);
  for (const CSmtpAddress& cc : m_CC) {
    // The line break and tab fold the header, so further addresses continue the same To line.
    if (!to.empty()) to += ",\r\n\t";
    to += AddressText(cc);
  }
  // m_BCC is not written to any header, so those recipients stay hidden from the others although
  // SendMessage gives them a RCPT TO.
  SetHeader("To", to);
  SetHeader("From", AddressText(m_Sender));
}

void CSmtpMessage::Encode(int32_t encoding, std::string& text, std::string& name, const void* data, size_t length) {
  std::string source;
  if (data == nullptr) {
    // text is both input and output in this case, so the input is copied before the encoders clear
    // it. An empty file may also arrive with null data; its text is empty too, so the result is
    // the same.
    source = text;
    data = source.data();
    length = source.size();
  }
  if (encoding == kEncodeAuto) encoding = ChooseEncoding(data, length);
  std::string plain;
  switch (encoding) {
    case kEncode7Bit:
      name = "7bit";
      StripTo7Bit(plain, UpToZero(data, length));
      WrapLines(text, plain, 76);
      break;
    case kEncode8Bit:
      name = "8bit";
      WrapLines(text, UpToZero(data, length), 76);
      break;
    case kEncodeQP:
      name = "quoted-printable";
      EncodeQuotedPrintable(text, UpToZero(data, length));
      break;
    // Unknown encoding values end up here as well. All bytes are encoded, including zeros.
    default: {
      name = "base64";
      const std::string b64 = CBase64::Encode(data, length);
      text.clear();
      for (size_t i = 0; i < b64.size(); i += 76) {
        if (i > 0) text += "\r\n";
        text.append(b64, i, 76);
      }
      break;
    }
  }
  DotStuff(text);
}

void CSmtpMessage::BuildBody(std::string& out) {
  out.clear();
  // Encode first, so that the boundaries can be chosen to appear in none of the content.
  std::vector<std::pair<std::string, std::string>> parts;  // {encoding name, text}
  size_t total = 0;
  for (const CSmtpPart& p : m_Parts) {
    std::string text = ToCrLf(p.text), name;
    Encode(p.encoding, text, name);
    total += text.size();
    parts.emplace_back(std::move(name), std::move(text));
  }
  std::vector<EncodedAttachment> files;
  for (const CSmtpAttachment& a : m_Attachments) {
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(a.path.c_str(), bytes)) continue;  // left out
    // Estimates the base64 size plus 1024 bytes for headers: a file of 3,000,000 bytes counts as
    // 4,001,024. An attachment that does not fit is skipped, but a smaller one after it may still
    // go in.
    if (total + bytes.size() / 3 * 4 + 1024 > kMaxMessageBytes) {
      platform::LogLine("Mail: attachment %s left out, the message would pass %zu bytes", a.path.c_str(), kMaxMessageBytes);
      continue;
    }
    EncodedAttachment e{a.displayName.empty() ? FileNamePart(a.path) : a.displayName, "", "", "", &a};
    e.contentType = a.contentType.empty() ? ContentTypeForName(e.name) : a.contentType;
    Encode(a.encoding, e.text, e.encodingName, bytes.data(), bytes.size());
    total += e.text.size();
    files.push_back(std::move(e));
  }
  const size_t count = files.size() + parts.size();
  const bool multipart = count > 1;
  // A single part writes its own Content-Type among the mail headers, so one left from an earlier
  // build would appear twice.
  RemoveHeader("Content-Type");
  std::string outer, inner;
  if (multipart) {
    auto clashes = [&](const std::string& b) {
      for (const auto& p : parts)
        if (p.second.find(b) != std::string::npos) return true;
      for (const auto& f : files)
        if (f.text.find(b) != std::string::npos) return true;
      return false;
    };
    // The tick is just a starting value, raised until neither boundary occurs in the encoded
    // content, where it would split the mail in the wrong place.
    uint32_t tick = platform::GetTickCount();
    while (clashes(Boundary("000", tick)) || clashes(Boundary("001", tick))) ++tick;
    outer = Boundary("000", tick);
    // Two parts and one file need nesting: the outer multipart holds the file and an inner
    // "alternative" group with both parts, so the file is not taken for another version of the
    // text.
    if (!files.empty() && parts.size() > 1) inner = Boundary("001", tick);
    // Attachments give "mixed", parts alone "alternative"; a kind set by the caller is kept.
    if (m_MultipartKind == 0) m_MultipartKind = files.empty() ? 2 : 1;
    static const char* const kKinds[] = {"mixed", "mixed", "alternative", "related"};
    SetHeader("Content-Type", std::string("multipart/") + kKinds[m_MultipartKind & 3] + ";\r\n\tboundary=\"" + outer + "\"");
  }
  SetHeader("MIME-Version", "1.0");
  RemoveHeader("Message-ID");
  if (!m_MessageId.empty()) SetHeader("Message-ID", "<" + CleanHeaderValue(m_MessageId) + ">");
  BuildHeaders();
  // Written from the back, so the headers set last come first: From, To, Subject, Date.
  for (auto it = m_headers.rbegin(); it != m_headers.rend(); ++it) out += it->first + ": " + it->second + "\r\n";
  // The leading CR LF forms the blank line that ends the mail headers. Mail programs that know
  // MIME skip this text.
  if (multipart) out += "\r\nThis is a multipart message in MIME format\r\n";
  if (!inner.empty())
    out += "\r\n--" + outer + "\r\nContent-Type: multipart/alternative;\r\n\tboundary=\"" + inner + "\"\r\n";
  for (size_t i = 0; i < parts.size(); ++i) {
    // The indexes match because the loop above encodes all parts in order. Attachments can be
    // skipped, so they carry a source pointer instead.
    const CSmtpPart& p = m_Parts[i];
    if (multipart) out += "\r\n--" + (inner.empty() ? outer : inner) + "\r\n";
    out += "Content-Type: " + p.contentType;
    if (StartsWithNoCase(p.contentType, "text/")) out += ";\r\n\tcharset=\"" + p.charset + "\"";
    out += "\r\nContent-Transfer-Encoding: " + parts[i].first;
    if (!p.contentId.empty()) out += "\r\nContent-ID: <" + CleanHeaderValue(p.contentId) + ">";
    out += "\r\n\r\n" + parts[i].second;
  }
  // The inner group must be closed before the first attachment, or the files would belong to the
  // alternatives.
  if (!inner.empty()) out += "\r\n--" + inner + "--\r\n";
  for (const EncodedAttachment& f : files) {
    if (multipart) out += "\r\n--" + outer + "\r\n";
    // Quotes or line breaks in a file name would end the quoted value or the header early.
    const std::string name = QuotedText(f.name);
    out += "Content-Type: " + f.contentType;
    if (StartsWithNoCase(f.contentType, "text/")) out += ";\r\n\tcharset=\"" + f.source->charset + "\"";
    out += ";\r\n\tname=\"" + name + "\"\r\n";
    out += "Content-Transfer-Encoding: " + f.encodingName + "\r\n";
    out += std::string("Content-Disposition: ") + (f.source->inlined ? "inline" : "attachment") + ";\r\n\tfilename=\"" + name + "\"";
    if (!f.source->contentId.empty()) out += "\r\nContent-ID: <" + CleanHeaderValue(f.source->contentId) + ">";
    out += "\r\n\r\n" + f.text;
  }
  if (multipart) out += "\r\n--" + outer + "--\r\n";
}
