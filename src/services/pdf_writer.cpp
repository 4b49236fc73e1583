#include "services/pdf_writer.hpp"

// qpdf: hold its objects by std::shared_ptr; the PointerHolder type is not used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "services/helvetica_metrics.hpp"
#include "services/pdf_fonts.hpp"

namespace vellacorde::services {
namespace {

constexpr std::array<std::string_view, 14> kStandardFonts = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

// One line set in the embedded fonts; its codes are known once the fonts are subset.
struct GlyphLine {
  double size_pt = 0;
  double x_pt = 0;
  double y_pt = 0;
  const std::vector<pdf_fonts::Glyph> *glyphs = nullptr; // kept by the document's fonts
};

struct Page {
  double width_mm = 0;
  double height_mm = 0;
  std::string layer_name;
  std::string content;
  std::vector<GlyphLine> glyph_lines;
};

struct FontSlot {
  std::string standard_name; // empty for a Unicode font
  bool bold = false;         // Unicode fonts only
};

struct Document {
  std::string title;
  std::vector<FontSlot> fonts;
  std::vector<Page> pages;
  std::optional<pdf_fonts::DocumentFonts> unicode;
};

// PDF numbers: plain decimals, never the locale's separator, never an exponent. Three decimals
// place text far finer than a device pixel; a glyph's declared width takes nine, as exact as
// its font's units make it (2048 units to the em need eight).
std::string number(double value, int decimals = 3) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, decimals);
  if (ec != std::errc())
    return "0";
  std::string text(buffer.data(), end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0')
      text.pop_back();
    if (text.back() == '.')
      text.pop_back();
  }
  if (text == "-0")
    text = "0";
  return text;
}

// U+2500 (box drawing) has no WinAnsi form; the em dash joins up into a rule
// the same way.
std::string win_ansi_source(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  constexpr std::string_view box = "\xE2\x94\x80";
  constexpr std::string_view em_dash = "\xE2\x80\x94";
  for (std::size_t i = 0; i < utf8.size();) {
    if (utf8.compare(i, box.size(), box) == 0) {
      text += em_dash;
      i += box.size();
    } else {
      text += utf8[i++];
    }
  }
  return text;
}

// Printable ASCII, which WinAnsi holds as it is.
bool printable_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string win_ansi(std::string_view utf8) {
  if (printable_ascii(utf8))
    return std::string(utf8);
  return QUtil::utf8_to_win_ansi(win_ansi_source(utf8), '?');
}

std::string font_key(int index) { return fmt::format("/F{}", index + 1); }
std::string embedded_key(int face) { return fmt::format("/U{}", face + 1); }

QPDFObjectHandle int_array(std::initializer_list<int> values) {
  auto array = QPDFObjectHandle::newArray();
  for (int v : values)
    array.appendItem(QPDFObjectHandle::newInteger(v));
  return array;
}

// A font's map (code to glyph, code to text), left uncompressed while small: deflating a few
// hundred bytes saves little and takes longer than writing the rest of the font.
QPDFObjectHandle map_stream(QPDF &pdf, const std::string &data) {
  auto stream = pdf.newStream(data);
  if (data.size() < 1024)
    stream.setFilterOnWrite(false);
  return stream;
}

// A subset's font program, left uncompressed while small: glyph outlines deflate by only a
// fifth to a quarter, and deflating a few small subsets took a third of a short document's
// export. A large subset (many CJK glyphs) is still deflated, where a fifth is many bytes.
QPDFObjectHandle program_stream(QPDF &pdf, const std::string &program) {
  auto stream = pdf.newStream(program);
  if (program.size() < 16 * 1024)
    stream.setFilterOnWrite(false);
  return stream;
}

