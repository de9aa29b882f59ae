// Parsing of "cmdlist.txt" and command look-up.
#include "engine/core/CommandTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/CommandHandler.h"
#include "foundation/Tokens.h"

namespace {

// Turns the text of a command list into an array of records sorted by name, and finds a record
// again by its name. Parse has ReadCommand take one command at a time from the token walk and
// gathers the usable ones in a local vector; the installed array is replaced only once the whole
// walk has succeeded. The bucket chains hold pointers into that array, so the two must be replaced
// together. Find then searches the one bucket its name hashes to.
struct TypeName {
  const char* name;
  uint32_t code;
};
constexpr TypeName kTypeNames[] = {
    {"NON", kParamNone}, {"VEC", kParamVector}, {"INT", kParamInt},
    {"DWR", kParamInt},  {"FLT", kParamFloat},  {"STR", kParamWord},
};

bool LookUpType(const char* token, uint32_t* code) {
  for (const TypeName& type : kTypeNames) {
    if (platform::StrCompareNoCase(token, type.name) == 0) {
      *code = type.code;
      return true;
    }
  }
  return false;
}

// A command whose parameter is handed on as a pointer must be declared with the type the
// handler reads there, or a number would be taken for an address.
bool PointerTypesMatch(const ConsoleCommand& command) {
  const ConsolePointerParam* rule = FindConsolePointerParam(command.id);
  // A count of 102 means two optional parameters. A rule for a slot beyond the declared count
  // passes, because that slot keeps type kParamNone and the console puts no typed number there.
  uint32_t declared = command.paramCount > 100 ? command.paramCount - 100 : command.paramCount;
  return rule == nullptr || rule->index >= declared || command.paramTypes[rule->index] == rule->type;
}

// One command from the walk; false with *failed set on a bad or missing type, false alone when
// the text ended before a name. *unusable is set for a command whose pointer parameter has a
// type it cannot take (the caller skips that record only).
bool ReadCommand(CBRG_TokenReader& walk, ConsoleCommand* command, bool* failed, bool* unusable) {
  *unusable = false;
  *command = ConsoleCommand{};
  if (!walk.Next()) return false;
  size_t n = 0;
  // Stops at 63 characters; the record was zeroed above, so the name stays terminated.
  for (const char* c = walk.Token(); *c != '\0' && n < sizeof(command->name) - 1; ++c, ++n) {
    command->name[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  // Text that ends after the name or the id still gives a command, with zeros for what was not
  // read.
  if (!walk.Next()) return true;
  // A token that is not a number is used up all the same and leaves the id at 0, which
  // RouteCommand ignores.
  if (IsNumericToken(walk.Token())) command->id = static_cast<uint32_t>(std::atoll(walk.Token()));
  if (!walk.Next()) return true;
  if (IsNumericToken(walk.Token())) command->paramCount = static_cast<uint32_t>(std::atoll(walk.Token()));
  uint32_t types = command->paramCount > 100 ? command->paramCount - 100 : command->paramCount;
  for (uint32_t i = 0; i < types; ++i) {
    uint32_t code = 0;
    if (!walk.Next() || !LookUpType(walk.Token(), &code)) {
      *failed = true;
      return false;
    }
    // Types past the third are read and checked, to keep the walk in step with the next command,
    // but not stored.
    if (i < 3) command->paramTypes[i] = code;
  }
  *unusable = !PointerTypesMatch(*command);
  return true;
}

}  // namespace

CBRG_CommandTable::CBRG_CommandTable() : m_Buckets(std::make_unique<CBRG_BucketChain[]>(kBuckets)) {}

// Names with the same first letter share a bucket, whatever their case. Completion in the console
// relies on this: a prefix hashes to the same bucket as the names it begins.
uint32_t CBRG_CommandTable::Hash(const char* name) {
  if (name == nullptr) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(name[0])));
}

void CBRG_CommandTable::Clear() {
  // The chains are emptied before the array is released, since their nodes point into it.
  for (uint32_t i = 0; i < kBuckets; ++i) m_Buckets[i].Clear();
  m_pCommands.reset();
  m_Count = 0;
  m_pHandler = nullptr;
}

platform::HRESULT CBRG_CommandTable::Parse(const char* text, uint32_t length, CBRG_Log* log) {
  std::vector<ConsoleCommand> commands;
  CBRG_TokenReader walk(text, length);
  ConsoleCommand command;
  bool failed = false;
  bool unusable = false;
  // The size is tested first, so nothing more is read once 1000 commands are held. Skipped
  // commands do not count towards that limit.
  while (commands.size() < kMaxCommands && ReadCommand(walk, &command, &failed, &unusable)) {
    if (!unusable) {
      commands.push_back(command);
    } else if (log != nullptr) {
      log->Print("WARNING:: Command %s (%u) skipped: a parameter it passes on has the wrong type\n", command.name,
                 command.id);
    }
  }
  // Returns before the installed array or a bucket is touched, so earlier commands remain unless
  // the caller has cleared them, as CBRG_Console::LoadCommands does.
  if (failed) return platform::E_FAIL;

  // The stable sort keeps commands of equal name in the order of the list.
  std::stable_sort(commands.begin(), commands.end(), [](const ConsoleCommand& a, const ConsoleCommand& b) {
    return std::strcmp(a.name, b.name) < 0;
  });
  for (uint32_t i = 0; i < kBuckets; ++i) m_Buckets[i].Clear();
  m_Count = static_cast<uint32_t>(commands.size());
  m_pCommands = std::make_unique<ConsoleCommand[]>(m_Count);
  for (uint32_t i = 0; i < m_Count; ++i) {
    m_pCommands[i] = commands[i];
    m_pCommands[i].hash = Hash(m_pCommands[i].name);
    m_Buckets[m_pCommands[i].hash & (kBuckets - 1)].InsertHead(&m_pCommands[i]);
  }
  return platform::S_OK;
}

const ConsoleCommand* CBRG_CommandTable::Find(const char* name) const {
  uint32_t hash = Hash(name);
  // Hash gives 0xFFFFFFFF for null, which would mask to bucket 255, so null has to leave before
  // the walk.
  if (name == nullptr) return nullptr;
  for (PoolNode* node = m_Buckets[hash & (kBuckets - 1)].Head(); node != nullptr && node->data != nullptr;
       node = node->next) {
    const auto* command = static_cast<const ConsoleCommand*>(node->data);
    if (command->hash == hash && platform::StrCompareNoCase(command->name, name) == 0) return command;
  }
  return nullptr;
}
