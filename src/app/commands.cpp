// Every command the page can call, gathered for the dispatcher. The record and backup
// groups still bind their handlers by name (lib/handlers.hpp); their table entries are here.
#include <stdexcept>

#include "app/command_groups.hpp"
#include "lib/handlers.hpp"

namespace vellacorde::app {
namespace {

using lib::ArgInfo;
using lib::ArgType;
using lib::Command;
using lib::CommandInfo;

void append(std::vector<Command> &all, std::vector<Command> group) {
  for (auto &command : group)
    all.push_back(std::move(command));
}

// Pairs the table entries of a group bound by name with its handlers.
void append_bound(std::vector<Command> &all, std::vector<CommandInfo> infos,
                  void (*bind)(lib::HandlerMap &)) {
  lib::HandlerMap map;
  bind(map);
  for (auto &info : infos) {
    auto handler = map.find(info.name);
    if (handler == map.end())
      throw std::logic_error("a table entry has no handler");
    all.push_back(Command{std::move(info), handler->second});
  }
}

std::vector<Command> gather() {
  std::vector<Command> all;
  append(all, core_commands());
  append(all, trust_commands());
  append_bound(
      all,
      {{"get_entities", true, {{"trustId", ArgType::text}}},
       {"create_entity",
        true,
        {{"entityType", ArgType::text},
         {"trustId", ArgType::text},
         {"name", ArgType::text},
         {"data", ArgType::json}}},
       {"update_entity",
        true,
        {{"entityType", ArgType::text},
         {"id", ArgType::text},
         {"trustId", ArgType::text},
         {"data", ArgType::json}}},
       {"delete_entity",
        true,
        {{"entityType", ArgType::text}, {"id", ArgType::text}, {"trustId", ArgType::text}}}},
      lib::add_entity_handlers);
  append(all, grantor_version_commands());
  append(all, asset_link_commands());
  append(all, tax_id_commands());
  append(all, audit_commands());
  append(all, lock_commands());
  append(all, recovery_commands());
  append(all, template_commands());
  append(all, terms_commands());
  append(all, clause_commands());
  append(all, working_copy_commands());
  append(all, terms_version_commands());
  append(all, amendment_commands());
  append(all, export_commands());
  append_bound(all,
               {{"export_full_backup", true, {{"outputPath", ArgType::text}}},
                {"import_full_backup", true, {{"backupPath", ArgType::text}}},
                {"export_unencrypted_backup", true, {{"outputPath", ArgType::text}}}},
               lib::add_backup_handlers);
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
