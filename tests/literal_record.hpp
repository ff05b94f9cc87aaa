// Test reference of the binary record reader: the literal decoding of a payload, element by
// element, each integer assembled from its little-endian bytes whatever the host's order, and
// the loading of a whole table block so decoded from its data file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "library/tables/table_loader.hpp"
#include "library/text/text_io.hpp"

namespace sgl::testing {

inline int32_t literal_little_endian(const unsigned char* p, std::size_t size) {
  uint32_t v = 0;
  for (std::size_t k = size; k-- > 0;) v = (v << 8) | p[k];
  // Sign-extend the narrower integers.
  if (size < 4 && (v & (1u << (8 * size - 1))) != 0) v |= ~((1u << (8 * size)) - 1);
  return static_cast<int32_t>(v);
}

inline std::size_t literal_element_size(RecordItem::Kind kind) {
  return kind == RecordItem::Kind::int16 ? 2 : kind == RecordItem::Kind::int32 || kind == RecordItem::Kind::logical ? 4 : 1;
}

// Fills the items from the payload, element by element, as far as the payload reaches.
inline void literal_fill_items(std::span<const RecordItem> items, const std::string& payload) {
  std::size_t at = 0;
  for (const RecordItem& item : items) {
    const std::size_t size = literal_element_size(item.kind());
    for (std::size_t k = 0; k < item.count(); ++k, at += size) {
      if (at + size > payload.size()) return;
      const auto* p = reinterpret_cast<const unsigned char*>(payload.data() + at);
      switch (item.kind()) {
        case RecordItem::Kind::int8:
          static_cast<int8_t*>(item.data())[k] = static_cast<int8_t>(literal_little_endian(p, 1));
          break;
        case RecordItem::Kind::int16:
          static_cast<int16_t*>(item.data())[k] = static_cast<int16_t>(literal_little_endian(p, 2));
          break;
        case RecordItem::Kind::int32:
          static_cast<int32_t*>(item.data())[k] = literal_little_endian(p, 4);
          break;
        case RecordItem::Kind::logical:
          static_cast<Logical*>(item.data())[k].value = literal_little_endian(p, 4) != 0;
          break;
        case RecordItem::Kind::text:
          static_cast<char*>(item.data())[k] = static_cast<char>(*p);
          break;
      }
    }
  }
}

// Fills a block from the payload of its data file (the record's length taken from the file).
template <typename Block>
void literal_load_block(const std::filesystem::path& file, Block& block) {
  std::ifstream in(file, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* b = reinterpret_cast<const unsigned char*>(all.data());
  const std::size_t n = all.size() < 4 ? 0 : static_cast<std::size_t>(literal_little_endian(b, 4));
  std::vector<RecordItem> items;
  Block::for_each_array(block, [&](const char*, auto& table) { items.push_back(record_item(table)); });
  literal_fill_items(items, all.substr(4, n));
}

}  // namespace sgl::testing
