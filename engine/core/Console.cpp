// The console model: output ring, input line, history, completion, command lines and scripts.
#include "engine/core/Console.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "engine/core/CommandHandler.h"
#include "foundation/ListFile.h"
#include "foundation/Tokens.h"

namespace {

// Keeps the state of a text console: recent output, the line being typed, its history and command
// completion. Typed characters arrive through OnChar and HandleChar, script lines through
// RunScript, and both hand a whole line to ExecuteLine, which finds the command, converts its
// parameters and calls the command handler. The handler may call back into the console to clear it
// or run another script, so a line is copied out of m_Input before it is executed. Output and
// history lines are fixed-size buffers from one store that move between the free list, m_Output
// and m_History.
constexpr uint32_t kBackspace = 8;
constexpr uint32_t kTab = 9;
constexpr uint32_t kEnter = 13;
constexpr uint32_t kEscape = 27;

void BlankControls(char* text) {
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '\t' || *c == '\r' || *c == '\n') *c = ' ';
  }
}

// A text-mode read gives a CR LF line end as LF alone.
void DropCarriageReturn(char* line) {
  // "AB\r\n" becomes "AB\n". A CR anywhere else stays and is turned into a space by BlankControls.
  size_t length = std::strlen(line);
  if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
    line[length - 2] = '\n';
    line[length - 1] = '\0';
  }
}

// Only a space counts as blank here, so BlankControls has to run first; otherwise a line holding
// just a line end would pass as a command.
bool HasToken(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c != ' ') return true;
  }
  return false;
}

