// Allocation-free helpers of the crash handler: a bounded line builder, the maps-line parser,
// asctime-style civil time and the exception-code table.
#include "platform/crash/Crash.h"

#include <csignal>

namespace platform {

// Builds the text of a crash report without allocating, so that it can run inside a signal
// handler. CrashLine appends to a buffer owned by the caller, and its number, time and report
// writers all end up in Char, which is the one place that checks the capacity. The maps parser
// walks a line with a shared position that its small field helpers move forward. A signal is first
// turned into an exception code by SignalCode, and the two code tables then give that code its
// short or its STATUS_ name.
CrashLine::CrashLine(char* buffer, size_t capacity) : m_buf(buffer), m_cap(capacity) {
  if (m_cap > 0) m_buf[0] = '\0';
}

// Keeps the buffer and capacity, so one buffer can serve for many lines in turn.
void CrashLine::Clear() {
  m_len = 0;
  if (m_cap > 0) m_buf[0] = '\0';
}

CrashLine& CrashLine::Char(char c) {
  // One byte stays reserved for the terminator: with capacity 8 the seventh character is the last
  // one stored and later ones are dropped. Capacity 0 stores nothing, and the buffer is not
  // touched.
  if (m_len + 1 < m_cap) {
    m_buf[m_len++] = c;
    m_buf[m_len] = '\0';
  }
  return *this;
}

CrashLine& CrashLine::Text(const char* text) {
  // A null text adds nothing, so callers can pass optional strings without a check.
  if (text == nullptr) return *this;
  for (; *text != '\0'; ++text) Char(*text);
  return *this;
}

// Digits come out lowest first into tmp and are then written backwards. The digits argument is a
// minimum width, not a limit: Hex(0x1F, 8) gives 0000001F, while Hex(0x12345, 2) still gives
// 12345.
CrashLine& CrashLine::Hex(uint64_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  char tmp[16];
  int n = 0;
  // The body runs once even for value 0, which therefore prints as one 0 before any padding.
  do {
    tmp[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 && n < 16);
  // Padding stops at 16 places, the longest form of a 64-bit value, whatever width was asked for.
  for (int i = n; i < digits && i < 16; ++i) Char('0');
  while (n > 0) Char(tmp[--n]);
  return *this;
}

CrashLine& CrashLine::Dec(uint64_t value, int minDigits) {
  // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so tmp holds any input.
  char tmp[20];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 20);
  // Dec(7, 2) has one digit after the loop and gets one zero in front, giving 07; the clock fields
  // rely on this.
  for (int i = n; i < minDigits && i < 20; ++i) Char('0');
  while (n > 0) Char(tmp[--n]);
  return *this;
}

namespace {

// Reads hex digits from *pos up to the first other character and leaves *pos on it. Fails when
// there is no digit or more than 16; in the second case *pos has already moved and *out is not
// written.
bool ParseHexField(const char* s, size_t length, size_t* pos, uint64_t* out) {
  uint64_t value = 0;
  size_t start = *pos;
  while (*pos < length) {
    const char c = s[*pos];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    // A 17th digit would push the top bits out of the 64-bit value, so the field is refused
    // instead of being cut.
    if (*pos - start >= 16) return false;
    value = (value << 4) | static_cast<uint64_t>(d);
    ++*pos;
  }
  *out = value;
  return *pos > start;
}

// Moves past c only when it is there, so a failed match leaves the position alone.
bool Expect(const char* s, size_t length, size_t* pos, char c) {
  if (*pos >= length || s[*pos] != c) return false;
  ++*pos;
  return true;
}

void SkipBlanks(const char* s, size_t length, size_t* pos) {
  while (*pos < length && s[*pos] == ' ') ++*pos;
}

// Passes over a field whose content is not needed; an empty field counts as malformed.
bool SkipField(const char* s, size_t length, size_t* pos) {
  const size_t start = *pos;
  while (*pos < length && s[*pos] != ' ') ++*pos;
  return *pos > start;
}

}  // namespace

// "start-end perms offset dev inode   path"
bool ParseMapsLine(const char* line, size_t length, MapsEntry* out) {
  size_t pos = 0;
  // Filled locally and copied to *out at the very end, so a malformed line leaves the caller's
  // entry as it was.
  MapsEntry e;
  if (!ParseHexField(line, length, &pos, &e.start) || !Expect(line, length, &pos, '-') ||
      !ParseHexField(line, length, &pos, &e.end) || !Expect(line, length, &pos, ' '))
    return false;
  // The permission field has four fixed characters, as in r-xp. This check must come before the
  // read at pos + 2, because the line need not be terminated.
  if (pos + 4 > length) return false;
  e.executable = line[pos + 2] == 'x';
  pos += 4;
  if (!Expect(line, length, &pos, ' ') || !ParseHexField(line, length, &pos, &e.fileOffset) ||
      !Expect(line, length, &pos, ' '))
    return false;
  // Steps over the device and the inode, which the entry does not keep.
  if (!SkipField(line, length, &pos) || !Expect(line, length, &pos, ' ') || !SkipField(line, length, &pos))
    return false;
  if (e.end < e.start) return false;
  // The path column is padded with a varying number of blanks. Everything after them belongs to
  // the path, including blanks inside a file name.
  SkipBlanks(line, length, &pos);
  size_t end = length;
  while (end > pos && (line[end - 1] == '\n' || line[end - 1] == '\0')) --end;
  // Points into the caller's line and is not terminated here, so it must be read with pathLength
  // and only while that line exists. A mapping without a path gets length 0.
  e.path = line + pos;
  e.pathLength = end - pos;
  *out = e;
  return true;
}

void FormatAscTime(int64_t seconds, char* out, size_t capacity) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 need moving to the previous day: -1 gives
  // day 0 and rest -1, which become day -1 and 86399, that is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // days % 7 lies in -6..6, and adding 11 makes it positive while placing day 0 on index 4, Thu.
  // Day -1 gives 10 % 7 = 3, Wed.
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // Days to civil date (Howard Hinnant's algorithm).
  const int64_t z = days + 719468;
  // Counts days from 1 March of year 0 in 400-year eras of 146097 days; starting the year in March
  // puts the leap day last. Day 0 of 1970 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and
  // mp 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  CrashLine line(out, capacity);
  line.Text(kDays[weekday]).Char(' ').Text(kMonths[month - 1]).Char(' ');
  // The day is padded with a blank, not a zero, so the text keeps its width: second 0 gives "Thu
  // Jan  1 00:00:00 1970", 24 characters.
  if (day < 10) line.Char(' ');
  line.Dec(static_cast<uint64_t>(day)).Char(' ');
  line.Dec(static_cast<uint64_t>(rest / 3600), 2).Char(':').Dec(static_cast<uint64_t>(rest / 60 % 60), 2);
  line.Char(':').Dec(static_cast<uint64_t>(rest % 60), 2).Char(' ').Dec(static_cast<uint64_t>(year));
}

