#pragma once
// Widths of text set in the standard Helvetica fonts. A PDF viewer draws them with its own
// copy of Helvetica, so the widths are Helvetica's: they are read from Liberation Sans, whose
// advance widths match Helvetica's glyph for glyph, through HarfBuzz.
#include <string_view>

#include "support/result.hpp"

namespace vellacorde::services::helvetica {

// Opens the metric fonts once for the process; fails when neither Liberation Sans nor its
// twin Arimo is installed.
Status load_metrics();

// The advance width in em of `utf8` as the WinAnsi-encoded Helvetica (bold: Helvetica-Bold)
// prints it: nominal advances, no kerning; the box-drawing rule counts as the em dashes it
// prints as. 0 when the metrics cannot be loaded.
double width_em(bool bold, std::string_view utf8);

} // namespace vellacorde::services::helvetica
