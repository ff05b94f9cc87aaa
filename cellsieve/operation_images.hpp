// The images of the reduced atoms under a point operation R with a candidate translation t, as the
// point-operation search matches them: atom i goes to the atom m of its type nearest to
// y_i = R s(i) + t, the distance being the length of near_origin(y_i - s(m)) in the strained
// primitive lattice, the lowest index on equal distances. The nearest atom comes from the grid of
// NearestAtoms, which chooses exactly as a scan of every atom of the type does.
//
// The matching stops as soon as its outcome no longer matters: when two atoms have one image (the
// images are no permutation, and the candidate is rejected), and when the distances found so far
// prove that the displacement fit of the candidate cannot bring the rms position below a limit
// (FitBound). In a structure with noise every candidate translation is tried, and most of them are
// wrong by a good part of an atomic distance: they end at the first atom or within a few.
//
// Why the bound holds. Let rho(x, y) be the distance of x and y modulo the strained lattice L (the
// shortest |x - y + l| over l in L). R maps L onto itself and keeps lengths, so
// rho(Rx, Ry) = rho(x, y). The fit gives positions F(a) = s(a) + u(a) and a correction c of t such
// that R F(a) + t + c = F(b) modulo L for every atom a and its image b (up to the rounding of the
// solver). With e(a) = rho(s(a), F(a)):
//   rho(R s(a) + t, s(b)) <= e(a) + |c| + e(b),
// and the reference atom r0, whose point R s(r0) + t lies d0 from the candidate atom (0 up to
// rounding) and so no farther from its own image b0, gives |c| <= e(r0) + d0 + e(b0). The matching
// measures near_origin's distance, which is never below rho and equals it below `reach` (half the
// smallest spacing of the lattice planes, 0.5 / the largest row length of the inverse basis): the
// nearest atom therefore lies at rho >= min(d(a), reach). With S = the sum of e(a)^2 over all
// reduced atoms and sigma = sqrt(S),
//   e(a) + e(b) >= min(d(a), reach) - d0 - 2 sigma,
// and as no atom is the image of two, the sum of (e(a) + e(b))^2 over the matched atoms is at most
// 4 S. The rms position D compares F(a) with the input atoms z_i of a's orbit: e(a) <=
// rho(s(a), z_i) + rho(F(a), z_i) for each of the at least k input atoms of the orbit, so that
// sqrt(k S) <= sqrt(n) (spread + D), n input atoms, spread = the rms of rho(s(a), z_i). So D <= limit
// implies sigma <= sigma_lim = sqrt(n / k) (spread + limit), and then
//   the sum over the matched atoms of max(0, min(d(a), reach) - d0 - 2 sigma_lim)^2 <= 4 sigma_lim^2.
// A candidate whose distances break this has D > limit. The rounding of the distances and of the
// fit's equations is covered by a slack of 1e-6 of the longest primitive vector added to what a
// distance may be without cost, and of 1e-6 relative on sigma_lim and on reach, far above it.
//
// The centred bound. The bound above must leave room for a correction |c| of up to 2 sigma, so in
// a rattled structure, whose images all lie a few tenths of an Angstrom from their atoms, it lets
// every distance pass although no single correction can take up residuals that point every way.
// Taken before the triangle inequality, the same relations say more. Let r(a) be the vector that
// near_origin gives for R s(a) + t - s(b) (d(a) = |r(a)|); the fit solves c + R u(a) - u(b) = -r(a)
// with these very vectors. With w(a) the shortest vector congruent to F(a) - s(a) (|w(a)| = e(a)),
// u(a) - w(a) is a lattice vector and R maps the lattice onto itself, so that
//   r(a) + c + l(a) = w(b) - R w(a), of length at most e(a) + e(b) <= 2 sigma,
// for a lattice vector l(a). Let A be the m matched atoms with d(a) <= reach / 2. For two of them,
// l(a) - l(a') is at most 4 sigma + reach long, shorter than every lattice vector but 0 (each is at
// least 2 reach long) when 4 sigma < reach: all l(a) over A are one l. With c' = c + l,
//   V = the sum over A of |r(a) - mean|^2 <= the sum over A of |r(a) + c'|^2
//     <= the sum over A of (e(a) + e(b))^2 <= 4 S,
// the mean being the vector that makes that sum smallest. So D <= limit implies
// V <= 4 sigma_lim^2, and V only grows as atoms join A: a candidate whose V over the atoms matched
// so far exceeds it has D > limit. Rounding: the slack above on each |r(a) + c'| (sqrt(m) times it
// added to 2 sigma_lim) and in the condition (4 sigma_lim + 2 slack <= reach); V is summed by
// Welford's updates, whose rounding stays below m 1e-15 of the sum of the |r(a)|^2, added to the
// budget together with 1e-6 of it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cellsieve/nearest_atoms.hpp"
#include "cellsieve/real_helpers.hpp"
#include "cellsieve/tables.hpp"

