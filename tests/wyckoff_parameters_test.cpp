// The free parameters of Wyckoff positions as input lines give them: the coordinate triple of
// every position, and the check of the numbers in the places that a position fixes.
#include "library/groups/wyckoff_parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "library/groups/change_setting.hpp"
#include "library/groups/wyckoff_orbits.hpp"
#include "tests/group_tables.hpp"

namespace sgl {
namespace {

using testing::space_tables;
using testing::table_wyckoff_matrix;
using testing::wyckoff_tables;
using Point = std::array<double, 3>;

// The matrix of position `letter` of group g in "cinter", the setting the input lines use.
WyckoffMatrix cinter_matrix(int32_t g, char letter) {
  const int32_t k = wyckoff_tables().wyc_first(g) + (letter - 'a');
  WyckoffMatrix w = table_wyckoff_matrix(k);
  wyckoff_change_setting(space_tables(), g, "pml", "cinter", w, w);
  return w;
}

// The value of one coordinate of a triple's text ("-x+1/2", "2x", "x-y", "1/4") at a point.
double evaluate(const std::string& text, const Point& x) {
  double sum = 0.0;
  std::size_t k = 0;
  while (k < text.size()) {
    double sign = 1.0;
    if (text[k] == '+' || text[k] == '-') sign = text[k++] == '-' ? -1.0 : 1.0;
    double factor = 1.0;
    bool number = false;
    if (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) {
      std::size_t used = 0;
      factor = std::stod(text.substr(k), &used);
      k += used;
      number = true;
    }
    if (k < text.size() && text[k] == '/' && number) {
      std::size_t used = 0;
      factor /= std::stod(text.substr(k + 1), &used);
      k += 1 + used;
    }
    if (k < text.size() && text[k] >= 'x' && text[k] <= 'z') {
      factor *= x[static_cast<std::size_t>(text[k] - 'x')];
      ++k;
      if (k < text.size() && text[k] == '/') {
        std::size_t used = 0;
        factor /= std::stod(text.substr(k + 1), &used);
        k += 1 + used;
      }
    }
    sum += sign * factor;
  }
  return sum;
}

// Every position of every group: its triple, read back at random parameters, is the point of its
// matrix; the parameters in their places with 0 or the coordinates elsewhere pass the check, and a
// number elsewhere that is neither is refused.
TEST(WyckoffParameters, EveryPositionItsTripleAndItsFixedPlaces) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  std::mt19937 rng(20261211);
  std::uniform_real_distribution<double> u(0.05, 0.45);
  testing::for_each_wyckoff_position([&](int32_t g, int32_t w, int32_t k) {
    WyckoffMatrix m = table_wyckoff_matrix(k);
    wyckoff_change_setting(space_tables(), g, "pml", "cinter", m, m);
    const Point x{u(rng), u(rng), u(rng)};
    Point free{};
    int count = 0;
    for (int j = 1; j <= 3; ++j) {
      if (wyckoff_has_parameter(m, j)) free[j - 1] = x[j - 1], ++count;
    }
    Point point{};
    dget_wyc_xyz(free, m, point);
    const std::string triple = wyckoff_triple_text(m);
    ASSERT_GE(triple.size(), 7u);
    ASSERT_EQ(triple.front(), '(');
    ASSERT_EQ(triple.back(), ')');
    const std::string inner = triple.substr(1, triple.size() - 2);
    const std::size_t c1 = inner.find(','), c2 = inner.find(',', c1 + 1);
    ASSERT_NE(c2, std::string::npos) << triple;
    const std::string parts[3] = {inner.substr(0, c1), inner.substr(c1 + 1, c2 - c1 - 1), inner.substr(c2 + 1)};
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(evaluate(parts[r], free), point[r], 1e-12) << triple;

    EXPECT_EQ(fixed_parameter_refusal("p", m, free, 3), "") << triple;
    Point coordinates = point;
    for (int j = 1; j <= 3; ++j) {
      if (wyckoff_has_parameter(m, j)) coordinates[j - 1] = x[j - 1];
    }
    EXPECT_EQ(fixed_parameter_refusal("p", m, coordinates, 3), "") << triple;
    for (int j = 1; j <= 3; ++j) {
      if (wyckoff_has_parameter(m, j)) continue;
      Point wrong = free;
      wrong[j - 1] = point[j - 1] + 0.013;  // neither the coordinate nor 0 (it lies in [0, 1))
      if (std::fabs(wrong[j - 1] - std::nearbyint(wrong[j - 1])) < 1e-3) continue;
      EXPECT_NE(fixed_parameter_refusal("p", m, wrong, 3), "") << triple << " place " << j;
    }
    (void)w;
    (void)count;
  });
}

TEST(WyckoffParameters, RefusalsNameThePositionAndItsPlaces) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  struct Case {
    int32_t group;
    char letter;
    const char* label;
    Point given;
    int count;            // how many of the numbers the line typed
    const char* refusal;  // empty: accepted
  };
  const Case cases[] = {
      // Anatase O, I4_1/amd 8e (0,1/4,z): z typed in the first place, the line ending before
      // the third.
      {141, 'e', "8e", {0.0831, 0, 0}, 1, "x = 0.0831 but 8e (0,1/4,z) gives 0 (within 1e-4): give z as the third number"},
      {141, 'e', "8e", {0, 0, 0.2083}, 3, ""},
      {141, 'e', "8e", {0, 0.25, 0.2083}, 3, ""},
      {141, 'e', "8e", {1, 1.25, 0.2083}, 3, ""},  // modulo 1
      // A constant that three decimals write exactly (0, 1/4) agrees within 1e-4, modulo 1, on
      // both sides. The number is shown with every decimal it was typed with; with z in its
      // place, the advice says what the place must be.
      {141, 'e', "8e", {0, 0.25009, 0.2083}, 3, ""},
      {141, 'e', "8e", {0, 0.25011, 0.2083}, 3, "y = 0.25011 but 8e (0,1/4,z) gives 1/4 (within 1e-4): y must be 1/4, or 0"},
      {141, 'e', "8e", {0, 0.2501000001, 0.2083}, 3,
       "y = 0.2501000001 but 8e (0,1/4,z) gives 1/4 (within 1e-4): y must be 1/4, or 0"},
      {141, 'e', "8e", {0.00009, 0, 0.2083}, 3, ""},
      {141, 'e', "8e", {0.00011, 0, 0.2083}, 3, "x = 0.00011 but 8e (0,1/4,z) gives 0 (within 1e-4): x must be 0"},
      {141, 'e', "8e", {0.99991, 0, 0.2083}, 3, ""},
      {141, 'e', "8e", {0.99989, 0, 0.2083}, 3, "x = 0.99989 but 8e (0,1/4,z) gives 0 (within 1e-4): x must be 0"},
      {141, 'e', "8e", {0.0001, 0.2501, 0.2083}, 3, ""},
      {141, 'e', "8e", {0.9999, 0.2499, 0.2083}, 3, ""},
      // Wurtzite on 2b (1/3,2/3,z): 1/3 written to three decimals is 0.333, 1/3000 off, which
      // the place takes with its 1e-4: 13/30000, cut to 4.3e-4 in the message. 0.3 for 1/3 and
      // z typed first stay refused.
      {186, 'b', "b", {0.3819, 0, 0}, 1, "x = 0.3819 but b (1/3,2/3,z) gives 1/3 (within 4.3e-4): give z as the third number"},
      {186, 'b', "b", {0.333, 0.667, 0}, 3, ""},
      {186, 'b', "b", {0.33333, 0.66667, 0.3819}, 3, ""},
      {186, 'b', "b", {0.3329, 0.6671, 0.3819}, 3, ""},  // 13/30000 off: the edge is taken
      {186, 'b', "b", {0.33289, 0.667, 0.3819}, 3,
       "x = 0.33289 but b (1/3,2/3,z) gives 1/3 (within 4.3e-4): x must be 1/3, or 0"},
      {186, 'b', "b", {0.333, 0.66711, 0.3819}, 3,
       "y = 0.66711 but b (1/3,2/3,z) gives 2/3 (within 4.3e-4): y must be 2/3, or 0"},
      {186, 'b', "b", {0.3, 0.667, 0}, 3, "x = 0.3000 but b (1/3,2/3,z) gives 1/3 (within 4.3e-4): x must be 1/3, or 0"},
      // Rutile O on 4f (x,x,0): the second place may repeat x, within 6e-4 (1e-4 for its own
      // rounding, 5e-4 for x's).
      {136, 'f', "4f", {0.3048, 0, 0}, 1, ""},
      {136, 'f', "4f", {0.3048, 0.3048, 0}, 2, ""},
      {136, 'f', "4f", {0.3048, 0.30539, 0}, 2, ""},
      {136, 'f', "4f", {0.3048, 0.30541, 0}, 2,
       "y = 0.30541 but 4f (x,x,0) gives x = 0.3048 (within 6e-4): y must be x = 0.3048, or 0"},
      {136, 'f', "4f", {0.3048, 0.5, 0}, 2, "y = 0.5000 but 4f (x,x,0) gives x = 0.3048 (within 6e-4): y must be x = 0.3048, or 0"},
      // R-3m in rhombohedral axes, 2c (x,x,x).
      {166, 'c', "2c", {0.2339, 0, 0}, 1, ""},
      {166, 'c', "2c", {0.2339, 0.2339, 0.2339}, 3, ""},
      // Fm-3m 4a (0,0,0): no parameters.
      {225, 'a', "a", {0.5, 0, 0}, 1, "x = 0.5000 but a (0,0,0) gives 0 (within 1e-4): it has no free parameters"},
      {225, 'a', "a", {1, 0, -1}, 3, ""},
      // P6_3/mmc 12k (x,2x,z): two parameters; the second place may be 2x. A line that ends
      // before z's place had z typed elsewhere.
      {194, 'k', "12k", {0.1, 0.2, 0.3}, 3, ""},
      {194, 'k', "12k", {0.1, 0.5, 0.3}, 3,
       "y = 0.5000 but 12k (x,2x,z) gives 2x = 0.2000 (within 1.1e-3): y must be 2x = 0.2000, or 0"},
      {194, 'k', "12k", {0.1, 0.5, 0}, 2,
       "y = 0.5000 but 12k (x,2x,z) gives 2x = 0.2000 (within 1.1e-3): give x and z as the first and third numbers"},
      {194, 'h', "6h", {0.1, 0, 0.3}, 3, "z = 0.3000 but 6h (x,2x,1/4) gives 1/4 (within 1e-4): z must be 1/4, or 0"},
      // Ni3Sn, Ni on 6h (x,2x,1/4) with x = 5/6, as papers print it. The 2x place takes 1e-4 for
      // its own rounding and 1e-3 for twice x's: 1.1e-3 either side of 2x, shown next to the
      // number modulo 1. The advice names what y must be, x being in its place.
      {194, 'h', "6h", {0.8333, 0.6667, 0.25}, 3, ""},
      {194, 'h', "6h", {0.833, 0.667, 0.25}, 3, ""},
      {194, 'h', "6h", {0.167, 0.333, 0.25}, 3, ""},
      {194, 'h', "6h", {0.8333, 0.5, 0.25}, 3,
       "y = 0.5000 but 6h (x,2x,1/4) gives 2x = 0.6666 (within 1.1e-3): y must be 2x = 0.6666, or 0"},
      {194, 'h', "6h", {0.8333, 0.66769, 0.25}, 3, ""},
      {194, 'h', "6h", {0.8333, 0.66771, 0.25}, 3,
       "y = 0.66771 but 6h (x,2x,1/4) gives 2x = 0.6666 (within 1.1e-3): y must be 2x = 0.6666, or 0"},
      {194, 'h', "6h", {0.3333, 0.66551, 0.25}, 3, ""},
      {194, 'h', "6h", {0.3333, 0.66549, 0.25}, 3,
       "y = 0.66549 but 6h (x,2x,1/4) gives 2x = 0.6666 (within 1.1e-3): y must be 2x = 0.6666, or 0"},
      // The edge itself is taken, whichever side binary rounding puts it on.
      {194, 'h', "6h", {0.2083, 0.4155, 0.25}, 3, ""},
      {194, 'h', "6h", {0.2083, 0.4177, 0.25}, 3, ""},
      {194, 'h', "6h", {0.3, 0.5989, 0.25}, 3, ""},
      {194, 'h', "6h", {0.45, 0.9011, 0.25}, 3, ""},
      // A number typed for 0 is 0 within 1e-4 only, whatever the place's own tolerance.
      {194, 'h', "6h", {0.3, 0.0002, 0.25}, 3,
       "y = 0.0002 but 6h (x,2x,1/4) gives 2x = -0.4000 (within 1.1e-3): y must be 2x = -0.4000, or 0"},
      // A value of 2x that takes more decimals than the numbers given is shown with them.
      {194, 'h', "6h", {0.12345, 0.5, 0.25}, 3,
       "y = 0.5000 but 6h (x,2x,1/4) gives 2x = 0.2469 (within 1.1e-3): y must be 2x = 0.2469, or 0"},
      {194, 'h', "6h", {0.123456, 0.5, 0.25}, 3,
       "y = 0.5000 but 6h (x,2x,1/4) gives 2x = 0.246912 (within 1.1e-3): y must be 2x = 0.246912, or 0"},
      // Three-decimal constants in a position without parameters.
      {194, 'c', "2c", {0.333, 0.667, 0.25}, 3, ""},
      {194, 'c', "2c", {0.3, 0.667, 0.25}, 3, "x = 0.3000 but 2c (1/3,2/3,1/4) gives 1/3 (within 4.3e-4): it has no free parameters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + c.letter);
    EXPECT_EQ(fixed_parameter_refusal(c.label, cinter_matrix(c.group, c.letter), c.given, c.count), c.refusal);
  }
}

// The tolerance of a place: 1e-4 for the number typed there, what three decimals leave of its
// constant, and 5e-4 per unit of each coefficient that derives the coordinate from a parameter.
TEST(WyckoffParameters, PlaceToleranceFollowsTheCoefficients) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  struct Case {
    int32_t group;
    char letter;
    int row;
    double tolerance;
  };
  const Case cases[] = {
      {141, 'e', 1, 1e-4}, {141, 'e', 2, 1e-4},  // (0,1/4,z)
      {141, 'e', 3, 6e-4},                       // z itself: its own rounding and z's
      {136, 'f', 2, 6e-4},                       // (x,x,0): x repeated
      {194, 'h', 2, 1.1e-3}, {194, 'h', 1, 6e-4}, {194, 'h', 3, 1e-4},  // (x,2x,1/4)
      {186, 'b', 1, 13.0 / 30000}, {186, 'b', 2, 13.0 / 30000},        // (1/3,2/3,z)
      {225, 'a', 1, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + c.letter + " row " + std::to_string(c.row));
    EXPECT_DOUBLE_EQ(wyckoff_place_tolerance(cinter_matrix(c.group, c.letter), c.row), c.tolerance);
  }
}

