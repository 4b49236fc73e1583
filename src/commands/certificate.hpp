#pragma once
// The certificate of trust: the short statement a trustee shows a bank or title company. As
// plain text (generate_certificate), which always hides the parties' protected values and
// masks the tax id, and as a PDF (export_certificate_pdf), which hides or reveals them by the
// export-reveal flag. Both gather the records and draw the one certificate model of them.
#include <optional>
#include <string>
#include <vector>

#include "commands/pdf_export_reply.hpp"
#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

Result<std::string>
generate_certificate(sqlite::Connection &conn, const encryption::Session &session,
                     const std::string &trust_id,
                     const std::optional<std::vector<std::string>> &selected_powers);

Result<PdfExported>
export_certificate_pdf(sqlite::Connection &conn, const encryption::Session &session,
                       const std::string &trust_id, const std::string &output_path,
                       const std::optional<std::vector<std::string>> &selected_powers);

} // namespace vellacorde::commands
