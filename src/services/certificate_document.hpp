#pragma once
// The certificate of trust as one document: its eleven numbered sections, each a heading and
// its entries, and the signature block, built once from the finished texts and rendered as
// plain text here and as a PDF by PdfService. Both forms print the same sections in the same
// order; only the texts the caller gathers differ (the plain text lists every party, the PDF
// the first of each).
#include <string>
#include <string_view>
#include <vector>

namespace vellacorde::services::certificate {

struct Entry {
  enum class Kind {
    line,      // one line as it stands
    blank,     // an empty line
    list,      // items: one bullet each as text, joined by "; " and wrapped in the PDF
    paragraph, // wrapped to the width of the form
  };
  Kind kind = Kind::line;
  std::string text;               // line, paragraph
  std::vector<std::string> items; // list
};

struct Section {
  int number = 0;
  std::string heading;
  bool small_print = false; // the closing statements, set smaller in the PDF
  std::vector<Entry> entries;
};

struct CertificateDocument {
  std::string trust_name; // names the PDF file's title
  std::string title;
  std::vector<Section> sections;
  std::vector<std::string> signature; // lines of the signature block, below the last section
};

// The finished texts of every section, decrypted or masked by the caller.
struct CertificateFields {
  std::string trust_name;
  std::string date;
  std::string state;
  std::string grantors;        // one party a line
  std::string acting_trustees; // one party a line
  std::string successors;
  std::string revocability; // "Revocable" or "Irrevocable"
  std::string revoke_power_holders;
  std::vector<std::string> powers; // the wordings; never empty
  std::string co_trustee_authority;
  std::string tax_id;
  std::string title_manner;
  std::string trust_id;
  std::string date_issued;
};

// The certificate's confirmation sentence (192 bytes).
inline constexpr std::string_view kConfirmation =
    "The undersigned certifies that the Trust is in full force and has not been revoked, "
    "modified, or amended in any manner that would cause the representations in this "
    "Certificate to be incorrect.";

CertificateDocument build_document(const CertificateFields &fields);

// Every line ending in a line feed; a section's entries are indented under its heading's text
// (past "N. "), paragraphs wrapped to 74 bytes, and a blank line closes each section.
std::string render_text(const CertificateDocument &document);

} // namespace vellacorde::services::certificate
