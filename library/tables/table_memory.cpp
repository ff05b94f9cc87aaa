// Storage of the program's table blocks: one region, aligned to a large page.
#include "library/tables/table_memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace sgl {

namespace {

constexpr std::size_t kLargePage = std::size_t{1} << 21;
// Room for every block of the programs (6 MB for vibrex's six); address space only until written.
constexpr std::size_t kRegionBytes = std::size_t{8} << 20;
constexpr std::size_t kAlignment = 64;

struct Region {
  char* start = nullptr;
  std::size_t used = 0;
};

Region make_region() {
  // Enough to place a region of kRegionBytes on a large-page boundary.
  void* p = ::mmap(nullptr, kRegionBytes + kLargePage, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return {};
  const auto at = (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
  char* start = reinterpret_cast<char*>(at);
#ifdef MADV_HUGEPAGE
  // Only a request: without large pages the region is ordinary memory.
  ::madvise(start, kRegionBytes, MADV_HUGEPAGE);
#endif
  return {start, 0};
}

}  // namespace

void* table_block_memory(std::size_t bytes) {
  static Region region = make_region();
  const std::size_t size = (bytes + kAlignment - 1) & ~(kAlignment - 1);
  if (region.start == nullptr || size > kRegionBytes - region.used) {
    return ::operator new(bytes, std::align_val_t{kAlignment});
  }
  void* p = region.start + region.used;
  region.used += size;
  return p;
}

}  // namespace sgl
