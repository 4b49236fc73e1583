/*
 * Declares one function per command group, each returning its commands by value. The gathering
 * code puts these functions in one braced list and calls them in turn, so they all need this same
 * signature. A new group must be added to that list too, as a declaration here does not register
 * it.
 */
#pragma once
// The typed declarations of each command group (app/<group>_commands.cpp).
#include <vector>

#include "lib/command.hpp"

namespace vellacorde::app {

std::vector<lib::Command> core_commands(); // ping
std::vector<lib::Command> trust_commands();
std::vector<lib::Command> entity_commands();
std::vector<lib::Command> grantor_version_commands();
std::vector<lib::Command> asset_link_commands();
std::vector<lib::Command> tax_id_commands();
std::vector<lib::Command> audit_commands();
std::vector<lib::Command> lock_commands();
std::vector<lib::Command> recovery_commands();
std::vector<lib::Command> template_commands();
std::vector<lib::Command> terms_commands();
std::vector<lib::Command> clause_commands();
std::vector<lib::Command> working_copy_commands();
std::vector<lib::Command> terms_version_commands();
std::vector<lib::Command> amendment_commands();
std::vector<lib::Command> export_commands();
std::vector<lib::Command> backup_commands();

} // namespace vellacorde::app
