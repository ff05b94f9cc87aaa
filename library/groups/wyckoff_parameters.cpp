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

// A number typed for 0 agrees within 1e-4, and so does any typed number for its own rounding
// beyond the three decimals that the rest of a place's tolerance covers: 1 / kRoundingDen.
constexpr int64_t kRoundingDen = 10000;
// Three decimals: a value written to them is off by at most half a unit of the third decimal.
constexpr int64_t kThousand = 1000;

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

// n1/d1 + n2/d2 in lowest terms (both denominators positive, the sum's small).
void add_rational(int64_t& n1, int64_t& d1, int64_t n2, int64_t d2) {
  n1 = n1 * d2 + n2 * d1;
  d1 *= d2;
  lowest_terms(n1, d1);
}

// How far the number typed for coordinate `row` may lie from the coordinate, as n/d in lowest
// terms: 1e-4 for its own rounding, what three decimals leave of the constant (1/4 and 1/8 none,
// 1/3 written 0.333 is 1/3000 off, 1/16 written 0.063 is 5e-4 off), and half a unit of the third
// decimal times the magnitude of each coefficient of a parameter (the parameter's own rounding,
// which the coordinate carries): 1e-4 for 0 and 1/4, 1.1e-3 for 2x, 13/30000 for 1/3.
void tolerance_rational(const WyckoffMatrix& w, int row, int64_t& n, int64_t& d) {
  n = 1;
  d = kRoundingDen;
  const int64_t cd = m4(w, 4, 1);
  if (cd != 0) {
    // The distance of c = cn/cd to the nearest multiple of 1/1000: r/(1000 cd) with r the
    // distance of 1000 cn to the nearest multiple of cd.
    const int64_t den = std::llabs(cd);
    int64_t r = (kThousand * static_cast<int64_t>(m4(w, row, 1))) % den;
    if (r < 0) r += den;
    add_rational(n, d, std::min(r, den - r), kThousand * den);
  }
  for (int j = 1; j <= 3; ++j) {
    if (!wyckoff_has_parameter(w, j)) continue;
    int64_t pn = std::llabs(static_cast<int64_t>(m4(w, row, j + 1)));
    int64_t pd = std::llabs(static_cast<int64_t>(m4(w, 4, j + 1)));
    add_rational(n, d, pn, 2 * kThousand * pd);
  }
}

// A tolerance n/d as a message shows it: two significant digits, cut (never rounded up, so that
// a number refused always lies beyond the tolerance shown), in the form 1e-4, 4.3e-4, 1.1e-3.
std::string tolerance_text(int64_t n, int64_t d) {
  // n/d lies between 1e-4 and 1: scale it by 10^k so that its whole part has two digits.
  int exponent = 0;
  int64_t scaled = n;
  while (scaled < 10 * d) {
    scaled *= 10;
    ++exponent;
  }
  const int64_t digits = scaled / d;  // 10 to 99
  std::string text = std::to_string(digits / 10);
  if (digits % 10 != 0) text += "." + std::to_string(digits % 10);
  return text + "e-" + std::to_string(exponent - 1);
}

// A number as a message shows it: at least `decimals` decimals, and as many more (up to 9) as
// it needs to be shown as it is (0.2500, 0.25011, 0.0831 with four). For a value the position
// derives (2x), whose binary value may lie just off its decimals.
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

// A typed number as a message shows it: at least four decimals, and every decimal it was typed
// with, so that the text reads back as the very number judged (0.2501000001 is not 0.2501, and
// shown as 0.250100000 it would seem to lie within 1e-4 of 1/4).
std::string typed_text(double v) {
  v += 0.0;
  char text[64];
  int k = 4;
  for (; k < 30; ++k) {
    std::snprintf(text, sizeof text, "%.*f", k, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

// Whether the coordinate holds no parameter term: it is its constant.
bool constant_coordinate(const WyckoffMatrix& w, int row) {
  for (int j = 1; j <= 3; ++j) {
    if (wyckoff_has_parameter(w, j) && m4(w, row, j + 1) != 0) return false;
  }
  return true;
}

// The number of free parameters of the position.
int parameter_places_count(const WyckoffMatrix& w) {
  int count = 0;
  for (int j = 1; j <= 3; ++j) count += wyckoff_has_parameter(w, j) ? 1 : 0;
  return count;
}

// Where the position's parameters go: "give z as the third number", "give x and z as the first
// and third numbers", or that it has none.
std::string parameter_places(const WyckoffMatrix& w) {
  std::string names, places;
  const int count = parameter_places_count(w);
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
  tolerance_rational(w, row, n, d);
  return static_cast<double>(n) / static_cast<double>(d);
}

bool same_modulo_one(double a, double b, double tolerance) {
  // The edge belongs to the tolerance whatever the binary rounding of the decimals: 0.4163
  // against 2 x 0.2083 lies 3e-4 off in decimals, and just above or below it in binary.
  constexpr double kBinaryRounding = 1e-12;
  const double d = a - b;
  return std::fabs(d - std::nearbyint(d)) <= tolerance + kBinaryRounding;
}

std::string fixed_parameter_refusal(std::string_view label, const WyckoffMatrix& w,
                                    const std::array<double, 3>& given, int given_count) {
  // The point of the parameters the position has; the other places may repeat its coordinates.
  std::array<double, 3> free{};
  for (int j = 1; j <= 3; ++j) {
    if (wyckoff_has_parameter(w, j)) free[static_cast<std::size_t>(j - 1)] = given[static_cast<std::size_t>(j - 1)];
  }
  std::array<double, 3> point{};
  dget_wyc_xyz(free, w, point);
  // A parameter whose place the line does not reach was typed elsewhere, if at all.
  bool parameter_not_reached = false;
  for (int j = given_count + 1; j <= 3; ++j) parameter_not_reached = parameter_not_reached || wyckoff_has_parameter(w, j);
  for (int j = 1; j <= 3; ++j) {
    if (wyckoff_has_parameter(w, j)) continue;
    const double v = given[static_cast<std::size_t>(j - 1)];
    const double coordinate = point[static_cast<std::size_t>(j - 1)];
    if (same_modulo_one(v, 0.0, 1.0 / kRoundingDen) || same_modulo_one(v, coordinate, wyckoff_place_tolerance(w, j))) {
      continue;
    }
    // The number that failed, what the position gives in its place (a value derived from the
    // parameters shifted by whole cells next to the number, as it is compared) and how close
    // it had to be.
    const std::string name = kNames[j - 1];
    std::string gives = coordinate_text(w, j);
    if (!constant_coordinate(w, j)) gives += " = " + decimal_text(coordinate + std::nearbyint(v - coordinate), 4);
    int64_t n = 0, d = 0;
    tolerance_rational(w, j, n, d);
    std::string text = name + " = " + typed_text(v) + " but " + std::string(label) + " " + wyckoff_triple_text(w) +
                       " gives " + gives + " (within " + tolerance_text(n, d) + "): ";
    // The advice: a position without parameters has nothing to move; a parameter that the line
    // does not reach was probably typed in this place; otherwise the parameters stand in their
    // places and this number is a slip.
    if (parameter_places_count(w) == 0 || parameter_not_reached) return text + parameter_places(w);
    return text + name + " must be " + gives + (gives == "0" ? "" : ", or 0");
  }
  return "";
}

}  // namespace sgl
