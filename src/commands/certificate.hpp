#pragma once
// The certificate of trust: the short statement a trustee shows a bank or title company. As
// plain text (generate_certificate, tax id always masked) and as a PDF
// (export_certificate_pdf); in both the parties' protected values are masked or revealed by
// the export-reveal flag.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/records.hpp"
#include "db/database.hpp"
#include "encryption/session.hpp"
#include "services/pdf_service.hpp"
#include "store/certificate_rows.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

namespace certificate {

// The trustee and grantor rows the text certificate prints, as the store reads them.
using TrusteeInfo = store::CertificateTrustee;
using GrantorInfo = store::CertificateGrantor;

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

// The parties' protected columns (address, city, state, zip) as a certificate shows them, by
// the rule the certificate PDF applies to its addresses (services::export_protected): with
// `reveal` decrypted, without it masked; a stored ciphertext is never printed as such.
void show_protected(const encryption::Session &session, std::vector<TrusteeInfo> &trustees,
                    std::vector<GrantorInfo> &grantors, bool reveal);

// The whole text certificate, every line ending in a line feed. The parties' protected values
// are already as shown (show_protected) and `tax_id` already masked ("N/A" when the trust has
// none).
std::string certificate_text(const Trust &trust, const std::string &trust_id,
                             const std::vector<TrusteeInfo> &trustees,
                             const std::vector<GrantorInfo> &grantors,
                             const std::optional<std::vector<std::string>> &selected_powers,
                             const std::string &tax_id, const std::string &date_issued);

// What the certificate PDF's single-row queries found; absent where a query failed, found
// no row or found NULL. Addresses are as stored.
struct PdfValues {
  std::optional<std::string> trustee_name;
  std::optional<std::string> trustee_address;
  std::optional<std::string> trustee_powers;
  std::optional<std::string> successor;
  std::optional<std::string> grantor_name;
  std::optional<std::string> grantor_address;
  std::optional<std::int64_t> co_trustees;
};

// The certificate PDF's texts. With `reveal` the tax id is whole and the addresses decrypted;
// without it the tax id and any address stored encrypted are masked.
services::pdf_service::CertificateInput
pdf_input(const encryption::Session &session, const Trust &trust, const std::string &trust_id,
          const PdfValues &values, const std::optional<std::vector<std::string>> &selected_powers,
          bool reveal);

} // namespace certificate

Result<std::string>
generate_certificate(sqlite::Connection &conn, const encryption::Session &session,
                     const std::string &trust_id,
                     const std::optional<std::vector<std::string>> &selected_powers);

Result<std::string>
export_certificate_pdf(sqlite::Connection &conn, const encryption::Session &session,
                       const std::string &trust_id, const std::string &output_path,
                       const std::optional<std::vector<std::string>> &selected_powers);

} // namespace vellacorde::commands
