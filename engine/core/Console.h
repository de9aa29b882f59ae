// The console model: a ring of at most 1000 output lines in fixed buffers, an input line with
// history and completion, the command table and the execution of typed and scripted lines.
// CBRG_ScreenConsole derives from it and draws it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/CommandTable.h"
#include "foundation/PtrList.h"
#include "platform/sys/Sys.h"

class CBRG_FileSystem;

// Result codes of a command line.
constexpr platform::HRESULT kConsoleBadParamCount = static_cast<platform::HRESULT>(0x80000001u);
constexpr platform::HRESULT kConsoleNoSuchCommand = static_cast<platform::HRESULT>(0x80000002u);
constexpr platform::HRESULT kConsoleNoHandler = static_cast<platform::HRESULT>(0x80000003u);
constexpr platform::HRESULT kConsoleBadParam = static_cast<platform::HRESULT>(0x80000004u);
// The text shown for a result; nullptr for success.
const char* ConsoleErrorText(platform::HRESULT result);

// Console states cycled by "~" and "`".
enum ConsoleState : int32_t { kConsoleClosed = 0, kConsoleOutputOnly = 1, kConsoleInput = 2 };

class CBRG_Console {
 public:
  static constexpr uint32_t kLineSize = 256;
  static constexpr uint32_t kLineCount = 1020;
  static constexpr uint32_t kMaxOutput = 1000;
  static constexpr uint32_t kMaxHistory = 20;
  static constexpr uint32_t kMaxScriptDepth = 8;

  CBRG_Console();
  virtual ~CBRG_Console();
  CBRG_Console(const CBRG_Console&) = delete;
  CBRG_Console& operator=(const CBRG_Console&) = delete;

  // Redraw after every change of output or input; the screen console draws here.
  virtual void OnChanged() {}

  // Appends a line (at most 255 characters; tabs and line ends become blanks); at 1000 lines
  // the oldest is reused.
  void AddLine(const char* text);
  // Formats into 1024 bytes (cut to 1023 characters) and adds the result as a line.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Output lines back to the free list, zeroed; input cleared. The history stays.
  void Clear();
  // Every output line and "\n", oldest first, to a new text file. 0 or E_FAIL.
  platform::HRESULT SaveOutput(const char* fileName);
  // Prints "->NAME" for every command in name order.
  void ListCommands();
  // Runs each line of a text file as a typed line (not entered into the history). 0 or
  // E_FAIL when the file cannot be opened or scripts nest deeper than kMaxScriptDepth.
  platform::HRESULT RunScript(const char* fileName);
  // One command line to a command record for the handler. 0 or a console result code.
  platform::HRESULT ExecuteLine(const char* text);

  // Drops the commands and the handler, then loads the command list (skipped records are
  // reported to `log`). 0 or E_FAIL.
  platform::HRESULT LoadCommands(const char* fileName, CBRG_FileSystem* fileSystem, CBRG_Log* log = nullptr);
  void SetHandler(CBRG_CommandHandler* handler) { m_Commands.SetHandler(handler); }
  CBRG_CommandTable& Commands() { return m_Commands; }
  const CBRG_CommandTable& Commands() const { return m_Commands; }

  // "~" and "`" cycle closed -> input -> output only -> closed; any other character reaches
  // HandleChar while the console is open for input. True when the console took the character.
  bool OnChar(uint32_t character);
  int32_t State() const { return m_State; }
  // The input line's keys: backspace, tab, enter, escape and characters 32 to 123.
  void HandleChar(uint32_t character, bool redraw);
  void HistoryNext();
  void HistoryPrev();
  void CompleteCommand();

  const CBRG_PtrList& Output() const { return m_Output; }
  const CBRG_PtrList& History() const { return m_History; }
  uint32_t FreeLineCount() const { return m_FreeLines.Count(); }
  const char* Input() const { return m_Input; }
  uint32_t InputLength() const { return m_InputLength; }
  int32_t HistoryCursor() const { return m_HistoryCursor; }

 private:
  char* TakeOutputLine();
  void AddLineRaw(const char* text, bool replaceBlanks);
  void EnterHistory(const char* text);
  void ShowHistoryEntry();
  void ClearInput();
  void ShowResult(platform::HRESULT result);
  void Redraw(bool redraw) {
    if (redraw) OnChanged();
  }

  CBRG_CommandTable m_Commands;
  std::unique_ptr<char[]> m_pLineStore;
  CBRG_PtrList m_FreeLines;
  CBRG_PtrList m_Output;
  CBRG_PtrList m_History;
  char m_CompletionPrefix[kLineSize] = {};
  char m_Input[kLineSize] = {};
  int32_t m_HistoryCursor = -1;
  uint32_t m_InputLength = 0;
  int32_t m_CompletionIndex = -1;
  int32_t m_State = kConsoleClosed;
  uint32_t m_ScriptDepth = 0;
  // Storage of the pointer parameters of the record being executed.
  float m_Vectors[3][3] = {};
  char m_Words[3][kLineSize] = {};
};
