/*
 * Builds a certificate of trust from stored records and lays its plain-text form out.
 * certificate_document makes two copies of each party, one opened and one as it may be shown,
 * fills a CertificateFields from them in the way the requested form needs, and hands that to
 * build_document, which sets the fields into a fixed list of numbered sections. render_text then
 * turns such a document into lines of text. Decisions, such as whether an address exists or which
 * powers apply, read the opened copy, while party values that get printed come from the shown
 * copy.
 */
#include "services/certificate_document.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "services/export_reveal.hpp"
#include "services/text_layout.hpp"
#include "support/json.hpp"

namespace vellacorde::services::certificate {
namespace {

// The plain-text form's paragraph width.
constexpr std::size_t kTextWidth = 74;

// Entry holds either one text or a list of items; `line` fills the text and leaves the items
// empty, and the list entry in build_document does the opposite.
Entry line(std::string text) { return Entry{Entry::Kind::line, std::move(text), {}}; }
Entry blank() { return Entry{Entry::Kind::blank, {}, {}}; }

// The flag is last here so that a call may leave it out, but the initialiser below needs it before
// the entries: keep that order when adding a member.
Section section(int number, std::string heading, std::vector<Entry> entries,
                bool small_print = false) {
  return Section{number, std::move(heading), small_print, std::move(entries)};
}

} // namespace

// Both forms pass through here, so a change of wording or order reaches both. The values arrive
// finished, with "N/A" or underscores already chosen, and the section numbers are written by hand:
// inserting a section means renumbering the ones after it.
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
  // One item per power in the text form, but a single item holding all the wordings in the PDF
  // form, since certificate_document joins them beforehand.
  doc.sections.push_back(section(5, "TRUSTEE POWERS (relevant to this transaction)",
                                 {Entry{Entry::Kind::list, {}, f.powers}}));
  doc.sections.push_back(section(6, "CO-TRUSTEE AUTHORITY", {line(f.co_trustee_authority)}));
  doc.sections.push_back(section(7, "TAX IDENTIFICATION NUMBER", {line(f.tax_id)}));
  doc.sections.push_back(section(8, "MANNER OF TAKING TITLE", {line(f.title_manner)}));
  // A paragraph entry is the kind render_text wraps; a line entry is put out at whatever length it
  // has.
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
  // Kept outside the sections, so these lines get neither a number nor a heading.
  doc.signature = {"Trustee Signature: _____________________  Date: _______",
                   "Printed Name: __________________________"};
  return doc;
}

// Entries are indented to stand under their section's heading. The small-print flag plays no part
// in this form.
std::string render_text(const CertificateDocument &document) {
  std::string out;
  auto put = [&out](std::string_view text) {
    out += text;
    out += '\n';
  };
  put(document.title);
  put("");
  // Declared outside the loop because the signature lines after it use the last section's indent:
  // with section 11 last, that is four spaces.
  std::string indent;
  for (const auto &s : document.sections) {
    put(fmt::format("{}. {}", s.number, s.heading));
    // The indent is as wide as the printed number with its dot and space: three for "9. ", four
    // for "10. ".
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
        // With an indent of three, the items "a" and "b" become "   • a", a line feed and "   •
        // b"; put adds the final line feed. An empty list therefore still gives one empty line.
        const std::string bullet = indent + "\u2022 ";
        std::string items;
        for (std::size_t i = 0; i < entry.items.size(); ++i)
          items += (i > 0 ? "\n" + bullet : bullet) + entry.items[i];
        put(items);
        break;
      }
      case Entry::Kind::paragraph:
        // The width is applied before the indent is added, so a finished line may be wider than
        // kTextWidth by the indent.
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

namespace {

// Stands in the PDF form where there is no acting trustee or no grantor, leaving room to write the
// name by hand.
constexpr const char *kUnderscores = "_____________________";

// The trust's settings object; absent, unparsable or non-object settings hold nothing.
std::optional<std::string> settings_text(const store::Trust &trust, const char *member) {
  if (!trust.trust_settings)
    return std::nullopt;
  auto parsed = support::parse_json_checked(*trust.trust_settings);
  if (!parsed || !parsed->is_object())
    return std::nullopt;
  // A member of another type, such as a number or null, counts as missing, so the caller's
  // fallback applies. An empty string is a value and is returned.
  auto it = parsed->find(member);
  if (it == parsed->end() || !it->is_string())
    return std::nullopt;
  return it->get<std::string>();
}

// Unicode white space off both ends.
std::string_view trim(std::string_view text) {
  // Works on code points, not bytes, so multi-byte spaces go too. An ill-formed sequence gives a
  // negative `c` and stops the scan, which leaves those bytes in the result.
  const char *s = text.data();
  auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(s, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c))
      break;
    begin = next;
  }
  // The backward scan stops at `begin`, so text made of white space alone, where `begin` has
  // already reached the end, gives an empty view and not a negative length.
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(s, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c))
      break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string join(const std::vector<std::string> &pieces, std::string_view separator) {
  return fmt::format("{}", fmt::join(pieces, separator));
}

