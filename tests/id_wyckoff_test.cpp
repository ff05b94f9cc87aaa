// Identification of Wyckoff positions and parameters from points.
#include "library/groups/id_wyckoff.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "library/groups/change_setting.hpp"
#include "library/groups/wyckoff_orbits.hpp"
#include "tests/bomb_trap.hpp"
#include "tests/group_tables.hpp"

namespace sgl {
namespace {

using testing::Bombed;
using testing::BombTrap;
using testing::random_wyckoff_parameters;
using testing::space_tables;
using testing::table_wyckoff_matrix;
using testing::wyckoff_tables;

using Point = std::array<double, 3>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FoldWyckoffParameter, IntoMinusHalfToHalf) {
  struct Case {
    double in;
    double out;
  };
  for (const Case& c : {Case{0.5, 0.5}, Case{-0.5, -0.5}, Case{0.75, -0.25}, Case{-0.75, 0.25},
                        Case{1.5, 0.5}, Case{-1.5, -0.5}, Case{2.25, 0.25}, Case{1.0, 0.0},
                        Case{-3.0, 0.0}, Case{0.0, 0.0}, Case{0.3, 0.3}, Case{7.6, 7.6 - 8.0},
                        Case{1e17, 0.0}, Case{-1e300, 0.0}, Case{4503599627370495.5, 0.5}}) {
    EXPECT_EQ(fold_wyckoff_parameter(c.in, "test"), c.out) << c.in;
  }
}

TEST(FoldWyckoffParameter, NonFiniteValuesStop) {
  BombTrap trap;
  for (double v : {kNaN, kInf, -kInf}) {
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(fold_wyckoff_parameter(v, "id_wyckoff4d"), Bombed) << v;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              " Error in id_wyckoff4d: value is not finite\n");
  }
}

struct IdCase {
  const char* what;
  int32_t group;
  Point point;  // in "cinter"
  int32_t w;
  Point params;
};

TEST(IdWyckoff4d, CasesByHand) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  const std::vector<IdCase> cases{
      {"P-1 origin: 1a before the general position", 2, {0, 0, 0}, 1, {0, 0, 0}},
      {"P-1 (1/2,1/2,1/2): 1h", 2, {0.5, 0.5, 0.5}, 8, {0, 0, 0}},
      {"P-1 lattice translate of the origin", 2, {1, -2, 3}, 1, {0, 0, 0}},
      {"P1: 0.5 stays, -0.5 comes back from the solver as 0.5, 0.75 folds",
       1,
       {0.5, -0.5, 0.75},
       1,
       {0.5, 0.5, -0.25}},
      {"P1: a coordinate far outside the cell", 1, {1e17, 0.25, 0.25}, 1, {0, 0.25, 0.25}},
      {"Pm-3m body centre: 1b", 221, {0.5, 0.5, 0.5}, 2, {0, 0, 0}},
  };
  for (const IdCase& c : cases) {
    int32_t w = -1;
    Point params{9, 9, 9};
    id_wyckoff4d(space_tables(), wyckoff_tables(), c.group, c.point, "cinter", w, params);
    EXPECT_EQ(w, c.w) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(params[i], c.params[i], 1e-12) << c.what;
  }
}

TEST(IdWyckoff4d, NonFinitePointsStop) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  BombTrap trap;
  for (const Point& p : {Point{kNaN, 0, 0}, Point{0, kInf, 0}, Point{0, 0, -kInf}}) {
    int32_t w = 0;
    Point params{};
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(id_wyckoff4d(space_tables(), wyckoff_tables(), 2, p, "cinter", w, params), Bombed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              " Error in id_wyckoff4d: coordinate is not finite\n");
  }
}

