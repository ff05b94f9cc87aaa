// Storage and loading of the four mode-analysis table blocks.
#include "vibrex/mode_tables.hpp"

#include "library/tables/table_memory.hpp"

namespace vibrex {

// Gives access to the program's four mode-analysis blocks through sgl::program_block, bundles them
// by reference with the shared space and Wyckoff blocks, and fills given blocks from their files
// in a directory.
CommonImage& common_image() {
  return sgl::program_block<CommonImage>();
}

CommonIrrep& common_irrep() {
  return sgl::program_block<CommonIrrep>();
}

CommonLittle& common_little() {
  return sgl::program_block<CommonLittle>();
}

CommonIsotropy& common_isotropy() {
  return sgl::program_block<CommonIsotropy>();
}

// Tables holds only references, so the returned value reads the blocks in place and sees any later
// loading.
Tables program_tables() {
  return Tables{sgl::common_space(), sgl::common_wyckoff(), common_image(),
                common_irrep(),      common_little(),       common_isotropy()};
}

void load_mode_tables(std::string_view directory, CommonImage& image, CommonIrrep& irrep, CommonLittle& little,
                      CommonIsotropy& isotropy) {
  // These file names must match those that the validator's error path pairs with each block.
  sgl::load_table_block(directory, "data_images.bin", image);
  sgl::load_table_block(directory, "data_irreps.bin", irrep);
  sgl::load_table_block(directory, "data_little.bin", little);
  sgl::load_table_block(directory, "data_isotropy.bin", isotropy);
}

}  // namespace vibrex
