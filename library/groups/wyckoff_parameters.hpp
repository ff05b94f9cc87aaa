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
// coordinate that the position gives there, for numbers written to three decimals or more: 1e-4
// for the number's own rounding, what three decimals leave of the coordinate's constant (none of
// 0, 1/4 or 1/8; 1/3000 of 1/3, which is 0.333), and 5e-4 (half a unit of the third decimal)
// times the magnitude of each coefficient of a parameter that derives the coordinate, whose
// rounding it carries too: 1e-4 for 0 or 1/4, 4.33e-4 for 1/3, 6e-4 for x, 1.1e-3 for 2x.
double wyckoff_place_tolerance(const WyckoffMatrix& w, int row);

// Whether a and b agree within the tolerance modulo 1: |a - b - n| <= tolerance for the whole
// number n nearest to a - b, decided in double precision with the edge included (numbers that
// lie exactly the tolerance apart in decimals agree, whichever way binary rounding moves them).
bool same_modulo_one(double a, double b, double tolerance);

// The three numbers given for a position, of which the line typed the first `given_count` (0 to
// 3; the others are 0): each number in a place whose parameter the position does not have must
// be 0 (within 1e-4) or the coordinate that the triple gives in that place for the parameters
// given (within wyckoff_place_tolerance), both modulo 1. Returns an empty text when they are,
// and otherwise the reason: the number that failed (with every decimal it has), what the
// position gives in its place (with its value when the parameters derive it, shifted by whole
// cells next to the number), the tolerance (cut to two digits), and the advice that fits: where
// the parameters go when the line does not reach the place of one of them (the parameter was
// typed elsewhere), that the position has none, or else what the place must be:
// "x = 0.0831 but 8e (0,1/4,z) gives 0 (within 1e-4): give z as the third number",
// "y = 0.5000 but 6h (x,2x,1/4) gives 2x = 0.6666 (within 1.1e-3): y must be 2x = 0.6666, or 0".
std::string fixed_parameter_refusal(std::string_view label, const WyckoffMatrix& w,
                                    const std::array<double, 3>& given, int given_count);

}  // namespace sgl