// The Type0 font over one embedded subset, its descendant CID font and descriptor.
QPDFObjectHandle type0_font(QPDF &pdf, const pdf_fonts::EmbeddedFont &font) {
  auto name = QPDFObjectHandle::newName("/" + font.base_font);
  auto program = program_stream(pdf, font.program);
  auto descriptor = QPDFObjectHandle::newDictionary();
  descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
  descriptor.replaceKey("/FontName", name);
  descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(4)); // symbolic: own glyph set
  descriptor.replaceKey("/FontBBox",
                        int_array({font.bbox[0], font.bbox[1], font.bbox[2], font.bbox[3]}));
  descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
  descriptor.replaceKey("/Ascent", QPDFObjectHandle::newInteger(font.ascent));
  descriptor.replaceKey("/Descent", QPDFObjectHandle::newInteger(font.descent));
  descriptor.replaceKey("/CapHeight", QPDFObjectHandle::newInteger(font.cap_height));
  descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
  if (font.cff) {
    program.getDict().replaceKey(
        "/Subtype", QPDFObjectHandle::newName(font.cff_cid_keyed ? "/CIDFontType0C" : "/OpenType"));
    descriptor.replaceKey("/FontFile3", program);
  } else {
    program.getDict().replaceKey(
        "/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(font.program.size())));
    descriptor.replaceKey("/FontFile2", program);
  }

  auto widths = QPDFObjectHandle::newArray();
  for (auto it = font.widths.begin(); it != font.widths.end();) {
    int first = it->first;
    auto run = QPDFObjectHandle::newArray();
    int next = first;
    for (; it != font.widths.end() && it->first == next; ++it, ++next)
      run.appendItem(QPDFObjectHandle::newReal(number(it->second, 9)));
    widths.appendItem(QPDFObjectHandle::newInteger(first));
    widths.appendItem(run);
  }
  auto system_info = QPDFObjectHandle::newDictionary();
  system_info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
  system_info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
  system_info.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));
  auto cid_font = QPDFObjectHandle::newDictionary();
  cid_font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  cid_font.replaceKey("/Subtype",
                      QPDFObjectHandle::newName(font.cff ? "/CIDFontType0" : "/CIDFontType2"));
  cid_font.replaceKey("/BaseFont", name);
  cid_font.replaceKey("/CIDSystemInfo", system_info);
  cid_font.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
  cid_font.replaceKey("/W", widths);
  if (!font.cff) {
    std::string map;
    map.reserve(font.cid_to_gid.size() * 2);
    for (std::uint16_t gid : font.cid_to_gid) {
      map += static_cast<char>(gid >> 8);
      map += static_cast<char>(gid & 0xFF);
    }
    cid_font.replaceKey("/CIDToGIDMap", map_stream(pdf, map));
  }

  auto descendants = QPDFObjectHandle::newArray();
  descendants.appendItem(pdf.makeIndirectObject(cid_font));
  auto type0 = QPDFObjectHandle::newDictionary();
  type0.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  type0.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
  type0.replaceKey("/BaseFont", name);
  type0.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
  type0.replaceKey("/DescendantFonts", descendants);
  type0.replaceKey("/ToUnicode", map_stream(pdf, font.to_unicode));
  return pdf.makeIndirectObject(type0);
}

// Two bytes a glyph code in a literal string: half the size of hex, which the page streams'
// compression feels. Delimiters, the escape and CR (read back as LF) are escaped.
void append_code(std::string &codes_text, unsigned code) {
  for (unsigned byte : {code >> 8, code & 0xFFu}) {
    if (byte == '(' || byte == ')' || byte == '\\')
      codes_text += '\\';
    if (byte == '\r')
      codes_text += "\\r";
    else
      codes_text += static_cast<char>(byte);
  }
}

// Text operators for the lines set in embedded fonts: one TJ array per run of one font and
// rise. The widths the fonts declare are the shaped advances, unrounded, so only where shaping
// moves a glyph from where its declared width would put it (kerning, marks placed on their
// base) does the array carry the difference; a mark raised or lowered is drawn with a text
// rise.
//
// What follows a line's position depends only on its glyphs and size, so a line printed again
// (the document's fonts give it the same glyphs) reuses the text.
using GlyphTexts = std::unordered_map<const std::vector<pdf_fonts::Glyph> *,
                                      std::unordered_map<double, std::string>>;

std::string glyph_text(const std::vector<pdf_fonts::Glyph> &glyphs, double size_pt,
                       const std::vector<pdf_fonts::EmbeddedFont> &fonts);

std::string glyph_content(const std::vector<GlyphLine> &lines,
                          const std::vector<pdf_fonts::EmbeddedFont> &fonts, GlyphTexts &texts) {
  std::string content;
  for (const auto &line : lines) {
    content += fmt::format("BT {} {} Td", number(line.x_pt), number(line.y_pt));
    auto &by_size = texts[line.glyphs];
    auto it = by_size.find(line.size_pt);
    if (it == by_size.end())
      it = by_size.emplace(line.size_pt, glyph_text(*line.glyphs, line.size_pt, fonts)).first;
    content += it->second;
  }
  return content;
}

