#include "command_table/command_groups.hpp"
#include "commands/amendments.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> amendment_commands() {
  using namespace dispatch;
  using std::optional;
  using std::string;
  namespace c = commands;
  auto json = [](const Json &j) { return reply_json(j); };
  return {
      command(
          "get_amendments",
          [](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::get_amendments(conn, trust_id), reply_text);
          },
          arg<string>("trustId")),
      command(
          "get_amendment_count",
          [](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::get_amendment_count(conn, trust_id), reply_i32);
          },
          arg<string>("trustId")),
      command(
          "get_amendment_detail",
          [](sqlite::Connection &conn, const string &amendment_id) -> Reply {
            return reply_with(c::get_amendment_detail(conn, amendment_id), reply_text);
          },
          arg<string>("amendmentId")),
      command(
          "create_amendment",
          [json](sqlite::Connection &conn, const string &trust_id, const string &name,
                 const optional<string> &description,
                 const optional<string> &effective_date) -> Reply {
            return reply_with(
                c::create_amendment(conn, trust_id, name, description, effective_date), json);
          },
          arg<string>("trustId"), arg<string>("name"), arg<optional<string>>("description"),
          arg<optional<string>>("effectiveDate")),
      command(
          "update_amendment_status",
          [](sqlite::Connection &conn, const string &amendment_id, const string &status) -> Reply {
            return reply_status(c::update_amendment_status(conn, amendment_id, status));
          },
          arg<string>("amendmentId"), arg<string>("status")),
      command(
          "delete_amendment",
          [](sqlite::Connection &conn, const string &amendment_id) -> Reply {
            return reply_status(c::delete_amendment(conn, amendment_id));
          },
          arg<string>("amendmentId")),
      command(
          "add_amendment_clause",
          [json](sqlite::Connection &conn, const string &amendment_id,
                 const optional<string> &clause_id, const string &action,
                 const optional<string> &original_text, const string &new_text,
                 const optional<bool> &is_included_in_terms) -> Reply {
            return reply_with(c::add_amendment_clause(conn, amendment_id, clause_id, action,
                                                      original_text, new_text,
                                                      is_included_in_terms),
                              json);
          },
          arg<string>("amendmentId"), arg<optional<string>>("clauseId"), arg<string>("action"),
          arg<optional<string>>("originalText"), arg<string>("newText"),
          arg<optional<bool>>("isIncludedInTerms")),
      command(
          "add_amendment_signature",
          [json](sqlite::Connection &conn, const string &amendment_id, const string &signer_name,
                 const string &signer_type, const string &signed_date,
                 const optional<string> &notes) -> Reply {
            return reply_with(c::add_amendment_signature(conn, amendment_id, signer_name,
                                                         signer_type, signed_date, notes),
                              json);
          },
          arg<string>("amendmentId"), arg<string>("signerName"), arg<string>("signerType"),
          arg<string>("signedDate"), arg<optional<string>>("notes")),
      command(
          "get_amendment_clauses_for_terms",
          [](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::get_amendment_clauses_for_terms(conn, trust_id), reply_text);
          },
          arg<string>("trustId")),
      command(
          "toggle_amendment_clause_in_terms",
          [](sqlite::Connection &conn, const string &clause_id, const bool &is_included) -> Reply {
            return reply_status(c::toggle_amendment_clause_in_terms(conn, clause_id, is_included));
          },
          arg<string>("clauseId"), arg<bool>("isIncluded")),
      command(
          "promote_amendment_clause_to_global",
          [](sqlite::Connection &conn, const string &clause_id) -> Reply {
            return reply_status(c::promote_amendment_clause_to_global(conn, clause_id));
          },
          arg<string>("clauseId")),
  };
}

} // namespace vellacorde::command_table