namespace {

// Pairs a code with a string literal, so lookups hand out pointers that stay valid for the whole
// process.
struct CodeName {
  uint32_t code;
  const char* name;
};
constexpr CodeName kCodes[] = {
    {0x80000001u, "GUARD_PAGE"},          {0x80000002u, "DATATYPE_MISALIGNMENT"},
    {0x80000003u, "BREAKPOINT"},          {0x80000004u, "SINGLE_STEP"},
    {0xC0000005u, "ACCESS_VIOLATION"},    {0xC0000006u, "IN_PAGE_ERROR"},
    {0xC0000008u, "INVALID_HANDLE"},      {0xC000001Du, "ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "NONCONTINUABLE_EXCEPTION"}, {0xC0000026u, "INVALID_DISPOSITION"},
    {0xC000008Cu, "ARRAY_BOUNDS_EXCEEDED"}, {0xC000008Du, "FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "FLT_DIVIDE_BY_ZERO"},  {0xC000008Fu, "FLT_INEXACT_RESULT"},
    {0xC0000090u, "FLT_INVALID_OPERATION"}, {0xC0000091u, "FLT_OVERFLOW"},
    {0xC0000092u, "FLT_STACK_CHECK"},     {0xC0000093u, "FLT_UNDERFLOW"},
    {0xC0000094u, "INT_DIVIDE_BY_ZERO"},  {0xC0000095u, "INT_OVERFLOW"},
    {0xC0000096u, "PRIV_INSTRUCTION"},    {0xC00000FDu, "STACK_OVERFLOW"},
};

}  // namespace

// Returns null for an unlisted code, including the plain signal numbers that SignalCode passes
// through, so the result must be checked before use.
const char* GEN_EXCEPTION::ExceptionName(uint32_t code) {
  for (const CodeName& c : kCodes)
    if (c.code == code) return c.name;
  return nullptr;
}

namespace {

// Kept apart from kCodes because the names differ by more than the prefix: 0xC0000096 is
// PRIV_INSTRUCTION there and STATUS_PRIVILEGED_INSTRUCTION here.
constexpr CodeName kStatusNames[] = {
    {0x00000000u, "STATUS_WAIT_0"},
    {0x00000080u, "STATUS_ABANDONED_WAIT_0"},
    {0x000000C0u, "STATUS_USER_APC"},
    {0x00000102u, "STATUS_TIMEOUT"},
    {0x00000103u, "STATUS_PENDING"},
    {0x40000005u, "STATUS_SEGMENT_NOTIFICATION"},
    {0x80000001u, "STATUS_GUARD_PAGE_VIOLATION"},
    {0x80000002u, "STATUS_DATATYPE_MISALIGNMENT"},
    {0x80000003u, "STATUS_BREAKPOINT"},
    {0x80000004u, "STATUS_SINGLE_STEP"},
    {0xC0000005u, "STATUS_ACCESS_VIOLATION"},
    {0xC0000006u, "STATUS_IN_PAGE_ERROR"},
    {0xC0000008u, "STATUS_INVALID_HANDLE"},
    {0xC0000017u, "STATUS_NO_MEMORY"},
    {0xC000001Du, "STATUS_ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "STATUS_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "STATUS_INVALID_DISPOSITION"},
    {0xC000008Cu, "STATUS_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "STATUS_FLOAT_DENORMAL_OPERAND"},
    {0xC000008Eu, "STATUS_FLOAT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "STATUS_FLOAT_INEXACT_RESULT"},
    {0xC0000090u, "STATUS_FLOAT_INVALID_OPERATION"},
    {0xC0000091u, "STATUS_FLOAT_OVERFLOW"},
    {0xC0000092u, "STATUS_FLOAT_STACK_CHECK"},
    {0xC0000093u, "STATUS_FLOAT_UNDERFLOW"},
    {0xC0000094u, "STATUS_INTEGER_DIVIDE_BY_ZERO"},
    {0xC0000095u, "STATUS_INTEGER_OVERFLOW"},
    {0xC0000096u, "STATUS_PRIVILEGED_INSTRUCTION"},
    {0xC00000FDu, "STATUS_STACK_OVERFLOW"},
    {0xC000013Au, "STATUS_CONTROL_C_EXIT"},
    {0xC00002B4u, "STATUS_FLOAT_MULTIPLE_FAULTS"},
    {0xC00002B5u, "STATUS_FLOAT_MULTIPLE_TRAPS"},
};
// Adding or dropping an entry stops the build until the count is changed on purpose.
static_assert(sizeof kStatusNames / sizeof kStatusNames[0] == 32);

}  // namespace

// Unlike ExceptionName this never returns null, so its result can go straight into a report line.
const char* ExceptionCodeName(uint32_t code) {
  for (const CodeName& c : kStatusNames)
    if (c.code == code) return c.name;
  return "Unknown Exception";
}

void FormatGuardedReport(CrashLine& line, uint32_t code, const CrashPlace& place) {
  // The digit loop below shifts code down to 0, and the name lookup still needs the full value.
  const uint32_t original = code;
  // %x: lowercase, no padding.
  char hex[9];
  int n = 0;
  do {
    hex[n++] = "0123456789abcdef"[code & 0xF];
    code >>= 4;
  } while (code != 0);
  line.Text("ERROR::Exception detected type =");
  while (n > 0) line.Char(hex[--n]);
  line.Text(" (").Text(ExceptionCodeName(original));
  line.Text(") at ").Text(place.File()).Char('(');
  // Dec takes an unsigned value, so a negative line number is written as 0 instead of a huge
  // number.
  line.Dec(static_cast<uint64_t>(place.Line() < 0 ? 0 : place.Line())).Text(")\n\t... at ");
  line.Text(place.Text()).Char('\n');
}

// stackOverflow matters for SIGSEGV alone, since si_code cannot tell a guard hit from another bad
// access; the caller has to decide it from the address. SIGABRT has no table code and comes back
// as its own number.
uint32_t GEN_EXCEPTION::SignalCode(int signal, int siCode, bool stackOverflow) {
  switch (signal) {
    case SIGSEGV:
      return stackOverflow ? 0xC00000FDu : 0xC0000005u;
    case SIGBUS:
      return siCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
      return (siCode == ILL_PRVOPC || siCode == ILL_PRVREG) ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
      switch (siCode) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTSUB: return 0xC000008Cu;
        // An arithmetic fault with an unlisted si_code keeps the signal number, for which
        // ExceptionName returns null.
        default: return static_cast<uint32_t>(signal);
      }
    case SIGTRAP:
      return siCode == TRAP_TRACE ? 0x80000004u : 0x80000003u;
    default:
      return static_cast<uint32_t>(signal);
  }
}

const char* GEN_EXCEPTION::SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "SIGNAL";
  }
}

}  // namespace platform
