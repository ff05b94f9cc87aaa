// Input lines that are kept at a fixed width (the extra lines of quanthop, copied into the
// program's input): text past that width would be lost without a word, so such a line stops the
// run, naming the line and the limit. Every other line is read whole.
#pragma once

#include <cstddef>

namespace duopath {

// Stops the run when the line last read from standard input holds text beyond the given column
// (a line that is kept whole at that width).
void refuse_text_beyond(std::size_t columns);

}  // namespace duopath
