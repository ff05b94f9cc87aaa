// Operators, k vectors and stars, exactly.
#include "vibrex/stars.hpp"

#include <numeric>

#include "library/exact/arithmetic.hpp"
#include "library/exact/checked_int.hpp"
#include "library/groups/change_setting.hpp"
#include "library/groups/operator_encodings.hpp"
#include "library/groups/space_group.hpp"
#include "library/text/bomb.hpp"

namespace vibrex {

namespace {

// Builds the 3×3 integer matrix of lattice transform `which` for Bravais type `lattice`, column by
// column through the 1-based `m3` accessor; `krot` uses `which` 3 and 4 on either side of a
// rotation.
sgl::Mat3i lattice_matrix(const sgl::CommonSpace& cs, int32_t which, int32_t lattice) {
  sgl::Mat3i m;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) sgl::m3(m, i, j) = cs.lattice_transform(i, j, which, lattice);
  return m;
}

// Copies the integer rotation matrix of point operation p from the tables, stopping through
// `bomb()` when p is outside 1..`kPointOpCount`, before the table is indexed.
sgl::Mat3i rotation(const sgl::CommonSpace& cs, int32_t p) {
  if (p < 1 || p > sgl::kPointOpCount) sgl::bomb();
  sgl::Mat3i m;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) sgl::m3(m, i, j) = cs.point_op_rot(i, j, p);
  return m;
}

// Entries 0..3 of a `SpaceOp` are the translation's three numerators and its shared denominator;
// entry 4 is the point-operation number, which this drops.
sgl::RationalVector translation(const sgl::SpaceOp& g) { return {g[0], g[1], g[2], g[3]}; }

// Point-operation number of p times q, read from the product table once both numbers are checked
// to lie in range.
int32_t product(const sgl::CommonSpace& cs, int32_t p, int32_t q) {
  if (p < 1 || p > sgl::kPointOpCount || q < 1 || q > sgl::kPointOpCount) sgl::bomb();
  return cs.point_op_product(p, q);
}

// Whether two vectors are equal (exactly, both in lowest terms) or equal modulo the lattice.
bool same(const sgl::RationalVector& a, const sgl::RationalVector& b) { return a == b; }
// The difference counts as a lattice vector only when its shared denominator is 1, so this relies
// on `vsub` returning it in lowest terms; for example, (1/2,0,0) minus (-1/2,0,0) is (1,0,0) over
// 1.
bool same_modulo_lattice(const sgl::RationalVector& a, const sgl::RationalVector& b) {
  sgl::RationalVector d;
  sgl::vsub(a, b, d);
  return d[3] == 1;
}

// Negating the shared denominator negates every component at once; `reduc2` then returns the
// vector to the lowest-terms form that `same` compares entry by entry.
sgl::RationalVector scaled(const sgl::RationalVector& v, int32_t sign) {
  sgl::RationalVector s = v;
  if (sign < 0) s[3] = -s[3];
  sgl::reduc2(s);
  return s;
}

}  // namespace

// Entries (1..4, c) of the matrix, through the 1-based `m4` accessor: three numerators, then the
// column's denominator.
sgl::RationalVector kmatrix_column(const KMatrix& m, int32_t c) {
  return {sgl::m4(m, 1, c), sgl::m4(m, 2, c), sgl::m4(m, 3, c), sgl::m4(m, 4, c)};
}

// Copies the tabulated 4×4 k-vector matrix of index `kidx` for this Bravais type, column by
// column.
KMatrix table_kmatrix(const CommonLittle& little, int32_t kidx, int32_t lattice) {
  KMatrix m;
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 4; ++r) sgl::m4(m, r, c) = little.kvec_matrix(r, c, kidx, lattice);
  return m;
}

// The point operation is range-checked before its inverse is looked up. The translation is rotated
// in place by the inverse, then negated through its denominator, giving -R^-1 t.
void ginv(const sgl::CommonSpace& cs, int32_t lattice, const sgl::SpaceOp& g, sgl::SpaceOp& h) {
  if (g[4] < 1 || g[4] > sgl::kPointOpCount) sgl::bomb();
  const int32_t inverse = cs.point_op_inverse(g[4]);
  sgl::RationalVector t = translation(g);
  sgl::vrot(cs, lattice, inverse, t, t);
  t[3] = -t[3];
  sgl::reduc2(t);
  h = {t[0], t[1], t[2], t[3], inverse};
}

