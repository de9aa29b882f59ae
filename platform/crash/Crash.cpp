// The signal handler and its start-up preparation. Everything reachable from the handler is
// async-signal-safe: raw system calls, the stack-buffer formatter, no allocation or locks.
#include "platform/crash/Crash.h"

#include <atomic>
#include <string>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {

namespace {

// Turns a fatal signal into a text report, then passes the signal on. Prepare gathers at start-up
// what a handler cannot obtain in signal context, Install does nothing until Prepare has
// succeeded, and Handler then writes the report, runs the callback and follows the earlier
// disposition. The signal stack and the chain of guarded places belong to one thread each, so a
// report shows the innermost place of the thread that faulted.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr size_t kAltStackSize = 256 * 1024;
constexpr int kMaxFrames = 64;
constexpr size_t kPathCap = 256;

// Opened by Prepare, so a relative report name still lands in the start-up directory after the
// program changes its working directory.
int g_dirFd = -1;
char g_reportName[128] = "crash.rpt";
// Taken once in Prepare because localtime_r may take locks; the handler only adds it to the UTC
// seconds.
int64_t g_zoneOffsetSeconds = 0;
int g_readPipe[2] = {-1, -1};
bool g_prepared = false;
std::atomic<bool> g_installed{false};
struct sigaction g_previous[NSIG];
std::atomic<GEN_EXCEPTION::Callback> g_callback{nullptr};
std::atomic<pid_t> g_reportingThread{0};

// The initial-exec model reads the variable at a fixed offset from the thread pointer. Other
// models may call into the loader and allocate on a thread's first access, which the handler must
// not do.
__attribute__((tls_model("initial-exec"))) thread_local CrashPlace* t_innermost = nullptr;

struct ThreadAltStack {
  void* base = nullptr;
  ~ThreadAltStack() {
    if (base == nullptr) return;
    // The kernel must drop the stack before its memory goes; otherwise a signal arriving after the
    // munmap would be delivered onto unmapped pages.
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(base, kAltStackSize);
  }
};
thread_local ThreadAltStack t_altStack;

pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Copies 8 bytes from addr when they are readable; a pipe write fails with EFAULT otherwise.
// Raw system calls: the kernel checks the address, and no sanitizer wrapper looks at it.
bool ReadWord(uint64_t addr, uint64_t* out) {
  if (g_readPipe[1] < 0) return false;
  const long w = syscall(SYS_write, g_readPipe[1], addr, 8);
  if (w != 8) {
    // A short write leaves its bytes in the pipe. They are drained so that the next call reads its
    // own word and not these leftovers.
    if (w > 0) {
      char sink[8];
      syscall(SYS_read, g_readPipe[0], sink, w);
    }
    return false;
  }
  return syscall(SYS_read, g_readPipe[0], out, 8) == 8;
}

// Continues after short writes and interruptions. Any other failure ends the output quietly, since
// the handler has nowhere to report it.
void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Sending each piece at once means that a second fault while the report is being built loses only
// what follows, and one buffer serves the whole report.
void Emit(int fd, CrashLine& line) {
  WriteAll(fd, line.Data(), line.Length());
  line.Clear();
}

struct FaultModule {
  char path[kPathCap];
  uint32_t section = 0;   // mapping of the module holding the address, counted from 1
  uint64_t offset = 0;    // from the module's load base
  bool found = false;
};

// Finds the module holding addr by reading /proc/self/maps with raw reads.
class MapsScan {
 public:
  explicit MapsScan(uint64_t addr, FaultModule* out) : m_addr(addr), m_out(out) {
    // These values stand when no named mapping holds the address: the report line then shows
    // section 0, offset 0 and an empty path.
    m_out->path[0] = '\0';
    m_out->section = 0;
    m_out->offset = 0;
    m_out->found = false;
  }

