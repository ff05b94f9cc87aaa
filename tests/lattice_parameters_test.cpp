// Lattice parameters as an input gives them: the bounds of every cell, and the rule of each
// group's lattice system, which must be the symmetry that the group's operators ask of the cell
// in the setting the programs read.
#include "library/geometry/lattice_parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "library/geometry/lattice_metric.hpp"
#include "library/groups/change_setting.hpp"
#include "library/groups/operator_encodings.hpp"
#include "library/groups/space_group.hpp"
#include "tests/group_tables.hpp"

namespace sgl {
namespace {

using Cell = std::array<double, 6>;

// A cell of the group's lattice system with no more symmetry than the system gives it.
Cell generic_cell(int32_t sg) {
  if (sg <= 2) return {3.1, 4.3, 5.7, 81.0, 97.0, 104.0};
  if (sg <= 15) return {3.1, 4.3, 5.7, 90.0, 97.0, 90.0};
  if (sg <= 74) return {3.1, 4.3, 5.7, 90.0, 90.0, 90.0};
  if (sg <= 142) return {3.1, 3.1, 5.7, 90.0, 90.0, 90.0};
  if (sg == 146 || sg == 148 || sg == 155 || sg == 160 || sg == 161 || sg == 166 || sg == 167) {
    return {4.3, 4.3, 4.3, 71.0, 71.0, 71.0};
  }
  if (sg <= 194) return {3.1, 3.1, 5.7, 90.0, 90.0, 120.0};
  return {4.3, 4.3, 4.3, 90.0, 90.0, 90.0};
}

// Whether every rotation of the group, in the setting "cinter" that the programs read, keeps the
// cell's metric: R^T G R = G.
bool rotations_keep_metric(int32_t sg, const Cell& cell) {
  const CommonSpace& cs = testing::space_tables();
  std::array<double, 9> g{};
  dget_gmat(cell, g);
  int32_t nop = 0;
  std::array<SpaceOp, kMaxGroupOps> ops{};
  generate_space_group(cs, sg, nop, ops);
  for (int32_t k = 0; k < nop; ++k) {
    OpMatrix m{};
    op_to_mat(cs, sg, "pml", ops[static_cast<std::size_t>(k)], m);
    mat_change_setting(cs, sg, "pml", "cinter", m);
    const double den = m4(m, 4, 4);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        double sum = 0.0;
        for (int r = 1; r <= 3; ++r) {
          for (int s = 1; s <= 3; ++s) sum += m4(m, r, i) * g[(s - 1) * 3 + r - 1] * m4(m, s, j) / (den * den);
        }
        if (std::fabs(sum - g[(j - 1) * 3 + i - 1]) > 1e-9) return false;
      }
    }
  }
  return true;
}

// Every group: the generic cell of its system passes the rule and keeps the metric under every
// rotation; a cell with one relation of the system broken beyond the tolerance (lengths made
// unequal, a fixed angle moved) is refused by the rule and breaks some rotation's metric, and
// within the tolerance it passes.
TEST(LatticeParameters, EachSystemsRuleIsTheSymmetryOfItsGroups) {
  SGL_REQUIRE_TABLES();
  for (int32_t sg = 1; sg <= 230; ++sg) {
    SCOPED_TRACE(sg);
    const Cell cell = generic_cell(sg);
    EXPECT_EQ(lattice_system_rule(sg, cell), "");
    EXPECT_TRUE(rotations_keep_metric(sg, cell));
    for (int k = 0; k < 6; ++k) {
      // A length moves by 2 parts in 10^5 of itself, or 0.9; an angle by 2e-4 degree, or 7.
      for (const bool far : {false, true}) {
        Cell moved = cell;
        moved[static_cast<std::size_t>(k)] += k < 3 ? (far ? 0.9 : 2e-5 * cell[static_cast<std::size_t>(k)]) : (far ? 7.0 : 2e-4);
        const bool keeps = rotations_keep_metric(sg, moved);
        if (keeps) {
          EXPECT_EQ(lattice_system_rule(sg, moved), "") << "parameter " << k;
        } else {
          EXPECT_NE(lattice_system_rule(sg, moved), "") << "parameter " << k;
        }
        if (!far) {
          Cell within = cell;
          within[static_cast<std::size_t>(k)] += k < 3 ? 0.9e-5 * cell[static_cast<std::size_t>(k)] : 0.9e-4;
          EXPECT_EQ(lattice_system_rule(sg, within), "") << "parameter " << k;
        }
      }
    }
  }
}

