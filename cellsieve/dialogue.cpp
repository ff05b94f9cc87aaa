// The input dialogue of cellsieve: prompts, reads and echoes, the checks of the answers, and the
// lattice, unit cell and atom arrays derived from them.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cellsieve/errors.hpp"
#include "cellsieve/memory_available.hpp"
#include "cellsieve/real_equations.hpp"
#include "cellsieve/run.hpp"
#include "library/exact/checked_int.hpp"
#include "library/geometry/lattice_metric.hpp"
#include "library/geometry/real_vector.hpp"
#include "library/text/characters.hpp"
#include "library/text/text_io.hpp"

namespace cellsieve {

namespace {

constexpr int kIn = 5;

// Writes a block of lines to standard output and then the same block to the log.
template <typename Block>
void to_both(Block&& block) {
  block(6);
  block(kLogUnit);
}

// One line (a prompt or an echo) to standard output, then to the log.
void write_both(std::string_view format, std::initializer_list<sgl::OutItem> items) {
  to_both([&](int u) { sgl::write_line(u, format, items); });
}

// A line of standard input that a refusal names: its number (from 1) and its text.
struct InputLine {
  std::size_t number = 0;
  std::string text;
};

// The line on which the last read of standard input ended.
InputLine line_read() {
  return {sgl::last_line_number(kIn), std::string(sgl::trim_trailing_blanks(sgl::last_line_read(kIn)))};
}

// The last line of a refusal.
std::string naming(const InputLine& line) {
  return "Line " + std::to_string(line.number) + " of standard input: " + line.text;
}

// One answer of the dialogue, free format; `awaited` names it when the input ends before it.
// Returns the line on which the answer ends, which a refusal of it names.
InputLine read_answer(std::initializer_list<sgl::InItem> items, std::string_view awaited) {
  sgl::read_free(kIn, items, {.awaited = awaited});
  return line_read();
}

// A value as its echo shows it: a negative zero (an answer of -0) is zero, and is echoed as 0.
double echoed(double v) { return v == 0.0 ? 0.0 : v; }

// Values that are not finite would travel through every later phase; they stop the run after
// their echo, naming the line they were read from.
void require_finite(std::initializer_list<double> values, const InputLine& line) {
  for (double v : values)
    if (!std::isfinite(v)) numbered_error(37, {"Invalid input:  numbers must be finite", naming(line)});
}

[[noreturn]] void coplanar_lattice() {
  numbered_error(9, {"Invalid input:  vectors a,b,c are coplanar"});
}

// The working range of lengths. The search tests Cartesian quantities against fixed absolute
// tolerances of 1e-10 in the units of the lattice parameters, so lengths and positions far beyond
// 1e4 leave too few digits below that tolerance, and lengths far below 1e-4 come too close to it.
constexpr double kMinLength = 1e-4;
constexpr double kMaxLength = 1e4;

// The largest condition number (Frobenius norms of a basis and of its inverse; 3 for an
// orthonormal basis) of the lattice and of the Cartesian unit cell. Beyond it the rounding of
// coordinates reaches the search's tolerances, and the reductions modulo a strongly oblique cell
// no longer find the nearest images.
constexpr double kMaxCondition = 1e3;

// Two atoms closer together than this part of the longest unit-cell vector count as one point
// (error 044): the positions are typed as fractions of the cell vectors, and they carry its
// length into the distance.
constexpr double kCoincidence = 1e-4;

// Whether a value fits the columns in which the dialogue echoes it and the report prints it
// (f10.5): below 10000, and above -1000 with its minus sign, after rounding to five decimals.
// The messages state the bounds as they apply: 9999.999995 rounds to 10000.00000 and is refused.
bool fits_ten_columns(double v) { return v < 9999.999995 && v > -999.999995; }

std::string not_printable(const std::string& what) {
  return "Invalid input:  " + what + " must print in ten columns, above -999.999995 and below 9999.999995";
}

bool within_range(double length) { return length >= kMinLength && length <= kMaxLength && fits_ten_columns(length); }

double frobenius(const Mat3& m) {
  double sum = 0.0;
  for (double v : m) sum += v * v;
  return std::sqrt(sum);
}

bool well_conditioned(const Mat3& m, const Mat3& m_inv) {
  return frobenius(m) * frobenius(m_inv) <= kMaxCondition;
}

// The bytes of the per-atom arrays that create_atom_arrays makes for n atoms, with room for the
// lists that the reads of the types and positions fill first and for the echo of the types.
double atom_array_bytes(int32_t n, int32_t max_fract) {
  const double atoms = static_cast<double>(n);
  const double ints = atoms * (6.0 + kOpCount + 48.0 + 2.0 * max_fract);
  const double reals = 3.0 * (7.0 * atoms + 3.0);
  const double lists = atoms * static_cast<double>(sizeof(sgl::InItem) + sizeof(sgl::OutItem));
  return ints * sizeof(int32_t) + reals * sizeof(double) + atoms * sizeof(bool) + lists;
}

// The lattice basis in the standard orientation: a along x, b in the xy plane with positive y,
// c with non-negative z. Parameters that describe no cell stop the run with error 009: the
// squared height of a unit c above the a-b plane must exceed 1e-10 (coplanar vectors leave a
// rounding residue of about 1e-16 there, which would otherwise invert into a huge lattice).
Mat3 standard_orientation(const std::array<double, 6>& p, double deg_to_rad) {
  for (double v : p)
    if (!std::isfinite(v)) coplanar_lattice();
  const double a = p[0], b = p[1], c = p[2];
  const double alpha = p[3] * deg_to_rad, beta = p[4] * deg_to_rad, gamma = p[5] * deg_to_rad;
  if (!sgl::forms_cell(alpha, beta, gamma, 1e-10)) coplanar_lattice();
  const double cx = c * std::cos(beta);
  const double cy = c * (std::cos(alpha) - std::cos(beta) * std::cos(gamma)) / std::sin(gamma);
  const double radicand = c * c - cx * cx - cy * cy;
  Mat3 m = {a, 0.0, 0.0, b * std::cos(gamma), b * std::sin(gamma), 0.0, cx, cy, std::sqrt(radicand)};
  for (double v : m)
    if (!std::isfinite(v)) coplanar_lattice();
  return m;
}

[[noreturn]] void lengths_out_of_range(const InputLine& line) {
  numbered_error(41, {"Invalid input:  lengths a,b,c must be at least 0.0001 and print in ten columns, "
                      "below 9999.999995",
                      naming(line)});
}

// The type list as its read left it: the types it gives (the values taken, and those on the rest of
// its last line, which free-format input would drop) and that line, which a refusal names.
struct TypeList {
  int64_t given = 0;
  std::size_t untyped = 0;  // (from 1) the first atom without a type (a null value, a slash), or 0
  bool faulty = false;      // an atom without a type, or more types than atoms
  InputLine line;
};

// The types that the rest of the type line gives, as a free-format read would take them: its words
// up to a comment ("!") or a slash, which ends the answer as it ends every other. A repeat "r*v",
// or "r*" and then v after blanks, stands for r types; "r*" before a comma or the end for r null
// values, which give none.
int64_t types_beyond(std::string_view text) {
  text = text.substr(0, text.find_first_of("!/"));
  int64_t types = 0;
  int64_t repeat = 0;  // the count of an "r*" that waits for its value
  std::size_t k = 0;
  while (k < text.size()) {
    if (text[k] == ' ' || text[k] == '\t') {
      ++k;
      continue;
    }
    if (text[k] == ',') {
      repeat = 0;
      ++k;
      continue;
    }
    const std::size_t end = std::min(text.find_first_of(" \t,", k), text.size());
    const std::string_view word = text.substr(k, end - k);
    k = end;
    if (repeat > 0) {
      types += repeat;
      repeat = 0;
      continue;
    }
    const std::size_t star = word.find('*');
    int64_t r = 0;
    const bool repeated = star != std::string_view::npos && star > 0 &&
                          std::from_chars(word.data(), word.data() + star, r).ptr == word.data() + star && r > 0;
    if (!repeated) {
      ++types;
    } else if (star + 1 < word.size()) {
      types += r;
    } else {
      repeat = r;
    }
  }
  return types;
}

TypeList type_list_read(int64_t types_read, std::size_t first_untyped) {
  const sgl::FreeReadRest rest = sgl::free_read_rest(kIn);
  const int64_t beyond = rest.copies + types_beyond(rest.text);
  TypeList list;
  list.given = types_read + beyond;
  list.untyped = first_untyped;
  list.faulty = first_untyped != 0 || beyond > 0;
  list.line = line_read();
  return list;
}

// The echo of the types, 20 to a line in three columns each; a type that three columns cannot hold
// is written whole after a blank, never as asterisks.
void write_types(const std::vector<int32_t>& types) {
  std::vector<std::string> lines;
  for (std::size_t first = 0; first < types.size(); first += 20) {
    std::string line;
    for (std::size_t k = first; k < std::min(first + 20, types.size()); ++k) {
      line += sgl::integer_field(types[k], 3);
    }
    lines.push_back(std::move(line));
  }
  to_both([&](int u) {
    for (const std::string& line : lines) sgl::write_line(u, "(a)", {line});
  });
}

// Whether a line begins (before a comment) with a number: a further position, or types.
bool begins_with_number(std::string_view line) {
  std::size_t k = line.find_first_not_of(" \t,");
  if (k == std::string_view::npos) return false;
  if (line[k] == '+' || line[k] == '-') ++k;
  if (k < line.size() && line[k] == '.') ++k;
  return k < line.size() && sgl::is_digit(line[k]);
}

// "1 atom", "2 atoms".
std::string counted(int64_t n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The count of atoms must match the atoms given: with a count too small the reads take the first
// types of the type line and the first positions and drop the rest without a word (ZnO with 2 for
// 4 read types 1 1 and came out as hcp zinc). More types on the line that completes the type list
// (a comment after "!", or a slash and what follows it, aside), an atom left without a type, or
// lines that begin with numbers after the last position stop the run, naming the first such line
// with the counts of types and of positions given (and the first atom without a type).
//
// The lines after the last position are read only as far as they are there: a driver may keep its
// pipe open after the last answer and wait for the report, so the check never waits for input. A
// file, or a pipe whose writer has closed it, is read to its end. Standard input on a terminal is
// a dialogue that ends with its last answer: it is not read on.
void refuse_unmatched_count(const TypeList& types, int64_t positions, int32_t natoms) {
  int64_t further = 0;
  InputLine first;
  if (positions == natoms && ::isatty(0) != 1) {
    std::string column(1, ' ');
    while (sgl::line_ready(kIn) &&
           sgl::read_line(kIn, "(a1)", {column}, {.end_branch = true}) == sgl::ReadOutcome::ok) {
      if (!begins_with_number(sgl::last_line_read(kIn)) || further++ > 0) continue;
      first = line_read();
    }
  }
  if (!types.faulty && further == 0) return;
  const std::string untyped =
      types.untyped == 0 ? "" : ", atom " + std::to_string(types.untyped) + " without a type";
  numbered_error(46, {"Invalid input:  " + counted(types.given, "type") + " and " +
                          counted(positions + further, "position") + " given for " + counted(natoms, "atom") +
                          untyped,
                      naming(types.faulty ? types.line : first)});
}

// One position line as read: the line, and what is wrong with it.
struct PositionLine {
  InputLine line;
  int missing = 0;     // (from 1) the first coordinate without a number (a null value, a slash, the line's end), or 0
  bool extra = false;  // a fourth number follows the third
};

// Whether a line holds nothing but blanks (and tabs, which TABSIZE=0 keeps).
bool blank_line(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Reads the position of one atom: the next line that is not blank, which holds its three numbers
// and may go on with text or a comment, but not with a further number (a word that begins as a
// number does, as for the lines after the last position). A position is read from
// its own line alone, so that a number missing from it (a null value "0.5,,0.2", a slash before
// the third) or a number too many ("0,67 0,33 0,88", decimal commas read as 0 67 0 and more)
// names that line instead of shifting every later position. Returns false when the input ends
// first and `end_branch` is set (otherwise the end stops the run naming `awaited`).
bool read_position(Vec3& x, PositionLine& read, const std::string& awaited, bool end_branch) {
  std::string column(1, ' ');
  do {
    if (sgl::read_line(kIn, "(a1)", {column}, {.end_branch = end_branch, .awaited = awaited}) ==
        sgl::ReadOutcome::end)
      return false;
  } while (blank_line(sgl::last_line_read(kIn)));
  read = {line_read()};
  std::array<bool, 3> given{};
  std::string fourth(3, ' ');  // the start of a fourth value, enough to tell a number
  sgl::read_free_text_each(
      read.line.text, 4,
      [&](std::size_t k) -> sgl::InItem {
        if (k == 3) return fourth;
        given[k] = true;
        return x[k];
      },
      {.end_branch = true, .text_of_unit = kIn});
  for (int k = 0; k < 3 && read.missing == 0; ++k)
    if (!given[k]) read.missing = k + 1;
  read.extra = begins_with_number(fourth);
  return true;
}

[[noreturn]] void refuse_position(const PositionLine& read, int32_t atom) {
  const std::string what = read.missing != 0 ? "no number for coordinate " + std::to_string(read.missing) +
                                                   " of atom " + std::to_string(atom)
                                             : "a fourth number on the line of atom " + std::to_string(atom);
  numbered_error(46, {"Invalid input:  " + what + "; a position is three numbers on one line", naming(read.line)});
}

}  // namespace

void Run::create_atom_arrays() {
  const int32_t n = s.natoms;
  s.atom_type = Grid<int32_t>(n, 1);
  s.atom_type_input = Grid<int32_t>(n, 1);
  s.atom_pos = Grid<double>(3, n);
  atoms.atom_orbit = Grid<int32_t>(n, 1);
  atoms.atom_image = Grid<int32_t>(n, 1);
  atoms.atom_place = Grid<int32_t>(n, 1);
  atoms.orbit_size = Grid<int32_t>(n, 1);
  atoms.atom_cart = Grid<double>(3, n);
  atoms.atom_cart_input = Grid<double>(3, n);
  atoms.atom_shift = Grid<double>(3, n);
  atoms.atom_fitted = Grid<double>(3, n);
  atoms.atom_sym = Grid<double>(3, n);
  atoms.candidates = Grid<double>(3, sgl::narrow32(static_cast<int64_t>(n) + 3, "cellsieve atom arrays"));
  atoms.opperm = Grid<int32_t>(n, kOpCount);
  atoms.orbit_members = Grid<int32_t>(48, n);
  atoms.visited = Grid<bool>(n, 1);
  tables.natoms = n;
  tables.create_atom_tables();
}

void Run::input_dialogue() {
  // Title.
  s.title.assign(80, ' ');
  sgl::read_line(kIn, "(a80)", {s.title}, {.awaited = "the title"});
  write_both("(a80)", {s.title});

  // Scope.
  to_both([](int u) {
    sgl::write_line(u, "(a28,a20)", {"Scope:  1 = all subgroups,  ", "2 = only supergroups"});
    sgl::write_line(u, "(a33,a37)",
                    {"        3 = only superlattices,  ", "4 = only supergroups of superlattices"});
  });
  int32_t scope = 0;
  const InputLine scope_line = read_answer({scope}, "the scope (1, 2, 3 or 4)");
  write_both("(i2)", {scope});
  if (scope < 1 || scope > 4) numbered_error(34, {"Invalid input:  must be 1, 2, 3 or 4.", naming(scope_line)});
  s.supergroups_only = scope == 2 || scope == 4;
  s.superlattices_only = scope == 3 || scope == 4;

  // Tolerances.
  write_both("(a52)", {"Maximum and minimum rms average atomic displacements"});
  const InputLine displacements = read_answer({s.dmax, s.dmin}, "the displacement tolerances DMAX and DMIN");
  write_both("(2e10.3)", {echoed(s.dmax), echoed(s.dmin)});
  require_finite({s.dmax, s.dmin}, displacements);
  // A negative maximum would reject every operation, the identity included: no group at all.
  if (s.dmax < 0.0)
    numbered_error(38, {"Invalid input:  maximum rms displacement must not be negative", naming(displacements)});
  write_both("(a38)", {"Maximum and minimum rms average strain"});
  const InputLine strains = read_answer({s.smax, s.smin}, "the strain tolerances SMAX and SMIN");
  write_both("(2e10.3)", {echoed(s.smax), echoed(s.smin)});
  require_finite({s.smax, s.smin}, strains);
  if (s.smax < 0.0) numbered_error(38, {"Invalid input:  maximum rms strain must not be negative", naming(strains)});
  // The fits of exactly symmetric structures leave rounding residues (of about 1e-16 times the
  // lengths): a maximum below the zero tolerance would reject them, so it counts as 1e-10, as 0
  // does. A minimum of 0 counts as 1e-10 too; a smaller one (or a negative one) is kept, so that no
  // group counts as exact and every subgroup is fitted.
  for (double* t : {&s.dmax, &s.smax})
    if (*t < zero_tol) *t = zero_tol;
  for (double* t : {&s.dmin, &s.smin})
    if (*t == 0.0) *t = zero_tol;

  // Lattice.
  write_both("(a29,a35)", {"Form of lattice parameters:  ", "1 = vectors, 2 = lengths and angles"});
  int32_t form = 0;
  read_answer({form}, "the form of the lattice parameters (1 or 2)");
  write_both("(i1)", {form});
  if (form != 1 && form != 2)
    numbered_error(10, {"Invalid input for choice of form of lattice parameters.", "Must be 1 or 2."});
  std::array<double, 6>& p = s.lattice_params;
  bool left_handed = false;
  if (form == 1) {
    write_both("(a41)", {"Lattice vectors in cartesian coordinates:"});
    Mat3 v{};
    std::array<InputLine, 3> lines;  // the line of each vector
    for (int j = 1; j <= 3; ++j) {
      const std::string awaited = std::string("the cartesian components of lattice vector ") + "abc"[j - 1];
      lines[j - 1] = read_answer({at(v, 1, j), at(v, 2, j), at(v, 3, j)}, awaited);
      write_both("(3f10.5)", {echoed(at(v, 1, j)), echoed(at(v, 2, j)), echoed(at(v, 3, j))});
    }
    Mat3 g{};
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) {
        double sum = 0.0;
        for (int k = 1; k <= 3; ++k) sum += at(v, k, i) * at(v, k, j);
        at(g, i, j) = sum;
      }
    p[0] = std::sqrt(at(g, 1, 1));
    p[1] = std::sqrt(at(g, 2, 2));
    p[2] = std::sqrt(at(g, 3, 3));
    p[3] = std::acos(at(g, 2, 3) / p[1] / p[2]) * rad_to_deg;
    p[4] = std::acos(at(g, 1, 3) / p[0] / p[2]) * rad_to_deg;
    p[5] = std::acos(at(g, 1, 2) / p[0] / p[1]) * rad_to_deg;
    to_both([&](int u) {
      sgl::write_line(u, "(a43)", {"Lattice parameters, a,b,c,alpha,beta,gamma:"});
      sgl::write_line(u, "(6f10.5)", {p[0], p[1], p[2], p[3], p[4], p[5]});
    });
    for (int j = 1; j <= 3; ++j) require_finite({at(v, 1, j), at(v, 2, j), at(v, 3, j)}, lines[j - 1]);
    left_handed = detmat(v) < 0.0;
    // A zero vector leaves the three coplanar (error 009 below).
    for (int j = 0; j < 3; ++j)
      if (p[j] != 0.0 && !within_range(p[j])) lengths_out_of_range(lines[j]);
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i)
        if (!fits_ten_columns(at(v, i, j)))
          numbered_error(41, {not_printable("lattice vector components"), naming(lines[j - 1])});
  } else {
    write_both("(a43)", {"Lattice parameters, a,b,c,alpha,beta,gamma:"});
    const InputLine line =
        read_answer({p[0], p[1], p[2], p[3], p[4], p[5]}, "the lattice parameters a, b, c, alpha, beta, gamma");
    write_both("(6f10.5)", {echoed(p[0]), echoed(p[1]), echoed(p[2]), echoed(p[3]), echoed(p[4]), echoed(p[5])});
    require_finite({p[0], p[1], p[2], p[3], p[4], p[5]}, line);
    for (int j = 0; j < 3; ++j)
      if (!(p[j] > 0.0)) numbered_error(39, {"Invalid input:  lengths a,b,c must be positive", naming(line)});
    for (int j = 3; j < 6; ++j)
      if (!(p[j] > 0.0 && p[j] < 180.0))
        numbered_error(40, {"Invalid input:  angles alpha,beta,gamma must lie strictly between 0 and 180",
                            naming(line)});
    for (int j = 0; j < 3; ++j)
      if (!within_range(p[j])) lengths_out_of_range(line);
  }
  s.lattice = standard_orientation(p, deg_to_rad);
  // Vectors given as a left-handed set keep their handedness: the lattice used is the negated
  // standard orientation, which has the same lengths and angles and is a proper rotation of the
  // vectors given, so the positions describe the structure given and not its mirror image.
  if (left_handed)
    for (double& x : s.lattice) x = -x;
  int32_t err = 0;
  matrix_inverse(s.lattice, s.lattice_inv, err);
  if (err != 0) coplanar_lattice();
  if (!well_conditioned(s.lattice, s.lattice_inv))
    numbered_error(42, {"Invalid input:  vectors a,b,c too oblique or too unequal in length"});

