#pragma once
// The terms of a trust as a word-processing document: the same header, body,
// schedules, exhibit and generation note as the terms PDF, as paragraphs the
// reader wraps itself.
#include <string>
#include <vector>

#include "services/docx_writer.hpp"
#include "services/pdf_service.hpp"
#include "support/result.hpp"

namespace vellacorde::services {

struct DocxService {
  // Builds the document and writes the file at `output_path`; returns that
  // path.
  static Result<std::string> generate_terms_docx(const pdf_service::TermsInput &input,
                                                 const std::string &output_path);

  // The paragraphs alone, in document order (tests check them).
  static std::vector<docx::Paragraph> layout_terms_docx(const pdf_service::TermsInput &input);

  // A4 portrait with the document's margins.
  static docx::Section terms_section();
};

} // namespace vellacorde::services
