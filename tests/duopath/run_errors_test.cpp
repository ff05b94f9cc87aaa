// Faulty inputs and environments: the message on standard output (from the message on, with the
// fatal stop's lines), standard error, the exit status, and that the log holds no message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/duopath/duopath_child.hpp"

namespace {

using duopath_test::DuopathOptions;
using duopath_test::run_duopath;

// Every fatal stop is expected to end standard output with these two lines, so the cases append it
// to their message and compare from the message to the very end. check also requires that the log
// never holds the word "bombed", so this text must reach standard output only.
const std::string kBombed = "This program has bombed\nexit\n";
// The default standard error of a case (ErrorCase::err), compared whole. It belongs to the stops
// that exit with status 1. The runtime failures that exit with 255 replace it with their own lines
// beginning with "?", and the runs that end with status 0 replace it with the empty string.
const std::string kStop = " STOP  \n";

// Crystal blocks of NaCl and CsCl, with the two types Na and Cl.
const std::string kCrystals =
    "NaCl and CsCl\n"
    "225\n5.64 5.64 5.64 90 90 90\n2\nNa a\nCl b\n"
    "221\n4.12 4.12 4.12 90 90 90\n2\nNa a\nCl b\n";

// Input up to the first atom line of crystal 1 (space group 221).
std::string crystal1(const std::string& lattice, const std::string& atoms, int count = 1) {
  return "title\n221\n" + lattice + "\n" + std::to_string(count) + "\n" + atoms;
}
// This lattice line has no line end and fits the symmetry of space group 221 (a = b = c, all
// angles 90). A case built on it therefore gets past the lattice check and fails at the line it is
// meant to test.
const std::string kCubic = "4 4 4 90 90 90";

// Describes one expected run. Brace-initializing only the first three fields gives a stop with
// kStop on standard error, status 1 and no echo, which covers most message cases. Runtime failures
// leave tail empty, put their whole message in err and use 255. Runs that end normally use an err
// of "" and status 0.
struct ErrorCase {
  const char* what;
  std::string input;
  std::string tail;  // standard output from the message on
  // Standard error is compared for equality, so any text beyond the expected lines fails the case.
  std::string err = kStop;
  // The expected status takes three values in these tests. It is 1 for message stops, 255 for the
  // "?" runtime failures, and 0 for runs that end with a "No path found" or rejection line
  // followed by kDone.
  int status = 1;
  std::string echo = "";  // the report lines right before the message, which the log ends with
};

// Runs one case in a child process and checks four things. The status and standard error must
// match exactly. Standard output must end with echo plus tail, starting at a line start. The log
// must end with echo only, holding neither the message nor "bombed". Options default to an empty
// DuopathOptions, so most cases run in the plain environment.
void check(const ErrorCase& c, const DuopathOptions& options = {}) {
  SCOPED_TRACE(c.what);
  // The result carries status, out, err and log. These are the exit status, the two standard
  // streams and the duopath.log text.
  const auto run = run_duopath(c.input, options);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  // The echo comes before the message in standard output. Keeping it apart from tail lets the same
  // text be checked as the end of the log.
  const std::string tail = c.echo + c.tail;
  // The ASSERT stops before substr can be called with a position past the end. Without it, a short
  // output would make size() - tail.size() wrap around and substr would throw instead of reporting
  // the output.
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
  // The message begins a line of its own.
  const std::size_t start = run.out.size() - tail.size();
  EXPECT_TRUE(start == 0 || run.out[start - 1] == '\n') << run.out;
  // Messages go to standard output only: the log ends with the report lines before them.
  ASSERT_GE(run.log.size(), c.echo.size());
  EXPECT_EQ(run.log.substr(run.log.size() - c.echo.size()), c.echo);
  // Only the message's first line is looked for in the log. This is skipped when tail is empty,
  // because the runtime failures put their text on standard error. A tail that began with a line
  // end would give an empty first line, which find always matches, so no case starts that way.
  if (!c.tail.empty()) {
    const std::string first = c.tail.substr(0, c.tail.find('\n'));
    EXPECT_EQ(run.log.find(first), std::string::npos) << run.log;
  }
  EXPECT_EQ(run.log.find("bombed"), std::string::npos);
}

// Each case breaks one line of a crystal block: the space group, the lattice parameters or an atom
// line. Every case except the last uses the defaults (kStop, status 1, empty echo). The last
// echoes crystal 1's count line of zero, so the log must end exactly there and hold nothing of the
// message.
TEST(RunErrors, CrystalInput) {
  const std::vector<ErrorCase> cases = {
      // The lattice and space-group stops name the line (the one that ended the read).
      {"space group 0", "t\n0\n", "Error: invalid space group number 0 (1 to 230) in line: \n0\n" + kBombed},
      {"space group 231", "t\n231\n", "Error: invalid space group number 231 (1 to 230) in line: \n231\n" + kBombed},
      {"space group line cut short", "t\n/\n", "Error: invalid space group number 0 (1 to 230) in line: \n/\n" + kBombed},
      {"length 0", "t\n221\n4 0 4 90 90 90\n",
       "Error: invalid lattice parameter b: a length must be positive and finite in line: \n4 0 4 90 90 90\n" + kBombed},
      {"negative length", "t\n221\n-4 4 4 90 90 90\n",
       "Error: invalid lattice parameter a: a length must be positive and finite in line: \n-4 4 4 90 90 90\n" + kBombed},
      {"length 10000", "t\n221\n4 4 10000 90 90 90\n",
       "Error: invalid lattice parameter c: a length must be below 10000 in line: \n4 4 10000 90 90 90\n" + kBombed},
      {"angle 180", "t\n221\n4 4 4 90 180 90\n",
       "Error: invalid lattice parameter beta: an angle must lie between 0 and 180 degrees in line: \n4 4 4 90 180 90\n" +
           kBombed},
      {"NaN length", "t\n221\n4 nan 4 90 90 90\n",
       "Error: invalid lattice parameter b: a length must be positive and finite in line: \n4 nan 4 90 90 90\n" + kBombed},
      {"infinite length", "t\n221\n3.9 3.9 INF 90 90 90\n",
       "Error: invalid lattice parameter c: a length must be positive and finite in line: \n3.9 3.9 INF 90 90 90\n" +
           kBombed},
      {"NaN angle", "t\n221\n4 4 4 90 90 NaN\n",
       "Error: invalid lattice parameter gamma: an angle must lie between 0 and 180 degrees in line: \n4 4 4 90 90 NaN\n" +
           kBombed},
      {"lattice line cut short", "t\n221\n4 4 4 90 90 /\n",
       "Error: invalid lattice parameter gamma: an angle must lie between 0 and 180 degrees in line: \n4 4 4 90 90 /\n" +
           kBombed},
      {"lattice over two lines", "t\n221\n4 4 4\n90 90 0\n",
       "Error: invalid lattice parameter gamma: an angle must lie between 0 and 180 degrees in line: \n90 90 0\n" +
           kBombed},
      {"angles 150 150 150", "t\n221\n4 4 4 150 150 150\n",
       "Error: lattice angles do not form a cell in line: \n4 4 4 150 150 150\n" + kBombed},
      {"angles 60 60 150", "t\n221\n4 4 4 60 60 150\n", "Error: lattice angles do not form a cell in line: \n4 4 4 60 60 150\n" + kBombed},
      {"angles 120 120 120", "t\n221\n4 4 4 120 120 120\n",
       "Error: lattice angles do not form a cell in line: \n4 4 4 120 120 120\n" + kBombed},
      {"angles 100 100 160", "t\n221\n4 4 4 100 100 160\n",
       "Error: lattice angles do not form a cell in line: \n4 4 4 100 100 160\n" + kBombed},
      // The rule of the lattice system, as vibrex names it: equal lengths within 1 part in 10^5.
      {"hexagonal a and b 4 parts in 10^6 apart", "t\n186\n3.189 3.18904 5.185 90 90 120\n",
       "Error: lattice parameters do not fit space group 186 (hexagonal axes: a = b, alpha = beta = 90, gamma = 120) in "
       "line: \n3.189 3.18904 5.185 90 90 120\n" + kBombed},
      {"blank atom line", crystal1(kCubic, "\n"), "Error: insufficient input on line:\n\n" + kBombed},
      {"comment-only atom line", crystal1(kCubic, "! Na a\n"), "Error: insufficient input on line:\n! Na a\n" + kBombed},
      {"type only", crystal1(kCubic, "Na   \n"), "Error: insufficient input on line:\nNa\n" + kBombed},
      {"type and comment", crystal1(kCubic, "Na !a\n"), "Error: insufficient input on line:\nNa !a\n" + kBombed},
      {"coordinates short", crystal1(kCubic, "Na 0 0\n"), "Error: insufficient input on line:\nNa 0 0\n" + kBombed},
      {"two-letter symbol", crystal1(kCubic, "Na ab\n"), "Error: invalid Wyckoff symbol in line: \nNa ab\n" + kBombed},
      {"letter beyond the group", crystal1(kCubic, "Na o\n"), "Error: invalid Wyckoff position in line: \nNa o\n" + kBombed},
      {"six words", crystal1(kCubic, "Na a 0 0 0 0\n"), "Error: extra data in line: \nNa a 0 0 0 0\n" + kBombed},
      {"fraction as parameter", crystal1(kCubic, "Na e 1/3 0 0\n"), "Error: invalid number in line: \nNa e 1/3 0 0\n" + kBombed},
      {"two numbers in a word", crystal1(kCubic, "Na 0.5,1 0 0\n"), "Error: invalid number in line: \nNa 0.5,1 0 0\n" + kBombed},
      {"leading comma", crystal1(kCubic, "Na 0 ,5 0\n"), "Error: invalid number in line: \nNa 0 ,5 0\n" + kBombed},
      {"infinite coordinate", crystal1(kCubic, "Na 0 0 1e400\n"), "Error: invalid number in line: \nNa 0 0 1e400\n" + kBombed},
      {"NaN parameter", crystal1(kCubic, "Na e nan\n"), "Error: invalid number in line: \nNa e nan\n" + kBombed},
      {"upper-case letter is a coordinate", crystal1(kCubic, "Na A 0 0\n"), "Error: invalid number in line: \nNa A 0 0\n" + kBombed},
      {"type word of 11 characters", crystal1(kCubic, "Natriumchlo a\n"),
       "Error: atom type longer than 10 characters in line: \nNatriumchlo a\n" + kBombed},
      {"unknown type in crystal 2", kCrystals.substr(0, kCrystals.size() - 5) + "Cs b\n",
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed},
      {"long type word in crystal 2", "t\n221\n" + kCubic + "\n1\nNatriumchl a\n221\n" + kCubic + "\n1\nNatriumchlo a\n",
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed},
      {"no types in crystal 1", "t\n221\n" + kCubic + "\n0\n221\n" + kCubic + "\n1\nNa a\n",
       "Error: no atoms in crystal 1\n" + kBombed, kStop, 1, "  Number of Wyckoff positions:   0\n"},
  };
  // Each case is a separate child run, so one failing case does not disturb the next. SCOPED_TRACE
  // in check names the case in any failure.
  for (const ErrorCase& c : cases) check(c);
}

// These three standard-error lines are expected from a read past the end of standard input. Each
// case appends a fourth line giving the last line read and what the program was waiting for.
const std::string kEndOfInput = "? Input/Output Error:\n? Attempt to read past end of file\n? READ(UNIT=5,...\n";

// These cases exit with 255 and an empty tail. Their message is checked only on standard error,
// and the log is checked only for ending with the echo. The cases include the allocation error for
// a second kelmo, quanthop or madelung block. In those, the echo holds the block's "Use ..." line
// twice, once per keyword.
TEST(RunErrors, UncheckedFailuresExit255) {
  // With no input at all, nothing is echoed, so echo stays empty and only standard error and the
  // status 255 are compared.
  const std::vector<ErrorCase> cases = {
      {"no input", "", "", kEndOfInput + "? Standard input is empty; expected: the title line\n", 255},
      {"end inside crystal 1", crystal1(kCubic, "Na a\n", 2), "",
       kEndOfInput + "? Standard input ends after line 5; expected: atom line 2 of 2 of crystal 1\n", 255,
       "  Na, Wyckoff position a,    0.00000   0.00000   0.00000 \n"},
      {"end before crystal 2", crystal1(kCubic, "Na a\n"), "",
       kEndOfInput + "? Standard input ends after line 5; expected: the space group of crystal 2\n", 255,
       "  Na, Wyckoff position a,    0.00000   0.00000   0.00000 \nSecond crystal:\n"},
      {"space group not a number", "t\nP1\n", "",
       "? Input/Output Error:\n? Illegal character in numeric input\n? READ(UNIT=5,...\n? Line 2 of standard input: P1\n",
       255, "First crystal:\n"},
      {"lattice length beyond the range of reals", "t\n221\n4 4 1e400 90 90 90\n", "",
       "? Input/Output Error:\n? Real out of range in numeric input\n? READ(UNIT=5,...\n"
       "? Line 3 of standard input: 4 4 1e400 90 90 90\n",
       255, "  Space group: 221 Pm-3m     \n"},
      {"end inside a kelmo block", kCrystals + "kelmo\nNa 1\n", "",
       kEndOfInput + "? Standard input ends after line 13; expected: line 2 of 2 of the kelmo block (one line per atom type)\n",
       255, "Use KELMO to estimate energy barrier\n"},
      {"end inside a madelung block", kCrystals + "madelung\n", "",
       kEndOfInput + "? Standard input ends after line 12; expected: line 1 of 2 of the madelung block (one line per atom type)\n",
       255, "Use madelung energy to estimate energy barrier\n"},
      {"quanthop without end", kCrystals + "quanthop\nNa 11\nCl 17\n END\n", "",
       kEndOfInput + "? Standard input ends after line 15; expected: the line \"end\" that closes the quanthop block\n", 255,
       "Use quanthop to estimate energy barrier\n"},
      {"second kelmo", kCrystals + "kelmo\nNa 1\nCl 2 5\nkelmo\nNa 1\nCl 2 5\n",
       "",
       "? Allocation Error:\n? the table of \"kelmo\" is already made; the keyword may come once\n", 255, "Use KELMO to estimate energy barrier\nUse KELMO to estimate energy barrier\n"},
      {"second quanthop", kCrystals + "quanthop\nNa 11\nCl 17\nend\nquanthop\n",
       "",
       "? Allocation Error:\n? the table of \"quanthop\" is already made; the keyword may come once\n", 255, "Use quanthop to estimate energy barrier\nUse quanthop to estimate energy barrier\n"},
      {"second madelung", kCrystals + "madelung\nNa 1\nCl -1\nmadelung\nNa 1\nCl -1\n",
       "",
       "? Allocation Error:\n? the table of \"madelung\" is already made; the keyword may come once\n", 255, "Use madelung energy to estimate energy barrier\nUse madelung energy to estimate energy barrier\n"},
  };
  // The expected tail is empty in every case here, so check skips its look for the message's first
  // line in the log.
  for (const ErrorCase& c : cases) check(c);
}

// Builds the refusal of a keyword value. The failing word appears as a 20-character field, padded
// with pad20 or cut by the caller, then comes the whole line. For example, form_w(pad20("x"),
// "size 2 x") gives " syntax error: x" plus 19 blanks, a line end, then " in line: size 2 x".
std::string form_w(const std::string& word20, const std::string& line) {
  return " syntax error: " + word20 + "\n in line: " + line + "\n" + kBombed;
}
std::string form_l(const std::string& line) { return " syntax error: " + line + "\n" + kBombed; }
// Unlike form_l, this has no leading blank and puts the line on a line of its own. The cases use
// it for keyword lines the program does not take: "Strain", "strains" and "output atom".
std::string form_u(const std::string& line) { return "syntax error: \n" + line + "\n" + kBombed; }
// Builds the stop for a type name in a keyword line that is no type of the crystals. The word is
// written as typed, for example Xx or Natrium.
std::string form_t(const std::string& word) { return "Error: atom type " + word + " not found\n" + kBombed; }
// w must be at most 20 characters. For a longer word, 20 - w.size() wraps around and the string
// constructor throws. Cases whose failing word is longer pass the exact field to form_w
// themselves, as with the 22-character "00000000000000000001/0".
std::string pad20(const std::string& w) { return w + std::string(20 - w.size(), ' '); }

// Each pair is one keyword line after the NaCl and CsCl blocks and the tail it must produce. All
// of them use kStop, status 1 and an empty echo, so the log must hold none of the keyword's
// refusal.
TEST(RunErrors, KeywordLines) {
  // A value that is missing, or a word that reads as empty such as the empty field in "1,,0",
  // shows as 20 blanks in the message.
  const std::string blank20(20, ' ');
  // Builds eleven identical bonds2 lines. The last line end is dropped below because the loop
  // appends one to every keyword string. The case expects "too many bond cases", so eleven is more
  // than the program takes.
  const std::string eleven_bonds = [] {
    std::string s;
    for (int k = 0; k < 11; ++k) s += "bonds2 * * 1 0.1\n";
    return s;
  }();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Strain 0.8 1.2", form_u("Strain 0.8 1.2")},
      {"strains 0.8 1.2", form_u("strains 0.8 1.2")},
      {"strain 0.8 ! max missing", form_w(blank20, "strain 0.8")},
      {"strain 0.8 1/2", form_w(pad20("1/2"), "strain 0.8 1/2")},
      {"strain 0.8 1e400", form_w(pad20("1e400"), "strain 0.8 1e400")},
      {"size 2.5", form_w(pad20("2.5"), "size 2.5")},
      {"size 2 x", form_w(pad20("x"), "size 2 x")},
      {"bonds 2 3", form_l("bonds 2 3")},
      {"bonds", form_l("bonds")},
      {"bonds 2,5", form_w(pad20("2,5"), "bonds 2,5")},
      {"bonds2 * * 2", form_l("bonds2 * * 2")},
      {"bonds2 Xx * 2 1", form_t("Xx")},
      {"bonds2 * Natrium 2 1", form_t("Natrium")},
      {"bonds2 * * -1 1", form_w(pad20("-1"), "bonds2 * * -1 1")},
      {"bonds2 * * 100 1", form_w(pad20("100"), "bonds2 * * 100 1")},
      {"bonds2 * * 2 nan", form_w(pad20("nan"), "bonds2 * * 2 nan")},
      {eleven_bonds.substr(0, eleven_bonds.size() - 1), " Error: too many bond cases\n" + kBombed},
      {"shuffle 0.5 Xx", form_t("Xx")},
      {"shuffle 1/2", form_w(pad20("1/2"), "shuffle 1/2")},
      {"shuffle", form_w(blank20, "shuffle")},
      {"neighbor %", form_w(pad20("%"), "neighbor %")},
      {"neighbor 5%% Na", form_w(pad20("5%%"), "neighbor 5%% Na")},
      {"neighbor 5 Xx", form_t("Xx")},
      {"neighbor x% Xx", form_t("Xx")},
      {"neighbor 1e400%", form_w(pad20("1e400%"), "neighbor 1e400%")},
      {"subgroup 1", form_w(blank20, "subgroup 1")},
      {"output", form_l("output")},
      {"output atom", form_u("output atom")},
      {"lattice 10 1,0,0 0,1,0 0,0,1 1,0,0 0,1,0", form_l("lattice 10 1,0,0 0,1,0 0,0,1 1,0,0 0,1,0")},
      {"lattice 0 1,0,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1", form_w(pad20("0"), "lattice 0 1,0,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1")},
      {"lattice 231 1,0,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1", form_w(pad20("231"), "lattice 231 1,0,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1")},
      {"lattice 10 1,0,0 0,1,0 0,0,1 1,0 0,1,0 0,0,1", form_w(pad20("1 0"), "lattice 10 1,0,0 0,1,0 0,0,1 1,0 0,1,0 0,0,1")},
      {"lattice 10 1,0,0 0,1,0 0,0,1,0 1,0,0 0,1,0 0,0,1", form_w(pad20("0 0 1 0"), "lattice 10 1,0,0 0,1,0 0,0,1,0 1,0,0 0,1,0 0,0,1")},
      {"lattice 10 1/0,0,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1", form_w(pad20("1/0"), "lattice 10 1/0,0,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1")},
      {"lattice 10 1,0.5,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1", form_w(pad20("0.5"), "lattice 10 1,0.5,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1")},
      {"lattice 10 1,,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1", form_w(blank20, "lattice 10 1,,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1")},
      // The refusals name the crystal and its three vectors, whichever of them is at fault.
      {"lattice 10 1,0,0 0,1,0 1,1,0 1,0,0 0,1,0 0,0,1",
       "Lattice vectors of crystal 1 (1,0,0 0,1,0 1,1,0) are not linearly independent: they span no cell\n" + kBombed},
      {"lattice 10 0,1,0 1,0,0 0,0,1 1,0,0 0,1,0 0,0,1",
       "Lattice vectors of crystal 1 (0,1,0 1,0,0 0,0,1) are not right-handed: swap two of them\n" + kBombed},
      {"lattice 10 1,0,0 0,1,0 0,0,1 0,1,0 1,0,0 0,0,2",
       "Lattice vectors of crystal 2 (0,1,0 1,0,0 0,0,2) are not right-handed: swap two of them\n" + kBombed},
      {"lattice 10 1,0,0 0,1,0 0,0,1 0,0,0 0,1,0 0,0,1",
       "Lattice vectors of crystal 2 (0,0,0 0,1,0 0,0,1) are not linearly independent: they span no cell\n" + kBombed},
      // A word that is no number keeps its limit of 20 characters in the message; the line is whole.
      {"shuffle 1.0000000000000000000000000x", form_w("1.000000000000000000", "shuffle 1.0000000000000000000000000x")},
      {"size 2 00000000000000000000000x", form_w("00000000000000000000", "size 2 00000000000000000000000x")},
      {"lattice 10 1,0,0 0,1,0 0,0,00000000000000000001/0 1,0,0 0,1,0 0,0,1",
       form_w("00000000000000000001/0", "lattice 10 1,0,0 0,1,0 0,0,00000000000000000001/0 1,0,0 0,1,0 0,0,1")},
      // The common denominator of a vector in lowest terms must fit 32 bits.
      {"lattice 10 1/65537,1/65539,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1",
       form_w(pad20("1/65537 1/65539 0"), "lattice 10 1/65537,1/65539,0 0,1,0 0,0,1 1,0,0 0,1,0 0,0,1")},
  };
  // keywords.c_str() points into the cases vector, which outlives the call to check, so
  // ErrorCase::what stays valid for the trace. Each keyword line is given one line end after the
  // crystals.
  for (const auto& [keywords, tail] : cases) check({keywords.c_str(), kCrystals + keywords + "\n", tail});
}