  // Unit cell.
  write_both("(a59)", {"Vectors defining the unit cell (dimensionless coordinates):"});
  std::array<InputLine, 3> cell_lines;  // the line of each vector
  for (int j = 1; j <= 3; ++j)
    cell_lines[j - 1] = read_answer({at(s.cell, 1, j), at(s.cell, 2, j), at(s.cell, 3, j)},
                                    "unit-cell vector " + std::to_string(j) + " of 3");
  for (int j = 1; j <= 3; ++j)
    write_both("(3f10.5)", {echoed(at(s.cell, 1, j)), echoed(at(s.cell, 2, j)), echoed(at(s.cell, 3, j))});
  for (int j = 1; j <= 3; ++j) require_finite({at(s.cell, 1, j), at(s.cell, 2, j), at(s.cell, 3, j)}, cell_lines[j - 1]);
  matrix_inverse(s.cell, s.cell_inv, err);
  if (err != 0)
    numbered_error(7, {"Invalid input:  basis vectors of unit cell are coplanar"});
  s.cell_inv_integral = true;
  for (double x : s.cell_inv)
    if (!sgl::iszero(x - std::round(x), zero_tol)) s.cell_inv_integral = false;
  matrix_mlt(s.lattice, s.cell, s.cell_cart);
  for (int j = 1; j <= 3; ++j)
    if (!within_range(length(mat_column(s.cell_cart, j))))
      numbered_error(41, {"Invalid input:  unit-cell vectors must be at least 0.0001 and below 9999.999995 long",
                          naming(cell_lines[j - 1])});
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i)
      if (!fits_ten_columns(at(s.cell, i, j)))
        numbered_error(41, {not_printable("unit-cell vector components"), naming(cell_lines[j - 1])});
  matrix_inverse(s.cell_cart, s.cell_cart_inv, err);
  if (err != 0) numbered_error(1, {"Invalid input:  the unit cell has no inverse in cartesian coordinates"});
  if (!well_conditioned(s.cell_cart, s.cell_cart_inv))
    numbered_error(42, {"Invalid input:  unit cell too oblique or too unequal in length"});
  s.cell_volume = std::fabs(detmat(s.cell_cart));

