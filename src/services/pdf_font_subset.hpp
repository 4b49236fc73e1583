#pragma once
// One used font subset with HarfBuzz and described for embedding: its program, the codes of
// its glyphs, their widths, the map back to Unicode and the font's metrics.
#include "services/pdf_font_faces.hpp"
#include "services/pdf_fonts.hpp"
#include "support/result.hpp"

namespace vellacorde::services::pdf_fonts {

// `number` names the font when it has no usable PostScript name.
Result<EmbeddedFont> embed(const LoadedFace &source, const UsedFace &used, int number);

} // namespace vellacorde::services::pdf_fonts
