#pragma once
// The rules of the record commands over the eight kinds of record attached to a trust: which
// entity types exist, what a create, update or delete checks, encryption of protected fields on
// write and decryption on read, the audit record, a grantor's version and the trust's stamp.
// Each write stores the record, its audit entry (a grantor's version too) and the trust's stamp
// in one transaction, so a failure leaves nothing behind; the trust's terms are rebuilt after
// the commit. A value that the record's reader could not take back is refused first, naming its
// field (db::check_storable). All of it runs on a connection whose lock the caller holds.
#include <string>

#include "encryption/session.hpp"
#include "store/records.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::services {

struct RecordService {
  // The trust and all eight lists, protected fields decrypted where the held key opens them.
  static Result<store::EntityResponse>
  read(sqlite::Connection &conn, const encryption::Session &session, const std::string &trust_id);

  // The same records as reply_text(read(...)), written row by row as the lists are read, so that
  // a large trust is never held as records all at once.
  static Result<std::string> read_reply(sqlite::Connection &conn,
                                        const encryption::Session &session,
                                        const std::string &trust_id);

  // Returns the new record's id. `data` that is not an object counts as an empty one.
  static Result<std::string> create(sqlite::Connection &conn, const encryption::Session &session,
                                    const std::string &entity_type, const std::string &trust_id,
                                    const std::string &name, const Json &data);

  // Returns `id`. Only keys present in `data` change their columns; the record must belong to
  // `trust_id` ("Query returned no rows" otherwise).
  static Result<std::string> update(sqlite::Connection &conn, const encryption::Session &session,
                                    const std::string &entity_type, const std::string &id,
                                    const std::string &trust_id, const Json &data);

  // Deletes the record with its dependent rows; the record must belong to `trust_id` ("Query
  // returned no rows" otherwise).
  static Status remove(sqlite::Connection &conn, const std::string &entity_type,
                       const std::string &id, const std::string &trust_id);
};

} // namespace vellacorde::services