  // Atoms. The count bounds the arrays, but the tables hold only what the input gives until every
  // atom is read: a mistyped count on a short input ends with the input instead of taking the
  // memory of the count first.
  write_both("(a29)", {"Number of atoms in unit cell:"});
  read_answer({s.natoms}, "the number of atoms");
  // A count too wide for its four columns is written whole, after a blank.
  write_both("(a)", {sgl::integer_field(s.natoms, 4)});
  if (s.natoms <= 0) numbered_error(36, {"Invalid input:  number of atoms must be positive"});
  if (atom_array_bytes(s.natoms, tables.max_fract) > memory_available())
    numbered_error(43, {"Invalid input:  " + std::to_string(s.natoms) +
                        " atoms need more memory than is available"});
  const std::string of_all = " of " + std::to_string(s.natoms);

  write_both("(a18)", {"Type of each atom:"});
  // One read for all types, over as many lines as they take; a type passed over (a null value, a
  // slash) stays 0 in the echo, and the list is refused below.
  std::vector<int32_t> types;
  int64_t types_read = 0;
  std::size_t first_untyped = 0;  // (from 1) the first atom that a null value or the slash passed over
  sgl::read_free_each(
      kIn, static_cast<std::size_t>(s.natoms),
      [&](std::size_t k) -> sgl::InItem {
        if (first_untyped == 0 && k > types.size()) first_untyped = types.size() + 1;
        while (types.size() <= k) types.push_back(0);
        ++types_read;
        return types[k];
      },
      {.awaited = "the types of the " + std::to_string(s.natoms) + " atoms"});
  if (first_untyped == 0 && types.size() < static_cast<std::size_t>(s.natoms)) first_untyped = types.size() + 1;
  types.resize(static_cast<std::size_t>(s.natoms), 0);
  const TypeList type_list = type_list_read(types_read, first_untyped);
  write_types(types);

