// Debugger print.
#include "foundation/DebugPrintf.h"

#include <cstdarg>

#include "platform/sys/Sys.h"

// Formats into a bounded stack buffer before the debugger call, so overlong text is cut, not
// overrun.
void DebugPrintf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  platform::FormatBoundedV(text, sizeof(text), format, args);
  va_end(args);
  platform::OutputDebugStringA(text);
}
