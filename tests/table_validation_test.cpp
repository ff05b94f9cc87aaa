// Validation of the shared data tables after loading: every index within the extent it indexes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "library/tables/common_space.hpp"
#include "library/tables/common_wyckoff.hpp"
#include "library/tables/space_checks.hpp"
#include "library/tables/table_loader.hpp"
#include "tests/bomb_trap.hpp"
#include "tests/table_files.hpp"

namespace sgl {
namespace {

using testing::BombTrap;
using testing::Bombed;
using testing::minimal_space;
using testing::minimal_wyckoff;

TEST(TableValidation, ConsistentBlocksPass) {
  BombTrap trap;
  EXPECT_NO_THROW(validate_common_space(*minimal_space()));
  EXPECT_NO_THROW(validate_common_wyckoff(*minimal_wyckoff()));
}

struct SpaceFault {
  const char* name;
  const char* entry;  // the entry the stop names
  std::function<void(CommonSpace&)> damage;
};
void PrintTo(const SpaceFault& f, std::ostream* os) { *os << f.name; }

class SpaceFaults : public ::testing::TestWithParam<SpaceFault> {};
// The stop names the damaged entry: a fault caught by an earlier check for another reason
// would name a different one.
std::string entry_report(const char* entry, const char* file) {
  return std::string(" Error: invalid data table entry ") + entry + " in " + file + "\n";
}

TEST_P(SpaceFaults, StopNamingTheEntry) {
  auto s = minimal_space();
  GetParam().damage(*s);
  EXPECT_EQ(testing::stop_output([&] { validate_common_space(*s); }), entry_report(GetParam().entry, "data_space.bin"));
}
INSTANTIATE_TEST_SUITE_P(
    TableValidation, SpaceFaults,
    ::testing::Values(
        SpaceFault{"first_op_beyond_table", "sg_first_op(5)", [](CommonSpace& s) { s.sg_first_op(5) = 6001; }},
        SpaceFault{"op_list_runs_past_table", "sg_first_op(7)", [](CommonSpace& s) {
          // Only group 7 has a point group of order 2, so only its run can leave the table.
          s.pg_order(2) = 2;
          s.sg_point_group(7) = 2;
          s.sg_first_op(7) = 6000;
        }},
        SpaceFault{"first_op_zero", "sg_first_op(230)", [](CommonSpace& s) { s.sg_first_op(230) = 0; }},
        SpaceFault{"group_order_above_48", "pg_order(32)", [](CommonSpace& s) { s.pg_order(32) = 49; }},
        SpaceFault{"point_group_zero", "sg_point_group(1)", [](CommonSpace& s) { s.sg_point_group(1) = 0; }},
        SpaceFault{"point_group_33", "sg_point_group(17)", [](CommonSpace& s) { s.sg_point_group(17) = 33; }},
        SpaceFault{"bravais_15", "sg_bravais(3)", [](CommonSpace& s) { s.sg_bravais(3) = 15; }},
        SpaceFault{"bravais_point_group", "bravais_point_group(14)", [](CommonSpace& s) { s.bravais_point_group(14) = 33; }},
        SpaceFault{"default_setting_342", "sg_default_setting(9)", [](CommonSpace& s) { s.sg_default_setting(9) = 342; }},
        SpaceFault{"setting_count_342", "setting_count", [](CommonSpace& s) { s.setting_count() = 342; }},
        SpaceFault{"setting_sg_231", "setting_sg(1)", [](CommonSpace& s) { s.setting_sg(1) = 231; }},
        SpaceFault{"zero_lattice_denominator", "lattice_transform_den(2,5)", [](CommonSpace& s) { s.lattice_transform_den(2, 5) = 0; }},
        SpaceFault{"zero_record_denominator", "sg_op_table(4,1)", [](CommonSpace& s) { s.sg_op_table(4, 1) = 0; }},
        SpaceFault{"record_op_73", "sg_op_table(5,1)", [](CommonSpace& s) { s.sg_op_table(5, 1) = 73; }},
        SpaceFault{"hexagonal_group_cubic_op", "sg_op_table(5,1)", [](CommonSpace& s) { s.sg_first_op(150) = 1; }},
        SpaceFault{"cubic_group_hexagonal_op", "sg_op_table(5,2)", [](CommonSpace& s) { s.sg_first_op(200) = 2; }},
        SpaceFault{"generator_run_zero", "sg_first_generator(1,1)", [](CommonSpace& s) {
          s.pg_generator_count(1) = 1;
          s.pg_generators(1, 1) = 1;
        }},
        SpaceFault{"setting_generator_beyond", "setting_first_generator(1)", [](CommonSpace& s) {
          s.pg_generator_count(1) = 1;
          s.pg_generators(1, 1) = 1;
          for (int g = 1; g <= 230; ++g)
            for (int b = 1; b <= 5; ++b) s.sg_first_generator(g, b) = s.sg_first_op(g);
          s.setting_first_generator(1) = 6001;
        }},
        SpaceFault{"generator_count_6", "pg_generator_count(4)", [](CommonSpace& s) { s.pg_generator_count(4) = 6; }},
        SpaceFault{"pg_generator_73", "pg_generators(5,32)", [](CommonSpace& s) { s.pg_generators(5, 32) = 73; }},
        SpaceFault{"product_leaves_list", "point_op_product(3,4)", [](CommonSpace& s) { s.point_op_product(3, 4) = 50; }},
        SpaceFault{"product_zero", "point_op_product(60,50)", [](CommonSpace& s) { s.point_op_product(60, 50) = 0; }},
        SpaceFault{"inverse_leaves_list", "point_op_inverse(49)", [](CommonSpace& s) { s.point_op_inverse(49) = 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableValidation, UnusedEntriesAreNotChecked) {
  auto s = minimal_space();
  // Products across the two lists, setting entries beyond the count, records no group uses and
  // generator positions of point groups without generators hold anything.
  s->point_op_product(3, 60) = 0;
  s->setting_sg(231) = 999;
  s->sg_op_table(5, 3000) = 100;
  s->sg_first_generator(1, 1) = 0;
  BombTrap trap;
  EXPECT_NO_THROW(validate_common_space(*s));
}

std::unique_ptr<CommonSpace> committed_space() {
  auto s = std::make_unique<CommonSpace>();
  load_table_block(SGL_DATA_DIR, "data_space.bin", *s);
  return s;
}

// The committed tables go through the quick paths of the checks: every operator list closed from
// its generators, the repeated setting transforms passed as repeated.
TEST(TableValidation, QuickPathsTakeTheCommittedTables) {
  const auto s = committed_space();
  space_checks::Work work;
  BombTrap trap;
  EXPECT_NO_THROW(space_checks::validate(*s, "data_space.bin", work));
  EXPECT_EQ(work.lists_by_generators, kSpaceGroupCount);
  EXPECT_EQ(work.lists_by_pairs, 0);
  EXPECT_GT(work.transforms_repeated, 1000);
}

// The closure decided from generators agrees with the test of every pair on each group's list
// with one record changed: a translation moved by one step of its denominator (by a half where it
// has none), or a point operation replaced by one of the list that the group lacks.
TEST(TableValidation, ClosureFromGeneratorsAgreesWithEveryPair) {
  const auto s = committed_space();
  int cases = 0, faulty = 0;
  for (int g = 1; g <= kSpaceGroupCount; ++g) {
    ASSERT_TRUE(space_checks::closed_by_generators(*s, g)) << g;
    ASSERT_EQ(space_checks::closure_fault(*s, g), (std::array<int, 2>{0, 0})) << g;
    const int first = s->sg_first_op(g);
    const int order = s->pg_order(s->sg_point_group(g));
    const int list_first = g >= 143 && g <= 194 ? 49 : 1;
    const int list_last = g >= 143 && g <= 194 ? 72 : 48;
    for (int r = first + 1; r < first + order; ++r) {
      std::array<int8_t, 5> kept{};
      for (int i = 1; i <= 5; ++i) kept[static_cast<std::size_t>(i - 1)] = s->sg_op_table(i, r);
      const auto check = [&](const char* what) {
        const bool closed = space_checks::closure_fault(*s, g) == std::array<int, 2>{0, 0};
        EXPECT_EQ(space_checks::closed_by_generators(*s, g), closed) << "group " << g << " record " << r << " " << what;
        ++cases;
        faulty += closed ? 0 : 1;
        for (int i = 1; i <= 5; ++i) s->sg_op_table(i, r) = kept[static_cast<std::size_t>(i - 1)];
      };
      const int i = (r - first) % 3 + 1;
      if (s->sg_op_table(4, r) == 1) {
        s->sg_op_table(i, r) = 1;
        s->sg_op_table(4, r) = 2;
      } else {
        s->sg_op_table(i, r) = static_cast<int8_t>((s->sg_op_table(i, r) + 1) % s->sg_op_table(4, r));
      }
      check("translation");
      for (int op = list_first; op <= list_last; ++op) {
        bool in_group = false;
        for (int q = first; q < first + order; ++q) in_group = in_group || s->sg_op_table(5, q) == op;
        if (in_group) continue;
        s->sg_op_table(5, r) = static_cast<int8_t>(op);
        check("operation");
        break;
      }
    }
  }
  EXPECT_GT(cases, 4000);
  EXPECT_GT(faulty, cases / 2);
}

// The same agreement with the translations of all the improper operators of a list moved by one
// vector: a move that every proper operator keeps up to the lattice passes the products of the
// proper generators, and only the products of two improper operators can show it.
TEST(TableValidation, ClosureFromGeneratorsAgreesWithImproperOperatorsMoved) {
  const auto s = committed_space();
  int cases = 0, faulty = 0;
  for (int g = 1; g <= kSpaceGroupCount; ++g) {
    const int first = s->sg_first_op(g);
    const int order = s->pg_order(s->sg_point_group(g));
    for (const std::array<int, 3>& quarters : {std::array<int, 3>{0, 0, 1}, std::array<int, 3>{1, 0, 0},
                                               std::array<int, 3>{0, 2, 2}, std::array<int, 3>{2, 2, 2}}) {
      std::vector<std::array<int8_t, 5>> kept;
      bool moved = false;
      for (int r = first; r < first + order; ++r) {
        std::array<int8_t, 5> record{};
        for (int i = 1; i <= 5; ++i) record[static_cast<std::size_t>(i - 1)] = s->sg_op_table(i, r);
        kept.push_back(record);
        if (s->point_op_proper(record[4]).value) continue;
        // t + quarters / 4 over the denominator lcm(d, 4), reduced into [0, 1).
        const int d = record[3];
        const int common = std::lcm(d, 4);
        for (int i = 1; i <= 3; ++i) {
          const int numerator = record[static_cast<std::size_t>(i - 1)] * (common / d) + quarters[static_cast<std::size_t>(i - 1)] * (common / 4);
          s->sg_op_table(i, r) = static_cast<int8_t>(numerator % common);
        }
        s->sg_op_table(4, r) = static_cast<int8_t>(common);
        moved = true;
      }
      if (moved) {
        const bool closed = space_checks::closure_fault(*s, g) == std::array<int, 2>{0, 0};
        EXPECT_EQ(space_checks::closed_by_generators(*s, g), closed) << "group " << g;
        ++cases;
        faulty += closed ? 0 : 1;
      }
      for (int r = first; r < first + order; ++r)
        for (int i = 1; i <= 5; ++i) s->sg_op_table(i, r) = kept[static_cast<std::size_t>(r - first)][static_cast<std::size_t>(i - 1)];
    }
  }
  EXPECT_GT(cases, 600);
  EXPECT_GT(faulty, cases / 4);
}

// A list that passes the test of its generator's products but not of every pair, which the
// closure from generators must leave to the test of every pair: the fourfold rotation about x with
// translations (0, 1/4, 1/2) on a lattice whose matrices diag(1, 1, 2) and diag(2, 2, 1) (over 2)
// make that rotation not integral on the primitive basis.
TEST(TableValidation, ClosureFromGeneratorsNeedsIntegralRotations) {
  auto s = minimal_space();
  const auto find = [&](const std::array<int32_t, 9>& m) {
    for (int k = 1; k <= 48; ++k) {
      bool same = true;
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) same = same && s->point_op_rot(i, j, k) == m[static_cast<std::size_t>(3 * (j - 1) + i - 1)];
      if (same) return k;
    }
    return 0;
  };
  const int fourfold = find({1, 0, 0, 0, 0, 1, 0, -1, 0});  // by columns: y to z, z to -y
  const int twofold = find({1, 0, 0, 0, -1, 0, 0, 0, -1});
  const int threequarter = find({1, 0, 0, 0, 0, -1, 0, 1, 0});
  ASSERT_NE(fourfold * twofold * threequarter, 0);
  const int l = 1, g = 2, first = 3000;
  for (int n = 1; n <= 2; ++n)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) s->lattice_transform(i, j, n, l) = i != j ? 0 : (n == 1) == (i == 3) ? 2 : 1;
  s->lattice_transform_den(1, l) = 2;
  s->sg_bravais(g) = l;
  s->sg_point_group(g) = 5;
  s->pg_order(5) = 4;
  s->sg_first_op(g) = first;
  const int records[4][5] = {{0, 0, 0, 1, 1}, {0, 1, 2, 4, fourfold}, {0, 0, 0, 1, twofold}, {0, 1, 2, 4, threequarter}};
  for (int r = 0; r < 4; ++r)
    for (int i = 1; i <= 5; ++i) s->sg_op_table(i, first + r) = static_cast<int8_t>(records[r][i - 1]);
  EXPECT_NE(space_checks::closure_fault(*s, g), (std::array<int, 2>{0, 0}));
  EXPECT_FALSE(space_checks::closed_by_generators(*s, g));
}

// A setting-transform pair that repeats the one before in all but its first or its last entry is
// named.
TEST(TableValidation, TransformRepeatedButForOneEntryIsNamed) {
  const auto s = committed_space();
  // The first pair of the groups' slots that repeats the one before it.
  const int slot = 1;
  int g = 2;
  while (g <= kSpaceGroupCount && !std::equal(&s->setting_transform(1, 1, 1, g, slot),
                                              &s->setting_transform(1, 1, 1, g, slot) + 32,
                                              &s->setting_transform(1, 1, 1, g - 1, slot))) {
    ++g;
  }
  ASSERT_LE(g, kSpaceGroupCount);
  const std::string entry = "setting_transform(:,:,:," + std::to_string(g) + "," + std::to_string(slot) + ")";
  for (int32_t* at : {&s->setting_transform(1, 1, 1, g, slot), &s->setting_transform(4, 4, 2, g, slot)}) {
    const int32_t kept = *at;
    *at += 1;
    EXPECT_EQ(testing::stop_output([&] { validate_common_space(*s); }), entry_report(entry.c_str(), "data_space.bin"));
    *at = kept;
  }
}

struct WyckoffFault {
  const char* name;
  const char* entry;
  std::function<void(CommonWyckoff&)> damage;
};
void PrintTo(const WyckoffFault& f, std::ostream* os) { *os << f.name; }

class WyckoffFaults : public ::testing::TestWithParam<WyckoffFault> {};
TEST_P(WyckoffFaults, StopNamingTheEntry) {
  auto w = minimal_wyckoff();
  GetParam().damage(*w);
  EXPECT_EQ(testing::stop_output([&] { validate_common_wyckoff(*w); }), entry_report(GetParam().entry, "data_wyckoff.bin"));
}
INSTANTIATE_TEST_SUITE_P(
    TableValidation, WyckoffFaults,
    ::testing::Values(
        WyckoffFault{"first_position_zero", "wyc_first(4)", [](CommonWyckoff& w) { w.wyc_first(4) = 0; }},
        WyckoffFault{"positions_run_past_1731", "wyc_first(230)", [](CommonWyckoff& w) { w.wyc_first(230) = 1730; w.wyc_count(230) = 3; }},
        WyckoffFault{"negative_count", "wyc_count(2)", [](CommonWyckoff& w) { w.wyc_count(2) = -1; }},
        WyckoffFault{"site_point_group_33", "wyc_site_point_group(17)", [](CommonWyckoff& w) { w.wyc_site_point_group(17) = 33; }},
        WyckoffFault{"zero_fixed_point_denominator", "wyc_matrix_table(4,1,100)", [](CommonWyckoff& w) { w.wyc_matrix_table(4, 1, 100) = 0; }},
        WyckoffFault{"list_first_zero", "pg_list_first(3)", [](CommonWyckoff& w) { w.pg_list_count(3) = 1; }},
        WyckoffFault{"lists_run_past_152", "pg_list_first(3)", [](CommonWyckoff& w) { w.pg_list_first(3) = 150; w.pg_list_count(3) = 4; }},
        WyckoffFault{"element_73", "pg_element_list(48,152)", [](CommonWyckoff& w) { w.pg_element_list(48, 152) = 73; }},
        WyckoffFault{"element_negative", "pg_element_list(1,1)", [](CommonWyckoff& w) { w.pg_element_list(1, 1) = -1; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sgl
