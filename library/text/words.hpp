// Words of an input line and integers and fractions in text.
//
// Texts are fixed-length fields padded with blanks, held in std::string: a text's size is its
// length, and the routines keep it. Columns are numbered from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sgl {

inline constexpr int kMaxWords = 10;
inline constexpr int kWordLength = 20;

// Splits a line into blank-separated words, the whole line however long (an input line is read
// whole, and no word of it is left unseen past column 78). Each word found is stored cut or
// padded to 20 characters with its length (at most 20) in lens; positions beyond nw keep what
// they held. An eleventh word writes "Warning: Extra parameters ignored: " and the rest of the
// line (from that word to its last non-blank) on one line to standard output and to unit 20; the
// eleventh and later words are dropped.
void separate_words(std::string_view line, int32_t& nw, std::array<int32_t, kMaxWords>& lens,
                    std::array<std::string, kMaxWords>& words);

// Word k (from 1) of a line as separate_words finds it, but whole, however long it is; empty when
// the line has fewer than k words or k is beyond the ten that separate_words takes. A number is
// read from here: cut to the 20 characters that separate_words keeps it would be another number
// (0.3819000000000000172 for 3.819000000000000172e-01).
std::string_view whole_word(std::string_view line, int k);

// Splits a text at its commas into at most ten fields, each padded or cut to the length (size)
// the caller gave it; the commas taken are blanked in the text. After the tenth comma the rest
// of the text is not split. Fields beyond n keep what they held.
void separate_words_comma(std::string& text, int32_t& n, std::array<std::string, kMaxWords>& fields);

// Reads an integer ("-" and digits) or a fraction (such an integer, "/", digits) from the start of
// a text, ending at a blank or the text's end. Anything else, a zero denominator, or a value
// beyond the 32-bit range gives den = 0 (num then has no meaning).
void read_fraction(std::string_view text, int32_t& num, int32_t& den);

// Appends n (a minus sign and its digits, all of them) at columns p+1 onward and advances p.
// When the text has no room for it, writes one line and stops the run.
void number_string(int32_t& p, std::string& text, int32_t n);

// Appends num/den in lowest terms (den >= 2 is reduced; just the numerator when the denominator
// is then 1; a denominator below 1 is written unchanged after the slash) and advances p. When the
// text has no room for it, writes one line and stops the run without writing anything.
void fraction_string(int32_t& p, std::string& text, int32_t num, int32_t den);

}  // namespace sgl
