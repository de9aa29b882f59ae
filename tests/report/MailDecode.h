// Decodes a mail as sent after DATA with Python's email package, for the golden tests.
#pragma once

#include "tests/common/TempDir.h"

#include <string>

namespace hx::test {

// Writes the message (without dot-stuffing, as the server stores it) and lets Python's email
// package decode every part into dir as "out_<file name>" or "out_part<n>". Returns Python's
// output: the Subject header and a line end.
std::string DecodeWithPython(const TempDir& dir, const std::string& message);

}  // namespace hx::test
