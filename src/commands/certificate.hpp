#pragma once
// The certificate of trust: the short statement a trustee shows a bank or title company. As
// plain text (generate_certificate), which always hides the parties' protected values and
// masks the tax id, and as a PDF (export_certificate_pdf), which hides or reveals them by the
// export-reveal flag.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/pdf_export_reply.hpp"
#include "commands/records.hpp"
#include "db/database.hpp"
#include "encryption/session.hpp"
#include "services/pdf_service.hpp"
#include "store/certificate_rows.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

namespace certificate {

// The trustee and grantor records the text certificate prints, their protected columns in
// their shown form.
using TrusteeInfo = store::Trustee;
using GrantorInfo = store::Grantor;

inline constexpr const char *kDefaultPowers =
    "Power to conduct financial transactions on behalf of the trust";

// The wording of a power key; a key of the user's own is its own wording.
std::string power_wording(std::string_view key);
// A trustee's powers text cut at every "," with each piece trimmed; empty pieces stay.
std::vector<std::string> split_powers(std::string_view powers);

// The values both forms share, computed from the trust alone.
std::string trust_date(const Trust &trust);   // established, else effective, else "N/A"
std::string trust_state(const Trust &trust);  // the state, else "N/A"
bool is_revocable(const Trust &trust);        // type "living" or "revocable"
std::string revocability(const Trust &trust); // "Revocable" or "Irrevocable"
// The stored "tax_id" of trust_settings when it is a string.
std::optional<std::string> stored_tax_id(const Trust &trust);
// The "title_format" of trust_settings when it is a string.
std::optional<std::string> title_format(const Trust &trust);
std::string co_trustee_authority(std::int64_t co_trustees);

// The whole text certificate, every line ending in a line feed. The parties' protected values
// are already as shown and `tax_id` already masked ("N/A" when the trust has none).
std::string certificate_text(const Trust &trust, const std::string &trust_id,
                             const std::vector<TrusteeInfo> &trustees,
                             const std::vector<GrantorInfo> &grantors,
                             const std::optional<std::vector<std::string>> &selected_powers,
                             const std::string &tax_id, const std::string &date_issued);

// The first records the certificate PDF prints, as stored; absent where the query failed or
// found no row.
struct PdfValues {
  std::optional<store::Trustee> acting_trustee; // primary or co-trustee
  std::optional<store::Trustee> successor;
  std::optional<store::Grantor> grantor;
  std::optional<std::int64_t> co_trustees;
};

// The certificate PDF's texts. With `reveal` the tax id is whole and the addresses decrypted;
// without it the tax id is masked and the addresses hidden.
services::pdf_service::CertificateInput
pdf_input(const encryption::Session &session, const Trust &trust, const std::string &trust_id,
          const PdfValues &values, const std::optional<std::vector<std::string>> &selected_powers,
          bool reveal);

} // namespace certificate

Result<std::string>
generate_certificate(sqlite::Connection &conn, const encryption::Session &session,
                     const std::string &trust_id,
                     const std::optional<std::vector<std::string>> &selected_powers);

Result<PdfExported>
export_certificate_pdf(sqlite::Connection &conn, const encryption::Session &session,
                       const std::string &trust_id, const std::string &output_path,
                       const std::optional<std::vector<std::string>> &selected_powers);

} // namespace vellacorde::commands
