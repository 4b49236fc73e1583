#pragma once
// Application-level security events (unlocks, failed unlocks, passphrase changes). They concern
// no trust, so the trust-bound audit table cannot hold them; they live in their own table
// `security_events` (created on first use) and are listed beside the audit records with the
// trust id "system".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_types.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

inline constexpr const char *kSystemTrustId = "system";

// The seven fields of an audit record, in the same order; `trust_id` is always "system".
using store::SecurityEvent;

// Writes one event with a new id and the current UTC time; the caller holds the connection
// lock. Callers ignore the result, as for audit records.
Status log_security_event(sqlite::Connection &conn, std::string_view action,
                          std::string_view entity_type, std::string_view entity_id,
                          std::string_view details);

// The newest `limit` events, newest first. An unreadable row is left out.
Result<std::vector<SecurityEvent>> list_security_events(sqlite::Connection &conn,
                                                        std::uint32_t limit);

} // namespace vellacorde::encryption
