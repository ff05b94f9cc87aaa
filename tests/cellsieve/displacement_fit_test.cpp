// The orbit-by-orbit displacement fit against the whole system solved at once, on seeded random
// systems: the same accept or reject, the same minimum-norm solution to 1e-9, and the minimum
// property itself on small cases; and against the same steps taken in the run's equation table,
// bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "cellsieve/displacement_fit.hpp"
#include "cellsieve/search.hpp"
#include "tests/cellsieve/literal_references.hpp"

namespace cellsieve {
namespace {

// The literal version: the whole system assembled at once, every atom's equations in orbit order,
// and reduced in one minimum-norm fit.
bool fit_displacements_dense(Tables& t, const DisplacementProblem& p, DisplacementSolution& s) {
  assign_places(p, s);
  const int32_t ntr = 3 * p.ngen;
  const int32_t nvar = 3 * (p.nred + p.ngen);
  t.start_system(nvar);
  auto col = [&](int32_t m) { return ntr + 3 * (s.place[m] - 1); };
  int32_t neq = 0;
  for (const auto& orbit : p.orbits)
    for (int32_t a : orbit)
      for (int32_t g = 0; g < p.ngen; ++g)
        for (int k = 1; k <= 3; ++k) {
          t.before_equation(neq + 1);
          ++neq;
          write_equation(&t.eqs(1, neq), p, nvar + 1, a, g, k, col);
        }
  return testing::literal_read_back(t, p, neq, s);
}

// A random system: orbits partition the atoms (atom 1 in the first), every image lies in the
// orbit of its atom, rotations are the 48 signed permutation matrices, or (hexagonal) also their
// products with a rotation by 60 degrees about z. Consistent systems get residuals from a random
// exact solution; the others random residuals.
DisplacementProblem random_problem(std::mt19937& gen, bool consistent, int32_t max_atoms = 9,
                                   bool hexagonal = false) {
  std::uniform_int_distribution<int> natoms(1, max_atoms), ngens(1, 3), coin(0, 1), perm(0, 5);
  std::uniform_real_distribution<double> val(-0.3, 0.3);
  DisplacementProblem p;
  p.nred = natoms(gen);
  p.ngen = ngens(gen);
  // Orbits: a random order of 2..n after atom 1, cut at random places.
  std::vector<int32_t> order(static_cast<std::size_t>(p.nred));
  for (int32_t a = 0; a < p.nred; ++a) order[a] = a + 1;
  std::shuffle(order.begin() + 1, order.end(), gen);
  p.orbits.push_back({order[0]});
  for (int32_t i = 1; i < p.nred; ++i) {
    if (coin(gen) == 0) p.orbits.emplace_back();
    p.orbits.back().push_back(order[i]);
  }
  std::vector<int32_t> orbit_of(static_cast<std::size_t>(p.nred) + 1);
  for (std::size_t o = 0; o < p.orbits.size(); ++o)
    for (int32_t a : p.orbits[o]) orbit_of[a] = static_cast<int32_t>(o);
  static const int perms[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
  std::vector<Vec3> d(static_cast<std::size_t>(p.nred) + 1);
  for (auto& v : d) v = {val(gen), val(gen), val(gen)};
  for (int32_t g = 0; g < p.ngen; ++g) {
    Mat3 r{};
    const int* pm = perms[perm(gen)];
    for (int i = 1; i <= 3; ++i) at(r, i, pm[i - 1] + 1) = coin(gen) == 0 ? 1.0 : -1.0;
    if (hexagonal && coin(gen) == 0) {
      const double c = 0.5, sn = std::sqrt(3.0) / 2.0;
      const Mat3 six = {c, sn, 0, -sn, c, 0, 0, 0, 1};
      matrix_mlt(six, r, r);
    }
    p.rot.push_back(r);
    const Vec3 c = {val(gen), val(gen), val(gen)};
    p.image.emplace_back(static_cast<std::size_t>(p.nred) + 1, 0);
    p.resid.emplace_back(static_cast<std::size_t>(p.nred) + 1);
    for (int32_t a = 1; a <= p.nred; ++a) {
      const auto& orbit = p.orbits[orbit_of[a]];
      const int32_t b = orbit[std::uniform_int_distribution<std::size_t>(0, orbit.size() - 1)(gen)];
      p.image[g][a] = b;
      Vec3 rd{};
      vector_mlt(r, d[a], rd);
      for (int k = 0; k < 3; ++k)
        p.resid[g][a][k] = consistent ? -(c[k] + rd[k] - d[b][k]) : val(gen);
    }
  }
  return p;
}

// The residual of the fitted equations, largest component.
double worst_equation(const DisplacementProblem& p, const DisplacementSolution& s) {
  double worst = 0.0;
  for (int32_t g = 0; g < p.ngen; ++g)
    for (int32_t a = 1; a <= p.nred; ++a) {
      Vec3 rd{};
      vector_mlt(p.rot[g], s.disp[a], rd);
      const int32_t b = p.image[g][a];
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::fabs(s.corr[g][k] + rd[k] - s.disp[b][k] + p.resid[g][a][k]));
    }
  return worst;
}

TEST(DisplacementFit, OrbitBlocksEqualTheWholeSystem) {
  std::mt19937 gen(20030815);
  Tables t;
  t.allocate_init();
  int accepted = 0, rejected = 0;
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    const DisplacementProblem p = random_problem(gen, trial % 3 != 0);
    DisplacementSolution blocks, dense;
    const bool ok_blocks = fit_displacements(t, p, blocks);
    const bool ok_dense = fit_displacements_dense(t, p, dense);
    ASSERT_EQ(ok_blocks, ok_dense);
    if (!ok_blocks) {
      ++rejected;
      continue;
    }
    ++accepted;
    EXPECT_LT(worst_equation(p, blocks), 1e-9);
    for (int32_t g = 0; g < p.ngen; ++g)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(blocks.corr[g][k], dense.corr[g][k], 1e-9);
    for (int32_t a = 1; a <= p.nred; ++a)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(blocks.disp[a][k], dense.disp[a][k], 1e-9);
  }
  // Both kinds occur.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(rejected, 20);
}

// Whether two fits have the same bits.
bool same_bits(const DisplacementSolution& a, const DisplacementSolution& b) {
  return a.place == b.place && a.corr.size() == b.corr.size() && a.disp.size() == b.disp.size() &&
         std::memcmp(a.corr.data(), b.corr.data(), a.corr.size() * sizeof(Vec3)) == 0 &&
         std::memcmp(a.disp.data(), b.disp.data(), a.disp.size() * sizeof(Vec3)) == 0;
}

// The fit against the same steps taken in the run's equation table, bit for bit: on the random
// systems above, on larger ones with hexagonal rotations and residuals off by rounding, and on the
// shapes of the whole-cell fits: every atom its own orbit under the identity (the own-type cell),
// and the two-cycles of a twofold axis with noise (a rattled cell).
TEST(DisplacementFit, TheFitHasTheBitsOfTheTableFit) {
  std::mt19937 gen(19710203);
  std::uniform_real_distribution<double> noise(-1e-9, 1e-9);
  Tables t;
  t.allocate_init();
  std::vector<DisplacementProblem> problems;
  for (int trial = 0; trial < 300; ++trial) problems.push_back(random_problem(gen, trial % 3 != 0));
  for (int trial = 0; trial < 150; ++trial) {
    DisplacementProblem p = random_problem(gen, trial % 4 != 0, 40, trial % 2 == 0);
    if (trial % 3 == 1)
      for (auto& per_gen : p.resid)
        for (Vec3& r : per_gen)
          for (double& v : r) v += noise(gen);
    problems.push_back(std::move(p));
  }
  for (int32_t n : {1, 2, 7, 60}) {
    DisplacementProblem own;
    own.nred = n;
    own.rot = {kIdentity3};
    own.image.assign(1, std::vector<int32_t>(static_cast<std::size_t>(n) + 1));
    own.resid.assign(1, std::vector<Vec3>(static_cast<std::size_t>(n) + 1));
    for (int32_t a = 1; a <= n; ++a) {
      own.image[0][a] = a;
      own.orbits.push_back({a});
    }
    problems.push_back(own);
    for (int32_t a = 2; a <= n; ++a) own.resid[0][a] = {noise(gen), noise(gen), 0.0};
    problems.push_back(own);
  }
  for (int32_t pairs : {1, 3, 25}) {
    DisplacementProblem two;
    two.nred = 2 * pairs;
    two.rot = {{-1, 0, 0, 0, -1, 0, 0, 0, 1}};
    two.image.assign(1, std::vector<int32_t>(static_cast<std::size_t>(two.nred) + 1));
    two.resid.assign(1, std::vector<Vec3>(static_cast<std::size_t>(two.nred) + 1));
    std::uniform_real_distribution<double> rattle(-0.05, 0.05);
    for (int32_t q = 0; q < pairs; ++q) {
      two.image[0][2 * q + 1] = 2 * q + 2;
      two.image[0][2 * q + 2] = 2 * q + 1;
      two.orbits.push_back({2 * q + 1, 2 * q + 2});
      two.resid[0][2 * q + 1] = {rattle(gen), rattle(gen), rattle(gen)};
      two.resid[0][2 * q + 2] = {rattle(gen), rattle(gen), rattle(gen)};
    }
    problems.push_back(two);
  }
  int accepted = 0, rejected = 0;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    SCOPED_TRACE(i);
    DisplacementSolution fast, literal;
    const bool ok = fit_displacements(t, problems[i], fast);
    ASSERT_EQ(ok, testing::literal_fit_displacements(t, problems[i], literal));
    if (!ok) {
      ++rejected;
      continue;
    }
    ++accepted;
    EXPECT_TRUE(same_bits(fast, literal));
  }
  EXPECT_GT(accepted, 250);
  EXPECT_GT(rejected, 100);
}

