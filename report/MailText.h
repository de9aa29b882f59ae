// Checks on text that reaches the mail exchange: addresses and header values.
#pragma once

#include <string>
#include <string_view>

// One '@' with a '.' somewhere after it; printable ASCII without blanks, '<', '>', '"', ',' and
// ';'; 1 to 254 characters. Serves the report window, the "bug" command, INI values and CSmtp.
bool IsValidMailAddress(std::string_view address);
// A header value without control characters (CR, LF and the rest are dropped).
std::string CleanHeaderValue(std::string_view value);
