#include "encryption/persisted_key.hpp"

#include "db/file_identity.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/crypto.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/protected_columns.hpp"
#include "encryption/settings_store.hpp"
#include "encryption/stored_key_check.hpp"
#include "store/free_space.hpp"
#include "support/best_effort.hpp"
#include "support/log.hpp"
#include "support/time.hpp"
#include "support/utf8.hpp"
#include "support/uuid.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

namespace vellacorde::encryption {
namespace {

constexpr const char *kTarget = "vellacorde_lib::encryption";
// What every item was labelled before labels named their folder.
constexpr const char *kEarlierItemLabel = "Vellacorde database encryption key";

// The legacy row held the key in the clear: overwrite its bytes instead of leaving them in a
// free page.
void delete_legacy_row(sqlite::Connection &conn) {
  store::SecureDeleteScope erasing(conn);
  support::best_effort(delete_setting(conn, keys::kLegacyDbKey), "Removing the legacy key row");
}

// D-Bus carries only valid UTF-8, and a folder's name need not be: a stray byte shows as U+FFFD.
std::string displayable(std::string_view text) {
  std::string out;
  while (auto at = utf8::first_invalid(text)) {
    out.append(text.substr(0, *at));
    out.append("\uFFFD");
    text.remove_prefix(*at + 1);
  }
  out.append(text);
  return out;
}

// The data folder as the application reaches it: where the database file lies.
std::string data_folder_of(sqlite::Connection &conn) {
  const char *file = sqlite3_db_filename(conn.raw(), "main");
  if (file == nullptr || *file == '\0')
    return {};
  return std::filesystem::path(file).parent_path().string();
}

enum class KeyCheck { opens, nothing_encrypted, does_not_open, unreadable };

KeyCheck check_key(sqlite::Connection &conn, const DataKey &key) {
  // A database that keeps its key wrapped keeps a check of it too, which answers exactly, also
  // while nothing encrypted is stored.
  if (auto matches = matches_stored_key_check(conn, key))
    return *matches ? KeyCheck::opens : KeyCheck::does_not_open;
  // A plain value that merely looks like a protected one cannot open under any key; a few
  // samples keep one such value from refusing the right key.
  constexpr int kSamples = 8;
  int tried = 0;
  bool opened = false;
  auto walked = visit_protected_values(conn, [&](const std::string &value) {
    if (!is_encrypted_data(value))
      return true;
    ++tried;
    if (auto plain = decrypt_with_key(key, value)) {
      wipe(*plain);
      opened = true;
    }
    return !opened && tried < kSamples;
  });
  if (!walked) {
    log::warn(kTarget, "Could not read the stored data to check the data key: {}", walked.error());
    return KeyCheck::unreadable;
  }
  if (opened)
    return KeyCheck::opens;
  return tried == 0 ? KeyCheck::nothing_encrypted : KeyCheck::does_not_open;
}

// Keeps `key_hex` in an item of this installation's. An item is never given another key: a
// file copy or backup of this data folder, not started since it was made, still finds its key
// in the item it names. So another key goes to a new item, whose id this installation takes
// (in the caller's transaction, when it has one).
Status save_own_item(sqlite::Connection &conn, std::string_view key_hex) {
  ASSIGN_OR_RETURN(auto id, ensure_installation_id(conn));
  auto held = credential_store_load(id);
  if (held && !*held)
    return credential_store_save(id, key_hex, keyring_item_label(conn));
  const bool same = held && constant_time_equal(**held, key_hex);
  if (held && *held)
    wipe(**held);
  if (same)
    return {};
  const std::string fresh = new_uuid_v4();
  RETURN_IF_ERROR(credential_store_save(fresh, key_hex, keyring_item_label(conn)));
  return write_setting(conn, keys::kInstallationId, fresh);
}

// Without an item of this installation: an item that names no installation (written by an
// earlier version, which kept one item for every installation on the desktop) or one of
// another installation (a copy of this database) is this installation's key only when it
// opens the stored data. It is then copied to this installation's item; the item itself stays,
// since another installation may still read it. While nothing encrypted is stored no key can
// prove itself, and the one unnamed item is taken as earlier versions took it.
std::optional<std::string> adopt_other_item(sqlite::Connection &conn,
                                            const std::optional<std::string> &own_id) {
  auto listed = credential_store_list();
  if (!listed) {
    log::warn(kTarget, "Could not list the keyring's items: {}", listed.error());
    return std::nullopt;
  }
  std::vector<CredentialItem> items = std::move(*listed);
  std::optional<std::string> adopted;
  bool nothing_encrypted = false;
  int unnamed = 0;
  const CredentialItem *only_unnamed = nullptr;
  for (const CredentialItem &item : items) {
    if (item.installation && item.installation == own_id)
      continue;
    if (!item.installation) {
      ++unnamed;
      only_unnamed = &item;
    }
    auto key = DataKey::from_hex(item.secret);
    if (!key)
      continue;
    KeyCheck check = check_key(conn, *key);
    if (check == KeyCheck::unreadable)
      break;
    if (check == KeyCheck::opens) {
      adopted = item.secret;
      break;
    }
    nothing_encrypted = check == KeyCheck::nothing_encrypted;
  }
  if (!adopted && nothing_encrypted && unnamed == 1)
    adopted = only_unnamed->secret;
  wipe(items);
  if (!adopted)
    return std::nullopt;
  if (auto saved = save_own_item(conn, *adopted); !saved)
    log::warn(kTarget, "Could not keep the data key under this installation's item: {}",
              saved.error());
  else
    log::info(kTarget, "The data key of an earlier keyring item is kept under this installation");
  return adopted;
}

// Every item written before labels named their folder reads the same. This installation's
// current item serves this folder alone (a copy takes an id of its own at its first start), so
// when it is read it is given the folder and the time the keyring made it, once: only its label
// changes, and the keyring is touched only where it is read anyway. Items of earlier ids are
// left as they are, since a copy or backup made before a change may be the one using them, and
// so are an earlier version's unnamed items, which any folder may share.
void relabel_own_earlier_item(sqlite::Connection &conn, const std::string &id) {
  auto relabelled = credential_store_relabel(id, kEarlierItemLabel, [&conn](std::int64_t created) {
    return keyring_item_label(conn, timeutil::Clock::time_point(std::chrono::seconds(created)));
  });
  if (!relabelled)
    log::warn(kTarget, "Could not label this installation's keyring item: {}", relabelled.error());
}

} // namespace

std::string keyring_item_label(sqlite::Connection &conn) {
  return keyring_item_label(conn, timeutil::now());
}

std::string keyring_item_label(sqlite::Connection &conn, timeutil::Clock::time_point saved_at) {
  using namespace std::chrono;
  const auto when = floor<seconds>(saved_at);
  const auto day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  const std::string saved = fmt::format(
      "{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d} UTC", int(date.year()), unsigned(date.month()),
      unsigned(date.day()), time.hours().count(), time.minutes().count(), time.seconds().count());
  const std::string folder = data_folder_of(conn);
  if (folder.empty())
    return fmt::format("Vellacorde data key (saved {})", saved);
  return fmt::format("Vellacorde data key for {} (saved {})", displayable(folder), saved);
}

Result<std::string> ensure_installation_id(sqlite::Connection &conn) {
  if (auto stored = read_setting(conn, keys::kInstallationId); stored && !stored->empty())
    return std::move(*stored);
  std::string id = new_uuid_v4();
  RETURN_IF_ERROR(write_setting(conn, keys::kInstallationId, id));
  return id;
}

Result<std::string> bind_installation_to_folder(sqlite::Connection &conn,
                                                const std::filesystem::path &data_folder,
                                                const db::FolderIdentityReader &read_folder) {
  auto folder = read_folder(data_folder);
  if (!folder) {
    log::warn(kTarget, "Could not read the data folder's identity: {}", folder.error());
    return ensure_installation_id(conn);
  }
  const std::string here = db::folder_note(*folder);
  auto id = read_setting(conn, keys::kInstallationId);
  if (id && id->empty())
    id.reset();
  if (id) {
    const auto noted = read_setting(conn, keys::kInstallationFolder);
    if (noted == here)
      return std::move(*id);
    // Noted by device and inode by an earlier release, and both still match: the same folder,
    // now noted so that a remount keeps it. A failed note is tried again at the next start.
    if (noted && db::note_names_folder(*noted, *folder)) {
      if (auto renoted = write_setting(conn, keys::kInstallationFolder, here); !renoted)
        log::warn(kTarget, "Could not note the data folder's identity: {}", renoted.error());
      return std::move(*id);
    }
  }

  std::string own = new_uuid_v4();
  if (id) {
    // The id was made in another folder, or by a release that noted none: another folder may
    // use its item, so this one gets an item of its own holding the same key. Copied first, so
    // that the id is never without its item once named. When the keyring fails, the old id
    // stays unbound until a later start can copy: a new id without an item would leave a
    // lock-off start locked while nothing encrypted lets another item prove its key. Keeping
    // it is safe, since no item is ever changed.
    auto loaded = credential_store_load(*id);
    if (!loaded) {
      log::warn(kTarget, "Could not read the keyring: {}", loaded.error());
      return std::move(*id);
    }
    if (*loaded) {
      auto key = DataKey::from_hex(**loaded);
      Status copied;
      if (key && key_opens_stored_data(conn, *key))
        copied = credential_store_save(own, **loaded, keyring_item_label(conn));
      wipe(**loaded);
      if (!copied) {
        log::warn(kTarget, "Could not copy the data key to this installation's item: {}",
                  copied.error());
        return std::move(*id);
      }
    }
    log::info(kTarget, "This data folder takes an installation id of its own");
  }
  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn));
  RETURN_IF_ERROR(write_setting(conn, keys::kInstallationId, own));
  RETURN_IF_ERROR(write_setting(conn, keys::kInstallationFolder, here));
  RETURN_IF_ERROR(transaction.commit());
  return own;
}

