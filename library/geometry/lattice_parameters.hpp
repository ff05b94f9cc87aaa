// Lattice parameters as an input gives them (a, b, c and alpha, beta, gamma in degrees): the
// bounds every cell keeps, and the symmetry that the lattice system of a space group asks of them
// in the settings that duopath and vibrex read (monoclinic groups with unique axis b, the seven
// rhombohedral groups in rhombohedral axes). Both programs judge a typed cell by these rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sgl {

// The bound of a lattice length: 10000 and more is no crystal's cell edge in any unit these
// programs are used with, and no longer fits the reports' columns (f9.4, f10.5).
inline constexpr double kMaxLatticeLength = 10000.0;

// Lengths that the lattice system makes equal may differ by this part of the longer one, and
// angles that it fixes may lie this many degrees off: what five or six typed digits leave.
inline constexpr double kLatticeLengthTolerance = 1e-5;
inline constexpr double kLatticeAngleTolerance = 1e-4;

// The first parameter out of bounds, as "invalid lattice parameter c: a length must be positive
// and finite", "... a: a length must be below 10000", "... beta: an angle must lie between 0 and
// 180 degrees"; empty when every length is positive, finite and below kMaxLatticeLength and every
// angle lies strictly between 0 and 180 degrees. NaN is out of bounds.
std::string lattice_parameter_fault(const std::array<double, 6>& p);

// The rule of the group's lattice system that the parameters (within bounds) break, or an empty
// text: "hexagonal axes: a = b, alpha = beta = 90, gamma = 120", "monoclinic, unique axis b:
// alpha = gamma = 90", ... Equal lengths and fixed angles are judged within the tolerances above.
// A rhombohedral group given in hexagonal axes is told the rhombohedral a and alpha they stand
// for.
std::string lattice_system_rule(int32_t space_group, const std::array<double, 6>& p);

}  // namespace sgl
