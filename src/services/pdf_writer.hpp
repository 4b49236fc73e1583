#pragma once
// The few PDF operations the layouts need, as a set of functions so that tests
// can swap in a recording sink. Positions are millimetres from the bottom-left
// corner; x is the left end of the baseline, y its height. Font sizes are
// points.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vellacorde::services {

struct PdfFontId {
  int index = -1;
};
struct PdfLayerId {
  int index = -1;
};

struct PdfWriter {
  // Starts the document with its title and first page; yields that page's
  // layer.
  std::function<PdfLayerId(std::string_view title, double width_mm, double height_mm,
                           std::string_view layer_name)>
      create_document;
  // One of the standard fonts by its standard name ("Helvetica",
  // "Helvetica-Bold"). Fails when the fonts that measure them are missing.
  std::function<Result<PdfFontId>(std::string_view standard_name)> add_builtin_font;
  // A font for text the standard fonts cannot encode: each character from an installed font
  // that covers it, embedded as a subset when the document is saved. Regular or bold.
  std::function<Result<PdfFontId>(bool bold)> add_unicode_font;
  // The advance width of one line of text in millimetres, in any font of the document (the
  // standard fonts measured as Helvetica, the embedded ones as shaped).
  std::function<double(PdfFontId font, double size_pt, std::string_view text)> text_width_mm;
  // A further page; yields its layer.
  std::function<PdfLayerId(double width_mm, double height_mm, std::string_view layer_name)>
      add_page;
  // One line of text, placed as given: no wrapping, no clipping.
  std::function<void(PdfLayerId layer, PdfFontId font, double size_pt, double x_mm, double y_mm,
                     std::string_view text)>
      use_text;
  // The finished file's bytes.
  std::function<Result<std::string>()> save;
  // How many characters of the printed text no installed font has (printed as the
  // replacement mark); may be empty, for none.
  std::function<std::size_t()> unprinted_characters;
};

// The real writer, over qpdf: base-14 fonts (not embedded, WinAnsi encoded) or embedded
// CID font subsets (Identity-H, with widths and ToUnicode maps),
// one optional content group per page carrying the layer name, and the title as
// a Unicode text string.
PdfWriter make_qpdf_writer();

// Whether the standard fonts' WinAnsi encoding can hold every character of the text (the
// box-drawing rule counts: it prints as em dashes).
bool win_ansi_can_encode(std::string_view utf8);

// Millimetres to points (72 per inch, 25.4 mm per inch).
double mm_to_pt(double mm);

} // namespace vellacorde::services