// If the name is shorter than the prefix, its terminator differs from the prefix character and the
// loop ends there, so nothing past the name is read.
bool StartsWithNoCase(const char* name, const char* prefix) {
  for (; *prefix != '\0'; ++prefix, ++name) {
    if (std::toupper(static_cast<unsigned char>(*name)) != std::toupper(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}

}  // namespace

// Null stands for "nothing to print": success and codes not listed here make ShowResult stay
// silent.
const char* ConsoleErrorText(platform::HRESULT result) {
  switch (static_cast<uint32_t>(result)) {
    case 0x80000001u: return "->Invalid no of Parameter!";
    case 0x80000002u: return "->No Such Command!";
    case 0x80000003u: return "->Cannot execute";
    case 0x80000004u: return "->Invalid Parameter!";
    case static_cast<uint32_t>(platform::E_FAIL): return "->Unknown Error!";
    default: return nullptr;
  }
}

CBRG_Console::CBRG_Console() : m_pLineStore(std::make_unique<char[]>(kLineCount * kLineSize)) {
  for (uint32_t i = 0; i < kLineCount; ++i) m_FreeLines.PushBack(&m_pLineStore[i * kLineSize]);
}

CBRG_Console::~CBRG_Console() = default;

// Below kMaxOutput the line comes from the free list, and null means that list is empty. At the
// limit the oldest output line is taken for reuse. The line is then in no list, so the caller must
// put it into one or it is lost to the console.
char* CBRG_Console::TakeOutputLine() {
  if (m_Output.Count() < kMaxOutput) {
    PoolNode* last = m_FreeLines.Last();
    if (last == nullptr) return nullptr;
    return static_cast<char*>(m_FreeLines.Detach(last));
  }
  return static_cast<char*>(m_Output.Detach(m_Output.First()));
}

// Leaves out OnChanged so that a caller can add many lines and notify once, as ListCommands does.
void CBRG_Console::AddLineRaw(const char* text, bool replaceBlanks) {
  char* line = TakeOutputLine();
  if (line == nullptr) return;
  platform::StrCopy(line, kLineSize, text != nullptr ? text : "");
  if (replaceBlanks) BlankControls(line);
  m_Output.PushBack(line);
}

void CBRG_Console::AddLine(const char* text) {
  AddLineRaw(text, true);
  OnChanged();
}

void CBRG_Console::Printf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  platform::FormatBoundedV(buffer, sizeof(buffer), format, args);
  va_end(args);
  AddLine(buffer);
}

void CBRG_Console::Clear() {
  // Lines go back to the free list for output and history to use again; the history itself is
  // kept.
  while (PoolNode* node = m_Output.First()) {
    auto* line = static_cast<char*>(m_Output.Detach(node));
    std::memset(line, 0, kLineSize);
    m_FreeLines.PushBack(line);
  }
  ClearInput();
  OnChanged();
}

platform::HRESULT CBRG_Console::SaveOutput(const char* fileName) {
  if (fileName == nullptr) return platform::E_FAIL;
  FILE* file = platform::OpenFile(fileName, "wt");
  if (file == nullptr) return platform::E_FAIL;
  bool ok = true;
  for (PoolNode* node = m_Output.First(); node != nullptr; node = node->next) {
    // After the first failed write, ok stays false and the remaining lines are passed over.
    ok = ok && std::fputs(static_cast<const char*>(node->data), file) >= 0 && std::fputs("\n", file) >= 0;
  }
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // because buffered text may only reach the disk at this point.
  ok = (std::fclose(file) == 0) && ok;
  return ok ? platform::S_OK : platform::E_FAIL;
}

void CBRG_Console::ListCommands() {
  char line[kLineSize];
  for (uint32_t i = 0; i < m_Commands.Count(); ++i) {
    platform::FormatBounded(line, sizeof(line), "->%s", m_Commands.At(i).name);
    AddLineRaw(line, true);
  }
  OnChanged();
}

platform::HRESULT CBRG_Console::LoadCommands(const char* fileName, CBRG_FileSystem* fileSystem, CBRG_Log* log) {
  // Clearing first means a failed load leaves no old commands behind. It also drops the handler,
  // so SetHandler must be called after loading, or ExecuteLine returns kConsoleNoHandler.
  m_Commands.Clear();
  return LoadListFile(fileSystem, fileName,
                      [this, log](const char* text, uint32_t length) { return m_Commands.Parse(text, length, log); });
}

platform::HRESULT CBRG_Console::ExecuteLine(const char* text) {
  if (text == nullptr) return platform::E_FAIL;
  auto length = static_cast<uint32_t>(std::strlen(text));
  CBRG_TokenReader reader(text, length);
  if (!reader.Next()) return platform::E_FAIL;
  const char* token = reader.Token();  // the reader's buffer: follows every Next()
  const ConsoleCommand* command = m_Commands.Find(token);
  if (command == nullptr) return kConsoleNoSuchCommand;
  CBRG_CommandHandler* handler = m_Commands.Handler();
  if (handler == nullptr) return kConsoleNoHandler;

  CommandRecord record{};
  record.id = command->id;
  bool pending = false;  // a parameter token already read
  // With a count of 101 and type INT, the bare name is sent as a query, while the name followed by
  // 5 gives params[0].i = 5 in parsed mode. Once one value is given, all declared ones are needed:
  // a count of 102 with a single value ends in kConsoleBadParamCount.
  if (command->paramCount > 100) {
    if (!reader.Next()) {
      handler->ExecuteCommand(record, kCommandModeQuery, EventSource{});
      return platform::S_OK;
    }
    pending = true;
  }
  // The test for optional parameters has already moved the reader to the first value, so the first
  // call must not advance again or that value would be lost.
  auto take = [&]() {
    if (pending) {
      pending = false;
      return true;
    }
    return reader.Next();
  };
  // The declared types drive the loop, not paramCount: a kParamNone slot takes no token. Tokens
  // left over after the third slot are not looked at.
  for (uint32_t slot = 0; slot < 3; ++slot) {
    switch (command->paramTypes[slot]) {
      case kParamVector:
        for (float& value : m_Vectors[slot]) {
          if (!take()) return kConsoleBadParamCount;
          if (!IsNumericToken(token)) return kConsoleBadParam;
          value = static_cast<float>(std::atof(token));
        }
        // Points into the console's own storage, which the next command with a vector in this slot
        // overwrites. A receiver that needs the values later must copy them.
        record.params[slot].p = m_Vectors[slot];
        break;
      case kParamInt:
        if (!take()) return kConsoleBadParamCount;
        if (!IsNumericToken(token)) return kConsoleBadParam;
        record.params[slot].i = ParseLeadingInt(token);
        break;
      case kParamFloat:
        if (!take()) return kConsoleBadParamCount;
        if (!IsNumericToken(token)) return kConsoleBadParam;
        record.params[slot].f = static_cast<float>(std::atof(token));
        break;
      case kParamWord:
        if (!take()) return kConsoleBadParamCount;
        platform::StrCopy(m_Words[slot], kLineSize, token);
        record.params[slot].p = m_Words[slot];
        break;
      default:
        break;
    }
  }
  // The handler reports nothing back, so S_OK only means that the record was handed over. A value
  // refused by CheckRange prints its own text and still ends here.
  handler->ExecuteCommand(record, kCommandModeParsed, EventSource{});
  return platform::S_OK;
}

void CBRG_Console::ShowResult(platform::HRESULT result) {
  if (const char* text = ConsoleErrorText(result)) AddLineRaw(text, true);
}

void CBRG_Console::ClearInput() {
  std::memset(m_Input, 0, sizeof(m_Input));
  m_InputLength = 0;
}

platform::HRESULT CBRG_Console::RunScript(const char* fileName) {
  char name[kLineSize];
  // fileName may point into m_Words, which commands in the script overwrite, so the name is copied
  // before any line runs.
  platform::StrCopy(name, sizeof(name), fileName != nullptr ? fileName : "");
  Printf("->Running '%s'...", name);
  // The depth limit ends the recursion of a script that runs itself. At the limit the file is not
  // opened, and the message is the same as for a missing file. The depth is raised only after a
  // successful open, so each increment is matched by the decrement at the end.
  FILE* file = m_ScriptDepth < kMaxScriptDepth ? platform::OpenFile(name, "rt") : nullptr;
  if (file == nullptr) {
    AddLine("->Failed to load!");
    return platform::E_FAIL;
  }
  ++m_ScriptDepth;
  uint32_t start = platform::GetTickCount();
  char line[1023];
  // fgets takes at most 1022 characters here; the rest of a longer line comes with the next pass
  // and is run as a line of its own.
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    DropCarriageReturn(line);
    BlankControls(line);
    platform::StrCopy(m_Input, sizeof(m_Input), line);
    m_InputLength = static_cast<uint32_t>(std::strlen(m_Input));
    if (!HasToken(m_Input)) {
      ClearInput();
      continue;
    }
    char command[kLineSize];
    // The command may empty or refill m_Input, through Clear or a nested script, while ExecuteLine
    // is still working on its text, so it gets a local copy.
    platform::StrCopy(command, sizeof(command), m_Input);
    AddLineRaw(command, false);
    ShowResult(ExecuteLine(command));
    ClearInput();
  }
  std::fclose(file);
  --m_ScriptDepth;
  // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and an end
  // of 0x10 give 32 ms.
  Printf("->Time Taken '%u'ms...", platform::GetTickCount() - start);
  return platform::S_OK;
}

