#pragma once
// Reading a CFF font program: its Top DICT, and the charset of a CID-keyed one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellacorde::services::pdf_fonts {

// What embedding needs of a CFF program: whether it is CID-keyed and, if so, the CID of
// each glyph (its charset). A CID-keyed program selects glyphs by CID, not by glyph index.
struct CffFacts {
  bool cid_keyed = false;
  std::vector<std::uint16_t> cid_of_glyph;
};

// nullopt when the program is cut short or malformed.
std::optional<CffFacts> read_cff(const std::string &cff);

} // namespace vellacorde::services::pdf_fonts
