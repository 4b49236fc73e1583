#pragma once
// Text on the pages of a US Letter PDF: one line as given, a single-line text wrapped by its
// measured width where it would pass the right margin, and the word wrap of paragraphs. Every
// printed text leaves out the characters that never print (text::printable).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "services/pdf_writer.hpp"

namespace vellacorde::services {

inline constexpr double kLetterWidthMm = 215.9;
inline constexpr double kLetterHeightMm = 279.4;
// Wrapped text ends this far from the right edge, as far as the layouts' left margin.
inline constexpr double kRightMarginMm = 20;

// Runs before each further line of a wrapped text with that line's baseline; it may turn the
// page and move the baseline.
using NextLine = std::function<void(float &y)>;

// The writer with a document's two fonts and the current layer.
struct PdfPen {
  PdfWriter &writer;
  PdfLayerId layer;
  PdfFontId regular;
  PdfFontId bold;

  // One line, placed as given.
  void regular_text(std::string_view text, double size, double x, double y) const;
  void bold_text(std::string_view text, double size, double x, double y) const;

  // The text from (x, y); where it is wider than the room up to the right margin, it goes on
  // at the same x and size on lines `step` lower. Returns the last line's baseline.
  float regular_lines(std::string_view text, double size, double x, float y, float step,
                      const NextLine &next_line = {}) const;
  float bold_lines(std::string_view text, double size, double x, float y, float step,
                   const NextLine &next_line = {}) const;

  // A US Letter page with its layer, which becomes the current one.
  void new_page(std::string_view layer_name);

  // A paragraph's word wrap (text::wrap_words or, eager, text::wrap_words_eager) in the
  // regular font at x and size: a line also ends before it would pass the right margin, and a
  // word wider than the line is broken inside.
  std::vector<std::string> wrap(std::string_view text, std::size_t limit, bool eager, double x,
                                double size) const;
};

// The room from x to the right margin, in millimetres.
double line_room_mm(double x);

} // namespace vellacorde::services
