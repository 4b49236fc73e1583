#pragma once
// Replacing the passphrase as one unit: the new verifier, every re-encrypted value and the
// persisted data key change together or not at all, and what is held in memory changes only
// after the database has committed.
#include <optional>
#include <string>
#include <string_view>

#include "encryption/backup_key.hpp"
#include "encryption/crypto.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

struct NewPassphrase {
  std::string verifier;
  DataKey key;
  WrappedDataKey backup_key; // the new key wrapped under the new passphrase, for backups
};

// A fresh verifier, the data key derived from it and that key wrapped for backups (the slow
// part, run before any lock where the caller can).
Result<NewPassphrase> make_new_passphrase(std::string_view passphrase);

// Inside `transaction` (BEGIN IMMEDIATE, opened by the caller, who may already have written
// to it): stores the verifier and the wrapped key, re-encrypts every encrypted value from `old_key`
// (when not null) to the new key, saves the new key in the credential store and commits. On failure
// the transaction is rolled back, the store is given back the old key if it was changed, and
// nothing held in memory changes. On success `session` holds the new verifier and key.
Status commit_new_passphrase(sqlite::Connection &conn, Session &session,
                             sqlite::Transaction &transaction, const NewPassphrase &change,
                             const DataKey *old_key);

} // namespace vellacorde::encryption
