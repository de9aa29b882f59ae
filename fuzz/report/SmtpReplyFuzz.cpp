// Server replies as CSmtp reads them: any bytes give a code, "incomplete" or -1, never a crash.
#include "report/Smtp.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string line;
  const int code = CSmtp::ParseReply(text, &line);
  if (code != CSmtp::kIncomplete && code != -1 && (code < 0 || code > 999)) abort();
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20) abort();
  return 0;
}
