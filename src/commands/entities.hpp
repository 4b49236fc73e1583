#pragma once
// The eight kinds of record attached to a trust: reading them (with protected fields decrypted)
// and creating, updating and deleting one record at a time.
#include <string>
#include <string_view>
#include <vector>

#include "commands/records.hpp"
#include "db/database.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands {

// Readers of one trust's rows in insertion order, values exactly as stored (protected fields
// not decrypted). They run on the caller's locked connection; the first row that cannot be read
// fails the list with the conversion text naming the column.
Result<std::vector<Beneficiary>> read_beneficiaries(sqlite::Connection &conn,
                                                    const std::string &trust_id);
Result<std::vector<Trustee>> read_trustees(sqlite::Connection &conn, const std::string &trust_id);
Result<std::vector<Grantor>> read_grantors(sqlite::Connection &conn, const std::string &trust_id);
Result<std::vector<Representative>> read_representatives(sqlite::Connection &conn,
                                                         const std::string &trust_id);
Result<std::vector<TrustProtector>> read_trust_protectors(sqlite::Connection &conn,
                                                          const std::string &trust_id);
Result<std::vector<Asset>> read_assets(sqlite::Connection &conn, const std::string &trust_id);
Result<std::vector<Document>> read_documents(sqlite::Connection &conn, const std::string &trust_id);
Result<std::vector<MeetingMinute>> read_meeting_minutes(sqlite::Connection &conn,
                                                        const std::string &trust_id);

// The trust and all eight lists as stored; fails like get_entities, without decrypting.
Result<EntityResponse> read_trust_records(sqlite::Connection &conn, const std::string &trust_id);

// The decryption pass over one list: the protected fields of `entity_type` that a record holds
// go through encryption::decrypt_entity_fields and come back in plain where the held data key
// opens them. A record whose result does not read back stays as it was. Exists for Grantor,
// Trustee, Beneficiary, Representative, TrustProtector, Asset and GrantorVersion.
template <class R> void decrypt_list(std::string_view entity_type, std::vector<R> &records);

// The pass over the six party and asset lists, each with its own entity type.
void decrypt_records(EntityResponse &records);

// Commands. Each write stores the record, its audit entry (a grantor's version too) and the
// trust's stamp in one transaction, so a failure leaves nothing behind; the trust's terms are
// rebuilt after the commit. A value that the record's reader could not take back is refused
// first, naming its field (db::check_storable).
Result<EntityResponse> get_entities(db::Database &db, const std::string &trust_id);
// The same reply as reply_text(get_entities(...)), written row by row as the lists are read, so
// that a large trust is never held as records all at once. The command's handler uses it.
Result<std::string> get_entities_reply(db::Database &db, const std::string &trust_id);
// Returns the new record's id.
Result<std::string> create_entity(db::Database &db, const std::string &entity_type,
                                  const std::string &trust_id, const std::string &name,
                                  const Json &data);
// Returns `id`. Only keys present in `data` change their columns; the record must belong to
// `trust_id` ("Query returned no rows" otherwise).
Result<std::string> update_entity(db::Database &db, const std::string &entity_type,
                                  const std::string &id, const std::string &trust_id,
                                  const Json &data);
// Deletes the record with its dependent rows; the record must belong to `trust_id` ("Query
// returned no rows" otherwise).
Status delete_entity(db::Database &db, const std::string &entity_type, const std::string &id,
                     const std::string &trust_id);

// The entity type words, in the order the reply lists them.
const std::vector<std::string_view> &entity_types();

} // namespace vellacorde::commands
