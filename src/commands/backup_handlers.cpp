/*
 * Registers the backup commands in the handler map; each handler passes its first argument as text
 * to its command and hands the result to reply_with.
 */
#include "commands/backup.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

void add_backup_handlers(HandlerMap &map) {
  using namespace commands;
  auto text = [](const std::string &reply) { return reply_text(reply); };
  // `text` is captured by value since the handler outlives this function; `db` must not be null.
  map["export_full_backup"] = [text](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(export_full_backup(*db, a.text(0)), text);
  };
  map["import_full_backup"] = [text](db::Database *db, const Args &a) -> Result<std::string> {
    return reply_with(import_full_backup(*db, a.text(0)), text);
  };
  map["export_unencrypted_backup"] = [text](db::Database *db,
                                            const Args &a) -> Result<std::string> {
    return reply_with(export_unencrypted_backup(*db, a.text(0)), text);
  };
}

} // namespace vellacorde::lib