// These keyword inputs span several lines: map blocks with their atom lines, and the kelmo,
// quanthop and madelung blocks of one line per type. The strings already end with a line end, so
// the loop adds none.
TEST(RunErrors, KeywordBlocks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"map 4 1\n1 1 1\nmap 4 1\n", " You can only map atoms once!\n" + kBombed},
      {"map 4 1\n1 1 1\nmap\n", " You can only map atoms once!\n" + kBombed},
      {"map 4\n", form_l("map 4")},
      {"map x 1\n", form_w(pad20("x"), "map x 1")},
      {"map 4 1/2\n", form_w(pad20("1/2"), "map 4 1/2")},
      {"map 4 1\n0 1 1\n", " invalid value for map in line: 0 1 1\n" + kBombed},
      {"map 4 1\n1 5 1\n", " invalid value for map in line: 1 5 1\n" + kBombed},
      {"map 4 1\n1 2 28\n", " invalid value for map in line: 1 2 28\n" + kBombed},
      {"map 4 1\n1 2 -1\n", " invalid value for map in line: 1 2 -1\n" + kBombed},
      {"map 4 1\n1 /\n", " invalid value for map in line: 1 /\n" + kBombed},
      {"map 4 1\n1 2\n", " syntax error in line: 1 2\n" + kBombed},
      {"map 4 1\n1 2 x\n", " syntax error in line: 1 2 x\n" + kBombed},
      {"map 4 1\n1 2 0.5\n", " syntax error in line: 1 2 0.5\n" + kBombed},
      {"kelmo\nNa\n", "Use KELMO to estimate energy barrier\nError: no s electrons in line: \nNa\n" + kBombed},
      {"kelmo\nNa 0 1 ! zero s electrons\n", "Use KELMO to estimate energy barrier\nError: no s electrons in line: \nNa 0 1\n" + kBombed},
      {"kelmo\nNa 1\nNa 1\n", "Use KELMO to estimate energy barrier\nError: atom type ,Na listed more than once\n" + kBombed},
      {"kelmo\n\n", "Use KELMO to estimate energy barrier\nError: invalid type of atom in line: \n\n" + kBombed},
      {"kelmo\n! only a comment\n", "Use KELMO to estimate energy barrier\nError: invalid type of atom in line: \n\n" + kBombed},
      {"kelmo\nK 1\n", "Use KELMO to estimate energy barrier\nError: invalid type of atom in line: \nK 1\n" + kBombed},
      {"kelmo\nNa 1 2 3 4 5\n", "Use KELMO to estimate energy barrier\n" + form_l("Na 1 2 3 4 5")},
      {"kelmo\nNa 1 x\n", "Use KELMO to estimate energy barrier\n" + form_w(pad20("x"), "Na 1 x")},
      {"quanthop\nNa\n", "Use quanthop to estimate energy barrier\n" + form_w(std::string(20, ' '), "Na")},
      {"quanthop\nNa 11\nNa 12\n", "Use quanthop to estimate energy barrier\nError: atom type ,Na listed more than once\n" + kBombed},
      {"quanthop\nNaCl 11\n", "Use quanthop to estimate energy barrier\nError: invalid type of atom in line: \nNaCl 11\n" + kBombed},
      {"madelung\nNa one\n", "Use madelung energy to estimate energy barrier\n" + form_w(pad20("one"), "Na one")},
      {"madelung\nNa 1e400\n", "Use madelung energy to estimate energy barrier\n" + form_w(pad20("1e400"), "Na 1e400")},
      {"madelung\nXx 1\n", "Use madelung energy to estimate energy barrier\nError: invalid type of atom in line: \nXx 1\n" + kBombed},
  };
  // The energy blocks write their "Use ... barrier" line to the report, and so to the log, before
  // a bad line is read. That line is split off as the echo so that the log must end with it, while
  // the message after it must not appear in the log.
  for (const auto& [keywords, tail] : cases) {
    // The energy blocks echo their keyword before they read their lines.
    const std::size_t echo_end = tail.rfind(" barrier\n");
    // rfind finds the last " barrier\n", and 9 is its length, so the echo runs through its line
    // end. For "kelmo\nNa\n" the echo is "Use KELMO to estimate energy barrier\n" and the tail
    // starts at "Error: no s electrons". Map cases contain no such line, so their echo is empty.
    const std::string echo = echo_end == std::string::npos ? "" : tail.substr(0, echo_end + 9);
    // The tail passed on is the message alone. check puts the echo back in front of it for
    // standard output.
    check({keywords.c_str(), kCrystals + keywords, tail.substr(echo.size()), kStop, 1, echo});
  }
}

