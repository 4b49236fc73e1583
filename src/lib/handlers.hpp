#pragma once
// Each command group binds its handlers into the dispatcher's map by command name.
#include <string_view>
#include <unordered_map>

#include "lib/dispatcher.hpp"

namespace vellacorde::lib {

using HandlerMap = std::unordered_map<std::string_view, Handler>;

void add_core_handlers(HandlerMap &map); // ping
// One function per command group; a group without built commands adds nothing.
void add_trust_handlers(HandlerMap &map);
void add_entity_handlers(HandlerMap &map);
void add_grantor_version_handlers(HandlerMap &map);
void add_asset_link_handlers(HandlerMap &map);
void add_tax_id_handlers(HandlerMap &map);
void add_audit_handlers(HandlerMap &map);
void add_lock_handlers(HandlerMap &map);
void add_recovery_handlers(HandlerMap &map);
void add_terms_handlers(HandlerMap &map);
void add_clause_handlers(HandlerMap &map);
void add_template_handlers(HandlerMap &map);
void add_amendment_handlers(HandlerMap &map);
void add_working_copy_handlers(HandlerMap &map);
void add_terms_version_handlers(HandlerMap &map);
void add_export_handlers(HandlerMap &map);
void add_backup_handlers(HandlerMap &map);

} // namespace vellacorde::lib
