// The free parameters of a Wyckoff position as an input line gives them.
#include "library/groups/wyckoff_parameters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "library/groups/wyckoff_orbits.hpp"

namespace sgl {

namespace {

constexpr const char* kNames[3] = {"x", "y", "z"};
constexpr const char* kPlaces[3] = {"first", "second", "third"};

// Agreement of a typed number with a value, per number rounded on the way: 1e-4.
constexpr double kRounding = 1e-4;

// n/d (d not 0) in lowest terms with a positive denominator.
void lowest_terms(int64_t& n, int64_t& d) {
  if (d < 0) n = -n, d = -d;
  const int64_t g = std::gcd(n, d);
  if (g > 1) n /= g, d /= g;
}

// A rational number n/d (d not 0) in lowest terms: "1/4", "-2", "0".
std::string rational_text(int64_t n, int64_t d) {
  lowest_terms(n, d);
  std::string text = std::to_string(n);
  if (d != 1) text += "/" + std::to_string(d);
  return text;
}

// One coordinate of the triple: its parameter terms ("x", "-x", "2x", "x/2"), then its constant
// with a sign when terms come first; "0" when there is neither.
std::string coordinate_text(const WyckoffMatrix& w, int row) {
  std::string text;
  for (int j = 1; j <= 3; ++j) {
    if (!wyckoff_has_parameter(w, j)) continue;
    int64_t n = m4(w, row, j + 1);
    int64_t d = m4(w, 4, j + 1);
    if (n == 0) continue;
    lowest_terms(n, d);
    if (n < 0) {
      text += "-";
    } else if (!text.empty()) {
      text += "+";
    }
    if (std::llabs(n) != 1) text += std::to_string(std::llabs(n));
    text += kNames[j - 1];
    if (d != 1) text += "/" + std::to_string(d);
  }
  const int64_t n = m4(w, row, 1);
  const int64_t d = m4(w, 4, 1);
  if (n != 0 && d != 0) {
    const std::string constant = rational_text(n, d);
    if (!text.empty() && constant[0] != '-') text += "+";
    text += constant;
  }
  return text.empty() ? "0" : text;
}

// The multiple n/d of kRounding that coordinate `row` may be off by (1 + the sum of the
// magnitudes of its coefficients), in lowest terms: 3 for 2x, 1 for a constant.
void tolerance_units(const WyckoffMatrix& w, int row, int64_t& n, int64_t& d) {
  n = 1;
  d = 1;
  for (int j = 1; j <= 3; ++j) {
    if (!wyckoff_has_parameter(w, j)) continue;
    int64_t cn = std::llabs(static_cast<int64_t>(m4(w, row, j + 1)));
    int64_t cd = std::llabs(static_cast<int64_t>(m4(w, 4, j + 1)));
    lowest_terms(cn, cd);
    n = n * cd + cn * d;
    d *= cd;
    lowest_terms(n, d);
  }
}

// A number as a message shows it: at least `decimals` decimals, and as many more (up to 9) as
// it needs to be shown as it is (0.2500, 0.25011, 0.0831 with four).
std::string decimal_text(double v, int decimals) {
  v += 0.0;  // a negative zero is shown as 0
  char text[64];
  int k = decimals;
  for (; k < 9; ++k) {
    std::snprintf(text, sizeof text, "%.*f", k, v);
    if (std::fabs(std::strtod(text, nullptr) - v) <= 1e-12 * std::max(1.0, std::fabs(v))) break;
  }
  std::snprintf(text, sizeof text, "%.*f", k, v);
  return text;
}

// Whether the coordinate holds no parameter term: it is its constant.
bool constant_coordinate(const WyckoffMatrix& w, int row) {
  for (int j = 1; j <= 3; ++j) {
    if (wyckoff_has_parameter(w, j) && m4(w, row, j + 1) != 0) return false;
  }
  return true;
}

// Where the position's parameters go: "give z as the third number", "give x and z as the first
// and third numbers", or that it has none.
std::string parameter_places(const WyckoffMatrix& w) {
  std::string names, places;
  int count = 0;
  for (int j = 1; j <= 3; ++j) count += wyckoff_has_parameter(w, j) ? 1 : 0;
  int seen = 0;
  for (int j = 1; j <= 3; ++j) {
    if (!wyckoff_has_parameter(w, j)) continue;
    ++seen;
    const char* join = seen == 1 ? "" : (seen == count ? " and " : ", ");
    names += join;
    names += kNames[j - 1];
    places += join;
    places += kPlaces[j - 1];
  }
  if (count == 0) return "it has no free parameters";
  return "give " + names + " as the " + places + (count == 1 ? " number" : " numbers");
}

}  // namespace

bool wyckoff_has_parameter(const WyckoffMatrix& w, int j) { return m4(w, 4, j + 1) != 0; }

std::string wyckoff_triple_text(const WyckoffMatrix& w) {
  return "(" + coordinate_text(w, 1) + "," + coordinate_text(w, 2) + "," + coordinate_text(w, 3) + ")";
}

double wyckoff_place_tolerance(const WyckoffMatrix& w, int row) {
  int64_t n = 0, d = 0;
  tolerance_units(w, row, n, d);
  return kRounding * static_cast<double>(n) / static_cast<double>(d);
}

bool same_modulo_one(double a, double b, double tolerance) {
  // The edge belongs to the tolerance whatever the binary rounding of the decimals: 0.4163
  // against 2 x 0.2083 lies 3e-4 off in decimals, and just above or below it in binary.
  constexpr double kBinaryRounding = 1e-12;
  const double d = a - b;
  return std::fabs(d - std::nearbyint(d)) <= tolerance + kBinaryRounding;
}

std::string fixed_parameter_refusal(std::string_view label, const WyckoffMatrix& w,
                                    const std::array<double, 3>& given) {
  // The point of the parameters the position has; the other places may repeat its coordinates.
  std::array<double, 3> free{};
  for (int j = 1; j <= 3; ++j) {
    if (wyckoff_has_parameter(w, j)) free[static_cast<std::size_t>(j - 1)] = given[static_cast<std::size_t>(j - 1)];
  }
  std::array<double, 3> point{};
  dget_wyc_xyz(free, w, point);
  for (int j = 1; j <= 3; ++j) {
    if (wyckoff_has_parameter(w, j)) continue;
    const double v = given[static_cast<std::size_t>(j - 1)];
    const double coordinate = point[static_cast<std::size_t>(j - 1)];
    if (same_modulo_one(v, 0.0, kRounding) || same_modulo_one(v, coordinate, wyckoff_place_tolerance(w, j))) continue;
    // The number that failed, what the position gives in its place (a value derived from the
    // parameters shifted by whole cells next to the number, as it is compared) and how close
    // it had to be.
    std::string text = std::string(kNames[j - 1]) + " = " + decimal_text(v, 4) + " but " + std::string(label) + " " +
                       wyckoff_triple_text(w) + " gives " + coordinate_text(w, j);
    if (!constant_coordinate(w, j)) text += " = " + decimal_text(coordinate + std::nearbyint(v - coordinate), 4);
    int64_t n = 0, d = 0;
    tolerance_units(w, j, n, d);
    const std::string units = d == 1 ? std::to_string(n) : decimal_text(static_cast<double>(n) / static_cast<double>(d), 1);
    return text + " (within " + units + "e-4): " + parameter_places(w);
  }
  return "";
}

}  // namespace sgl
