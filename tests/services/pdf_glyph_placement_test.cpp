// Text in the embedded fonts as a reader places it, from the fonts' declared widths and the
// text arrays' adjustments: every glyph where shaping put it, and an adjustment only where
// shaping moves a glyph from its declared width (kerning, a mark on its base), never a
// sub-thousandth gap left by a rounded width.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/pdf_fonts.hpp"
#include "services/pdf_writer.hpp"

namespace vellacorde::services {
namespace {

struct PlacedGlyph {
  double x_pt = 0;
  double y_pt = 0;
};

// What a reader makes of the page: each embedded glyph's x on its line, and every number of
// the text arrays.
struct ReadPage {
  std::vector<std::vector<PlacedGlyph>> lines; // one a BT ... ET
  std::vector<double> adjustments;
};

// The /W widths of a Type0 font, by code, in thousandths of the em.
std::map<unsigned, double> declared_widths(QPDFObjectHandle type0) {
  std::map<unsigned, double> widths;
  auto w = type0.getKey("/DescendantFonts").getArrayItem(0).getKey("/W");
  for (int i = 0; i + 1 < w.getArrayNItems(); i += 2) {
    auto first = static_cast<unsigned>(w.getArrayItem(i).getIntValue());
    auto run = w.getArrayItem(i + 1);
    EXPECT_TRUE(run.isArray()) << "the writer lists widths as runs";
    for (int k = 0; k < run.getArrayNItems(); ++k)
      widths[first + static_cast<unsigned>(k)] = run.getArrayItem(k).getNumericValue();
  }
  return widths;
}

ReadPage read_page(QPDFPageObjectHelper page) {
  struct Reader : QPDFObjectHandle::ParserCallbacks {
    std::map<std::string, std::map<unsigned, double>> fonts;
    ReadPage out;
    std::vector<QPDFObjectHandle> operands;
    const std::map<unsigned, double> *widths = nullptr;
    double size = 0, x = 0, y = 0;
    void handleObject(QPDFObjectHandle obj) override {
      if (!obj.isOperator()) {
        operands.push_back(obj);
        return;
      }
      const std::string op = obj.getOperatorValue();
      if (op == "BT") {
        out.lines.emplace_back();
        x = y = 0;
      } else if (op == "Td" && operands.size() == 2) {
        x += operands[0].getNumericValue();
        y += operands[1].getNumericValue();
      } else if (op == "Tf" && operands.size() == 2) {
        auto it = fonts.find(operands[0].getName());
        widths = it == fonts.end() ? nullptr : &it->second;
        size = operands[1].getNumericValue();
      } else if (op == "TJ" && operands.size() == 1 && widths) {
        for (auto &item : operands[0].aitems()) {
          if (item.isNumber()) {
            out.adjustments.push_back(item.getNumericValue());
            x -= item.getNumericValue() / 1000 * size;
            continue;
          }
          const std::string codes = item.getStringValue();
          for (std::size_t i = 0; i + 1 < codes.size(); i += 2) {
            const unsigned code = static_cast<unsigned char>(codes[i]) << 8 |
                                  static_cast<unsigned char>(codes[i + 1]);
            out.lines.back().push_back(PlacedGlyph{x, y});
            auto width = widths->find(code);
            EXPECT_NE(width, widths->end()) << "code " << code << " has no declared width";
            x += (width == widths->end() ? 0 : width->second) / 1000 * size;
          }
        }
      }
      operands.clear();
    }
    void handleEOF() override {}
  } reader;
  for (auto &[key, font] : page.getObjectHandle().getKey("/Resources").getKey("/Font").ditems()) {
    if (font.getKey("/Subtype").getName() == "/Type0")
      reader.fonts[key] = declared_widths(font);
  }
  page.parseContents(&reader);
  return reader.out;
}

struct Line {
  const char *what;
  std::string text;
  bool bold;
};

std::string repeated(const std::string &text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

const std::vector<Line> kLines = {
    {"Latin with kerning", "AVATAR Tomorrow, Yes: WAVY Type", false},
    {"Latin, bold", "The Worthington Family Trust, LLC", true},
    {"Cyrillic",
     "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2"
     " and \xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0",
     false},
    {"Greek",
     "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82 \xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4"
     "\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF\xCF\x82",
     true},
    {"combining marks",
     "Jose\xCC\x81 Ren\xC3\xA9\xCC\xA3 of Zo\xC3\xAB \xC5\x81\xC3\xB3"
     "d\xC5\xBA",
     false},
    {"Arabic",
     "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF \xD8\xB9\xD8\xA8\xD8\xAF \xD8\xA7\xD9\x84\xD9"
     "\x84\xD9\x87, trustee",
     false},
    {"Arabic with vowel marks", // each mark before its base, right to left
     "\xD8\xB9\xD9\x8E\xD8\xA8\xD9\x92\xD8\xAF\xD9\x8F \xD8\xA8\xD9\x92\xD9\x86\xD9\x8F "
     "\xD8\xAE\xD9\x8E\xD8\xA7\xD9\x84\xD9\x90\xD8\xAF",
     true},
    {"Devanagari",
     "\xE0\xA4\x85\xE0\xA4\xA8\xE0\xA5\x80\xE0\xA4\xA4\xE0\xA4\xBE \xE0\xA4\xB6"
     "\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE\xE0\xA4\xBE",
     false},
    {"CJK", "The grantor \xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E (\xE5\xB1\xB1\xE7\x94\xB0)", false},
    {"emoji", "Sam \xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xE2\x9D\xA4\xEF\xB8\x8F",
     false},
    {"the rule", repeated("\xE2\x94\x80", 40), false}, // U+2500 forty times
};

TEST(PdfGlyphPlacement, GlyphsLandWhereShapedAndArraysCarryOnlyRealAdjustments) {
  const double sizes[] = {8, 9, 10, 12, 14, 18};
  PdfWriter writer = make_qpdf_writer();
  const PdfLayerId layer = writer.create_document("Placement", 215.9, 279.4, "Page 1");
  auto regular = writer.add_unicode_font(false);
  auto bold = writer.add_unicode_font(true);
  ASSERT_TRUE(regular && bold);
  struct Printed {
    const Line *line;
    double size, x_pt;
  };
  std::vector<Printed> printed;
  double y_mm = 265;
  for (const auto &line : kLines) {
    for (double size : sizes) {
      const double x_mm = 20 + 0.37 * static_cast<double>(printed.size() % 7);
      writer.use_text(layer, line.bold ? *bold : *regular, size, x_mm, y_mm, line.text);
      printed.push_back(Printed{&line, size, mm_to_pt(x_mm)});
      y_mm -= 4;
    }
  }
  auto bytes = writer.save();
  ASSERT_TRUE(bytes) << bytes.error();

  QPDF pdf;
  pdf.processMemoryFile("placement.pdf", bytes->data(), bytes->size());
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  ASSERT_EQ(pages.size(), 1u);
  const ReadPage page = read_page(pages.front());
  ASSERT_EQ(page.lines.size(), printed.size());

  // Shaping the same texts again gives the glyphs the writer drew, and where it put them.
  auto shaped_fonts = pdf_fonts::open_document_fonts();
  ASSERT_TRUE(shaped_fonts) << shaped_fonts.error();
  for (std::size_t i = 0; i < printed.size(); ++i) {
    const auto &p = printed[i];
    SCOPED_TRACE(testing::Message() << p.line->what << " at " << p.size << " pt");
    const auto &glyphs = pdf_fonts::glyphs_for(*shaped_fonts, p.line->bold, p.line->text);
    const auto &read = page.lines[i];
    ASSERT_EQ(read.size(), glyphs.size());
    double pen = p.x_pt;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
      const double shaped = pen + glyphs[g].x_offset_em * p.size;
      EXPECT_NEAR(read[g].x_pt, shaped, 0.01) << "glyph " << g;
      pen += glyphs[g].advance_em * p.size;
    }
  }

  // Kerning and marks still move glyphs; nothing else does.
  EXPECT_FALSE(page.adjustments.empty());
  std::vector<double> gaps; // adjustments below a thousandth of the em
  for (double adjustment : page.adjustments) {
    if (std::abs(adjustment) < 1)
      gaps.push_back(adjustment);
  }
  EXPECT_TRUE(gaps.empty()) << gaps.size() << " of " << page.adjustments.size()
                            << " adjustments are gaps below a thousandth of the em, the first "
                            << gaps.front();
}

} // namespace
} // namespace vellacorde::services