  void Run() {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char chunk[2048];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n && !m_out->found; ++i) Take(chunk[i]);
      if (m_out->found) break;
    }
    close(fd);
  }

 private:
  // Rebuilds lines across chunk borders, since a read may end in the middle of one. Characters
  // past the 511th are dropped up to the newline, so an overlong line is parsed from its start.
  void Take(char c) {
    if (c != '\n') {
      if (m_len + 1 < sizeof m_line) m_line[m_len++] = c;
      return;
    }
    Line();
    m_len = 0;
  }

  void Line() {
    MapsEntry e;
    if (!ParseMapsLine(m_line, m_len, &e)) return;
    const bool samePath = e.pathLength > 0 && e.pathLength == m_lastLength &&
                          Equal(e.path, m_lastPath, e.pathLength);
    if (!samePath) {
      m_lastLength = e.pathLength < sizeof m_lastPath ? e.pathLength : 0;
      for (size_t i = 0; i < m_lastLength; ++i) m_lastPath[i] = e.path[i];
      // Neighbouring mappings of one file share the base of the first and are counted from 1. With
      // a first mapping at 0x7f1000000000, file offset 0, and the next at 0x7f1000028000, address
      // 0x7f1000028123 gives section 2, offset 0x28123.
      m_base = e.start - e.fileOffset;
      m_index = 0;
    }
    ++m_index;
    if (m_addr < e.start || m_addr >= e.end || e.pathLength == 0) return;
    m_out->found = true;
    m_out->section = m_index;
    m_out->offset = m_addr - m_base;
    size_t n = e.pathLength < kPathCap - 1 ? e.pathLength : kPathCap - 1;
    for (size_t i = 0; i < n; ++i) m_out->path[i] = e.path[i];
    m_out->path[n] = '\0';
  }

  static bool Equal(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  uint64_t m_addr;
  FaultModule* m_out;
  char m_line[512];
  size_t m_len = 0;
  char m_lastPath[384];
  size_t m_lastLength = 0;
  uint64_t m_base = 0;
  uint32_t m_index = 0;
};

void FindModule(uint64_t addr, FaultModule* out) { MapsScan(addr, out).Run(); }

// Takes a SIGSEGV for a stack overflow when the address lies from 64 KiB below the stack pointer
// to 4 KiB above it. With sp 0x7ffc00010000 that is 0x7ffc00000000 to 0x7ffc00011000. The span
// above covers code that lowered the pointer first and touched the new frame afterwards.
bool IsStackOverflow(int signal, uint64_t faultAddr, uint64_t sp) {
  if (signal != SIGSEGV) return false;
  return faultAddr <= sp + 4096 && faultAddr + 65536 >= sp;
}

void WriteRegisters(int fd, CrashLine& l, const mcontext_t& mc) {
  struct Reg {
    const char* name;
    int index;
  };
  static const Reg kRegs[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX},
                              {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"R8", REG_R8},   {"R9", REG_R9},
                              {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13},
                              {"R14", REG_R14}, {"R15", REG_R15}};
  l.Text("\r\nRegisters:\r\n");
  Emit(fd, l);
  for (const Reg& r : kRegs) {
    l.Text(r.name).Char(':').Hex(static_cast<uint64_t>(mc.gregs[r.index]), 16).Text("\r\n");
    Emit(fd, l);
  }
  // The kernel packs four 16-bit selectors into this one slot, CS lowest, then GS, FS and SS:
  // 0x002B000000000033 gives CS 0033 and SS 002B.
  const uint64_t csgsfs = static_cast<uint64_t>(mc.gregs[REG_CSGSFS]);
  const uint64_t cs = csgsfs & 0xFFFF, gs = (csgsfs >> 16) & 0xFFFF, fs = (csgsfs >> 32) & 0xFFFF,
                 ss = (csgsfs >> 48) & 0xFFFF;
  l.Text("CS:RIP:").Hex(cs, 4).Char(':').Hex(static_cast<uint64_t>(mc.gregs[REG_RIP]), 16).Text("\r\n");
  Emit(fd, l);
  l.Text("SS:RSP:").Hex(ss, 4).Char(':').Hex(static_cast<uint64_t>(mc.gregs[REG_RSP]), 16);
  l.Text("  RBP:").Hex(static_cast<uint64_t>(mc.gregs[REG_RBP]), 16).Text("\r\n");
  Emit(fd, l);
  // The 64-bit signal context carries neither DS nor ES, so both are printed as zero.
  l.Text("DS:").Hex(0, 4).Text("  ES:").Hex(0, 4).Text("  FS:").Hex(fs, 4).Text("  GS:").Hex(gs, 4).Text("\r\n");
  Emit(fd, l);
  l.Text("Flags:").Hex(static_cast<uint64_t>(mc.gregs[REG_EFL]) & 0xFFFFFFFFu, 8).Text("\r\n");
  Emit(fd, l);
}

void WriteFrameLine(int fd, CrashLine& l, uint64_t pc, uint64_t frame) {
  FaultModule m;
  FindModule(pc, &m);
  l.Hex(pc, 16).Text("  ").Hex(frame, 16).Text("  ").Hex(m.section, 4).Char(':').Hex(m.offset, 16);
  l.Char(' ').Text(m.path).Text("\r\n");
  Emit(fd, l);
}