bool CBRG_Console::OnChar(uint32_t character) {
  // Each press moves on one state: closed, input, output only, then closed again. The test comes
  // before the state check so that the key also opens a closed console, and neither character gets
  // into the input line from here.
  if (character == '~' || character == '`') {
    m_State = m_State == kConsoleClosed ? kConsoleInput : m_State == kConsoleInput ? kConsoleOutputOnly : kConsoleClosed;
    OnChanged();
    return true;
  }
  // Relies on the order of the state values: a state below kConsoleInput leaves the character to
  // the caller.
  if (m_State < kConsoleInput) return false;
  HandleChar(character, true);
  return true;
}

// The newest entry is at the front. When the history is full its last and oldest line is reused;
// otherwise a free line is taken, and with none left the text is not recorded.
void CBRG_Console::EnterHistory(const char* text) {
  char* entry = nullptr;
  if (m_History.Count() < kMaxHistory) {
    if (PoolNode* last = m_FreeLines.Last()) entry = static_cast<char*>(m_FreeLines.Detach(last));
  } else {
    entry = static_cast<char*>(m_History.Detach(m_History.Last()));
  }
  if (entry == nullptr) return;
  platform::StrCopy(entry, kLineSize, text);
  m_History.PushFront(entry);
}

void CBRG_Console::HandleChar(uint32_t character, bool redraw) {
  // Every character, even one dropped further down, ends browsing, so the next history step starts
  // at the newest entry.
  m_HistoryCursor = -1;
  switch (character) {
    case kBackspace:
      m_CompletionPrefix[0] = '\0';
      m_CompletionIndex = -1;
      if (m_InputLength > 0) m_Input[--m_InputLength] = '\0';
      Redraw(redraw);
      return;
    case kTab:
      // Tab alone keeps the prefix and index, which is what lets repeated presses step through the
      // matches. The other handled keys reset both.
      CompleteCommand();
      return;
    case kEnter: {
      if (m_InputLength == 0) return;
      m_CompletionPrefix[0] = '\0';
      m_CompletionIndex = -1;
      char line[kLineSize];
      platform::StrCopy(line, sizeof(line), m_Input);
      AddLineRaw(line, false);
      // Entered before execution, so a line that fails can still be recalled and corrected.
      EnterHistory(line);
      ShowResult(ExecuteLine(line));
      ClearInput();
      Redraw(redraw);
      return;
    }
    case kEscape:
      m_CompletionPrefix[0] = '\0';
      m_CompletionIndex = -1;
      ClearInput();
      Redraw(redraw);
      return;
    default:
      break;
  }
  // Code 123, '{', is the last one accepted; '|' and '}' are dropped.
  if (character < 32 || character > 123) return;
  m_CompletionPrefix[0] = '\0';
  m_CompletionIndex = -1;
  // Keeps one place for the terminator; in a full line further characters have no effect.
  if (m_InputLength < kLineSize - 1) {
    m_Input[m_InputLength++] = static_cast<char>(character);
    m_Input[m_InputLength] = '\0';
  }
  Redraw(redraw);
}

