#pragma once
// The eight kinds of record attached to a trust: reading them (with protected fields decrypted)
// and creating, updating and deleting one record at a time.
#include <string>

#include "commands/records.hpp"
#include "db/database.hpp"
#include "encryption/session.hpp"
#include "store/entity_rows.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// The trust and all eight lists as stored, without decrypting; fails like get_entities.
using store::read_trust_records;

// Commands. Each write stores the record, its audit entry (a grantor's version too) and the
// trust's stamp in one transaction, so a failure leaves nothing behind; the trust's terms are
// rebuilt after the commit. A value that the record's reader could not take back is refused
// first, naming its field (db::check_storable).
Result<EntityResponse> get_entities(sqlite::Connection &conn, const encryption::Session &session,
                                    const std::string &trust_id);
// The same reply as reply_text(get_entities(...)), written row by row as the lists are read, so
// that a large trust is never held as records all at once. The command's handler uses it.
Result<std::string> get_entities_reply(sqlite::Connection &conn, const encryption::Session &session,
                                       const std::string &trust_id);
// Returns the new record's id.
Result<std::string> create_entity(sqlite::Connection &conn, const encryption::Session &session,
                                  const std::string &entity_type, const std::string &trust_id,
                                  const std::string &name, const Json &data);
// Returns `id`. Only keys present in `data` change their columns; the record must belong to
// `trust_id` ("Query returned no rows" otherwise).
Result<std::string> update_entity(sqlite::Connection &conn, const encryption::Session &session,
                                  const std::string &entity_type, const std::string &id,
                                  const std::string &trust_id, const Json &data);
// Deletes the record with its dependent rows; the record must belong to `trust_id` ("Query
// returned no rows" otherwise).
Status delete_entity(sqlite::Connection &conn, const std::string &entity_type,
                     const std::string &id, const std::string &trust_id);

} // namespace vellacorde::commands