// Executable mappings of the program itself, read at start-up for the stack scan.
struct TextRange {
  uint64_t start, end;
};
TextRange g_text[8];
int g_textCount = 0;

bool InProgramText(uint64_t addr) {
  for (int i = 0; i < g_textCount; ++i)
    if (addr >= g_text[i].start && addr < g_text[i].end) return true;
  return false;
}

// A return address of the program: in its text, right after a call instruction.
bool IsReturnAddress(uint64_t value) {
  // Testing value - 8 as well keeps the whole word before the address inside program text.
  if (!InProgramText(value) || !InProgramText(value - 8)) return false;
  uint64_t before = 0;
  if (!ReadWord(value - 8, &before)) return false;
  // The word is little-endian, so the byte just before the address is the highest: byteAt(1)
  // shifts by 56, byteAt(5) by 24.
  auto byteAt = [before](int back) { return static_cast<uint8_t>(before >> (8 * (8 - back))); };
  if (byteAt(5) == 0xE8) return true;  // call rel32
  // The instruction's length depends on its operand, so the opcode is tried at several distances.
  // The middle three bits of the byte after FF must be 2: FF D0, a call through RAX, matches at
  // distance 2 because (0xD0 >> 3) & 7 is 2.
  for (int back : {2, 3, 6, 7})        // call r/m64: FF /2
    if (byteAt(back) == 0xFF && ((byteAt(back - 1) >> 3) & 7) == 2) return true;
  return false;
}

// RBP may hold ordinary data in code built without frame pointers, so it counts as a frame only
// when aligned and less than 1 MiB above the stack pointer. The frame >= sp test comes first
// because the unsigned difference would wrap.
bool PlausibleFrame(uint64_t frame, uint64_t sp) { return frame % 8 == 0 && frame >= sp && frame - sp < (1u << 20); }

// The first slot at or above `from` (below `to`) holding a return address of the program.
uint64_t ScanForReturn(uint64_t from, uint64_t to) {
  for (uint64_t slot = from; slot < to; slot += 8) {
    uint64_t v = 0;
    // An unreadable word ends the search, as the stack does not go on beyond it.
    if (!ReadWord(slot, &v)) return 0;
    if (IsReturnAddress(v)) return slot;
  }
  return 0;
}

// A saved-frame slot above `from`: it points higher up the stack and a return address follows it.
uint64_t ScanForFrame(uint64_t from, uint64_t to) {
  for (uint64_t slot = from; slot < to; slot += 8) {
    uint64_t next = 0, ret = 0;
    if (!ReadWord(slot, &next) || !ReadWord(slot + 8, &ret)) return 0;
    if (next > slot && next - slot < (1u << 20) && next % 8 == 0 && IsReturnAddress(ret)) return slot;
  }
  return 0;
}

// Frame-pointer walk: the return address sits one word above the frame, the caller's frame at
// it. A first function without a frame (a leaf, or library code built without frame pointers)
// hides its caller; the stack between the stack pointer and the first frame is scanned for the
// return address that leads back into the program.
void WalkFrames(int fd, CrashLine& l, uint64_t pc, uint64_t frame, uint64_t sp) {
  l.Text("\r\nCall stack:\r\n").Text("Address           Frame             Logical addr      Module\r\n");
  Emit(fd, l);
  WriteFrameLine(fd, l, pc, frame);
  const bool framed = PlausibleFrame(frame, sp);
  // With a usable frame the search stops there, because a frameless function's return address lies
  // below its caller's frame. Without one, 64 KiB above the stack pointer are searched.
  const uint64_t slot = ScanForReturn(sp, framed ? frame : sp + 65536);
  if (slot != 0) {
    uint64_t ret = 0;
    ReadWord(slot, &ret);
    // RBP was no frame, so the chain is picked up above the return address just found. When
    // nothing fits, frame becomes 0 and the loop below does not run.
    if (!framed) frame = ScanForFrame(slot + 8, slot + 65536);
    WriteFrameLine(fd, l, ret, frame);
  }
  for (int i = 0; i < kMaxFrames && frame != 0; ++i) {
    uint64_t ret = 0, next = 0;
    if (!ReadWord(frame + 8, &ret) || !ReadWord(frame, &next)) break;
    // Callers' frames lie higher on the stack, so each link must climb. This ends the walk at the
    // outermost frame, whose saved value is usually 0, and on a damaged chain that loops back.
    if (next % 8 != 0 || next <= frame) break;
    uint64_t probe;
    // Both words of the next frame must be readable before it is printed; the values themselves
    // are not used here.
    if (!ReadWord(next, &probe) || !ReadWord(next + 8, &probe)) break;
    frame = next;
    WriteFrameLine(fd, l, ret, frame);
  }
}

