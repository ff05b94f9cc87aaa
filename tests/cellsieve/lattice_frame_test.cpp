// The frame of the point operations: the symmetry of a lattice within the strain tolerance in
// any basis and orientation, the largest group in a set that is no group, the frame that holds a
// group, and the search's choice between the input's frame and a turned one.
#include "cellsieve/lattice_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cellsieve/real_equations.hpp"
#include "tests/cellsieve/search_support.hpp"

namespace cellsieve {
namespace {

using sgl::Mat3i;
using testing::Input;
using testing::SearchRun;

// The operations of "symmetry.dat" (the search run loads the tables).
const PointOps& file_ops() {
  static SearchRun run{Input{}};
  return run->ops;
}

// Columns: a, b, c in the standard orientation of the parameters.
Mat3 standard_lattice(const std::array<double, 6>& p) {
  const double d = std::acos(-1.0) / 180.0;
  const double ca = std::cos(p[3] * d), cb = std::cos(p[4] * d), cg = std::cos(p[5] * d), sg = std::sin(p[5] * d);
  const double cx = p[2] * cb, cy = p[2] * (ca - cb * cg) / sg;
  return {p[0], 0, 0, p[1] * cg, p[1] * sg, 0, cx, cy, std::sqrt(p[2] * p[2] - cx * cx - cy * cy)};
}

Mat3 random_rotation(std::mt19937& rng) {
  std::normal_distribution<double> n;
  std::array<Vec3, 3> v{};
  for (auto& c : v)
    for (double& x : c) x = n(rng);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < i; ++j) {
      double d = 0;
      for (int k = 0; k < 3; ++k) d += v[i][k] * v[j][k];
      for (int k = 0; k < 3; ++k) v[i][k] -= d * v[j][k];
    }
    const double l = length(v[i]);
    for (double& x : v[i]) x /= l;
  }
  Mat3 q{};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) at(q, i, j) = v[j - 1][i - 1];
  if (detmat(q) < 0)
    for (int i = 1; i <= 3; ++i) at(q, i, 3) = -at(q, i, 3);
  return q;
}

// A random basis change with entries -1, 0, 1 and determinant 1 that keeps the basis usable.
Mat3 random_unimodular(std::mt19937& rng, const Mat3& p) {
  std::uniform_int_distribution<int> e(-1, 1);
  while (true) {
    Mat3 u{};
    for (double& x : u) x = e(rng);
    if (std::fabs(detmat(u) - 1.0) > 0.5) continue;
    Mat3 b{};
    matrix_mlt(p, u, b);
    double longest = longest_column(b), shortest = 1e300;
    for (int j = 1; j <= 3; ++j) shortest = std::min(shortest, length(mat_column(b, j)));
    if (longest < 3.0 * shortest) return u;
  }
}

Mat3 inverse(const Mat3& a) {
  Mat3 b{};
  int32_t err = 0;
  matrix_inverse(a, b, err);
  EXPECT_EQ(err, 0);
  return b;
}

Vec3 lengths(const Mat3& p) { return {length(mat_column(p, 1)), length(mat_column(p, 2)), length(mat_column(p, 3))}; }

struct Lattice {
  std::string name;
  std::array<double, 6> params;
  Mat3 to_primitive;  // columns: the primitive vectors in conventional coordinates
  size_t symmetry;    // the order of the lattice's point group
};

const Mat3 kP = kIdentity3;
const Mat3 kI = {-0.5, 0.5, 0.5, 0.5, -0.5, 0.5, 0.5, 0.5, -0.5};
const Mat3 kF = {0, 0.5, 0.5, 0.5, 0, 0.5, 0.5, 0.5, 0};
const Mat3 kC = {0.5, -0.5, 0, 0.5, 0.5, 0, 0, 0, 1};
const Mat3 kR = {2.0 / 3, 1.0 / 3, 1.0 / 3, -1.0 / 3, 1.0 / 3, 1.0 / 3, -1.0 / 3, -2.0 / 3, 1.0 / 3};

const std::vector<Lattice>& bravais_lattices() {
  static const std::vector<Lattice> lattices = {
      {"cP", {4, 4, 4, 90, 90, 90}, kP, 48},          {"cI", {4, 4, 4, 90, 90, 90}, kI, 48},
      {"cF", {4, 4, 4, 90, 90, 90}, kF, 48},          {"hP", {3, 3, 5, 90, 90, 120}, kP, 24},
      {"hR", {3, 3, 9, 90, 90, 120}, kR, 12},         {"tP", {4, 4, 6, 90, 90, 90}, kP, 16},
      {"tI", {4, 4, 6, 90, 90, 90}, kI, 16},          {"oP", {4, 5, 6, 90, 90, 90}, kP, 8},
      {"oC", {4, 5, 6, 90, 90, 90}, kC, 8},           {"oI", {4, 5, 6.5, 90, 90, 90}, kI, 8},
      {"oF", {4, 5, 6.5, 90, 90, 90}, kF, 8},         {"mP", {4, 5, 6, 90, 100, 90}, kP, 4},
      {"mC", {4, 5, 6, 90, 100, 90}, kC, 4},          {"aP", {4, 5, 6, 80, 95, 100}, kP, 2},
  };
  return lattices;
}

