// The images of the reduced atoms under a point operation and a candidate translation.
#include "cellsieve/operation_images.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "cellsieve/search.hpp"

namespace cellsieve {

namespace {

// The bound's margins for rounding: relative, and of the longest primitive vector on distances.
constexpr double kRelativeSlack = 1e-6;

Grid<double> as_table(const std::vector<Vec3>& sp, int32_t n) {
  Grid<double> g(3, n);
  for (int32_t a = 1; a <= n; ++a) set_column(g, a, sp[a]);
  return g;
}

}  // namespace

FitBound::FitBound(const Mat3& ps, const Mat3& ps_inv, int32_t smallest_orbit, int32_t natoms,
                   std::function<double()> spread)
    : spread_of_(std::move(spread)) {
  double row = 0.0, longest = 0.0;
  for (int i = 1; i <= 3; ++i) {
    row = std::max(row, length({at(ps_inv, i, 1), at(ps_inv, i, 2), at(ps_inv, i, 3)}));
    longest = std::max(longest, length(mat_column(ps, i)));
  }
  reach_ = row > 0.0 ? 0.5 / row * (1.0 - kRelativeSlack) : 0.0;
  slack_ = kRelativeSlack * longest;
  scale_ = std::sqrt(static_cast<double>(natoms) / static_cast<double>(std::max(smallest_orbit, 1)));
}

DistanceAllowance FitBound::allowance(double limit, double d0, bool with_spread) const {
  DistanceAllowance a;
  a.reach = reach_;
  a.cap = 0.5 * reach_;
  if (with_spread && spread_ < 0.0) spread_ = spread_of_();
  const double sigma = scale_ * ((with_spread ? spread_ : 0.0) + limit) * (1.0 + kRelativeSlack);
  if (!(sigma < std::numeric_limits<double>::infinity())) {
    a.free = a.budget = std::numeric_limits<double>::infinity();
    return a;
  }
  a.free = d0 + 2.0 * sigma + slack_;
  a.budget = 4.0 * sigma * sigma;
  a.sigma = sigma;
  a.slack = slack_;
  a.centred = 4.0 * sigma + 2.0 * slack_ <= reach_;
  return a;
}

double DistanceAllowance::centred_budget(int32_t m, double sum_sq) const {
  const double root = 2.0 * sigma + std::sqrt(static_cast<double>(m)) * slack;
  return root * root * (1.0 + kRelativeSlack) + 1e-15 * static_cast<double>(m) * sum_sq;
}

OperationImages::OperationImages(const Mat3& ps, const Mat3& ps_inv, const std::vector<Vec3>& sp,
                                 const Grid<int32_t>& type, int32_t nred)
    : cart_(as_table(sp, nred)),
      type_(&type),
      n_(nred),
      nearest_(ps, ps_inv, cart_, type, nred),
      taken_(static_cast<std::size_t>(nred) + 1, 0) {}

Matching OperationImages::match(const Mat3& r, const Vec3& t, const FitBound& bound, double limit, double d0,
                                Grid<int32_t>& image, int32_t& matched) {
  if (++stamp_ == 0) {
    std::fill(taken_.begin(), taken_.end(), 0);
    stamp_ = 1;
  }
  matched = 0;
  // The allowance without the spread lets less pass than the one with it; until a distance or the
  // centred sum exceeds the first, nothing can have exceeded the second, which then takes over
  // (the cap does not depend on the spread, so the centred sum carries over).
  DistanceAllowance allow = bound.allowance(limit, d0, false);
  bool with_spread = false;
  double excess = 0.0;
  // The residuals no longer than the cap: their count, mean, sum of squares about the mean
  // (Welford) and sum of squared lengths.
  int32_t count = 0;
  Vec3 mean{};
  double centred = 0.0, sum_sq = 0.0;
  for (int32_t i = 1; i <= n_; ++i) {
    Vec3 y{};
    vector_mlt(r, column(cart_, i), y);
    vector_add(y, t, y);
    Vec3 lattice{}, residual{};
    double d = 0.0;
    const int32_t m = nearest_.nearest(y, (*type_)(i), lattice, residual, d);
    image(i) = m;
    ++matched;
    if (taken_[m] == stamp_) return Matching::shared_image;
    taken_[m] = stamp_;
    double over = std::min(d, allow.reach) - allow.free;
    if (d <= allow.cap) {
      ++count;
      double step = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double before = residual[k] - mean[k];
        mean[k] += before / static_cast<double>(count);
        step += before * (residual[k] - mean[k]);
      }
      centred += step;
      sum_sq += d * d;
    }
    auto centred_over = [&] { return allow.centred && centred > allow.centred_budget(count, sum_sq); };
    if (!with_spread && (over > 0.0 || centred_over())) {
      allow = bound.allowance(limit, d0, true);
      with_spread = true;
      over = std::min(d, allow.reach) - allow.free;
    }
    if (over > 0.0) {
      excess += over * over;
      if (excess > allow.budget) return Matching::too_far;
    }
    if (centred_over()) return Matching::too_far;
  }
  return Matching::complete;
}

}  // namespace cellsieve
