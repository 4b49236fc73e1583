#include "command_table/command_groups.hpp"
#include "commands/clause_working_copy.hpp"
#include "commands/clauses.hpp"

namespace vellacorde::command_table {

// The stored clause configuration of a trust.
std::vector<dispatch::Command> clause_commands() {
  return {
      command("get_trust_clause_configs", run<&c::get_trust_clause_configs>(reply_text), kTrustId),
      command("save_trust_clause_configs", run<&c::save_trust_clause_configs>(), kTrustId,
              kClauses),
  };
}

// The working copy of a trust's clause configuration, edited before it is kept.
std::vector<dispatch::Command> working_copy_commands() {
  return {
      command("get_temp_clause_configs", run<&c::get_temp_clause_configs>(reply_text), kTrustId),
      command("save_temp_clause_configs", run<&c::save_temp_clause_configs>(), kTrustId, kClauses),
      command("check_temp_exists", run<&c::check_temp_exists>(reply_bool), kTrustId),
      command("flush_temp_to_final", run<&c::flush_temp_to_final>(), kTrustId),
  };
}

} // namespace vellacorde::command_table
