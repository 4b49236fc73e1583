#pragma once
// The persisted copy of the data key in the credential store, which lets the application open
// protected data while the app lock is switched off. Each installation (data folder) keeps its
// own items, the current one named by the installation id in `settings`, so that another
// installation on the same desktop never replaces it; an item, once written, is never removed
// and its key never changed (only an item still under the label every item once had is given
// its folder's label). Older databases kept the key in `settings` under
// db_encryption_key, and older versions in one item that named no installation; the first
// read copies either into this installation's item (the settings row is then removed; an
// earlier version's item stays, as another installation may still read it).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/file_identity.hpp"
#include "encryption/crypto.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"
#include "support/time.hpp"

namespace vellacorde::encryption {

// This installation's id, made and stored the first time it is needed.
Result<std::string> ensure_installation_id(sqlite::Connection &conn);

// Start-up: this installation's id, bound to `data_folder` (its filesystem's id and inode are
// noted beside the id, so that a remount under another device number keeps it). A database
// whose id was made in another folder (a file copy of the data folder, a restore from a
// file-level backup) or whose id names no folder (an earlier release) takes a new id, and a
// copy of the old id's keyring item when its key opens the stored data; the old item is never
// changed or removed, since the folder it was made in may still use it. While the keyring
// cannot be read or take the copy, the old id stays, unbound, for a later start. A folder that
// an earlier release noted by device and inode, both unchanged, keeps its id and is noted anew.
Result<std::string>
bind_installation_to_folder(sqlite::Connection &conn, const std::filesystem::path &data_folder,
                            const db::FolderIdentityReader &read_folder = db::folder_identity);

// The label of a keyring item written now on `conn`'s behalf: the data folder it serves (where
// the database file lies) and when it is saved, to the second in UTC. It is what tells one
// folder's items from another's, and a folder's current item from those it kept for copies
// and backups made before a passphrase change.
std::string keyring_item_label(sqlite::Connection &conn);
// The same for an item saved at `saved_at`.
std::string keyring_item_label(sqlite::Connection &conn, timeutil::Clock::time_point saved_at);

// Never fails: an unreadable store or settings row counts as absent. Without an item of this
// installation, an item of an earlier version (or of a copy of this database) is taken when
// its key opens the stored data, or, while nothing encrypted is stored, the one item of an
// earlier version; it is then kept under this installation's item. This installation's item,
// found with the label every item had before labels named their folder, is given this
// folder's label (its secret is left alone).
std::optional<std::string> load_persisted_db_key(sqlite::Connection &conn);
// Whether `key` opens the stored data: the check value kept beside the wrapped data key answers
// where there is one; otherwise the first few stored protected values that count as encrypted
// are trial-decrypted, and one that opens is enough. True when nothing encrypted is
// stored (there is nothing the key could be wrong for); false when the data cannot be read.
bool key_opens_stored_data(sqlite::Connection &conn, const DataKey &key);

// The persisted data key, only when it opens the stored data. A key that opens none of it (a
// database file put back from elsewhere, a keyring item of another database) is not returned,
// so that nothing new is written under it; `refused` tells that case from "no key persisted".
std::optional<DataKey> load_verified_persisted_key(sqlite::Connection &conn, bool *refused);

// Keeps the key in this installation's item (in hexadecimal, as the store has always held it),
// then removes any legacy settings row. No item is ever changed or removed: when this
// installation's item holds another key (which a copy or file-level backup of the data folder
// may still need), the key goes to a new item and the installation id in `settings` becomes
// that item's (written on the caller's connection, inside its transaction if one is open). The
// store's or the database's error text on failure.
Status save_persisted_db_key(sqlite::Connection &conn, const DataKey &key);

} // namespace vellacorde::encryption
