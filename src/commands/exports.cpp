/*
 * Exports a trust's terms as PDF, DOCX or JSON. The three commands that write a file go through
 * export_terms, which picks the format's row in kTermsExports, generates the final terms, builds
 * the laid-out document when the row asks for one, calls the row's writer and then logs the audit
 * record. export_terms_json stands apart: it returns the JSON text and takes neither the table nor
 * the audit path. Both JSON forms get their shape from terms_json_document.
 */
#include "commands/exports.hpp"

#include <utility>

#include <fmt/format.h>

#include "commands/records.hpp"
#include "services/audit_service.hpp"
#include "services/docx_service.hpp"
#include "services/export_reveal.hpp"
#include "services/file_output.hpp"
#include "services/pdf_service.hpp"
#include "services/terms_service.hpp"
#include "store/export_rows.hpp"
#include "store/trust_rows.hpp"
#include "support/best_effort.hpp"
#include "support/log.hpp"
#include "support/time.hpp"

namespace vellacorde::commands {
namespace {

namespace layout = services::terms_document;

constexpr const char *kLogTarget = "vellacorde_lib::commands";

// An asset as the schedules print it, its protected columns shown as the export shows them.
layout::Asset export_asset(const encryption::Session &session, store::Asset row, bool reveal) {
  // Changes the row in place, so it has to run before the fields are moved out into the layout
  // asset.
  services::show_protected_columns(session, row, reveal);
  layout::Asset asset;
  asset.name = std::move(row.name);
  asset.asset_type = row.asset_type.value_or("");
  asset.description = std::move(row.description);
  asset.value = row.value;
  asset.account_number = row.account_number.value_or("");
  asset.institution = std::move(row.institution);
  return asset;
}

// What a terms export writes: the trust, its final terms and, for the documents, the terms
// document built from them.
struct TermsExportSource {
  // The references and the pointer refer to the caller's objects, so a source is good only for the
  // duration of the write call.
  const std::string &trust_id;
  const Trust &trust;
  const std::string &terms;
  const layout::TermsDocument *document; // null for the JSON file
};

// Each writer answers how many characters no installed font could print (the PDF only: the
// other formats leave the drawing to their readers).
Result<std::size_t> write_pdf(const TermsExportSource &source, const std::string &path) {
  // Filled in by the PDF service and passed up to the caller through PdfExported.
  std::size_t unprinted = 0;
  auto written = services::PdfService::generate_terms_pdf(*source.document, path, &unprinted);
  RETURN_IF_ERROR(written);
  return unprinted;
}

Result<std::size_t> write_docx(const TermsExportSource &source, const std::string &path) {
  auto written = services::DocxService::generate_terms_docx(*source.document, path);
  RETURN_IF_ERROR(written);
  return std::size_t{0};
}

// Reads only the trust and its terms, never the document pointer, which is null for this format.
Result<std::size_t> write_json(const TermsExportSource &source, const std::string &path) {
  RETURN_IF_ERROR(services::write_private_file_atomic(
      path, indented(terms_json_document(source.trust_id, source.trust, source.terms,
                                         timeutil::now_rfc3339()))));
  return std::size_t{0};
}

enum class TermsFormat { pdf, docx, json };

// The terms exports to a file: how each writes and what its audit record says. A new kind of
// export is one row here and its command.
struct TermsExport {
  TermsFormat format;
  bool is_document; // laid out with schedules and exhibit, rather than the JSON text
  Result<std::size_t> (*write)(const TermsExportSource &, const std::string &path);
  std::string_view audit_entity_type;
  std::string_view audit_details; // "{}" is the output path
};

// write_pdf and write_docx dereference the document without a test, so their rows must keep
// is_document true; export_terms builds a document only for such rows.
constexpr TermsExport kTermsExports[] = {
    {TermsFormat::pdf, true, write_pdf, "terms_pdf", "Exported terms PDF: {}"},
    {TermsFormat::docx, true, write_docx, "terms_docx", "Exported terms DOCX: {}"},
    {TermsFormat::json, false, write_json, "terms_json", "Exported terms JSON: {}"},
};

const TermsExport &terms_export(TermsFormat format) {
  for (const auto &kind : kTermsExports) {
    if (kind.format == format)
      return kind;
  }
  return kTermsExports[0]; // every format has its row
}

Result<PdfExported> export_terms(sqlite::Connection &conn, const encryption::Session &session,
                                 TermsFormat format, const std::string &trust_id,
                                 const std::string &output_path, bool include_assets,
                                 bool include_documents) {
  const TermsExport &kind = terms_export(format);
  // Read once, so that the terms and the asset schedule of one export treat protected values
  // alike.
  const bool reveal = services::export_reveal(session);
  // A page sets the values among other words; the JSON file keeps them as the preview does.
  const auto form = kind.is_document ? services::ValueForm::isolated : services::ValueForm::plain;
  ASSIGN_OR_RETURN(auto terms, services::TermsService::generate_final_terms_with_values(
                                   conn, session, trust_id, reveal, form));
  ASSIGN_OR_RETURN(auto trust, store::read_trust(conn, trust_id));

  // Declared outside the branch because the source below points into it until the writer has run.
  // It stays empty for the JSON file.
  std::optional<layout::TermsDocument> document;
  if (kind.is_document) {
    layout::TermsFields fields;
    fields.trust_name = trust.name;
    // A trust without a state prints as "Unknown" in a document, while the JSON file keeps it as
    // null.
    fields.state = trust.state.value_or("Unknown");
    fields.trust_type = trust.type;
    fields.effective_date = trust.effective_date.value_or("");
    fields.terms = terms;
    fields.include_assets = include_assets;
    fields.include_documents = include_documents;
    // The schedule is read only on request. A failed read ends the export here, before the writer
    // has been called.
    if (include_assets) {
      ASSIGN_OR_RETURN(auto assets, read_export_assets(conn, session, trust_id, reveal));
      fields.assets = std::move(assets);
    }
    if (include_documents) {
      ASSIGN_OR_RETURN(auto documents, read_export_documents(conn, trust_id));
      fields.documents = std::move(documents);
    }
    document = layout::build_document(fields);
  }

  const TermsExportSource source{trust_id, trust, terms, document ? &*document : nullptr};
  // A failed write returns from here, so the audit record below is made only for an export that
  // was written.
  ASSIGN_OR_RETURN(auto unprinted, kind.write(source, output_path));
  // The format text comes from the table row, not from a literal at the call, hence fmt::runtime.
  // With the path "out.pdf" the PDF row gives "Exported terms PDF: out.pdf". A failed log call
  // does not change the command's result.
  support::best_effort(services::AuditService::log(
                           conn, trust_id, "export", std::string(kind.audit_entity_type), trust_id,
                           fmt::format(fmt::runtime(kind.audit_details), output_path)),
                       "Writing the audit record");
  return PdfExported{output_path, unprinted};
}

} // namespace

void set_export_reveal(encryption::Session &session, bool reveal) {
  services::set_export_reveal(session, reveal);
  log::info(kLogTarget, "Export reveal set to: {}", reveal);
}

// The time is a parameter, so the same arguments give the same document.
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
  ASSIGN_OR_RETURN(auto rows, store::read_asset_schedule_rows(conn, trust_id));
  std::vector<layout::Asset> assets;
  assets.reserve(rows.size());
  // Each row is moved from as it is converted, and the assets keep the order of the query.
  for (auto &row : rows)
    assets.push_back(export_asset(session, std::move(row), reveal));
  return assets;
}

