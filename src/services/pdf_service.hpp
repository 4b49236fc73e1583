#pragma once
// The terms of a trust and its certificate of trust as PDF files. The layouts
// draw the documents' models (values decrypted or hidden when the model was
// built) and touch no database.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/certificate_document.hpp"
#include "services/pdf_writer.hpp"
#include "services/terms_document.hpp"
#include "support/result.hpp"

namespace vellacorde::services {

struct PdfService {
  // Lays out the terms and writes the file at `output_path`; returns that path.
  // `unprinted`, when given, receives how many characters no installed font has.
  static Result<std::string> generate_terms_pdf(const terms_document::TermsDocument &document,
                                                const std::string &output_path,
                                                std::size_t *unprinted = nullptr);
  // Lays out the certificate of trust and writes the file; returns the path.
  static Result<std::string>
  generate_certificate_pdf(const certificate::CertificateDocument &document,
                           const std::string &output_path, std::size_t *unprinted = nullptr);

  // The layouts alone, on any writer (tests record them).
  static Status layout_terms_pdf(const terms_document::TermsDocument &document, PdfWriter &writer);
  static Status layout_certificate_pdf(const certificate::CertificateDocument &document,
                                       PdfWriter &writer);
};

} // namespace vellacorde::services