void WriteReport(int signal, const siginfo_t* info, const ucontext_t* uc) {
  // A new report replaces the previous one of the same name. If the file cannot be opened, Handler
  // still runs the callback and passes the signal on.
  const int fd = openat(g_dirFd, g_reportName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char buffer[1024];
  CrashLine l(buffer, sizeof buffer);
  const mcontext_t& mc = uc->uc_mcontext;
  const uint64_t faultAddr = reinterpret_cast<uint64_t>(info->si_addr);
  const uint64_t pc = static_cast<uint64_t>(mc.gregs[REG_RIP]);
  const uint64_t sp = static_cast<uint64_t>(mc.gregs[REG_RSP]);

  l.Text("//=====================================================\r\n");
  Emit(fd, l);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char when[40];
  FormatAscTime(static_cast<int64_t>(now.tv_sec) + g_zoneOffsetSeconds, when, sizeof when);
  l.Text("Crashed at: ").Text(when).Text(" \r\n");
  Emit(fd, l);
  const uint32_t code = GEN_EXCEPTION::SignalCode(signal, info->si_code, IsStackOverflow(signal, faultAddr, sp));
  const char* name = GEN_EXCEPTION::ExceptionName(code);
  l.Text("Exception code: ").Hex(code, 8).Char(' ').Text(name != nullptr ? name : GEN_EXCEPTION::SignalName(signal));
  l.Text("\r\n");
  Emit(fd, l);
  // The faulting instruction, with the module and the offset that hold it.
  FaultModule m;
  FindModule(pc, &m);
  l.Text("Fault address:  ").Hex(pc, 16).Char(' ').Hex(m.section, 2).Char(':');
  l.Hex(m.offset, 16).Char(' ').Text(m.path).Text("\r\n");
  Emit(fd, l);
  if (const CrashPlace* place = t_innermost) {
    l.Text("Guarded at: ").Text(place->Text()).Char(' ').Text(place->File()).Char('(');
    // Dec is given an unsigned value, so a negative line number is shown as 0 instead of a huge
    // one.
    l.Dec(static_cast<uint64_t>(place->Line() < 0 ? 0 : place->Line())).Text(")\r\n");
    Emit(fd, l);
    FormatGuardedReport(l, code, *place);
    Emit(fd, l);
  }
  WriteRegisters(fd, l, mc);
  WalkFrames(fd, l, pc, static_cast<uint64_t>(mc.gregs[REG_RBP]), sp);
  fsync(fd);
  close(fd);
}

void FollowPrevious(int signal, siginfo_t* info, void* context) {
  const struct sigaction& old = g_previous[signal];
  // The two handler forms share storage in the structure; only this flag tells which one was
  // registered.
  if ((old.sa_flags & SA_SIGINFO) != 0 && old.sa_sigaction != nullptr) {
    old.sa_sigaction(signal, info, context);
    return;
  }
  if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN && old.sa_handler != nullptr) {
    old.sa_handler(signal);
    return;
  }
  // Reached for the default action and for an ignored signal alike: returning from a real fault
  // would run the same instruction again and fault without end.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  // The default action is in place before the signal is unblocked and raised. If the thread had it
  // blocked, the raise would merely leave it pending.
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
}

void Handler(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const pid_t self = ThreadId();
  pid_t expected = 0;
  // The first thread to fault swaps 0 for its id; on failure `expected` receives the holder's id.
  // If thread 4100 is reporting, a second fault in 4100 exits at once, while thread 4101 waits.
  if (!g_reportingThread.compare_exchange_strong(expected, self)) {
    if (expected == self) _exit(1);  // a fault inside the handler or its callback
    for (;;) pause();                // another thread reports; the process ends with it
  }
  WriteReport(signal, info, static_cast<const ucontext_t*>(context));
  // Runs after the report is closed, so a fault in the callback cannot cost the report. It is
  // still inside the handler, so the callback is bound by the async-signal-safe rules.
  if (GEN_EXCEPTION::Callback callback = g_callback.load()) callback();
  FollowPrevious(signal, info, context);
  errno = savedErrno;
}

bool SetAltStack(void** base) {
  void* mem = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return false;
  stack_t st{};
  st.ss_sp = mem;
  st.ss_size = kAltStackSize;
  if (sigaltstack(&st, nullptr) != 0) {
    munmap(mem, kAltStackSize);
    return false;
  }
  *base = mem;
  return true;
}