Result<std::vector<layout::Document>> read_export_documents(sqlite::Connection &conn,
                                                            const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto rows, store::read_document_exhibit_rows(conn, trust_id));
  std::vector<layout::Document> documents;
  documents.reserve(rows.size());
  // A document without a type gets an empty one.
  for (auto &row : rows)
    documents.push_back(layout::Document{std::move(row.name), row.doc_type.value_or("")});
  return documents;
}

Result<PdfExported> export_terms_pdf(sqlite::Connection &conn, const encryption::Session &session,
                                     const std::string &trust_id, const std::string &output_path,
                                     std::optional<bool> include_assets,
                                     std::optional<bool> include_documents) {
  // A flag that was not given counts as false, so the schedule and the exhibit appear only when
  // asked for.
  return export_terms(conn, session, TermsFormat::pdf, trust_id, output_path,
                      include_assets.value_or(false), include_documents.value_or(false));
}

Result<std::string> export_terms_docx(sqlite::Connection &conn, const encryption::Session &session,
                                      const std::string &trust_id, const std::string &output_path,
                                      std::optional<bool> include_assets,
                                      std::optional<bool> include_documents) {
  ASSIGN_OR_RETURN(auto written,
                   export_terms(conn, session, TermsFormat::docx, trust_id, output_path,
                                include_assets.value_or(false), include_documents.value_or(false)));
  // Only the path is returned: the DOCX writer reports 0 unprinted characters every time, so
  // nothing is lost.
  return written.output_path;
}

// Uses generate_terms, without a session or the export-reveal flag, whereas the file export uses
// the final terms with values. The two can therefore differ in their "terms" text.
Result<std::string> export_terms_json(sqlite::Connection &conn, const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto terms, services::TermsService::generate_terms(conn, trust_id));
  ASSIGN_OR_RETURN(auto trust, store::read_trust(conn, trust_id));
  return indented(terms_json_document(trust_id, trust, terms, timeutil::now_rfc3339()));
}

Result<std::string> export_terms_json_to_file(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &trust_id,
                                              const std::string &output_path) {
  // The two false flags have no effect for JSON, since schedules and exhibits are read only for
  // laid-out documents.
  ASSIGN_OR_RETURN(auto written, export_terms(conn, session, TermsFormat::json, trust_id,
                                              output_path, false, false));
  return written.output_path;
}

} // namespace vellacorde::commands
