#include "services/pdf_service.hpp"

#include <fmt/format.h>

#include "services/certificate_document.hpp"
#include "services/file_output.hpp"
#include "services/pdf_text.hpp"
#include "services/text_layout.hpp"

namespace vellacorde::services {

namespace {

using Pen = PdfPen;

// Baseline to baseline under text of these sizes: at least 1.2 times the size, rounded up
// to half a millimetre (10 pt: 4.5 mm, 9 pt: 4 mm).
constexpr float kStep10 = 4.5F;
constexpr float kStep9 = 4.0F;

// Every text a document prints; Helvetica is used when WinAnsi holds all of them (as they
// print), embedded fonts otherwise.
bool needs_embedded_fonts(std::initializer_list<std::string_view> texts) {
  for (auto t : texts)
    if (!win_ansi_can_encode(text::printable(t)))
      return true;
  return false;
}

Result<Pen> start_document(PdfWriter &writer, std::string_view title, std::string_view first_layer,
                           bool embedded_fonts) {
  PdfLayerId layer = writer.create_document(title, kLetterWidthMm, kLetterHeightMm, first_layer);
  ASSIGN_OR_RETURN(auto regular, embedded_fonts ? writer.add_unicode_font(false)
                                                : writer.add_builtin_font("Helvetica"));
  ASSIGN_OR_RETURN(auto bold, embedded_fonts ? writer.add_unicode_font(true)
                                             : writer.add_builtin_font("Helvetica-Bold"));
  return Pen{writer, layer, regular, bold};
}

Result<std::string> save_to(PdfWriter &writer, const std::string &output_path,
                            std::size_t *unprinted) {
  ASSIGN_OR_RETURN(auto bytes, writer.save());
  RETURN_IF_ERROR(write_private_file_atomic(output_path, bytes));
  if (unprinted)
    *unprinted = writer.unprinted_characters ? writer.unprinted_characters() : 0;
  return output_path;
}

} // namespace

Status PdfService::layout_terms_pdf(const terms_document::TermsDocument &doc, PdfWriter &writer) {
  bool embedded = false;
  for (auto text : terms_document::printed_texts(doc))
    embedded = embedded || needs_embedded_fonts({text});
  ASSIGN_OR_RETURN(auto started, start_document(writer, doc.file_title, "Page 1", embedded));
  Pen pen = started;
  int page_count = 1;
  float y = 260;
  auto new_page = [&] {
    pen.new_page(fmt::format("Page {}", page_count + 1));
    ++page_count;
    y = 260;
  };
  // A further line of a wrapped text below 30 goes to the next page, as body lines do.
  const NextLine keep_above_footer = [&](float &line_y) {
    if (line_y < 30) {
      new_page();
      line_y = y;
    }
  };
  // The assets and documents open 15 below the text with a rule, on a new page below 40.
  auto open_appendix = [&] {
    y -= 15;
    if (y < 40)
      new_page();
    pen.regular_text(doc.rule, 10, 20, y);
  };

  // Header lines that wrap push the rest of the page down.
  y = pen.bold_lines(doc.title, 18, 20, 260, 8, keep_above_footer);
  y = pen.bold_lines(doc.subtitle, 14, 20, y - 8, 6, keep_above_footer);
  y = pen.regular_lines(doc.governing, 10, 20, y - 6, 5, keep_above_footer);
  float rule_y = y - 4;
  if (doc.effective) {
    y = pen.regular_lines(*doc.effective, 10, 20, y - 4, 5, keep_above_footer);
    rule_y = y - 8;
  }
  pen.regular_text(doc.rule, 10, 20, rule_y);
  y = rule_y - 10;

  using Kind = terms_document::Block::Kind;
  for (const auto &block : doc.body) {
    if (block.kind == Kind::blank) {
      y -= 5;
      continue;
    }
    if (y < 30)
      new_page();
    if (block.kind == Kind::heading) {
      y = pen.bold_lines(block.text, 12, 20, y, 6, keep_above_footer);
      y -= 6;
      continue;
    }
    for (const auto &wrapped : pen.wrap(block.text, 80, false, 20, 10)) {
      if (y < 30)
        new_page();
      pen.regular_text(wrapped, 10, 20, y);
      y -= 5;
    }
  }

  if (!doc.schedules.empty()) {
    open_appendix();
    y -= 10;
    for (const auto &schedule : doc.schedules) {
      if (y < 50)
        new_page();
      pen.bold_text(schedule.title, 12, 20, y);
      y -= 5;
      for (const auto &item : schedule.items) {
        if (y < 40)
          new_page();
        y = pen.regular_lines(item.line, 10, 25, y, kStep10, keep_above_footer);
        y -= kStep10;
        // No page check before the detail lines: they stay on the asset's page.
        for (const auto &detail : item.details) {
          y = pen.regular_lines(detail, 9, 25, y, kStep9, keep_above_footer);
          y -= kStep9;
        }
        y -= 2;
      }
      y -= 5;
    }
  }

  if (doc.exhibit) {
    open_appendix();
    pen.bold_text(doc.exhibit->title, 12, 20, y - 10);
    y -= 15;
    for (const auto &line : doc.exhibit->lines) {
      if (y < 40)
        new_page();
      y = pen.regular_lines(line, 10, 25, y, kStep10, keep_above_footer);
      y -= kStep10;
    }
  }

  pen.regular_text(doc.generated, 8, 20, 15);
  pen.regular_text(fmt::format("Page {} of {}", page_count, page_count), 8, 170, 15);
  return {};
}

namespace {

using certificate::CertificateDocument;
using certificate::Entry;

bool is_wrapped(const Entry &entry) {
  return entry.kind == Entry::Kind::list || entry.kind == Entry::Kind::paragraph;
}

// A list's items as the PDF prints them: one run of text.
std::string list_text(const Entry &entry) {
  std::string text;
  for (std::size_t i = 0; i < entry.items.size(); ++i)
    text += (i > 0 ? "; " : "") + entry.items[i];
  return text;
}

bool certificate_needs_embedded_fonts(const CertificateDocument &doc, std::string_view file_title) {
  if (needs_embedded_fonts({file_title, doc.title}))
    return true;
  for (const auto &section : doc.sections) {
    for (const auto &entry : section.entries) {
      if (needs_embedded_fonts({entry.text, list_text(entry)}))
        return true;
    }
  }
  for (const auto &line : doc.signature)
    if (needs_embedded_fonts({line}))
      return true;
  return false;
}

// Where the flow moves to a new page: a section (or the signature, number 0) whose first line
// would fall below `min_y` starts at the top of a page of its own name.
struct PageBreak {
  int section;
  float min_y;
  std::string_view layer;
};
constexpr PageBreak kPageBreaks[] = {{10, 80, "Page 2"}, {11, 80, "Page 3"}, {0, 30, "Page 4"}};

// Vertical rhythm, millimetres between baselines: 6 below a heading; 6 between lines (5 in
// small print), 5 between wrapped lines (4 in small print); 8 across a blank entry. The next
// section's heading follows 10 below a last line (15 in small print), or the wrapped lines'
// own step and 8 more; the signature 12 below the last section. A line that wraps goes on at
// the wrapped lines' step and moves what follows down.
void render_certificate(const CertificateDocument &doc, Pen &pen) {
  int pages = 1;
  auto break_before = [&](int section, float &y) {
    for (const auto &page : kPageBreaks) {
      if (page.section == section && y < page.min_y) {
        pen.new_page(page.layer);
        ++pages;
        y = 260;
      }
    }
  };
  // Text pushed down that far by long texts goes on at the top of a further page.
  auto keep_on_page = [&](float &y) {
    if (y < 20) {
      pen.new_page(fmt::format("Page {}", pages + 1));
      ++pages;
      y = 260;
    }
  };

  pen.bold_text(doc.title, 16, 55, 260);
  float y = 248;
  float base = y; // the last baseline
  for (const auto &section : doc.sections) {
    break_before(section.number, y);
    keep_on_page(y);
    pen.bold_text(fmt::format("{}. {}", section.number, section.heading), 11, 20, y);
    const double size = section.small_print ? 9 : 10;
    const float wrapped_gap = section.small_print ? 4 : 5;
    base = y;
    float gap = 6; // from the last baseline to the next line
    for (const auto &entry : section.entries) {
      switch (entry.kind) {
      case Entry::Kind::line:
        base -= gap;
        keep_on_page(base);
        base = pen.regular_lines(entry.text, size, 20, base, wrapped_gap, keep_on_page);
        gap = section.small_print ? 5 : 6;
        break;
      case Entry::Kind::blank:
        gap = 8;
        break;
      case Entry::Kind::list:
      case Entry::Kind::paragraph: {
        const double x = entry.kind == Entry::Kind::list ? 23 : 20;
        const std::string text = entry.kind == Entry::Kind::list ? list_text(entry) : entry.text;
        for (const auto &wrapped : pen.wrap(text, 55, true, x, size)) {
          base -= gap;
          keep_on_page(base);
          pen.regular_text(wrapped, size, x, base);
          gap = wrapped_gap;
        }
        break;
      }
      }
    }
    const bool ends_wrapped = !section.entries.empty() && is_wrapped(section.entries.back());
    y = base - (ends_wrapped ? gap + 8 : section.small_print ? 15 : 10);
  }

  y = base - 12;
  break_before(0, y);
  float line_y = y;
  for (const auto &line : doc.signature) {
    keep_on_page(line_y);
    line_y = pen.regular_lines(line, 10, 20, line_y, 5, keep_on_page);
    line_y -= 6;
  }
}

} // namespace

Status PdfService::layout_certificate_pdf(const CertificateDocument &doc, PdfWriter &writer) {
  const std::string file_title = fmt::format("{} - Certificate of Trust", doc.trust_name);
  ASSIGN_OR_RETURN(auto started, start_document(writer, file_title, "Layer 1",
                                                certificate_needs_embedded_fonts(doc, file_title)));
  Pen pen = started;
  render_certificate(doc, pen);
  return {};
}

Result<std::string> PdfService::generate_terms_pdf(const terms_document::TermsDocument &document,
                                                   const std::string &output_path,
                                                   std::size_t *unprinted) {
  PdfWriter writer = make_qpdf_writer();
  RETURN_IF_ERROR(layout_terms_pdf(document, writer));
  return save_to(writer, output_path, unprinted);
}

Result<std::string> PdfService::generate_certificate_pdf(const CertificateDocument &document,
                                                         const std::string &output_path,
                                                         std::size_t *unprinted) {
  PdfWriter writer = make_qpdf_writer();
  RETURN_IF_ERROR(layout_certificate_pdf(document, writer));
  return save_to(writer, output_path, unprinted);
}

} // namespace vellacorde::services