TEST(LatticeFrame, EveryBravaisLatticeInAnyBasisAndOrientationHasItsSymmetryAndAFrameHoldingIt) {
  const PointOps& ops = file_ops();
  Tables t;
  t.allocate_init();
  std::mt19937 rng(49);
  for (const Lattice& l : bravais_lattices())
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(l.name + " trial " + std::to_string(trial));
      Mat3 p{};
      matrix_mlt(standard_lattice(l.params), l.to_primitive, p);
      matrix_mlt(p, random_unimodular(rng, p), p);
      matrix_mlt(random_rotation(rng), p, p);
      const Mat3 p_inv = inverse(p);
      const std::vector<LatticeOperation> found = lattice_operations(t, p, p_inv, lengths(p), 1e-6);
      EXPECT_EQ(found.size(), l.symmetry);
      // A set that is a group is the group, in its own order.
      const std::vector<Mat3i> group = largest_group(found);
      ASSERT_EQ(group.size(), l.symmetry);
      for (size_t i = 0; i < group.size(); ++i) EXPECT_EQ(group[i], found[i].m);
      Mat3 f{};
      const bool framed = frame_of_group(group, p, [](const Mat3&) { return 0; }, f);
      ASSERT_EQ(framed, l.symmetry > 2);
      if (!framed) continue;
      // f is a rotation, and every element is the integer matrix of a file operation without strain
      // in it.
      EXPECT_NEAR(detmat(f), 1.0, 1e-12);
      Mat3 ft{}, pf{};
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(ft, i, j) = at(f, j, i);
      matrix_mlt(ft, p, pf);
      const Mat3 pf_inv = inverse(pf);
      for (const Mat3i& m : group) {
        bool held = false;
        for (int32_t k = 1; k <= kOpCount && !held; ++k) {
          const Mat3 n = integer_matrix(pf, pf_inv, ops.op_rot(k));
          bool same = true;
          for (int i = 0; i < 9; ++i) same = same && n[i] == m[i];
          Mat3 d{};
          held = same && fit_operation_strain(t, pf, pf_inv, lengths(pf), ops.op_rot(k), n, d) < 1e-12;
        }
        EXPECT_TRUE(held);
      }
    }
}

TEST(LatticeFrame, StrainToleranceDecidesTheSymmetryOfANearlyCubicLattice) {
  // A tetragonal lattice 0.2 % from cubic (a, a, 1.002 a): a fourfold axis along a needs the rms
  // strain of (0, +0.001, -0.001), 0.000816, a threefold axis that of (+2, +2, -4) / 3000,
  // 0.000943, each as the operation search fits it for the aligned lattice (c17, c05). Each comes
  // with its 16 operations (the fourfold axes along a and b with the twofold axes along the face
  // diagonals they carry, the eight threefold and their inversions) exactly when smax reaches it.
  Tables t;
  t.allocate_init();
  const Mat3 p = standard_lattice({4, 4, 4.008, 90, 90, 90});
  const Mat3 p_inv = inverse(p);
  auto needed = [&](int32_t k) {
    const Mat3& r = file_ops().op_rot(k);
    Mat3 d{};
    return fit_operation_strain(t, p, p_inv, lengths(p), r, integer_matrix(p, p_inv, r), d);
  };
  const double fourfold = needed(17), threefold = needed(5);
  EXPECT_NEAR(fourfold, std::sqrt(2.0 / 3.0) * 0.001, 2e-6);
  EXPECT_NEAR(threefold, std::sqrt(24.0 / 27.0) * 0.001, 2e-6);
  EXPECT_EQ(lattice_operations(t, p, p_inv, lengths(p), threefold * (1 + 1e-9)).size(), 48u);
  EXPECT_EQ(lattice_operations(t, p, p_inv, lengths(p), threefold * (1 - 1e-9)).size(), 32u);
  EXPECT_EQ(lattice_operations(t, p, p_inv, lengths(p), fourfold * (1 + 1e-9)).size(), 32u);
  EXPECT_EQ(lattice_operations(t, p, p_inv, lengths(p), fourfold * (1 - 1e-9)).size(), 16u);
}

