// The atom matching of the point-operation search and its early ends: the images through the grid
// against the literal scan of every atom on a tie that the lowest index must win, a wrong
// translation ended by the distance bound at its first atom, a rattled cell ended by the centred
// bound within a few atoms, the centred bound's rules (the spread, the residuals it leaves out,
// where it holds), a fit exactly at the centred bound's edge, and the whole operation search
// against the literal one (every candidate matched in full and fitted) on structures where the
// bounds come close to the fits they must not cut: a displaced reference atom, noise on every
// atom, sublattices whose reduced atoms stand for several input atoms, and a defect whose
// operations fit with more than one translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cellsieve/operation_images.hpp"
#include "tests/cellsieve/literal_references.hpp"
#include "tests/cellsieve/search_support.hpp"

namespace cellsieve {
namespace {

using testing::Atom;
using testing::Input;
using testing::SearchRun;

constexpr double kInfinite = std::numeric_limits<double>::infinity();

// Atoms of type 1 in a cubic cell of 16 A (Cartesian positions, exact in binary). In the plane
// z = 0, under the translation t = (4, 0, 0): X (0, 6) -> Q2 (4, 6) -> W2 (8, 6) -> V2 (12, 6) -> X
// exactly; P (0, 8) -> (4, 8), at 2 A from both Q1 (4, 10) and Q2 (4, 6); Q1 -> W1 (8, 10) ->
// V1 (12, 10) -> (0, 10), nearest to P. With Q1 below Q2 in number the images are a permutation
// (two cycles of 4); with Q2 below Q1, P takes Q2 and shares it with X. The planes z = 4, 8, 12
// hold 4 x 4 grids that t maps onto themselves, enough atoms for a grid of 3 cells per axis, in
// which the point (4, 8) lies in the cell of Q2 and Q1 lies in the next.
struct TieStructure {
  Mat3 basis = {16, 0, 0, 0, 16, 0, 0, 0, 16};
  Mat3 basis_inv = {1.0 / 16, 0, 0, 0, 1.0 / 16, 0, 0, 0, 1.0 / 16};
  std::vector<Vec3> sp{Vec3{}};  // 1-based
  Grid<int32_t> types;
  int32_t p = 0, x = 0, q1 = 0, q2 = 0;