TEST(DisplacementFit, SmallestDisplacements) {
  // Two atoms swapped by the inversion with residuals +-0.2 along x: the fit splits the
  // mismatch evenly, and the translation correction takes any common part.
  DisplacementProblem p;
  p.nred = 2;
  p.ngen = 1;
  p.rot = {{-1, 0, 0, 0, -1, 0, 0, 0, -1}};
  p.image = {{0, 2, 1}};
  p.resid = {{Vec3{}, Vec3{0.2, 0, 0}, Vec3{0.2, 0, 0}}};
  p.orbits = {{1, 2}};
  Tables t;
  DisplacementSolution s;
  ASSERT_TRUE(fit_displacements(t, p, s));
  EXPECT_LT(worst_equation(p, s), 1e-12);
  // -d1 - d2 + c = -0.2 (twice): c is free, so d = 0 and c = -0.2 is the smallest.
  EXPECT_NEAR(s.corr[0][0], -0.2, 1e-12);
  EXPECT_NEAR(s.disp[1][0], 0.0, 1e-12);
  EXPECT_NEAR(s.disp[2][0], 0.0, 1e-12);
  // The first orbit takes the last places.
  EXPECT_EQ(s.place[1], 1);
  EXPECT_EQ(s.place[2], 2);
}

}  // namespace
}  // namespace cellsieve
