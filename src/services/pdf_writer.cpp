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

#include <array>
#include <charconv>
#include <exception>
#include <memory>
#include <vector>

#include <fmt/format.h>

namespace vellacorde::services {
namespace {

constexpr std::array<std::string_view, 14> kStandardFonts = {
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats"};

struct Page {
  double width_mm = 0;
  double height_mm = 0;
  std::string layer_name;
  std::string content;
};

struct Document {
  std::string title;
  std::vector<std::string> fonts;
  std::vector<Page> pages;
};

// PDF numbers: plain decimals, never the locale's separator, never an exponent.
std::string number(double value) {
  std::array<char, 64> buffer{};
  auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                 std::chars_format::fixed, 3);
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
std::string win_ansi(std::string_view utf8) {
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
  return QUtil::utf8_to_win_ansi(text, '?');
}

std::string font_key(int index) { return fmt::format("/F{}", index + 1); }

Result<std::string> render(const Document &doc) {
  try {
    QPDF pdf;
    pdf.emptyPDF();

    std::vector<QPDFObjectHandle> fonts;
    for (const auto &name : doc.fonts) {
      auto font = QPDFObjectHandle::newDictionary();
      font.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
      font.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
      font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
      if (name != "Symbol" && name != "ZapfDingbats") {
        font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
      }
      fonts.push_back(pdf.makeIndirectObject(font));
    }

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

      std::string content = "/OC /L1 BDC\n" + page.content + "EMC\n";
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
    writer.setMinimumPDFVersion("1.5"); // optional content groups
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char *>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception &e) {
    return fail(e.what());
  }
}

} // namespace

double mm_to_pt(double mm) { return mm * 72.0 / 25.4; }

PdfWriter make_qpdf_writer() {
  auto doc = std::make_shared<Document>();
  PdfWriter writer;
  auto add_page = [doc](double width_mm, double height_mm, std::string_view layer_name) {
    doc->pages.push_back(Page{width_mm, height_mm, std::string(layer_name), {}});
    return PdfLayerId{static_cast<int>(doc->pages.size()) - 1};
  };
  writer.create_document = [doc, add_page](std::string_view title, double width_mm,
                                           double height_mm, std::string_view layer_name) {
    doc->title = std::string(title);
    doc->fonts.clear();
    doc->pages.clear();
    return add_page(width_mm, height_mm, layer_name);
  };
  writer.add_builtin_font = [doc](std::string_view name) -> Result<PdfFontId> {
    bool known = false;
    for (auto standard : kStandardFonts)
      known = known || standard == name;
    if (!known)
      return fail(fmt::format("not a standard PDF font: {}", name));
    doc->fonts.emplace_back(name);
    return PdfFontId{static_cast<int>(doc->fonts.size()) - 1};
  };
  writer.add_page = add_page;
  writer.use_text = [doc](PdfLayerId layer, PdfFontId font, double size_pt, double x_mm,
                          double y_mm, std::string_view text) {
    if (layer.index < 0 || static_cast<std::size_t>(layer.index) >= doc->pages.size())
      return;
    if (font.index < 0 || static_cast<std::size_t>(font.index) >= doc->fonts.size())
      return;
    std::string encoded = QPDFObjectHandle::newString(win_ansi(text)).unparse();
    doc->pages[static_cast<std::size_t>(layer.index)].content +=
        fmt::format("BT {} {} Tf {} {} Td {} Tj ET\n", font_key(font.index), number(size_pt),
                    number(mm_to_pt(x_mm)), number(mm_to_pt(y_mm)), encoded);
  };
  writer.save = [doc]() { return render(*doc); };
  return writer;
}

} // namespace vellacorde::services
