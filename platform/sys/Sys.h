// System services in the shape the rest of the program expects of the Windows API:
// results, ticks, time, INI profiles, files, data-name resolution, sinks, byte readers,
// UTF-16 text, locks and events. Plain C++ over POSIX; everything is in `platform`.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// ---- Fixed-width types and 32-bit results -------------------------------------------
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int32_t;
using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

// ---- Ticks and time ------------------------------------------------------------------
// Milliseconds since the system started (the monotonic clock), wrapping at 2^32. Compare with `now - then`
// (unsigned), never `then + n < now`. Thread-safe.
uint32_t GetTickCount();
// Replaces the tick source for tests (nullptr restores the monotonic clock). The source
// must be thread-safe if ticks are read from several threads.
void SetTickSourceForTest(std::function<uint32_t()> source);
// High-resolution monotonic counter and its frequency (counts per second).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// Monotonic seconds since process start, double precision.
double MonotonicSeconds();
void Sleep(uint32_t milliseconds);

// Calendar time with the Windows field layout (month 1..12, day of week 0 = Sunday).
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
void GetLocalTime(SYSTEMTIME* out);
// ctime()-style text of the current local time, "Www Mmm dd hh:mm:ss yyyy\n".
std::string LocalTimeText();

// ---- INI profile files (Windows semantics) ---------------------------------------------
// Section and key names compare without regard to case; values are trimmed of blanks;
// a value wrapped in one pair of double quotes loses them. `file` goes through ResolvePath.
//
// Integer value of the key: optional leading blanks, an optional sign, then decimal digits
// (or "0x" hex); parsing stops at the first other character; a value with no digits gives 0.
// A missing file, section or key gives `defaultValue`. Returned as unsigned (a negative value
// comes back as its two's complement, as on Windows).
UINT GetPrivateProfileIntA(const char* section, const char* key, int32_t defaultValue, const char* file);
// Copies the value (or `defaultValue`, or "" when that is null) into `out`, cut to size-1
// characters and terminated; returns the number of characters copied. With key == nullptr
// it copies every key name of the section, each terminated, the list ending with an extra
// zero; with section == nullptr, every section name. `size` 0 copies nothing and returns 0.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* out, DWORD size, const char* file);
// A profile file read once for many single-key look-ups: the values GetPrivateProfileIntA and
// GetPrivateProfileStringA (with a section and a key) give for the file as it was read.
class ProfileFile {
 public:
  explicit ProfileFile(const char* file);
  UINT GetInt(const char* section, const char* key, int32_t defaultValue) const;
  DWORD GetString(const char* section, const char* key, const char* defaultValue, char* out, DWORD size) const;

 private:
  std::vector<uint8_t> m_Bytes;
  bool m_Read = false;
};
// Sets one key, keeping every other line (comments and other sections included) byte for
// byte; creates the section (at the end) and the file when missing. value == nullptr deletes
// the key; key == nullptr deletes the whole section. Returns 1 on success, 0 on failure.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);
// Several such writes, one after another, read and written back once.
struct ProfileWrite {
  const char* section;
  const char* key;
  const char* value;
};
BOOL WritePrivateProfileStrings(const ProfileWrite* writes, size_t count, const char* file);

// ---- Files and folders ----------------------------------------------------------------
// Every path argument goes through ResolvePath first.
bool FileExists(const char* path);       // a regular file
bool DirectoryExists(const char* path);
int64_t GetFileSize(const char* path);   // -1 when missing or not a regular file
bool CreateDirectoryA(const char* path); // true when it exists afterwards
bool DeleteFileA(const char* path);
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out);
// Writes to a temporary name and renames over the target, so a failed write leaves no
// partial file.
bool WriteWholeFile(const char* path, const void* data, size_t size);
// fopen through the resolver. The caller closes the file.
FILE* OpenFile(const char* path, const char* mode);

struct DirEntry {
  std::string name;  // no folder part
  bool isDirectory;
  bool isSymlink;
  uint64_t size;
};
// Lists a folder (without "." and ".."), sorted by name so walks are repeatable.
bool ListDirectory(const char* path, std::vector<DirEntry>& out);
// Device and inode of a path (symbolic links followed), for loop detection in folder walks.
struct FileId {
  uint64_t device;
  uint64_t inode;
  bool operator==(const FileId&) const = default;
};
bool GetFileId(const char* path, FileId& out);
std::string GetWorkingDirectory();