// The positions whose triple holds 2x in a place the position fixes (as International Tables
// list them): each takes its coordinates written to three or four decimals, whatever the
// rounding of x and 2x, and refuses a 2x place 1.1e-3 beyond twice the x given.
TEST(WyckoffParameters, EveryTwoXPlaceTakesThreeDecimals) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  struct Position {
    int32_t group;
    char letter;
    const char* triple;
  };
  const Position positions[] = {
      {178, 'b', "(x,2x,1/4)"}, {179, 'b', "(x,2x,3/4)"}, {180, 'i', "(x,2x,0)"},  {180, 'j', "(x,2x,1/2)"},
      {181, 'i', "(x,2x,0)"},   {181, 'j', "(x,2x,1/2)"}, {182, 'h', "(x,2x,1/4)"}, {191, 'l', "(x,2x,0)"},
      {191, 'm', "(x,2x,1/2)"}, {191, 'o', "(x,2x,z)"},   {192, 'k', "(x,2x,1/4)"}, {193, 'i', "(x,2x,0)"},
      {194, 'h', "(x,2x,1/4)"}, {194, 'k', "(x,2x,z)"},
  };
  // The table holds these and no other.
  int found = 0;
  testing::for_each_wyckoff_position([&](int32_t g, int32_t w, int32_t) {
    if (wyckoff_triple_text(cinter_matrix(g, static_cast<char>('a' + w - 1))).find("2x") != std::string::npos) ++found;
  });
  EXPECT_EQ(found, 14);
  for (const Position& p : positions) {
    SCOPED_TRACE(std::to_string(p.group) + p.letter);
    const WyckoffMatrix m = cinter_matrix(p.group, p.letter);
    ASSERT_EQ(wyckoff_triple_text(m), p.triple);
    for (const double scale : {1e3, 1e4}) {
      for (int k = 1; k < 48; ++k) {
        const double x = k / 48.0;
        Point exact{};
        dget_wyc_xyz({x, 0.0, 0.3141}, m, exact);
        Point written{};
        for (int i = 0; i < 3; ++i) {
          written[static_cast<std::size_t>(i)] = std::round(exact[static_cast<std::size_t>(i)] * scale) / scale;
        }
        EXPECT_EQ(fixed_parameter_refusal("p", m, written, 3), "") << x << " " << scale;
        // Measured from twice the x written: 1.09e-3 is taken, 1.11e-3 refused, on both sides.
        for (const double off : {1.09e-3, -1.09e-3}) {
          Point near = written;
          near[1] = 2.0 * written[0] + off;
          EXPECT_EQ(fixed_parameter_refusal("p", m, near, 3), "") << x << " " << off;
        }
        for (const double off : {1.11e-3, -1.11e-3}) {
          Point far = written;
          far[1] = 2.0 * written[0] + off;
          EXPECT_NE(fixed_parameter_refusal("p", m, far, 3), "") << x << " " << off;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sgl
