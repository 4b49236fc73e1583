/*
 * Sets text on Letter pages through a pen that pairs a writer with two fonts and a current layer.
 * The single-line calls place text as given, while the multi-line ones share one helper that
 * breaks by measured width and prints as it goes. Paragraph wrapping only returns its lines,
 * leaving the caller to place them.
 */
#include "services/pdf_text.hpp"

#include "services/bidi_text.hpp"
#include "services/text_layout.hpp"

namespace vellacorde::services {
namespace {

// With y 250 and step 5, three fitted lines print at 250, 245 and 240, and 240 is returned, unless
// next_line moves the baseline.
float lines(const PdfPen &pen, PdfFontId font, std::string_view text, double size, double x,
            float y, float step, const NextLine &next_line) {
  const std::string shown = text::printable(text);
  auto fitted = text::fit_lines(shown, line_room_mm(x), [&](std::string_view s) {
    return pen.writer.text_width_mm(font, size, s);
  });
  text::reopen_isolates(fitted);
  for (std::size_t i = 0; i < fitted.size(); ++i) {
    if (i > 0) {
      y -= step;
      if (next_line)
        next_line(y);
    }
    // The layer is read from the pen for each line, so when next_line calls new_page on this same
    // pen, the remaining lines land on the new page.
    pen.writer.use_text(pen.layer, font, size, x, y, fitted[i]);
  }
  return y;
}

} // namespace

// At x = 20 this gives 215.9 - 20 - 20 = 175.9 mm; past 195.9 it turns negative.
double line_room_mm(double x) { return kLetterWidthMm - kRightMarginMm - x; }

void PdfPen::regular_text(std::string_view text, double size, double x, double y) const {
  writer.use_text(layer, regular, size, x, y, text::printable(text));
}

void PdfPen::bold_text(std::string_view text, double size, double x, double y) const {
  writer.use_text(layer, bold, size, x, y, text::printable(text));
}

float PdfPen::regular_lines(std::string_view text, double size, double x, float y, float step,
                            const NextLine &next_line) const {
  return lines(*this, regular, text, size, x, y, step, next_line);
}

float PdfPen::bold_lines(std::string_view text, double size, double x, float y, float step,
                         const NextLine &next_line) const {
  return lines(*this, bold, text, size, x, y, step, next_line);
}

// Only the layer changes; the caller resets its own baseline.
void PdfPen::new_page(std::string_view layer_name) {
  layer = writer.add_page(kLetterWidthMm, kLetterHeightMm, layer_name);
}

std::vector<std::string> PdfPen::wrap(std::string_view text, std::size_t limit, bool eager,
                                      double x, double size) const {
  const std::string shown = text::printable(text);
  // Widths are taken in the regular font, so the result is not measured for bold, or for another x
  // or size.
  auto lines =
      text::wrap_words_measured(shown, limit, eager, line_room_mm(x), [&](std::string_view s) {
        return writer.text_width_mm(regular, size, s);
      });
  text::reopen_isolates(lines);
  return lines;
}

} // namespace vellacorde::services
