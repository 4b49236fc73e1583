#pragma once
// The installed fonts the PDFs draw from, found with fontconfig and opened with HarfBuzz once
// per process rather than per export: for each style the candidates in order of preference,
// and which of them covers a character. Safe to use from several threads.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "services/pdf_font_faces.hpp"
#include "support/result.hpp"

namespace vellacorde::services::pdf_fonts {

struct FontCatalog;

// The catalogue of the installed fonts. Fails when fontconfig finds no usable outline font.
Result<std::shared_ptr<FontCatalog>> installed_fonts();

// The opened font of a slot that `covering` or `replacement_glyph` answered; it lives as long
// as the catalogue.
const LoadedFace &catalog_face(FontCatalog &catalog, int slot);

// The first font of the style with a glyph for the character (emoji_only: among the emoji
// fonts only), or -1.
int covering(FontCatalog &catalog, bool bold, char32_t c, bool emoji_only);

// What prints a character no font covers: the font and glyph of U+FFFD, else the first
// usable font's empty box (glyph 0).
std::optional<std::pair<int, std::uint32_t>> replacement_glyph(FontCatalog &catalog, bool bold);

// The slot's face prepared for subsetting, prepared once: a large font is prepared in the
// background the first time it is asked for, and until then this is the face itself.
hb_face_t *subset_source(FontCatalog &catalog, int slot);

// Waits until every font whose preparation has started is prepared.
void wait_for_preparations(FontCatalog &catalog);

// The font's own glyph for the character, or 0.
std::uint32_t nominal_glyph(const LoadedFace &face, char32_t c);

} // namespace vellacorde::services::pdf_fonts
