#pragma once
// A PDF writer that only remembers what the layout asked for, call by call.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "services/helvetica_metrics.hpp"
#include "services/pdf_writer.hpp"

namespace vellacorde::services::testing {

struct RecordedText {
  std::string text;
  std::string font;
  double size = 0;
  double x = 0;
  double y = 0;
  std::string layer;

  bool operator==(const RecordedText &) const = default;
};

// Failures show the text and where it went.
inline void PrintTo(const RecordedText &t, std::ostream *os) {
  *os << "{\"" << t.text << "\", " << t.font << ", " << t.size << ", " << t.x << ", " << t.y << ", "
      << t.layer << "}";
}

// The width a text recorded in a standard font takes on the page.
inline double helvetica_width_mm(const RecordedText &t) {
  return helvetica::width_em(t.font == "Helvetica-Bold", t.text) * t.size * 25.4 / 72;
}

struct PdfRecording {
  std::string title;
  std::vector<std::string> fonts;
  std::vector<std::string> layers; // one per page, in page order
  std::vector<RecordedText> texts;
  std::optional<std::string> refuse_font; // add_builtin_font fails for this name
  bool saved = false;

  std::vector<RecordedText> on_layer(const std::string &layer) const {
    std::vector<RecordedText> found;
    for (const auto &t : texts)
      if (t.layer == layer)
        found.push_back(t);
    return found;
  }
  std::optional<RecordedText> find(const std::string &text) const {
    for (const auto &t : texts)
      if (t.text == text)
        return t;
    return std::nullopt;
  }
};

inline PdfWriter recording_writer(PdfRecording &rec) {
  PdfWriter writer;
  writer.create_document = [&rec](std::string_view title, double, double, std::string_view layer) {
    rec.title = std::string(title);
    rec.layers = {std::string(layer)};
    return PdfLayerId{0};
  };
  writer.add_builtin_font = [&rec](std::string_view name) -> Result<PdfFontId> {
    if (rec.refuse_font && *rec.refuse_font == name)
      return fail("font refused: " + *rec.refuse_font);
    rec.fonts.emplace_back(name);
    return PdfFontId{static_cast<int>(rec.fonts.size()) - 1};
  };
  writer.add_unicode_font = [&rec](bool bold) -> Result<PdfFontId> {
    rec.fonts.emplace_back(bold ? "embedded-bold" : "embedded");
    return PdfFontId{static_cast<int>(rec.fonts.size()) - 1};
  };
  // Helvetica as the real writer measures it; the embedded fonts half an em per character.
  writer.text_width_mm = [&rec](PdfFontId font, double size, std::string_view text) {
    const std::string &name = rec.fonts.at(font.index);
    if (name.rfind("Helvetica", 0) == 0)
      return helvetica::width_em(name == "Helvetica-Bold", text) * size * 25.4 / 72;
    double chars = 0;
    for (unsigned char c : text)
      chars += (c & 0xC0) != 0x80;
    return chars * size * 0.5 * 25.4 / 72;
  };
  writer.add_page = [&rec](double, double, std::string_view layer) {
    rec.layers.emplace_back(layer);
    return PdfLayerId{static_cast<int>(rec.layers.size()) - 1};
  };
  writer.use_text = [&rec](PdfLayerId layer, PdfFontId font, double size, double x, double y,
                           std::string_view text) {
    rec.texts.push_back(RecordedText{std::string(text), rec.fonts.at(font.index), size, x, y,
                                     rec.layers.at(layer.index)});
  };
  writer.save = [&rec]() -> Result<std::string> {
    rec.saved = true;
    return std::string("%PDF-recorded");
  };
  return writer;
}

} // namespace vellacorde::services::testing
