// Binary records: lengths that match, fall short, run long, and files that end early.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/tables/common_space.hpp"
#include "library/tables/common_wyckoff.hpp"
#include "library/text/text_io.hpp"
#include "library/text/text_io_records.hpp"
#include "tests/literal_record.hpp"
#include "tests/table_files.hpp"
#include "text_io_child.hpp"

namespace {

using sgl::ReadOutcome;

std::string le32(int64_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; ++k) s[k] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * k)) & 0xff);
  return s;
}

std::string record(const std::string& payload, int64_t length, int64_t trailer) {
  return le32(length) + payload + le32(trailer);
}

// The payload that the driver's "record" mode and the tests below read: two 1-byte integers,
// two 2-byte integers, two 4-byte integers, one logical, four characters (22 bytes).
std::string sample_payload() {
  std::string p;
  p += static_cast<char>(0x05);
  p += static_cast<char>(0xfe);                    // -2
  p += std::string("\x34\x12", 2);                 // 0x1234
  p += std::string("\xff\xff", 2);                 // -1
  p += le32(100000);
  p += le32(-7);
  p += le32(2);                                    // nonzero: true
  p += "abcd";
  return p;
}

// The arrays a record fills: 1-, 2- and 4-byte integers, logicals and characters.
struct Targets {
  explicit Targets(std::size_t bytes_n = 2, std::size_t shorts_n = 2, std::size_t words_n = 2, std::size_t flags_n = 1,
                   std::size_t text_n = 4)
      : bytes(bytes_n, 0), shorts(shorts_n, 0), words(words_n, 0), flags(flags_n), text(text_n, '.') {}
  std::vector<int8_t> bytes;
  std::vector<int16_t> shorts;
  std::vector<int32_t> words;
  std::vector<sgl::Logical> flags;
  std::vector<char> text;

  std::vector<sgl::RecordItem> items() {
    return {std::span<int8_t>(bytes), std::span<int16_t>(shorts), std::span<int32_t>(words),
            std::span<sgl::Logical>(flags), std::span<char>(text)};
  }
  ReadOutcome read(int unit, sgl::ReadHandling handling) { return sgl::read_record(unit, items(), handling); }
  bool operator==(const Targets& o) const {
    bool same = bytes == o.bytes && shorts == o.shorts && words == o.words && text == o.text;
    for (std::size_t k = 0; k < flags.size(); ++k) same = same && flags[k].value == o.flags[k].value;
    return same;
  }
};

class TextRecords : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = text_io_test::temp_dir(); }
  void TearDown() override {
    sgl::close_unit(50);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Opens unit 50 on a file holding the given bytes.
  void open_with(const std::string& bytes) {
    const std::string path = dir_ + "/data.bin";
    text_io_test::spill(path, bytes);
    int status = -99;
    sgl::open_unit(50, path, "OLD", "UNFORMATTED", &status);
    ASSERT_EQ(status, 0);
  }
  std::string dir_;
};

TEST_F(TextRecords, ExactLongerAndDifferingTrailerLoad) {
  const std::string payload = sample_payload();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"exact", record(payload, 22, 22)},
      {"longer", record(payload + "xyz", 25, 25)},
      {"trailer differs", record(payload, 22, 999)},
  };
  for (const Case& c : cases) {
    open_with(c.bytes + record("\x09", 1, 1));  // a second record follows
    Targets t;
    int status = -99;
    EXPECT_EQ(t.read(50, {.status = &status}), ReadOutcome::ok) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(t.bytes, (std::vector<int8_t>{5, -2})) << c.name;
    EXPECT_EQ(t.shorts, (std::vector<int16_t>{0x1234, -1})) << c.name;
    EXPECT_EQ(t.words, (std::vector<int32_t>{100000, -7})) << c.name;
    EXPECT_TRUE(t.flags[0].value) << c.name;
    EXPECT_EQ(std::string(t.text.begin(), t.text.end()), "abcd") << c.name;
    // The next record starts after the trailing length.
    int8_t next = 0;
    EXPECT_EQ(sgl::read_record(50, {std::span<int8_t>(&next, 1)}, {.status = &status}),
              ReadOutcome::ok);
    EXPECT_EQ(next, 9) << c.name;
    EXPECT_EQ(sgl::read_record(50, {std::span<int8_t>(&next, 1)}, {.end_branch = true}),
              ReadOutcome::end);
    sgl::close_unit(50);
  }
}

