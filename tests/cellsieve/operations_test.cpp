// The point-operation search and the candidate groups: the operations of simple lattices and of
// hcp, the strain limit, and the number of candidate groups, which for an exactly symmetric
// structure is the number of subgroups of its group (98 for m-3m, 54 for 6/mmm, 16 for mmm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cellsieve/real_equations.hpp"
#include "tests/cellsieve/search_support.hpp"

namespace cellsieve {
namespace {

using testing::Input;
using testing::SearchRun;

Input hcp() {
  Input in;
  in.params = {3, 3, 4.898979485566356, 90, 90, 120};
  in.atoms = {{1, 1.0 / 3, 2.0 / 3, 0.25}, {1, 2.0 / 3, 1.0 / 3, 0.75}};
  return in;
}

// Rows of the operation table: lines that follow the header up to the first blank-led line.
std::vector<std::string> operation_rows(const std::string& out) {
  std::vector<std::string> rows;
  bool in = false;
  for (const std::string& line : testing::lines_of(out)) {
    if (line.rfind("Operator", 0) == 0) {
      in = true;
      continue;
    }
    if (in) {
      if (line.empty() || line[0] == ' ') break;
      rows.push_back(line);
    }
  }
  return rows;
}

TEST(Operations, SimpleCubicAcceptsAll48) {
  SearchRun r(Input{});
  const std::string out = r.through_operations();
  EXPECT_EQ(r->search.nops, 48);
  const auto rows = operation_rows(out);
  ASSERT_EQ(rows.size(), 48u);
  EXPECT_EQ(rows[0], "1 c01      0.00000   0.00000   0.00000        0.00000        0.00000");
  EXPECT_NE(out.find("Looking for elements of space group\n"
                     "Operator                                      rms position   rms strain\n"),
            std::string::npos);
}

TEST(Operations, HexagonalClosePackingHas24WithHalfCScrews) {
  SearchRun r(hcp());
  const std::string out = r.through_operations();
  const auto rows = operation_rows(out);
  ASSERT_EQ(rows.size(), 24u);
  int halves = 0;
  for (const std::string& row : rows) {
    const std::string t = row.substr(8, 30);
    if (t == "   0.00000   0.00000   0.50000") ++halves;
    else
      EXPECT_EQ(t, "   0.00000   0.00000   0.00000") << row;
  }
  EXPECT_EQ(halves, 12);
}

// Lattices written with a length off by the rounding of its last digits (relative 5e-11) keep
// every operation of the symmetric lattice, with strains of that size: the strain fit does not
// decide on entries of the size of the deviation.
TEST(Operations, LatticeOffItsSymmetryByRoundingKeepsEveryOperation) {
  struct Case {
    const char* what;
    Input in;
    int32_t nops;
  };
  // a and b of ZnO and of quartz as one would type them from a table with b's last digits off.
  Input zno;
  zno.params = {3.2496, 3.24959999984, 5.2042, 90, 90, 120};
  zno.smax = 0.001;
  Input quartz;
  quartz.params = {4.9134, 4.91339999975, 5.4052, 90, 90, 120};
  quartz.smax = 0.001;
  Input tetragonal;
  tetragonal.params = {3.9998, 3.99979999984, 4.018, 90, 90, 90};
  tetragonal.smax = 0.001;  // the cubic operations need 0.00214
  const Case cases[] = {{"zno", zno, 24}, {"quartz", quartz, 24}, {"tetragonal", tetragonal, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchRun r(c.in);
    const std::string out = r.through_operations();
    EXPECT_EQ(r->search.nops, c.nops);
    for (const std::string& row : operation_rows(out)) EXPECT_EQ(row.substr(row.size() - 10), "   0.00000") << row;
  }
}

// The identity needs no strain: its equations vanish exactly, and the fit gives exactly zero
// also for a lattice far from any symmetry.
TEST(Operations, IdentityNeedsExactlyNoStrain) {
  Input in;
  in.params = {3.1234567891, 4.9876543211, 7.3456789012, 81.23456789, 97.6543210987, 113.3456789};
  SearchRun probe(in);
  probe.through_operations();
  cellsieve::Run& run = *probe;
  StrainSystem sys;
  add_strain_rotation(sys, run.search.prim_basis, run.search.prim_basis_inv, kIdentity3, kIdentity3);
  Mat3 d{};
  fit_strain(sys, run.search.prim_basis, d);
  for (double v : d) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(run.search.oplist[1], 1);
}

// The fit in the lengths form is kept only where it agrees with the robust one to 1e-12 of the
// longest basis vector (here 10 A): a difference of 0.9e-11 A in one entry agrees, 1.1e-11 A does
// not, whichever entry and sign.
TEST(Operations, StrainsAgreeToATrillionthOfTheLongestVector) {
  const Mat3 p = {3, 0, 0, 0, 4, 0, 1, 0, 10};  // columns of lengths 3, 4 and sqrt(101)
  const double longest = std::sqrt(101.0);
  const Mat3 base = {1e-9, -2e-10, 0, 0, 3e-10, 0, 0, 0, -1e-9};
  for (int k = 0; k < 9; ++k)
    for (double sign : {1.0, -1.0}) {
      Mat3 near = base, far = base;
      near[k] += sign * 0.9e-12 * longest;
      far[k] += sign * 1.1e-12 * longest;
      EXPECT_TRUE(same_strain(base, near, p)) << k;
      EXPECT_FALSE(same_strain(base, far, p)) << k;
    }
  EXPECT_TRUE(same_strain(base, base, p));
  Mat3 nan = base;
  nan[4] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(same_strain(base, nan, p));
}

TEST(Operations, StrainLimitIsInclusive) {
  // A slightly tetragonal one-atom cell: the fourfold axis along a needs a strain; smax equal to
  // that strain accepts it, the next smaller double rejects it.
  Input in;
  in.params = {3, 3, 3.03, 90, 90, 90};
  SearchRun probe(in);
  probe.through_operations();
  cellsieve::Run& run = *probe;
  int32_t fourfold = 0;
  for (int32_t k = 1; k <= kOpCount && fourfold == 0; ++k)
    if (run.ops.op_cubic(k) != 0 && run.ops.op_order(k) == 4 && run.ops.op_rot(k)[0] > 0.5) fourfold = k;
  ASSERT_NE(fourfold, 0);
  const Mat3& rot = run.ops.op_rot(fourfold);
  const Mat3 m = integer_matrix(run.search.prim_basis, run.search.prim_basis_inv, rot);
  StrainSystem sys;
  add_strain_rotation(sys, run.search.prim_basis, run.search.prim_basis_inv, rot, m);
  Mat3 d{};
  fit_strain(sys, run.search.prim_basis, d);
  const double strain = rms_strain_of(run.search.prim_basis_inv, d);
  EXPECT_GT(strain, 1e-3);
  for (double smax : {strain, std::nextafter(strain, 0.0)}) {
    in.smax = smax;
    SearchRun r(in);
    r.through_operations();
    bool found = false;
    for (int32_t o = 1; o <= r->search.nops; ++o) found = found || r->search.oplist[o] == fourfold;
    EXPECT_EQ(found, smax == strain) << smax;
  }
}

TEST(Operations, RmsStrainIsThatOfThePrincipalStretches) {
  // The lattice P (columns, a sheared cell) carried by the deformation F onto F P: the fit gives
  // D = (F - I) P, and the rms strain is the rms of the principal stretches of F less one, which
  // a rotation leaves unchanged. Each expected value follows from F by hand.
  const Mat3 p = {4.0, 0.0, 0.0, 0.7, 3.6, 0.0, -0.4, 0.3, 5.2};
  Mat3 p_inv{};
  int32_t err = 0;
  matrix_inverse(p, p_inv, err);
  ASSERT_EQ(err, 0);
  const double c30 = std::sqrt(3.0) / 2.0, s30 = 0.5;
  const Mat3 turn = {c30, s30, 0.0, -s30, c30, 0.0, 0.0, 0.0, 1.0};  // 30 degrees about z
  const double g = 0.2;                                                // simple shear x += g y
  const Mat3 shear = {1.0, 0.0, 0.0, g, 1.0, 0.0, 0.0, 0.0, 1.0};
  Mat3 turned_shear{};
  matrix_mlt(turn, shear, turned_shear);
  const double half = std::sqrt(1.0 + g * g / 4.0);  // stretches half + g/2, half - g/2 and 1
  const double shear_rms = std::sqrt((std::pow(half + g / 2 - 1, 2) + std::pow(half - g / 2 - 1, 2)) / 3.0);
  const double tiny = 1e-9;
  const struct {
    const char* what;
    Mat3 f;
    double rms, within;
  } cases[] = {
      {"rotation", turn, 0.0, 1e-15},
      {"stretches 1.1, 0.95, 1", {1.1, 0.0, 0.0, 0.0, 0.95, 0.0, 0.0, 0.0, 1.0}, std::sqrt((0.01 + 0.0025) / 3.0), 1e-14},
      {"simple shear 0.2", shear, shear_rms, 1e-14},
      {"simple shear 0.2, then the rotation", turned_shear, shear_rms, 1e-14},
      // A small strain keeps its digits: the stretches of a shear of 1e-9 are 1 +- 5e-10 (less
      // 1.25e-19), whose rms 1e-9 / sqrt 6 must come out to 13 digits.
      {"simple shear 1e-9", {1.0, 0.0, 0.0, tiny, 1.0, 0.0, 0.0, 0.0, 1.0}, tiny / std::sqrt(6.0), 1e-22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mat3 f_less_one = c.f, d{};
    for (int i = 1; i <= 3; ++i) at(f_less_one, i, i) -= 1.0;
    matrix_mlt(f_less_one, p, d);
    EXPECT_NEAR(rms_strain_of(p_inv, d), c.rms, c.within);
  }
}

TEST(Operations, DisplacementToleranceDecidesTheInversion) {
  // The inversion of two atoms at +-u: the identity fits exactly, the inversion pairs them;
  // moving one atom makes the inversion need displacements of known rms.
  Input in;
  in.params = {4, 4, 4, 90, 90, 90};
  in.atoms = {{1, 0.1, 0.1, 0.1}, {1, 0.875, 0.875, 0.875}, {2, 0.5, 0.5, 0.5}};
  SearchRun probe(in);
  probe.through_operations();
  // Inversion fitted: find it and its rms in the printed row.
  bool inversion = false;
  for (int32_t o = 1; o <= probe->search.nops; ++o) inversion = inversion || probe->search.oplist[o] == 25;
  EXPECT_FALSE(inversion);  // 0.1 and -0.125 are not images within 0.01
  in.dmax = 0.5;
  SearchRun wide(in);
  wide.through_operations();
  inversion = false;
  for (int32_t o = 1; o <= wide->search.nops; ++o) inversion = inversion || wide->search.oplist[o] == 25;
  EXPECT_TRUE(inversion);
}

TEST(Operations, EachOperationKeepsTheTranslationThatFitsBest) {
  // SrTiO3 3x1x1 with the O at (1/2, 0, 1/2) of the first cell moved 0.15 A along y. The twofold
  // axis along y and the mirror normal to x through that O are exact with the translation
  // (1/3, 0, 0) of the second Sr; the first candidate, through the origin, fits within dmax too
  // (rms 0.0274, the O and its image each moved), and with it stored the exact group Pmm2 was
  // never formed.
  const Input in = testing::perovskite_defect();
  SearchRun r(in);
  const auto rows = operation_rows(r.through_operations());
  int exact = 0;
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    const std::string name = row.substr(0, 6);
    if (name != "2 c03 " && name != "m c28 ") continue;
    EXPECT_EQ(row.substr(8), "   0.33333   0.00000   0.00000        0.00000        0.00000");
    ++exact;
  }
  EXPECT_EQ(exact, 2);

  SearchRun all(in);
  all.phase([&] { all->search_groups(); });
  ASSERT_FALSE(all.bombed());
  bool pmm2 = false;
  for (int32_t k = 1; k <= all->groups_found; ++k)
    pmm2 = pmm2 || (all->tables.group_sg(k) == 25 && all->tables.group_rms_position(k) < 1e-9);
  EXPECT_TRUE(pmm2);
}

TEST(Operations, ExactStructuresKeepTheFirstExactTranslation) {
  // Exact SrTiO3 2x2x1 on the sublattice of its centring (1/2, 1/2, 0) (the fourth): each of
  // the 16 operations of its tetragonal lattice is exact through the Sr at the origin, and some
  // are exact with another Sr's translation too. Equal rms values up to rounding keep the first
  // candidate, the Sr at the origin (a later one would give P4/mbm in place of P4/mmm).
  Input in;
  in.params = {3.905, 3.905, 3.905, 90, 90, 90};
  in.atoms = {{1, 0, 0, 0}, {2, 0.5, 0.5, 0.5}, {3, 0.5, 0.5, 0}, {3, 0.5, 0, 0.5}, {3, 0, 0.5, 0.5}};
  SearchRun r(testing::supercell(in, 2, 2, 1));
  const std::string out = r.through_operations(4);
  ASSERT_NE(out.find("   0.50000   0.50000   0.00000\nLooking for elements"), std::string::npos) << out;
  const auto rows = operation_rows(out);
  EXPECT_EQ(rows.size(), 16u);
  for (const std::string& row : rows)
    EXPECT_EQ(row.substr(8), "   0.00000   0.00000   0.00000        0.00000        0.00000") << row;
}

TEST(Operations, ALaterTranslationMustFitBetterByMoreThanTheMargin) {
  // A 10 A cubic cell nearly repeated by T = (1/2, 0, 0): atoms of type 1 at 0 and at T + e (e
  // along y), of type 2 at +-b and +-b + T, the two at +b moved 0.02 A along x. The inversion's
  // candidate translations come from the two atoms of type 1: the first centres it on atom 1 and
  // keeps both in place, the second centres it between them and swaps them. Both pair the atoms
  // of type 2 alike, with their centre 0.01 A away, and the minimum-norm fits differ only in the
  // split of the atoms of type 1 (|e|^2 / 2 more in the sum of squares over 6 atoms): the second
  // candidate's rms, r = 0.00471 A, is smaller by |e|^2 / (24 r) to first order. With that gain
  // below the margin (1e-8 of the longest primitive vector, 10 A: 1e-7 A) the first translation
  // stays; above it, the second replaces it. The row is the inversion's on the sublattice without
  // T (T fits within dmax).
  const struct {
    double gain;  // A
    const char* translation;
  } cases[] = {{0.5e-7, "   0.00133   0.00000   0.00000"}, {1.5e-7, "   0.50133   0.00000   0.00000"}};
  const double r = std::sqrt(4.0 / 3.0 * 0.01 * 0.01 / 6.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    const double e = std::sqrt(24.0 * r * c.gain) / 10.0;
    Input in;
    in.params = {10, 10, 10, 90, 90, 90};
    in.atoms = {{1, 0, 0, 0},         {1, 0.5, e, 0},        {2, 0.102, 0.2, 0.3},
                {2, 0.602, 0.2, 0.3}, {2, -0.1, -0.2, -0.3}, {2, 0.4, -0.2, -0.3}};
    SearchRun run(in);
    const auto rows = operation_rows(run.through_operations());
    ASSERT_EQ(run->search.ncoset, 2);
    const auto inversion =
        std::find_if(rows.begin(), rows.end(), [](const std::string& row) { return row.rfind("-1c25", 0) == 0; });
    ASSERT_NE(inversion, rows.end());
    EXPECT_EQ(inversion->substr(8), std::string(c.translation) + "        0.00471        0.00000");
  }
}

struct CountCase {
  const char* what;
  Input in;
  int32_t candidates;
};

TEST(Candidates, CountTheSubgroupsOfTheStructuresGroup) {
  Input ortho;
  ortho.params = {3, 4, 5, 90, 90, 90};
  const CountCase cases[] = {
      {"one-atom cubic", Input{}, 98},
      {"hcp", hcp(), 54},
      {"one-atom orthorhombic", ortho, 16},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    SearchRun r(c.in);
    r.through_operations();
    r.phase([&] { r->build_candidates(); });
    EXPECT_EQ(r->search.nsubgroups, c.candidates);
    // Sorted by decreasing order, {identity} last, every candidate closed.
    const int32_t n = r->search.nsubgroups;
    EXPECT_EQ(r->tables.subgroup_order(n), 1);
    for (int32_t s = 2; s <= n; ++s) EXPECT_GE(r->tables.subgroup_order(s - 1), r->tables.subgroup_order(s));
    for (int32_t s = 1; s <= n; ++s)
      for (int32_t a : r->search.members[s - 1])
        for (int32_t b : r->search.members[s - 1]) {
          const int32_t p = r->search.pair_product(a, b);
          ASSERT_NE(p, 0);
          EXPECT_TRUE(testing::is_member(r->search, s, p));
        }
  }
}

TEST(Candidates, PerovskiteSupercellsWithTheirCosets) {
  // Supercells of cubic perovskite, sublattice {zero}: 48 operations times n^3 coset
  // representatives.
  Input in;
  in.params = {3.905, 3.905, 3.905, 90, 90, 90};
  in.atoms = {{1, 0, 0, 0}, {2, 0.5, 0.5, 0.5}, {3, 0.5, 0.5, 0}, {3, 0.5, 0, 0.5}, {3, 0, 0.5, 0.5}};
  const struct {
    int n;
    int32_t candidates;
  } cases[] = {{2, 2745}, {3, 1774}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    SearchRun r(testing::supercell(in, c.n, c.n, c.n));
    r.through_operations();
    EXPECT_EQ(r->search.ncoset, c.n * c.n * c.n);
    r.phase([&] { r->build_candidates(); });
    EXPECT_EQ(r->search.nelem, 48 * c.n * c.n * c.n);
    EXPECT_EQ(r->search.nsubgroups, c.candidates);
  }
}

TEST(Candidates, NoIdentityNoCandidates) {
  // A negative dmax accepts no operation: the sublattice gets no candidates. (The dialogue refuses
  // a negative dmax; it is set behind its back here.)
  SearchRun r(Input{});
  r->s.dmax = -0.01;
  const std::string out = r.through_operations();
  EXPECT_EQ(r->search.nops, 0);
  EXPECT_EQ(out.find("Operator"), std::string::npos);
  r.phase([&] { r->build_candidates(); });
  EXPECT_EQ(r->search.nsubgroups, 0);
}

}  // namespace
}  // namespace cellsieve
