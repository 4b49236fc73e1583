#pragma once
// One used font subset with HarfBuzz and described for embedding: its program, the codes of
// its glyphs, their widths, the map back to Unicode and the font's metrics.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "services/pdf_font_faces.hpp"
#include "support/result.hpp"

namespace vellacorde::services::pdf_fonts {

// One used font, subset and ready to embed as a CID font with Identity-H encoding.
struct EmbeddedFont {
  std::string base_font;      // subset tag + PostScript name, e.g. "ABCDEF+LiberationSans"
  bool cff = false;           // CFF outlines (CIDFontType0), else TrueType (CIDFontType2)
  bool cff_cid_keyed = false; // the program is a bare CID-keyed CFF (FontFile3/CIDFontType0C)
  std::string program;        // the font program to embed
  std::vector<std::uint16_t> cid_to_gid;  // TrueType: code -> glyph of the subset
  std::map<std::uint16_t, double> widths; // code -> shaped advance in 1/1000 em, unrounded
  std::string to_unicode;                 // ToUnicode CMap
  int ascent = 0, descent = 0, cap_height = 0;
  std::array<int, 4> bbox{};
  // The two-byte code of each used (glyph, text) pair, by Glyph::use.
  std::vector<std::uint16_t> codes;
};

// `number` names the font when it has no usable PostScript name; `subset_source` is the
// source's face prepared for subsetting.
Result<EmbeddedFont> embed(const LoadedFace &source, hb_face_t *subset_source, const UsedFace &used,
                           int number);

} // namespace vellacorde::services::pdf_fonts