TEST_F(TextRecords, ShortRecordIsPastEndOfRecord) {
  open_with(record(sample_payload().substr(0, 21), 21, 21));
  Targets t;
  int status = 0;
  EXPECT_EQ(t.read(50, {.status = &status}), ReadOutcome::failure);
  EXPECT_EQ(status, sgl::kStatusPastRecordEnd);
  // What the record held was converted; the element it could not complete keeps its value.
  EXPECT_EQ(t.words, (std::vector<int32_t>{100000, -7}));
  EXPECT_EQ(std::string(t.text.begin(), t.text.end()), "abc.");
}

TEST_F(TextRecords, FilesThatEndInsideARecordAreEndOfInput) {
  const std::string payload = sample_payload();
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated payload", le32(22) + payload.substr(0, 10)},
      {"missing trailer", le32(22) + payload},
      {"length beyond the file", record(payload, 0x7fffffff, 22)},
      {"negative length", record(payload, -22, -22)},
      {"partial length", std::string("\x16\x00", 2)},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    open_with(c.bytes);
    Targets t;
    int status = 0;
    EXPECT_EQ(t.read(50, {.status = &status}), ReadOutcome::end) << c.name;
    EXPECT_EQ(status, sgl::kStatusEnd) << c.name;
    sgl::close_unit(50);
  }
}

TEST_F(TextRecords, ReadHandlingBranches) {
  open_with("");
  Targets t;
  // A failure branch without an end branch also takes end of input.
  EXPECT_EQ(t.read(50, {.error_branch = true}), ReadOutcome::failure);
  EXPECT_EQ(t.read(50, {.end_branch = true, .error_branch = true}), ReadOutcome::end);
  sgl::close_unit(50);
  open_with(record("x", 1, 1));
  EXPECT_EQ(t.read(50, {.end_branch = true, .error_branch = true}), ReadOutcome::failure);
}

TEST_F(TextRecords, UnhandledOutcomesAreFatal) {
  const std::string path = dir_ + "/data.bin";
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"one byte short", record(sample_payload().substr(0, 21), 21, 21),
       "Attempt to read past end of record"},
      {"truncated", le32(22) + "abc", "Attempt to read past end of file"},
  };
  for (const Case& c : cases) {
    text_io_test::spill(path, c.bytes);
    const auto r = text_io_test::run_driver({"record", path});
    EXPECT_EQ(r.status, 255) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // The read was from a file: the fourth line names it.
    EXPECT_EQ(r.err, std::string("? Input/Output Error:\n? ") + c.message + "\n? READ(UNIT=50,...\n? File: " +
                         path + "\n")
        << c.name;
  }
  text_io_test::spill(path, record(sample_payload(), 22, 22));
  const auto ok = text_io_test::run_driver({"record", path});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "   5 -2  4660 -1  100000 -7 T abcd\n");
}

