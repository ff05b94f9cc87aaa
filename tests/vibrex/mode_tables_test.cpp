// Layout, loading and validation of the mode-analysis tables.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "library/text/text_io.hpp"
#include "tests/bomb_trap.hpp"
#include "tests/literal_record.hpp"
#include "tests/vibrex/loaded_fixture.hpp"

namespace vibrex {
namespace {

using sgl::testing::Bombed;
using sgl::testing::BombTrap;
using testing::FileLayout;
using testing::FixturePayload;
using testing::LoadedTables;
using testing::ModeFixture;

// Multiplies the element size by every extent; for 4-byte elements with extents {3, 2} that gives
// 24 bytes, and an array with no extents gives one element's size.
std::size_t array_bytes(const testing::ArrayLayout& a) {
  std::size_t n = static_cast<std::size_t>(a.element_bytes);
  for (int e : a.extents) n *= static_cast<std::size_t>(e);
  return n;
}

// Each array must start exactly where the previous one ends, so no gaps or overlaps are allowed,
// and the last one must end at the file's payload size.
TEST(ModeTableLayout, HandTypedOffsetsAreContiguous) {
  for (const FileLayout* layout : {&testing::images_layout(), &testing::irreps_layout(), &testing::little_layout(),
                                   &testing::isotropy_layout()}) {
    SCOPED_TRACE(layout->file);
    std::size_t at = 0;
    for (const auto& a : layout->arrays) {
      EXPECT_EQ(a.offset, at) << a.name;
      // Measuring from the array's own offset, rather than the running total, keeps one wrong
      // offset from shifting the expectation for every later array; only it and the next one fail.
      at = a.offset + array_bytes(a);
    }
    // Catches payload bytes left over after the last array, or arrays running past the payload.
    EXPECT_EQ(at, layout->payload);
  }
  // The total count of arrays over the four files catches an array added to or dropped from a
  // layout, which the contiguity check alone would not notice.
  EXPECT_EQ(testing::images_layout().arrays.size() + testing::irreps_layout().arrays.size() +
                testing::little_layout().arrays.size() + testing::isotropy_layout().arrays.size(),
            108u);
  // A few offsets as the file layout gives them.
  EXPECT_EQ(testing::find_array(testing::little_layout(), "kvec_matrix").offset, 536896u);
  // Spot offsets tie the computed layout to absolute positions: a wrong size early in a file
  // shifts every later offset.
  EXPECT_EQ(testing::find_array(testing::little_layout(), "little_irrep_wyc_list_count").offset, 1022874u);
  EXPECT_EQ(testing::find_array(testing::isotropy_layout(), "isotropy_superlattice").offset, 1568750u);
  EXPECT_EQ(testing::find_array(testing::images_layout(), "image_dimension").offset, 90370u);
}

// A sentinel in the first and the last entry of every array, written at the hand-typed offsets,
// must arrive in the member of that name.
struct Sentinel {
  // The values expected in an array's first element and in its last element.
  long long first, last;
};

// The position is 1-based. The first value falls in 1..97 and the last in 2..90, so neither is
// ever 0 and each fits in one byte; position 1 gives 2 and 33, position 3 gives 4 and 6.
Sentinel sentinel_for(std::size_t position) {
  return {static_cast<long long>(position % 97) + 1, static_cast<long long>((position * 31) % 89) + 2};
}

// Arrays are numbered by their layout order, and skipped arrays still advance the position, so the
// numbering matches the 1-based index that expect_sentinels builds from the same layout.
void place_sentinels(FixturePayload& p, const std::map<std::string, bool>& skip = {}) {
  std::size_t position = 0;
  for (const auto& a : p.layout().arrays) {
    ++position;
    if (skip.count(a.name) != 0) continue;
    const Sentinel s = sentinel_for(position);
    const std::size_t first = a.offset;
    // Offset of the final element. For a one-element array it equals first, so the last sentinel
    // overwrites the first.
    const std::size_t last = a.offset + array_bytes(a) - static_cast<std::size_t>(a.element_bytes);
    // Text arrays get letters that shift with each byte, uppercase at the front and lowercase at
    // the back, so a swapped or misaligned copy shows up.
    if (a.kind == 'T') {
      for (int b = 0; b < a.element_bytes; ++b) {
        p.bytes()[first + b] = static_cast<char>('A' + (s.first + b) % 26);
        p.bytes()[last + b] = static_cast<char>('a' + (s.last + b) % 26);
      }
      continue;
    }
    // Numeric and logical arrays get the value in the element's first byte, with every other byte
    // zeroed.
    for (int b = 0; b < a.element_bytes; ++b) {
      p.bytes()[first + b] = static_cast<char>(b == 0 ? s.first : 0);
      p.bytes()[last + b] = static_cast<char>(b == 0 ? s.last : 0);
    }
  }
}

// Walks every member the block exposes. Members whose name is not in the layout, or is in skip,
// are ignored; each other member must hold the sentinels placed at its layout position.
template <typename Block>
void expect_sentinels(const Block& block, const FileLayout& layout, const std::map<std::string, bool>& skip = {}) {
  std::map<std::string, std::size_t> position;
  // Same 1-based numbering as place_sentinels, looked up by name because the block's member order
  // need not match the layout.
  for (std::size_t i = 0; i < layout.arrays.size(); ++i) position[layout.arrays[i].name] = i + 1;
  int seen = 0;
  Block::for_each_array(block, [&](const char* name, const auto& table) {
    if (position.count(name) == 0 || skip.count(name) != 0) return;
    ++seen;
    SCOPED_TRACE(name);
    const Sentinel s = sentinel_for(position[name]);
    const auto& flat = table.flat();
    using T = typename std::remove_cvref_t<decltype(table)>::value_type;
    // Character elements are compared byte by byte against the letters place_sentinels wrote.
    if constexpr (requires { T::chars; }) {
      for (std::size_t b = 0; b < sizeof(T); ++b) {
        EXPECT_EQ(flat.front().chars[b], static_cast<char>('A' + (s.first + static_cast<long long>(b)) % 26));
        EXPECT_EQ(flat.back().chars[b], static_cast<char>('a' + (s.last + static_cast<long long>(b)) % 26));
      }
    } else if constexpr (std::is_same_v<T, sgl::Logical>) {
      EXPECT_TRUE(flat.front().value);
      EXPECT_TRUE(flat.back().value);
    } else if (flat.size() == 1) {
      EXPECT_EQ(static_cast<long long>(flat.front()), s.last);  // one entry, written last
    } else {
      EXPECT_EQ(static_cast<long long>(flat.front()), s.first);
      EXPECT_EQ(static_cast<long long>(flat.back()), s.last);
    }
  });
  // Every layout array not skipped must have been matched by a member of that name, so an array
  // the loader drops fails here.
  EXPECT_EQ(static_cast<std::size_t>(seen), layout.arrays.size() - skip.size());
}

// Sentinels go into all five payloads, the fixture is loaded, and each loaded block must show
// every sentinel in its named member.
TEST(ModeTableLayout, LoaderPlacesEveryArrayAtItsOffset) {
  ModeFixture f;
  place_sentinels(f.images);
  place_sentinels(f.irreps);
  place_sentinels(f.little);
  place_sentinels(f.isotropy);
  // The Wyckoff arrays that the shared block's own readers need keep their committed values.
  const std::map<std::string, bool> shared{{"wyc_first", true},           {"wyc_count", true},
                                           {"wyc_site_point_group", true}, {"pg_list_first", true},
                                           {"pg_list_count", true}};
  place_sentinels(f.wyckoff, shared);
  auto t = testing::load_fixture(f);
  expect_sentinels(*t->image, testing::images_layout());
  expect_sentinels(*t->irrep, testing::irreps_layout());
  expect_sentinels(*t->little, testing::little_layout());
  expect_sentinels(*t->isotropy, testing::isotropy_layout());
  // The same skip map is passed, so the five shared Wyckoff arrays are neither checked nor
  // counted.
  expect_sentinels(*t->wyckoff, testing::wyckoff_mode_layout(), shared);
}

// The committed mode-analysis files read as the literal element-by-element decoding reads them.
TEST(ModeTableLayout, CommittedFilesAsTheLiteralDecoding) {
  VIBREX_REQUIRE_MODE_TABLES();
  const LoadedTables& read = testing::real_tables();
  LoadedTables literal;
  const std::string dir = SGL_DATA_DIR;
  sgl::testing::literal_load_block(dir + "data_images.bin", *literal.image);
  sgl::testing::literal_load_block(dir + "data_irreps.bin", *literal.irrep);
  sgl::testing::literal_load_block(dir + "data_little.bin", *literal.little);
  sgl::testing::literal_load_block(dir + "data_isotropy.bin", *literal.isotropy);
  // The loaded payload of each block must equal the one from the literal decoding in full, not
  // only at its ends.
  EXPECT_TRUE(sgl::testing::payload_of(*read.image) == sgl::testing::payload_of(*literal.image));
  EXPECT_TRUE(sgl::testing::payload_of(*read.irrep) == sgl::testing::payload_of(*literal.irrep));
  EXPECT_TRUE(sgl::testing::payload_of(*read.little) == sgl::testing::payload_of(*literal.little));
  EXPECT_TRUE(sgl::testing::payload_of(*read.isotropy) == sgl::testing::payload_of(*literal.isotropy));
}

// The first line written while the call runs and whether it stopped the run.
std::string validation_line(const Tables& t, bool& bombed) {
  // With the trap in place, a stop inside the validation throws Bombed instead of ending the
  // process, so the output is still captured.
  BombTrap trap;
  ::testing::internal::CaptureStdout();
  bombed = false;
  try {
    validate_mode_tables(t);
  } catch (const Bombed&) {
    bombed = true;
  }
  // Output unit 6 is flushed before the capture ends, so text the library still holds in its
  // buffer is included.
  sgl::flush(6);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Returns the whole output when it has no newline, and the empty string when nothing was
  // written.
  return out.substr(0, out.find('\n'));
}

TEST(ModeTableValidation, StandardFixturePasses) {
  // Starts as true so the test shows that validation_line reset it.
  bool bombed = true;
  EXPECT_EQ(validation_line(testing::standard_tables().tables(), bombed), "");
  EXPECT_FALSE(bombed);
}

struct Corruption {
  const char* what;
  std::function<void(ModeFixture&)> damage;
  // Expected entry in the form "array(indices)", which file_of also parses.
  const char* entry;  // as the validation line names it
};
// Lets gtest label each parameter with its description.
void PrintTo(const Corruption& c, std::ostream* os) { *os << c.what; }

class ModeTableCorruptions : public ::testing::TestWithParam<Corruption> {};

// The file of the array an entry names ("kvec_count(1)": "data_little.bin").
std::string file_of(const std::string& entry) {
  // Takes the array name before the first parenthesis, or the whole entry if it has none.
  const std::string name = entry.substr(0, entry.find('('));
  for (const FileLayout* layout : {&testing::images_layout(), &testing::irreps_layout(), &testing::little_layout(),
                                   &testing::isotropy_layout(), &testing::wyckoff_mode_layout()}) {
    for (const auto& a : layout->arrays)
      if (a.name == name) return layout->file;
  }
  // A name found in none of the five mode layouts is reported against data_space.bin.
  return "data_space.bin";
}

// Each case damages its own copy of the standard fixture. The first line written must name the
// entry and its file, and the run must stop.
TEST_P(ModeTableCorruptions, NamedAndStopped) {
  ModeFixture f = testing::standard_fixture();
  GetParam().damage(f);
  auto t = testing::load_fixture(f);
  bool bombed = false;
  EXPECT_EQ(validation_line(t->tables(), bombed),
            std::string(" Error: invalid data table entry ") + GetParam().entry + " in " + file_of(GetParam().entry));
  EXPECT_TRUE(bombed);
}

// Some cases report an entry other than the one damaged: a site irrep of dimension 4 is written
// into image_dimension(1) but named as pg_irrep_index(1,1).
INSTANTIATE_TEST_SUITE_P(
    ModeTableValidation, ModeTableCorruptions,
    ::testing::Values(
        Corruption{"k count above 27", [](ModeFixture& f) { f.little.set("kvec_count", {1}, 28); }, "kvec_count(1)"},
        Corruption{"k parameter count 4", [](ModeFixture& f) { f.little.set("kvec_parameter_count", {2, 1}, 4); },
                   "kvec_parameter_count(2,1)"},
        Corruption{"zero denominator of an unused parameter column",
                   [](ModeFixture& f) { f.little.set("kvec_matrix", {4, 3, 1, 1}, 0); }, "kvec_matrix(4,3,1,1)"},
        Corruption{"13 slots", [](ModeFixture& f) { f.little.set("little_irrep_count", {1, 2}, 13); },
                   "little_irrep_count(1,2)"},
        Corruption{"co-group order 0", [](ModeFixture& f) { f.little.set("little_cogroup_order", {3, 2}, 0); },
                   "little_cogroup_order(3,2)"},
        Corruption{"co-group order not dividing the group order",
                   [](ModeFixture& f) { f.little.set("little_cogroup_order", {1, 2}, 3); }, "little_cogroup_order(1,2)"},
        Corruption{"co-group operation outside the group",
                   [](ModeFixture& f) { f.little.set("little_cogroup_ops", {2, 1, 2}, 2); }, "little_cogroup_ops(2,1,2)"},
        Corruption{"little irrep number beyond its table",
                   [](ModeFixture& f) { f.little.set("little_irrep_number", {2, 1, 2}, 10301); },
                   "little_irrep_number(2,1,2)"},
        Corruption{"little irrep of another group", [](ModeFixture& f) { f.little.set("little_irrep_sg", {3}, 1); },
                   "little_irrep_sg(3)"},
        Corruption{"small irrep above 6", [](ModeFixture& f) { f.little.set("small_irrep_dimension", {1, 3, 2}, 7); },
                   "small_irrep_dimension(1,3,2)"},
        Corruption{"reality 4", [](ModeFixture& f) { f.little.set("little_irrep_reality", {5}, 4); },
                   "little_irrep_reality(5)"},
        Corruption{"dimension not arms times small dimension",
                   [](ModeFixture& f) { f.little.set("little_irrep_dimension", {5}, 1); }, "little_irrep_dimension(5)"},
        Corruption{"complex irrep not doubled", [](ModeFixture& f) { f.little.set("little_irrep_dimension", {6}, 1); },
                   "little_irrep_dimension(6)"},
        Corruption{"characters beyond their table",
                   [](ModeFixture& f) { f.little.set("small_irrep_1d_start", {3, 2}, 11200 + 1); },
                   "small_irrep_1d_start(3,2)"},
        Corruption{"character constant index 0 of an induced irrep",
                   [](ModeFixture& f) { f.little.set("small_irrep_1d_value", {2, 9}, 0); },
                   "small_irrep_1d_value(2,9)"},
        Corruption{"no stored irrep at a k vector without parameters",
                   [](ModeFixture& f) { f.little.set("little_irrep_to_irrep", {2}, 0); }, "little_irrep_to_irrep(2)"},
        Corruption{"complex induced irrep without a transformation",
                   [](ModeFixture& f) { f.little.set("little_irrep_transform_start", {6}, 0); },
                   "little_irrep_transform_start(6)"},
        Corruption{"transformation running past its table",
                   [](ModeFixture& f) { f.little.set("little_irrep_transform_start", {6}, 12198); },
                   "little_irrep_transform_start(6)"},
        Corruption{"site irrep beyond the site group's irreps",
                   [](ModeFixture& f) { f.little.set("little_irrep_wyc_site_irrep", {3}, 2); },
                   "little_irrep_wyc_site_irrep(3)"},
        Corruption{"stored site list beyond its table",
                   [](ModeFixture& f) { f.wyckoff.set("irrep_wyc_list_start", {1}, 61001); }, "irrep_wyc_list_start(1)"},
        Corruption{"stored irrep of dimension 25", [](ModeFixture& f) { f.irreps.set("irrep_image", {3}, 3);
                                                                       // Stored irrep 3 is first pointed at image 3, so the
                                                                       // dimension 25 written there belongs to a stored
                                                                       // irrep and is named as image_dimension(3).
                                                                       f.images.set("image_dimension", {3}, 25); },
                   "image_dimension(3)"},
        Corruption{"stored matrix start beyond its table",
                   [](ModeFixture& f) { f.irreps.set("irrep_matrix_start", {2}, 170001); }, "irrep_matrix_start(2)"},
        Corruption{"matrix element constant index 0", [](ModeFixture& f) { f.irreps.set("irrep_matrix_element", {2}, 0); },
                   "irrep_matrix_element(2)"},
        Corruption{"isotropy entry with OPD 701", [](ModeFixture& f) { f.isotropy.set("isotropy_opd", {2}, 701); },
                   "isotropy_opd(2)"},
        Corruption{"isotropy entries running backwards",
                   [](ModeFixture& f) { f.isotropy.set("isotropy_irrep_first", {2}, 1);
                                        // The first entry is moved past the second, so the order
                                        // check names the later entry, isotropy_irrep_first(2).
                                        f.isotropy.set("isotropy_irrep_first", {1}, 3); },
                   "isotropy_irrep_first(2)"},
        Corruption{"site irrep of dimension 4", [](ModeFixture& f) { f.images.set("image_dimension", {1}, 4); },
                   "pg_irrep_index(1,1)"},
        Corruption{"vector slot naming a missing site irrep",
                   [](ModeFixture& f) { f.wyckoff.set("pg_vector_irrep", {3, 1, 2}, 3); }, "pg_vector_irrep(3,1,2)"}));

// The committed tables go through the quick paths of the checks: every run of constant indices
// accepted at once, the site lists that several little irreps share checked once.
TEST(ModeTableValidation, QuickPathsTakeTheCommittedTables) {
  VIBREX_REQUIRE_MODE_TABLES();
  // Collects which path each check took, so the test can require the quick paths and not only a
  // passing result.
  ModeCheckWork work;
  BombTrap trap;
  EXPECT_NO_THROW(validate_mode_tables(testing::real_tables().tables(), "", &work));
  EXPECT_GT(work.runs_at_once, 10000);
  // Any run checked one index at a time means the quick path missed a run in the committed tables.
  EXPECT_EQ(work.runs_one_by_one, 0);
  EXPECT_GT(work.site_lists_repeated, 1000);
}

// The last valid entry of each array of constant indices, made 0, is named: the runs that end
// there are no longer taken at once.
TEST(ModeTableValidation, LastConstantIndexOfEachArrayIsNamed) {
  VIBREX_REQUIRE_MODE_TABLES();
  // A separate mutable load of the committed files, so entries can be zeroed and put back without
  // touching the shared tables.
  auto t = testing::load_directory(SGL_DATA_DIR);
  // The last entry (in storage order) that holds a constant index.
  const auto last_valid = [](auto& table) {
    auto flat = table.flat();
    std::size_t at = flat.size();
    while (at > 0 && flat[at - 1] == 0) --at;
    return &flat[at - 1];
  };
  const auto check = [&](auto& table, const std::string& entry) {
    auto* at = last_valid(table);
    // The entry is restored after each check, so each array is tested against otherwise intact
    // tables.
    const auto kept = *at;
    *at = 0;
    bool bombed = false;
    EXPECT_EQ(validation_line(t->tables(), bombed), " Error: invalid data table entry " + entry + " in " + file_of(entry));
    EXPECT_TRUE(bombed) << entry;
    *at = kept;
  };
  const auto last_index = [&](auto& table) {
    auto flat = table.flat();
    // 1-based storage position of the last entry that holds a constant index.
    return static_cast<int>(last_valid(table) - flat.data()) + 1;
  };
  const auto pair_entry = [&](const char* name, auto& table) {
    // (part, entry) arrays: the last valid one is an imaginary part.
    return std::string(name) + "(2," + std::to_string(last_index(table) / 2) + ")";
  };
  check(t->irrep->irrep_matrix_element, "irrep_matrix_element(" + std::to_string(last_index(t->irrep->irrep_matrix_element)) + ")");
  check(t->image->opd_vector_component, "opd_vector_component(" + std::to_string(last_index(t->image->opd_vector_component)) + ")");
  check(t->image->image_transform_value, "image_transform_value(" + std::to_string(last_index(t->image->image_transform_value)) + ")");
  check(t->little->little_irrep_transform_value, pair_entry("little_irrep_transform_value", t->little->little_irrep_transform_value));
  check(t->little->small_irrep_1d_value, pair_entry("small_irrep_1d_value", t->little->small_irrep_1d_value));
  check(t->little->small_irrep_matrix_value, pair_entry("small_irrep_matrix_value", t->little->small_irrep_matrix_value));
}

// Site lists checked for one group are checked again for another: the induced irrep of P-1 given
// the first entry of P1's, whose nine positions reach past P1's one entry into a list of -1.
TEST(ModeTableValidation, SiteListsOfAnotherGroupAreCheckedAgain) {
  ModeFixture f = testing::standard_fixture();
  // Takes the start of the other little irrep's site list and gives it to little irrep 5 as well,
  // so both share one list.
  const int first = static_cast<int>(f.little.get("little_irrep_wyc_first", {6}));
  f.little.set("little_irrep_wyc_first", {5}, first);
  // The list entry just past the shared one is made -1; only little irrep 5's longer reach touches
  // it, so a check that skipped lists already checked for the other group would miss it.
  f.little.set("little_irrep_wyc_list_count", {first + 1}, -1);
  auto t = testing::load_fixture(f);
  bool bombed = false;
  // The error must name exactly that entry, proving the shared list was checked again under little
  // irrep 5's group.
  EXPECT_EQ(validation_line(t->tables(), bombed),
            " Error: invalid data table entry little_irrep_wyc_list_count(" + std::to_string(first + 1) + ") in data_little.bin");
  EXPECT_TRUE(bombed);
}

}  // namespace
}  // namespace vibrex
