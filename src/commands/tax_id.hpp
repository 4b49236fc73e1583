#pragma once
// A trust's tax id: the member "tax_id" of its trust_settings object, stored protected.
#include <optional>
#include <string>

#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// The tax id in plain where the held key opens it, else as stored; absent when none is stored.
Result<std::optional<std::string>> get_trust_tax_id(sqlite::Connection &conn,
                                                    const encryption::Session &session,
                                                    const std::string &trust_id);
Status set_trust_tax_id(sqlite::Connection &conn, const encryption::Session &session,
                        const std::string &trust_id, const std::string &tax_id);
Status clear_trust_tax_id(sqlite::Connection &conn, const std::string &trust_id);

} // namespace vellacorde::commands