// Runs at start-up because stdio allocates. If it finds nothing, no value passes for a return
// address, the scans come up empty and the call stack rests on frame pointers alone.
void ReadProgramText() {
  char exe[512];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  const size_t exeLength = static_cast<size_t>(n);
  FILE* maps = fopen("/proc/self/maps", "r");
  if (maps == nullptr) return;
  char line[1024];
  g_textCount = 0;
  while (g_textCount < 8 && fgets(line, sizeof line, maps) != nullptr) {
    MapsEntry e;
    if (!ParseMapsLine(line, strlen(line), &e) || !e.executable) continue;
    if (e.pathLength == exeLength && memcmp(e.path, exe, exeLength) == 0) g_text[g_textCount++] = {e.start, e.end};
  }
  fclose(maps);
}

}  // namespace

bool GEN_EXCEPTION::Prepare(const char* reportName) {
  // Later calls succeed without effect, so the first report name stays.
  if (g_prepared) return true;
  CrashLine name(g_reportName, sizeof g_reportName);
  if (reportName != nullptr && reportName[0] != '\0') {
    name.Text(reportName);
  } else {
    char exe[512];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    name.Text(ProgramReportName(exe).c_str());
  }
  g_dirFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_dirFd < 0) return false;
  if (pipe2(g_readPipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) != nullptr) g_zoneOffsetSeconds = local.tm_gmtoff;
  if (!PrepareThread()) return false;
  ReadProgramText();
  g_prepared = true;
  return true;
}

// An alternate stack belongs to the calling thread alone, so each thread needs its own call.
// Without it the handler runs on the thread's ordinary stack, which has no room left after an
// overflow.
bool GEN_EXCEPTION::PrepareThread() {
  if (t_altStack.base != nullptr) return true;
  return SetAltStack(&t_altStack.base);
}

bool GEN_EXCEPTION::Install() {
  // A second installation would save Handler as its own predecessor, and FollowPrevious would then
  // call it again.
  if (!g_prepared || g_installed.load()) return g_installed.load();
  struct sigaction sa {};
  sa.sa_sigaction = Handler;
  // SA_ONSTACK moves the handler to the prepared stack. SA_NODEFER lets a repeated fault of the
  // same signal enter Handler, which recognises its own thread and exits.
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int s : kSignals) {
    if (sigaction(s, &sa, &g_previous[s]) != 0) return false;
  }
  g_installed.store(true);
  return true;
}

void GEN_EXCEPTION::Restore() {
  // The exchange lets only one caller put the old dispositions back, and only after a completed
  // Install.
  if (!g_installed.exchange(false)) return;
  for (int s : kSignals) sigaction(s, &g_previous[s], nullptr);
}

void GEN_EXCEPTION::SetCallback(Callback callback) { g_callback.store(callback); }

const char* GEN_EXCEPTION::ReportPath() { return g_reportName; }

// The directory goes first, so a dot in a directory name is not taken for an extension.
// "/opt/zone/server.bin" gives "server.rpt", ".zone" keeps its leading dot and gives ".zone.rpt",
// and an empty name gives "crash.rpt".
std::string GEN_EXCEPTION::ProgramReportName(const char* executablePath) {
  std::string name = executablePath != nullptr ? executablePath : "";
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.empty()) name = "crash";
  return name + ".rpt";
}

// Only the pointers are kept, so both strings must outlive the object.
CrashPlace::CrashPlace(const char* text, const char* file, int line)
    : m_text(text), m_file(file), m_line(line), m_outer(t_innermost) {
  t_innermost = this;
}

CrashPlace::CrashPlace(const char* format, uint32_t entityId, const char* file, int line)
    : m_text(m_own), m_file(file), m_line(line), m_outer(t_innermost) {
  CrashLine text(m_own, sizeof m_own);
  // Each %u becomes the id and all else is copied as it stands: "npc %u" with 42 gives "npc 42".
  // No printf is involved.
  for (const char* c = format; *c != '\0'; ++c) {
    if (c[0] == '%' && c[1] == 'u') {
      text.Dec(entityId);
      ++c;
    } else {
      text.Char(*c);
    }
  }
  // Published last, so a signal during the formatting still finds the enclosing place and not a
  // half-built text.
  t_innermost = this;
}

// Places must end in the reverse order of their making and on the same thread, as local objects
// do; otherwise the chain would point at one that is gone.
CrashPlace::~CrashPlace() { t_innermost = m_outer; }

const CrashPlace* CrashPlace::Innermost() { return t_innermost; }

}  // namespace platform