TEST(LatticeFrame, LargestGroupInASetThatIsNoGroup) {
  // The elements of 4/mmm about z and about x of a cubic lattice, without the rest of m-3m: two
  // groups of 16 (8 shared); the one with the smaller worst strain is taken, whichever comes
  // first.
  const Mat3 p = standard_lattice({4, 4, 4, 90, 90, 90});
  const Mat3 p_inv = inverse(p);
  Tables t;
  t.allocate_init();
  auto axis_of = [](const Mat3i& m, int i) { return m[(i - 1) * 3 + (i - 1)]; };  // diagonal entry
  for (double z_strain : {1e-4, 3e-4}) {
    std::vector<LatticeOperation> set;
    for (const LatticeOperation& op : lattice_operations(t, p, p_inv, lengths(p), 1e-6)) {
      // Signed permutation matrices that keep the z axis (about z), or the x axis (about x).
      const bool keeps_z = std::abs(axis_of(op.m, 3)) == 1, keeps_x = std::abs(axis_of(op.m, 1)) == 1;
      if (!keeps_z && !keeps_x) continue;
      LatticeOperation q = op;
      q.strain = keeps_z && keeps_x ? 0.0 : keeps_z ? z_strain : 2e-4;
      set.push_back(q);
    }
    ASSERT_EQ(set.size(), 24u);
    const std::vector<Mat3i> group = largest_group(set);
    ASSERT_EQ(group.size(), 16u);
    const int axis = z_strain < 2e-4 ? 3 : 1;
    for (const Mat3i& m : group) EXPECT_EQ(std::abs(axis_of(m, axis)), 1) << z_strain;
  }
}

// The search on a simple lattice of one atom: whether the frame turned, and the output.
struct FrameRun {
  bool turned = false;
  std::string out;
  int32_t nops = 0;
};

FrameRun frame_run(const Input& in) {
  SearchRun r(in);
  FrameRun f;
  f.out = r.through_operations();
  f.turned = r->search.frame_turned;
  f.nops = r->search.nops;
  return f;
}

TEST(LatticeFrame, LatticesAlongTheFrameKeepIt) {
  // Every crystal system in its conventional cell, exact, rounded to ten digits and strained
  // within smax: the frame of the input holds its symmetry, and nothing is turned or printed.
  const std::vector<std::array<double, 6>> cells = {
      {4, 4, 4, 90, 90, 90},        {3.2496, 3.2496, 5.2042, 90, 90, 120}, {3.2496, 3.249599999, 5.2042, 90, 90, 120},
      {4, 4, 6, 90, 90, 90},        {4, 5, 6, 90, 90, 90},                  {4, 5, 6, 90, 100, 90},
      {4, 5, 6, 80, 95, 100},       {4, 4.004, 3.998, 90, 90.02, 90},      {5.2042, 3.2496, 3.2496, 120, 90, 90}};
  for (size_t i = 0; i < cells.size(); ++i) {
    Input in;
    in.params = cells[i];
    in.smax = 0.001;
    const FrameRun f = frame_run(in);
    EXPECT_EQ(f.turned, i + 1 == cells.size()) << i;
    EXPECT_EQ(f.out.find("Frame turned:") != std::string::npos, f.turned) << i;
    EXPECT_EQ(f.out.find("Warning") == std::string::npos, true) << i;
  }
}

TEST(LatticeFrame, TurnedFrameHoldsEveryNearSymmetryWhereOneFrameCan) {
  // An orthorhombic lattice 4, 4.006, 4.012 given in the cell a+b, b, c: within smax 0.001 of
  // 4/mmm about c (a = b) and of 4/mmm about a (b = c), not of cubic symmetry (a = c needs more).
  // The input's frame (x along a+b) misses the fourfold axis along a; of the frames that hold
  // 4/mmm about c, those with their axes along a, b, c hold both (24 operations, 8 shared): of
  // the two nearest to the input's (turned by 45 degrees either way), x along b, y along -a. With
  // smax 0.0005 neither fourfold axis is within reach and the input's frame holds mmm.
  const double a = 4.0, b = 4.006, c = 4.012;
  const double ab = std::sqrt(a * a + b * b);
  Input in;
  in.params = {ab, b, c, 90, 90, std::acos(b / ab) * 180.0 / std::acos(-1.0)};
  in.smax = 0.001;
  FrameRun f = frame_run(in);
  EXPECT_TRUE(f.turned);
  EXPECT_EQ(f.nops, 24);
  EXPECT_EQ(f.out.find("Warning"), std::string::npos);
  EXPECT_NE(f.out.find("Frame turned:   x  0.0000  1.0000  0.0000   y -1.0000  1.0000  0.0000   z  0.0000  0.0000  1.0000\n"),
            std::string::npos)
      << f.out;
  in.smax = 0.0005;
  f = frame_run(in);
  EXPECT_FALSE(f.turned);
  EXPECT_EQ(f.nops, 8);
}

}  // namespace
}  // namespace cellsieve
