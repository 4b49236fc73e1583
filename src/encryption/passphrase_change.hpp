#pragma once
// Replacing the passphrase as one unit: the new wrapped data key, every re-encrypted value, the
// removal of an older verifier and the keyring item the installation uses commit together or
// not at all, and what is held in memory changes only after the database has committed.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "encryption/crypto.hpp"
#include "encryption/session.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::encryption {

struct NewPassphrase {
  // The settings value of the wrapped key: the passphrase check from now on.
  std::string verifier;
  DataKey key;
};

// A new random data key wrapped under `passphrase` (the slow part, run before any lock where
// the caller can).
Result<NewPassphrase> make_new_passphrase(std::string_view passphrase);

// The transaction commit_new_passphrase runs in (BEGIN IMMEDIATE). A database of the older form
// is rebuilt first, since VACUUM cannot run inside a transaction: no earlier verifier, salt or
// value under a key derived from one then stays readable in its free space. A failed rebuild is
// logged, and the change goes on.
Result<sqlite::Transaction> begin_passphrase_change(sqlite::Connection &conn);

// Inside `transaction` (from begin_passphrase_change, opened by the caller, who may already have
// written to it): stores the wrapped key, removes an older verifier and what was kept under it,
// re-encrypts every encrypted value from `old_key` (when not null) to the new key, saves the new
// key in the credential store and commits. What the transaction replaces is overwritten in the
// file, not left in free pages.
//
// The keyring's copy is written before the commit: the new key goes to a new item, which the
// installation id names from a write inside this transaction, and the item of the old key is
// left as it is. Killed before the commit, the id still names the old key's item; after it, the
// new one's: with the app lock off the next start opens the data either way. (A key found in
// the keyring that is not the data's is refused by the stored key check, and the start then
// waits for the passphrase.) With the app lock off a key the keyring cannot take fails the
// change; with it on the passphrase opens the data and the copy is bookkeeping.
//
// On failure the transaction is rolled back and nothing held in memory changes. On success
// `session` holds the new verifier and key.
Status commit_new_passphrase(sqlite::Connection &conn, Session &session,
                             sqlite::Transaction &transaction, const NewPassphrase &change,
                             const DataKey *old_key);

// The points of commit_new_passphrase at which tests stop the process.
enum class CommitPoint { reencrypted, key_saved, committed };
// Called at each point while set; tests only.
void set_commit_point_hook_for_tests(std::function<void(CommitPoint)> hook);

} // namespace vellacorde::encryption
