#pragma once
// One-time encryption of personal data stored in plain text before a data key existed.
#include "encryption/session.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

// Encrypts, with the held key, every non-empty plain value of every protected column and each
// plain tax id; values that already count as encrypted are left alone. Does nothing while no
// key is held. The caller holds the connection lock.
Status migrate_plaintext_pii(sqlite::Connection &conn, const Session &session);

// Runs the migration unless the settings marker says it has completed, then writes the marker.
// Called whenever a data key becomes held.
Status run_pending_pii_migration(sqlite::Connection &conn, const Session &session);

} // namespace vellacorde::encryption
