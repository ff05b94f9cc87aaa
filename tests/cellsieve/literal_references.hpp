// Literal algorithms of the search, kept as the references of the faster versions in the program:
// the nearest atom by a scan of every atom of the type, the composition table of the translations
// by comparing every composition with every translation, the closed sets of an element table
// (the sublattices of the translations, the candidate groups of the elements) by sweeps over all
// pairs of members, a duplicate test over all earlier sets and an insertion sort, and the
// point-operation search that matches every atom with every atom of its type for every candidate
// translation and fits every candidate whose images are a permutation; and the elimination of the
// equation tables entry by entry and the displacement fit in the run's equation table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "cellsieve/displacement_fit.hpp"
#include "cellsieve/real_equations.hpp"
#include "cellsieve/run.hpp"
#include "cellsieve/search.hpp"

namespace cellsieve::testing {

// The atom of type `type` nearest to u, the lowest index among equal distances, and its lattice
// part: every atom of the type measured in increasing order, a later one taken only when strictly
// nearer.
inline int32_t literal_nearest(const Mat3& basis, const Mat3& basis_inv, const Grid<double>& cart,
                               const Grid<int32_t>& types, int32_t n, const Vec3& u, int32_t type, Vec3& lattice_part) {
  int32_t best = 0;
  double best_d = 0.0;
  for (int32_t m = 1; m <= n; ++m) {
    if (types(m) != type) continue;
    Vec3 v{};
    vector_sub(u, column(cart, m), v);
    Vec3 d{};
    near_origin(basis_inv, basis, v, d);
    const double dist = length(d);
    if (best == 0 || dist < best_d) {
      best = m;
      best_d = dist;
      vector_sub(v, d, lattice_part);
    }
  }
  return best;
}

// The images of atoms 1..n (positions sp[1..n], types `types`) under the operation r with the
// translation t: for each atom the nearest atom of its type, measured by near_origin of the basis
// ps (ps_inv its inverse), every atom of the type tried in increasing order and a later one taken
// only when strictly nearer. image[i] for i = 1..n (image[0] unused).
inline std::vector<int32_t> literal_operation_images(const Mat3& ps, const Mat3& ps_inv, const std::vector<Vec3>& sp,
                                                     const Grid<int32_t>& types, int32_t n, const Mat3& r,
                                                     const Vec3& t) {
  std::vector<int32_t> image(static_cast<std::size_t>(n) + 1, 0);
  for (int32_t i = 1; i <= n; ++i) {
    Vec3 y{};
    vector_mlt(r, sp[i], y);
    vector_add(y, t, y);
    int32_t best = 0;
    double best_d = 0.0;
    for (int32_t m = 1; m <= n; ++m) {
      if (types(m) != types(i)) continue;
      Vec3 v{};
      vector_sub(y, sp[m], v);
      Vec3 d{};
      near_origin(ps_inv, ps, v, d);
      const double dist = length(d);
      if (best == 0 || dist < best_d) {
        best = m;
        best_d = dist;
      }
    }
    image[i] = best;
  }
  return image;
}

// The elimination as first written, every entry of every other row updated: the reference of
// solve_eqs, which skips the updates that cannot change an entry.
inline void literal_solve_eqs(std::span<double> a, int32_t neq, int32_t ncol, int32_t lda) {
  auto e = [&](int32_t m, int32_t k) -> double& { return a[static_cast<std::size_t>(k - 1) * lda + (m - 1)]; };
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
    for (int32_t k = 1; k <= neq; ++k) {
      if (k == i || ncmpd(e(p, k)) == 0) continue;
      const double factor = e(p, k);
      for (int32_t m = 1; m <= ncol; ++m)
        if (m != p) e(m, k) -= e(m, i) * factor;
      e(p, k) = 0.0;
    }
  }
}

// The minimum-norm solution of the neq reduced displacement equations in the run's equation
// table, read back into the corrections and displacements; false when there is none.
inline bool literal_read_back(Tables& t, const DisplacementProblem& p, int32_t neq, DisplacementSolution& s) {
  const int32_t nvar = 3 * (p.nred + p.ngen);
  std::vector<double> x;
  if (!fit_min_norm(t, neq, nvar, 3 * p.ngen + 1, nvar, x)) return false;
  read_solution(p, x, s);
  return true;
}