  explicit TieStructure(bool q1_first) {
    auto add = [&](double px, double py, double pz) {
      sp.push_back({px, py, pz});
      return static_cast<int32_t>(sp.size()) - 1;
    };
    for (double z : {4.0, 8.0, 12.0})
      for (double y : {0.0, 4.0, 8.0, 12.0})
        for (double px : {0.0, 4.0, 8.0, 12.0}) add(px, y, z);
    x = add(0, 6, 0);
    if (q1_first) {
      q1 = add(4, 10, 0);
      q2 = add(4, 6, 0);
    } else {
      q2 = add(4, 6, 0);
      q1 = add(4, 10, 0);
    }
    add(8, 6, 0);
    add(12, 6, 0);
    p = add(0, 8, 0);
    add(8, 10, 0);
    add(12, 10, 0);
    types = Grid<int32_t>(n(), 1);
    for (int32_t a = 1; a <= n(); ++a) types(a) = 1;
  }
  int32_t n() const { return static_cast<int32_t>(sp.size()) - 1; }
};

TEST(OperationImages, TheGridAndTheScanAgreeOnATieTheLowestIndexWins) {
  const struct {
    bool q1_first;
    Matching result;
  } cases[] = {{true, Matching::complete}, {false, Matching::shared_image}};
  const FitBound unbounded(kIdentity3, kIdentity3, 1, 1, [] { return 0.0; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.q1_first ? "Q1 numbered first" : "Q2 numbered first");
    const TieStructure st(c.q1_first);
    const Vec3 t = {4, 0, 0};
    OperationImages images(st.basis, st.basis_inv, st.sp, st.types, st.n());
    Grid<int32_t> image(st.n(), 1);
    int32_t matched = 0;
    EXPECT_EQ(images.match(kIdentity3, t, unbounded, kInfinite, 0.0, image, matched), c.result);
    const std::vector<int32_t> literal =
        testing::literal_operation_images(st.basis, st.basis_inv, st.sp, st.types, st.n(), kIdentity3, t);
    // The matching stops at the first shared image, that of P.
    EXPECT_EQ(matched, c.result == Matching::complete ? st.n() : st.p);
    for (int32_t a = 1; a <= matched; ++a) EXPECT_EQ(image(a), literal[a]) << "atom " << a;
    EXPECT_EQ(literal[st.p], std::min(st.q1, st.q2));
    EXPECT_EQ(literal[st.x], st.q2);
  }
}

TEST(OperationImages, AWrongTranslationEndsAtItsFirstAtom) {
  // The structure above under a translation that carries no atom near another: the first atom
  // lands 2.4 A from its nearest atom, far beyond what an rms of 0.01 A over 56 atoms allows.
  const TieStructure st(true);
  OperationImages images(st.basis, st.basis_inv, st.sp, st.types, st.n());
  const FitBound bound(st.basis, st.basis_inv, 1, st.n(), [] { return 0.0; });
  Grid<int32_t> image(st.n(), 1);
  int32_t matched = 0;
  EXPECT_EQ(images.match(kIdentity3, {1.7, 1.7, 0}, bound, 0.01, 0.0, image, matched), Matching::too_far);
  EXPECT_EQ(matched, 1);
  // Without a limit the same translation is matched until two atoms share an image.
  EXPECT_EQ(images.match(kIdentity3, {1.7, 1.7, 0}, bound, kInfinite, 0.0, image, matched),
            Matching::shared_image);
  EXPECT_GT(matched, 1);
}

// A deterministic offset in [-amplitude, amplitude) from the generator's raw output.
double offset(std::mt19937& rng, double amplitude) {
  return amplitude * (2.0 * (static_cast<double>(rng()) / 4294967296.0) - 1.0);
}

// fcc copper 2 x 2 x 2 (32 atoms, a = 7.23 A) with every atom moved by a seeded Gaussian of 0.02 /
// sqrt(3) A per Cartesian component (0.02 A rms), and the inversion through the origin with the
// translation that carries the first atom onto itself; one atom per reduced atom.
struct RattledInversion {
  static constexpr double kSide = 7.23;
  Mat3 basis = {kSide, 0, 0, 0, kSide, 0, 0, 0, kSide};
  Mat3 basis_inv = {1 / kSide, 0, 0, 0, 1 / kSide, 0, 0, 0, 1 / kSide};
  Mat3 inversion = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
  std::vector<Vec3> sp{Vec3{}};  // 1-based
  Grid<int32_t> types;
  Vec3 t{};

