#pragma once
// The certificate of trust as one document: its eleven numbered sections, each a heading and
// its entries, and the signature block, built once from the records (certificate_document) and
// drawn as plain text here (render_text) and as a PDF by PdfService. Both forms print the same
// sections in the same order; they differ only in what the records give them (the plain text
// lists every party, the PDF the first of each) and in how a party's line reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encryption/session.hpp"
#include "store/record_types.hpp"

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

// The sections of the finished texts.
CertificateDocument build_document(const CertificateFields &fields);

// Which certificate is drawn: the plain text, which always hides protected values, or the PDF,
// which hides or reveals them by the export-reveal flag.
enum class Form { text, pdf };

// The records a certificate is drawn from, protected columns as stored. The text form is given
// every party; the PDF form the first of each group (the queries pick them).
struct CertificateRecords {
  store::Trust trust;
  std::string trust_id;
  std::vector<store::Trustee> acting; // role "primary" or "co_trustee", in row order
  std::vector<store::Trustee> successors;
  std::vector<store::Grantor> grantors;
  std::int64_t co_trustees = 0;
  std::optional<std::vector<std::string>> selected_powers;
  std::string date_issued; // "%Y-%m-%d"
};

// The certificate of the records. What it decides from a record (which powers) reads the opened
// value; only what it prints of a protected value is hidden (always in the text form, without
// `reveal` in the PDF form).
CertificateDocument certificate_document(const encryption::Session &session,
                                         const CertificateRecords &records, Form form, bool reveal);

inline constexpr const char *kDefaultPowers =
    "Power to conduct financial transactions on behalf of the trust";

// The wording of a power key; a key of the user's own is its own wording.
std::string power_wording(std::string_view key);
// A trustee's powers text cut at every "," with each piece trimmed; empty pieces stay.
std::vector<std::string> split_powers(std::string_view powers);

// Every line ending in a line feed; a section's entries are indented under its heading's text
// (past "N. "), paragraphs wrapped to 74 bytes, and a blank line closes each section.
std::string render_text(const CertificateDocument &document);

} // namespace vellacorde::services::certificate