// `product` checks both point numbers before `vrot` uses g1's. The translation is t1 + R1 t2 and
// is not reduced modulo the lattice.
void gmlt(const sgl::CommonSpace& cs, int32_t lattice, const sgl::SpaceOp& g1, const sgl::SpaceOp& g2,
          sgl::SpaceOp& g3) {
  const int32_t p = product(cs, g1[4], g2[4]);
  sgl::RationalVector t2 = translation(g2);
  sgl::vrot(cs, lattice, g1[4], t2, t2);
  sgl::RationalVector t;
  sgl::vadd(translation(g1), t2, t);
  g3 = {t[0], t[1], t[2], t[3], p};
}

void krot(const sgl::CommonSpace& cs, int32_t lattice, int32_t p, const sgl::RationalVector& k,
          sgl::RationalVector& out) {
  if (lattice < 1 || lattice > sgl::kBravaisTypeCount) sgl::bomb();
  sgl::Mat3i a;
  sgl::matmlt(lattice_matrix(cs, 3, lattice), rotation(cs, p), a);
  sgl::matmlt(a, lattice_matrix(cs, 4, lattice), a);
  sgl::RationalVector r;
  sgl::vmlt(a, k.data(), r.data());
  // The new denominator is the transform's D2 times k's denominator; the 64-bit product and its
  // narrowing to 32 bits stop the run on overflow. With D2 = 1 the denominator is unchanged before
  // reduction.
  r[3] = sgl::narrow32(sgl::mul64(cs.lattice_transform_den(2, lattice), k[3], "krot"), "krot");
  sgl::reduc2(r);
  out = r;
}

// Carries each basis vector e_i from s2 to s1 and stores its image as row i, which gives the
// transpose of the change. All rows are kept over one common denominator `den`. For example,
// images over 2 and then 3 leave row 0 scaled by 3, row 1 scaled by 2 and `den` = 6.
void kvector_change_setting(const sgl::CommonSpace& cs, int32_t space_group, std::string_view s1,
                            std::string_view s2, const sgl::RationalVector& k, sgl::RationalVector& out) {
  constexpr const char* kName = "kvector_change_setting";
  int64_t den = 1;
  int64_t a[3][3] = {};
  for (int i = 0; i < 3; ++i) {
    sgl::RationalVector e{0, 0, 0, 1};
    e[i] = 1;
    sgl::vector_change_setting(cs, space_group, s2, s1, e, e);
    for (int c = 0; c < 3; ++c) a[i][c] = sgl::mul64(e[c], den, kName);
    den = sgl::mul64(den, e[3], kName);
    for (int r = 0; r < i; ++r)
      for (int c = 0; c < 3; ++c) a[r][c] = sgl::mul64(a[r][c], e[3], kName);
  }
  sgl::Mat3i m;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) sgl::m3(m, r + 1, c + 1) = sgl::narrow32(a[r][c], kName);
  int32_t d = sgl::narrow32(den, kName);
  sgl::reduc3(m, d);
  sgl::RationalVector r;
  sgl::vmlt(m, k.data(), r.data());
  // The result's denominator is k's denominator times the matrix's, checked before narrowing.
  r[3] = sgl::narrow32(sgl::mul64(k[3], d, kName), kName);
  sgl::reduc2(r);
  out = r;
}

// Returns 0 at once for a point without parameters. Otherwise each operator of the group is tried
// against k and against -k. Only the operator's point part is used, since k vectors ignore
// translations.
int32_t is_k_special(const Tables& t, int32_t space_group, int32_t kidx, const sgl::RationalVector& k) {
  const int32_t lattice = t.space.sg_bravais(space_group);
  const int32_t npar = t.little.kvec_parameter_count(kidx, lattice);
  if (npar == 0) return 0;
  const KMatrix line = table_kmatrix(t.little, kidx, lattice);
  int32_t nop = 0;
  std::array<sgl::SpaceOp, kMaxOps> ops;
  sgl::generate_space_group(t.space, space_group, nop, ops);
  sgl::RationalVector kk = k;
  // `krot` returns lowest terms, so k is reduced too, so that the comparisons match like with
  // like.
  sgl::reduc2(kk);
  for (int32_t j = 0; j < nop; ++j) {
    const int32_t p = ops[j][4];
    sgl::RationalVector rk;
    krot(t.space, lattice, p, kk, rk);
    for (int32_t sign : {1, -1}) {
      if (!same_modulo_lattice(rk, scaled(kk, sign))) continue;
      // p takes this k to sign k; special unless it does so along the whole line.
      sgl::RationalVector c;
      // The constant column is compared modulo the lattice. The parameter columns that follow are
      // compared exactly, and the loop stops at the first mismatch.
      krot(t.space, lattice, p, kmatrix_column(line, 1), c);
      bool whole = same_modulo_lattice(c, scaled(kmatrix_column(line, 1), sign));
      for (int32_t q = 1; q <= npar && whole; ++q) {
        krot(t.space, lattice, p, kmatrix_column(line, q + 1), c);
        whole = same(c, scaled(kmatrix_column(line, q + 1), sign));
      }
      if (!whole) return 1;
    }
  }
  return 0;
}

