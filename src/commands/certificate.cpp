#include "commands/certificate.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include "commands/records.hpp"
#include "services/audit_service.hpp"
#include "services/certificate_document.hpp"
#include "services/export_reveal.hpp"
#include "services/text_layout.hpp"
#include "store/trust_rows.hpp"
#include "support/best_effort.hpp"
#include "support/json.hpp"
#include "support/time.hpp"

namespace vellacorde::commands {
namespace certificate {
namespace {

constexpr const char *kUnderscores = "_____________________";

// The trust's settings object; absent, unparsable or non-object settings hold nothing.
Json settings_object(const Trust &trust) {
  if (!trust.trust_settings)
    return Json::object();
  auto parsed = support::parse_json_checked(*trust.trust_settings);
  if (!parsed || !parsed->is_object())
    return Json::object();
  return std::move(*parsed);
}

std::optional<std::string> settings_text(const Trust &trust, const char *member) {
  Json settings = settings_object(trust);
  auto it = settings.find(member);
  if (it == settings.end() || !it->is_string())
    return std::nullopt;
  return it->get<std::string>();
}

// Unicode white space off both ends.
std::string_view trim(std::string_view text) {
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
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0)
      out += separator;
    out += pieces[i];
  }
  return out;
}

// The power keys: the user's choice when given (even an empty one), else the trustee's own.
std::vector<std::string> power_keys(const std::optional<std::vector<std::string>> &selected,
                                    const std::optional<std::string> &trustee_powers) {
  if (selected)
    return *selected;
  if (!trustee_powers)
    return {};
  return split_powers(*trustee_powers);
}

// The wordings of the keys; the default power when there are none.
std::vector<std::string> power_wordings(const std::vector<std::string> &keys) {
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

bool is_acting(const TrusteeInfo &trustee) {
  return trustee.role == "primary" || trustee.role == "co_trustee";
}

// Values set among other text keep their place in the line's reading order.
std::string isolate(std::string_view value) { return services::text::bidi_isolate(value); }

std::string grantor_piece(const GrantorInfo &g) {
  if (text(g.address).empty())
    return g.name;
  return fmt::format("{}, {}, {} {} {}", isolate(g.name), isolate(text(g.city)),
                     isolate(text(g.state)), isolate(text(g.zip)), isolate(text(g.address)));
}

std::string acting_piece(const TrusteeInfo &t) {
  std::string address =
      text(t.address).empty()
          ? std::string("Address on file")
          : fmt::format("{}, {}, {} {}", isolate(text(t.city)), isolate(text(t.state)),
                        isolate(text(t.zip)), isolate(text(t.address)));
  return fmt::format("{} - {}", isolate(t.name), address);
}

std::string successor_piece(const TrusteeInfo &t) {
  return fmt::format("{} - {}, {}, {} {}", isolate(t.name), isolate(text(t.city)),
                     isolate(text(t.state)), isolate(text(t.zip)), isolate(text(t.address)));
}

std::string joined_or(const std::vector<std::string> &pieces, const char *none) {
  return pieces.empty() ? std::string(none) : join(pieces, "\n");
}

} // namespace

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

std::vector<std::string> split_powers(std::string_view powers) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = powers.find(',', start);
    pieces.emplace_back(trim(powers.substr(start, comma - start)));
    if (comma == std::string_view::npos)
      break;
    start = comma + 1;
  }
  return pieces;
}

std::string trust_date(const Trust &trust) {
  if (trust.established_date)
    return *trust.established_date;
  if (trust.effective_date)
    return *trust.effective_date;
  return "N/A";
}

std::string trust_state(const Trust &trust) { return trust.state.value_or("N/A"); }

bool is_revocable(const Trust &trust) {
  return trust.type == "living" || trust.type == "revocable";
}

std::string revocability(const Trust &trust) {
  return is_revocable(trust) ? "Revocable" : "Irrevocable";
}

std::optional<std::string> stored_tax_id(const Trust &trust) {
  return settings_text(trust, "tax_id");
}

std::optional<std::string> title_format(const Trust &trust) {
  return settings_text(trust, "title_format");
}

std::string co_trustee_authority(std::int64_t co_trustees) {
  if (co_trustees == 0)
    return "N/A - Single trustee";
  return fmt::format("Any one (1) of the {} co-trustee(s) may act independently to exercise the "
                     "powers of the trustee.",
                     co_trustees);
}

