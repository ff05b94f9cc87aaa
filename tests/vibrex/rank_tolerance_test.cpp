// The rank tolerance of the double-precision reduction of invariant subspaces, on the two runs
// whose rank decisions come closest to it from either side: in group 62 at V5 a pivot of 0.053
// must be kept, in group 230 at GP an entry of 3.6e-5 must be dropped as rounding. The measuring
// driver reduces every subspace that single precision decides in double precision as well; both
// reductions must give the same subspaces there. A tolerance moved past either margin makes the
// double reduction give another dimension, though no report of the program changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/table_files.hpp"
#include "tests/text_io_child.hpp"

namespace vibrex {
namespace {

struct Margins {
  long long reductions = -1, other_dimension = -1;
  double smallest_pivot = 0, largest_dropped = 0, basis_difference = 0;
};

// The measuring driver on one input: its report must be the program's, byte for byte.
Margins measured(const std::string& input) {
  sgl::testing::TempDir dir;
  text_io_test::ChildOptions options;
  options.input = input;
  options.cwd = dir.path().string();
  options.environment = {std::string("XTALDIR=") + SGL_DATA_DIR};
  const std::string file = dir.slash() + "margins";
  const auto run = text_io_test::run_child({std::string(SGL_DRIVER_DIR) + "/vibrex_rank_margins", file, "all"}, options);
  const auto program = text_io_test::run_child({std::string(SGL_BIN_DIR) + "/vibrex"}, options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, program.out);
  // Lines "measured <reductions> <pivot> <dropped>" and "compared <count> <difference>"; a margin
  // of no reduction is written "inf", which strtod reads.
  Margins m;
  std::istringstream lines(sgl::testing::slurp(file));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.size() == 4 && w[0] == "measured") {
      m.reductions = std::stoll(w[1]);
      m.smallest_pivot = std::strtod(w[2].c_str(), nullptr);
      m.largest_dropped = std::strtod(w[3].c_str(), nullptr);
    } else if (w.size() == 3 && w[0] == "compared") {
      m.other_dimension = std::stoll(w[1]);
      m.basis_difference = std::strtod(w[2].c_str(), nullptr);
    }
  }
  return m;
}

TEST(RankTolerance, DoubleReductionAgreesAtTheClosestDecisions) {
  const struct {
    const char* what;
    std::string input;
    double pivot_below, dropped_above;  // the margin each run holds
  } cases[] = {
      {"Pnma at V5: the smallest pivot kept",
       "sweep 62 set 1\n62\n4.1 4.6 5.3 90 90 90\n2\nA 4a 0 0 0\nB 4c 0.1173 0 0.3389\n1\nV5 1/6 1/5\n", 0.06, 0.0},
      {"Ia-3d at GP: the largest entry dropped",
       "sweep 230 set 2\n230\n5 5 5 90 90 90\n2\nA 16a 0 0 0\nB 32e 0.1381 0 0\n1\nGP 1/4 1/3 1/5\n", 1.0, 3.5e-5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Margins m = measured(c.input);
    ASSERT_GT(m.reductions, 0);
    // The run still holds its extreme.
    EXPECT_LT(m.smallest_pivot, c.pivot_below);
    EXPECT_GT(m.largest_dropped, c.dropped_above);
    // Same dimension everywhere, and the same basis up to the rounding of single precision.
    EXPECT_EQ(m.other_dimension, 0);
    EXPECT_LE(m.basis_difference, 1e-4);
  }
}

}  // namespace
}  // namespace vibrex
