// FilterText on a 256-unit line against 2,000 base words and 64 user words; and the same after
// each change of the user words.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "client/ui/ChatFilter.h"
#include "platform/sys/Sys.h"

namespace {

// Writes n as five base-26 digits, lowest first, with a for 0: Word(27) is "bbaaa". Different n
// give different words as long as n is below 26^5.
std::u16string Word(uint32_t n) {
  std::u16string w;
  for (uint32_t i = 0; i < 5; ++i, n /= 26) w.push_back(static_cast<char16_t>(u'a' + n % 26));
  return w;
}

// Runs body(filter, line) in the benchmark loop over the word lists above.
template <class Body>
void WithWordLists(benchmark::State& state, Body body) {
  char pattern[] = "/tmp/hx_bench_XXXXXX";
  const std::string folder = mkdtemp(pattern);
  // LoadFilterFiles takes no path, so the process works inside the temporary folder while the
  // lists are in use and goes back afterwards.
  const std::string old = platform::GetWorkingDirectory();
  if (chdir(folder.c_str()) != 0) return;
  platform::ByteWriter w;
  w.U32(CHXO_ChatFilter::kMagic);
  w.U32(1);
  w.U32(2000);
  for (uint32_t i = 0; i < 2000; ++i) {
    // The length written before the letters must stay equal to the five units that Word returns.
    w.U16(5);
    for (char16_t c : Word(i * 7)) w.U16(c);
  }
  platform::WriteWholeFile("filters.dat", w.Data(), w.Size());
  CHXO_ChatFilter filter;
  filter.LoadFilterFiles();
  for (uint32_t i = 0; i < 64; ++i) {
    const std::u16string word = u"user" + Word(i);
    filter.AddUserEntry(word.data(), static_cast<uint32_t>(word.size()));
  }
  // Pass k appends Word(78 * k) and a space. When k is a multiple of 7, so is 78 * k, and the word
  // is also in the base list, as with Word(546) at k = 7; the line thus mixes listed and unlisted
  // words.
  std::u16string line;
  while (line.size() < 256) line += Word(static_cast<uint32_t>(line.size() * 13)) + u" ";
  // Passes of six units end at 258, so the cut drops the last letter and the last space.
  line.resize(256);
  for (auto _ : state) body(filter, line);
  if (chdir(old.c_str()) != 0) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void BM_FilterText(benchmark::State& state) {
  WithWordLists(state, [](CHXO_ChatFilter& filter, const std::u16string& line) {
    // FilterText gets a writable buffer, so each pass filters a fresh copy; otherwise changes made
    // by one pass would feed the next. The copy is part of the time.
    std::u16string text = line;
    benchmark::DoNotOptimize(filter.FilterText(text.data(), 256));
  });
}
BENCHMARK(BM_FilterText);

void BM_FilterTextAfterUserWordChange(benchmark::State& state) {
  WithWordLists(state, [](CHXO_ChatFilter& filter, const std::u16string& line) {
    // This is u"user" + Word(0), the first user word added. Removing it and adding it back changes
    // the list twice yet leaves 64 words for the filtering that follows.
    filter.RemoveUserEntry(u"useraaaaa", 9);
    filter.AddUserEntry(u"useraaaaa", 9);
    std::u16string text = line;
    benchmark::DoNotOptimize(filter.FilterText(text.data(), 256));
  });
}
BENCHMARK(BM_FilterTextAfterUserWordChange);

}  // namespace

BENCHMARK_MAIN();