namespace {

// An exact rational n/d, d positive, in lowest terms; the values here are k components and table
// coefficients (small denominators), so 64 bits hold every step.
struct Fraction {
  // The numerator; zero for the value 0.
  int64_t n = 0;
  // The denominator, kept positive by `make`.
  int64_t d = 1;
};

// Moves the sign into the numerator, then divides by the gcd; since gcd(0,d) = d, a zero becomes
// 0/1. For example, make(4,-6) gives -2/3.
Fraction make(int64_t n, int64_t d) {
  if (d < 0) n = -n, d = -d;
  const int64_t g = std::gcd(n, d);
  return g > 1 ? Fraction{n / g, d / g} : Fraction{n, d};
}
Fraction operator+(Fraction a, Fraction b) { return make(a.n * b.d + b.n * a.d, a.d * b.d); }
Fraction operator-(Fraction a, Fraction b) { return make(a.n * b.d - b.n * a.d, a.d * b.d); }
Fraction operator*(Fraction a, Fraction b) { return make(a.n * b.n, a.d * b.d); }
Fraction operator/(Fraction a, Fraction b) { return make(a.n * b.d, a.d * b.n); }

// Component i as its numerator over the vector's shared denominator.
Fraction component(const sgl::RationalVector& v, int i) { return make(v[static_cast<std::size_t>(i)], v[3]); }

// The values a with sum over q of a_q column_q = v exactly (columns 2 to npar + 1 of m), when
// there are such values: elimination over the three equations.
bool solve_parameters(const KMatrix& m, int32_t npar, const std::array<Fraction, 3>& v, std::vector<Fraction>& a) {
  // An augmented system of three equations: columns 0..npar-1 hold the parameter coefficients and
  // column 3 holds v. This keeps npar at most 3.
  std::array<std::array<Fraction, 4>, 3> rows{};
  for (int i = 0; i < 3; ++i) {
    for (int32_t q = 0; q < npar; ++q) rows[i][q] = component(kmatrix_column(m, q + 2), i);
    rows[i][3] = v[i];
  }
  // Gauss–Jordan elimination clears each pivot column from every other row, above and below. That
  // leaves one nonzero coefficient per pivot row, so each value is its right side over its pivot.
  int r = 0;
  std::vector<int> pivot_row(static_cast<std::size_t>(npar), -1);
  for (int32_t q = 0; q < npar && r < 3; ++q) {
    int p = r;
    while (p < 3 && rows[p][q].n == 0) ++p;
    if (p == 3) return false;  // the columns of a line or plane are independent
    std::swap(rows[p], rows[r]);
    for (int i = 0; i < 3; ++i) {
      if (i == r || rows[i][q].n == 0) continue;
      const Fraction f = rows[i][q] / rows[r][q];
      for (int c = 0; c < 4; ++c) rows[i][c] = rows[i][c] - f * rows[r][c];
    }
    pivot_row[static_cast<std::size_t>(q)] = r++;
  }
  // Rows left without a pivot must have a zero right side, or v is off the line. For example,
  // column (1,1,0) with v = (1/2,1/2,0) gives a = 1/2, while v = (1/2,1/4,0) leaves -1/4 in row 1
  // and fails.
  for (int i = r; i < 3; ++i) {
    if (rows[i][3].n != 0) return false;
  }
  a.assign(static_cast<std::size_t>(npar), Fraction{});
  for (int32_t q = 0; q < npar; ++q) {
    const int pr = pivot_row[static_cast<std::size_t>(q)];
    a[static_cast<std::size_t>(q)] = rows[pr][3] / rows[pr][q];
  }
  return true;
}

// The k vector of a tabulated form at parameter values, in lowest terms.
sgl::RationalVector k_at(const KMatrix& m, const std::vector<Fraction>& a) {
  // Constant column plus each value times its parameter column, componentwise in exact fractions.
  std::array<Fraction, 3> sum{};
  for (int i = 0; i < 3; ++i) {
    sum[i] = component(kmatrix_column(m, 1), i);
    for (std::size_t q = 0; q < a.size(); ++q) sum[i] = sum[i] + a[q] * component(kmatrix_column(m, static_cast<int32_t>(q) + 2), i);
  }
  int64_t d = 1;
  // Uses a common denominator, the lcm of the three: 1/2, 1/3 and 0/1 give 6 and numerators 3, 2,
  // 0.
  for (const Fraction& f : sum) d = std::lcm(d, f.d);
  sgl::RationalVector k{};
  for (int i = 0; i < 3; ++i) k[static_cast<std::size_t>(i)] = sgl::narrow32(sum[i].n * (d / sum[i].d), "special_k_equivalent");
  k[3] = sgl::narrow32(d, "special_k_equivalent");
  sgl::reduc2(k);
  return k;
}

// The order in which equivalent values are preferred: least total magnitude, then fewer
// negative values, then the first in order of the values.
bool preferred(const std::vector<Fraction>& a, const std::vector<Fraction>& b) {
  // Sums |a| and counts negative values. At equal sums and counts, the vector larger at its first
  // differing value wins. For example, {1/2} beats {-1/2} because it has fewer negatives.
  Fraction sa{}, sb{};
  int na = 0, nb = 0;
  for (const Fraction& f : a) sa = sa + make(f.n < 0 ? -f.n : f.n, f.d), na += f.n < 0 ? 1 : 0;
  for (const Fraction& f : b) sb = sb + make(f.n < 0 ? -f.n : f.n, f.d), nb += f.n < 0 ? 1 : 0;
  const Fraction diff = sa - sb;
  if (diff.n != 0) return diff.n < 0;
  if (na != nb) return na < nb;
  for (std::size_t q = 0; q < a.size(); ++q) {
    const Fraction dq = a[q] - b[q];
    if (dq.n != 0) return dq.n > 0;
  }
  return false;
}

}  // namespace

