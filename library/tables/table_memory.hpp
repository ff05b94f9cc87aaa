// Storage of the program's table blocks.
//
// A program's blocks are made once, filled at start-up and kept to the end of the run. They lie
// together in one region of memory that the kernel is asked to back with large pages (2 MiB) where
// it can: the six blocks of the mode analysis, 6 MB, then cost a few page faults instead of one
// for every 4 KiB (1,400, at some microseconds each).
#pragma once

#include <cstddef>
#include <new>

namespace sgl {

// Memory for one block of `bytes`, aligned for any table, from the region (from the heap once the
// region is full). Never released.
void* table_block_memory(std::size_t bytes);

// The program's block of a type, made (all zero) on first use in the region.
template <typename Block>
Block& program_block() {
  static Block* const block = new (table_block_memory(sizeof(Block))) Block;
  return *block;
}

}  // namespace sgl