// The orbit-by-orbit displacement fit as its steps are written, in the run's equation table: every
// block built and reduced in the table after the stored equations, every stored equation a whole
// column of nvar + 1 entries, and the minimum-norm fit over the table (fit_min_norm). The program's
// fit must give the same bits.
inline bool literal_fit_displacements(Tables& t, const DisplacementProblem& p, DisplacementSolution& s) {
  assign_places(p, s);
  const int32_t ntr = 3 * p.ngen;
  const int32_t nvar = 3 * (p.nred + p.ngen);
  t.start_system(nvar);
  const std::vector<int32_t>& first = p.orbits[0];
  const int32_t s1 = static_cast<int32_t>(first.size());
  const int32_t first_col = nvar - 3 * s1;  // the first orbit's displacements: first_col + 1..nvar

  // Position of each atom within its orbit.
  std::vector<int32_t> pos(static_cast<std::size_t>(p.nred) + 1, 0);
  for (const auto& orbit : p.orbits)
    for (std::size_t q = 0; q < orbit.size(); ++q) pos[orbit[q]] = static_cast<int32_t>(q);

  // The first orbit alone: [c] [its displacements] [right-hand side].
  int32_t neq = 0;
  {
    const int32_t ncol = ntr + 3 * s1 + 1;
    auto col = [&](int32_t m) { return ntr + 3 * pos[m]; };
    for (int32_t a : first)
      for (int32_t g = 0; g < p.ngen; ++g)
        for (int k = 1; k <= 3; ++k) {
          t.before_equation(neq + 1);
          ++neq;
          write_equation(&t.eqs(1, neq), p, ncol, a, g, k, col);
        }
    solve_eqs(t.eqs.from_column(1), neq, ncol, t.max_vars);
    rm_zero_eqs(t.eqs.from_column(1), neq, ncol, t.max_vars);
    for (int32_t e = 1; e <= neq; ++e) {
      for (int32_t m = ncol; m > ntr; --m) t.eqs(first_col + (m - ntr), e) = t.eqs(m, e);
      for (int32_t m = ntr + 1; m <= first_col; ++m) t.eqs(m, e) = 0.0;
    }
  }
  int32_t boundary = ntr;
  int32_t last = neq;
  int32_t c0 = ntr;

  // Every later orbit in a block: [c] [its displacements] [first orbit] [right-hand side].
  for (std::size_t o = 1; o < p.orbits.size(); ++o) {
    const std::vector<int32_t>& orbit = p.orbits[o];
    const int32_t sz = static_cast<int32_t>(orbit.size());
    const int32_t own = ntr + 3 * sz;  // block columns of the first orbit: own + 1..own + 3 s1
    const int32_t width = own + 3 * s1;
    const int32_t ncol = width + 1;
    int32_t e = last;
    const int32_t start = last + 1;
    auto copy_first_orbit = [&](int32_t from, int32_t to) {
      for (int32_t m = 1; m <= 3 * s1; ++m) t.eqs(own + m, to) = t.eqs(first_col + m, from);
      t.eqs(ncol, to) = t.eqs(nvar + 1, from);
    };
    for (int32_t j = 1; j <= ntr; ++j) {
      t.before_equation(e + 1);
      ++e;
      for (int32_t m = 1; m <= ncol; ++m) t.eqs(m, e) = 0.0;
      t.eqs(j, e) = 1.0;
      copy_first_orbit(j, e);
    }
    auto col = [&](int32_t m) { return ntr + 3 * pos[m]; };
    for (int32_t a : orbit)
      for (int32_t g = 0; g < p.ngen; ++g)
        for (int k = 1; k <= 3; ++k) {
          t.before_equation(e + 1);
          ++e;
          write_equation(&t.eqs(1, e), p, ncol, a, g, k, col);
        }
    for (int32_t r = boundary + 1; r <= last; ++r) {
      t.before_equation(e + 1);
      ++e;
      for (int32_t m = 1; m <= own; ++m) t.eqs(m, e) = 0.0;
      copy_first_orbit(r, e);
    }
    int32_t nblock = e - last;
    auto block = t.eqs.from_column(start);
    solve_eqs(block, nblock, ncol, t.max_vars);
    rm_zero_eqs(block, nblock, ncol, t.max_vars);

    // The rows after the translation rows replace the stored rows from the boundary on.
    int32_t row = boundary;
    int32_t new_boundary = boundary;
    std::vector<double> local(static_cast<std::size_t>(ncol) + 1);
    for (int32_t r = ntr + 1; r <= nblock; ++r) {
      const int32_t src = start + r - 1;
      for (int32_t m = 1; m <= ncol; ++m) local[m] = t.eqs(m, src);
      ++row;
      for (int32_t m = 1; m <= nvar + 1; ++m) t.eqs(m, row) = 0.0;
      bool involves = false;
      for (int32_t m = 1; m <= 3 * sz; ++m) {
        t.eqs(c0 + m, row) = local[ntr + m];
        if (ncmpd(local[ntr + m]) != 0) involves = true;
      }
      for (int32_t m = 1; m <= 3 * s1; ++m) t.eqs(first_col + m, row) = local[own + m];
      t.eqs(nvar + 1, row) = local[ncol];
      if (involves) new_boundary = row;
    }
    boundary = new_boundary;
    last = row;
    c0 += 3 * sz;
  }
  return literal_read_back(t, p, last, s);
}