// Points are tried first (`fewer` = 0), then lines. With npar = 0 the loop never runs and the
// result is false. Within a count, table order decides, and the first index with an acceptable
// value returns.
bool special_k_equivalent(const Tables& t, int32_t space_group, int32_t kidx, const sgl::RationalVector& k,
                          KPoint& equivalent) {
  const int32_t lattice = t.space.sg_bravais(space_group);
  const int32_t npar = t.little.kvec_parameter_count(kidx, lattice);
  int32_t nop = 0;
  std::array<sgl::SpaceOp, kMaxOps> ops;
  sgl::generate_space_group(t.space, space_group, nop, ops);
  // The images of k under the group's rotations, each brought into [0, 1) componentwise.
  std::vector<std::array<Fraction, 3>> images;
  for (int32_t j = 0; j < nop; ++j) {
    sgl::RationalVector rk;
    krot(t.space, lattice, ops[static_cast<std::size_t>(j)][4], k, rk);
    std::array<Fraction, 3> image{};
    for (int i = 0; i < 3; ++i) {
      const int64_t d = rk[3];
      // The remainder in C++ truncates toward zero, so a negative one is lifted by the positive
      // denominator: -1/4 becomes 3/4.
      int64_t n = rk[static_cast<std::size_t>(i)] % d;
      if (n < 0) n += d;
      image[i] = make(n, d);
    }
    images.push_back(image);
  }
  for (int32_t fewer = 0; fewer < npar; ++fewer) {
    for (int32_t j = 1; j <= t.little.kvec_count(lattice); ++j) {
      if (j == kidx || t.little.kvec_parameter_count(j, lattice) != fewer) continue;
      if (t.little.little_irrep_count(j, space_group) == 0) continue;
      const KMatrix m = table_kmatrix(t.little, j, lattice);
      bool found = false;
      std::vector<Fraction> best;
      for (const auto& image : images) {
        // The form's constant part and its parameter columns meet the image of k somewhere in
        // the cells around it: in a component that no parameter moves, in one cell only.
        std::array<int64_t, 3> low{}, high{};
        bool possible = true;
        for (int i = 0; i < 3; ++i) {
          bool moved = false;
          // A component is moved when any of the first `fewer` parameter columns has a nonzero
          // numerator there.
          for (int32_t q = 0; q < fewer; ++q) moved = moved || kmatrix_column(m, q + 2)[static_cast<std::size_t>(i)] != 0;
          const Fraction offset = component(kmatrix_column(m, 1), i) - image[i];
          if (moved) {
            low[i] = -2, high[i] = 2;
          } else if (offset.d == 1) {
            low[i] = high[i] = offset.n;
          } else {
            possible = false;
          }
        }
        if (!possible) continue;
        for (int64_t g1 = low[0]; g1 <= high[0]; ++g1) {
          for (int64_t g2 = low[1]; g2 <= high[1]; ++g2) {
            for (int64_t g3 = low[2]; g3 <= high[2]; ++g3) {
              const int64_t g[3] = {g1, g2, g3};
              std::array<Fraction, 3> v{};
              // What the parameters must supply: the image moved by lattice vector g, less the
              // form's constant part.
              for (int i = 0; i < 3; ++i) v[i] = image[i] + make(g[i], 1) - component(kmatrix_column(m, 1), i);
              std::vector<Fraction> a;
              if (!solve_parameters(m, fewer, v, a)) continue;
              // The cheap preference test runs before the `is_k_special` call; a tie keeps the
              // earlier candidate.
              if (found && !preferred(a, best)) continue;
              if (is_k_special(t, space_group, j, k_at(m, a)) != 0) continue;
              best = a;
              found = true;
            }
          }
        }
      }
      if (!found) continue;
      equivalent.kidx = j;
      equivalent.values.clear();
      // Each value is stored as (n,d) with d positive, as `make` leaves it.
      for (const Fraction& f : best) equivalent.values.emplace_back(f.n, f.d);
      return true;
    }
  }
  return false;
}

