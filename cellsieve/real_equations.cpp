// Real linear equations and minimum-norm fits.
#include "cellsieve/real_equations.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace cellsieve {

namespace {

// Index of entry (m, k), 1-based, of a table with leading dimension lda.
std::size_t idx(int32_t m, int32_t k, int32_t lda) {
  return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(lda) +
         static_cast<std::size_t>(m - 1);
}

// The elimination entry by entry: every entry of every updated equation.
void solve_eqs_dense(std::span<double> a, int32_t neq, int32_t ncol, int32_t lda) {
  auto e = [&](int32_t m, int32_t k) -> double& { return a[idx(m, k, lda)]; };
  int32_t shift = 0;
  for (int32_t i = 1; i <= neq; ++i) {
    int32_t p = 0;
    for (;;) {
      p = i + shift;
      if (p > ncol) return;
      if (ncmpd(e(p, i)) != 0) break;
      int32_t found = 0;
      for (int32_t k = i + 1; k <= neq && found == 0; ++k)
        if (ncmpd(e(p, k)) != 0) found = k;
      if (found != 0) {
        for (int32_t m = 1; m <= ncol; ++m) std::swap(e(m, i), e(m, found));
        break;
      }
      ++shift;
    }
    const double pivot = e(p, i);
    for (int32_t m = p; m <= ncol; ++m) e(m, i) /= pivot;
    const double* __restrict row_i = &e(1, i);
    for (int32_t k = 1; k <= neq; ++k) {
      if (k == i || ncmpd(e(p, k)) == 0) continue;
      const double factor = e(p, k);
      // Every entry but the pivot column's, in two runs the compiler can vectorise (each entry
      // is still one product and one difference, rounded as written).
      double* __restrict row_k = &e(1, k);
      for (int32_t m = 0; m < p - 1; ++m) row_k[m] -= row_i[m] * factor;
      for (int32_t m = p; m < ncol; ++m) row_k[m] -= row_i[m] * factor;
      row_k[p - 1] = 0.0;
    }
  }
}


// The same elimination for large tables whose equations are mostly exact zeros (the systems of
// the displacement fits: each equation involves one cycle of atoms, the translations and the
// right-hand side). Every entry of the table always holds what the entry-by-entry version holds
// at the same point, bit for bit; only the updates that cannot change an entry are skipped.
//
// Each equation carries two bit sets over its columns: "nonzero" (every entry whose bits are not
// those of +0 or -0: finite nonzero, infinite or NaN) and "negative zero"; every entry in neither
// is +0. Each column carries the set of equations in which it is nonzero, so a pivot column's
// equations are found without looking at every equation. With a finite factor f, an entry x of
// equation k whose partner y in the pivot equation is a zero becomes x - y f = x + (-(y f)), the
// sum of x and a zero: x itself when x is not a zero, and a zero otherwise, -0 only when x is -0
// and y f is +0 (y and f of the same sign). Dividing a zero by a negative pivot flips its sign.
// An infinite factor (y f is NaN for a zero y) updates the whole equation entry by entry.
class SparseElimination {
 public:
  SparseElimination(std::span<double> a, int32_t neq, int32_t ncol, int32_t lda)
      : a_(a), neq_(neq), ncol_(ncol), lda_(lda), rw_((ncol + 63) / 64), cw_((neq + 63) / 64),
        nz_(static_cast<std::size_t>(neq) * rw_, 0), neg_(static_cast<std::size_t>(neq) * rw_, 0),
        col_(static_cast<std::size_t>(ncol) * cw_, 0) {
    for (int32_t k = 1; k <= neq_; ++k) classify_row(k);
  }

  void run() {
    int32_t shift = 0;
    std::vector<uint64_t> rows(static_cast<std::size_t>(cw_));
    for (int32_t i = 1; i <= neq_; ++i) {
      int32_t p = 0;
      for (;;) {
        p = i + shift;
        if (p > ncol_) return;
        if (ncmpd(e(p, i)) != 0) break;
        const int32_t found = first_row_after(p, i);
        if (found != 0) {
          swap_rows(i, found);
          break;
        }
        ++shift;
      }
      divide(i, p);
      const uint64_t* c = col(p);
      std::copy(c, c + cw_, rows.begin());
      for (int32_t w = 0; w < cw_; ++w)
        for (uint64_t b = rows[static_cast<std::size_t>(w)]; b != 0; b &= b - 1) {
          const int32_t k = 64 * w + std::countr_zero(b) + 1;
          if (k == i || ncmpd(e(p, k)) == 0) continue;
          update(k, i, p, e(p, k));
        }
    }
  }

 private:
  static constexpr uint64_t kNegativeZero = 0x8000000000000000ULL;