// What the point-operation search keeps: the accepted operations in order, with the fitted
// translation, the atom permutation and the rms position of each.
struct LiteralOperations {
  std::vector<int32_t> ops;
  std::vector<Vec3> translation;
  std::vector<std::vector<int32_t>> permutation;  // [o][a], a = 1..nred
  std::vector<double> rms;
};

// The point-operation search of the run's current sublattice, literally (nothing printed, nothing
// of the run's results written; the fits use the run's equation table): for each operation the
// strain fit, then every candidate translation in order, each atom matched by
// literal_operation_images, a permutation with cycle lengths dividing the order fitted, and a later
// candidate kept only when its rms is smaller by more than the zero tolerance, until the kept one
// is below the zero tolerance; the operation accepted when the kept rms is below dmax.
inline LiteralOperations literal_point_operations(Run& run) {
  const Search& x = run.search;
  const Structure& s = run.s;
  AtomArrays& w = run.atoms;
  Tables& t = run.tables;
  const int32_t nred = x.nred;
  LiteralOperations out;
  std::vector<Vec3> sp(static_cast<std::size_t>(nred) + 1);
  Grid<double> fitted(3, s.natoms);
  std::vector<int32_t> visited(static_cast<std::size_t>(nred) + 1);
  // A later translation must beat the kept one by 1e-8 of the longest primitive vector.
  const double margin = std::max(run.zero_tol, 1e-8 * longest_column(x.prim_basis));
  for (int32_t k = 1; k <= kOpCount; ++k) {
    const Mat3& r = run.ops.op_rot(k);
    const Mat3 m = integer_matrix(x.prim_basis, x.prim_basis_inv, r);
    StrainSystem strain;
    add_strain_rotation(strain, x.prim_basis, x.prim_basis_inv, r, m);
    Mat3 d{};
    settle_strain(t, strain, x.prim_basis, x.prim_basis_inv, x.prim_length, d);
    if (!(rms_strain_of(x.prim_basis_inv, d) <= s.smax)) continue;
    Mat3 ps{};
    for (int i = 0; i < 9; ++i) ps[i] = x.prim_basis[i] + d[i];
    for (int32_t a = 1; a <= nred; ++a) {
      Vec3 v{};
      vector_mlt(x.prim_basis_inv, column(w.atom_cart, a), v);
      vector_mlt(ps, v, sp[a]);
    }
    Mat3 ps_inv{};
    int32_t err = 0;
    matrix_inverse(ps, ps_inv, err);
    if (err != 0 || nred == 0) continue;
    auto near = [&](const Vec3& v) {
      Vec3 o{};
      near_origin(ps_inv, ps, v, o);
      return o;
    };
    Vec3 q{};
    vector_mlt(r, sp[w.atom_orbit(x.rarest_first)], q);
    double best_rms = std::numeric_limits<double>::infinity();
    Vec3 best_tr{};
    std::vector<int32_t> best_image;
    for (int32_t cand = 1; cand <= nred && !(best_rms < margin); ++cand) {
      if (s.atom_type(cand) != x.rarest_type) continue;
      Vec3 tr{};
      vector_sub(sp[cand], q, tr);
      tr = near(tr);
      const std::vector<int32_t> image = literal_operation_images(ps, ps_inv, sp, s.atom_type, nred, r, tr);
      std::fill(visited.begin(), visited.end(), 0);
      bool ok = true;
      DisplacementProblem prob;
      prob.nred = nred;
      prob.rot = {r};
      prob.image.assign(1, image);
      prob.resid.assign(1, std::vector<Vec3>(static_cast<std::size_t>(nred) + 1));
      for (int32_t s0 = 1; s0 <= nred && ok; ++s0) {
        if (visited[s0] != 0) continue;
        std::vector<int32_t> cycle;
        int32_t a = s0;
        do {
          if (visited[a] != 0) ok = false;
          visited[a] = 1;
          cycle.push_back(a);
          a = image[a];
        } while (ok && a != s0);
        if (ok && run.ops.op_order(k) % static_cast<int32_t>(cycle.size()) != 0) ok = false;
        prob.orbits.push_back(std::move(cycle));
      }
      if (!ok) continue;
      for (int32_t a = 1; a <= nred; ++a) {
        Vec3 v{};
        vector_mlt(r, sp[a], v);
        vector_add(v, tr, v);
        vector_sub(v, sp[image[a]], v);
        prob.resid[0][a] = near(v);
      }
      DisplacementSolution fit;
      if (!literal_fit_displacements(t, prob, fit)) continue;
      for (int c = 0; c < 3; ++c) tr[c] += fit.corr[0][c];
      for (int32_t a = 1; a <= nred; ++a)
        set_column(fitted, a, {sp[a][0] + fit.disp[a][0], sp[a][1] + fit.disp[a][1], sp[a][2] + fit.disp[a][2]});
      const double rms = run.rms_position(ps, ps_inv, fitted);
      if (!(rms < best_rms - margin)) continue;
      best_rms = rms;
      best_tr = tr;
      best_image = image;
    }
    if (!(best_rms < s.dmax)) continue;
    out.ops.push_back(k);
    out.translation.push_back(best_tr);
    out.permutation.push_back(best_image);
    out.rms.push_back(best_rms);
  }
  return out;
}

