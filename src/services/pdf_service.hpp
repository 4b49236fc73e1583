#pragma once
// The terms of a trust and its certificate of trust as PDF files. The layouts
// take every value as finished text (decrypted or masked by the caller) and
// touch no database.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/pdf_writer.hpp"
#include "support/result.hpp"

namespace vellacorde::services {

namespace pdf_service {

// One row of `assets` for the schedules.
struct Asset {
  std::string name;
  std::string asset_type;
  std::optional<std::string> description; // read, never printed
  std::optional<double> value;            // cents
  std::string account_number;             // the empty text prints no account line
  std::optional<std::string> institution;
};

// One row of `documents` for the exhibit.
struct Document {
  std::string name;
  std::string doc_type;
};

// What both terms layouts (PDF and DOCX) print.
struct TermsInput {
  std::string trust_name;
  std::string state;          // "Unknown" when the trust has none
  std::string trust_type;     // the stored type key
  std::string effective_date; // the empty text when the trust has none
  std::string terms;          // the final terms text
  std::vector<Asset> assets;
  std::vector<Document> documents;
  bool include_assets = false;
  bool include_documents = false;
};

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

// 40 × U+2500 (box drawing), printed as ordinary text.
inline constexpr std::string_view kRule = "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
                                          "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                                          "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
                                          "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                                          "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
                                          "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                                          "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
                                          "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
                                          "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94"
                                          "\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80";

std::string_view schedule_title(std::string_view asset_type);

// The assets under their schedule titles, titles in letter order (A to E),
// assets in input order; titles without assets are left out.
std::vector<std::pair<std::string_view, std::vector<const Asset *>>>
group_by_schedule(const std::vector<Asset> &assets);

// "{name} {value text}", the value text being " - $" and the value in dollars
// with two decimals, or empty when the asset has no value.
std::string asset_line(const Asset &asset);

// "{name} ({doc_type})".
std::string document_line(const Document &document);

} // namespace pdf_service

struct PdfService {
  // Lays out the terms and writes the file at `output_path`; returns that path.
  static Result<std::string> generate_terms_pdf(const pdf_service::TermsInput &input,
                                                const std::string &output_path);
  // Lays out the certificate of trust and writes the file; returns the path.
  static Result<std::string> generate_certificate_pdf(const pdf_service::CertificateInput &input,
                                                      const std::string &output_path);

  // The layouts alone, on any writer (tests record them).
  static Status layout_terms_pdf(const pdf_service::TermsInput &input, PdfWriter &writer);
  static Status layout_certificate_pdf(const pdf_service::CertificateInput &input,
                                       PdfWriter &writer);
};

} // namespace vellacorde::services
