// Real equations kept by their nonzero coefficients, and the minimum-norm fit over them with the
// very arithmetic of the equation tables (real_equations.hpp): solve, rm_zero and
// minimize_variables as they would run on a table of (nvar + 1) rows holding the same equations,
// each entry of the result with the same bits, in memory that follows the coefficients that are
// not zero instead of the equations times the variables.
//
// Why the bits agree. The elimination of the tables forms every entry from the entries of its own
// column: a pivot divides its equation, and an update subtracts a product of the pivot equation's
// entry in the same column with a factor. Pivots and factors pass the zero test, so neither is a
// zero; a zero entry only ever meets them as the left operand of a division or a product, or as
// the minuend of x - y f. In IEEE arithmetic x - y f for a y f that is not a zero is -(y f)
// whatever the sign of a zero x, a zero divided or multiplied stays a zero, and x minus a zero is
// x for an x that is not a zero; the zero test cannot tell +0 from -0. So the entries that are not
// zeros, the choice of every pivot and factor, and the right-hand sides (which this class keeps
// whole, zeros with their signs) do not depend on the signs of the zero coefficients, and these
// are all that a fit reads. A coefficient that is a zero is simply left out here, and every other
// entry goes through the same operations in the same order as in the table. The one operation
// that reads a zero coefficient is an update with an infinite factor (a zero times infinity is
// NaN): that equation is then updated over every column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cellsieve {

class SparseEquations {
 public:
  struct Entry {
    int32_t col;
    double value;
  };

  // A system of nvar variables and no equations.
  explicit SparseEquations(int32_t nvar = 0) : nvar_(nvar) {}
  // The same, anew, keeping the storage of the equations held so far for the next ones.
  void reset(int32_t nvar) {
    nvar_ = nvar;
    count_ = 0;
  }

  int32_t count() const { return count_; }

  // Appends an equation: its coefficients in increasing column order (zeros may be given; they are
  // left out) and its right-hand side.
  void append(const std::vector<Entry>& coefficients, double rhs);
  // Keeps equations 1..n.
  void truncate(int32_t n);

  // The coefficients of equation e (1-based) that are not zeros, in increasing column order, and
  // its right-hand side.
  const std::vector<Entry>& coefficients(int32_t e) const { return rows_[static_cast<std::size_t>(e - 1)]; }
  double rhs(int32_t e) const { return rhs_[static_cast<std::size_t>(e - 1)]; }

  // solve_eqs over equations 1..count and columns 1..nvar + 1 (the right-hand side last).
  void solve();
  // rm_zero_eqs: drops the trailing equations with no entry that passes the zero test.
  void drop_empty();
  // minimize_variables with the range lo..nvar: false when the equations contradict each other.
  bool minimize(int32_t lo);
  // The solution as fit_min_norm reads it from the table: x_1..x_nvar into x (x[0] unused); false
  // when a variable is not the pivot of its own equation.
  bool solution(std::vector<double>& x) const;

 private:
  // The coefficient of column col in the stored row phys (0 when it is left out).
  double coefficient(int32_t phys, int32_t col) const;
  // The first column of the row phys whose coefficient passes the zero test, 0 when none.
  int32_t leading(int32_t phys) const;
  void index_columns();
  // Lists the row phys under column col.
  void list(int32_t col, int32_t phys);
  void update(int32_t k, int32_t i, int32_t p, double f);

  // Rows 0..count_ - 1 hold the equations in their order, except within solve, which swaps
  // equations through a list of rows and puts the rows back in order at its end; rows beyond
  // count_ keep their storage for the next equations.
  int32_t nvar_;
  int32_t count_ = 0;
  std::vector<std::vector<Entry>> rows_;
  std::vector<double> rhs_;
  // For each column, a linked list of the rows that may hold a coefficient there: the first node
  // of column c is head_[c], a node's row and the next node are node_row_ and node_next_ (-1 ends).
  std::vector<int32_t> head_, node_row_, node_next_;
  std::vector<uint32_t> seen_;  // stamps against repeats in a column's list
  uint32_t stamp_ = 0;
  std::vector<Entry> scratch_;
  std::vector<std::vector<Entry>> in_order_;
};

}  // namespace cellsieve
