/*
 * Declares the amendment commands as a table: each entry ties a name to a function in
 * commands/amendments.hpp and lists its arguments. The arguments follow the order of the
 * function's parameters after the connection, so the two must be changed together.
 */
#include "command_table/command_groups.hpp"
#include "commands/amendments.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> amendment_commands() {
  // The writer given to run follows the function's result: reply_text for a string, reply_i32 for
  // the count, as_json for a Json value, and none where only a Status comes back. An optional
  // argument reaches the function as an empty optional when it has no value; for
  // isIncludedInTerms, add_amendment_clause then uses false.
  return {
      command("get_amendments", run<&c::get_amendments>(reply_text), kTrustId),
      command("get_amendment_count", run<&c::get_amendment_count>(reply_i32), kTrustId),
      command("get_amendment_detail", run<&c::get_amendment_detail>(reply_text), kAmendmentId),
      command("create_amendment", run<&c::create_amendment>(as_json), kTrustId, kName,
              arg<OptionalText>("description"), kEffectiveDate),
      command("update_amendment_status", run<&c::update_amendment_status>(), kAmendmentId,
              arg<std::string>("status")),
      command("delete_amendment", run<&c::delete_amendment>(), kAmendmentId),
      command("add_amendment_clause", run<&c::add_amendment_clause>(as_json), kAmendmentId,
              arg<OptionalText>("clauseId"), arg<std::string>("action"),
              arg<OptionalText>("originalText"), arg<std::string>("newText"),
              arg<std::optional<bool>>("isIncludedInTerms")),
      command("add_amendment_signature", run<&c::add_amendment_signature>(as_json), kAmendmentId,
              arg<std::string>("signerName"), arg<std::string>("signerType"),
              arg<std::string>("signedDate"), arg<OptionalText>("notes")),
      command("get_amendment_clauses_for_terms",
              run<&c::get_amendment_clauses_for_terms>(reply_text), kTrustId),
      command("toggle_amendment_clause_in_terms", run<&c::toggle_amendment_clause_in_terms>(),
              kClauseId, arg<bool>("isIncluded")),
      command("promote_amendment_clause_to_global", run<&c::promote_amendment_clause_to_global>(),
              kClauseId),
  };
}

} // namespace vellacorde::command_table
