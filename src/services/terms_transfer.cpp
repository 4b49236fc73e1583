/*
 * Builds the assignment wording for one asset type from a template and the trust's values. The
 * asset type picks a template id, the stored text under that id replaces the built-in sentence
 * when it can be read, and one replacement pass puts in the values from TermsService. A failure to
 * read the values goes back to the caller, unlike a failure to read the template.
 */
#include "services/terms_transfer.hpp"

#include <array>
#include <utility>

#include "services/terms_service.hpp"
#include "store/template_rows.hpp"

namespace vellacorde::services {

std::string_view transfer_template_id(std::string_view asset_type) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTemplates = {{
      {"real_estate", "asset_assignment_real_estate"},
      {"bank_account", "asset_assignment_bank_account"},
      {"investment", "asset_assignment_investment"},
      {"vehicle", "asset_assignment_vehicle"},
      {"personal_property", "asset_assignment_personal_property"},
      {"business_interest", "asset_assignment_business"},
      {"insurance", "asset_assignment_insurance"},
  }};
  for (const auto &[type, id] : kTemplates) {
    if (type == asset_type)
      return id;
  }
  return "asset_assignment_other";
}

std::string_view transfer_fallback_text(std::string_view asset_type) {
  // Parts in square brackets such as [Policy Number] are not placeholders, so the replacement pass
  // leaves them in the wording.
  if (asset_type == "insurance")
    return "{{GRANTOR_NAME}} hereby assigns and transfers to {{TRUSTEE_NAME}}, Trustee of the "
           "{{TRUST_NAME}}, all right, title, and interest in the following insurance policy: "
           "[Policy Number] issued by [Insurance Company]. This assignment is effective as of "
           "{{EFFECTIVE_DATE}}.";
  return "{{GRANTOR_NAME}} hereby transfers and assigns to {{TRUSTEE_NAME}}, Trustee of the "
         "{{TRUST_NAME}}, all right, title, and interest in the following asset: [Asset "
         "Description]. This transfer is effective as of {{EFFECTIVE_DATE}}.";
}

Result<std::string> transfer_wording(sqlite::Connection &conn, const encryption::Session &session,
                                     const std::string &trust_id, std::string_view asset_type) {
  std::string text(transfer_fallback_text(asset_type));
  // A template that cannot be read leaves the built-in text.
  if (auto stored = store::read_template_default_terms(conn, transfer_template_id(asset_type)))
    text = std::move(*stored);
  ASSIGN_OR_RETURN(auto values, TermsService::build_entity_data(conn, session, trust_id, false));
  return replace_placeholders(text, [&](std::string_view name) -> std::optional<std::string_view> {
    // The values hold an EFFECTIVE_DATE of their own, the trust's, so this name is refused before
    // the lookup; otherwise the trust's date would stand as the date of the transfer.
    if (name == "EFFECTIVE_DATE")
      return std::nullopt;
    auto it = values.find(std::string(name));
    if (it == values.end())
      return std::nullopt;
    // The view points into values, which outlives the replacement call.
    return std::string_view(it->second);
  });
}

} // namespace vellacorde::services