// ---- Data-name resolution --------------------------------------------------------------
// Maps a data name as the data files write it (backslashes or slashes, any case, optional
// "./" or ".\" prefix) to the real path on disk: each component matches exactly or, failing
// that, without regard to case. Found paths are cached. A name with no match comes back with
// its separators turned into "/" and its existing leading folders resolved, so it can be
// created. Thread-safe.
std::string ResolvePath(std::string_view name);
// Forgets cached resolutions (after files were renamed or removed behind the program's back).
void ClearPathCache();

// ---- Random numbers --------------------------------------------------------------------
// The classic 15-bit generator (0..32767): seed = seed * 214013 + 2531011, result
// (seed >> 16) & 0x7FFF. The initial seed is 1. Main thread use; not locked.
int Rand15();
void SeedRand15(uint32_t seed);

// ---- Float to integer ------------------------------------------------------------------
int32_t RoundHalfEven(float value);   // 2.5 -> 2, 3.5 -> 4, -2.5 -> -2
int32_t RoundHalfEven(double value);
int32_t TruncateToInt(float value);   // toward zero

// ---- Sinks -----------------------------------------------------------------------------
// Debugger output. The default sink drops text unless the environment has HX_DEBUG_OUTPUT=1,
// then it writes to stderr. Thread-safe.
void OutputDebugStringA(const char* text);
void SetDebugSink(std::function<void(const char* text)> sink);  // nullptr restores the default

// Message boxes. The program's window layer installs a sink that shows a real dialog; tests
// install one that records. The default sink writes "caption: text" to stderr and answers
// IDOK for OK-type boxes and IDNO for yes/no boxes.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
using MessageBoxSink = std::function<int(const char* text, const char* caption, UINT type)>;
int MessageBoxA(void* owner, const char* text, const char* caption, UINT type);
void SetMessageBoxSink(MessageBoxSink sink);  // nullptr restores the default

// The simple beep. Silent by default; the program or a test installs a sink. Thread-safe.
void MessageBeep();
void SetBeepSink(std::function<void()> sink);  // nullptr restores the silent default

// Warnings of the platform layer itself (a missing device, a library error). The default
// sink writes the line to stderr; the engine routes it to its log. Thread-safe.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetLogSink(std::function<void(const char* line)> sink);  // nullptr restores the default