// Number of points of a position's parameter space that fall on one point modulo the lattice:
// the greatest common divisor of the maximal minors of its present direction columns.
int64_t parameter_multiplicity(const WyckoffMatrix& w) {
  std::vector<std::array<int64_t, 3>> cols;
  for (int j = 2; j <= 4; ++j)
    if (m4(w, 4, j) != 0) cols.push_back({m4(w, 1, j), m4(w, 2, j), m4(w, 3, j)});
  int64_t g = 0;
  if (cols.empty()) return 1;
  if (cols.size() == 1) {
    for (int i = 0; i < 3; ++i) g = std::gcd(g, cols[0][i]);
  } else if (cols.size() == 2) {
    for (int i = 0; i < 3; ++i)
      for (int k = i + 1; k < 3; ++k)
        g = std::gcd(g, cols[0][i] * cols[1][k] - cols[0][k] * cols[1][i]);
  } else {
    const auto& a = cols[0];
    const auto& b = cols[1];
    const auto& c = cols[2];
    g = std::llabs(a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
                   c[0] * (a[1] * b[2] - a[2] * b[1]));
  }
  return g;
}

// Every position of every group: a point of it with random parameters, written in "cinter",
// is identified as that position, and the parameters come back (where the position's
// parameters are unique modulo the lattice; elsewhere parameters of the same point).
TEST(IdWyckoff4d, EveryPositionFromARandomPointInCinter) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  const CommonSpace& cs = space_tables();
  const CommonWyckoff& cw = wyckoff_tables();
  std::mt19937 rng(4242);
  int32_t ambiguous = 0;
  testing::for_each_wyckoff_position([&](int32_t g, int32_t w, int32_t k) {
    const WyckoffMatrix pml = table_wyckoff_matrix(k);
    WyckoffMatrix cinter;
    wyckoff_change_setting(cs, g, "pml", "cinter", pml, cinter);
    Point x = random_wyckoff_parameters(rng);
    for (int j = 0; j < 3; ++j)
      if (m4(pml, 4, j + 2) == 0) x[j] = 0.0;
    Point point;
    dget_wyc_xyz(x, cinter, point);

    int32_t found = 0;
    Point y{};
    id_wyckoff4d(cs, cw, g, point, "cinter", found, y);
    ASSERT_EQ(found, w);
    for (int j = 0; j < 3; ++j) {
      if (m4(pml, 4, j + 2) == 0) {
        EXPECT_EQ(y[j], 0.0) << "absent parameter " << j + 1;
      }
    }

    if (parameter_multiplicity(pml) == 1) {
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(y[j], x[j], 1e-9) << "parameter " << j + 1;
    } else {
      ++ambiguous;
      WyckoffMatrix first = pml;
      for (int j = 1; j <= 4; ++j)
        if (m4(first, 4, j) == 0) m4(first, 4, j) = 1;
      Point expected, rebuilt;
      dxyz_change_setting(cs, g, "cinter", "pml", point, expected);
      dget_wyc_xyz(y, first, rebuilt);
      EXPECT_TRUE(testing::same_modulo_lattice(rebuilt, expected));
    }
  });
  RecordProperty("positions_with_several_parameter_values", ambiguous);
}

