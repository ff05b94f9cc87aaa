// The frame of the 64 point operations for one lattice.
//
// The operations of "symmetry.dat" are fixed matrices in a Cartesian frame: the cube with its
// axes along x, y, z, and the hexagonal prism with its sixfold axis along z and a twofold axis
// along x. A lattice whose symmetry has other axes in the frame of its input (a primitive cell of
// a centred lattice, hexagonal axes in another order, a cell turned against the symmetry of its
// lattice) would never have those symmetries tried. So the symmetry of the lattice is found first,
// independently of any frame: the integer matrices M that map the lattice onto itself within the
// strain tolerance (found on a reduced basis, from the short lattice vectors of the lengths and
// angles of the basis vectors, each then judged by the strain fit of the operation search). When
// some of them are not among the operations in the current frame, the frame is turned so that
// the largest group among them is: the cubic axes along x, y, z; the sixfold or threefold axis
// along z with a twofold axis along x; the fourfold axis and the twofold axes perpendicular to it
// along the axes; the twofold axes of an orthorhombic lattice along the axes; the twofold axis of
// a monoclinic lattice along the nearest axis.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "cellsieve/real_helpers.hpp"
#include "cellsieve/tables.hpp"
#include "library/types.hpp"

namespace cellsieve {

// One symmetry of a lattice P within the strain tolerance: its integer matrix M in the basis P
// (R P = P M, R the rotation of the symmetric lattice near P) and the rms strain the strain fit
// needs for it.
struct LatticeOperation {
  sgl::Mat3i m{};
  double strain = 0.0;
};

// The orthogonal matrix nearest to a nonsingular a (the orthogonal factor of its polar
// decomposition; its determinant has the sign of a's), by Newton's iteration X <- (X + X^-T) / 2.
Mat3 nearest_orthogonal(const Mat3& a);

// The square root of a symmetric positive definite matrix (Denman and Beavers' iteration).
Mat3 symmetric_sqrt(const Mat3& x);

// The lattice nearest to P (p_inv its inverse) that the group of integer matrices (in the basis P)
// leaves invariant, reached from P by a pure strain (no rotation): S P, with S symmetric and
// (S P)^T (S P) the mean of M^T P^T P M over the group. The axes of the group's rotations, and
// the rotations themselves (S P M (S P)^-1), are those of this lattice.
Mat3 symmetrised_lattice(const Mat3& p, const Mat3& p_inv, const std::vector<sgl::Mat3i>& group);

// The strain fit of the operation search for the rotation r with the integer matrix m of the
// lattice P (p_inv its inverse, len the lengths of its vectors): the change d of the basis that
// makes r map P + d onto itself as m says, and its rms strain (returned).
double fit_operation_strain(Tables& t, const Mat3& p, const Mat3& p_inv, const Vec3& len, const Mat3& r,
                            const Mat3& m, Mat3& d);

// Every integer matrix M of finite order that maps the lattice P onto itself with an rms strain of
// at most smax, the rotation fitted being M's in the lattice symmetrised under the powers of M
// (symmetrised_lattice). The candidates are the images of a reduced basis among the lattice
// vectors with coordinates -1, 0, 1 in it whose lengths and angles match those of the basis
// within a generous bound on the principal strains that smax allows; the strain fit decides.
// Matrices in `known` (symmetries already established) are passed over without a fit.
std::vector<LatticeOperation> lattice_operations(Tables& t, const Mat3& p, const Mat3& p_inv, const Vec3& len,
                                                 double smax, const std::set<sgl::Mat3i>& known = {});

// The product a b of integer matrices; the zero matrix when an entry would exceed 2^15 in
// magnitude (far beyond the matrices of any lattice symmetry here).
sgl::Mat3i int_product(const sgl::Mat3i& a, const sgl::Mat3i& b);

// The largest group contained in the set (which holds the identity): the set itself when it is
// closed under products; otherwise, of the groups grown from each element (not in the best group
// so far) by adding the others in the set's order while the group stays inside the set, the
// largest, and of those equally large the one whose largest strain is smallest (strains within
// 1e-9 count as equal, and then the earlier seed wins). The elements in the order they were
// reached.
std::vector<sgl::Mat3i> largest_group(const std::vector<LatticeOperation>& set);

// A frame in which the 64 operations hold every element of the group (integer matrices in the
// basis P, Cartesian columns): its x, y, z axes, Cartesian unit vectors, as the columns of the
// orthogonal matrix f, right-handed. Where the group leaves a choice (which axis goes along x, y,
// z, and which twofold axes go with a fourfold or sixfold one), the frame for which held() is
// largest (the caller's count of further symmetries the frame holds), then the nearest to the
// current frame (the largest sum of |cos| between each new axis and the old one; sums within 1e-6
// count as equal), then the one with the smaller integer directions of its axes. An axis that the
// group leaves free (about a single axis of a monoclinic lattice, or of a fourfold, threefold or
// sixfold axis without twofold axes perpendicular to it) follows the current frame by the smallest
// rotation. False, f unchanged, for a group of the triclinic system or of no lattice.
bool frame_of_group(const std::vector<sgl::Mat3i>& group, const Mat3& p,
                    const std::function<int(const Mat3&)>& held, Mat3& f);

}  // namespace cellsieve
