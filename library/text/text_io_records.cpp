// Binary records: a 4-byte little-endian length n, n bytes, the length again (not compared).
//
// The payload is read straight into the items' memory: every array of 1-, 2- and 4-byte integers
// and of characters lands in place in one pass and, on a big-endian host, has the bytes of its
// integers reversed there. Only logicals (4 bytes in the record, one in memory) go through a small
// buffer.
#include "library/text/text_io_records.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "library/text/text_io.hpp"
#include "library/text/text_io_stops.hpp"
#include "library/text/text_io_units.hpp"

namespace sgl {

namespace {

std::size_t element_size(RecordItem::Kind kind) {
  switch (kind) {
    case RecordItem::Kind::int8: return 1;
    case RecordItem::Kind::int16: return 2;
    case RecordItem::Kind::int32: return 4;
    case RecordItem::Kind::logical: return 4;
    case RecordItem::Kind::text: return 1;
  }
  return 1;
}

// Reads exactly n bytes of the unit into dst (null: skips them). Returns the status: 0, the end
// of the input when fewer arrived, or the platform's error number.
int take_bytes(int unit, void* dst, std::size_t n) {
  std::size_t got = 0;
  const int err = textio::next_bytes(unit, static_cast<char*>(dst), n, got);
  if (err != 0) return err;
  return got < n ? kStatusEnd : 0;
}

// Reads the first `count` elements of an item from the unit into place.
int take_elements(int unit, const RecordItem& item, std::size_t count) {
  if (item.kind() != RecordItem::Kind::logical) {
    const std::size_t size = element_size(item.kind());
    const int err = take_bytes(unit, item.data(), count * size);
    if (err == 0) textio::little_endian_in_place(item.data(), count, size);
    return err;
  }
  // A logical is true when its 4 bytes are not all zero, whatever their order.
  std::array<unsigned char, 4096> buffer;
  Logical* out = static_cast<Logical*>(item.data());
  for (std::size_t done = 0; done < count;) {
    const std::size_t take = std::min(count - done, buffer.size() / 4);
    const int err = take_bytes(unit, buffer.data(), take * 4);
    if (err != 0) return err;
    for (std::size_t k = 0; k < take; ++k) {
      const unsigned char* p = buffer.data() + 4 * k;
      out[done + k].value = (p[0] | p[1] | p[2] | p[3]) != 0;
    }
    done += take;
  }
  return 0;
}

// Reads the record into the items and returns its status. The items take the payload in order,
// whole elements only: when the record is shorter than the items, the element it cuts and all
// after it keep their values. When the file ends inside the record, the items hold what arrived.
int read_into_items(int unit, std::span<const RecordItem> items) {
  unsigned char length_bytes[4];
  int err = take_bytes(unit, length_bytes, 4);
  if (err != 0) return err;
  const int32_t length = static_cast<int32_t>(static_cast<uint32_t>(length_bytes[0]) |
                                              static_cast<uint32_t>(length_bytes[1]) << 8 |
                                              static_cast<uint32_t>(length_bytes[2]) << 16 |
                                              static_cast<uint32_t>(length_bytes[3]) << 24);
  // A negative length cannot be a record of this file: it is read as a file cut short.
  if (length < 0) return kStatusEnd;
  const std::size_t n = static_cast<std::size_t>(length);
  std::size_t need = 0;
  for (const RecordItem& item : items) need += item.bytes();
  // Bytes left of the record for the items; what they do not take is skipped, so a length beyond
  // the file never allocates anything, and a file that ends first is met while skipping.
  std::size_t left = n;
  for (const RecordItem& item : items) {
    const std::size_t size = element_size(item.kind());
    const std::size_t whole = std::min(item.count(), left / size);
    if (whole > 0) {
      err = take_elements(unit, item, whole);
      if (err != 0) return err;
      left -= whole * size;
    }
    if (whole < item.count()) break;
  }
  err = take_bytes(unit, nullptr, left);
  if (err != 0) return err;
  err = take_bytes(unit, length_bytes, 4);
  if (err != 0) return err;
  return n < need ? kStatusPastRecordEnd : 0;
}

}  // namespace

namespace textio {

void little_endian_in_place(void* data, std::size_t count, std::size_t size, std::endian host) {
  if (host == std::endian::little || size == 1) return;
  unsigned char* p = static_cast<unsigned char*>(data);
  for (std::size_t k = 0; k < count; ++k, p += size) std::reverse(p, p + size);
}

}  // namespace textio

std::size_t RecordItem::bytes() const { return element_size(kind_) * n_; }

ReadOutcome read_record(int unit, std::span<const RecordItem> items, ReadHandling handling) {
  return textio::settle_read(read_into_items(unit, items), handling, unit, false);
}

ReadOutcome read_record(int unit, std::initializer_list<RecordItem> items, ReadHandling handling) {
  return read_record(unit, std::span<const RecordItem>(items.begin(), items.size()), handling);
}

}  // namespace sgl