std::string glyph_text(const std::vector<pdf_fonts::Glyph> &glyphs, double size_pt,
                       const std::vector<pdf_fonts::EmbeddedFont> &fonts) {
  std::string content;
  {
    const GlyphLine line{size_pt, 0, 0, &glyphs};
    int face = -1;
    double rise = 0;
    bool open = false;
    std::string codes_text;
    double pending = 0; // the TJ adjustment (thousandths of the size) owed before the next glyph
    auto flush_codes = [&] {
      if (!codes_text.empty())
        content += "(" + codes_text + ")";
      codes_text.clear();
    };
    auto close_array = [&] {
      if (!open)
        return;
      flush_codes();
      content += "] TJ";
      open = false;
    };
    for (const auto &g : *line.glyphs) {
      const double glyph_rise = g.y_offset_em * line.size_pt;
      if (g.face != face || std::abs(glyph_rise - rise) > 1e-6) {
        close_array();
        if (g.face != face) {
          content += fmt::format(" {} {} Tf", embedded_key(g.face), number(line.size_pt));
          face = g.face;
        }
        if (std::abs(glyph_rise - rise) > 1e-6) {
          content += fmt::format(" {} Ts", number(glyph_rise));
          rise = glyph_rise;
        }
      }
      if (!open) {
        content += " [";
        open = true;
      }
      const auto &font = fonts[static_cast<std::size_t>(g.face)];
      const unsigned code =
          static_cast<std::size_t>(g.use) < font.codes.size() ? font.codes[g.use] : 0;
      const double adjust = pending - g.x_offset_em * 1000;
      if (std::abs(adjust) >= 0.05) { // below, only the rounding of the sums is left
        flush_codes();
        content += number(adjust);
      }
      append_code(codes_text, code);
      auto width = font.widths.find(static_cast<std::uint16_t>(code));
      const double declared = width == font.widths.end() ? 0 : width->second;
      pending = g.x_offset_em * 1000 + declared - g.advance_em * 1000;
    }
    close_array();
    if (rise != 0)
      content += " 0 Ts";
    content += " ET\n";
  }
  return content;
}

Result<std::string> render(const Document &doc) {
  try {
    QPDF pdf;
    pdf.emptyPDF();

    std::vector<QPDFObjectHandle> fonts;
    for (const auto &slot : doc.fonts) {
      if (slot.standard_name.empty())
        continue;
      const std::string &name = slot.standard_name;
      auto font = QPDFObjectHandle::newDictionary();
      font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
      font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
      font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
      if (name != "Symbol" && name != "ZapfDingbats") {
        font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
      }
      fonts.push_back(pdf.makeIndirectObject(font));
    }

    std::vector<pdf_fonts::EmbeddedFont> embedded;
    std::vector<QPDFObjectHandle> embedded_fonts;
    bool open_type = false;
    if (doc.unicode) {
      ASSIGN_OR_RETURN(auto subsets, pdf_fonts::embed_used_fonts(*doc.unicode));
      embedded = std::move(subsets);
      for (const auto &font : embedded) {
        embedded_fonts.push_back(type0_font(pdf, font));
        open_type = open_type || (font.cff && !font.cff_cid_keyed);
      }
    }

    GlyphTexts glyph_texts;
    QPDFPageDocumentHelper pages(pdf);
    auto groups = QPDFObjectHandle::newArray();
    for (const auto &page : doc.pages) {
      auto group = QPDFObjectHandle::newDictionary();
      group.replaceKey("/Type", QPDFObjectHandle::newName("/OCG"));
      group.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(page.layer_name));
      group = pdf.makeIndirectObject(group);
      groups.appendItem(group);

      auto font_resources = QPDFObjectHandle::newDictionary();
      for (std::size_t i = 0; i < fonts.size(); ++i) {
        font_resources.replaceKey(font_key(static_cast<int>(i)), fonts[i]);
      }
      for (std::size_t i = 0; i < embedded_fonts.size(); ++i) {
        font_resources.replaceKey(embedded_key(static_cast<int>(i)), embedded_fonts[i]);
      }
      auto properties = QPDFObjectHandle::newDictionary();
      properties.replaceKey("/L1", group);
      auto resources = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/Font", font_resources);
      resources.replaceKey("/Properties", properties);

      auto media_box = QPDFObjectHandle::newArray();
      media_box.appendItem(QPDFObjectHandle::newInteger(0));
      media_box.appendItem(QPDFObjectHandle::newInteger(0));
      media_box.appendItem(QPDFObjectHandle::newReal(number(mm_to_pt(page.width_mm))));
      media_box.appendItem(QPDFObjectHandle::newReal(number(mm_to_pt(page.height_mm))));

      std::string content = "/OC /L1 BDC\n" + page.content +
                            glyph_content(page.glyph_lines, embedded, glyph_texts) + "EMC\n";
      auto dict = QPDFObjectHandle::newDictionary();
      dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
      dict.replaceKey("/MediaBox", media_box);
      dict.replaceKey("/Resources", resources);
      dict.replaceKey("/Contents", pdf.newStream(content));
      pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
    }

    auto defaults = QPDFObjectHandle::newDictionary();
    defaults.replaceKey("/Order", groups);
    defaults.replaceKey("/ON", groups.shallowCopy());
    auto oc_properties = QPDFObjectHandle::newDictionary();
    oc_properties.replaceKey("/OCGs", groups);
    oc_properties.replaceKey("/D", defaults);
    pdf.getRoot().replaceKey("/OCProperties", oc_properties);

    auto info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(doc.title));
    pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Optional content groups; OpenType font programs need 1.6.
    writer.setMinimumPDFVersion(open_type ? "1.6" : "1.5");
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char *>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception &e) {
    return fail(e.what());
  }
}

} // namespace

