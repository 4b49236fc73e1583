#pragma once
// A grantor's numbered history of its stored fields.
#include <string>
#include <vector>

#include "commands/records.hpp"
#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

Result<GrantorVersion> create_grantor_version(sqlite::Connection &conn,
                                              const std::string &grantor_id);
// Highest version first, the protected fields of `entity_type` decrypted where the held key
// opens them.
Result<std::vector<GrantorVersion>> get_grantor_versions(sqlite::Connection &conn,
                                                         const encryption::Session &session,
                                                         const std::string &grantor_id,
                                                         const std::string &entity_type);
// Saves the grantor's present state as a new version, then copies the chosen version onto the
// grantor; returns the chosen version as stored.
Result<GrantorVersion> restore_grantor_version(sqlite::Connection &conn,
                                               const std::string &version_id);

} // namespace vellacorde::commands
