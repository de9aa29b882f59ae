// A stable sort that allocates only when its scratch buffer grows: runs sorted by insertion,
// then merged pairwise through the buffer the caller keeps between calls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T, typename Less>
void StableSort(T* first, T* last, Less less, std::vector<T>& scratch) {
  const size_t n = static_cast<size_t>(last - first);
  if (n < 2) return;
  constexpr size_t kRun = 16;
  for (size_t lo = 0; lo < n; lo += kRun) {
    const size_t hi = std::min(lo + kRun, n);
    for (size_t i = lo + 1; i < hi; ++i) {
      T item = first[i];
      size_t j = i;
      for (; j > lo && less(item, first[j - 1]); --j) first[j] = first[j - 1];
      first[j] = item;
    }
  }
  if (n <= kRun) return;
  if (scratch.size() < n) scratch.resize(n);
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t lo = 0; lo + width < n; lo += 2 * width) {
      const size_t mid = lo + width, hi = std::min(lo + 2 * width, n);
      std::merge(first + lo, first + mid, first + mid, first + hi, scratch.data() + lo, less);
      std::copy(scratch.data() + lo, scratch.data() + hi, first + lo);
    }
  }
}
