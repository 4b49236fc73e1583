#pragma once
// Replacing the passphrase as one unit: the new wrapped data key, every re-encrypted value and
// the removal of an older verifier commit together or not at all, and what is held in memory
// changes only after the database has committed. The keyring's copy follows the commit.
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

// Inside `transaction` (BEGIN IMMEDIATE, opened by the caller, who may already have written
// to it): stores the wrapped key, removes an older verifier and what was kept under it,
// re-encrypts every encrypted value from `old_key` (when not null) to the new key, and commits;
// then saves the new key in the credential store. What the transaction replaces is overwritten
// in the file, not left in free pages.
//
// The keyring follows the commit: killed between the two, the database is under the new key and
// the keyring still holds the old one, which the stored key check then refuses, so a start
// with the app lock off asks for the passphrase, which opens the data. (Saved before the commit,
// a kill would leave an older database beside a keyring key it never had, which nothing could
// refuse while no value is encrypted yet.) With the app lock off the keyring must take the key:
// that it can is checked, by saving the key the data is under now, before anything commits.
//
// On failure before the commit the transaction is rolled back and nothing held in memory
// changes. On success `session` holds the new verifier and key.
Status commit_new_passphrase(sqlite::Connection &conn, Session &session,
                             sqlite::Transaction &transaction, const NewPassphrase &change,
                             const DataKey *old_key);

// The points of commit_new_passphrase at which tests stop the process.
enum class CommitPoint { reencrypted, committed, key_saved };
// Called at each point while set; tests only.
void set_commit_point_hook_for_tests(std::function<void(CommitPoint)> hook);

} // namespace vellacorde::encryption
