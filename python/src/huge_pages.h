#ifndef FENTRA_PYTHON_HUGE_PAGES_H
#define FENTRA_PYTHON_HUGE_PAGES_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with huge pages
// (where transparent huge pages are on for memory that asks). The module writes every
// element of a fresh window at once, and first-touch faults of 4 KiB pages then cost as
// much as the write itself; numpy's own large arrays ask the same. A refusal changes
// nothing but the speed.
inline void advise_huge_pages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (begin + bytes) & ~(huge_page - 1);
  if (data != nullptr && last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#endif