namespace cellsieve {

// What a candidate may show of distances while its fit can still reach an rms position below the
// limit: a distance (taken at most `reach`) above `free` adds the square of its excess, and the sum
// of those squares must stay within `budget`; when `centred` is set, the residuals no longer than
// `cap` must keep their sum of squares about their mean within centred_budget.
struct DistanceAllowance {
  double reach = 0.0;
  double free = 0.0;
  double budget = 0.0;
  bool centred = false;
  double cap = 0.0;
  double sigma = 0.0;  // sigma_lim
  double slack = 0.0;

  // The largest sum of squares about the mean that m residuals (sum_sq the sum of their squared
  // lengths) may have.
  double centred_budget(int32_t m, double sum_sq) const;
};

class FitBound {
 public:
  // The strained primitive basis ps and its inverse; `smallest_orbit` the fewest of the n input
  // atoms that a reduced atom stands for; `spread` gives the rms distance of the input atoms from
  // their reduced atoms (as the rms position measures it). It is called once, when a distance
  // first exceeds what the allowance without it lets pass (an exact structure never needs it).
  FitBound(const Mat3& ps, const Mat3& ps_inv, int32_t smallest_orbit, int32_t natoms,
           std::function<double()> spread);

  // The allowance for an rms position below `limit` (an infinite limit allows everything), for a
  // candidate whose reference atom lies d0 from the candidate atom; with_spread false takes the
  // spread as 0, which allows less.
  DistanceAllowance allowance(double limit, double d0, bool with_spread) const;

 private:
  double reach_ = 0.0;
  double slack_ = 0.0;
  double scale_ = 0.0;  // sqrt(n / k)
  std::function<double()> spread_of_;
  mutable double spread_ = -1.0;  // not yet known
};

enum class Matching { complete, shared_image, too_far };

class OperationImages {
 public:
  // The reduced atoms 1..nred at the strained positions sp[1..nred] (Cartesian; sp[0] unused) with
  // the types of `type`, in the strained primitive lattice ps (ps_inv its inverse). `type` must
  // outlive the object unchanged.
  OperationImages(const Mat3& ps, const Mat3& ps_inv, const std::vector<Vec3>& sp, const Grid<int32_t>& type,
                  int32_t nred);
  OperationImages(const OperationImages&) = delete;
  OperationImages& operator=(const OperationImages&) = delete;

  // The positions as a (3, nred) table.
  const Grid<double>& positions() const { return cart_; }

  // The images of atoms 1, 2, ... in this order under (r, t), written to image(i); stops at the
  // first image that an earlier atom already has (shared_image) or when the distances break the
  // allowance of `bound` for `limit` and d0 (too_far). `matched` is the number of atoms that got
  // their image; all of them when the result is complete.
  Matching match(const Mat3& r, const Vec3& t, const FitBound& bound, double limit, double d0, Grid<int32_t>& image,
                 int32_t& matched);

 private:
  Grid<double> cart_;
  const Grid<int32_t>* type_ = nullptr;
  int32_t n_ = 0;
  NearestAtoms nearest_;
  std::vector<uint32_t> taken_;  // stamp_ marks the images taken by the current matching
  uint32_t stamp_ = 0;
};

}  // namespace cellsieve