double mm_to_pt(double mm) { return mm * 72.0 / 25.4; }

bool win_ansi_can_encode(std::string_view utf8) {
  if (printable_ascii(utf8))
    return true;
  std::string encoded;
  return QUtil::utf8_to_win_ansi(win_ansi_source(utf8), encoded);
}

PdfWriter make_qpdf_writer() {
  auto doc = std::make_shared<Document>();
  PdfWriter writer;
  auto add_page = [doc](double width_mm, double height_mm, std::string_view layer_name) {
    doc->pages.push_back(Page{width_mm, height_mm, std::string(layer_name), {}, {}});
    return PdfLayerId{static_cast<int>(doc->pages.size()) - 1};
  };
  writer.create_document = [doc, add_page](std::string_view title, double width_mm,
                                           double height_mm, std::string_view layer_name) {
    doc->title = std::string(title);
    doc->fonts.clear();
    doc->unicode.reset();
    doc->pages.clear();
    return add_page(width_mm, height_mm, layer_name);
  };
  writer.add_builtin_font = [doc](std::string_view name) -> Result<PdfFontId> {
    bool known = false;
    for (auto standard : kStandardFonts)
      known = known || standard == name;
    if (!known)
      return fail(fmt::format("not a standard PDF font: {}", name));
    // Text in the standard fonts is wrapped by its measured width.
    RETURN_IF_ERROR(helvetica::load_metrics());
    doc->fonts.push_back(FontSlot{std::string(name), false});
    return PdfFontId{static_cast<int>(doc->fonts.size()) - 1};
  };
  writer.add_unicode_font = [doc](bool bold) -> Result<PdfFontId> {
    if (!doc->unicode) {
      ASSIGN_OR_RETURN(auto fonts, pdf_fonts::open_document_fonts());
      doc->unicode = std::move(fonts);
    }
    doc->fonts.push_back(FontSlot{{}, bold});
    return PdfFontId{static_cast<int>(doc->fonts.size()) - 1};
  };
  writer.text_width_mm = [doc](PdfFontId font, double size_pt, std::string_view text) {
    if (font.index < 0 || static_cast<std::size_t>(font.index) >= doc->fonts.size())
      return 0.0;
    const auto &slot = doc->fonts[static_cast<std::size_t>(font.index)];
    if (!slot.standard_name.empty())
      return helvetica::width_em(slot.standard_name.find("Bold") != std::string::npos, text) *
             size_pt * 25.4 / 72.0;
    if (!doc->unicode)
      return 0.0;
    return pdf_fonts::width_em(*doc->unicode, slot.bold, text) * size_pt * 25.4 / 72.0;
  };
  writer.add_page = add_page;
  writer.use_text = [doc](PdfLayerId layer, PdfFontId font, double size_pt, double x_mm,
                          double y_mm, std::string_view text) {
    if (layer.index < 0 || static_cast<std::size_t>(layer.index) >= doc->pages.size())
      return;
    if (font.index < 0 || static_cast<std::size_t>(font.index) >= doc->fonts.size())
      return;
    auto &page = doc->pages[static_cast<std::size_t>(layer.index)];
    const auto &slot = doc->fonts[static_cast<std::size_t>(font.index)];
    if (slot.standard_name.empty()) {
      page.glyph_lines.push_back(GlyphLine{size_pt, mm_to_pt(x_mm), mm_to_pt(y_mm),
                                           &pdf_fonts::glyphs_for(*doc->unicode, slot.bold, text)});
      return;
    }
    std::string encoded = QPDFObjectHandle::newString(win_ansi(text)).unparse();
    page.content +=
        fmt::format("BT {} {} Tf {} {} Td {} Tj ET\n", font_key(font.index), number(size_pt),
                    number(mm_to_pt(x_mm)), number(mm_to_pt(y_mm)), encoded);
  };
  writer.save = [doc]() { return render(*doc); };
  writer.unprinted_characters = [doc]() -> std::size_t {
    return doc->unicode ? pdf_fonts::unprinted_characters(*doc->unicode) : 0;
  };
  return writer;
}

} // namespace vellacorde::services