// The rule's wording and its tolerances, on both sides: GaN's b 3.18903 for a 3.189 (1 part in
// 10^5 less a little), gamma 119.9999.
TEST(LatticeParameters, RulesAndTheirTolerances) {
  struct Case {
    int32_t sg;
    Cell cell;
    const char* rule;
  };
  const Case cases[] = {
      {186, {3.189, 3.18903, 5.185, 90, 90, 120}, ""},
      {186, {3.189, 3.189, 5.185, 90, 90, 119.9999}, ""},
      {186, {3.189, 3.18904, 5.185, 90, 90, 120}, "hexagonal axes: a = b, alpha = beta = 90, gamma = 120"},
      {186, {3.189, 3.189, 5.185, 90, 90, 119.9998}, "hexagonal axes: a = b, alpha = beta = 90, gamma = 120"},
      {221, {4, 4, 4.00004, 90, 90, 90}, ""},
      {221, {4, 4, 4.00005, 90, 90, 90}, "cubic: a = b = c, alpha = beta = gamma = 90"},
      {99, {4, 4.1, 5, 90, 90, 90}, "tetragonal: a = b, alpha = beta = gamma = 90"},
      {14, {3, 4, 5, 90, 95, 100}, "monoclinic, unique axis b: alpha = gamma = 90"},
      {14, {3, 4, 5, 90.0001, 95, 89.9999}, ""},
      {62, {3, 4, 5, 90, 90.0002, 90}, "orthorhombic: alpha = beta = gamma = 90"},
      {166, {5.2, 5.2, 5.2, 57, 57, 57.0001}, ""},
      {166, {5.2, 5.2, 5.2, 57, 57, 57.0002}, "rhombohedral axes: a = b = c, alpha = beta = gamma; from hexagonal axes aH, "
                                             "cH: a = sqrt(aH^2/3 + cH^2/9), sin(alpha/2) = 3 aH / (2 sqrt(3 aH^2 + cH^2))"},
      {166, {4.386, 4.386, 30.497, 90, 90, 120},
       "rhombohedral axes: a = b = c, alpha = beta = gamma; from hexagonal axes aH, cH: a = sqrt(aH^2/3 + cH^2/9), "
       "sin(alpha/2) = 3 aH / (2 sqrt(3 aH^2 + cH^2)); these hexagonal axes give a = 10.47631, alpha = 24.16611"},
      {2, {3, 4, 5, 10, 20, 30}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sg) + " " + std::to_string(c.cell[1]) + " " + std::to_string(c.cell[5]));
    EXPECT_EQ(lattice_system_rule(c.sg, c.cell), c.rule);
  }
}

TEST(LatticeParameters, Bounds) {
  const double inf = INFINITY;
  struct Case {
    Cell cell;
    const char* fault;
  };
  const Case cases[] = {
      {{3, 4, 5, 90, 95, 100}, ""},
      {{9999.99, 4, 5, 90, 95, 179.99}, ""},
      {{10000, 4, 5, 90, 95, 100}, "invalid lattice parameter a: a length must be below 10000"},
      {{3, 0, 5, 90, 95, 100}, "invalid lattice parameter b: a length must be positive and finite"},
      {{3, 4, inf, 90, 95, 100}, "invalid lattice parameter c: a length must be positive and finite"},
      {{3, 4, NAN, 90, 95, 100}, "invalid lattice parameter c: a length must be positive and finite"},
      {{3, 4, 5, 0, 95, 100}, "invalid lattice parameter alpha: an angle must lie between 0 and 180 degrees"},
      {{3, 4, 5, 90, 180, 100}, "invalid lattice parameter beta: an angle must lie between 0 and 180 degrees"},
      {{3, 4, 5, 90, 95, NAN}, "invalid lattice parameter gamma: an angle must lie between 0 and 180 degrees"},
  };
  for (const Case& c : cases) EXPECT_EQ(lattice_parameter_fault(c.cell), c.fault);
}

}  // namespace
}  // namespace sgl
