// Real equations kept by their nonzero coefficients.
#include "cellsieve/sparse_equations.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cellsieve/real_helpers.hpp"

namespace cellsieve {

void SparseEquations::append(const std::vector<Entry>& coefficients, double rhs) {
  const auto e = static_cast<std::size_t>(count_);
  if (e == rows_.size()) {
    rows_.emplace_back();
    rhs_.push_back(0.0);
  }
  std::vector<Entry>& row = rows_[e];
  row.clear();
  for (const Entry& en : coefficients)
    if (en.value != 0.0) row.push_back(en);
  rhs_[e] = rhs;
  ++count_;
}

void SparseEquations::truncate(int32_t n) { count_ = std::clamp(n, 0, count_); }

double SparseEquations::coefficient(int32_t phys, int32_t col) const {
  const std::vector<Entry>& row = rows_[static_cast<std::size_t>(phys)];
  const auto it = std::lower_bound(row.begin(), row.end(), col, [](const Entry& en, int32_t c) { return en.col < c; });
  return it != row.end() && it->col == col ? it->value : 0.0;
}

int32_t SparseEquations::leading(int32_t phys) const {
  for (const Entry& en : rows_[static_cast<std::size_t>(phys)])
    if (ncmpd(en.value) != 0) return en.col;
  return 0;
}

void SparseEquations::list(int32_t col, int32_t phys) {
  node_row_.push_back(phys);
  node_next_.push_back(head_[static_cast<std::size_t>(col)]);
  head_[static_cast<std::size_t>(col)] = static_cast<int32_t>(node_row_.size()) - 1;
}

void SparseEquations::index_columns() {
  head_.assign(static_cast<std::size_t>(nvar_) + 1, -1);
  node_row_.clear();
  node_next_.clear();
  for (int32_t phys = 0; phys < count_; ++phys)
    for (const Entry& en : rows_[static_cast<std::size_t>(phys)]) list(en.col, phys);
  seen_.assign(static_cast<std::size_t>(count_), 0);
  stamp_ = 0;
}

// Equation k less f times equation i (both physical), its entry in the pivot column p set to 0; a
// product that leaves a zero leaves the coefficient out. New coefficients in columns after p are
// listed under their columns.
void SparseEquations::update(int32_t k, int32_t i, int32_t p, double f) {
  const std::vector<Entry>& ri = rows_[static_cast<std::size_t>(i)];
  std::vector<Entry>& rk = rows_[static_cast<std::size_t>(k)];
  scratch_.clear();
  auto keep = [&](int32_t col, double v, bool fresh) {
    if (v == 0.0) return;  // a zero, whatever its sign
    scratch_.push_back({col, v});
    if (fresh && col > p) list(col, k);
  };
  auto a = rk.begin();
  auto b = ri.begin();
  if (!std::isfinite(f)) {
    // Every column: a zero of equation i times f is NaN.
    for (int32_t col = 1; col <= nvar_; ++col) {
      const bool in_k = a != rk.end() && a->col == col;
      const bool in_i = b != ri.end() && b->col == col;
      const double x = in_k ? a->value : 0.0;
      const double y = in_i ? b->value : 0.0;
      if (in_k) ++a;
      if (in_i) ++b;
      if (col != p) keep(col, x - y * f, !in_k);
    }
  } else {
    while (a != rk.end() || b != ri.end()) {
      if (b == ri.end() || (a != rk.end() && a->col < b->col)) {
        if (a->col != p) scratch_.push_back(*a);
        ++a;
      } else if (a == rk.end() || b->col < a->col) {
        if (b->col != p) keep(b->col, 0.0 - b->value * f, true);
        ++b;
      } else {
        if (a->col != p) keep(a->col, a->value - b->value * f, false);
        ++a;
        ++b;
      }
    }
  }
  rk.swap(scratch_);
  double& r = rhs_[static_cast<std::size_t>(k)];
  if (p == nvar_ + 1) r = 0.0;
  else r -= rhs_[static_cast<std::size_t>(i)] * f;
}

void SparseEquations::solve() {
  const int32_t neq = count();
  const int32_t ncol = nvar_ + 1;
  if (neq <= 0) return;
  index_columns();
  std::vector<int32_t> order(static_cast<std::size_t>(neq)), where(static_cast<std::size_t>(neq));
  for (int32_t e = 0; e < neq; ++e) {
    order[static_cast<std::size_t>(e)] = e;
    where[static_cast<std::size_t>(e)] = e + 1;
  }
  auto entry = [&](int32_t phys, int32_t col) {
    return col == ncol ? rhs_[static_cast<std::size_t>(phys)] : coefficient(phys, col);
  };
  int32_t shift = 0;
  for (int32_t i = 1; i <= neq; ++i) {
    int32_t p = 0;
    bool done = false;
    for (;;) {
      p = i + shift;
      if (p > ncol) {
        done = true;
        break;
      }
      if (ncmpd(entry(order[i - 1], p)) != 0) break;
      // The first equation after i whose entry in column p passes the zero test.
      int32_t found = 0;
      if (p == ncol) {
        for (int32_t k = i + 1; k <= neq && found == 0; ++k)
          if (ncmpd(rhs_[static_cast<std::size_t>(order[k - 1])]) != 0) found = k;
      } else {
        for (int32_t q = head_[static_cast<std::size_t>(p)]; q >= 0; q = node_next_[static_cast<std::size_t>(q)]) {
          const int32_t phys = node_row_[static_cast<std::size_t>(q)];
          const int32_t k = where[static_cast<std::size_t>(phys)];
          if (k > i && (found == 0 || k < found) && ncmpd(coefficient(phys, p)) != 0) found = k;
        }
      }
      if (found != 0) {
        std::swap(order[i - 1], order[found - 1]);
        where[static_cast<std::size_t>(order[i - 1])] = i;
        where[static_cast<std::size_t>(order[found - 1])] = found;
        break;
      }
      ++shift;
    }
    if (done) break;
    const int32_t pi = order[i - 1];
    const double pivot = entry(pi, p);
    std::vector<Entry>& row = rows_[static_cast<std::size_t>(pi)];
    for (Entry& en : row)
      if (en.col >= p) en.value /= pivot;
    std::erase_if(row, [](const Entry& en) { return en.value == 0.0; });
    rhs_[static_cast<std::size_t>(pi)] /= pivot;
    if (p == ncol) {
      for (int32_t k = 1; k <= neq; ++k) {
        const int32_t phys = order[k - 1];
        const double f = rhs_[static_cast<std::size_t>(phys)];
        if (k != i && ncmpd(f) != 0) update(phys, pi, p, f);
      }
    } else {
      if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
      }
      // (update lists new nodes, under later columns only, as it goes.)
      for (int32_t q = head_[static_cast<std::size_t>(p)]; q >= 0; q = node_next_[static_cast<std::size_t>(q)]) {
        const int32_t phys = node_row_[static_cast<std::size_t>(q)];
        if (phys == pi || seen_[static_cast<std::size_t>(phys)] == stamp_) continue;
        seen_[static_cast<std::size_t>(phys)] = stamp_;
        const double f = coefficient(phys, p);
        if (ncmpd(f) != 0) update(phys, pi, p, f);
      }
    }
  }
  // Back to storage in equation order.
  in_order_.resize(static_cast<std::size_t>(neq));
  std::vector<double> rhs(static_cast<std::size_t>(neq));
  for (int32_t e = 0; e < neq; ++e) {
    in_order_[static_cast<std::size_t>(e)].swap(rows_[static_cast<std::size_t>(order[e])]);
    rhs[static_cast<std::size_t>(e)] = rhs_[static_cast<std::size_t>(order[e])];
  }
  for (int32_t e = 0; e < neq; ++e) {
    rows_[static_cast<std::size_t>(e)].swap(in_order_[static_cast<std::size_t>(e)]);
    rhs_[static_cast<std::size_t>(e)] = rhs[static_cast<std::size_t>(e)];
  }
}

