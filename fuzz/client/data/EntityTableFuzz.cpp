// The input as each entity table in turn (the magic picks the parser), then look-ups.
#include <cstddef>
#include <cstdint>

#include "client/data/EntityTables.h"
#include "foundation/FileSystem.h"
#include "fuzz/client/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  WriteFuzzFile("table.bin", data, size);
  static CBRG_FileSystem* files = new CBRG_FileSystem();  // made once: it allocates its buffers
  CHXO_EntityTableManager tables;
  tables.SetFileSystem(files);
  tables.LoadTable("table.bin", 0);
  tables.LoadTOTD("table.bin", 1);
  tables.LoadMap("table.bin", 0);
  tables.LoadSetItem("table.bin");
  char16_t buffer[300];
  for (uint32_t id = 0; id < 4; ++id) {
    uint32_t length = 300;
    tables.GetString(id, buffer, &length);
    length = 300;
    tables.GetTip(id, buffer, &length);
    length = 300;
    tables.GetItemName(id, 0, buffer, &length);
    length = 300;
    tables.GetItemExtData(id, 0, buffer, &length);
    uint32_t a[4], b[4], c[4], d[4];
    tables.GetSetItemStrings(id, 4, a, b, c, d);
  }
  return 0;
}
