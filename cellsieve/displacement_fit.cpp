// The displacement fit, orbit by orbit.
#include "cellsieve/displacement_fit.hpp"

#include <algorithm>

#include "cellsieve/real_equations.hpp"
#include "cellsieve/sparse_equations.hpp"

namespace cellsieve {

// Places of the atoms: later orbits from place 1 on, the first orbit last.
void assign_places(const DisplacementProblem& p, DisplacementSolution& s) {
  s.place.assign(static_cast<std::size_t>(p.nred) + 1, 0);
  int32_t next = 1;
  for (std::size_t o = 1; o < p.orbits.size(); ++o)
    for (int32_t a : p.orbits[o]) s.place[a] = next++;
  for (int32_t a : p.orbits[0]) s.place[a] = next++;
}

void read_solution(const DisplacementProblem& p, const std::vector<double>& x, DisplacementSolution& s) {
  const int32_t ntr = 3 * p.ngen;
  s.corr.assign(static_cast<std::size_t>(p.ngen), Vec3{});
  s.disp.assign(static_cast<std::size_t>(p.nred) + 1, Vec3{});
  for (int32_t g = 0; g < p.ngen; ++g)
    for (int k = 0; k < 3; ++k) s.corr[g][k] = x[3 * g + k + 1];
  for (int32_t a = 1; a <= p.nred; ++a)
    for (int k = 0; k < 3; ++k) s.disp[a][k] = x[ntr + 3 * (s.place[a] - 1) + k + 1];
}

namespace {

// A block of equations reduced on its own: neq equations of ncol entries (the right-hand side
// last), one after the other, in the storage a. Every equation is written whole before the
// reduction: by write_equation, or cleared first.
struct Block {
  explicit Block(std::vector<double>& storage) : a(storage) {}
  int32_t ncol = 0;
  int32_t neq = 0;
  std::vector<double>& a;

  void start(int32_t rows, int32_t cols) {
    ncol = cols;
    neq = rows;
    a.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  }
  double* equation(int32_t e) { return &a[static_cast<std::size_t>(e - 1) * static_cast<std::size_t>(ncol)]; }
  double& operator()(int32_t m, int32_t e) { return equation(e)[m - 1]; }
  void clear(int32_t e) { std::fill_n(equation(e), ncol, 0.0); }
  void reduce() {
    solve_eqs(a, neq, ncol, ncol);
    rm_zero_eqs(a, neq, ncol, ncol);
  }
};

}  // namespace

bool fit_displacements(Tables& t, const DisplacementProblem& p, DisplacementSolution& s) {
  assign_places(p, s);
  const int32_t ntr = 3 * p.ngen;
  const int32_t nvar = 3 * (p.nred + p.ngen);
  const std::vector<int32_t>& first = p.orbits[0];
  const int32_t s1 = static_cast<int32_t>(first.size());
  const int32_t first_col = nvar - 3 * s1;  // the first orbit's displacements: first_col + 1..nvar

  // Position of each atom within its orbit.
  std::vector<int32_t> pos(static_cast<std::size_t>(p.nred) + 1, 0);
  for (const auto& orbit : p.orbits)
    for (std::size_t q = 0; q < orbit.size(); ++q) pos[orbit[q]] = static_cast<int32_t>(q);

  SparseEquations& eqs = t.fit_eqs;
  eqs.reset(nvar);
  std::vector<SparseEquations::Entry> row;
  Block block(t.fit_block);

  // The first orbit alone: [c] [its displacements] [right-hand side]; its reduced rows keep their
  // translation columns, and their displacements go to the last columns.
  {
    const int32_t ncol = ntr + 3 * s1 + 1;
    block.start(3 * p.ngen * s1, ncol);
    auto col = [&](int32_t m) { return ntr + 3 * pos[m]; };
    int32_t e = 0;
    for (int32_t a : first)
      for (int32_t g = 0; g < p.ngen; ++g)
        for (int k = 1; k <= 3; ++k) write_equation(block.equation(++e), p, ncol, a, g, k, col);
    block.reduce();
    for (int32_t r = 1; r <= block.neq; ++r) {
      row.clear();
      for (int32_t m = 1; m < ncol; ++m) row.push_back({m <= ntr ? m : first_col + (m - ntr), block(m, r)});
      eqs.append(row, block(ncol, r));
    }
  }
  int32_t boundary = ntr;
  int32_t c0 = ntr;

  // Every later orbit in a block: [c] [its displacements] [first orbit] [right-hand side].
  for (std::size_t o = 1; o < p.orbits.size(); ++o) {
    const std::vector<int32_t>& orbit = p.orbits[o];
    const int32_t sz = static_cast<int32_t>(orbit.size());
    const int32_t own = ntr + 3 * sz;  // block columns of the first orbit: own + 1..own + 3 s1
    const int32_t ncol = own + 3 * s1 + 1;
    const int32_t last = eqs.count();
    block.start(ntr + 3 * p.ngen * sz + (last - boundary), ncol);
    // The first-orbit part and right-hand side of stored equation r, into block equation e.
    auto copy_first_orbit = [&](int32_t r, int32_t e) {
      for (const SparseEquations::Entry& en : eqs.coefficients(r))
        if (en.col > first_col) block(own + en.col - first_col, e) = en.value;
      block(ncol, e) = eqs.rhs(r);
    };
    int32_t e = 0;
    for (int32_t j = 1; j <= ntr; ++j) {
      block.clear(++e);
      block(j, e) = 1.0;
      copy_first_orbit(j, e);
    }
    auto col = [&](int32_t m) { return ntr + 3 * pos[m]; };
    for (int32_t a : orbit)
      for (int32_t g = 0; g < p.ngen; ++g)
        for (int k = 1; k <= 3; ++k) write_equation(block.equation(++e), p, ncol, a, g, k, col);
    for (int32_t r = boundary + 1; r <= last; ++r) {
      block.clear(++e);
      copy_first_orbit(r, e);
    }
    block.reduce();

    // The rows after the translation rows replace the stored rows from the boundary on.
    eqs.truncate(boundary);
    int32_t new_boundary = boundary;
    for (int32_t r = ntr + 1; r <= block.neq; ++r) {
      row.clear();
      bool involves = false;
      for (int32_t m = 1; m <= 3 * sz; ++m) {
        row.push_back({c0 + m, block(ntr + m, r)});
        if (ncmpd(block(ntr + m, r)) != 0) involves = true;
      }
      for (int32_t m = 1; m <= 3 * s1; ++m) row.push_back({first_col + m, block(own + m, r)});
      eqs.append(row, block(ncol, r));
      if (involves) new_boundary = eqs.count();
    }
    boundary = new_boundary;
    c0 += 3 * sz;
  }

  std::vector<double> x;
  if (!eqs.minimize(ntr + 1) || !eqs.solution(x)) return false;
  read_solution(p, x, s);
  return true;
}

}  // namespace cellsieve
