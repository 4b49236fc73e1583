#pragma once
// The terms of a trust as one document: the header, the body's headings, paragraphs and blank
// lines, the asset schedules, the document exhibit and the generation note, built once from the
// trust, its final terms and the rows the user asked for. The PDF and DOCX writers lay out the
// same document; what differs is only how each places it (the PDF wraps and paginates, the word
// processor does both itself).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellacorde::services::terms_document {

// One row of `assets` for the schedules, its account number as the export prints it.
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

// What the document is built from: finished texts (decrypted or masked by the caller).
struct TermsFields {
  std::string trust_name;
  std::string state;          // "Unknown" when the trust has none
  std::string trust_type;     // the stored type key
  std::string effective_date; // the empty text when the trust has none
  std::string terms;          // the final terms text, its values isolated (ValueForm::isolated)
  std::vector<Asset> assets;
  std::vector<Document> documents;
  bool include_assets = false;
  bool include_documents = false;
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

// One line of the terms text.
struct Block {
  enum class Kind {
    blank,     // empty or white space only: a gap
    heading,   // upper case and short, or ending in ":": bold, never wrapped
    paragraph, // wrapped by the PDF, kept whole by the word processor
  };
  Kind kind = Kind::blank;
  std::string text; // heading and paragraph: the line whole, its spaces included
};

// One asset under its schedule: its line and the detail lines below it.
struct ScheduleItem {
  std::string line;                 // name and value text
  std::vector<std::string> details; // "    Institution: …", "    Account: …" when present
};

struct Schedule {
  std::string title;
  std::vector<ScheduleItem> items; // in input order
};

struct Exhibit {
  std::string title;
  std::vector<std::string> lines; // one per document, in input order
};

struct TermsDocument {
  std::string file_title;               // the PDF's document title
  std::string title;                    // the trust name
  std::string subtitle;                 // "TRUST AGREEMENT"
  std::string governing;                // the trust type and its governing state
  std::optional<std::string> effective; // "Effective Date: …" when the trust has one
  std::string rule;
  std::vector<Block> body;
  std::vector<Schedule> schedules; // in letter order; empty unless asked for and found
  std::optional<Exhibit> exhibit;  // only when asked for and found
  std::string generated;           // the generation note with today's UTC date
};

// The schedule title of an asset type key (compared exactly).
std::string_view schedule_title(std::string_view asset_type);

// "{name} {value text}", the value text being " - $" and the value in dollars with two
// decimals, or empty when the asset has no value. Here and in every line the document builds
// around a record's value (the header's type, state and date, an asset's institution and
// account number, the exhibit's lines), a value that holds a right-to-left letter comes
// isolated (text::bidi_isolate), as the terms text's values do (ValueForm::isolated).
std::string asset_line(const Asset &asset);

// "{name} ({doc_type})".
std::string document_line(const Document &document);

TermsDocument build_document(const TermsFields &fields);

// Every text the document prints but the rule, for the writers' choice of fonts.
std::vector<std::string_view> printed_texts(const TermsDocument &document);

} // namespace vellacorde::services::terms_document
