// The lines of vibrex's input that are read whole (the title, the atom lines, the k lines): how
// they are read, what a read waits for, and how a stop names the line it refuses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vibrex {

// The width to which the title, atom and k lines are padded (and echoed): 78 characters.
inline constexpr int kLineWidth = 78;

// Reads the next line of standard input whole, however long, padded with blanks to kLineWidth
// characters when shorter. Input that ends before it stops the run with the diagnostic of the
// text layer, naming what was awaited ("the title", "atom line 2 of 3").
std::string read_input_line(std::string_view awaited);

// "atom line 2 of 3": line `index` (1-based) of the `count` lines of a kind.
std::string line_of(std::string_view kind, int32_t index, int32_t count);

// A line as a stop names it: its text without trailing blanks, or "a blank line".
std::string named_line(std::string_view line);

// ", on line: " and the line without trailing blanks: the end of a stop that names its line.
std::string on_line(std::string_view line);

}  // namespace vibrex
