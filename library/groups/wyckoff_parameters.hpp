// The free parameters of a Wyckoff position as an input line gives them: three numbers taken as
// x, y and z by their place, of which only those that the position has take effect. A number in
// a place whose coordinate the position fixes is checked, so that a parameter typed in the wrong
// place is refused instead of silently dropped.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "library/types.hpp"

namespace sgl {

// Whether the position has parameter j (1 = x, 2 = y, 3 = z): its column's denominator is not 0.
bool wyckoff_has_parameter(const WyckoffMatrix& w, int j);

// The position's coordinate triple as International Tables print it, from its matrix in the
// setting the input uses: "(0,1/4,z)", "(x,x,z)", "(x,2x,1/4)", "(-x,x+1/2,1/4)", "(0,0,0)".
std::string wyckoff_triple_text(const WyckoffMatrix& w);

// How far a number typed for coordinate `row` (1 to 3) of the position may lie from the
// coordinate that the position gives there: 1e-4 for the number's own rounding, and 1e-4 times
// the magnitude of each coefficient of a parameter that derives the coordinate, whose rounding
// it carries too: 1e-4 for a constant (1/4), 2e-4 for x, 3e-4 for 2x. Numbers written to four
// decimals always agree (x = 5/6 as 0.8333, 2x as 0.6667).
double wyckoff_place_tolerance(const WyckoffMatrix& w, int row);

// Whether a and b agree within the tolerance modulo 1: |a - b - n| <= tolerance for the whole
// number n nearest to a - b, decided in double precision with the edge included (numbers that
// lie exactly the tolerance apart in decimals agree, whichever way binary rounding moves them).
bool same_modulo_one(double a, double b, double tolerance);

// The three numbers given for a position: each number in a place whose parameter the position
// does not have must be 0 (within 1e-4) or the coordinate that the triple gives in that place for
// the parameters given (within wyckoff_place_tolerance), both modulo 1. Returns an empty text when
// they are, and otherwise the reason: the number that failed, what the position gives in its
// place (with its value when the parameters derive it, shifted by whole cells next to the
// number), the tolerance, and where the position's parameters go:
// "x = 0.0831 but 8e (0,1/4,z) gives 0 (within 1e-4): give z as the third number",
// "y = 0.6660 but 6h (x,2x,1/4) gives 2x = 0.6666 (within 3e-4): give x as the first number".
std::string fixed_parameter_refusal(std::string_view label, const WyckoffMatrix& w,
                                    const std::array<double, 3>& given);

}  // namespace sgl
