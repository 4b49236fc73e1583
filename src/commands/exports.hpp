#pragma once
// The export-reveal switch and the exports of a trust's terms: PDF and DOCX with optional
// asset schedules and document exhibit, and the terms JSON document as text or as a file.
#include <optional>
#include <string>
#include <vector>

#include "commands/pdf_export_reply.hpp"
#include "commands/records.hpp"
#include "db/database.hpp"
#include "encryption/session.hpp"
#include "services/terms_document.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands {

// Sets the session's export-reveal choice for the exports that follow and logs the new value.
void set_export_reveal(encryption::Session &session, bool reveal);

// The terms JSON document: generated_at, state, terms, trust_id, trust_name, trust_type.
Json terms_json_document(const std::string &trust_id, const Trust &trust, const std::string &terms,
                         const std::string &generated_at);

// The trust's asset rows for the schedules, their protected columns revealed or hidden as the
// export prints them; rows that cannot be read are left out.
Result<std::vector<services::terms_document::Asset>>
read_export_assets(sqlite::Connection &conn, const encryption::Session &session,
                   const std::string &trust_id, bool reveal);
// The trust's document rows for the exhibit; rows that cannot be read are left out.
Result<std::vector<services::terms_document::Document>>
read_export_documents(sqlite::Connection &conn, const std::string &trust_id);

Result<PdfExported> export_terms_pdf(sqlite::Connection &conn, const encryption::Session &session,
                                     const std::string &trust_id, const std::string &output_path,
                                     std::optional<bool> include_assets,
                                     std::optional<bool> include_documents);
Result<std::string> export_terms_docx(sqlite::Connection &conn, const encryption::Session &session,
                                      const std::string &trust_id, const std::string &output_path,
                                      std::optional<bool> include_assets,
                                      std::optional<bool> include_documents);
// The document with the terms as assembled, placeholders unfilled; writes nothing.
Result<std::string> export_terms_json(sqlite::Connection &conn, const std::string &trust_id);
// The document with the final terms, filled with the export-reveal flag, written to the path.
Result<std::string> export_terms_json_to_file(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &trust_id,
                                              const std::string &output_path);

} // namespace vellacorde::commands