  double& e(int32_t m, int32_t k) { return a_[idx(m, k, lda_)]; }
  uint64_t* nz(int32_t k) { return &nz_[static_cast<std::size_t>(k - 1) * rw_]; }
  uint64_t* neg(int32_t k) { return &neg_[static_cast<std::size_t>(k - 1) * rw_]; }
  uint64_t* col(int32_t m) { return &col_[static_cast<std::size_t>(m - 1) * cw_]; }
  static bool test(const uint64_t* s, int32_t j) { return (s[(j - 1) / 64] >> ((j - 1) % 64)) & 1U; }
  static void put(uint64_t* s, int32_t j, bool on) {
    const uint64_t bit = uint64_t{1} << ((j - 1) % 64);
    if (on) s[(j - 1) / 64] |= bit;
    else s[(j - 1) / 64] &= ~bit;
  }

  // Records the entry (m, k) as it now stands in the table.
  void record(int32_t m, int32_t k) {
    const uint64_t bits = std::bit_cast<uint64_t>(e(m, k));
    const bool nonzero = (bits & ~kNegativeZero) != 0;
    put(nz(k), m, nonzero);
    put(neg(k), m, bits == kNegativeZero);
    put(col(m), k, nonzero);
  }

  void classify_row(int32_t k) {
    const double* row = &e(1, k);
    int32_t m0 = 0;
    for (; m0 + 8 <= ncol_; m0 += 8) {
      uint64_t any = 0;
      for (int32_t m = 0; m < 8; ++m) any |= std::bit_cast<uint64_t>(row[m0 + m]);
      if (any == 0) continue;
      for (int32_t m = m0; m < m0 + 8; ++m)
        if (std::bit_cast<uint64_t>(row[m]) != 0) record(m + 1, k);
    }
    for (int32_t m = m0; m < ncol_; ++m)
      if (std::bit_cast<uint64_t>(row[m]) != 0) record(m + 1, k);
  }

  // The first equation after i with an entry in column p that passes the zero test, or 0.
  int32_t first_row_after(int32_t p, int32_t i) {
    const uint64_t* c = col(p);
    for (int32_t w = i / 64; w < cw_; ++w) {
      uint64_t b = c[w];
      if (w == i / 64) b &= ~uint64_t{0} << (i % 64);  // bit k - 1 for equation k
      for (; b != 0; b &= b - 1) {
        const int32_t k = 64 * w + std::countr_zero(b) + 1;
        if (ncmpd(e(p, k)) != 0) return k;
      }
    }
    return 0;
  }

  void swap_rows(int32_t i, int32_t k) {
    uint64_t* nzi = nz(i);
    uint64_t* nzk = nz(k);
    uint64_t* ngi = neg(i);
    uint64_t* ngk = neg(k);
    for (int32_t w = 0; w < rw_; ++w) {
      for (uint64_t b = nzi[w] | nzk[w] | ngi[w] | ngk[w]; b != 0; b &= b - 1) {
        const int32_t m = 64 * w + std::countr_zero(b) + 1;
        std::swap(e(m, i), e(m, k));
      }
      for (uint64_t b = nzi[w] ^ nzk[w]; b != 0; b &= b - 1) {
        const int32_t m = 64 * w + std::countr_zero(b) + 1;
        put(col(m), i, !test(col(m), i));
        put(col(m), k, !test(col(m), k));
      }
      std::swap(nzi[w], nzk[w]);
      std::swap(ngi[w], ngk[w]);
    }
  }

  // Equation i divided by its pivot from column p on.
  void divide(int32_t i, int32_t p) {
    const double pivot = e(p, i);
    const bool negative = std::signbit(pivot);
    if (negative) {  // every zero from p on changes its sign
      double* row = &e(1, i);
      for (int32_t m = p - 1; m < ncol_; ++m) row[m] /= pivot;
    }
    uint64_t* s = nz(i);
    uint64_t* z = neg(i);
    for (int32_t w = (p - 1) / 64; w < rw_; ++w) {
      uint64_t range = ~uint64_t{0};
      if (w == (p - 1) / 64) range &= ~uint64_t{0} << ((p - 1) % 64);
      if (w == rw_ - 1 && ncol_ % 64 != 0) range &= ~uint64_t{0} >> (64 - ncol_ % 64);
      if (negative) z[w] ^= range & ~s[w];
      for (uint64_t b = s[w] & range; b != 0; b &= b - 1) {
        const int32_t m = 64 * w + std::countr_zero(b) + 1;
        if (!negative) e(m, i) /= pivot;
        record(m, i);
      }
    }
  }

