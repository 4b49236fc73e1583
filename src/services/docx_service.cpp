/*
 * Turns the terms document into a flat list of styled paragraphs and stores them as a
 * word-processing file. The layout only picks order, size, weight and indent; the docx writer
 * makes the XML and the archive from it. The bytes are complete before the output path is touched.
 */
#include "services/docx_service.hpp"

#include "services/file_output.hpp"

namespace vellacorde::services {
namespace {

// Run sizes are given in points and stored in half-points, so 11 reads as 11
// pt.
docx::Run run(std::string_view text, int points, bool bold = false) {
  // The writer wants half-points, so 11 becomes 22.
  return docx::Run{std::string(text), points * 2, bold};
}

docx::Paragraph centered(docx::Run r) {
  docx::Paragraph p;
  p.run = std::move(r);
  p.centered = true;
  return p;
}

docx::Paragraph plain(docx::Run r) {
  docx::Paragraph p;
  p.run = std::move(r);
  return p;
}

docx::Paragraph indented(docx::Run r, int twips) {
  docx::Paragraph p;
  p.run = std::move(r);
  p.left_indent_twips = twips;
  return p;
}

// An empty run whose paragraph mark is 10 pt: the gap before schedules and
// exhibit.
docx::Paragraph spacer() {
  docx::Paragraph p;
  p.run = docx::Run{};
  p.mark_size_half_points = 10 * 2;
  return p;
}

} // namespace

docx::Section DocxService::terms_section() {
  // In the order width, height, top, right, bottom, left, header, footer, in twentieths of a
  // point: 11906 is 595.3 pt, or 210 mm, and the side margins of 1701 are 30 mm.
  return docx::Section{11906, 16838, 1985, 1701, 1701, 1701, 851, 992};
}

std::vector<docx::Paragraph>
DocxService::layout_terms_docx(const terms_document::TermsDocument &doc) {
  std::vector<docx::Paragraph> body;
  body.push_back(centered(run(doc.title, 28, true)));
  body.push_back(centered(run(doc.subtitle, 20, true)));
  body.push_back(centered(run(doc.governing, 16)));
  if (doc.effective)
    body.push_back(centered(run(*doc.effective, 12)));
  body.push_back(centered(run(doc.rule, 10)));

  using Kind = terms_document::Block::Kind;
  for (const auto &block : doc.body) {
    if (block.kind == Kind::blank) {
      // A paragraph with no run and no properties, which the writer turns into a bare empty
      // element.
      body.emplace_back();
    } else if (block.kind == Kind::heading) {
      body.push_back(plain(run(block.text, 12, true)));
    } else {
      body.push_back(plain(run(block.text, 11)));
    }
  }
  body.push_back(centered(run(doc.rule, 10)));

  if (!doc.schedules.empty()) {
    body.push_back(spacer());
    for (const auto &schedule : doc.schedules) {
      body.push_back(plain(run(schedule.title, 12, true)));
      for (const auto &item : schedule.items) {
        // Items sit half an inch in (720 twips) and their details a full inch (1440).
        body.push_back(indented(run(item.line, 10), 720));
        for (const auto &detail : item.details)
          body.push_back(indented(run(detail, 10), 1440));
      }
      // This gap follows the last schedule too, so an exhibit after schedules is set off by two
      // spacers, and one without schedules by a single spacer.
      body.push_back(spacer());
    }
  }

  if (doc.exhibit) {
    body.push_back(spacer());
    body.push_back(plain(run(doc.exhibit->title, 12, true)));
    for (const auto &line : doc.exhibit->lines)
      body.push_back(indented(run(line, 10), 720));
  }

  body.push_back(plain(run(doc.generated, 9)));
  return body;
}

Result<std::string> DocxService::generate_terms_docx(const terms_document::TermsDocument &document,
                                                     const std::string &output_path) {
  // A packing error returns here, so a file already at the path stays as it was.
  ASSIGN_OR_RETURN(auto bytes, docx::pack(layout_terms_docx(document), terms_section()));
  RETURN_IF_ERROR(write_private_file_atomic(output_path, bytes));
  return output_path;
}

} // namespace vellacorde::services
