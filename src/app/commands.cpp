// Every command the page can call, gathered for the dispatcher in the order of its table.
#include "app/command_groups.hpp"

namespace vellacorde::app {
namespace {

std::vector<lib::Command> gather() {
  std::vector<lib::Command> all;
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
} // namespace vellacorde::app

namespace vellacorde::lib {

const std::vector<Command> &all_commands() {
  static const std::vector<Command> all = app::gather();
  return all;
}

} // namespace vellacorde::lib