void CBRG_Console::ShowHistoryEntry() {
  const auto* entry = static_cast<const char*>(m_History.GetAt(static_cast<uint32_t>(m_HistoryCursor)));
  if (entry == nullptr) return;
  platform::StrCopy(m_Input, sizeof(m_Input), entry);
  m_InputLength = static_cast<uint32_t>(std::strlen(m_Input));
  OnChanged();
}

void CBRG_Console::HistoryNext() {
  auto count = static_cast<int32_t>(m_History.Count());
  if (count == 0) return;
  // With three entries, repeated calls from -1 show 0, 1, 2 and then 0 again, going from the
  // newest to the oldest.
  m_HistoryCursor = m_HistoryCursor < 0 || m_HistoryCursor + 1 >= count ? 0 : m_HistoryCursor + 1;
  ShowHistoryEntry();
}

void CBRG_Console::HistoryPrev() {
  auto count = static_cast<int32_t>(m_History.Count());
  if (count == 0) return;
  // The first step shows the newest entry in this direction too; with three entries the calls then
  // go on to 2, 1 and 0.
  if (m_HistoryCursor < 0) {
    m_HistoryCursor = 0;
  } else {
    m_HistoryCursor = m_HistoryCursor == 0 ? count - 1 : m_HistoryCursor - 1;
  }
  ShowHistoryEntry();
}

void CBRG_Console::CompleteCommand() {
  // A negative index marks a new completion. The typed text is saved because m_Input is about to
  // be replaced by a full name, which would no longer match the other candidates.
  if (m_CompletionIndex < 0) {
    platform::StrCopy(m_CompletionPrefix, sizeof(m_CompletionPrefix), m_Input);
    m_CompletionIndex = 0;
  }
  if (m_CompletionPrefix[0] == '\0') return;
  uint32_t bucket = CBRG_CommandTable::Hash(m_CompletionPrefix) & (CBRG_CommandTable::kBuckets - 1);
  int32_t found = 0;
  for (PoolNode* node = m_Commands.Bucket(bucket).Head(); node != nullptr && node->data != nullptr;
       node = node->next) {
    const auto* command = static_cast<const ConsoleCommand*>(node->data);
    if (!StartsWithNoCase(command->name, m_CompletionPrefix)) continue;
    // found counts the matches met so far, and the one whose number equals the index is shown.
    // With index 1 the first match (0) is passed over, the second is taken and the index becomes
    // 2.
    if (found++ != m_CompletionIndex) continue;
    platform::StrCopy(m_Input, sizeof(m_Input), command->name);
    m_InputLength = static_cast<uint32_t>(std::strlen(m_Input));
    ++m_CompletionIndex;
    OnChanged();
    return;
  }
  // Reached when no match is left: the input stays as it is and the next Tab starts over. With two
  // matches, four presses give the first, the second, no change, and the first again.
  m_CompletionIndex = 0;
}