void get_star(const Tables& t, int32_t space_group, int32_t kidx, Star& star) {
  const sgl::CommonSpace& cs = t.space;
  const int32_t lattice = cs.sg_bravais(space_group);
  int32_t nop = 0;
  std::array<sgl::SpaceOp, kMaxOps> ops;
  sgl::generate_space_group(cs, space_group, nop, ops);
  std::array<int32_t, sgl::kPointOpCount + 1> position{};
  // Maps each point-operation number to the 1-based index of its operator; 0 marks a number not in
  // the group.
  for (int32_t j = 1; j <= nop; ++j) position[ops[j - 1][4]] = j;
  auto position_of = [&](int32_t p) {
    if (p < 1 || p > sgl::kPointOpCount || position[p] == 0) sgl::bomb();
    return position[p];
  };

  const KMatrix arm1 = table_kmatrix(t.little, kidx, lattice);
  star.nlittle = t.little.little_cogroup_order(kidx, space_group);
  // A co-group order of 0 would divide by zero below.
  if (star.nlittle < 1 || star.nlittle > kMaxOps) sgl::bomb();
  for (int32_t i = 1; i <= star.nlittle; ++i) {
    // Takes the full operator, translation included, from the generated group for each co-group
    // point operation.
    star.little[i - 1] = ops[position_of(t.little.little_cogroup_ops(i, kidx, space_group)) - 1];
  }
  star.narm = nop / star.nlittle;
  // The arm count is exact only when the co-group order divides the group order.
  if (star.narm * star.nlittle != nop) sgl::bomb();

  std::array<bool, kMaxOps + 1> marked{};
  int32_t n = 0;
  for (int32_t j = 1; j <= nop; ++j) {
    if (marked[j]) continue;
    ++n;
    const sgl::SpaceOp& g = ops[j - 1];
    star.cosets[n - 1] = g;
    for (int32_t c = 1; c <= 4; ++c) {
      sgl::RationalVector col;
      // All four columns, the constant part and the parameter coefficients, are rotated by the
      // coset representative's point operation.
      krot(cs, lattice, g[4], kmatrix_column(arm1, c), col);
      for (int r = 1; r <= 4; ++r) sgl::m4(star.arms[n - 1], r, c) = col[r - 1];
    }
    for (int32_t i = 1; i <= star.nlittle; ++i) {
      // Marks g·l for every co-group element l by point number. An operator already marked means
      // two cosets overlap.
      const int32_t q = position_of(product(cs, g[4], star.little[i - 1][4]));
      if (marked[q]) sgl::bomb();
      marked[q] = true;
    }
  }
  // A co-group that is not closed leaves fewer cosets than arms, and arms without a coset.
  if (n != star.narm) sgl::bomb();
}

}  // namespace vibrex
