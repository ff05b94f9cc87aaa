// Words of an input line, fractions in text, and the clock.
#include "library/text/words.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "library/text/clock.hpp"
#include "library/text/text_io.hpp"
#include "tests/bomb_trap.hpp"
#include "tests/table_files.hpp"

namespace sgl {
namespace {

using testing::BombTrap;
using testing::Bombed;

// A text padded with blanks (or cut) to n characters.
std::string padded(std::string s, std::size_t n = 80) {
  // Blanks are added when s is shorter than n and the tail is dropped when it is longer, so
  // padded("ab", 4) is "ab  ". start_in_101 passes n = 120 to build a line longer than the default
  // 80.
  s.resize(n, ' ');
  return s;
}

// Expected words are compared in the same blank-padded form that separate_words stores, so "a"
// matches a stored "a" followed by blanks up to kWordLength.
std::string word(const std::string& s) { return padded(s, kWordLength); }

// Runs separate_words on a line, with the word list filled with "old" beforehand.
struct Split {
  // Starts at -1 so that a call which never sets the count fails every count check.
  int32_t nw = -1;
  std::array<int32_t, kMaxWords> lens;
  std::array<std::string, kMaxWords> words;
  explicit Split(const std::string& line) {
    // The -7 lengths and "old" words are sentinels: the Cases loop checks that separate_words
    // leaves every slot past nw untouched.
    lens.fill(-7);
    words.fill(word("old"));
    separate_words(line, nw, lens, words);
  }
};

TEST(SeparateWords, Cases) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> words;  // the expected words, unpadded
    std::vector<int32_t> lens;
  };
  const std::string w25 = "abcdefghijklmnopqrstuvwxy";
  // The column cases place words at and past column 78. For example, across_78 puts "abcdef" at
  // columns 75 to 80 and still expects all six letters, and long_word_cut expects the 25-letter
  // word cut to its first 20 with length 20.
  const std::vector<Case> cases = {
      {"blank_line", padded(""), {}, {}},
      {"two_one_letter_words", padded("a  b"), {"a", "b"}, {1, 1}},
      {"leading_blanks", padded("   Si  1 a"), {"Si", "1", "a"}, {2, 1, 1}},
      {"long_word_cut", padded(w25 + " x"), {w25.substr(0, 20), "x"}, {20, 1}},
      {"word_exactly_20", padded(w25.substr(0, 20)), {w25.substr(0, 20)}, {20}},
      // The whole line is searched, however long: no word is lost past column 78.
      {"start_in_79", padded(std::string(78, ' ') + "zz"), {"zz"}, {2}},
      {"start_in_80", padded(std::string(79, ' ') + "z"), {"z"}, {1}},
      {"start_in_101", padded(std::string(100, ' ') + "z", 120), {"z"}, {1}},
      {"across_78", padded(std::string(74, ' ') + "abcdef"), {"abcdef"}, {6}},
      {"blank_in_79_separates", padded(std::string(74, ' ') + "abcd x"), {"abcd", "x"}, {4, 1}},
      {"ends_at_78", padded(std::string(75, ' ') + "abc"), {"abc"}, {3}},
      {"short_line", "ab cd", {"ab", "cd"}, {2, 2}},
      {"ten_words", padded("1 2 3 4 5 6 7 8 9 10"), {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    Split s(c.line);
    // This is an ASSERT so that a wrong count ends the case before its expected vectors are
    // indexed.
    ASSERT_EQ(s.nw, static_cast<int32_t>(c.words.size())) << c.name;
    // The loop runs over all kMaxWords slots, not just the expected ones, so the sentinels beyond
    // the count are checked too.
    for (std::size_t k = 0; k < kMaxWords; ++k) {
      if (k < c.words.size()) {
        EXPECT_EQ(s.words[k], word(c.words[k])) << c.name << " word " << k + 1;
        EXPECT_EQ(s.lens[k], c.lens[k]) << c.name << " word " << k + 1;
      } else {  // positions beyond the count keep what they held
        EXPECT_EQ(s.words[k], word("old")) << c.name << " word " << k + 1;
        EXPECT_EQ(s.lens[k], -7) << c.name << " word " << k + 1;
      }
    }
  }
}

// The words of separate_words uncut: a number is read from its whole word, so a word of 24
// characters (numpy's 0.3819) must not come back as its first 20 (another number).
TEST(WholeWord, SeparateWordsUncut) {
  const std::string w25 = "abcdefghijklmnopqrstuvwxy";
  struct Case {
    std::string line;
    int k;
    std::string whole;
  };
  // A k past the words found gives an empty result. Word 6 of a five-word line is empty, and word
  // 11 of a twelve-word line is empty because only ten words are taken.
  const std::vector<Case> cases = {
      {padded("O  b 0 0 3.819000000000000172e-01"), 5, "3.819000000000000172e-01"},
      {padded("O  b 0 0 3.819000000000000172e-01"), 4, "0"},
      {padded("O  b 0 0 3.819000000000000172e-01"), 6, ""},
      {padded(w25 + " x"), 1, w25},
      {padded(w25 + " x"), 2, "x"},
      {padded(std::string(74, ' ') + "abcd x"), 2, "x"},         // the whole line is searched
      {padded(std::string(75, ' ') + "abc"), 1, "abc"},
      {padded(std::string(78, ' ') + "zz"), 1, "zz"},
      // numpy's %.18e three times: the line runs past column 78.
      {"Ni 6h 8.333333333333333703e-01 6.666666666666667407e-01 2.500000000000000000e-01", 5,
       "2.500000000000000000e-01"},
      {padded("a b c d e f g h i j k l"), 10, "j"},
      {padded("a b c d e f g h i j k l"), 11, ""},              // beyond the ten words taken
      {"ab cd", 2, "cd"},
      {"", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(whole_word(c.line, c.k), c.whole) << "'" << c.line << "' word " << c.k;
  // Cut to 20 characters, each whole word is the word separate_words gives.
  for (const std::string& line : {padded(w25 + "  " + w25 + " 1.000000000000000000e-01 5"),
                                  padded(std::string(60, ' ') + w25), padded("1 2 3 4 5 6 7 8 9 10")}) {
    // Each whole word, cut to kWordLength and padded, must equal separate_words' word k, and its
    // length must be the smaller of the whole size and kWordLength. For example, the 25-letter
    // word gives the cut length.
    const Split s(line);
    for (int k = 1; k <= s.nw; ++k) {
      const std::string_view whole = whole_word(line, k);
      EXPECT_EQ(word(std::string(whole.substr(0, kWordLength))), s.words[static_cast<std::size_t>(k - 1)]) << line;
      EXPECT_EQ(std::min<std::size_t>(whole.size(), kWordLength), static_cast<std::size_t>(s.lens[static_cast<std::size_t>(k - 1)]));
    }
  }
}

TEST(SeparateWords, ElevenWordsKeepTen) {
  // The warning's copy goes to unit 20, FOR020.DAT in the working directory: the test's own.
  testing::TempDir dir;
  // The working directory is switched so that FOR020.DAT is created inside the temporary
  // directory, and it is restored before any expectation is checked.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // Unit 20 is closed before the split so its copy is opened afresh in the new directory, and
  // closed after it so the file is complete before slurp reads it.
  close_unit(20);
  Split s(padded("a b c d e f g h i j k l"));
  close_unit(20);
  std::filesystem::current_path(previous);
  EXPECT_EQ(s.nw, 10);
  EXPECT_EQ(s.words[9], word("j"));
  // The warning lists only the words past the tenth, "k l", on one line.
  EXPECT_EQ(testing::slurp(dir.path() / "FOR020.DAT"), "Warning: Extra parameters ignored: k l\n");
}

TEST(SeparateWordsComma, Cases) {
  struct Case {
    const char* name;
    std::string text;
    int32_t n;
    std::vector<std::string> fields;  // unpadded
    std::string text_after;
  };
  // Commas become blanks in the text, and each field is cut to 8 characters, so "123456789" gives
  // "12345678". Only ten fields are taken: in twelve_commas the first ten commas are blanked and
  // "b,c,d" keeps its last two.
  const std::vector<Case> cases = {
      {"three_fields", "1,0,0     ", 3, {"1", "0", "0"}, "1 0 0     "},
      {"empty_field", "1,,2", 3, {"1", "", "2"}, "1  2"},
      {"no_comma", "1/2 x", 1, {"1/2 x"}, "1/2 x"},
      {"trailing_comma", "1,", 2, {"1", ""}, "1 "},
      {"blanks_kept", " 1 , 2", 2, {" 1 ", " 2"}, " 1   2"},
      {"field_cut_to_width", "123456789,1", 2, {"12345678", "1"}, "123456789 1"},
      {"nine_commas", "1,2,3,4,5,6,7,8,9,10", 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
       "1 2 3 4 5 6 7 8 9 10"},
      {"twelve_commas", "1,2,3,4,5,6,7,8,9,a,b,c,d", 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "a"},
       "1 2 3 4 5 6 7 8 9 a b,c,d"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    std::array<std::string, kMaxWords> fields;
    // Fields are prefilled with an 8-wide "old" so that slots past n can be checked as unchanged.
    fields.fill(padded("old", 8));
    int32_t n = -1;
    separate_words_comma(text, n, fields);
    EXPECT_EQ(n, c.n) << c.name;
    EXPECT_EQ(text, c.text_after) << c.name;
    for (std::size_t k = 0; k < kMaxWords; ++k) {
      const std::string want = k < c.fields.size() ? padded(c.fields[k], 8) : padded("old", 8);
      EXPECT_EQ(fields[k], want) << c.name << " field " << k + 1;
    }
  }
}

TEST(ReadFraction, Cases) {
  struct Case {
    std::string text;
    int32_t num, den;  // num 99 where it stays unchanged
  };
  // A den of 0 marks refused text. Where the numerator was read but the denominator fails ("1/",
  // "1/-2", "1/0"), num is 1 and den is 0. Only '-' is taken as a sign, a blank ends the number
  // ("2 /3" gives 2 over 1), leading zeros are allowed, and values outside int32 are refused.
  const std::vector<Case> cases = {
      {"3", 3, 1},          {"-3", -3, 1},       {"1/2", 1, 2},         {"-1/3", -1, 3},
      {"1/2 xyz", 1, 2},    {"2 /3", 2, 1},      {"-", 99, 0},          {"1/", 1, 0},
      {"1/ 5", 1, 0},       {"1/-2", 1, 0},      {"+1", 99, 0},         {"1.5", 99, 0},
      {" 1", 99, 0},        {"a", 99, 0},        {"1/0", 1, 0},         {"1/000", 1, 0},
      {"", 99, 0},          {"-/2", 99, 0},      {"007/010", 7, 10},    {"3      ", 3, 1},
      {"1/2/3", 1, 0},      {"0", 0, 1},         {"2147483647", 2147483647, 1},
      {"-2147483648", std::numeric_limits<int32_t>::min(), 1},
      // Beyond the 32-bit range: not accepted.
      {"2147483648", 99, 0}, {"-2147483649", 99, 0}, {"99999999999999999999", 99, 0},
      {"1/2147483648", 1, 0}, {"00000000000000000012/3", 12, 3},
  };
  for (const Case& c : cases) {
    int32_t num = 99, den = 99;
    read_fraction(c.text, num, den);
    EXPECT_EQ(den, c.den) << '"' << c.text << '"';
    // For cases marked with num 99 and den 0, the numerator is not checked at all.
    if (c.num != 99 || c.den != 0) {
      EXPECT_EQ(num, c.num) << '"' << c.text << '"';
    }
  }
}

TEST(NumberAndFractionString, Cases) {
  struct Case {
    const char* name;
    bool fraction;
    int32_t a, b;  // n, or num and den
    int32_t p;
    std::string after;  // the text (10 characters, "." before) and the new p
    int32_t p_after;
  };
  // p is a 0-based start before the call and the index just past the last written character after
  // it. For example, negative_at_4 writes "-120" at indices 4 to 7 and leaves p at 8. Fractions
  // are reduced, 6/4 to 3/2. A denominator of 1 or a zero numerator writes a plain integer, while
  // zero or negative denominators are written as given.
  const std::vector<Case> cases = {
      {"negative_at_4", false, -120, 0, 4, "....-120..", 8},
      {"zero", false, 0, 0, 0, "0.........", 1},
      {"six_digits_whole", false, 123456, 0, 0, "123456....", 6},
      {"smallest_int", false, std::numeric_limits<int32_t>::min(), 0, 0, "-2147483648", 11},
      {"six_over_four", true, 6, 4, 0, "3/2.......", 3},
      {"minus_two_over_four", true, -2, 4, 0, "-1/2......", 4},
      {"zero_over_five", true, 0, 5, 0, "0.........", 1},
      {"four_over_one", true, 4, 1, 0, "4.........", 1},
      {"two_over_six", true, 2, 6, 1, ".1/3......", 4},
      {"nine_over_three", true, 9, 3, 0, "3.........", 1},
      {"minus_four_over_six", true, -4, 6, 0, "-2/3......", 4},
      {"denominator_zero_unchanged", true, 4, 0, 0, "4/0.......", 3},
      {"negative_denominator_unchanged", true, 4, -6, 0, "4/-6......", 4},
      {"fills_to_end", true, 1, 12, 6, "......1/12", 10},
  };
  for (const Case& c : cases) {
    // The text is built from dots so untouched characters stay visible. It grows to 11 characters
    // for smallest_int, which cannot fit in 10.
    std::string text(std::max<std::size_t>(10, c.after.size()), '.');
    int32_t p = c.p;
    if (c.fraction) {
      fraction_string(p, text, c.a, c.b);
    } else {
      number_string(p, text, c.a);
    }
    EXPECT_EQ(text, c.after) << c.name;
    EXPECT_EQ(p, c.p_after) << c.name;
  }
}

TEST(NumberAndFractionString, NoRoomStopsWithoutWriting) {
  BombTrap trap;
  std::string text(5, '.');
  int32_t p = 2;
  // At p = 2 only three of the five characters remain, which is too few for "-1234" or "1/10". p =
  // 6 lies past the end and p = -1 is negative.
  EXPECT_THROW(number_string(p, text, -1234), Bombed);
  EXPECT_THROW(fraction_string(p, text, 1, 10), Bombed);
  p = 6;
  EXPECT_THROW(number_string(p, text, 1), Bombed);
  p = -1;
  EXPECT_THROW(number_string(p, text, 1), Bombed);
  // None of the failing calls wrote a character or moved p.
  EXPECT_EQ(text, ".....");
  EXPECT_EQ(p, -1);
  p = 2;
  // 2/4 reduces to "1/2", which takes exactly indices 2 to 4.
  fraction_string(p, text, 2, 4);  // fits once reduced
  EXPECT_EQ(text, "..1/2");
}

TEST(Clock, ElapsedSeconds) {
  // The first argument is the later time. Across midnight a day of 86400 seconds is added: 5 +
  // 86400 - 86395 = 10.
  EXPECT_EQ(seconds_since(3600, 0), 3600);
  EXPECT_EQ(seconds_since(100, 40), 60);
  EXPECT_EQ(seconds_since(5, 86395), 10);  // across midnight
  EXPECT_EQ(seconds_since(0, 0), 0);
  const int32_t t = nsec(0);
  // Only bounds are checked: nsec(0) and nsec of that result both lie in 0 to 86400.
  EXPECT_GE(t, 0);
  EXPECT_LE(t, 86400);
  EXPECT_LE(nsec(t), 86400);
}

}  // namespace
}  // namespace sgl

namespace sgl {
namespace {

TEST(SeparateWords, ElevenWordsWarnOnStandardOutputAndUnit20) {
  testing::TempDir dir;
  // The rest of the line, past column 80 too, on one line.
  const std::string line = "a b c d e f g h i j  k  l m" + std::string(46, ' ') + "xyz  zz" + std::string(30, ' ') + "end";
  const auto r = testing::run_driver("separate_words_driver", "'" + line + "'", "", dir.path());
  const std::string warning =
      "Warning: Extra parameters ignored: k  l m" + std::string(46, ' ') + "xyz  zz" + std::string(30, ' ') + "end\n";
  // The driver prints the count in a width of 5, then each word as a blank followed by a
  // 20-character padded field.
  std::string expected = warning + "   10\n";
  for (char c = 'a'; c <= 'j'; ++c) expected += std::string(" ") + c + std::string(19, ' ') + "\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.status, 0);
  // The unit 20 copy is the same text as the standard output warning.
  EXPECT_EQ(testing::slurp(dir.path() / "FOR020.DAT"), warning);
}

}  // namespace
}  // namespace sgl

namespace sgl {
namespace {

TEST(SeparateWords, UnwritableUnit20CopyDoesNotEndTheRun) {
  testing::TempDir dir;
  // A directory named FOR020.DAT: the copy cannot be written, the warning still reaches stdout.
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() / "FOR020.DAT"));
  const std::string line = "a b c d e f g h i j k";
  const auto r = testing::run_driver("separate_words_driver", "'" + line + "'", "", dir.path());
  // 37 characters is exactly the warning line with its newline.
  EXPECT_EQ(r.out.substr(0, 37), "Warning: Extra parameters ignored: k\n");
  // A status of 0 shows that the failed copy did not end the run.
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace sgl
