// Entries of equation tables drawn for the elimination tests.
#pragma once

#include <limits>
#include <random>

namespace cellsieve::testing {

// Zeros of both signs, small integers, reals in (-2, 2), entries below the zero test, -1, and on
// some trials (by their number) infinity or NaN where the others have -0.5.
inline double random_entry(std::mt19937& rng, int trial) {
  std::uniform_int_distribution<int> kind(0, 19), small(-3, 3);
  std::uniform_real_distribution<double> real(-2.0, 2.0);
  const int c = kind(rng);
  if (c < 4) return c % 2 == 0 ? 0.0 : -0.0;
  if (c < 9) return small(rng);
  if (c < 17) return real(rng);
  if (c == 17) return 3e-11 * small(rng);
  if (c == 18) return -1.0;
  return trial % 20 == 3 ? std::numeric_limits<double>::infinity()
         : trial % 20 == 7 ? std::numeric_limits<double>::quiet_NaN() : -0.5;
}

}  // namespace cellsieve::testing
