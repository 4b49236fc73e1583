#pragma once
// Command groups still bound by name into a map, their arguments taken by reading index;
// app/commands.cpp gives them their table entries. Every other group declares its
// commands typed (lib/command.hpp).
#include <string_view>
#include <unordered_map>

#include "lib/dispatcher.hpp"

namespace vellacorde::lib {

using HandlerMap = std::unordered_map<std::string_view, Handler>;

void add_entity_handlers(HandlerMap &map);
void add_backup_handlers(HandlerMap &map);

} // namespace vellacorde::lib
