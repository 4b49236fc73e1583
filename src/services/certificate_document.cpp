#include "services/certificate_document.hpp"

#include <fmt/format.h>

#include "services/text_layout.hpp"

namespace vellacorde::services::certificate {
namespace {

// The plain-text form's paragraph width.
constexpr std::size_t kTextWidth = 74;

Entry line(std::string text) { return Entry{Entry::Kind::line, std::move(text), {}}; }
Entry blank() { return Entry{Entry::Kind::blank, {}, {}}; }

Section section(int number, std::string heading, std::vector<Entry> entries,
                bool small_print = false) {
  return Section{number, std::move(heading), small_print, std::move(entries)};
}

} // namespace

CertificateDocument build_document(const CertificateFields &f) {
  CertificateDocument doc;
  doc.trust_name = f.trust_name;
  doc.title = "CERTIFICATE OF TRUST";
  doc.sections.push_back(
      section(1, "TRUST NAME AND DATE",
              {line(fmt::format("{} (the \"Trust\") was established on {} under the laws of {}.",
                                f.trust_name, f.date, f.state))}));
  doc.sections.push_back(section(2, "SETTLOR/GRANTOR", {line(f.grantors)}));
  doc.sections.push_back(
      section(3, "CURRENTLY ACTING TRUSTEE(S)",
              {line(f.acting_trustees), blank(), line("Successor Trustee: " + f.successors)}));
  doc.sections.push_back(
      section(4, "REVOCABILITY",
              {line(fmt::format("This is a {} trust.", f.revocability)),
               line("Person(s) holding power to revoke: " + f.revoke_power_holders)}));
  doc.sections.push_back(section(5, "TRUSTEE POWERS (relevant to this transaction)",
                                 {Entry{Entry::Kind::list, {}, f.powers}}));
  doc.sections.push_back(section(6, "CO-TRUSTEE AUTHORITY", {line(f.co_trustee_authority)}));
  doc.sections.push_back(section(7, "TAX IDENTIFICATION NUMBER", {line(f.tax_id)}));
  doc.sections.push_back(section(8, "MANNER OF TAKING TITLE", {line(f.title_manner)}));
  doc.sections.push_back(section(
      9, "CONFIRMATION", {Entry{Entry::Kind::paragraph, std::string(kConfirmation), {}}}, true));
  doc.sections.push_back(
      section(10, "TRUST DETAILS",
              {line("Trust ID: " + f.trust_id), line("Date Issued: " + f.date_issued)}, true));
  doc.sections.push_back(
      section(11, "NOTARY ACKNOWLEDGMENT",
              {blank(), line("State of _______, County of _______"),
               line("Subscribed and sworn to before me this ___ day of __________, 20__"), blank(),
               line("Notary Public: ________________________"),
               line("My Commission Expires: ________________")},
              true));
  doc.signature = {"Trustee Signature: _____________________  Date: _______",
                   "Printed Name: __________________________"};
  return doc;
}

std::string render_text(const CertificateDocument &document) {
  std::string out;
  auto put = [&out](std::string_view text) {
    out += text;
    out += '\n';
  };
  put(document.title);
  put("");
  std::string indent;
  for (const auto &s : document.sections) {
    put(fmt::format("{}. {}", s.number, s.heading));
    indent.assign(fmt::formatted_size("{}. ", s.number), ' ');
    for (const auto &entry : s.entries) {
      switch (entry.kind) {
      case Entry::Kind::line:
        put(indent + entry.text);
        break;
      case Entry::Kind::blank:
        put("");
        break;
      case Entry::Kind::list: {
        const std::string bullet = indent + "\u2022 ";
        std::string items;
        for (std::size_t i = 0; i < entry.items.size(); ++i)
          items += (i > 0 ? "\n" + bullet : bullet) + entry.items[i];
        put(items);
        break;
      }
      case Entry::Kind::paragraph:
        for (const auto &wrapped : text::wrap_words(entry.text, kTextWidth))
          put(indent + wrapped);
        break;
      }
    }
    put("");
  }
  for (const auto &text : document.signature)
    put(indent + text);
  return out;
}

} // namespace vellacorde::services::certificate
