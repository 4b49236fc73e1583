#include "command_table/command_groups.hpp"
#include "commands/certificate.hpp"
#include "commands/exports.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

// The terms and certificate exports, and whether they show protected values in full.
std::vector<dispatch::Command> export_commands() {
  using namespace dispatch;
  using std::optional;
  using std::string;
  using Texts = std::vector<string>;
  namespace c = commands;
  auto text = [](const string &value) { return reply_text(value); };
  return {
      command(
          "set_export_reveal",
          [](encryption::Session &session, const bool &reveal) -> Reply {
            c::set_export_reveal(session, reveal);
            return reply_null();
          },
          arg<bool>("reveal"))
          .runs_while_locked(dispatch::WhileLocked::always),
      command(
          "export_terms_pdf",
          [text](sqlite::Connection &conn, encryption::Session &session, const string &trust_id,
                 const string &output_path, const optional<bool> &include_assets,
                 const optional<bool> &include_documents) -> Reply {
            return reply_with(c::export_terms_pdf(conn, session, trust_id, output_path,
                                                  include_assets, include_documents),
                              text);
          },
          arg<string>("trustId"), arg<string>("outputPath"), arg<optional<bool>>("includeAssets"),
          arg<optional<bool>>("includeDocuments")),
      command(
          "export_terms_docx",
          [text](sqlite::Connection &conn, encryption::Session &session, const string &trust_id,
                 const string &output_path, const optional<bool> &include_assets,
                 const optional<bool> &include_documents) -> Reply {
            return reply_with(c::export_terms_docx(conn, session, trust_id, output_path,
                                                   include_assets, include_documents),
                              text);
          },
          arg<string>("trustId"), arg<string>("outputPath"), arg<optional<bool>>("includeAssets"),
          arg<optional<bool>>("includeDocuments")),
      command(
          "export_terms_json",
          [text](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::export_terms_json(conn, trust_id), text);
          },
          arg<string>("trustId")),
      command(
          "export_terms_json_to_file",
          [text](sqlite::Connection &conn, encryption::Session &session, const string &trust_id,
                 const string &output_path) -> Reply {
            return reply_with(c::export_terms_json_to_file(conn, session, trust_id, output_path),
                              text);
          },
          arg<string>("trustId"), arg<string>("outputPath")),
      command(
          "generate_certificate",
          [text](sqlite::Connection &conn, encryption::Session &session, const string &trust_id,
                 const optional<Texts> &selected_powers) -> Reply {
            return reply_with(c::generate_certificate(conn, session, trust_id, selected_powers),
                              text);
          },
          arg<string>("trustId"), arg<optional<Texts>>("selectedPowers")),
      command(
          "export_certificate_pdf",
          [text](sqlite::Connection &conn, encryption::Session &session, const string &trust_id,
                 const string &output_path, const optional<Texts> &selected_powers) -> Reply {
            return reply_with(
                c::export_certificate_pdf(conn, session, trust_id, output_path, selected_powers),
                text);
          },
          arg<string>("trustId"), arg<string>("outputPath"),
          arg<optional<Texts>>("selectedPowers")),
  };
}

} // namespace vellacorde::command_table
