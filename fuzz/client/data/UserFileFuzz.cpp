// The input as each per-user file in turn, read by its loader.
#include <cstddef>
#include <cstdint>

#include "client/data/Data.h"
#include "fuzz/client/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  CHXO_Data d;
  d.m_dwWorldId = 1;
  WriteFuzzFile("userdata/pdat_1_2.dat", data, size);
  PlayerDataRecord record{};
  d.LoadPlayerData(2, &record, 1);
  WriteFuzzFile("userdata/1_2.ui", data, size);
  d.LoadPlayerUI(2);
  WriteFuzzFile("userdata/gnames_1.dat", data, size);
  d.LoadGuildNames();
  WriteFuzzFile("motd.dat", data, size);
  static MotdRecord motd;
  CHXO_Data::LoadMotd(&motd);
  return 0;
}
