#pragma once
// The typed declarations of each command group (command_table/<group>_commands.cpp).
#include <vector>

#include "dispatch/command.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> core_commands(); // ping
std::vector<dispatch::Command> trust_commands();
std::vector<dispatch::Command> entity_commands();
std::vector<dispatch::Command> grantor_version_commands();
std::vector<dispatch::Command> asset_link_commands();
std::vector<dispatch::Command> tax_id_commands();
std::vector<dispatch::Command> audit_commands();
std::vector<dispatch::Command> lock_commands();
std::vector<dispatch::Command> recovery_commands();
std::vector<dispatch::Command> template_commands();
std::vector<dispatch::Command> terms_commands();
std::vector<dispatch::Command> clause_commands();
std::vector<dispatch::Command> working_copy_commands();
std::vector<dispatch::Command> terms_version_commands();
std::vector<dispatch::Command> amendment_commands();
std::vector<dispatch::Command> export_commands();
std::vector<dispatch::Command> backup_commands();

} // namespace vellacorde::command_table