// ---- Bounded text helpers --------------------------------------------------------------
// Copies at most cap-1 characters and always terminates (cap > 0); returns the length copied.
size_t StrCopy(char* dst, size_t cap, const char* src);
// vsnprintf that always terminates; returns the length written (cut to cap-1).
size_t FormatBounded(char* dst, size_t cap, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t FormatBoundedV(char* dst, size_t cap, const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
int StrCompareNoCase(const char* a, const char* b);  // ASCII case-blind, like _stricmp
bool StrEqualNoCase(std::string_view a, std::string_view b);
// Length of a fixed-size field that may lack its terminator.
size_t BoundedLength(const char* field, size_t fieldSize);

// ---- Little-endian byte reader and writer -----------------------------------------------
uint16_t LoadU16LE(const void* p);
uint32_t LoadU32LE(const void* p);
float LoadF32LE(const void* p);
void StoreU16LE(void* p, uint16_t v);
void StoreU32LE(void* p, uint32_t v);
void StoreF32LE(void* p, float v);

// Reads outside input. Every read is bounds-checked; a read past the end returns 0 (or
// leaves the output zeroed), reads nothing and sets a sticky failure flag.
class ByteReader {
 public:
  ByteReader(const void* data, size_t size);
  size_t Size() const { return m_size; }
  size_t Position() const { return m_pos; }
  size_t Remaining() const { return m_size - m_pos; }
  bool Ok() const { return !m_failed; }
  bool Seek(size_t position);
  bool Skip(size_t count);
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  int8_t I8() { return static_cast<int8_t>(U8()); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32();
  double F64();
  bool Bytes(void* out, size_t count);
  // Reads a fixed-size text field of `fieldSize` bytes; copies it up to its first zero byte,
  // cut to outCap-1 characters, and terminates `out`.
  bool FixedString(char* out, size_t outCap, size_t fieldSize);
  // Pointer to the next `count` bytes without consuming them, or nullptr when fewer remain.
  const uint8_t* Peek(size_t count) const;

 private:
  bool Take(size_t count, const uint8_t** at);
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
  bool m_failed = false;
};

// Writes little-endian records, either growing its own vector or into a caller's buffer of
// fixed capacity, where a write that does not fit writes nothing and sets the failure flag.
class ByteWriter {
 public:
  ByteWriter() = default;
  ByteWriter(void* buffer, size_t capacity);
  bool Ok() const { return !m_failed; }
  size_t Size() const { return m_size; }
  const uint8_t* Data() const;
  std::vector<uint8_t> TakeVector();  // growing form only
  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Bytes(const void* data, size_t count);
  void Zeros(size_t count);
  // Writes `text` into a field of `fieldSize` bytes: cut to fieldSize-1, zero padded.
  void FixedString(const char* text, size_t fieldSize);
  // Overwrites 4 bytes at an earlier position.
  bool PatchU32(size_t position, uint32_t v);

 private:
  uint8_t* Reserve(size_t count);
  std::vector<uint8_t> m_vector;
  uint8_t* m_fixed = nullptr;
  size_t m_capacity = 0;
  size_t m_size = 0;
  bool m_failed = false;
};

// ---- UTF-16 text -----------------------------------------------------------------------
// Invalid input becomes U+FFFD; never throws.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);
std::string Cp1252ToUtf8(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view text);  // unmappable characters become '?'
size_t U16Length(const char16_t* text);               // like wcslen; nullptr gives 0
// Copies at most cap-1 units and terminates (cap > 0); returns the length copied.
size_t U16Copy(char16_t* dst, size_t cap, const char16_t* src);
int U16Compare(const char16_t* a, const char16_t* b);

// ---- Threads, locks and events ---------------------------------------------------------
// Starts `body` on a new thread held in `*thread` (which must not be joinable). False when the
// system gives no thread: `*reason` gets the system's message and `*thread` stays empty. `name`
// says what the thread serves ("sound service", "web fetch"). Thread-safe.
bool StartThread(std::thread* thread, std::function<void()> body, const char* name, std::string* reason);
// Stands in for the system's thread start (tests): a starter that throws std::system_error is a
// start the system refused. nullptr restores the system's own. Thread-safe.
using ThreadStarter = std::function<std::thread(const char* name, std::function<void()> body)>;
void SetThreadStarter(ThreadStarter starter);

// A recursive lock, like a Windows critical section.
class CriticalSection {
 public:
  CriticalSection() = default;
  // With a spin count, Enter tries that many times, pausing between tries, before it waits for
  // the lock (on a machine of more than one core): a lock held only briefly by another thread is
  // then taken without putting the thread to sleep and waking it again.
  explicit CriticalSection(uint32_t spinCount);
  void Enter() {
    if (m_spinCount == 0 || !SpinEnter()) m_mutex.lock();
  }
  void Leave() { m_mutex.unlock(); }
  bool TryEnter() { return m_mutex.try_lock(); }
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  bool SpinEnter();
  uint32_t m_spinCount = 0;
  std::recursive_mutex m_mutex;
};

// Wakes one thread that waits for several things at once (events it watches, its message
// queue). Notifications are not lost: one made before Wait makes the next Wait return at once.
class WakeSignal {
 public:
  void Notify();
  // Waits up to `milliseconds` (UINT32_MAX waits forever); true when notified.
  bool Wait(uint32_t milliseconds);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  bool m_notified = false;
};

// An event: manual-reset stays set until Reset; auto-reset wakes one waiter and clears.
class Event {
 public:
  explicit Event(bool manualReset = false, bool initialState = false);
  void Set();
  void Reset();
  // Waits up to `milliseconds` (UINT32_MAX waits forever); true when the event was set.
  // Wait(0) only tests (and takes, for auto-reset) the state.
  bool Wait(uint32_t milliseconds);
  // Every Set notifies `signal` until Unwatch; the signal must outlive the watch.
  void Watch(WakeSignal* signal);
  void Unwatch(WakeSignal* signal);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cond;
  bool m_manual;
  bool m_state;
  std::vector<WakeSignal*> m_watchers;
};
constexpr uint32_t INFINITE = 0xFFFFFFFFu;

}  // namespace platform
