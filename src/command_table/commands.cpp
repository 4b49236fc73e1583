// Every command the page can call, gathered for the dispatcher in the order of its table.
#include "command_table/command_groups.hpp"

namespace vellacorde::command_table {
namespace {

std::vector<dispatch::Command> gather() {
  std::vector<dispatch::Command> all;
  for (auto group :
       {core_commands, trust_commands, entity_commands, grantor_version_commands,
        asset_link_commands, tax_id_commands, audit_commands, lock_commands, recovery_commands,
        template_commands, terms_commands, clause_commands, working_copy_commands,
        terms_version_commands, amendment_commands, export_commands, backup_commands}) {
    for (auto &command : group())
      all.push_back(std::move(command));
  }
  return all;
}

} // namespace
} // namespace vellacorde::command_table

namespace vellacorde::dispatch {

const std::vector<Command> &all_commands() {
  static const std::vector<Command> all = command_table::gather();
  return all;
}

} // namespace vellacorde::dispatch
