/*
 * Walks a CFF font program from its header through the name INDEX to the Top DICT, and takes three
 * facts from there: whether the font is CID-keyed, and where its charset and its glyph programs
 * begin. For a CID-keyed font it then counts the glyphs and expands the charset into one CID per
 * glyph. The small readers at the top of the function build on one another: bytes make integers,
 * and integers make an INDEX whose end is where the next structure starts.
 */
#include "services/cff_charset.hpp"

#include <utility>

namespace vellacorde::services::pdf_fonts {

std::optional<CffFacts> read_cff(const std::string &cff) {
  auto byte = [&](std::size_t at) -> std::optional<unsigned> {
    if (at >= cff.size())
      return std::nullopt;
    return static_cast<unsigned char>(cff[at]);
  };
  // Big-endian, as CFF stores its numbers: the bytes 01 2C give 300.
  auto uint = [&](std::size_t at, unsigned size) -> std::optional<std::uint32_t> {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) {
      auto b = byte(at + i);
      if (!b)
        return std::nullopt;
      v = (v << 8) | *b;
    }
    return v;
  };
  struct Index {
    std::vector<std::pair<std::size_t, std::size_t>> items; // begin, end
    std::size_t end = 0;
  };
  auto read_index = [&](std::size_t at) -> std::optional<Index> {
    auto count = uint(at, 2);
    if (!count)
      return std::nullopt;
    Index index;
    // An empty INDEX is its two-byte count alone, with no offset size and no offsets after it.
    if (*count == 0) {
      index.end = at + 2;
      return index;
    }
    auto off_size = byte(at + 2);
    if (!off_size || *off_size < 1 || *off_size > 4)
      return std::nullopt;
    std::size_t offsets = at + 3;
    // Offsets count from 1, so the base is the byte before the data. With at = 4, two items and
    // one-byte offsets, the offsets start at 7 and the base is 9; offset 1 is then byte 10, the
    // first after the offsets.
    std::size_t base = offsets + (*count + 1) * *off_size - 1;
    std::vector<std::uint32_t> off;
    for (std::uint32_t i = 0; i <= *count; ++i) {
      auto o = uint(offsets + i * *off_size, *off_size);
      if (!o)
        return std::nullopt;
      off.push_back(*o);
    }
    for (std::uint32_t i = 0; i < *count; ++i)
      index.items.emplace_back(base + off[i], base + off[i + 1]);
    index.end = base + off.back();
    return index;
  };

  auto header_size = byte(2);
  if (!header_size)
    return std::nullopt;
  auto names = read_index(*header_size);
  if (!names)
    return std::nullopt;
  auto top = read_index(names->end);
  if (!top || top->items.empty())
    return std::nullopt;

  // The Top DICT: operands before their operator.
  std::vector<long> operands;
  long charset = 0, charstrings = 0;
  CffFacts facts;
  for (std::size_t at = top->items[0].first; at < top->items[0].second;) {
    unsigned b0 = *byte(at);
    if (b0 <= 21) {
      unsigned op = b0;
      if (b0 == 12) {
        auto b1 = byte(at + 1);
        if (!b1)
          return std::nullopt;
        // Two-byte operators are numbered from 1200 so that they cannot collide with the one-byte
        // ones: 12 30, which marks a CID-keyed font, becomes 1230.
        op = 1200 + *b1;
        ++at;
      }
      ++at;
      if (op == 1230)
        facts.cid_keyed = true;
      if (op == 15 && !operands.empty())
        charset = operands.back();
      if (op == 17 && !operands.empty())
        charstrings = operands.back();
      operands.clear();
    } else if (b0 == 28 || b0 == 29) {
      // A signed integer of two or four bytes.
      const unsigned size = b0 == 28 ? 2 : 4;
      auto v = uint(at + 1, size);
      if (!v)
        return std::nullopt;
      operands.push_back(size == 2 ? static_cast<std::int16_t>(*v) : static_cast<std::int32_t>(*v));
      at += 1 + size;
    } else if (b0 == 30) {
      ++at; // a real number: nibbles up to the one that ends it
      while (true) {
        auto b = byte(at++);
        if (!b)
          return std::nullopt;
        if ((*b & 0x0F) == 0x0F || (*b >> 4) == 0x0F)
          break;
      }
      // The value is not needed, since the two operands kept are integer offsets; the zero holds
      // its place.
      operands.push_back(0);
    } else if (b0 >= 32 && b0 <= 246) {
      // One byte covers -107 to 107: 32 gives -107 and 139 gives 0.
      operands.push_back(static_cast<long>(b0) - 139);
      ++at;
    } else if (b0 >= 247 && b0 <= 254) {
      auto b1 = byte(at + 1);
      if (!b1)
        return std::nullopt;
      long v = (static_cast<long>(b0 & 3) << 8) + *b1 + 108;
      operands.push_back(b0 <= 250 ? v : -v);
      at += 2;
    } else {
      return std::nullopt;
    }
  }
  if (!facts.cid_keyed)
    return facts;
  auto glyphs = read_index(static_cast<std::size_t>(charstrings));
  // Offsets 0 to 2 name predefined charsets, which hold no CIDs; 0 is also what a missing charset
  // operator leaves.
  if (!glyphs || charset <= 2)
    return std::nullopt;
  std::size_t count = glyphs->items.size();
  // Glyph 0 keeps CID 0: the charset leaves it out, so filling starts at glyph 1.
  facts.cid_of_glyph.assign(count, 0);
  auto at = static_cast<std::size_t>(charset);
  auto format = byte(at++);
  if (!format)
    return std::nullopt;
  for (std::size_t gid = 1; gid < count;) {
    if (*format == 0) {
      auto cid = uint(at, 2);
      if (!cid)
        return std::nullopt;
      facts.cid_of_glyph[gid++] = static_cast<std::uint16_t>(*cid);
      at += 2;
    } else if (*format == 1 || *format == 2) {
      auto first = uint(at, 2);
      auto left = uint(at + 2, *format == 1 ? 1 : 2);
      if (!first || !left)
        return std::nullopt;
      at += *format == 1 ? 3 : 4;
      // The range holds left + 1 glyphs: first 10 and left 2 give CIDs 10, 11 and 12. A range that
      // runs past the last glyph is cut off there.
      for (std::uint32_t i = 0; i <= *left && gid < count; ++i)
        facts.cid_of_glyph[gid++] = static_cast<std::uint16_t>(*first + i);
    } else {
      return std::nullopt;
    }
  }
  return facts;
}

} // namespace vellacorde::services::pdf_fonts
