// Helpers shared by the operation search and the group fits: the integer matrix of a rotation in
// a lattice basis, the strain fit, the minimum-norm fit with its read-back, and the rms strain.
#include <algorithm>
#include <cmath>

#include "cellsieve/real_equations.hpp"
#include "cellsieve/real_helpers.hpp"
#include "cellsieve/run.hpp"
#include "cellsieve/search.hpp"

namespace cellsieve {

Mat3 integer_matrix(const Mat3& p, const Mat3& p_inv, const Mat3& r) {
  Mat3 m{};
  matrix_mlt(p_inv, r, m);
  matrix_mlt(m, p, m);
  for (double& v : m) v = std::round(v);
  return m;
}

namespace {

// Equations whose coefficients, after the parts along the independent equations before them are
// taken out, keep less than this fraction of the largest equation's length are dependent. The
// equations of a lattice near a symmetric one are dependent up to the rounding of the products
// (about 1e-16 times the condition of the basis), independent ones keep a part of the size of 1:
// the decision has a margin of many orders on both sides.
constexpr double kStrainRankTolerance = 1e-8;

double dot9(const std::array<double, 10>& a, const std::array<double, 10>& b) {
  double sum = 0.0;
  for (int k = 0; k < 9; ++k) sum += a[k] * b[k];
  return sum;
}

// The strain fit in the lengths form: 18 unknowns, x_1..x_9 the entries of H (x_(3(m-1)+l) =
// H(l, m)), the only ones minimised, and x_10..x_18 the entries of D relative to the lengths of
// the basis vectors (D(l, i) = len(i) x_(9+3(i-1)+l)), reduced by the elimination of the
// displacement fits with its absolute zero test. See settle_strain for where it is used.
constexpr int32_t kLengthsFormVars = 18;

// The column of the entry (l, i) of the relative basis change.
constexpr int32_t change_var(int l, int i) { return 9 + 3 * (i - 1) + l; }

void start_lengths_form(Tables& t, const Mat3& p_inv, const Vec3& len, int32_t& neq) {
  t.start_system(kLengthsFormVars);
  const int32_t rhs = kLengthsFormVars + 1;
  for (int m = 1; m <= 3; ++m)
    for (int l = 1; l <= 3; ++l) {
      // H(l, m) - sum over i of D(l, i) P^-1(i, m) = 0.
      const int32_t e = neq + 1;
      t.before_equation(e);
      for (int32_t v = 1; v <= rhs; ++v) t.eqs(v, e) = 0.0;
      t.eqs(3 * (m - 1) + l, e) = 1.0;
      for (int i = 1; i <= 3; ++i) t.eqs(change_var(l, i), e) = -len[i - 1] * at(p_inv, i, m);
      neq = e;
    }
}

void append_lengths_form(Tables& t, const Mat3& p, const Vec3& len, const Mat3& r, const Mat3& n, int32_t& neq) {
  t.start_system(kLengthsFormVars);
  const int32_t rhs = kLengthsFormVars + 1;
  Mat3 pn{}, rp{};
  matrix_mlt(p, n, pn);
  matrix_mlt(r, p, rp);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // Entry (j, i) of R D - D N = P N - R P.
      const int32_t e = neq + 1;
      t.before_equation(e);
      for (int32_t v = 1; v <= rhs; ++v) t.eqs(v, e) = 0.0;
      t.eqs(rhs, e) = at(pn, j, i) - at(rp, j, i);
      for (int l = 1; l <= 3; ++l) {
        t.eqs(change_var(l, i), e) += len[i - 1] * at(r, j, l);
        t.eqs(change_var(j, l), e) -= at(n, l, i) * len[l - 1];
      }
      neq = e;
    }
}

// The lengths form's D for the rotations of sys; false when its elimination finds the equations
// contradictory.
bool fit_lengths_form(Tables& t, const StrainSystem& sys, const Mat3& p, const Mat3& p_inv, const Vec3& len,
                      Mat3& d) {
  int32_t neq = 0;
  start_lengths_form(t, p_inv, len, neq);
  for (const auto& [r, n] : sys.rotations) append_lengths_form(t, p, len, r, n, neq);
  std::vector<double> x;
  if (!fit_min_norm(t, neq, kLengthsFormVars, 1, 9, x)) return false;
  for (int i = 1; i <= 3; ++i)
    for (int l = 1; l <= 3; ++l) at(d, l, i) = len[i - 1] * x[change_var(l, i)];
  return true;
}

// Two strains agree when no entry differs by more than this fraction of the longest basis vector:
// far above the rounding of floating point (1e-16 of the lengths times the basis's condition),
// far below the strain that the rounding of a lattice's printed digits leaves (1e-10 and more).
constexpr double kSameStrain = 1e-12;

}  // namespace

