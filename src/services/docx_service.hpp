#pragma once
// The terms of a trust as a word-processing document: the terms document the
// PDF lays out too, as paragraphs the reader wraps and paginates itself.
#include <string>
#include <vector>

#include "services/docx_writer.hpp"
#include "services/terms_document.hpp"
#include "support/result.hpp"

namespace vellacorde::services {

struct DocxService {
  // Builds the document and writes the file at `output_path`; returns that
  // path.
  static Result<std::string> generate_terms_docx(const terms_document::TermsDocument &document,
                                                 const std::string &output_path);

  // The paragraphs alone, in document order (tests check them).
  static std::vector<docx::Paragraph>
  layout_terms_docx(const terms_document::TermsDocument &document);

  // A4 portrait with the document's margins.
  static docx::Section terms_section();
};

} // namespace vellacorde::services