void SparseEquations::drop_empty() {
  int32_t n = count();
  for (; n >= 1; --n)
    if (leading(n - 1) != 0 || ncmpd(rhs_[static_cast<std::size_t>(n - 1)]) != 0) break;
  truncate(n);
}

bool SparseEquations::minimize(int32_t lo) {
  solve();
  drop_empty();
  const int32_t neq = count();
  std::vector<int32_t> pivots(static_cast<std::size_t>(neq) + 1, 0);
  std::vector<char> used(static_cast<std::size_t>(std::max(nvar_, 0)) + 1, 0);
  int32_t first = 0;
  int32_t last = 0;
  for (int32_t n = 1; n <= neq; ++n) {
    const int32_t m = leading(n - 1);
    if (m == 0) return false;  // 0 = c with c nonzero: no solution
    pivots[static_cast<std::size_t>(n)] = m;
    used[static_cast<std::size_t>(m)] = 1;
    if (m >= lo) {
      if (first == 0) first = n;
      last = n;
    }
  }
  if (first == 0) {
    first = 1;
    last = 0;
  }
  // One equation per free variable g: A(g, n) at the pivot of each equation n in first..last, and
  // -1 at g when g is in the range. The pivots increase with n, unless entries below the zero test
  // have grown past it in the elimination: then two equations may lead in one column, and the
  // later one's entry (a zero too) replaces the earlier one's, as in the table.
  std::vector<int32_t> free_index(static_cast<std::size_t>(std::max(nvar_, 0)) + 1, -1);
  std::vector<int32_t> free_vars;
  for (int32_t v = 1; v <= nvar_; ++v)
    if (used[static_cast<std::size_t>(v)] == 0) {
      free_index[static_cast<std::size_t>(v)] = static_cast<int32_t>(free_vars.size());
      free_vars.push_back(v);
    }
  std::vector<int32_t> last_leading(static_cast<std::size_t>(std::max(nvar_, 0)) + 1, 0);
  for (int32_t n = first; n <= last; ++n) last_leading[static_cast<std::size_t>(pivots[static_cast<std::size_t>(n)])] = n;
  // The entries of all completion equations, grouped by equation (a counting sort over two passes).
  std::vector<int32_t> start(free_vars.size() + 1, 0);
  std::vector<Entry> entries;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      for (std::size_t t = 0; t < free_vars.size(); ++t) start[t + 1] += start[t];
      entries.resize(static_cast<std::size_t>(start.back()));
    }
    for (int32_t n = first; n <= last; ++n) {
      if (last_leading[static_cast<std::size_t>(pivots[static_cast<std::size_t>(n)])] != n) continue;
      for (const Entry& en : rows_[static_cast<std::size_t>(n - 1)]) {
        const int32_t t = free_index[static_cast<std::size_t>(en.col)];
        if (t < 0) continue;
        if (pass == 0) ++start[static_cast<std::size_t>(t) + 1];
        else entries[static_cast<std::size_t>(start[static_cast<std::size_t>(t)]++)] = {pivots[static_cast<std::size_t>(n)], en.value};
      }
    }
  }
  std::vector<Entry> row;
  for (std::size_t t = 0; t < free_vars.size(); ++t) {
    const int32_t g = free_vars[t];
    // (start[t] has moved to the end of equation t's entries, the beginning of t + 1's.)
    row.assign(entries.begin() + (t == 0 ? 0 : start[t - 1]), entries.begin() + start[t]);
    std::sort(row.begin(), row.end(), [](const Entry& x, const Entry& y) { return x.col < y.col; });
    if (g >= lo) {
      const auto at = std::lower_bound(row.begin(), row.end(), g, [](const Entry& en, int32_t c) { return en.col < c; });
      row.insert(at, {g, -1.0});
    }
    append(row, 0.0);
  }
  solve();
  drop_empty();
  return true;
}

bool SparseEquations::solution(std::vector<double>& x) const {
  x.assign(static_cast<std::size_t>(nvar_) + 1, 0.0);
  for (int32_t k = 1; k <= nvar_; ++k) {
    if (k > count() || leading(k - 1) != k) return false;
    x[static_cast<std::size_t>(k)] = rhs_[static_cast<std::size_t>(k - 1)];
  }
  return true;
}

}  // namespace cellsieve
