// Lattice parameters as an input gives them: their bounds and the symmetry of the lattice system.
#include "library/geometry/lattice_parameters.hpp"

#include <algorithm>
#include <cmath>

#include "library/text/text_io.hpp"

namespace sgl {

namespace {

constexpr const char* kNames[6] = {"a", "b", "c", "alpha", "beta", "gamma"};

// The edge belongs to the tolerance whatever the binary rounding of the decimals typed: 119.9999
// lies 1e-4 from 120 in decimals and a little beyond it in binary.
constexpr double kBinaryRounding = 1e-9;

// Lengths are equal within a part of the longer one, widened slightly for binary rounding: 5 and
// 5.00005 differ by 5e-5, which is within 1e-5 × 5.00005.
bool same_length(double a, double b) {
  return std::fabs(a - b) <= kLatticeLengthTolerance * std::max(a, b) * (1.0 + kBinaryRounding);
}
// The tolerance is absolute in degrees; it also tests angle differences against 0.
bool angle_is(double angle, double value) { return std::fabs(angle - value) <= kLatticeAngleTolerance + kBinaryRounding; }

// The groups 146, 148, 155, 160, 161, 166 and 167 are described in rhombohedral axes.
bool rhombohedral(int32_t sg) {
  return sg == 146 || sg == 148 || sg == 155 || sg == 160 || sg == 161 || sg == 166 || sg == 167;
}

}  // namespace

std::string lattice_parameter_fault(const std::array<double, 6>& p) {
  for (int k = 0; k < 3; ++k) {
    // Written as !(p > 0) so that NaN, for which every comparison is false, is refused too.
    if (!(p[k] > 0.0) || !std::isfinite(p[k])) {
      return std::string("invalid lattice parameter ") + kNames[k] + ": a length must be positive and finite";
    }
    if (p[k] >= kMaxLatticeLength) return std::string("invalid lattice parameter ") + kNames[k] + ": a length must be below 10000";
  }
  for (int k = 3; k < 6; ++k) {
    // The same negated form refuses a NaN angle.
    if (!(p[k] > 0.0 && p[k] < 180.0)) {
      return std::string("invalid lattice parameter ") + kNames[k] + ": an angle must lie between 0 and 180 degrees";
    }
  }
  return "";
}

std::string lattice_system_rule(int32_t sg, const std::array<double, 6>& p) {
  const double a = p[0], b = p[1], c = p[2], alpha = p[3], beta = p[4], gamma = p[5];
  const bool right_ab = angle_is(alpha, 90.0) && angle_is(beta, 90.0);
  // Groups 1 and 2 (triclinic) ask nothing of their parameters.
  if (sg <= 2) return "";
  if (sg <= 15) {
    if (angle_is(alpha, 90.0) && angle_is(gamma, 90.0)) return "";
    return "monoclinic, unique axis b: alpha = gamma = 90";
  }
  if (sg <= 74) {
    if (right_ab && angle_is(gamma, 90.0)) return "";
    return "orthorhombic: alpha = beta = gamma = 90";
  }
  if (sg <= 142) {
    if (same_length(a, b) && right_ab && angle_is(gamma, 90.0)) return "";
    return "tetragonal: a = b, alpha = beta = gamma = 90";
  }
  // This test must come before the hexagonal range, since the rhombohedral numbers lie between 143
  // and 194.
  if (rhombohedral(sg)) {
    // Only equality among the three angles is asked, not any fixed value.
    if (same_length(a, b) && same_length(a, c) && angle_is(alpha - beta, 0.0) && angle_is(alpha - gamma, 0.0)) return "";
    std::string rule =
        "rhombohedral axes: a = b = c, alpha = beta = gamma; from hexagonal axes aH, cH: "
        "a = sqrt(aH^2/3 + cH^2/9), sin(alpha/2) = 3 aH / (2 sqrt(3 aH^2 + cH^2))";
    // The cell matches the hexagonal rule, so it is read as hexagonal axes aH = a, cH = c.
    if (same_length(a, b) && right_ab && angle_is(gamma, 120.0)) {
      // Hexagonal axes given: the rhombohedral parameters they stand for.
      const double ar = std::sqrt(a * a / 3.0 + c * c / 9.0);
      // With a = √3 and c = 3 the result is ar = √2, half = asin(0.6124) ≈ 37.76, and alpha ≈
      // 75.52 degrees.
      const double half = std::asin(3.0 * a / (2.0 * std::sqrt(3.0 * a * a + c * c)));
      rule += "; these hexagonal axes give a = " + value_text("(f10.5)", ar) +
              ", alpha = " + value_text("(f10.5)", 2.0 * half * 180.0 / 3.14159265358979323846);
    }
    return rule;
  }
  if (sg <= 194) {
    if (same_length(a, b) && right_ab && angle_is(gamma, 120.0)) return "";
    return "hexagonal axes: a = b, alpha = beta = 90, gamma = 120";
  }
  // Every group above 194 is judged by the cubic rule.
  if (same_length(a, b) && same_length(a, c) && right_ab && angle_is(gamma, 90.0)) return "";
  return "cubic: a = b = c, alpha = beta = gamma = 90";
}

}  // namespace sgl
