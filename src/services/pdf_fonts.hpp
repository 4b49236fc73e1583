#pragma once
// Fonts for PDF text that the standard Helvetica cannot encode: for each character an
// installed font that covers it (found through fontconfig, Helvetica-like sans-serif first),
// and at the end each font used embedded once, as a subset, with its widths and a map back
// to Unicode. No shaping: glyphs are the fonts' nominal ones, placed by their advances.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace vellacorde::services::pdf_fonts {

// One glyph to print: a font of the document (index into its fonts, in order of first use),
// the glyph in that font's own numbering, and the character it stands for.
struct Glyph {
  int face = 0;
  std::uint32_t gid = 0;
  char32_t character = 0;
  double advance_em = 0; // the glyph's advance width in em
  int use = 0;           // which of the face's used (glyph, character) pairs this is
};

// The fonts one document draws from and the glyphs it used.
struct DocumentFonts {
  struct State;
  std::shared_ptr<State> state;
};

// Fails when fontconfig finds no usable outline font at all.
Result<DocumentFonts> open_document_fonts();

// The glyphs that print `utf8` in the regular or bold style, recorded as used. A character
// no font covers prints as U+FFFD (or the first font's empty box); white space and control
// characters without a glyph print as a space.
std::vector<Glyph> glyphs_for(DocumentFonts &fonts, bool bold, std::string_view utf8);

// Advance width of the glyphs in em (multiply by the size in points for points).
double advance_em(const std::vector<Glyph> &glyphs);

// One used font, subset and ready to embed as a CID font with Identity-H encoding.
struct EmbeddedFont {
  std::string base_font;      // subset tag + PostScript name, e.g. "ABCDEF+LiberationSans"
  bool cff = false;           // CFF outlines (CIDFontType0), else TrueType (CIDFontType2)
  bool cff_cid_keyed = false; // the program is a bare CID-keyed CFF (FontFile3/CIDFontType0C)
  std::string program;        // the font program to embed
  std::vector<std::uint16_t> cid_to_gid; // TrueType: code -> glyph of the subset
  std::map<std::uint16_t, int> widths;   // code -> advance in 1/1000 em
  std::string to_unicode;                // ToUnicode CMap
  int ascent = 0, descent = 0, cap_height = 0;
  std::array<int, 4> bbox{};
  // The two-byte code of each used (glyph, character) pair, by Glyph::use.
  std::vector<std::uint16_t> codes;
};

// Subsets every font used so far, once each, in face order.
Result<std::vector<EmbeddedFont>> embed_used_fonts(const DocumentFonts &fonts);

} // namespace vellacorde::services::pdf_fonts
