/*
 * Declares the exports of terms and certificates to PDF, DOCX and JSON, along with the switch for
 * revealing protected values. Exports that write a file take an output path; export_terms_json and
 * generate_certificate take none and reply with their text.
 */
#include "command_table/command_groups.hpp"
#include "commands/certificate.hpp"
#include "commands/exports.hpp"

namespace vellacorde::command_table {

// The terms and certificate exports, and whether they show protected values in full.
std::vector<dispatch::Command> export_commands() {
  // Only the reveal switch is marked to run while locked. The two PDF exports share
  // pdf_export_reply as their writer, while the others reply with plain text.
  return {
      command("set_export_reveal", run<&c::set_export_reveal>(), arg<bool>("reveal"))
          .runs_while_locked(WhileLocked::always),
      command("export_terms_pdf", run<&c::export_terms_pdf>(c::pdf_export_reply), kTrustId, kOutputPath,
              kIncludeAssets, kIncludeDocuments),
      command("export_terms_docx", run<&c::export_terms_docx>(reply_text), kTrustId, kOutputPath,
              kIncludeAssets, kIncludeDocuments),
      command("export_terms_json", run<&c::export_terms_json>(reply_text), kTrustId),
      command("export_terms_json_to_file", run<&c::export_terms_json_to_file>(reply_text), kTrustId,
              kOutputPath),
      command("generate_certificate", run<&c::generate_certificate>(reply_text), kTrustId,
              kSelectedPowers),
      command("export_certificate_pdf", run<&c::export_certificate_pdf>(c::pdf_export_reply), kTrustId,
              kOutputPath, kSelectedPowers),
  };
}

} // namespace vellacorde::command_table