  write_both("(a49)", {"Position of each atom (dimensionless coordinates)"});
  // With a faulty type list the positions are counted for its message: an input that ends among
  // them ends the count. Otherwise a position line that is not three numbers ends the reads. The
  // checks of each position are made as it is read, and the first atom each refuses (with its
  // line) is named after the echo: a coordinate that is not finite, then one out of reach.
  std::vector<Vec3> positions;
  std::vector<Vec3> cart(1);  // the Cartesian positions, 1-based
  PositionLine faulty;
  int32_t faulty_atom = 0;
  struct Refusal {
    std::string message;  // empty: none
    std::string line;
  } not_finite, out_of_reach;
  for (int32_t n = 1; n <= s.natoms; ++n) {
    Vec3& x = positions.emplace_back(Vec3{0.0, 0.0, 0.0});
    PositionLine read;
    if (!read_position(x, read, "the position of atom " + std::to_string(n) + of_all, type_list.faulty)) {
      positions.pop_back();
      break;
    }
    if (!type_list.faulty && (read.missing != 0 || read.extra)) {
      faulty = read;
      faulty_atom = n;
      break;
    }
    if (not_finite.message.empty() && !(std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2])))
      not_finite = {"Invalid input:  numbers must be finite", naming(read.line)};
    vector_mlt(s.lattice, x, cart.emplace_back());
    if (out_of_reach.message.empty()) {
      if (!(length(cart[n]) <= kMaxLength)) {
        out_of_reach.message = "Invalid input:  atom " + std::to_string(n) + " lies farther than 10000 from the origin";
      } else if (!(fits_ten_columns(x[0]) && fits_ten_columns(x[1]) && fits_ten_columns(x[2]))) {
        out_of_reach.message = not_printable("coordinates of atom " + std::to_string(n));
      }
      if (!out_of_reach.message.empty()) out_of_reach.line = naming(read.line);
    }
  }
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const Vec3& x = positions[k];
    write_both("(a,3f10.5)",
               {sgl::integer_field(static_cast<int64_t>(k) + 1, 4), echoed(x[0]), echoed(x[1]), echoed(x[2])});
  }
  if (faulty_atom != 0) refuse_position(faulty, faulty_atom);
  refuse_unmatched_count(type_list, static_cast<int64_t>(positions.size()), s.natoms);

  create_atom_arrays();
  for (int32_t n = 1; n <= s.natoms; ++n) {
    const std::size_t k = static_cast<std::size_t>(n - 1);
    s.atom_type(n) = types[k];
    s.atom_type_input(n) = types[k];
    for (int i = 1; i <= 3; ++i) s.atom_pos(i, n) = positions[k][i - 1];
  }
  if (!not_finite.message.empty()) numbered_error(37, {not_finite.message, not_finite.line});
  if (!out_of_reach.message.empty()) numbered_error(41, {out_of_reach.message, out_of_reach.line});
  check_coincident_atoms(cart);
}