// Arrays of every kind, each longer than the read-ahead of a unit (so that the reader takes
// them straight from the file), read whole and cut inside every kind by a short record: the
// reader fills exactly what the literal element-by-element decoding of the payload fills.
TEST_F(TextRecords, LargeArraysAsTheLiteralDecoding) {
  std::mt19937 random(20261212);
  const std::size_t whole = 70001 + 2 * 40003 + 4 * 20001 + 4 * 3001 + 70003;
  std::string payload(whole, '\0');
  for (char& c : payload) c = static_cast<char>(random());
  // Logicals of every kind of word: zero, one nonzero byte in each place, all bytes set.
  const std::size_t logicals = 70001 + 2 * 40003 + 4 * 20001;
  for (std::size_t k = 0; k < 3001; ++k) {
    for (std::size_t b = 0; b < 4; ++b) payload[logicals + 4 * k + b] = k % 6 == b + 1 || k % 6 == 5 ? '\x80' : '\0';
  }
  const std::size_t shorts_end = 70001 + 2 * 40003;
  for (const std::size_t length : {whole, whole - 1, logicals + 4 * 2000 + 3, shorts_end + 4 * 12345 + 2,
                                   std::size_t{70001} + 2 * 33333 + 1, std::size_t{65537}, std::size_t{3}}) {
    SCOPED_TRACE(length);
    open_with(record(payload.substr(0, length), static_cast<int64_t>(length), static_cast<int64_t>(length)));
    Targets read(70001, 40003, 20001, 3001, 70003), literal(70001, 40003, 20001, 3001, 70003);
    int status = 0;
    EXPECT_EQ(read.read(50, {.status = &status}), length == whole ? ReadOutcome::ok : ReadOutcome::failure);
    sgl::testing::literal_fill_items(literal.items(), payload.substr(0, length));
    EXPECT_TRUE(read == literal);
    sgl::close_unit(50);
  }
}

// The data tables read as the literal decoding reads them.
TEST(TableRecords, CommittedTablesAsTheLiteralDecoding) {
  auto space = std::make_unique<sgl::CommonSpace>(), space_literal = std::make_unique<sgl::CommonSpace>();
  sgl::load_table_block(SGL_DATA_DIR, "data_space.bin", *space);
  sgl::testing::literal_load_block(std::string(SGL_DATA_DIR) + "data_space.bin", *space_literal);
  EXPECT_TRUE(sgl::testing::payload_of(*space) == sgl::testing::payload_of(*space_literal));
  auto wyckoff = std::make_unique<sgl::CommonWyckoff>(), wyckoff_literal = std::make_unique<sgl::CommonWyckoff>();
  sgl::load_table_block(SGL_DATA_DIR, "data_wyckoff.bin", *wyckoff);
  sgl::testing::literal_load_block(std::string(SGL_DATA_DIR) + "data_wyckoff.bin", *wyckoff_literal);
  EXPECT_TRUE(sgl::testing::payload_of(*wyckoff) == sgl::testing::payload_of(*wyckoff_literal));
}

// On a big-endian host the integers read into place have their bytes reversed; on a
// little-endian one they stay as read.
TEST(TableRecords, IntegersInTheHostOrder) {
  const unsigned char file[] = {0x34, 0x12, 0xfe, 0xff, 0x78, 0x56, 0x34, 0x12};
  unsigned char shorts[4], words[8];
  std::copy(file, file + 4, shorts);
  std::copy(file, file + 8, words);
  sgl::textio::little_endian_in_place(shorts, 2, 2, std::endian::big);
  sgl::textio::little_endian_in_place(words, 2, 4, std::endian::big);
  EXPECT_EQ(std::vector<unsigned char>(shorts, shorts + 4), (std::vector<unsigned char>{0x12, 0x34, 0xff, 0xfe}));
  EXPECT_EQ(std::vector<unsigned char>(words, words + 8),
            (std::vector<unsigned char>{0xff, 0xfe, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78}));
  unsigned char bytes[2] = {0x80, 0x01}, kept[8];
  std::copy(file, file + 8, kept);
  sgl::textio::little_endian_in_place(bytes, 2, 1, std::endian::big);
  sgl::textio::little_endian_in_place(kept, 2, 4, std::endian::little);
  EXPECT_EQ(bytes[0], 0x80);
  EXPECT_EQ(std::vector<unsigned char>(kept, kept + 8), std::vector<unsigned char>(file, file + 8));
  // Read on this host, the integers have their values.
  int16_t value16 = 0;
  int32_t value32 = 0;
  std::copy(file, file + 2, reinterpret_cast<unsigned char*>(&value16));
  std::copy(file + 4, file + 8, reinterpret_cast<unsigned char*>(&value32));
  sgl::textio::little_endian_in_place(&value16, 1, 2);
  sgl::textio::little_endian_in_place(&value32, 1, 4);
  EXPECT_EQ(value16, 0x1234);
  EXPECT_EQ(value32, 0x12345678);
}

}  // namespace
