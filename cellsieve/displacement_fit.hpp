// The displacement fit of the operation search and of the group fits: the smallest atomic
// displacements d (and free corrections c of the generators' translations) that make a structure
// exactly symmetric under G generators.
//
// For every reduced atom a, generator g and component k one equation
//   c_g,k + sum_i R_g(k, i) d_a,i - d_b,k = -r_k,
// b the atom that g carries a onto (in the same orbit as a) and r the residual of the unfitted
// structure. Variables: c_1..c_G (3 each, first), then the displacements by place: the members
// of orbits 2, 3, ... take places 1, 2, ... in orbit and member order, the first orbit the last
// places. The solution minimises the sum of squared displacements.
//
// fit_displacements reduces the system one orbit at a time: the first orbit on its own, then
// each later orbit in a block holding the translation rows, its own equations and the rows of the
// first orbit alone, so that no step holds more than the rank so far plus one block. The blocks
// are reduced in tables of their own width; the reduced rows are kept by their nonzero
// coefficients (SparseEquations) and the minimum-norm fit runs over those, so the memory follows
// the atoms, not their square. Every value has the bits that the same steps give in the equation
// table of the program's tables (the tests keep that literal version as their reference), and
// assembling the whole system at once gives the same solution up to rounding.
#pragma once

#include <cstdint>
#include <vector>

#include "cellsieve/real_helpers.hpp"
#include "cellsieve/tables.hpp"

namespace cellsieve {

struct DisplacementProblem {
  int32_t ngen = 1;
  int32_t nred = 0;
  std::vector<Mat3> rot;                     // [g]: rotation of generator g (0-based g)
  std::vector<std::vector<int32_t>> image;   // [g][a]: image of atom a (1-based a, entry 0 unused)
  std::vector<std::vector<Vec3>> resid;      // [g][a]: residual r of the equation of a and g
  std::vector<std::vector<int32_t>> orbits;  // the orbits, members in order; orbits[0] is the first
};

struct DisplacementSolution {
  std::vector<Vec3> corr;    // [g]: translation correction of generator g
  std::vector<Vec3> disp;    // [a]: displacement of atom a (1-based, entry 0 unused)
  std::vector<int32_t> place;  // [a]: place of atom a in the variables
};

// False when the equations contradict each other or the solution cannot be read back. The
// equations live in t.fit_eqs and t.fit_block.
bool fit_displacements(Tables& t, const DisplacementProblem& p, DisplacementSolution& s);

// The building blocks of the fit. The places of the atoms among the variables (later orbits from
// place 1 on, the first orbit last).
void assign_places(const DisplacementProblem& p, DisplacementSolution& s);

// Writes into eq[0..ncol - 1] (one equation, the right-hand side last) the equation of atom a
// under generator g, component k: the column of translation correction j is j, that of the
// displacement of atom m, component i, is col(m) + i (columns from 1).
template <typename Column>
void write_equation(double* eq, const DisplacementProblem& p, int32_t ncol, int32_t a, int32_t g, int k,
                    Column col) {
  auto e = [&](int32_t m) -> double& { return eq[m - 1]; };
  for (int32_t m = 1; m <= ncol; ++m) e(m) = 0.0;
  const int32_t b = p.image[g][a];
  e(3 * g + k) = 1.0;
  e(col(b) + k) = -1.0;
  for (int i = 1; i <= 3; ++i) e(col(a) + i) += at(p.rot[g], k, i);
  e(ncol) = -p.resid[g][a][k - 1];
}

// The corrections and displacements from the solution x_1..x_nvar of the fit (x[0] unused).
void read_solution(const DisplacementProblem& p, const std::vector<double>& x, DisplacementSolution& s);

}  // namespace cellsieve
