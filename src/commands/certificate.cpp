/*
 * Gathers a trust's row and its parties into one CertificateRecords, has certificate_document
 * build the certificate from it, and either returns it as text or writes it as a PDF. The text
 * form sorts the full lists of parties and fails when one cannot be read, while the PDF form asks
 * for one party of each group and goes on without it. Both read the trust first, so an unreadable
 * trust ends the command before anything is produced, and both log the audit record last, once the
 * output exists.
 */
#include "commands/certificate.hpp"

#include <fmt/format.h>

#include "services/audit_service.hpp"
#include "services/certificate_document.hpp"
#include "services/export_reveal.hpp"
#include "services/pdf_service.hpp"
#include "store/certificate_rows.hpp"
#include "store/trust_rows.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"

namespace vellacorde::commands {

namespace certificate = services::certificate;

Result<std::string>
generate_certificate(sqlite::Connection &conn, const encryption::Session &session,
                     const std::string &trust_id,
                     const std::optional<std::vector<std::string>> &selected_powers) {
  ASSIGN_OR_RETURN(auto trust, store::read_trust(conn, trust_id));
  ASSIGN_OR_RETURN(auto trustees, store::read_certificate_trustees(conn, trust_id));
  ASSIGN_OR_RETURN(auto grantors, store::read_certificate_grantors(conn, trust_id));

  certificate::CertificateRecords records;
  records.trust = std::move(trust);
  records.trust_id = trust_id;
  // A co-trustee is counted and also listed as acting: one primary, two co-trustees and one
  // successor give co_trustees 2, three acting and one successor. A row with some other role is
  // left out. The role is tested before the row is moved away.
  for (auto &trustee : trustees) {
    if (trustee.role == "co_trustee")
      ++records.co_trustees;
    if (trustee.role == "primary" || trustee.role == "co_trustee")
      records.acting.push_back(std::move(trustee));
    else if (trustee.role == "successor")
      records.successors.push_back(std::move(trustee));
  }
  records.grantors = std::move(grantors);
  records.selected_powers = selected_powers;
  records.date_issued = timeutil::today_ymd();

  // The text certificate never reveals: it does not read the export-reveal flag.
  std::string text = certificate::render_text(
      certificate::certificate_document(session, records, certificate::Form::text, false));
  // The outcome of the log call is not passed on, so the text is returned even when the audit
  // record could not be written.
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
  ASSIGN_OR_RETURN(auto trust, store::read_trust(conn, trust_id));
  const bool reveal = services::export_reveal(session);

  // The first party of each group; a query that fails or finds none leaves its group empty.
  certificate::CertificateRecords records;
  records.trust = std::move(trust);
  records.trust_id = trust_id;
  if (auto acting = store::first_acting_trustee(conn, trust_id))
    records.acting.push_back(std::move(*acting));
  if (auto successor = store::first_successor_trustee(conn, trust_id))
    records.successors.push_back(std::move(*successor));
  if (auto grantor = store::first_grantor(conn, trust_id))
    records.grantors.push_back(std::move(*grantor));
  // The acting list holds at most one trustee here, so the co-trustees cannot be counted from it
  // as the text form does; the number needs its own query.
  if (auto count = store::co_trustee_count(conn, trust_id))
    records.co_trustees = *count;
  records.selected_powers = selected_powers;
  records.date_issued = timeutil::today_ymd();

  std::size_t unprinted = 0;
  auto written = services::PdfService::generate_certificate_pdf(
      certificate::certificate_document(session, records, certificate::Form::pdf, reveal),
      output_path, &unprinted);
  // A PDF that could not be written returns here, before the audit call, so no export is recorded
  // for it.
  RETURN_IF_ERROR(written);
  support::best_effort(
      services::AuditService::log(conn, trust_id, "export", "certificate_pdf", trust_id,
                                  fmt::format("Exported certificate PDF: {}", output_path)),
      "Writing the audit record");
  return PdfExported{output_path, unprinted};
}

} // namespace vellacorde::commands