  RattledInversion() {
    std::mt19937 rng(2024);
    std::normal_distribution<double> g(0.0, 0.02 / std::sqrt(3.0));
    const double a = kSide / 2;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k)
          for (const Vec3& f : {Vec3{0, 0, 0}, Vec3{0.5, 0.5, 0}, Vec3{0.5, 0, 0.5}, Vec3{0, 0.5, 0.5}})
            sp.push_back({a * (i + f[0]) + g(rng), a * (j + f[1]) + g(rng), a * (k + f[2]) + g(rng)});
    types = Grid<int32_t>(n(), 1);
    for (int32_t m = 1; m <= n(); ++m) types(m) = 1;
    near_origin(basis_inv, basis, {2 * sp[1][0], 2 * sp[1][1], 2 * sp[1][2]}, t);
  }
  int32_t n() const { return static_cast<int32_t>(sp.size()) - 1; }
  // The matching of the inversion for reduced atoms whose input atoms lie `spread` from them in
  // rms, below `limit`; `matched` receives the atoms matched.
  Matching match(double limit, double spread, int32_t& matched) const {
    OperationImages images(basis, basis_inv, sp, types, n());
    const FitBound bound(basis, basis_inv, 1, n(), [spread] { return spread; });
    Grid<int32_t> image(n(), 1);
    return images.match(inversion, t, bound, limit, 0.0, image, matched);
  }
};

TEST(OperationImages, ARattledCellEndsTheInversionWithinAFewAtoms) {
  // dmax 0.005: the inversion's images all lie within about 0.06 A, inside the
  // 2 sigma_lim = 2 sqrt(32) 0.005 = 0.057 A that a single distance may take (the correction of
  // the translation could take up that much) but for its excess, and the residuals point every
  // way: their sum of squares about their mean passes 4 sigma_lim^2 within a few atoms.
  const RattledInversion cell;
  int32_t matched = 0;
  EXPECT_EQ(cell.match(0.005, 0.0, matched), Matching::too_far);
  EXPECT_LE(matched, 8);
  // Without a limit the images are a permutation (the pairs of the inversion).
  EXPECT_EQ(cell.match(kInfinite, 0.0, matched), Matching::complete);
}

TEST(OperationImages, TheSpreadOfTheReducedAtomsWidensTheCentredAllowance) {
  // The limit 0.01: every distance lies within 2 sqrt(32) 0.01 = 0.113 A, but the residuals' sum
  // of squares about their mean passes 4 sigma_lim^2 = 0.0128 A^2. For reduced atoms whose input
  // atoms lie 0.02 A from them in rms, sigma_lim = sqrt(32) (0.02 + 0.01), and 4 sigma_lim^2
  // takes the sum in.
  const RattledInversion cell;
  int32_t matched = 0;
  EXPECT_EQ(cell.match(0.01, 0.0, matched), Matching::too_far);
  EXPECT_EQ(cell.match(0.01, 0.02, matched), Matching::complete);
}

TEST(OperationImages, TheCentredBudgetAllowsForRounding) {
  // A cube of 1 A: slack 1e-6 A. With the limit 0 (sigma_lim 0) m residuals may keep
  // (sqrt(m) 1e-6)^2 about their mean, and 1e-15 m of their sum of squares for the rounding of
  // the sum.
  const FitBound bound(kIdentity3, kIdentity3, 1, 100, [] { return 0.0; });
  const DistanceAllowance a = bound.allowance(0.0, 0.0, false);
  ASSERT_TRUE(a.centred);
  EXPECT_GT(a.centred_budget(100, 0.0), 0.99e-10);
  EXPECT_LT(a.centred_budget(100, 0.0), 1.01e-10);
  EXPECT_GT(a.centred_budget(100, 1e3), 0.99e-10 + 0.99e-10);
  EXPECT_LT(a.centred_budget(100, 1e3), 1.01e-10 + 1.01e-10);
}

TEST(OperationImages, TheCentredSumLeavesOutResidualsBeyondHalfTheReach) {
  // A cube of 10 A (reach 5 A): eight atoms, each a type of its own, on the points that the
  // inversion through the origin keeps, and a ninth 1.375 A off such a point, so that the
  // inversion leaves it a residual of 2.75 A, beyond half the reach. With the limit 1/3,
  // sigma_lim = 3 / 3 = 1 A: the distance bound lets 2.75 A pass (its excess over 2 sigma_lim,
  // squared, is within 4 sigma_lim^2), and the centred sum, which would hold 2.75^2 8 / 9 > 4 with
  // that residual, leaves it out.
  std::vector<Vec3> sp{Vec3{}};
  for (double x : {0.0, 5.0})
    for (double y : {0.0, 5.0})
      for (double z : {0.0, 5.0}) sp.push_back({x, y, z});
  sp.push_back({5.0 - 1.375, 5.0, 0.0});
  const int32_t n = static_cast<int32_t>(sp.size()) - 1;
  Grid<int32_t> types(n, 1);
  for (int32_t a = 1; a <= n; ++a) types(a) = a;
  const Mat3 basis = {10, 0, 0, 0, 10, 0, 0, 0, 10};
  const Mat3 basis_inv = {0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1};
  OperationImages images(basis, basis_inv, sp, types, n);
  const FitBound bound(basis, basis_inv, 1, n, [] { return 0.0; });
  Grid<int32_t> image(n, 1);
  int32_t matched = 0;
  EXPECT_EQ(images.match({-1, 0, 0, 0, -1, 0, 0, 0, -1}, Vec3{}, bound, 1.0 / 3.0, 0.0, image, matched),
            Matching::complete);
}

TEST(OperationImages, TheCentredRuleHoldsWhileFourSigmaLieWithinTheReach) {
  // A cube of 1 A (reach 0.5 less 1e-6 of it, slack 1e-6) and 100 atoms of one reduced atom each:
  // sigma_lim = 10 limit (1 + 1e-6), and the rule holds while 4 sigma_lim + 2e-6 <= reach.
  const FitBound bound(kIdentity3, kIdentity3, 1, 100, [] { return 0.0; });
  EXPECT_TRUE(bound.allowance(0.01249, 0.0, false).centred);
  EXPECT_FALSE(bound.allowance(0.0125, 0.0, false).centred);
}

// Eight atoms, each a type of its own, near the eight points of an orthorhombic cell that the
// inversion through the origin keeps (0 or 1/2 in each coordinate), each moved by up to 0.004 A
// along every axis. The inversion maps every atom onto itself, and its fit takes up exactly a
// quarter of the sum of squares of the residuals about their mean: there the centred bound is the
// rms position itself.
Input half_points(double dmax) {
  Input in;
  in.params = {5, 6, 7, 90, 90, 90};
  in.dmax = dmax;
  in.dmin = dmax / 10;
  std::mt19937 rng(99);
  in.atoms.clear();
  int32_t type = 0;
  for (double x : {0.0, 0.5})
    for (double y : {0.0, 0.5})
      for (double z : {0.0, 0.5})
        in.atoms.push_back({++type, x + offset(rng, 0.004) / 5, y + offset(rng, 0.004) / 6, z + offset(rng, 0.004) / 7});
  return in;
}

TEST(OperationImages, TheCentredBoundKeepsAFitAtItsEdge) {
  constexpr int32_t kInversion = 25;
  double rms = 0.0;
  {
    SearchRun wide(half_points(0.05));
    wide.through_operations();
    const testing::LiteralOperations literal = testing::literal_point_operations(*wide);
    for (std::size_t o = 0; o < literal.ops.size(); ++o)
      if (literal.ops[o] == kInversion) rms = literal.rms[o];
    ASSERT_GT(rms, 0.001);
    EXPECT_EQ(wide->ops.op_name(kInversion), std::string("-1c25 "));
  }
  // Accepted just above its rms, rejected at it (the test is strict) and below.
  for (const auto& [factor, accepted] : {std::pair{1.0 + 1e-9, true}, {1.0, false}, {1.0 - 1e-9, false}}) {
    SCOPED_TRACE(factor);
    SearchRun r(half_points(rms * factor));
    r.through_operations();
    ASSERT_FALSE(r.bombed());
    const auto end = r->search.oplist.begin() + 1 + r->search.nops;
    EXPECT_EQ(std::find(r->search.oplist.begin() + 1, end, kInversion) != end, accepted);
    const testing::LiteralOperations literal = testing::literal_point_operations(*r);
    EXPECT_EQ(std::vector<int32_t>(r->search.oplist.begin() + 1, end), literal.ops);
  }
}

// 2n atoms of one type in a triclinic cell, in pairs at +-p (P-1), the first atom moved by delta
// (A, along a). The inversion's translation comes from the moved atom, so every other atom's image
// misses by delta, while the fit, with its free correction of the translation, needs an rms of only
// delta sqrt((N - 2) / (2 N^2)) over the N = 2n atoms: the bound must let that candidate through
// with a limit just above its rms, though the distances of its images are sqrt(2 N) times larger.
Input centrosymmetric_pairs(int n, double delta, double dmax) {
  Input in;
  in.params = {9, 10, 11, 80, 85, 95};
  in.dmax = dmax;
  in.dmin = dmax / 10;
  std::mt19937 rng(4711);
  in.atoms.clear();
  for (int i = 0; i < n; ++i) {
    const double x = 0.5 + offset(rng, 0.45), y = 0.5 + offset(rng, 0.45), z = 0.5 + offset(rng, 0.45);
    in.atoms.push_back({1, x, y, z});
    in.atoms.push_back({1, 1 - x, 1 - y, 1 - z});
  }
  in.atoms[0].x += delta / 9.0;
  return in;
}

// The same pairs in a cell doubled along a, the first atom alone moved: the translation (1/2, 0, 0)
// fits, and on its sublattice each reduced atom averages two input atoms.
Input doubled_pairs(double delta, double dmax) {
  Input in = testing::supercell(centrosymmetric_pairs(40, 0.0, dmax), 2, 1, 1);
  in.atoms[0].x += delta / 18.0;
  return in;
}

// A simple cubic 3 x 3 x 3 supercell of one type with every coordinate moved by up to `noise` A.
Input noisy_cubic(double noise, double dmax) {
  Input in;
  in.params = {3, 3, 3, 90, 90, 90};
  in.dmax = dmax;
  in.dmin = dmax / 10;
  in = testing::supercell(in, 3, 3, 3);
  std::mt19937 rng(1234);
  for (Atom& a : in.atoms) {
    a.x += offset(rng, noise) / 9;
    a.y += offset(rng, noise) / 9;
    a.z += offset(rng, noise) / 9;
  }
  return in;
}

TEST(OperationImages, TheOperationSearchKeepsTheLiteralResults) {
  // The rms of the inversion of the displaced pairs (n = 40): 0.02 sqrt(78 / 12800) = 0.0015612 A.
  const struct {
    const char* what;
    Input in;
    std::vector<int32_t> sublattices;  // 0: the last
    int32_t operations;                // on the first sublattice listed
  } cases[] = {
      {"displaced reference atom, inversion just within dmax", centrosymmetric_pairs(40, 0.02, 0.001562), {0}, 2},
      {"displaced reference atom, inversion just beyond dmax", centrosymmetric_pairs(40, 0.02, 0.00156), {0}, 1},
      {"displaced reference atom, wide dmax", centrosymmetric_pairs(40, 0.02, 0.05), {0}, 2},
      // Its inversion on the sublattice of the doubling has rms 0.0013636 A, of which 0.0011180 A
      // is the spread of the input atoms about their reduced atoms.
      {"doubled cell, reduced atoms of two input atoms", doubled_pairs(0.02, 0.001364), {1, 2}, 2},
      {"noise on every atom", noisy_cubic(0.004, 0.01), {0, 1, 2}, 48},
      {"noise near dmax (44 of 48 fit)", noisy_cubic(0.0125, 0.01), {0}, 44},
      {"a defect fitting two translations", testing::perovskite_defect(), {0}, -1},
  };
  for (const auto& c : cases) {
    for (int32_t cur : c.sublattices) {
      SCOPED_TRACE(std::string(c.what) + ", sublattice " + std::to_string(cur));
      SearchRun r(c.in);
      r.through_operations(cur);
      ASSERT_FALSE(r.bombed());
      if (cur == c.sublattices.front() && c.operations >= 0) {
        EXPECT_EQ(r->search.nops, c.operations);
      }
      const testing::LiteralOperations literal = testing::literal_point_operations(*r);
      ASSERT_EQ(static_cast<int32_t>(literal.ops.size()), r->search.nops);
      for (int32_t o = 1; o <= r->search.nops; ++o) {
        const int32_t k = r->search.oplist[o];
        ASSERT_EQ(k, literal.ops[o - 1]) << "operation " << o;
        EXPECT_EQ(r->search.optrans[k], literal.translation[o - 1]) << "operation " << k;
        for (int32_t a = 1; a <= r->search.nred; ++a)
          ASSERT_EQ(r->atoms.opperm(a, k), literal.permutation[o - 1][a]) << "operation " << k << ", atom " << a;
      }
    }
  }
}

}  // namespace
}  // namespace cellsieve