void add_strain_rotation(StrainSystem& sys, const Mat3& p, const Mat3& p_inv, const Mat3& r, const Mat3& n) {
  sys.rotations.emplace_back(r, n);
  // R' - R = (P N - R P) P^-1: exactly zero when R maps P onto itself as N says in floating
  // point (the identity always), and formed from the small difference otherwise.
  Mat3 pn{}, rp{};
  matrix_mlt(p, n, pn);
  matrix_mlt(r, p, rp);
  Mat3 e{};
  for (int i = 0; i < 9; ++i) e[i] = pn[i] - rp[i];
  Mat3 f{};
  matrix_mlt(e, p_inv, f);
  Mat3 rr{};
  for (int i = 0; i < 9; ++i) rr[i] = r[i] + f[i];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      // Entry (j, i) of R H - H R' = R' - R; H(l, m) is unknown 3 (m - 1) + l - 1.
      std::array<double, 10> row{};
      for (int l = 1; l <= 3; ++l) {
        row[3 * (i - 1) + l - 1] += at(r, j, l);
        row[3 * (l - 1) + j - 1] -= at(rr, l, i);
      }
      row[9] = at(f, j, i);
      sys.rows.push_back(row);
    }
}

void fit_strain(const StrainSystem& sys, const Mat3& p, Mat3& d) {
  // The minimum-norm solution of a consistent system lies in the span of its equations: an
  // orthonormal basis q_k of that span (Gram-Schmidt over the equations, twice for accuracy),
  // carried along with the right-hand sides b_k, gives H = sum of b_k q_k.
  double scale = 0.0;
  for (const auto& row : sys.rows) scale = std::max(scale, std::sqrt(dot9(row, row)));
  const double tol = kStrainRankTolerance * scale;
  std::vector<std::array<double, 10>> basis;
  for (std::array<double, 10> a : sys.rows) {
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& q : basis) {
        const double c = dot9(a, q);
        for (int k = 0; k < 10; ++k) a[k] -= c * q[k];
      }
    const double norm = std::sqrt(dot9(a, a));
    if (!(norm > tol)) continue;
    for (double& v : a) v /= norm;
    basis.push_back(a);
  }
  Mat3 h{};
  for (const auto& q : basis)
    for (int k = 0; k < 9; ++k) h[k] += q[9] * q[k];
  matrix_mlt(h, p, d);
}

void settle_strain(Tables& t, const StrainSystem& sys, const Mat3& p, const Mat3& p_inv, const Vec3& len, Mat3& d) {
  fit_strain(sys, p, d);
  Mat3 lengths_form{};
  if (!fit_lengths_form(t, sys, p, p_inv, len, lengths_form)) return;
  if (same_strain(lengths_form, d, p)) d = lengths_form;
}

bool same_strain(const Mat3& a, const Mat3& b, const Mat3& p) {
  const double tol = kSameStrain * longest_column(p);
  for (int k = 0; k < 9; ++k)
    if (!(std::fabs(a[k] - b[k]) <= tol)) return false;
  return true;
}

bool fit_min_norm(Tables& t, int32_t neq, int32_t nvar, int32_t lo, int32_t hi, std::vector<double>& x) {
  t.before_minimize(neq, nvar);
  int32_t flag = 0;
  minimize_variables(t.eqs.from_column(1), neq, nvar, lo, hi, flag, t.max_vars, t.pivot_vars.from_column(1),
                     t.free_vars.from_column(1));
  if (flag != 0) return false;
  x.assign(static_cast<std::size_t>(nvar) + 1, 0.0);
  for (int32_t k = 1; k <= nvar; ++k) {
    if (k > neq) return false;
    int32_t pivot = 0;
    for (int32_t m = 1; m <= nvar && pivot == 0; ++m)
      if (ncmpd(t.eqs(m, k)) != 0) pivot = m;
    if (pivot != k) return false;
    x[k] = t.eqs(nvar + 1, k);
  }
  return true;
}

double rms_strain_of(const Mat3& p_inv, const Mat3& d) {
  // H = D P^-1 is the displacement gradient that carries the lattice P onto P + D. The principal
  // stretches l of I + H are the square roots of the eigenvalues of (I + H)^T (I + H) = I + C,
  // C = H + H^T + H^T H; the principal strains l - 1 are formed as mu / (1 + sqrt(1 + mu)) from
  // the eigenvalues mu of C, so that small strains keep their digits.
  Mat3 h{};
  matrix_mlt(d, p_inv, h);
  Mat3 c{};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      double sum = 0.0;
      for (int k = 1; k <= 3; ++k) sum += at(h, k, i) * at(h, k, j);
      at(c, i, j) = (at(h, i, j) + at(h, j, i)) + sum;
    }
  Vec3 mu{};
  jacobi(c, mu);
  double sum2 = 0.0;
  for (double m : mu) {
    const double e = m / (1.0 + std::sqrt(1.0 + m));
    sum2 += e * e;
  }
  return std::sqrt(sum2 / 3.0);
}

double Run::rms_position(const Mat3& ps, const Mat3& ps_inv, const Grid<double>& fitted) const {
  double sum2 = 0.0;
  for (int32_t i = 1; i <= s.natoms; ++i) {
    Vec3 z{};
    vector_mlt(s.cell_inv, {s.atom_pos(1, i), s.atom_pos(2, i), s.atom_pos(3, i)}, z);
    vector_mlt(search.cell_in_prim, z, z);
    vector_mlt(ps, z, z);
    Vec3 dd{};
    vector_sub(column(fitted, atoms.atom_orbit(i)), z, dd);
    Vec3 dn{};
    near_origin(ps_inv, ps, dd, dn);
    sum2 += dn[0] * dn[0] + dn[1] * dn[1] + dn[2] * dn[2];
  }
  return std::sqrt(sum2 / static_cast<double>(s.natoms));
}

}  // namespace cellsieve
