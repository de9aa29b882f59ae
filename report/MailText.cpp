// Address and header checks of the mail exchange.
#include "report/MailText.h"

// Filters text before it enters an SMTP command or a mail header. The address check scans once,
// remembering where the single '@' stands, and then wants a '.' somewhere behind it.
bool IsValidMailAddress(std::string_view address) {
  if (address.empty() || address.size() > 254) return false;
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < address.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(address[i]);
    if (c <= 0x20 || c >= 0x7F) return false;
    if (c == '<' || c == '>' || c == '"' || c == ',' || c == ';') return false;
    if (c == '@') {
      if (at != std::string_view::npos) return false;
      at = i;
    }
  }
  if (at == std::string_view::npos || at == 0) return false;
  return address.find('.', at + 1) != std::string_view::npos;
}

std::string CleanHeaderValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 text keeps its characters.
    if (u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  return out;
}
