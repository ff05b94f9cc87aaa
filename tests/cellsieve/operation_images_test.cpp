// The atom matching of the point-operation search and its early ends: the images through the grid
// against the literal scan of every atom on a tie that the lowest index must win, a wrong
// translation ended by the distance bound at its first atom, and the whole operation search
// against the literal one (every candidate matched in full and fitted) on structures where the
// bound comes close to the fits it must not cut: a displaced reference atom, noise on every atom,
// sublattices whose reduced atoms stand for several input atoms, and a defect whose operations
// fit with more than one translation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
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