// The composition table of the run's translations (fract_image, ntrans): for each i and j the
// smallest k whose permutation is i followed by j, 0 when there is none; by rows i, then j.
inline std::vector<int32_t> literal_compositions(const Run& run) {
  const Tables& t = run.tables;
  const int32_t nt = run.search.ntrans, n = run.s.natoms;
  std::vector<int32_t> table;
  for (int32_t i = 1; i <= nt; ++i)
    for (int32_t j = 1; j <= nt; ++j) {
      int32_t found = 0;
      for (int32_t k = 1; k <= nt && found == 0; ++k) {
        bool same = true;
        for (int32_t a = 1; a <= n && same; ++a) same = t.fract_image(a, k) == t.fract_image(t.fract_image(a, i), j);
        if (same) found = k;
      }
      table.push_back(found);
    }
  return table;
}

// The closed sets of elements 1..n under product(a, b) (0: no product) as the literal
// enumeration and sort give them, starting from {1}: member sets (as membership flags 1..n) in
// final order.
template <typename Product>
std::vector<std::vector<bool>> literal_closed_sets(int32_t n, Product&& product) {
  std::vector<std::vector<bool>> sets(1, std::vector<bool>(static_cast<std::size_t>(n) + 1, false));
  sets[0][1] = true;
  std::vector<int32_t> done(static_cast<std::size_t>(n) + 1, 0);
  bool added = true;
  while (added) {
    added = false;
    for (int32_t e = 2; e <= n; ++e) {
      const int32_t old = done[e];
      const int32_t top = static_cast<int32_t>(sets.size());
      done[e] = top;
      for (int32_t s = old + 1; s <= top; ++s) {
        if (sets[s - 1][e]) continue;
        std::vector<bool> g = sets[s - 1];
        g[e] = true;
        // Sweeps over the members a and the members b >= a, in increasing order, membership as it
        // is at that moment (an ordered set visits members added behind the position).
        std::set<int32_t> members;
        for (int32_t m = 1; m <= n; ++m)
          if (g[m]) members.insert(m);
        bool abandoned = false, grew = true;
        while (grew && !abandoned) {
          grew = false;
          for (auto a = members.begin(); a != members.end() && !abandoned; ++a)
            for (auto b = members.find(*a); b != members.end() && !abandoned; ++b) {
              const int32_t c = product(*a, *b);
              if (c == 0) {
                abandoned = true;
              } else if (!g[c]) {
                g[c] = grew = true;
                members.insert(c);
              }
            }
        }
        if (abandoned) continue;
        bool duplicate = false;
        for (const auto& h : sets) duplicate = duplicate || h == g;
        if (duplicate) continue;
        sets.push_back(g);
        added = true;
      }
    }
  }
  auto order = [](const std::vector<bool>& g) { return std::count(g.begin(), g.end(), true); };
  for (std::size_t m = 1; m < sets.size(); ++m) {
    std::size_t q = 0;
    while (q < m && order(sets[q]) >= order(sets[m])) ++q;
    auto moving = sets[m];
    for (std::size_t j = m; j > q; --j) sets[j] = sets[j - 1];
    sets[q] = moving;
  }
  return sets;
}

// The sublattices of the run's composition table (fract_sum, ntrans), literally.
inline std::vector<std::vector<bool>> literal_sublattices(const Run& run) {
  return literal_closed_sets(run.search.ntrans,
                             [&](int32_t a, int32_t b) { return run.tables.fract_sum(a, b); });
}

// Writes sets (as literal_sublattices gives them) into the run's sublattice tables, marks cleared,
// as the enumeration leaves them.
inline void install_sublattices(Run& run, const std::vector<std::vector<bool>>& sets) {
  Tables& t = run.tables;
  while (t.max_sublattices < static_cast<int32_t>(sets.size()) + 1) t.allocate_sublattice();
  run.search.nsublattices = static_cast<int32_t>(sets.size());
  for (int32_t s = 1; s <= run.search.nsublattices; ++s) {
    int32_t points = 0;
    for (int32_t a = 1; a <= run.search.ntrans; ++a) {
      t.sublattice_member(a, s) = sets[s - 1][a];
      points += sets[s - 1][a] ? 1 : 0;
    }
    t.sublattice_points(s) = points;
    t.sublattice_mark(s) = false;
  }
}

}  // namespace cellsieve::testing