std::string certificate_text(const Trust &trust, const std::string &trust_id,
                             const std::vector<TrusteeInfo> &trustees,
                             const std::vector<GrantorInfo> &grantors,
                             const std::optional<std::vector<std::string>> &selected_powers,
                             const std::string &tax_id, const std::string &date_issued) {
  const std::string date = trust_date(trust);

  std::vector<std::string> grantor_pieces, grantor_names;
  for (const auto &g : grantors) {
    grantor_pieces.push_back(grantor_piece(g));
    grantor_names.push_back(isolate(g.name));
  }
  std::vector<std::string> acting, successors;
  const TrusteeInfo *first_acting = nullptr;
  std::int64_t co_trustees = 0;
  for (const auto &t : trustees) {
    if (is_acting(t)) {
      if (first_acting == nullptr)
        first_acting = &t;
      acting.push_back(acting_piece(t));
    }
    if (t.role == "successor")
      successors.push_back(successor_piece(t));
    if (t.role == "co_trustee")
      ++co_trustees;
  }

  std::string revoke_holders = is_revocable(trust) ? join(grantor_names, ", ") : "N/A";
  std::optional<std::string> first_powers;
  if (first_acting != nullptr)
    first_powers = text(first_acting->powers);
  std::string title = title_format(trust).value_or(
      first_acting != nullptr
          ? fmt::format("{}, Trustee of the {} dated {}", first_acting->name, trust.name, date)
          : fmt::format("{} dated {}", trust.name, date));

  services::certificate::CertificateFields fields;
  fields.trust_name = trust.name;
  fields.date = date;
  fields.state = trust_state(trust);
  fields.grantors = joined_or(grantor_pieces, "N/A");
  fields.acting_trustees = joined_or(acting, "N/A");
  fields.successors = joined_or(successors, "None designated");
  fields.revocability = revocability(trust);
  fields.revoke_power_holders = std::move(revoke_holders);
  fields.powers = power_wordings(power_keys(selected_powers, first_powers));
  fields.co_trustee_authority = co_trustee_authority(co_trustees);
  fields.tax_id = tax_id;
  fields.title_manner = std::move(title);
  fields.trust_id = trust_id;
  fields.date_issued = date_issued;
  return services::certificate::render_text(services::certificate::build_document(fields));
}

services::pdf_service::CertificateInput
pdf_input(const encryption::Session &session, const Trust &trust, const std::string &trust_id,
          const PdfValues &values, const std::optional<std::vector<std::string>> &selected_powers,
          bool reveal) {
  std::optional<store::Trustee> acting = values.acting_trustee;
  std::optional<store::Grantor> grantor = values.grantor;
  if (acting)
    services::show_protected_columns(session, *acting, reveal);
  if (grantor)
    services::show_protected_columns(session, *grantor, reveal);

  services::pdf_service::CertificateInput in;
  in.trust_name = trust.name;
  in.state = trust_state(trust);
  in.date = trust_date(trust);
  in.trustee_name = acting ? acting->name : kUnderscores;
  in.trustee_address = acting ? text(acting->address) : "";
  in.successor = values.successor ? values.successor->name : "None designated";
  in.grantor_name = grantor ? grantor->name : kUnderscores;
  in.grantor_address = grantor ? text(grantor->address) : "";
  in.revocability = revocability(trust);
  in.revoke_power_holders = is_revocable(trust) ? in.grantor_name : std::string("N/A");
  in.powers =
      join(power_wordings(power_keys(selected_powers, acting ? text(acting->powers) : "")), "; ");
  in.co_trustee_authority = co_trustee_authority(values.co_trustees.value_or(0));
  if (auto stored = stored_tax_id(trust))
    in.tax_id = services::shown_tax_id(session, *stored, reveal);
  else
    in.tax_id = "N/A";
  in.title_manner = title_format(trust).value_or(
      fmt::format("{}, Trustee of the {} dated {}", in.trustee_name, trust.name, in.date));
  in.trust_id = trust_id;
  return in;
}

} // namespace certificate

Result<std::string>
generate_certificate(sqlite::Connection &conn, const encryption::Session &session,
                     const std::string &trust_id,
                     const std::optional<std::vector<std::string>> &selected_powers) {
  auto trust = store::read_trust(conn, trust_id);
  RETURN_IF_ERROR(trust);
  auto trustees = store::read_certificate_trustees(conn, trust_id);
  RETURN_IF_ERROR(trustees);
  auto grantors = store::read_certificate_grantors(conn, trust_id);
  RETURN_IF_ERROR(grantors);

  // The text certificate never reveals: it does not read the export-reveal flag.
  for (auto &trustee : *trustees)
    services::show_protected_columns(session, trustee, false);
  for (auto &grantor : *grantors)
    services::show_protected_columns(session, grantor, false);
  auto stored = certificate::stored_tax_id(*trust);
  std::string tax_id =
      stored ? services::shown_tax_id(session, *stored, false) : std::string("N/A");
  std::string text = certificate::certificate_text(*trust, trust_id, *trustees, *grantors,
                                                   selected_powers, tax_id, timeutil::today_ymd());
  support::best_effort(services::AuditService::log(conn, trust_id, "create", "certificate",
                                                   trust_id,
                                                   "Generated enhanced certificate of trust"),
                       "Writing the audit record");
  return text;
}

Result<PdfExported>
export_certificate_pdf(sqlite::Connection &conn, const encryption::Session &session,
                       const std::string &trust_id, const std::string &output_path,
                       const std::optional<std::vector<std::string>> &selected_powers) {
  auto trust = store::read_trust(conn, trust_id);
  RETURN_IF_ERROR(trust);
  const bool reveal = services::export_reveal(session);

  certificate::PdfValues values;
  values.acting_trustee = store::first_acting_trustee(conn, trust_id);
  values.successor = store::first_successor_trustee(conn, trust_id);
  values.grantor = store::first_grantor(conn, trust_id);
  if (auto count = store::co_trustee_count(conn, trust_id))
    values.co_trustees = *count;

  auto input = certificate::pdf_input(session, *trust, trust_id, values, selected_powers, reveal);
  std::size_t unprinted = 0;
  auto written = services::PdfService::generate_certificate_pdf(input, output_path, &unprinted);
  RETURN_IF_ERROR(written);
  support::best_effort(
      services::AuditService::log(conn, trust_id, "export", "certificate_pdf", trust_id,
                                  fmt::format("Exported certificate PDF: {}", output_path)),
      "Writing the audit record");
  return PdfExported{output_path, unprinted};
}

} // namespace vellacorde::commands