  // Equation k less f times equation i, its entry in the pivot column p set to 0.
  void update(int32_t k, int32_t i, int32_t p, double f) {
    if (!std::isfinite(f)) {
      for (int32_t m = 1; m <= ncol_; ++m)
        if (m != p) e(m, k) -= e(m, i) * f;
      e(p, k) = 0.0;
      for (int32_t m = 1; m <= ncol_; ++m) record(m, k);
      return;
    }
    uint64_t* nzi = nz(i);
    uint64_t* ngi = neg(i);
    uint64_t* ngk = neg(k);
    const bool negative = std::signbit(f);
    for (int32_t w = 0; w < rw_; ++w) {
      // Zeros of equation k facing zeros of equation i: -0 stays only when y f is +0.
      const uint64_t keep = negative ? ngi[w] : ~ngi[w];
      const uint64_t flip = ngk[w] & ~nzi[w] & ~keep;
      for (uint64_t b = flip; b != 0; b &= b - 1) e(64 * w + std::countr_zero(b) + 1, k) = 0.0;
      ngk[w] &= ~flip;
      for (uint64_t b = nzi[w]; b != 0; b &= b - 1) {
        const int32_t m = 64 * w + std::countr_zero(b) + 1;
        if (m == p) continue;
        e(m, k) -= e(m, i) * f;
        record(m, k);
      }
    }
    e(p, k) = 0.0;
    record(p, k);
  }

  std::span<double> a_;
  int32_t neq_, ncol_, lda_;
  int32_t rw_, cw_;
  std::vector<uint64_t> nz_, neg_, col_;
};

// Tables at least this large (entries) go through the sparse elimination.
constexpr int64_t kSparseEntries = 4096;

}  // namespace

void solve_eqs(std::span<double> a, int32_t neq, int32_t ncol, int32_t lda) {
  if (neq <= 0 || ncol <= 0) return;
  if (static_cast<int64_t>(neq) * ncol < kSparseEntries) {
    solve_eqs_dense(a, neq, ncol, lda);
    return;
  }
  SparseElimination(a, neq, ncol, lda).run();
}

void rm_zero_eqs(std::span<const double> a, int32_t& neq, int32_t ncol, int32_t lda) {
  for (int32_t k = neq; k >= 1; --k)
    for (int32_t m = 1; m <= ncol; ++m)
      if (ncmpd(a[idx(m, k, lda)]) != 0) {
        neq = k;
        return;
      }
  neq = 0;
}

void minimize_variables(std::span<double> a, int32_t& neq, int32_t nvar, int32_t lo, int32_t hi,
                        int32_t& flag, int32_t lda, std::span<int32_t> pivots,
                        std::span<int32_t> free_vars) {
  auto e = [&](int32_t m, int32_t k) -> double& { return a[idx(m, k, lda)]; };
  solve_eqs(a, neq, nvar + 1, lda);
  rm_zero_eqs(a, neq, nvar + 1, lda);

  // Each equation left leads in a column of its own, so nvar entries hold the list; but entries
  // below the zero test can grow past it in the elimination, and then more equations may lead
  // (two in one column): their list goes to storage of its own instead of past the caller's.
  std::vector<int32_t> more;
  if (neq > static_cast<int32_t>(pivots.size())) {
    more.resize(static_cast<std::size_t>(neq));
    pivots = more;
  }
  std::vector<char> used(static_cast<std::size_t>(nvar > 0 ? nvar : 0) + 1, 0);
  int32_t first = 0;
  int32_t last = 0;
  for (int32_t n = 1; n <= neq; ++n) {
    int32_t m = 1;
    while (m <= nvar && ncmpd(e(m, n)) == 0) ++m;
    if (m > nvar) {  // 0 = c with c nonzero: no solution
      flag = 1;
      return;
    }
    pivots[static_cast<std::size_t>(n - 1)] = m;
    used[static_cast<std::size_t>(m)] = 1;
    if (m >= lo && m <= hi) {
      if (first == 0) first = n;
      last = n;
    }
  }
  if (first == 0) {
    first = 1;
    last = 0;
  }
  int32_t nfree = 0;
  for (int32_t v = 1; v <= nvar; ++v)
    if (used[static_cast<std::size_t>(v)] == 0) free_vars[static_cast<std::size_t>(nfree++)] = v;

  // d/dx_g of the sum of squares, with the pivot variables expressed by the free ones, is zero:
  // sum over the pivot equations in the range of A(g, n) x_{p_n}, minus x_g when g is in range.
  for (int32_t t = 0; t < nfree; ++t) {
    const int32_t g = free_vars[static_cast<std::size_t>(t)];
    ++neq;
    for (int32_t m = 1; m <= nvar + 1; ++m) e(m, neq) = 0.0;
    for (int32_t n = first; n <= last; ++n) e(pivots[static_cast<std::size_t>(n - 1)], neq) = e(g, n);
    if (g >= lo && g <= hi) e(g, neq) = -1.0;
  }
  solve_eqs(a, neq, nvar + 1, lda);
  rm_zero_eqs(a, neq, nvar + 1, lda);
  flag = 0;
}

