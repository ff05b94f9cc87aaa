// The lines of vibrex's input that are read whole.
#include "vibrex/input_lines.hpp"

#include "library/text/characters.hpp"
#include "library/text/text_io.hpp"

namespace vibrex {

// Unit 5 is standard input; the awaited text travels in the handling, so it is what an early end
// of input names.
std::string read_input_line(std::string_view awaited) {
  std::string line;
  sgl::read_whole_line(5, line, kLineWidth, sgl::ReadHandling{.awaited = awaited});
  return line;
}

std::string line_of(std::string_view kind, int32_t index, int32_t count) {
  return std::string(kind) + " " + std::to_string(index) + " of " + std::to_string(count);
}

// Lines arrive padded to kLineWidth, so a line of only blanks trims to empty.
std::string named_line(std::string_view line) {
  const std::string_view text = sgl::trim_trailing_blanks(line);
  return text.empty() ? "a blank line" : std::string(text);
}

// Trimming keeps the padding out of the stop's message.
std::string on_line(std::string_view line) { return ", on line: " + std::string(sgl::trim_trailing_blanks(line)); }

}  // namespace vibrex