TEST(IdWyckoffTyped, CasesByHand) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  const std::vector<IdCase> cases{
      // Magnesium's 2c (1/3,2/3,1/4) in P6_3/mmc to five and to six decimals: the same
      // position (to five decimals the exact search took it for 6h at x = 1/3, whose six atoms
      // lie 1e-4 apart).
      {"P6_3/mmc 2c to five decimals", 194, {0.33333, 0.66667, 0.25}, 3, {0, 0, 0}},
      {"P6_3/mmc 2c to six decimals", 194, {0.333333, 0.666667, 0.25}, 3, {0, 0, 0}},
      // To three decimals 1/3 is 0.333, 1/3000 off; the place takes that and 1e-4 more.
      {"P6_3/mmc 2c to three decimals", 194, {0.333, 0.667, 0.25}, 3, {0, 0, 0}},
      {"P6_3/mmc 2c 13/30000 off", 194, {0.3329, 0.6671, 0.25}, 3, {0, 0, 0}},
      // A place given by x takes x's rounding at three decimals (5e-4) and 1e-4 more: R-3m's 2c
      // (x,x,x) in rhombohedral axes.
      {"R-3m 2c with y 2e-4 off x", 166, {0.3, 0.3002, 0.3}, 3, {0.3, 0, 0}},
      // The tolerance is that of each place in the setting typed: C2/m's 4g (0,y,0) takes x
      // within 1e-4 of 0 only (in the primitive setting its places mix x and y).
      {"C2/m 8j 1.5e-4 off 4g", 12, {0.00015, 0.3, 0}, 10, {0.00015, 0.3, 0}},
      // Ni3Sn's Ni on 6h (x,2x,1/4), x = 5/6 to four decimals: 2x is 1e-4 off twice 0.8333.
      {"P6_3/mmc 6h with x = 0.8333 and 2x = 0.6667", 194, {0.8333, 0.6667, 0.25}, 8, {-0.1667, 0, 0}},
      {"P6_3/mmc 6h with x = 0.2083 and 2x = 0.4165", 194, {0.2083, 0.4165, 0.25}, 8, {0.2083, 0, 0}},
      // Fm-3m 8c (1/4,1/4,1/4) through a centring translation, in the setting typed: 1e-4 off.
      {"Fm-3m 8c at (3/4,1/4,1/4)", 225, {0.75, 0.25, 0.2501}, 3, {0, 0, 0}},
      {"P-1 origin within 1e-4", 2, {0.0001, -0.0001, 1.0001}, 1, {0, 0, 0}},
  };
  for (const IdCase& c : cases) {
    int32_t w = -1;
    Point params{9, 9, 9};
    id_wyckoff_typed(space_tables(), wyckoff_tables(), c.group, c.point, "cinter", w, params);
    EXPECT_EQ(w, c.w) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(params[i], c.params[i], 1e-12) << c.what;
  }
  // 1e-4 beyond the tolerance of a place is no longer it.
  const std::vector<IdCase> elsewhere{
      {"P6_3/mmc 4.4e-4 off 2c", 194, {0.33289, 0.667, 0.25}, 3, {}},
      {"Fm-3m 2e-4 off 8c", 225, {0.75, 0.25, 0.2502}, 3, {}},
      {"P-1 2e-4 off the origin", 2, {0.0002, 0, 0}, 1, {}},
  };
  for (const IdCase& c : elsewhere) {
    int32_t w = -1;
    Point params{};
    id_wyckoff_typed(space_tables(), wyckoff_tables(), c.group, c.point, "cinter", w, params);
    EXPECT_NE(w, c.w) << c.what;
  }
}

// Every position of every group, its point in "cinter" exact and written to four and to three
// decimals (the rounding of a typed line): the search for typed coordinates finds the position, with the
// parameters of the exact search for the exact point. The parameters are chosen away from the
// values and relations (x = y, 2x = y, x + y = 1/2, ...) where a position meets a more special
// one, where a point within the tolerance of the special position is rightly taken for it.
TEST(IdWyckoffTyped, EveryPositionFromItsPointExactAndToFewDecimals) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  const CommonSpace& cs = space_tables();
  const CommonWyckoff& cw = wyckoff_tables();
  testing::for_each_wyckoff_position([&](int32_t g, int32_t w, int32_t k) {
    WyckoffMatrix cinter = table_wyckoff_matrix(k);
    wyckoff_change_setting(cs, g, "pml", "cinter", cinter, cinter);
    Point point;
    dget_wyc_xyz({0.073127, 0.191349, 0.354683}, cinter, point);
    int32_t exact_w = 0, found = 0;
    Point exact_y{}, y{};
    id_wyckoff4d(cs, cw, g, point, "cinter", exact_w, exact_y);
    id_wyckoff_typed(cs, cw, g, point, "cinter", found, y);
    ASSERT_EQ(exact_w, w);
    EXPECT_EQ(found, w);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(y[j], exact_y[j], 1e-9) << "parameter " << j + 1;
    for (const double scale : {1e4, 1e3}) {
      Point written = point;
      for (double& c : written) c = std::round(c * scale) / scale;
      id_wyckoff_typed(cs, cw, g, written, "cinter", found, y);
      EXPECT_EQ(found, w) << "written " << written[0] << " " << written[1] << " " << written[2];
    }
  });
}

TEST(IdWyckoffTyped, NonFinitePointsStopNamingIt) {
  SGL_REQUIRE_WYCKOFF_TABLES();
  BombTrap trap;
  int32_t w = 0;
  Point params{};
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(id_wyckoff_typed(space_tables(), wyckoff_tables(), 2, {0, kNaN, 0}, "cinter", w, params), Bombed);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Error in id_wyckoff_typed: coordinate is not finite\n");
}

}  // namespace
}  // namespace sgl
