// Words of an input line and integers and fractions in text.
#include "library/text/words.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

#include "library/text/bomb.hpp"
#include "library/text/characters.hpp"
#include "library/text/text_io.hpp"

namespace sgl {

namespace {

constexpr std::string_view kExtraWords = "Warning: Extra parameters ignored: ";

// Value of a string of digits, or -1 when it does not fit 32 bits.
int64_t digits_value(std::string_view digits, bool negative) {
  const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                 : std::numeric_limits<int32_t>::max();
  int64_t v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > limit) return -1;
  }
  return v;
}

// Decimal digits of n, with its minus sign.
std::string decimal(int64_t n) { return std::to_string(n); }

// Writes s at columns p+1 onward of text; the caller has checked the room.
void put(int32_t& p, std::string& text, std::string_view s) {
  text.replace(static_cast<std::size_t>(p), s.size(), s);
  p += static_cast<int32_t>(s.size());
}

bool has_room(int32_t p, const std::string& text, std::size_t n) {
  return p >= 0 && static_cast<std::size_t>(p) <= text.size() && n <= text.size() - static_cast<std::size_t>(p);
}

[[noreturn]] void no_room(const char* routine, std::string_view what) {
  bomb_with_message({"Error: no room in text for ", what, " in ", routine});
}

// A word of a line as separate_words takes it: its first column and the column after it.
struct WordSpan {
  int first = 0;
  int after = 0;
};

// The first word that begins in column q or after it: it ends at the next blank or at the
// line's end. False when those columns hold no word. The whole line is searched, however long:
// a value that lies beyond column 78 (three numbers as numpy writes them, or a line aligned with
// tabs) is a word like any other.
bool next_word(std::string_view line, int q, WordSpan& span) {
  const int length = static_cast<int>(line.size());
  int w = q;
  while (w <= length && line[static_cast<std::size_t>(w - 1)] == ' ') ++w;
  if (w > length) return false;
  int e = w;
  while (e <= length && line[static_cast<std::size_t>(e - 1)] != ' ') ++e;
  span = {w, e};
  return true;
}

}  // namespace

void separate_words(std::string_view line, int32_t& nw, std::array<int32_t, kMaxWords>& lens,
                    std::array<std::string, kMaxWords>& words) {
  int q = 1;
  int k = 1;
  WordSpan span;
  while (next_word(line, q, span)) {
    const int w = span.first;
    if (k == kMaxWords + 1) {
      int z = static_cast<int>(line.size());
      while (line[static_cast<std::size_t>(z - 1)] == ' ') --z;
      // The rest of the line on one line, however long.
      const std::string_view rest = line.substr(static_cast<std::size_t>(w - 1), static_cast<std::size_t>(z - w + 1));
      write_line(6, "(a35,a)", {kExtraWords, rest});
      // The copy in unit 20 is a convenience: failing to write it never ends the run.
      write_line_quiet(20, "(a35,a)", {kExtraWords, rest});
      nw = kMaxWords;
      return;
    }
    const int len = std::min(span.after - w, kWordLength);
    std::string word(line.substr(static_cast<std::size_t>(w - 1), static_cast<std::size_t>(len)));
    word.resize(kWordLength, ' ');
    words[static_cast<std::size_t>(k - 1)] = std::move(word);
    lens[static_cast<std::size_t>(k - 1)] = len;
    q = span.after;
    ++k;
  }
  nw = k - 1;
}

std::string_view whole_word(std::string_view line, int k) {
  int q = 1;
  WordSpan span;
  for (int n = 1; n <= kMaxWords && next_word(line, q, span); ++n) {
    if (n == k) {
      return line.substr(static_cast<std::size_t>(span.first - 1), static_cast<std::size_t>(span.after - span.first));
    }
    q = span.after;
  }
  return {};
}

void separate_words_comma(std::string& text, int32_t& n, std::array<std::string, kMaxWords>& fields) {
  auto set_field = [&](int k, std::string_view value) {
    std::string& field = fields[static_cast<std::size_t>(k - 1)];
    const std::size_t width = field.size();
    field.assign(value.substr(0, std::min(width, value.size())));
    field.resize(width, ' ');
  };
  std::size_t s = 0;  // 0-based start of the current field
  for (int k = 1; k <= kMaxWords; ++k) {
    const std::size_t c = text.find(',');
    if (c == std::string::npos) {
      set_field(k, s < text.size() ? std::string_view(text).substr(s) : std::string_view());
      n = k;
      return;
    }
    set_field(k, std::string_view(text).substr(s, c - s));
    text[c] = ' ';
    s = c + 1;
  }
  n = kMaxWords;  // ten commas taken: the rest stays unsplit
}

void read_fraction(std::string_view text, int32_t& num, int32_t& den) {
  const std::size_t f = std::min(text.find_first_of(" /"), text.size());
  const std::string_view first = text.substr(0, f);
  const bool negative = !first.empty() && first[0] == '-';
  const std::string_view digits = negative ? first.substr(1) : first;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_digit)) {
    den = 0;
    return;
  }
  const int64_t magnitude = digits_value(digits, negative);
  if (magnitude < 0) {
    den = 0;  // beyond the 32-bit range: not accepted
    return;
  }
  num = static_cast<int32_t>(negative ? -magnitude : magnitude);
  if (f == text.size() || text[f] == ' ') {
    den = 1;
    return;
  }
  std::string_view second = text.substr(f + 1);
  second = second.substr(0, std::min(second.find(' '), second.size()));
  if (second.empty() || !std::all_of(second.begin(), second.end(), is_digit)) {
    den = 0;
    return;
  }
  const int64_t d = digits_value(second, false);
  den = d < 0 ? 0 : static_cast<int32_t>(d);
}

void number_string(int32_t& p, std::string& text, int32_t n) {
  const std::string s = decimal(n);
  if (!has_room(p, text, s.size())) no_room("number_string", s);
  put(p, text, s);
}

void fraction_string(int32_t& p, std::string& text, int32_t num, int32_t den) {
  int64_t a = num;
  int64_t b = den;
  if (b >= 2) {
    // The largest k <= den that divides both: their greatest common divisor (den itself for 0).
    const int64_t g = std::gcd(a < 0 ? -a : a, b);
    a /= g;
    b /= g;
  }
  std::string s = decimal(a);
  if (b != 1) s += "/" + decimal(b);
  if (!has_room(p, text, s.size())) no_room("fraction_string", s);
  put(p, text, s);
}

}  // namespace sgl
