// The input as "filters.dat" and "ignore.dat", then a line filtered with the words read.
#include <cstddef>
#include <cstdint>

#include "client/ui/ChatFilter.h"
#include "fuzz/client/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  WriteFuzzFile("filters.dat", data, size);
  WriteFuzzFile("ignore.dat", data, size);
  // One filter for the process: a new one would make its blocks of entries in every run; the
  // load empties it first.
  static CHXO_ChatFilter& filter = *new CHXO_ChatFilter();
  filter.LoadFilterFiles();
  char16_t text[1100];
  for (size_t i = 0; i < 1100; ++i) text[i] = i * 2 + 1 < size ? static_cast<char16_t>(data[i * 2] | data[i * 2 + 1] << 8) : u'a';
  filter.FilterText(text, 1100);
  return 0;
}