// The power keys: the user's choice when given (even an empty one), else the trustee's own.
std::vector<std::string> power_keys(const std::optional<std::vector<std::string>> &selected,
                                    const std::optional<std::string> &trustee_powers) {
  // An empty choice must be returned as it is and not fall through to the trustee's powers:
  // power_wordings turns it into the default power.
  if (selected)
    return *selected;
  if (!trustee_powers)
    return {};
  return split_powers(*trustee_powers);
}

// The wordings of the keys; the default power when there are none.
std::vector<std::string> power_wordings(const std::vector<std::string> &keys) {
  // Keys that came through split_powers never reach this case, since it returns at least one piece
  // even for empty text.
  if (keys.empty())
    return {kDefaultPowers};
  std::vector<std::string> wordings;
  wordings.reserve(keys.size());
  for (const auto &key : keys)
    wordings.push_back(power_wording(key));
  return wordings;
}

// A record's text as the certificate prints it; NULL is the empty text.
std::string text(const store::OptText &value) { return value.value_or(""); }

// Values set among other text keep their place in the line's reading order.
std::string isolate(std::string_view value) { return text::bidi_isolate(value); }

std::string joined_or(const std::vector<std::string> &pieces, const char *none) {
  return pieces.empty() ? std::string(none) : join(pieces, "\n");
}

// A party twice: opened, to decide from, and as the certificate prints it.
template <class R> struct Party {
  R opened;
  R shown;
};

// Both copies start from the stored record, because opening and showing each change the record
// they are given. The order of the records is kept, which callers rely on when they take front()
// as the first party.
template <class R>
std::vector<Party<R>> parties(const encryption::Session &session, const std::vector<R> &records,
                              bool reveal) {
  std::vector<Party<R>> out;
  out.reserve(records.size());
  for (const auto &record : records) {
    Party<R> party{record, record};
    open_protected_columns(session, party.opened);
    show_protected_columns(session, party.shown, reveal);
    out.push_back(std::move(party));
  }
  return out;
}

// The plain text's party lines: every party, each with its whole address.
std::string text_grantor_line(const Party<store::Grantor> &p) {
  const store::Grantor &g = p.shown;
  // Tested on the opened copy, so the way an address is shown cannot change which layout is
  // chosen. A name standing alone needs no isolating.
  if (text(p.opened.address).empty())
    return g.name;
  return fmt::format("{}, {}, {} {} {}", isolate(g.name), isolate(text(g.city)),
                     isolate(text(g.state)), isolate(text(g.zip)), isolate(text(g.address)));
}

std::string text_acting_line(const Party<store::Trustee> &p) {
  const store::Trustee &t = p.shown;
  // The address follows the zip code: city "Austin", state "TX", zip "78701" and address "1 Elm
  // St" give "Austin, TX, 78701 1 Elm St" here with the commas the format sets. A NULL address
  // counts as empty.
  std::string address =
      text(p.opened.address).empty()
          ? std::string("Address on file")
          : fmt::format("{}, {}, {} {}", isolate(text(t.city)), isolate(text(t.state)),
                        isolate(text(t.zip)), isolate(text(t.address)));
  return fmt::format("{} - {}", isolate(t.name), address);
}

std::string text_successor_line(const Party<store::Trustee> &p) {
  const store::Trustee &t = p.shown;
  return fmt::format("{} - {}, {}, {} {}", isolate(t.name), isolate(text(t.city)),
                     isolate(text(t.state)), isolate(text(t.zip)), isolate(text(t.address)));
}

// The PDF's party line: a name and the address alone, or the name alone without an address.
std::string pdf_party_line(const std::string &name, const std::string &address, bool has_address,
                           std::string_view separator) {
  if (!has_address)
    return name;
  return fmt::format("{}{}{}", isolate(name), separator, isolate(address));
}

} // namespace

// Matches the whole key exactly, case included. An unknown key is its own wording, so a power
// written in free text is printed as entered.
std::string power_wording(std::string_view key) {
  struct Wording {
    std::string_view key;
    std::string_view text;
  };
  static constexpr Wording kWordings[] = {
      {"buy_sell_property", "Buy, sell, convey, pledge, mortgage, lease, or transfer title to "
                            "real or personal property"},
      {"manage_accounts", "Open, maintain, and close accounts at financial institutions"},
      {"borrow_money", "Borrow money and pledge trust property as security"},
      {"make_distributions", "Make distributions to beneficiaries"},
      {"invest_assets", "Invest trust assets"},
      {"tax_matters", "Handle tax matters"},
  };
  for (const auto &wording : kWordings) {
    if (wording.key == key)
      return std::string(wording.text);
  }
  return std::string(key);
}

// Splits at each comma and trims the pieces, keeping empty ones: "a, b" gives "a" and "b", while
// "a," gives "a" and an empty piece.
std::vector<std::string> split_powers(std::string_view powers) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    // Without a further comma this is npos, and `comma - start` is then a huge count that substr
    // cuts to the rest of the text.
    std::size_t comma = powers.find(',', start);
    pieces.emplace_back(trim(powers.substr(start, comma - start)));
    if (comma == std::string_view::npos)
      break;
    start = comma + 1;
  }
  return pieces;
}

