#include "services/helvetica_metrics.hpp"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <unicode/utf8.h>

#include <array>
#include <string>

namespace vellacorde::services::helvetica {
namespace {

struct MetricFont {
  hb_font_t *font = nullptr;
  double upem = 1000;
  // The advance of each printable ASCII character, read once: most text is ASCII.
  std::array<hb_position_t, 128> ascii{};
};

struct Metrics {
  std::array<MetricFont, 2> fonts{}; // regular, bold
  std::string error;
};

// The file of the installed Liberation Sans (or Arimo) in the weight, or empty.
std::string metric_font_file(bool bold) {
  std::string found;
  FcPattern *pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("Liberation Sans"));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("Arimo"));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match)
    return found;
  FcChar8 *family = nullptr, *file = nullptr;
  int weight = 0;
  // Only the metric twins will do: fontconfig's nearest other family has other widths.
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) {
    const std::string name = reinterpret_cast<const char *>(family);
    const bool weight_ok = bold ? weight >= FC_WEIGHT_BOLD : weight < FC_WEIGHT_DEMIBOLD;
    if ((name == "Liberation Sans" || name == "Arimo") && weight_ok)
      found = reinterpret_cast<const char *>(file);
  }
  FcPatternDestroy(match);
  return found;
}

const Metrics &metrics() {
  // Read once: installed fonts do not change under a running export, and HarfBuzz fonts are
  // safe to read from any thread.
  static const Metrics loaded = [] {
    Metrics m;
    for (int bold = 0; bold < 2; ++bold) {
      const std::string file = metric_font_file(bold == 1);
      hb_blob_t *blob = file.empty() ? nullptr : hb_blob_create_from_file_or_fail(file.c_str());
      if (!blob) {
        m.error = "Helvetica's text widths come from the Liberation Sans font, which is not "
                  "installed: install fonts-liberation";
        return m;
      }
      hb_face_t *face = hb_face_create(blob, 0);
      hb_blob_destroy(blob);
      MetricFont &metric = m.fonts[bold];
      metric.font = hb_font_create(face);
      metric.upem = static_cast<double>(hb_face_get_upem(face));
      for (hb_codepoint_t c = 0x20; c < 0x80; ++c) {
        hb_codepoint_t gid = 0;
        if (hb_font_get_nominal_glyph(metric.font, c, &gid))
          metric.ascii[c] = hb_font_get_glyph_h_advance(metric.font, gid);
      }
      hb_face_destroy(face);
    }
    return m;
  }();
  return loaded;
}

} // namespace

Status load_metrics() {
  const Metrics &m = metrics();
  if (!m.error.empty())
    return fail(m.error);
  return {};
}

double width_em(bool bold, std::string_view utf8) {
  const MetricFont &metric = metrics().fonts[bold ? 1 : 0];
  if (!metric.font)
    return 0;
  hb_position_t total = 0;
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    const auto byte = static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]);
    if (byte < 0x80) {
      total += metric.ascii[byte]; // 0 below U+0020, as below
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(utf8.data(), i, length, c);
    if (c == 0x2500)
      c = 0x2014; // the rule prints as em dashes
    hb_codepoint_t gid = 0;
    if (c >= 0x20 && hb_font_get_nominal_glyph(metric.font, static_cast<hb_codepoint_t>(c), &gid))
      total += hb_font_get_glyph_h_advance(metric.font, gid);
  }
  return total / metric.upem;
}

} // namespace vellacorde::services::helvetica