// Inputs that once overflowed, hung or were taken for valid: sizes beyond the search's capacity,
// lattice vectors and coordinates of absurd magnitude, lengths and charges that leave the range
// of reals in later phases. Each stops with a message naming the value and its line, or runs.
TEST(RunErrors, HostileInputs) {
  // fcc iron against bcc iron, one atom each, with lattice parameters that pass every check. Cases
  // append keywords to it.
  const std::string fe =
      "Fe\n225\n3.6468 3.6468 3.6468 90 90 90\n1\nFe a\n229\n2.8664 2.8664 2.8664 90 90 90\n1\nFe a\n";
  // Here crystal 2 is simple cubic (221) at 2.4 instead of bcc, so a given lattice is tested
  // against a P cell.
  const std::string fe_p = "Fe\n225\n3.6468 3.6468 3.6468 90 90 90\n1\nFe a\n221\n2.4 2.4 2.4 90 90 90\n1\nFe a\n";
  // A lattice keyword for I4/mmm (139). Crystal 1's vectors are (1/2,-1/2,0), (1/2,1/2,0) and
  // (0,0,1), and crystal 2's are the unit vectors. Cases add size or strain lines after it.
  const std::string bain = "lattice 139 1/2,-1/2,0 1/2,1/2,0 0,0,1 1,0,0 0,1,0 0,0,1\n";
  // The size echo has a field of three characters, so a size above 999 is written as asterisks.
  // For example, 2097152 and 1000 both show "***", while 500 shows as written.
  const std::string sizes = "Minimum size of unit cell:   1\nMaximum size of unit cell: ***\n";
  // Builds the stop for a cell size beyond the search's limit. The limit wording changes with dim2
  // ("is 99" against "with dim2 is 999"). The named line is the size line that set the size, which
  // is the last one when there are several.
  const auto too_large = [](const std::string& size, const std::string& limit, const std::string& line) {
    return "Error: cell size " + size + " too large (the largest size allowed " + limit + ") in line: \n" + line +
           "\n" + kBombed;
  };
  // The log of a stop at crystal 1's first atom line ends with this count line, so the atom line
  // is not echoed before its refusal. It also matches runs that stop at a crystal 2 whose count is
  // one.
  const std::string nacl_echo = "  Number of Wyckoff positions:   1\n";
  // Its only type, Xx, is no type of crystal 1. Any run that takes crystal 1 whole therefore stops
  // at "type of atom in crystal not found in crystal 1". The echo in front of that stop shows how
  // crystal 1's lines were read.
  const std::string crystal2_xx = "221\n4 4 4 90 90 90\n1\nXx 0 0 0\n";
  // NaCl and CsCl to four decimals, with samevolume, for the case whose given lattice fails the
  // strain bounds.
  const std::string nacl_r =
      "NaCl\n225\n5.6402 5.6402 5.6402 90 90 90\n2\nNa a\nCl b\n221\n4.123 4.123 4.123 90 90 90\n2\nNa a\nCl b\n"
      "samevolume\n";
  // bcc titanium against hcp titanium, with strain bounds 0.8 to 1.25 and a shuffle limit of 1.0.
  // It is used for the case whose given lattice has a cell size outside the size range.
  const std::string ti =
      "Ti\n229\n3.3065 3.3065 3.3065 90 90 90\n1\nTi a\n194\n2.9508 2.9508 4.6855 90 90 120\n1\nTi c\n"
      "strain 0.8 1.25\nshuffle 1.0\n";
  // A run that ends normally closes with these lines. In each status-0 case they follow the single
  // line that explains the empty result or the rejection.
  const std::string kDone = " \n---------------------------------------\ndone\n";
  // ZnO header up to the zinc atom. Two positions are announced, so each case adds its own oxygen
  // line, or stops earlier.
  const std::string wurtzite = "ZnO\n186\n3.2496 3.2496 5.2042 90 90 120\n2\nZn b 0 0 0\n";
  // The log of a run that stops on crystal 2's Xx ends with this block: the second crystal's
  // group, lattice and count line of one.
  const std::string xx_echo =
      "Second crystal:\n  Space group: 221 Pm-3m     \n"
      "  Lattice parameters:    4.0000   4.0000   4.0000  90.0000  90.0000  90.0000\n"
      "  Number of Wyckoff positions:   1\n";
  // Wyckoff position b of group 186 echoes its fixed places to five decimals (0.33333 and 0.66667)
  // whatever x and y were typed.
  const std::string zinc_echo = "  Zn, Wyckoff position b,    0.33333   0.66667   0.00000 \n";
  // fcc against hcp cobalt. The expected message counts 1 atom in crystal 1's primitive cell and 2
  // in crystal 2's, so size 1 holds no whole number of crystal 2 cells.
  const std::string cobalt = "Co\n225\n3.5447 3.5447 3.5447 90 90 90\n1\nCo a\n194\n2.5071 2.5071 4.0695 90 90 120\n1\nCo c\n";
  // bcc titanium against group 191 with positions a and d. The message counts 3 atoms in crystal
  // 2's primitive cell, so sizes 1 and 2 fall short.
  const std::string titanium_omega =
      "Ti\n229\n3.3065 3.3065 3.3065 90 90 90\n1\nTi a\n191\n4.625 4.625 2.813 90 90 120\n2\nTi a\nTi d\n";
  // The committed NaCl example. Appended bounds narrow it until no path is left, and each way of
  // ending empty names its own bound.
  const std::string nacl_example = text_io_test::slurp(std::string(SGL_SOURCE_DIR) + "/examples/nacl_cscl.in");
  // A crystal block without a title line. Two of them follow "t\n" to make a whole input of one
  // atom per cell.
  const std::string simple_cubic = "221\n3 3 3 90 90 90\n1\nX a\n";
  // Ni3Sn header up to its count line of two. The cases add one or two Ni or Sn lines. With one
  // line given, the run stops at that line before the count runs out.
  const std::string ni3sn = "Ni3Sn\n194\n5.29 5.29 4.24 90 90 120\n2\n";
  // One atom of simple cubic X against a P1 crystal whose primitive cell holds 99 atoms (a
  // 5 x 5 x 4 grid less its origin, which no translation of the grid keeps) or 100 (with an
  // atom between the grid points): the size step lies on the largest size, then past it.
  const auto grid_of = [](bool interstitial) {
    // The atom lines of crystal 2 and their count, kept together so that the announced count
    // always matches the lines written.
    std::string atoms;
    int count = 0;
    // i and j take 5 steps of 0.2 and k takes 4 steps of 0.25, which gives 5 × 5 × 4 = 100 grid
    // points with a spacing of 2 in each direction of the 10 × 10 × 8 cell.
    for (int i = 0; i < 5; ++i) {
      for (int j = 0; j < 5; ++j) {
        for (int k = 0; k < 4; ++k) {
          // Leaving out the origin gives 99 atoms. The cell's primitive cell is then the whole
          // cell, because no grid translation maps the set onto itself.
          if (i + j + k == 0) continue;
          // std::to_string writes six decimals, so 0.2 becomes "0.200000". Atom lines therefore
          // give three explicit coordinates, not a Wyckoff letter.
          atoms += "X " + std::to_string(i * 0.2) + " " + std::to_string(j * 0.2) + " " + std::to_string(k * 0.25) + "\n";
          ++count;
        }
      }
    }
    // One more atom at (0.1, 0.1, 0.125), halfway between grid points in all three directions,
    // raises the count to 100 while leaving the cell primitive.
    if (interstitial) {
      atoms += "X 0.1 0.1 0.125\n";
      ++count;
    }
    // Crystal 1 is simple cubic X at 2.5 with one atom. Crystal 2 is the P1 cell of 10, 10, 8 with
    // the count written before its atom lines.
    return "t\n221\n2.5 2.5 2.5 90 90 90\n1\nX a\n1\n10 10 8 90 90 90\n" + std::to_string(count) + "\n" + atoms;
  };
  // Most cases give a stop with a message. Some expect status 0 and a normal end, and those set
  // err to "" and end their tail with kDone. The echo named in each is where the log must stop.
  const std::vector<ErrorCase> cases = {
      // Sizes: the count of crystal 1's short vectors, the cube of the search side, overflowed
      // 64 bits at 2097152 and the search ran on without end.
      {"size 2097152", kCrystals + "size 2097152\n", too_large("2097152", "is 99", "size 2097152"), kStop, 1, sizes},
      {"size 100, one beyond the capacity", kCrystals + "size 1 100 ! comment\n",
       too_large("100", "is 99", "size 1 100"), kStop, 1,
       "Minimum size of unit cell:   1\nMaximum size of unit cell: 100\n"},
      {"dim2 after the size line", kCrystals + "size 1000\ndim2\n",
       too_large("1000", "with dim2 is 999", "size 1000"), kStop, 1, sizes + "2-Dimensional Crystals\n"},
      {"the last size line is named", kCrystals + "size 2 3\nsize 500\n", too_large("500", "is 99", "size 500"), kStop, 1,
       "Minimum size of unit cell:   2\nMaximum size of unit cell: 500\n"},
      {"size with a given lattice", fe + bain + "size 2147483647 2147483647\n",
       too_large("2147483647", "is 99", "size 2147483647 2147483647"), kStop, 1,
       "Minimum size of unit cell: ***\nMaximum size of unit cell: ***\n"},
      {"smallest size far below 1", fe + bain + "size -2147483648 1\n", form_l("size -2147483648 1")},
      // Lattice vectors: a determinant beyond 32 bits stopped with the overflow line of ndet; a
      // large numerator over a large denominator with that of vmlt.
      {"lattice vectors of 99999 cells", fe + "lattice 139 99999,0,0 0,99999,0 0,0,99999 1,0,0 0,1,0 0,0,1\n",
       "Error: lattice vector 99999,0,0 too large (components of at most 1000 allowed) in line: \n"
       "lattice 139 99999,0,0 0,99999,0 0,0,99999 1,0,0 0,1,0 0,0,1\n" + kBombed},
      {"crystal 2's vector of -1000.5 cells", fe + "lattice 139 1/2,-1/2,0 1/2,1/2,0 0,0,1 1,0,0 0,1,0 0,0,-2001/2\n",
       "Error: lattice vector 0,0,-2001/2 too large (components of at most 1000 allowed) in line: \n"
       "lattice 139 1/2,-1/2,0 1/2,1/2,0 0,0,1 1,0,0 0,1,0 0,0,-2001/2\n" + kBombed},
      {"large numerators over a large denominator",
       fe_p + "lattice 1 0,1/2,1/2 1/2,0,1/2 1000,1000,1/2147483 1,0,0 0,1,0 0,0,1\n",
       "Invalid lattice vectors chosen for subgroup wrt crystal 1\n" + kBombed, kStop, 1,
       "Lattice vectors of subgroup   1:\n  crystal 1: (0,1/2,1/2),(1/2,0,1/2),(1000,1000,1/2147483)\n"
       "  crystal 2: (1,0,0),(0,1,0),(0,0,1)\n"},
      // Coordinates and Wyckoff parameters: 1e300 was taken as a whole number of cells and
      // identified as position a.
      {"coordinate 1e300", crystal1(kCubic, "Na 1e300 0 0\n"),
       "Error: coordinate 1e300 too large (more than 10 in magnitude) in line: \nNa 1e300 0 0\n" + kBombed, kStop, 1,
       nacl_echo},
      // The path report writes the subgroup's parameters in f8.5: 999.38 came out as asterisks.
      {"Wyckoff parameter 999.38", crystal1(kCubic, "Na e 999.38\n"),
       "Error: coordinate 999.38 too large (more than 10 in magnitude) in line: \nNa e 999.38\n" + kBombed, kStop,
       1, nacl_echo},
      {"Wyckoff parameter -10.5", crystal1(kCubic, "Na e -10.5\n"),
       "Error: coordinate -10.5 too large (more than 10 in magnitude) in line: \nNa e -10.5\n" + kBombed, kStop,
       1, nacl_echo},
      {"coordinate 10 is taken", crystal1(kCubic, "Na 10 0.5 -0.5\n") + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1, nacl_echo},
      // Lattice lengths: 1e200 overflowed the test of the angles ("do not form a cell"), and a
      // tiny c underflowed it.
      {"length 1e200", "t\n221\n1e200 1e200 1e200 90 90 90\n",
       "Error: invalid lattice parameter a: a length must be below 10000 in line: \n1e200 1e200 1e200 90 90 90\n" +
           kBombed,
       kStop, 1, "  Space group: 221 Pm-3m     \n"},
      {"length 9999.9999 is taken", "t\n1\n4 4 9999.9999 90 90 90\n1\nNa 0 0 0\n1\n" + kCubic + "\n1\nXx 0 0 0\n",
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1, nacl_echo},
      {"length 1e-200 reaches the nearest distance", "t\n1\n4 4 1e-200 90 90 90\n1\nNa 0 0 0\n1\n" + kCubic + "\n1\nNa 0 0 0\n",
       " Error: atoms too close together\n" + kBombed, kStop, 1,
       "Nearest distance between atoms in crystal 1:    0.0000\n"},
      // Lines are read whole: a value pushed past column 78 by tabs, or by blanks, is read (it
      // was refused; before that, it became 0). A quanthop line is still cut at 80 characters.
      {"atom line aligned by tabs", crystal1(kCubic, "Na\t\te\t\t\t\t\t\t\t\t0.25\n") + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Na, Wyckoff position e,    0.25000   0.00000   0.00000 \n" + xx_echo},
      {"keyword value past column 78", kCrystals + "shuffle" + std::string(71, ' ') + "1.0\nstrain 1 1\n",
       form_l("strain 1 1"), kStop, 1, "Constrain shuffle to  1.00\n"},
      {"energy type line past column 78", kCrystals + "madelung\nNa" + std::string(78, ' ') + "1e300\n",
       form_w(pad20("1e300"), "Na" + std::string(78, ' ') + "1e300"), kStop, 1,
       "Use madelung energy to estimate energy barrier\n"},
      {"quanthop line past column 80", kCrystals + "quanthop\nNa 11\nCl 17\n" + std::string(81, 'x') + "\n",
       "Error: text beyond column 80 (after tabs are expanded) in line: \n" + std::string(81, 'x') + "\n" + kBombed,
       kStop, 1, "Use quanthop to estimate energy barrier\n"},
      // A map line is read whole: its last number past column 80 is taken.
      {"map line read whole", kCrystals + "map 2 1\n1" + std::string(80, ' ') + "2 0\nmap\n",
       " You can only map atoms once!\n" + kBombed, kStop, 1, "Map atoms\n   1   2   0\n"},
      // A lattice pair given with "lattice" that fails a bound left a report without a path.
      {"given lattice outside the strain bounds", nacl_r + "size 1\nlattice 166 1/2,0,1/2 1/2,1/2,0 0,1/2,1/2 0,0,1 -1,0,0 0,-1,0\n",
       "The lattice given with the keyword lattice was rejected: its principal stretches 1.260, 1.260, 0.630 lie "
       "outside the strain bounds 0.660 to 1.500\n" + kDone, "", 0},
      {"given lattice outside the size range", ti + "size 1\nlattice 63 0,0,1 -1,1,0 -1,-1,0 0,-1,0 2,1,0 0,0,1\n",
       "The lattice given with the keyword lattice was rejected: its cell size 2 lies outside the size range 1 to 1\n" +
           kDone, "", 0},
      {"given lattice of unequal cells", kCrystals + "size 2\nlattice 10 1/2,1/2,0 -1/2,1/2,0 0,0,1 1,0,0 0,1,0 0,0,1\n",
       "The lattice given with the keyword lattice was rejected: its cells hold 4 atoms in crystal 1 and 2 in crystal 2\n" +
           kDone, "", 0},
      // Keyword values that select nothing.
      {"strain bounds swapped", kCrystals + "strain 1.5 0.66\n", form_l("strain 1.5 0.66")},
      {"strain 0 0", kCrystals + "strain 0 0\n", form_l("strain 0 0")},
      {"negative strain", kCrystals + "strain -0.5 1.2\n", form_l("strain -0.5 1.2")},
      {"sizes swapped", kCrystals + "size 2 1\n", form_l("size 2 1")},
      {"size 0", kCrystals + "size 0\n", form_l("size 0")},
      {"size below an earlier smallest size", kCrystals + "size 3 4\nsize 2\n", form_l("size 2"), kStop, 1,
       "Minimum size of unit cell:   3\nMaximum size of unit cell:   4\n"},
      {"subgroups swapped", kCrystals + "subgroup 200 1\n", form_l("subgroup 200 1")},
      {"subgroups beyond 230", kCrystals + "subgroup 300 400\n", form_l("subgroup 300 400")},
      {"subgroups below 1", kCrystals + "subgroup -5 0\n", form_l("subgroup -5 0")},
      {"negative shuffle", kCrystals + "shuffle -1\n", form_l("shuffle -1")},
      {"negative shuffle of a type", kCrystals + "shuffle -1 Na\n", form_l("shuffle -1 Na")},
      {"negative bonds", kCrystals + "bonds -2\n", form_l("bonds -2")},
      {"negative bond change", kCrystals + "bonds2 * * 2 -0.1\n", form_l("bonds2 * * 2 -0.1")},
      {"negative neighbor", kCrystals + "neighbor -1\n", form_l("neighbor -1")},
      {"negative neighbor percentage", kCrystals + "neighbor -5% Cl\n", form_l("neighbor -5% Cl")},
      // Messages that pointed elsewhere or exited 0.
      {"no atoms in crystal 1", "t\n221\n" + kCubic + "\n0\n", "Error: no atoms in crystal 1\n" + kBombed, kStop, 1,
       "  Number of Wyckoff positions:   0\n"},
      {"compositions differ", "t\n225\n5.64 5.64 5.64 90 90 90\n2\nNa a\nCl b\n221\n4 4 4 90 90 90\n1\nNa a\n",
       " Error:  relative number of types of atoms do not match in the two crystals\n" + kBombed},
      {"a cell of 99 against one of 4", "t\n221\n99 99 99 90 90 90\n1\nNa a\n221\n" + kCubic + "\n1\nNa a\n",
       " Error: more than maxshort vectors\n Crystal 2 would need more than 1000000 short vectors to match the longest "
       "ones of crystal 1: give a smaller maximum strain or size, or check that both cells are in the same unit\n" +
           kBombed},
      // The multiplicity written with the letter, as vibrex takes it.
      {"Wyckoff label with multiplicity", crystal1(kCubic, "Na 1a\n"),
       "Error: invalid Wyckoff symbol 1a (give the letter alone: a) in line: \nNa 1a\n" + kBombed, kStop, 1,
       nacl_echo},
      // A number is read from its whole word, however long (numpy writes 24 characters); cut to
      // the 20 characters of a word it was another number.
      {"a coordinate longer than a word", wurtzite + "O  b 0 0 3.819000000000000172e-01\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  O, Wyckoff position b,    0.33333   0.66667   0.38190 \n" + xx_echo},
      // numpy's %.18e three times, spaced by two blanks: 84 columns, read whole.
      {"an atom line of 84 columns", wurtzite +
           "O  b  3.333333333333333148e-01  6.666666666666666297e-01  3.819000000000000172e-01\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  O, Wyckoff position b,    0.33333   0.66667   0.38190 \n" + xx_echo},
      {"a Wyckoff parameter longer than a word", crystal1(kCubic, "Na e 0.5000000000000000000e-1\n") + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Na, Wyckoff position e,    0.05000   0.00000   0.00000 \n" + xx_echo},
      {"a long coordinate too large is named whole", crystal1(kCubic, "Na e 12.000000000000000000000\n"),
       "Error: coordinate 12.000000000000000000000 too large (more than 10 in magnitude) in line: \n"
       "Na e 12.000000000000000000000\n" + kBombed,
       kStop, 1, nacl_echo},
      {"shuffle longer than a word", kCrystals + "shuffle 1.000000000000000000e-01\nstrain 1 1\n", form_l("strain 1 1"),
       kStop, 1, "Constrain shuffle to  0.10\n"},
      {"neighbor longer than a word", kCrystals + "neighbor 1.500000000000000000e-01\nstrain 1 1\n", form_l("strain 1 1"),
       kStop, 1, "Minimum distance between atoms:    0.150\n"},
      {"neighbor percentage longer than a word", kCrystals + "neighbor 1.500000000000000000e+01% Cl\nstrain 1 1\n",
       form_l("strain 1 1"), kStop, 1, "Minimum distance between atoms:     15.0% for Cl\n"},
      {"size longer than a word", kCrystals + "size 1 0000000000000000000002\nstrain 1 1\n", form_l("strain 1 1"), kStop,
       1, "Minimum size of unit cell:   1\nMaximum size of unit cell:   2\n"},
      {"lattice vector longer than a word",
       fe + "lattice 139 1/2,-1/2,0 1/2,1/2,0 0,0,1 1,0,0 0,1,0 0,0,000000000000000001\nstrain 1 1\n",
       form_l("strain 1 1"), kStop, 1,
       "Lattice vectors of subgroup 139:\n  crystal 1: (1/2,-1/2,0),(1/2,1/2,0),(0,0,1)\n"
       "  crystal 2: (1,0,0),(0,1,0),(0,0,1)\n"},
      // A runtime stop on standard input names the line.
      {"space group 221.7", "t\n221.7\n", "",
       "? Input/Output Error:\n? Illegal character in numeric input\n? READ(UNIT=5,...\n"
       "? Line 2 of standard input: 221.7\n",
       255, "First crystal:\n"},
      // Madelung charges: 1e300 gave an energy of NaN.
      {"charge 1e300", kCrystals + "madelung\nNa 1e300\n", form_w(pad20("1e300"), "Na 1e300"), kStop, 1,
       "Use madelung energy to estimate energy barrier\n"},
      {"charge -1001", kCrystals + "madelung\nNa 1\nCl -1001\n", form_w(pad20("-1001"), "Cl -1001"), kStop, 1,
       "Use madelung energy to estimate energy barrier\n"},

      // Slips that gave the report of another structure, an empty report read as "no transition",
      // a report of asterisks, or a stop that named nothing.
      // Numbers read in part: c = 5.20 was taken from "5.20.42".
      {"lattice length of two points", "t\n186\n3.2496 3.2496 5.20.42 90 90 120\n", "",
       "? Input/Output Error:\n? Illegal character in numeric input\n? READ(UNIT=5,...\n"
       "? Line 3 of standard input: 3.2496 3.2496 5.20.42 90 90 120\n",
       255, "  Space group: 186 P63mc     \n"},
      {"fraction in the lattice line", "t\n221\n4 4 4 90 90 1/2\n", "",
       "? Input/Output Error:\n? Fraction in numeric input: write the value as a decimal number (0.25, not 1/4)\n"
       "? READ(UNIT=5,...\n? Line 3 of standard input: 4 4 4 90 90 1/2\n",
       255, "  Space group: 221 Pm-3m     \n"},
      // Numbers in places that the position fixes: "O b 0.3819" put the oxygen onto the zinc.
      // The refusal names the number, what the position gives in its place and the tolerance.
      {"parameter in a fixed place", wurtzite + "O  b 0.3819\n",
       "Error: x = 0.3819 but Wyckoff position b (1/3,2/3,z) gives 1/3 (within 4.3e-4): give z as the third number, in "
       "line: \nO  b 0.3819\n" + kBombed,
       kStop, 1, zinc_echo},
      {"two fixed places", "t\n47\n3 4 5 90 90 90\n1\nB u 0.1 0.2 0.3\n",
       "Error: x = 0.1000 but Wyckoff position u (0,y,z) gives 0 (within 1e-4): x must be 0, in line: \nB u 0.1 0.2 "
       "0.3\n" + kBombed,
       kStop, 1, "  Number of Wyckoff positions:   1\n"},
      {"a position without parameters", "t\n221\n4 4 4 90 90 90\n1\nNa b 0.5 0.5 0.4\n",
       "Error: z = 0.4000 but Wyckoff position b (1/2,1/2,1/2) gives 1/2 (within 1e-4): it has no free parameters, "
       "in line: \nNa b 0.5 0.5 0.4\n" + kBombed,
       kStop, 1, "  Number of Wyckoff positions:   1\n"},
      // Fixed places written to three decimals: 1/3 as 0.333 (wurtzite's zinc), and Ni3Sn's Ni on
      // 6h (x,2x,1/4) with x = 1/6 and 2x each rounded (0.333 is 1e-3 below twice 0.167).
      {"three-decimal places", "ZnO\n186\n3.2496 3.2496 5.2042 90 90 120\n1\nZn b 0.333 0.667 0\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1, zinc_echo + xx_echo},
      // A place that 2x derives carries the rounding of x twice: within 1.1e-3 of twice the x
      // given, the edge included; beyond it refused.
      {"2x place to three and four decimals", ni3sn + "Ni h 0.167 0.333 0.25\nNi h 0.8333 0.6667 0.25\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Ni, Wyckoff position h,    0.16700   0.33400   0.25000 \n"
       "  Ni, Wyckoff position h,    0.83330   1.66660   0.25000 \nSecond crystal:\n  Space group: 221 Pm-3m     \n"
       "  Lattice parameters:    4.0000   4.0000   4.0000  90.0000  90.0000  90.0000\n"
       "  Number of Wyckoff positions:   1\n"},
      {"2x place at 1.1e-3", ni3sn + "Ni h 0.2083 0.4155 0.25\nNi h 0.2083 0.4177 0.25\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Number of Wyckoff positions:   1\n"},
      {"2x place just beyond 1.1e-3", ni3sn + "Ni h 0.2083 0.41549 0.25\n",
       "Error: y = 0.41549 but Wyckoff position h (x,2x,1/4) gives 2x = 0.4166 (within 1.1e-3): y must be 2x = 0.4166, "
       "or 0, in line: \nNi h 0.2083 0.41549 0.25\n" + kBombed,
       kStop, 1, "  Number of Wyckoff positions:   2\n"},
      // x given in its place: the advice is what y must be, not where x goes.
      {"2x place mistyped", ni3sn + "Ni h 0.8333 0.5 0.25\n",
       "Error: y = 0.5000 but Wyckoff position h (x,2x,1/4) gives 2x = 0.6666 (within 1.1e-3): y must be 2x = 0.6666, "
       "or 0, in line: \nNi h 0.8333 0.5 0.25\n" + kBombed,
       kStop, 1, "  Number of Wyckoff positions:   2\n"},
      // A number typed for 0 is 0 within 1e-4, whatever the tolerance of the place.
      {"2e-4 is no zero", ni3sn + "Ni h 0.3 0.0002 0.25\n",
       "Error: y = 0.0002 but Wyckoff position h (x,2x,1/4) gives 2x = -0.4000 (within 1.1e-3): y must be 2x = -0.4000, "
       "or 0, in line: \nNi h 0.3 0.0002 0.25\n" + kBombed,
       kStop, 1, "  Number of Wyckoff positions:   2\n"},
      {"0.3 for 1/3", ni3sn + "Sn c 0.3 0.667 0.25\n",
       "Error: x = 0.3000 but Wyckoff position c (1/3,2/3,1/4) gives 1/3 (within 4.3e-4): it has no free parameters, "
       "in line: \nSn c 0.3 0.667 0.25\n" + kBombed,
       kStop, 1, "  Number of Wyckoff positions:   2\n"},
      // Coordinates find their position with the same tolerance: magnesium's 2c to five decimals
      // was taken for 6h at x = 1/3, whose six atoms lie 1e-4 apart (atoms too close together).
      {"2c to five decimals in coordinates", "Mg\n194\n3.21 3.21 5.21 90 90 120\n1\nMg 0.33333 0.66667 0.25\n" +
           crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Mg, Wyckoff position c,    0.33333   0.66667   0.25000 \nSecond crystal:\n  Space group: 221 Pm-3m     \n"
       "  Lattice parameters:    4.0000   4.0000   4.0000  90.0000  90.0000  90.0000\n"
       "  Number of Wyckoff positions:   1\n"},
      {"6h to four decimals in coordinates", ni3sn + "Sn 0.3333 0.6667 0.25\nNi 0.8333 0.6667 0.25\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Sn, Wyckoff position c,    0.33330   0.66670   0.25000 \n  Ni, Wyckoff position h,    0.83330   0.66670   0.25000 \n"
       "Second crystal:\n  Space group: 221 Pm-3m     \n"
       "  Lattice parameters:    4.0000   4.0000   4.0000  90.0000  90.0000  90.0000\n"
       "  Number of Wyckoff positions:   1\n"},
      // The tolerance of each place in the setting typed: C2/m's 4g (0,y,0) takes x within 1e-4
      // of 0 only, so 1.5e-4 is the general position 8j; R-3m's 2c (x,x,x) takes y within 6e-4
      // of x (in rhombohedral axes).
      {"1.5e-4 off 4g in coordinates", "t\n12\n9.3 5.4 5.3 90 105 90\n1\nNi 0.00015 0.3 0\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Ni, Wyckoff position j,    0.00015   0.30000   0.00000 \n" + xx_echo},
      {"2e-4 off x of 2c in coordinates", "t\n166\n5.2 5.2 5.2 57 57 57\n1\nNi 0.3 0.3002 0.3\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Ni, Wyckoff position c,    0.30000   0.30020   0.30000 \n" + xx_echo},
      // GaN with a and b 3 parts in 10^6 apart and gamma 1e-4 off 120: within the lattice rule.
      {"GaN's cell within the lattice rule", "GaN\n186\n3.189 3.18903 5.185 90 90 119.9999\n1\nGa b 0 0 0\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  Lattice parameters:    3.1890   3.1890   5.1850  90.0000  90.0000 119.9999\n"
       "  Number of Wyckoff positions:   1\n  Ga, Wyckoff position b,    0.33333   0.66667   0.00000 \n" + xx_echo},
      {"the triple's coordinates, modulo 1, are taken", wurtzite + "O  b 1.33333 -0.33333 0.3819\n" + crystal2_xx,
       "Error: type of atom in crystal not found in crystal 1\n" + kBombed, kStop, 1,
       "  O, Wyckoff position b,    0.33333   0.66667   0.38190 \nSecond crystal:\n  Space group: 221 Pm-3m     \n"
       "  Lattice parameters:    4.0000   4.0000   4.0000  90.0000  90.0000  90.0000\n"
       "  Number of Wyckoff positions:   1\n"},
      // Searches that came up empty: the last line says at which step, and which bound to widen.
      {"no size holds whole cells of crystal 2", cobalt,
       "No path found: the cell size 1 holds no whole number of primitive cells of crystal 2 (1 atom in a primitive "
       "cell of crystal 1, 2 in one of crystal 2); the sizes that do are the multiples of 2 (size 2)\n" + kDone, "", 0},
      {"bcc to omega at sizes 1 and 2", titanium_omega + "size 2\n",
       "No path found: the cell sizes 1 to 2 hold no whole number of primitive cells of crystal 2 (1 atom in a "
       "primitive cell of crystal 1, 3 in one of crystal 2); the sizes that do are the multiples of 3 (size 3)\n" + kDone,
       "", 0},
      {"a size step of 99, the largest size", grid_of(false),
       "No path found: the cell size 1 holds no whole number of primitive cells of crystal 2 (1 atom in a primitive "
       "cell of crystal 1, 99 in one of crystal 2); the sizes that do are the multiples of 99 (size 99)\n" + kDone,
       "", 0},
      {"a size step of 100, past the largest size", grid_of(true),
       "No path found: the cell size 1 holds no whole number of primitive cells of crystal 2 (1 atom in a primitive "
       "cell of crystal 1, 100 in one of crystal 2); the sizes that do are the multiples of 100, beyond the largest "
       "size allowed (99)\n" + kDone,
       "", 0},
      {"no lattice pair within the strain bounds", nacl_example + "strain 0.99 1.01\n",
       "No path found: no cell of crystal 2 matches a cell of crystal 1 of sizes 1 to 2 within the strain bounds 0.990 "
       "to 1.010: widen them with strain\n" + kDone, "", 0},
      {"every mapping too close", nacl_example + "neighbor 100\n",
       "No path found: every atom mapping of the 10 lattice pairs within the strain bounds breaks the bound of "
       "neighbor: widen it\n" + kDone, "", 0},
      // Two bounds refused the mappings: both are named, the bond cases among them.
      {"every mapping beyond shuffle or a bond case", nacl_example + "bonds2 * * 6 0.0001\n",
       "No path found: every atom mapping of the 10 lattice pairs within the strain bounds breaks the bounds of "
       "shuffle or bonds2: widen them\n" + kDone, "", 0},
      {"mappings of a smaller cell only", nacl_example + "size 2 2\nshuffle 0.7\n",
       "No path found: every atom mapping of the 9 lattice pairs within the strain bounds breaks the bound of shuffle "
       "or repeats a path of a cell smaller than size 2: widen it, or start the sizes lower\n" + kDone, "", 0},
      {"subgroups outside the range", nacl_example + "subgroup 200 230\n",
       "No path found: the common subgroups of the 2 paths found (space groups 59 to 166) lie outside the subgroup "
       "range 200 to 230: widen it\n" + kDone, "", 0},
      // An input that ends inside a map block stopped nothing: 27 paths without the map.
      {"end inside the map block", nacl_example + "size 1\nmap 2 2\n", "",
       kEndOfInput + "? Standard input ends after line 19; expected: line 1 of 2 of the map block (atom, partner, cell)\n",
       255, "Map atoms\n"},
      {"size 0 2", kCrystals + "size 0 2\n", form_l("size 0 2")},
      {"subgroup 0 230", kCrystals + "subgroup 0 230\n", form_l("subgroup 0 230")},
      {"subgroup 1 231", kCrystals + "subgroup 1 231\n", form_l("subgroup 1 231")},
      // Stops that named nothing.
      {"end in crystal 2's lattice line", crystal1(kCubic, "Na a\n") + "221\n4 4 4\n", "",
       kEndOfInput +
           "? Standard input ends after line 7; expected: the lattice parameters of crystal 2 (a b c alpha beta gamma)\n",
       255, "Second crystal:\n  Space group: 221 Pm-3m     \n"},
      // A map of no atoms is refused at its own line, not at the map line after it; an atom
      // mapped twice names both lines.
      {"map of -1 atoms", kCrystals + "map -1 1\n1 1 1\n", " invalid value for map in line: map -1 1\n" + kBombed},
      {"map of 0 atoms", kCrystals + "map 0 0\n", " invalid value for map in line: map 0 0\n" + kBombed},
      {"an atom mapped twice", kCrystals + "map 4 3\n1 1 14\n2 2 14\n1 2 14\n",
       " atom 1 is mapped twice, in line: 1 1 14\n and in line: 1 2 14\n" + kBombed, kStop, 1,
       "Map atoms\n   1   1  14\n   2   2  14\n"},
      {"an atom mapped twice alike", kCrystals + "map 4 2\n  3 1 0\n3 1 0\n",
       " atom 3 is mapped twice, in line:   3 1 0\n and in line: 3 1 0\n" + kBombed, kStop, 1,
       "Map atoms\n   3   1   0\n"},
      {"map for another atom count", "t\n" + simple_cubic + simple_cubic + "map 8 1\n1 1 14\n",
       " Number of atoms in common unit cell (1) does not equal\n"
       " number of atoms entered following the map keyword (8)\n" + kBombed,
       kStop, 1, "Nearest distance between atoms in crystal 2:    3.0000\n"},
      // Fields that overflowed in reports that ended normally.
      {"bcc tungsten scaled to 130", "t\n229\n130 130 130 90 90 90\n1\nW a\n229\n3.16 3.16 3.16 90 90 90\n1\nW a\n",
       "Error: volume per atom of crystal 1 too large (1098500.000, at most 999999.999): check its lattice parameters\n" +
           kBombed,
       kStop, 1, "Number of atoms in primitive unit cell of crystal 2:   1\n"},
      {"shuffle 100", kCrystals + "shuffle 100\n", form_w(pad20("100"), "shuffle 100")},
      {"shuffle 100000 for a type", kCrystals + "shuffle 100000 Na\n", form_w(pad20("100000"), "shuffle 100000 Na")},
      {"neighbor 99999", kCrystals + "neighbor 99999\n", form_w(pad20("99999"), "neighbor 99999")},
      {"neighbor 9999999%", kCrystals + "neighbor 9999999%\n", form_w(pad20("9999999%"), "neighbor 9999999%")},
      {"bonds 1e308", kCrystals + "bonds 1e308\n", form_w(pad20("1e308"), "bonds 1e308")},
      {"strain -0 1.25", kCrystals + "strain -0 1.25\n", form_w(pad20("-0"), "strain -0 1.25")},
      // A negative zero echoes as -0.00, a negative value that the keyword refuses.
      {"shuffle -0", kCrystals + "shuffle -0\n", form_w(pad20("-0"), "shuffle -0")},
      {"shuffle -0.0 for a type", kCrystals + "shuffle -0.0 Na\n", form_w(pad20("-0.0"), "shuffle -0.0 Na")},
      {"bonds -0", kCrystals + "bonds -0\n", form_w(pad20("-0"), "bonds -0")},
      {"bonds2 change -0", kCrystals + "bonds2 * * 2 -0\n", form_w(pad20("-0"), "bonds2 * * 2 -0")},
      {"neighbor -0", kCrystals + "neighbor -0\n", form_w(pad20("-0"), "neighbor -0")},
      {"neighbor -0%", kCrystals + "neighbor -0% Na\n", form_w(pad20("-0%"), "neighbor -0% Na")},
      // g8.3 writes an exponent of three digits without its letter (1e-300 as .100-299).
      {"strain 1e-300 2", kCrystals + "strain 1e-300 2\n", form_w(pad20("1e-300"), "strain 1e-300 2")},
      {"strain 0.5 1e99", kCrystals + "strain 0.5 1e99\n", form_w(pad20("1e99"), "strain 0.5 1e99")},
      {"strain 1e-99 2 is taken", kCrystals + "strain 1e-99 2\nStrain\n", form_u("Strain"), kStop, 1,
       "Minimum strain: .100E-98\nMaximum strain: 2.00    \n"},
      // The edges of the echo fields, from both sides.
      {"bonds 1e7", kCrystals + "bonds 1e7\n", form_w(pad20("1e7"), "bonds 1e7")},
      {"bonds 9999999.99 is taken", kCrystals + "bonds 9999999.99\nStrain\n", form_u("Strain"), kStop, 1,
       "Conserve bonds of length less than 9999999.99\n"},
      {"shuffle 99.999", kCrystals + "shuffle 99.999\n", form_w(pad20("99.999"), "shuffle 99.999")},
      {"shuffle 99.99 is taken", kCrystals + "shuffle 99.99\nStrain\n", form_u("Strain"), kStop, 1,
       "Constrain shuffle to 99.99\n"},
      {"neighbor 10000", kCrystals + "neighbor 10000\n", form_w(pad20("10000"), "neighbor 10000")},
      {"neighbor 9999.999 is taken", kCrystals + "neighbor 9999.999\nStrain\n", form_u("Strain"), kStop, 1,
       "Minimum distance between atoms: 9999.999\n"},
      {"a percentage beyond the report", kCrystals + "neighbor 999999% Cl\n",
       "Error: neighbor 999999.0% for Cl is a minimum distance of 31940.091, more than the report can show "
       "(9999.999): give a smaller percentage\n" + kBombed,
       kStop, 1, "Nearest distance between atoms in crystal 2:    3.5680\n"},
      {"samevolume across units", kCrystals.substr(0, kCrystals.find("4.12")) + "80 80 80 90 90 90\n2\nNa a\nCl b\nsamevolume\n",
       "Error: volumes per atom 22.426 and 256000.000 too far apart for samevolume: check that both cells are given in "
       "the same unit\n" + kBombed,
       kStop, 1, "Volume/atom in crystal 2: 256000.000\n"},
      {"subgroups from 100 take the columns they need", kCrystals + "subgroup 100 230\nstrain 1 1\n", form_l("strain 1 1"), kStop,
       1, "Select subgroups  100 through 230\n"},
  };
  // All the hostile-input cases run under the default options, with no limit on memory.
  for (const ErrorCase& c : cases) check(c);

  // Typed counts size nothing: a count of ten million in an input of a few lines reads what is
  // there, in a few megabytes, and stops at its end naming what it waited for.
  DuopathOptions small_memory;
  // check hands this limit to run_duopath, so the announced counts must be read within 256 MB. A
  // count of ten million in an input of a few lines has to end at the end of input, or at the
  // atom-count check, without using that much.
  small_memory.memory_limit_mb = 256;
  // Two cases end at the end of input and name the line they waited for, "2 of 10000000". The
  // third reads its single map line, which is valid for the announced count, then stops because
  // the common cell holds 2 atoms.
  const std::vector<ErrorCase> counts = {
      {"ten million atom lines announced", crystal1(kCubic, "Na a\n", 10000000), "",
       kEndOfInput + "? Standard input ends after line 5; expected: atom line 2 of 10000000 of crystal 1\n", 255,
       "  Number of Wyckoff positions:  10000000\n  Na, Wyckoff position a,    0.00000   0.00000   0.00000 \n"},
      {"ten million map lines announced", kCrystals + "map 4 10000000\n1 1 0\n", "",
       kEndOfInput +
           "? Standard input ends after line 13; expected: line 2 of 10000000 of the map block (atom, partner, cell)\n",
       255, "Map atoms\n   1   1   0\n"},
      {"a map of ten million atoms", kCrystals + "map 10000000 1\n10000000 9999999 27\n",
       " Number of atoms in common unit cell (2) does not equal\n"
       " number of atoms entered following the map keyword (10000000)\n" + kBombed,
       kStop, 1, "Nearest distance between atoms in crystal 2:    3.5680\n"},
  };
  // Only these three cases run with the memory limit. The other cases keep the default options.
  for (const ErrorCase& c : counts) check(c, small_memory);

  // Faults of the environment: an input without line ends, a log that cannot be opened, a closed
  // standard output (whose descriptor the log took, receiving the report twice).
  DuopathOptions zero_input, log_directory, closed_output;
  // /dev/zero never ends and has no line end. The first line is therefore expected to stop at the
  // limit of 1048576 characters and not be read forever.
  zero_input.input_file = "/dev/zero";
  // With duopath.log made a directory, opening the log fails. The expected error names unit 30 and
  // the file.
  log_directory.log_is_directory = true;
  // Closes descriptor 1 in the child. The expected error is that standard output is not open. The
  // empty tail and echo hold, since the log took the descriptor and got the report twice.
  closed_output.closed = {1};
  // Each case is paired with the options for its environment, since check takes them separately
  // from the ErrorCase.
  const std::vector<std::pair<ErrorCase, DuopathOptions>> environments = {
      {{"input without line ends", "", "",
        "? Input/Output Error:\n? Input line too long (more than 1048576 characters)\n? READ(UNIT=5,...\n"
        "? Line 1 of standard input\n",
        255},
       zero_input},
      {{"a directory named duopath.log", kCrystals, "",
        "? System Error:\n? Is a directory\n? OPEN(UNIT=30,...\n? File: duopath.log\n", 255},
       log_directory},
      {{"standard output closed", kCrystals, "",
        "? Input/Output Error:\n? Standard output is not open\n? WRITE(UNIT=6,...\n", 255},
       closed_output},
  };
  // Structured bindings unpack each pair, so each case runs with its own environment options.
  for (const auto& [c, options] : environments) check(c, options);
}

// XTALDIR must name the directory of the binary tables. An unset or blank value stops with the
// same message, and a directory without the tables names the first file it could not open.
TEST(RunErrors, Environment) {
  // A temporary directory that holds no tables. Its path appears in the expected message, and it
  // is removed after the cases run.
  const std::string data_less = text_io_test::temp_dir();
  // The designated initializers list every field of DuopathOptions in order, as C++20 requires.
  // For the unwritable working directory, the expected error depends on geteuid(): a process
  // running as root gets "No such file or directory" and any other user gets "Permission denied".
  const std::vector<std::pair<ErrorCase, DuopathOptions>> cases = {
      {{"XTALDIR unset", kCrystals, "Error:  XTALDIR environment variable not defined\n" + kBombed},
       {.environment = {}, .unset = {"XTALDIR"}, .read_only_directory = false, .log_is_directory = false, .input_file = {}, .closed = {}}},
      {{"XTALDIR blank", kCrystals, "Error:  XTALDIR environment variable not defined\n" + kBombed},
       {.environment = {"XTALDIR=   "}, .unset = {}, .read_only_directory = false, .log_is_directory = false, .input_file = {}, .closed = {}}},
      {{"XTALDIR without the tables", kCrystals,
        " Error: cannot open file " + data_less + "/data_space.bin\n" + kBombed},
       {.environment = {"XTALDIR=" + data_less + "/"}, .unset = {}, .read_only_directory = false, .log_is_directory = false, .input_file = {}, .closed = {}}},
      {{"unwritable working directory", kCrystals, "",
        "? System Error:\n? " + std::string(geteuid() == 0 ? "No such file or directory" : "Permission denied") +
            "\n? OPEN(UNIT=30,...\n? File: duopath.log\n",
        255},
       {.environment = {std::string("XTALDIR=") + SGL_DATA_DIR}, .unset = {}, .read_only_directory = true, .log_is_directory = false, .input_file = {}, .closed = {}}},
  };
  // A failed ASSERT in check returns from check only, so the loop still reaches the cleanup below.
  for (const auto& [c, options] : cases) check(c, options);
  // The shell removes the temporary directory. The path is quoted with single quotes so that
  // blanks in it stay one argument, and the result of std::system is not checked.
  std::system(("rm -rf '" + data_less + "'").c_str());
}

}  // namespace
