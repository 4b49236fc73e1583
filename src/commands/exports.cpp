#include "commands/exports.hpp"

#include <utility>

#include <fmt/format.h>

#include "commands/records.hpp"
#include "services/audit_service.hpp"
#include "services/docx_service.hpp"
#include "services/export_reveal.hpp"
#include "services/file_output.hpp"
#include "services/terms_service.hpp"
#include "store/export_rows.hpp"
#include "store/trust_rows.hpp"
#include "support/best_effort.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

namespace vellacorde::commands {
namespace {

// The layout's rows, not the records of the same names.
namespace layout = services::pdf_service;

constexpr const char *kLogTarget = "vellacorde_lib::commands";

// An asset row as the schedules print it; the account number revealed, or masked when stored
// encrypted.
layout::Asset export_asset(const encryption::Session &session, store::AssetScheduleRow row,
                           bool reveal) {
  layout::Asset asset;
  asset.name = std::move(row.name);
  asset.asset_type = std::move(row.type);
  asset.description = std::move(row.description);
  asset.value = row.value;
  if (row.account_number)
    asset.account_number = services::export_protected(session, *row.account_number, reveal);
  asset.institution = std::move(row.institution);
  return asset;
}

enum class TermsFormat { pdf, docx };

// A trust and its final terms with the values filled in, as every terms export starts.
struct TermsOfTrust {
  Trust trust;
  std::string terms;
};

Result<TermsOfTrust> read_terms_of_trust(sqlite::Connection &conn,
                                         const encryption::Session &session,
                                         const std::string &trust_id, bool reveal) {
  auto terms =
      services::TermsService::generate_final_terms_with_values(conn, session, trust_id, reveal);
  RETURN_IF_ERROR(terms);
  auto trust = store::read_trust(conn, trust_id);
  RETURN_IF_ERROR(trust);
  return TermsOfTrust{std::move(*trust), std::move(*terms)};
}

Result<std::string> export_terms_document(sqlite::Connection &conn,
                                          const encryption::Session &session, TermsFormat format,
                                          const std::string &trust_id,
                                          const std::string &output_path,
                                          std::optional<bool> include_assets,
                                          std::optional<bool> include_documents) {
  const bool reveal = services::export_reveal(session);
  auto source = read_terms_of_trust(conn, session, trust_id, reveal);
  RETURN_IF_ERROR(source);

  layout::TermsInput input;
  input.trust_name = source->trust.name;
  input.state = source->trust.state.value_or("Unknown");
  input.trust_type = source->trust.type;
  input.effective_date = source->trust.effective_date.value_or("");
  input.terms = std::move(source->terms);
  input.include_assets = include_assets.value_or(false);
  input.include_documents = include_documents.value_or(false);
  if (input.include_assets) {
    auto assets = read_export_assets(conn, session, trust_id, reveal);
    RETURN_IF_ERROR(assets);
    input.assets = std::move(*assets);
  }
  if (input.include_documents) {
    auto documents = read_export_documents(conn, trust_id);
    RETURN_IF_ERROR(documents);
    input.documents = std::move(*documents);
  }

  auto written = format == TermsFormat::pdf
                     ? services::PdfService::generate_terms_pdf(input, output_path)
                     : services::DocxService::generate_terms_docx(input, output_path);
  RETURN_IF_ERROR(written);
  if (format == TermsFormat::pdf) {
    support::best_effort(
        services::AuditService::log(conn, trust_id, "export", "terms_pdf", trust_id,
                                    fmt::format("Exported terms PDF: {}", output_path)),
        "Writing the audit record");
  } else {
    support::best_effort(
        services::AuditService::log(conn, trust_id, "export", "terms_docx", trust_id,
                                    fmt::format("Exported terms DOCX: {}", output_path)),
        "Writing the audit record");
  }
  return output_path;
}

} // namespace

void set_export_reveal(encryption::Session &session, bool reveal) {
  services::set_export_reveal(session, reveal);
  log::info(kLogTarget, "Export reveal set to: {}", reveal);
}

Json terms_json_document(const std::string &trust_id, const Trust &trust, const std::string &terms,
                         const std::string &generated_at) {
  Json document = Json::object();
  document["generated_at"] = generated_at;
  document["state"] = trust.state ? Json(*trust.state) : Json(nullptr);
  document["terms"] = terms;
  document["trust_id"] = trust_id;
  document["trust_name"] = trust.name;
  document["trust_type"] = trust.type;
  return document;
}

Result<std::vector<layout::Asset>> read_export_assets(sqlite::Connection &conn,
                                                      const encryption::Session &session,
                                                      const std::string &trust_id, bool reveal) {
  auto rows = store::read_asset_schedule_rows(conn, trust_id);
  RETURN_IF_ERROR(rows);
  std::vector<layout::Asset> assets;
  assets.reserve(rows->size());
  for (auto &row : *rows)
    assets.push_back(export_asset(session, std::move(row), reveal));
  return assets;
}

Result<std::vector<layout::Document>> read_export_documents(sqlite::Connection &conn,
                                                            const std::string &trust_id) {
  auto rows = store::read_document_exhibit_rows(conn, trust_id);
  RETURN_IF_ERROR(rows);
  std::vector<layout::Document> documents;
  documents.reserve(rows->size());
  for (auto &row : *rows)
    documents.push_back(layout::Document{std::move(row.name), std::move(row.type)});
  return documents;
}

Result<std::string> export_terms_pdf(sqlite::Connection &conn, const encryption::Session &session,
                                     const std::string &trust_id, const std::string &output_path,
                                     std::optional<bool> include_assets,
                                     std::optional<bool> include_documents) {
  return export_terms_document(conn, session, TermsFormat::pdf, trust_id, output_path,
                               include_assets, include_documents);
}

Result<std::string> export_terms_docx(sqlite::Connection &conn, const encryption::Session &session,
                                      const std::string &trust_id, const std::string &output_path,
                                      std::optional<bool> include_assets,
                                      std::optional<bool> include_documents) {
  return export_terms_document(conn, session, TermsFormat::docx, trust_id, output_path,
                               include_assets, include_documents);
}

Result<std::string> export_terms_json(sqlite::Connection &conn, const std::string &trust_id) {
  auto terms = services::TermsService::generate_terms(conn, trust_id);
  RETURN_IF_ERROR(terms);
  auto trust = store::read_trust(conn, trust_id);
  RETURN_IF_ERROR(trust);
  return indented(terms_json_document(trust_id, *trust, *terms, timeutil::now_rfc3339()));
}

Result<std::string> export_terms_json_to_file(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &trust_id,
                                              const std::string &output_path) {
  const bool reveal = services::export_reveal(session);
  auto source = read_terms_of_trust(conn, session, trust_id, reveal);
  RETURN_IF_ERROR(source);
  std::string text = indented(
      terms_json_document(trust_id, source->trust, source->terms, timeutil::now_rfc3339()));
  RETURN_IF_ERROR(services::write_private_file_atomic(output_path, text));
  support::best_effort(
      services::AuditService::log(conn, trust_id, "export", "terms_json", trust_id,
                                  fmt::format("Exported terms JSON: {}", output_path)),
      "Writing the audit record");
  return output_path;
}

} // namespace vellacorde::commands