void Run::check_coincident_atoms(const std::vector<Vec3>& cart) const {
  // Two atoms at one point (closer than kCoincidence times the longest unit-cell vector, whatever
  // their types) describe no structure: two atoms of one type there would both be matched onto
  // one of them, so that no operation, not even the identity, maps the structure onto itself.
  // Atoms that are merely close (a split site, a short bond, closer than the displacement
  // tolerance) are searched. Distances are taken to the nearest image modulo the unit cell: the
  // difference is reduced into the cell around the origin (cell coordinates in (-0.5, 0.5]). No
  // other image can be that close: one closer than the bound t has cell coordinates of norm below
  // t times the norm of the inverse cell, which is at most kCoincidence times the condition
  // number of the cell (at most kMaxCondition, 0.1 in all), so it is the reduced one itself.
  static_assert(kCoincidence * kMaxCondition < 0.5);
  const int32_t n = s.natoms;
  double longest = 0.0;
  for (int j = 1; j <= 3; ++j) longest = std::max(longest, length(mat_column(s.cell_cart, j)));
  const double coincidence = kCoincidence * longest;
  for (int32_t a = 1; a <= n; ++a)
    for (int32_t b = a + 1; b <= n; ++b) {
      Vec3 d{};
      vector_sub(cart[b], cart[a], d);
      near_origin(s.cell_cart_inv, s.cell_cart, d, d);
      if (length(d) >= coincidence) continue;
      const int32_t ta = s.atom_type(a), tb = s.atom_type(b);
      const std::string types = ta == tb ? " of type " + std::to_string(ta)
                                         : " of types " + std::to_string(ta) + " and " + std::to_string(tb);
      numbered_error(44, {"Invalid input:  atoms " + std::to_string(a) + " and " + std::to_string(b) + types +
                          " lie at the same point"});
    }
}

}  // namespace cellsieve
