// Internal interface of the checks of the space-group block (common_tables.cpp), for the tests of
// their quick paths: the closure test of an operator list in its two forms, and what the quick
// paths took on in a whole validation.
#pragma once

#include <array>
#include <string_view>

#include "library/tables/common_space.hpp"

namespace sgl::space_checks {

// Whether group g's operator list is closed under products modulo the lattice, decided from a
// generating set of its point operations; false when that test cannot tell. Meaningful for a
// block whose point operations, lattice matrices and group records have passed their checks.
bool closed_by_generators(const CommonSpace& block, int g);

// The same closure tested on every ordered pair of operators: the entry sg_op_table(i, r) that
// the test names first, {0, 0} when the list is closed.
std::array<int, 2> closure_fault(const CommonSpace& block, int g);

// The work of one validation that the quick paths took on.
struct Work {
  int lists_by_generators = 0;  // operator lists found closed from their generators
  int lists_by_pairs = 0;       // operator lists tested on every pair
  int transforms_repeated = 0;  // setting-transform pairs passed as equal to the pair before
};

// validate_common_space, counting the work.
void validate(const CommonSpace& block, std::string_view file, Work& work);

}  // namespace sgl::space_checks
