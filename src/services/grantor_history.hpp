#pragma once
// A grantor's numbered history of its stored fields: each change of a grantor first saves its
// present state as the next version, and a version can be copied back onto the grantor. All of
// it runs on a connection whose lock the caller holds.
#include <string>
#include <vector>

#include "encryption/session.hpp"
#include "store/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::services {

// Stores the grantor's present row (values as stored) as its next version and writes the
// version's audit record under `trust_id`. A missing grantor gives "Query returned no rows" and
// stores nothing. Inside a caller's transaction, an audit failure that ended the transaction
// fails the snapshot (the version went with it); any other audit failure is only logged.
Result<store::GrantorVersion> snapshot_grantor(sqlite::Connection &conn,
                                               const std::string &grantor_id,
                                               const std::string &trust_id);

// A snapshot of the grantor taken on request, with its audit record, in one transaction; an
// unknown grantor gives "Grantor not found: …".
Result<store::GrantorVersion> save_grantor_version(sqlite::Connection &conn,
                                                   const std::string &grantor_id);

// The grantor's versions, highest first, with the protected fields of `entity_type` decrypted
// where the held key opens them.
Result<std::vector<store::GrantorVersion>> read_grantor_history(sqlite::Connection &conn,
                                                                const encryption::Session &session,
                                                                const std::string &grantor_id,
                                                                const std::string &entity_type);

// Saves the grantor's present state as a new version, copies the chosen version onto the
// grantor, stamps the trust and writes the audit record, in one transaction; the trust's terms
// are rebuilt after the commit. Returns the chosen version as stored.
Result<store::GrantorVersion> restore_grantor(sqlite::Connection &conn,
                                              const std::string &version_id);

} // namespace vellacorde::services
