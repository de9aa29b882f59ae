// printf-style diagnostics to the debugger output.
#pragma once

// Formats into a 1024-byte buffer (longer texts are cut to 1023 characters) and passes the
// text to platform::OutputDebugStringA.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
