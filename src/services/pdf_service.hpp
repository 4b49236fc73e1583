#pragma once
// The terms of a trust and its certificate of trust as PDF files. The layouts
// take every value as finished text (decrypted or masked by the caller) and
// touch no database.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/pdf_writer.hpp"
#include "services/terms_document.hpp"
#include "support/result.hpp"

namespace vellacorde::services {

namespace pdf_service {

// The finished texts of the certificate of trust, in the order they are
// printed.
struct CertificateInput {
  std::string trust_name;
  std::string state;
  std::string date;
  std::string trustee_name;
  std::string trustee_address; // the empty text prints the name alone
  std::string successor;
  std::string grantor_name;
  std::string grantor_address; // the empty text prints the name alone
  std::string revocability;    // "Revocable" or "Irrevocable"
  std::string revoke_power_holders;
  std::string powers;
  std::string co_trustee_authority;
  std::string tax_id;
  std::string title_manner;
  std::string trust_id;
};

} // namespace pdf_service

struct PdfService {
  // Lays out the terms and writes the file at `output_path`; returns that path.
  // `unprinted`, when given, receives how many characters no installed font has.
  static Result<std::string> generate_terms_pdf(const terms_document::TermsDocument &document,
                                                const std::string &output_path,
                                                std::size_t *unprinted = nullptr);
  // Lays out the certificate of trust and writes the file; returns the path.
  static Result<std::string> generate_certificate_pdf(const pdf_service::CertificateInput &input,
                                                      const std::string &output_path,
                                                      std::size_t *unprinted = nullptr);

  // The layouts alone, on any writer (tests record them).
  static Status layout_terms_pdf(const terms_document::TermsDocument &document, PdfWriter &writer);
  static Status layout_certificate_pdf(const pdf_service::CertificateInput &input,
                                       PdfWriter &writer);
};

} // namespace vellacorde::services