std::optional<std::string> load_persisted_db_key(sqlite::Connection &conn) {
  auto id = read_setting(conn, keys::kInstallationId);
  if (id && id->empty())
    id.reset();
  if (id) {
    if (auto stored = credential_store_load(*id); stored && *stored) {
      relabel_own_earlier_item(conn, *id);
      return std::move(**stored);
    }
  }
  if (auto legacy = read_setting(conn, keys::kLegacyDbKey)) {
    // When the store cannot take it, the row stays so that the key is not lost.
    if (save_own_item(conn, *legacy))
      delete_legacy_row(conn);
    return legacy;
  }
  return adopt_other_item(conn, id);
}

bool key_opens_stored_data(sqlite::Connection &conn, const DataKey &key) {
  KeyCheck check = check_key(conn, key);
  return check == KeyCheck::opens || check == KeyCheck::nothing_encrypted;
}

std::optional<DataKey> load_verified_persisted_key(sqlite::Connection &conn, bool *refused) {
  if (refused != nullptr)
    *refused = false;
  auto persisted = load_persisted_db_key(conn);
  if (!persisted)
    return std::nullopt;
  auto key = DataKey::from_hex(*persisted);
  wipe(*persisted);
  if (key && key_opens_stored_data(conn, *key))
    return key;
  log::warn(kTarget, "The persisted data key does not open the stored data; it is not used");
  if (refused != nullptr)
    *refused = true;
  return std::nullopt;
}

Status save_persisted_db_key(sqlite::Connection &conn, const DataKey &key) {
  std::string key_hex = key.to_hex();
  auto saved = save_own_item(conn, key_hex);
  wipe(key_hex);
  RETURN_IF_ERROR(saved);
  if (read_setting(conn, keys::kLegacyDbKey))
    delete_legacy_row(conn);
  return {};
}

} // namespace vellacorde::encryption
