// The console's command table: the commands of "cmdlist.txt" (name, id, parameter types),
// sorted by name and hashed into 256 buckets by their first character.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/Log.h"
#include "foundation/NodePool.h"
#include "platform/sys/Sys.h"

class CBRG_CommandHandler;

// Parameter type codes of "cmdlist.txt" ("DWR" reads as "INT").
enum ConsoleParamType : uint32_t {
  kParamNone = 0,   // "NON"
  kParamVector = 1, // "VEC": three reals
  kParamInt = 2,    // "INT", "DWR"
  kParamFloat = 4,  // "FLT"
  kParamWord = 5,   // "STR": one word
};

struct ConsoleCommand {
  uint32_t hash;
  char name[64];  // upper case, at most 63 characters
  uint32_t id;
  uint32_t paramCount;     // above 100: paramCount - 100 optional parameters
  uint32_t paramTypes[3];  // ConsoleParamType codes
};

class CBRG_CommandTable {
 public:
  static constexpr uint32_t kBuckets = 256;
  static constexpr uint32_t kMaxCommands = 1000;

  CBRG_CommandTable();
  ~CBRG_CommandTable() = default;
  CBRG_CommandTable(const CBRG_CommandTable&) = delete;
  CBRG_CommandTable& operator=(const CBRG_CommandTable&) = delete;

  // The upper-cased first character; 0xFFFFFFFF for nullptr, 0 for an empty name.
  static uint32_t Hash(const char* name);
  // Parses a command list (not necessarily terminated) and installs it; E_FAIL, with no
  // command installed, on an unknown type name or a missing type. A command whose pointer
  // parameter is declared with another type is skipped alone, with a line to the log.
  platform::HRESULT Parse(const char* text, uint32_t length, CBRG_Log* log = nullptr);
  // Drops every command and the handler.
  void Clear();
  // The command of that name (case-blind), or nullptr.
  const ConsoleCommand* Find(const char* name) const;

  uint32_t Count() const { return m_Count; }
  const ConsoleCommand& At(uint32_t index) const { return m_pCommands[index]; }
  const CBRG_BucketChain& Bucket(uint32_t index) const { return m_Buckets[index]; }
  CBRG_CommandHandler* Handler() const { return m_pHandler; }
  void SetHandler(CBRG_CommandHandler* handler) { m_pHandler = handler; }

 private:
  std::unique_ptr<CBRG_BucketChain[]> m_Buckets;
  CBRG_CommandHandler* m_pHandler = nullptr;
  std::unique_ptr<ConsoleCommand[]> m_pCommands;
  uint32_t m_Count = 0;
};
