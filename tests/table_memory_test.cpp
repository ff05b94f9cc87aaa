// Storage of the program's table blocks: blocks one after the other in one region, a block that
// does not fit in what is left of it from the heap, every block zero when made.
#include <gtest/gtest.h>

#include <cstdint>

#include "library/tables/common_space.hpp"
#include "library/tables/table_memory.hpp"

namespace sgl {
namespace {

TEST(TableMemory, BlocksFollowOneAnotherUntilTheRegionIsFull) {
  auto* a = static_cast<char*>(table_block_memory(100));
  auto* b = static_cast<char*>(table_block_memory(1000));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 64, 0u);
  EXPECT_EQ(b, a + 128);  // 100 bytes rounded up to the alignment
  // A block larger than the whole region comes from the heap, zero and all of it usable.
  struct Large {
    FixedTable<int8_t, std::size_t{9} << 20> values;
  };
  Large& large = program_block<Large>();
  const auto* c = reinterpret_cast<const char*>(&large);
  EXPECT_TRUE(c + sizeof(Large) <= a || c >= b + 1000);
  EXPECT_EQ(large.values(std::size_t{9} << 20), 0);
  large.values(std::size_t{9} << 20) = 1;
  EXPECT_EQ(large.values.flat().back(), 1);
  // What is left of the region still serves a small block.
  EXPECT_EQ(static_cast<char*>(table_block_memory(8)), b + 1024);
}

TEST(TableMemory, ProgramBlockIsMadeOnceAndZero) {
  struct Probe {
    FixedTable<int32_t, 1000> values;
  };
  Probe& p = program_block<Probe>();
  for (const int32_t v : p.values.flat()) EXPECT_EQ(v, 0);
  p.values(7) = 5;
  EXPECT_EQ(&program_block<Probe>(), &p);
  EXPECT_EQ(program_block<Probe>().values(7), 5);
}

}  // namespace
}  // namespace sgl
