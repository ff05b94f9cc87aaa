// Equations kept by their nonzero coefficients against the equation table: the elimination, the
// dropping of emptied equations and the minimum-norm fit leave every right-hand side with the
// table's bits and every coefficient that is not a zero in the table with its bits (a zero
// coefficient is left out, whatever its sign), on seeded tables with zeros of both signs, entries
// below the zero test, negative pivots, dependent and contradictory rows, and infinite and NaN
// entries.
#include "cellsieve/sparse_equations.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cellsieve/real_equations.hpp"
#include "tests/cellsieve/literal_references.hpp"
#include "tests/cellsieve/random_entries.hpp"

namespace cellsieve {
namespace {

// A table of neq equations of nvar variables (leading dimension nvar + 1, room for nvar more
// equations), and the same equations kept sparse.
struct Pair {
  int32_t nvar, neq;
  std::vector<double> table;
  SparseEquations sparse;
  Pair(int32_t nv, int32_t ne)
      : nvar(nv), neq(ne), table(static_cast<std::size_t>(nv + 1) * static_cast<std::size_t>(ne + nv + 1), 0.0),
        sparse(nv) {}
  double& e(int32_t m, int32_t k) { return table[static_cast<std::size_t>(k - 1) * (nvar + 1) + (m - 1)]; }
  void fill_sparse() {
    for (int32_t k = 1; k <= neq; ++k) {
      std::vector<SparseEquations::Entry> row;
      for (int32_t m = 1; m <= nvar; ++m) row.push_back({m, e(m, k)});
      sparse.append(row, e(nvar + 1, k));
    }
  }
  // The solution as the table's fit reads it (fit_min_norm): false unless every variable k is the
  // pivot of equation k among the first n.
  bool table_solution(int32_t n, std::vector<double>& x) {
    x.assign(static_cast<std::size_t>(nvar) + 1, 0.0);
    for (int32_t k = 1; k <= nvar; ++k) {
      int32_t m = 1;
      while (k <= n && m <= nvar && ncmpd(e(m, k)) == 0) ++m;
      if (k > n || m != k) return false;
      x[static_cast<std::size_t>(k)] = e(nvar + 1, k);
    }
    return true;
  }
  // What differs between the table's first n equations and the sparse ones ("" when nothing).
  std::string difference(int32_t n) {
    if (sparse.count() != n) return "count " + std::to_string(sparse.count()) + " against " + std::to_string(n);
    for (int32_t k = 1; k <= n; ++k) {
      if (std::bit_cast<uint64_t>(sparse.rhs(k)) != std::bit_cast<uint64_t>(e(nvar + 1, k)))
        return "right-hand side of equation " + std::to_string(k);
      std::vector<double> row(static_cast<std::size_t>(nvar) + 1, 0.0);
      int32_t before = 0;
      for (const auto& en : sparse.coefficients(k)) {
        if (en.value == 0.0 || en.col <= before || en.col > nvar)
          return "equation " + std::to_string(k) + " keeps a zero or is out of order";
        before = en.col;
        row[en.col] = en.value;
      }
      for (int32_t m = 1; m <= nvar; ++m) {
        const double t = e(m, k);
        if (t == 0.0 ? row[m] != 0.0 : std::bit_cast<uint64_t>(row[m]) != std::bit_cast<uint64_t>(t))
          return "equation " + std::to_string(k) + ", column " + std::to_string(m);
      }
    }
    return "";
  }
};

// A seeded table: each equation a few translation-like columns, a block of neighbouring columns
// and its right-hand side (or, in dense trials, every column), entries of every kind.
Pair random_pair(std::mt19937& rng, int trial) {
  const int32_t nvar = 3 + (trial * 37) % 90;
  const int32_t neq = 1 + (trial * 53) % (nvar + 8);
  Pair p(nvar, neq);
  auto draw = [&](double& v) { v = testing::random_entry(rng, trial); };
  const bool dense = trial % 5 == 0;
  const int32_t width = 2 + trial % 9;
  for (int32_t k = 1; k <= neq; ++k) {
    if (dense) {
      for (int32_t m = 1; m <= nvar + 1; ++m) draw(p.e(m, k));
      continue;
    }
    for (int32_t m = 1; m <= std::min(3, nvar); ++m) draw(p.e(m, k));
    const int32_t start = 1 + static_cast<int32_t>(rng() % static_cast<unsigned>(nvar));
    for (int32_t m = start; m <= std::min(nvar, start + width - 1); ++m) draw(p.e(m, k));
    draw(p.e(nvar + 1, k));
  }
  if (neq > 2 && trial % 3 == 0)  // a row repeated with a negative factor, or contradicting one
    for (int32_t m = 1; m <= nvar + 1; ++m) p.e(m, neq) = (trial % 2 == 0 ? -2.0 : 1.0) * p.e(m, 1);
  if (neq > 2 && trial % 6 == 3) p.e(nvar + 1, neq) += 1.0;
  p.fill_sparse();
  return p;
}

void literal_solve_eqs_into(Pair& p) { testing::literal_solve_eqs(p.table, p.neq, p.nvar + 1, p.nvar + 1); }

TEST(SparseEquations, TheEliminationHasTheTablesBits) {
  std::mt19937 rng(5150);
  int differing = 0;
  for (int trial = 0; trial < 500; ++trial) {
    Pair p = random_pair(rng, trial);
    literal_solve_eqs_into(p);
    p.sparse.solve();
    int32_t neq = p.neq;
    if (!p.difference(neq).empty()) {
      ADD_FAILURE() << "trial " << trial << ", solve: " << p.difference(neq);
      ++differing;
      continue;
    }
    rm_zero_eqs(p.table, neq, p.nvar + 1, p.nvar + 1);
    p.sparse.drop_empty();
    if (!p.difference(neq).empty()) {
      ADD_FAILURE() << "trial " << trial << ", drop_empty: " << p.difference(neq);
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(SparseEquations, TheMinimumNormFitHasTheTablesBits) {
  std::mt19937 rng(6160);
  int fitted = 0, contradictory = 0, solved = 0, unread = 0;
  for (int trial = 0; trial < 500; ++trial) {
    Pair p = random_pair(rng, trial);
    const int32_t lo = 1 + trial % 4 <= p.nvar ? 1 + trial % 4 : 1;
    std::vector<int32_t> pivots(static_cast<std::size_t>(p.nvar) + 1), free(static_cast<std::size_t>(p.nvar) + 1);
    int32_t neq = p.neq, flag = -1;
    minimize_variables(p.table, neq, p.nvar, lo, p.nvar, flag, p.nvar + 1, pivots, free);
    const bool ok = p.sparse.minimize(lo);
    ASSERT_EQ(ok, flag == 0) << "trial " << trial;
    if (!ok) {
      ++contradictory;
      continue;
    }
    ++fitted;
    EXPECT_EQ(p.difference(neq), "") << "trial " << trial;
    std::vector<double> x, y;
    const bool read = p.sparse.solution(x);
    ASSERT_EQ(read, p.table_solution(neq, y)) << "trial " << trial;
    read ? ++solved : ++unread;
    if (read) {
      EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(double)), 0) << "trial " << trial;
    }
  }
  EXPECT_GT(fitted, 100);
  EXPECT_GT(contradictory, 100);
  EXPECT_GT(solved, 20);
  EXPECT_GT(unread, 20);
}

TEST(SparseEquations, EquationsLeadingOutOfColumnOrderKeepTheTablesBits) {
  // Entries of 5e-11 grow past the zero test: after the first reduction equation 1 leads in
  // column 3 and equation 2 in column 1, and the completion equation of the free column 2 takes
  // their entries there out of column order.
  Pair p(3, 3);
  const double rows[3][4] = {{-5e-11, -5e-11, 2, 0}, {0, 0, 1e10, 0.25}, {-5e-11, 0, 0.5, -5e-11}};
  for (int32_t k = 1; k <= 3; ++k)
    for (int32_t m = 1; m <= 4; ++m) p.e(m, k) = rows[k - 1][m - 1];
  p.fill_sparse();
  std::vector<int32_t> pivots(4), free(4);
  int32_t neq = 3, flag = -1;
  minimize_variables(p.table, neq, 3, 1, 3, flag, 4, pivots, free);
  ASSERT_EQ(flag, 0);
  ASSERT_TRUE(p.sparse.minimize(1));
  EXPECT_EQ(p.difference(neq), "");
}

TEST(SparseEquations, AnInfiniteFactorMakesNaNOfEveryZeroItMeets) {
  // Equation 2 has an infinite entry in equation 1's pivot column: its update multiplies the
  // zeros of equation 1 by infinity, so every column of equation 2 becomes NaN or infinite.
  Pair p(4, 2);
  p.e(1, 1) = 2.0;
  p.e(3, 1) = 1.0;
  p.e(5, 1) = 1.0;
  p.e(1, 2) = std::numeric_limits<double>::infinity();
  p.e(4, 2) = 1.0;
  p.fill_sparse();
  literal_solve_eqs_into(p);
  p.sparse.solve();
  EXPECT_EQ(p.difference(2), "");
  EXPECT_TRUE(std::isnan(p.e(2, 2)));
  EXPECT_EQ(p.sparse.coefficients(2).size(), 3U);  // columns 2, 3 and 4
}

TEST(SparseEquations, ANegativePivotGivesTheTablesNegativeZeros) {
  // -x = 0 with y free: x = -0 and y = -0 (its completion equation -y = 0), as the table gives.
  Pair p(2, 1);
  p.e(1, 1) = -1.0;
  p.fill_sparse();
  std::vector<int32_t> pivots(3), free(3);
  int32_t neq = 1, flag = -1;
  minimize_variables(p.table, neq, 2, 1, 2, flag, 3, pivots, free);
  ASSERT_TRUE(p.sparse.minimize(1));
  EXPECT_EQ(p.difference(neq), "");
  std::vector<double> x;
  ASSERT_TRUE(p.sparse.solution(x));
  EXPECT_TRUE(std::signbit(x[1]));
  EXPECT_TRUE(std::signbit(x[2]));
}

}  // namespace
}  // namespace cellsieve