namespace {

// The largest entry of I - a x that an inverse may leave; backward-stable inverses of the bases
// the program meets leave some 1e-16 times their condition.
constexpr double kInverseResidual = 1e-12;

double inverse_residual(const Mat3& a, const Mat3& x) {
  double largest = 0.0;
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      double sum = 0.0;
      for (int32_t k = 1; k <= 3; ++k) sum += at(a, i, k) * at(x, k, j);
      largest = std::max(largest, std::fabs((i == j ? 1.0 : 0.0) - sum));
    }
  return largest;
}

// One step of residual correction, x + x (I - a x).
Mat3 refined_inverse(const Mat3& a, const Mat3& x) {
  Mat3 r{};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      double sum = 0.0;
      for (int32_t k = 1; k <= 3; ++k) sum += at(a, i, k) * at(x, k, j);
      at(r, i, j) = (i == j ? 1.0 : 0.0) - sum;
    }
  Mat3 b{};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      double sum = 0.0;
      for (int32_t k = 1; k <= 3; ++k) sum += at(x, i, k) * at(r, k, j);
      at(b, i, j) = at(x, i, j) + sum;
    }
  return b;
}

// Gauss-Jordan elimination of [a | I] with the largest pivot of each column (a is nonsingular).
Mat3 pivoted_inverse(const Mat3& a) {
  double m[3][6];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m[i][j] = at(a, i + 1, j + 1);
      m[i][j + 3] = i == j ? 1.0 : 0.0;
    }
  for (int c = 0; c < 3; ++c) {
    int p = c;
    for (int i = c + 1; i < 3; ++i)
      if (std::fabs(m[i][c]) > std::fabs(m[p][c])) p = i;
    for (int j = 0; j < 6; ++j) std::swap(m[c][j], m[p][j]);
    const double pivot = m[c][c];
    for (int j = 0; j < 6; ++j) m[c][j] /= pivot;
    for (int i = 0; i < 3; ++i) {
      if (i == c) continue;
      const double f = m[i][c];
      for (int j = 0; j < 6; ++j) m[i][j] -= f * m[c][j];
    }
  }
  Mat3 x{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) at(x, i + 1, j + 1) = m[i][j + 3];
  return x;
}

}  // namespace

void matrix_inverse(const Mat3& a, Mat3& b, int32_t& err) {
  for (double x : a)
    if (!std::isfinite(x)) {  // NaN would pass the zero tests as 0 and give a garbage inverse
      err = 1;
      return;
    }
  constexpr int32_t kLda = 10;
  std::vector<double> t(static_cast<std::size_t>(kLda) * 9, 0.0);
  auto e = [&](int32_t m, int32_t k) -> double& { return t[idx(m, k, kLda)]; };
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t j = 1; j <= 3; ++j) {
      const int32_t eq = (i - 1) * 3 + j;
      for (int32_t l = 1; l <= 3; ++l) e((i - 1) * 3 + l, eq) = at(a, j, l);
      e(10, eq) = i == j ? 1.0 : 0.0;
    }
  solve_eqs(t, 9, 10, kLda);
  int32_t neq = 9;
  rm_zero_eqs(t, neq, 10, kLda);
  if (neq != 9) {
    err = 1;
    return;
  }
  Mat3 x{};
  for (int32_t i = 1; i <= 3; ++i)
    for (int32_t l = 1; l <= 3; ++l) at(x, l, i) = e(10, (i - 1) * 3 + l);
  // The elimination leaves entries below its absolute zero test in place and the read-back
  // ignores them, so a matrix with small but real entries (a slightly sheared cell) gets an
  // inverse that is off by up to about 1e-10 relative. Lattice reductions through such an inverse
  // move vectors by that much, enough to break the exact tests of the group closure. One step of
  // residual correction, x + x (I - a x), restores full precision; for an exact inverse the
  // residual is zero and x stays as it is.
  Mat3 corrected = refined_inverse(a, x);
  // The elimination takes the first entry that passes its absolute zero test as the pivot. A
  // matrix with entries of the size of that test (a basis that is axis-aligned up to the rounding
  // of its input, entries of 1e-10 where an exact one has 0) can get a pivot of 1e-10 beside
  // entries of the size of the lengths, and an inverse that even the correction leaves wrong by
  // 1e-9 relative: enough to spoil the reductions modulo the lattice. Such an inverse, told by
  // its residual I - a b, is formed again by elimination with the largest pivot; an accurate one
  // (every matrix whose small entries are exact zeros or far below the test) is kept as it is.
  if (inverse_residual(a, corrected) > kInverseResidual) corrected = refined_inverse(a, pivoted_inverse(a));
  b = corrected;
  err = 0;
}

}  // namespace cellsieve