// Fills the fields common to both forms first, then branches: the text form lists all parties and
// returns early, the PDF form goes on with the first of each group.
CertificateDocument certificate_document(const encryption::Session &session,
                                         const CertificateRecords &records, Form form,
                                         bool reveal) {
  const store::Trust &trust = records.trust;
  // The plain text never reveals: it does not read the export-reveal flag.
  const bool shown_in_full = form == Form::pdf && reveal;
  const auto acting = parties(session, records.acting, shown_in_full);
  const auto successors = parties(session, records.successors, shown_in_full);
  const auto grantors = parties(session, records.grantors, shown_in_full);
  const bool revocable = trust.type == "living" || trust.type == "revocable";

  CertificateFields f;
  f.trust_name = trust.name;
  // The first date present wins: established, then effective. The default title wording below uses
  // the same value, so the two agree.
  f.date = trust.established_date ? *trust.established_date
           : trust.effective_date ? *trust.effective_date
                                  : std::string("N/A");
  f.state = trust.state.value_or("N/A");
  f.revocability = revocable ? "Revocable" : "Irrevocable";
  // The number comes from the records' own count, not from the size of the acting list.
  f.co_trustee_authority =
      records.co_trustees == 0
          ? std::string("N/A - Single trustee")
          : fmt::format("Any one (1) of the {} co-trustee(s) may act independently to exercise "
                        "the powers of the trustee.",
                        records.co_trustees);
  // The stored value goes through shown_tax_id and is not copied directly, so the text form, where
  // shown_in_full is false, asks for it unrevealed.
  if (auto stored = settings_text(trust, "tax_id"))
    f.tax_id = shown_tax_id(session, *stored, shown_in_full);
  else
    f.tax_id = "N/A";
  f.trust_id = records.trust_id;
  f.date_issued = records.date_issued;

  // The powers are chosen by the first acting trustee's own powers: opened, never as hidden.
  std::optional<std::string> first_powers;
  std::string first_acting_name;
  if (!acting.empty()) {
    // Set whenever there is an acting trustee, even one whose powers are NULL; it stays unset only
    // when there is none, which power_keys treats differently.
    first_powers = text(acting.front().opened.powers);
    first_acting_name = acting.front().shown.name;
  }

  if (form == Form::text) {
    std::vector<std::string> grantor_lines, grantor_names, acting_lines, successor_lines;
    for (const auto &g : grantors) {
      grantor_lines.push_back(text_grantor_line(g));
      grantor_names.push_back(isolate(g.shown.name));
    }
    for (const auto &t : acting)
      acting_lines.push_back(text_acting_line(t));
    for (const auto &t : successors)
      successor_lines.push_back(text_successor_line(t));
    f.grantors = joined_or(grantor_lines, "N/A");
    f.acting_trustees = joined_or(acting_lines, "N/A");
    f.successors = joined_or(successor_lines, "None designated");
    f.revoke_power_holders = revocable ? join(grantor_names, ", ") : "N/A";
    f.powers = power_wordings(power_keys(records.selected_powers, first_powers));
    // A stored title_format replaces the whole wording and is printed as it stands; it is not used
    // as a format string.
    f.title_manner =
        settings_text(trust, "title_format")
            .value_or(acting.empty() ? fmt::format("{} dated {}", trust.name, f.date)
                                     : fmt::format("{}, Trustee of the {} dated {}",
                                                   first_acting_name, trust.name, f.date));
    return build_document(f);
  }

  // The PDF prints the first party of each group, underscores where there is none.
  const std::string trustee_name = acting.empty() ? kUnderscores : first_acting_name;
  // Used for the grantor section and for the holders of the power to revoke, so both show the same
  // name or the same underscores.
  const std::string grantor_name = grantors.empty() ? kUnderscores : grantors.front().shown.name;
  f.acting_trustees = acting.empty()
                          ? trustee_name
                          : pdf_party_line(trustee_name, text(acting.front().shown.address),
                                           !text(acting.front().opened.address).empty(), " - ");
  f.grantors = grantors.empty()
                   ? grantor_name
                   : pdf_party_line(grantor_name, text(grantors.front().shown.address),
                                    !text(grantors.front().opened.address).empty(), ", ");
  f.successors =
      successors.empty() ? std::string("None designated") : successors.front().shown.name;
  f.revoke_power_holders = revocable ? grantor_name : std::string("N/A");
  // One run of text, the wordings joined by "; ".
  f.powers = {
      join(power_wordings(power_keys(records.selected_powers, first_powers.value_or(""))), "; ")};
  f.title_manner = settings_text(trust, "title_format")
                       .value_or(fmt::format("{}, Trustee of the {} dated {}", trustee_name,
                                             trust.name, f.date));
  return build_document(f);
}

} // namespace vellacorde::services::certificate
