#pragma once
// Fonts for PDF text that the standard Helvetica cannot encode: for each character an
// installed font that covers it (pdf_font_catalog), the text shaped with HarfBuzz in the
// visual order ICU's bidi algorithm gives its runs (pdf_text_runs), and at the end each font
// used embedded once, as a subset, with its widths and a map from each glyph back to the
// characters it stands for. A document keeps what it shaped: a text printed or measured again
// costs a look-up.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/pdf_font_subset.hpp"
#include "support/result.hpp"

namespace vellacorde::services::pdf_fonts {

// One glyph to print, in visual (left-to-right) order: a font of the document (index into its
// fonts, in order of first use), the glyph in that font's own numbering, and where it goes.
struct Glyph {
  int face = 0;
  std::uint32_t gid = 0;
  double advance_em = 0;  // how far the pen moves on after the glyph, shaping included
  double x_offset_em = 0; // where the glyph is drawn, from the pen (marks placed on a base)
  double y_offset_em = 0;
  int use = 0; // which of the face's used (glyph, text) pairs this is
};

// The fonts one document draws from and the glyphs it used.
struct DocumentFonts {
  struct State;
  std::shared_ptr<State> state;
};

// Fails when fontconfig finds no usable outline font at all.
Result<DocumentFonts> open_document_fonts();

// The glyphs that print one line of `utf8` in the regular or bold style, recorded as used;
// they stay valid as long as the document's fonts. Right-to-left runs come out in visual order
// with their letters joined; a character no font covers prints as U+FFFD (or the first font's
// empty box) while the text layer keeps the character itself; white space without a glyph
// prints as a space.
const std::vector<Glyph> &glyphs_for(DocumentFonts &fonts, bool bold, std::string_view utf8);

// How many characters the printed lines held that no installed font has (each time printed).
std::size_t unprinted_characters(const DocumentFonts &fonts);

// The advance width of that line in em (multiply by the size in points for points), shaped
// as glyphs_for prints it but recording nothing.
double width_em(DocumentFonts &fonts, bool bold, std::string_view utf8);

// Subsets every font used so far, once each, in face order.
Result<std::vector<EmbeddedFont>> embed_used_fonts(const DocumentFonts &fonts);

// Waits until the fonts being prepared for subsetting in the background are ready, so that
// the exports from now on subset from the prepared fonts (the same bytes, sooner).
void wait_for_prepared_fonts();

} // namespace vellacorde::services::pdf_fonts
