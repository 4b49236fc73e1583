// The persisted data key: the credential store first, the legacy settings row moved once.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "db/file_identity.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/settings_store.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kKey = "abababababababababababababababababababababababababababababababab";

class PersistedKey : public ::testing::Test {
protected:
  testing::TestDb t;
  long long legacy_rows() {
    return t.scalar("SELECT COUNT(*) FROM settings WHERE key = 'db_encryption_key'");
  }
  std::string installation() { return ensure_installation_id(t.conn()).value(); }
  std::optional<std::string> own_item() { return credential_store_load(installation()).value(); }
};

CredentialStore failing_store() {
  return CredentialStore{
      [](std::string_view) -> Result<std::optional<std::string>> { return fail("no bus"); },
      [](std::string_view, std::string_view, std::string_view) -> Status {
        return fail("keyring is locked");
      },
      []() -> Result<std::vector<CredentialItem>> { return fail("no bus"); },
      {}};
}

TEST_F(PersistedKey, LegacyRowMovesIntoTheStoreAndIsWipedFromTheFile) {
  // As on SQLite builds whose default leaves deleted bytes in place.
  t.exec("PRAGMA secure_delete = OFF");
  t.exec(std::string("INSERT INTO settings (key, value) VALUES ('db_encryption_key', '") + kKey +
         "')");
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKey);
  EXPECT_EQ(legacy_rows(), 0);
  EXPECT_EQ(own_item(), kKey);
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKey); // now from the store
  EXPECT_EQ(t.scalar("PRAGMA secure_delete"), 0);   // the connection's setting is back

  // The deleted row's bytes are not left behind in a free page.
  t.conn().close();
  std::ifstream file(t.path(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find(kKey), std::string::npos);
}

TEST_F(PersistedKey, AStoreThatFailsKeepsTheLegacyRow) {
  set_credential_store(failing_store());
  t.exec(std::string("INSERT INTO settings (key, value) VALUES ('db_encryption_key', '") + kKey +
         "')");
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKey);
  EXPECT_EQ(legacy_rows(), 1);
  auto saved = save_persisted_db_key(t.conn(), *DataKey::from_hex(kKey));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "keyring is locked");
  EXPECT_EQ(legacy_rows(), 1);
}

TEST_F(PersistedKey, SavingReplacesTheItemAndRemovesTheLegacyRow) {
  EXPECT_EQ(load_persisted_db_key(t.conn()), std::nullopt);
  t.exec("INSERT INTO settings (key, value) VALUES ('db_encryption_key', 'old')");
  ASSERT_TRUE(save_persisted_db_key(t.conn(), *DataKey::from_hex(kKey)));
  EXPECT_EQ(legacy_rows(), 0);
  EXPECT_EQ(load_persisted_db_key(t.conn()), kKey);
}

TEST_F(PersistedKey, TheKeyCheckTrialDecryptsStoredValues) {
  const auto key = *DataKey::from_hex(kKey);
  const auto other = *DataKey::from_hex(std::string(64, 'c'));
  auto check = [&](const DataKey &k) { return key_opens_stored_data(t.conn(), k); };
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t', 'T', 'living', "
         "'x', 'x')");
  EXPECT_TRUE(check(other)); // nothing stored: nothing to be wrong for

  // A plain value that only looks encrypted comes first; the right key is still found.
  const std::string lookalike(40, 'Q');
  ASSERT_TRUE(is_encrypted_data(lookalike));
  t.exec("INSERT INTO beneficiaries (id, trust_id, name, email) VALUES ('b', 't', 'B', '" +
         lookalike + "')");
  EXPECT_FALSE(check(key));
  auto insert = t.conn().prepare(
      "INSERT INTO assets (id, trust_id, name, type, account_number) VALUES ('a', 't', 'A', "
      "'other', ?1)");
  insert->bind(1, *encrypt_with_key(key, "ACCT-1"));
  ASSERT_TRUE(insert->run());
  EXPECT_TRUE(check(key));
  EXPECT_FALSE(check(other));

  // Only tax ids are encrypted: they are checked too.
  t.exec("DELETE FROM assets");
  t.exec("DELETE FROM beneficiaries");
  auto settings = t.conn().prepare("UPDATE trusts SET trust_settings = ?1");
  settings->bind(1, compact(Json{{"deep", Json::array({Json::array({1})})},
                                 {"tax_id", *encrypt_with_key(key, "12-3456789")}}));
  ASSERT_TRUE(settings->run());
  EXPECT_TRUE(check(key));
  EXPECT_FALSE(check(other));

  // The persisted key is handed out only when it passes.
  set_credential_store(make_memory_credential_store());
  ASSERT_TRUE(save_persisted_db_key(t.conn(), other));
  bool refused = false;
  EXPECT_EQ(load_verified_persisted_key(t.conn(), &refused), std::nullopt);
  EXPECT_TRUE(refused);
  ASSERT_TRUE(save_persisted_db_key(t.conn(), *DataKey::from_hex(kKey)));
  auto loaded = load_verified_persisted_key(t.conn(), &refused);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->to_hex(), kKey);
  EXPECT_FALSE(refused);
}

// Without an item of its own, an installation takes another item only when its key opens the
// stored data, and copies it: the item stays, as another installation (a copy of this one's
// data) may still read it. While nothing encrypted is stored, the one item of an earlier
// version is taken as earlier versions took it.
TEST(PersistedKeyItems, OtherItemsAreTakenOnlyWhenTheirKeyOpensTheData) {
  const std::string mine = kKey;
  const std::string other(64, 'c');
  using Items = std::vector<CredentialItem>;
  struct Case {
    const char *name;
    bool encrypted;
    Items items;
    std::optional<std::string> loaded;
    Items others_after; // the items other than this installation's, afterwards
  };
  const Case cases[] = {
      {"an earlier version's item with this data's key", true, {{{}, mine}}, mine, {{{}, mine}}},
      {"an earlier version's item of other data", true, {{{}, other}}, {}, {{{}, other}}},
      {"a copy of this database's item", true, {{"copy", mine}}, mine, {{"copy", mine}}},
      {"the right key among others",
       true,
       {{{}, other}, {"x", mine}},
       mine,
       {{{}, other}, {"x", mine}}},
      {"nothing encrypted, one earlier item", false, {{{}, other}}, other, {{{}, other}}},
      {"nothing encrypted, two earlier items",
       false,
       {{{}, mine}, {{}, other}},
       {},
       {{{}, mine}, {{}, other}}},
      {"nothing encrypted, another installation's item", false, {{"x", other}}, {}, {{"x", other}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDb t;
    set_credential_store(make_memory_credential_store(c.items));
    t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t', 'T', "
           "'living', 'x', 'x')");
    if (c.encrypted) {
      auto insert = t.conn().prepare("INSERT INTO assets (id, trust_id, name, type, "
                                     "account_number) VALUES ('a', 't', 'A', 'other', ?1)");
      insert->bind(1, *encrypt_with_key(*DataKey::from_hex(mine), "ACCT-1"));
      ASSERT_TRUE(insert->run());
    }
    EXPECT_EQ(load_persisted_db_key(t.conn()), c.loaded);
    const std::string id = ensure_installation_id(t.conn()).value();
    EXPECT_EQ(credential_store_load(id).value(), c.loaded) << "kept under this installation";
    Items others;
    const Items all = credential_store_list().value();
    for (const auto &item : all) {
      if (item.installation != id)
        others.push_back(item);
    }
    ASSERT_EQ(others.size(), c.others_after.size());
    for (std::size_t i = 0; i < others.size(); ++i) {
      EXPECT_EQ(others[i].installation, c.others_after[i].installation) << i;
      EXPECT_EQ(others[i].secret, c.others_after[i].secret) << i;
    }
  }
}

// Saving never changes an item: an earlier version's item holding the same key may be another
// installation's too, and this installation's own item may be what a copy or file-level backup
// of its data folder still reads. Another key goes to a new item, which the installation names.
TEST(PersistedKeyItems, SavingNeverChangesAnItem) {
  testing::TestDb t;
  const std::string other(64, 'c');
  const std::vector<CredentialItem> earlier{{{}, kKey}, {{}, other}, {"x", kKey}};
  set_credential_store(make_memory_credential_store(earlier));
  ASSERT_TRUE(save_persisted_db_key(t.conn(), *DataKey::from_hex(kKey)));
  const std::string first = ensure_installation_id(t.conn()).value();
  ASSERT_TRUE(save_persisted_db_key(t.conn(), *DataKey::from_hex(other)));
  const std::string second = ensure_installation_id(t.conn()).value();
  ASSERT_TRUE(save_persisted_db_key(t.conn(), *DataKey::from_hex(other)));
  EXPECT_NE(first, second);
  EXPECT_EQ(ensure_installation_id(t.conn()).value(), second) << "the same key: no new item";

  auto items = credential_store_list().value();
  ASSERT_EQ(items.size(), earlier.size() + 2);
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    EXPECT_EQ(items[i].installation, earlier[i].installation) << i;
    EXPECT_EQ(items[i].secret, earlier[i].secret) << i;
  }
  EXPECT_EQ(items[3].installation, first);
  EXPECT_EQ(items[3].secret, kKey);
  EXPECT_EQ(items[4].installation, second);
  EXPECT_EQ(items[4].secret, other);
  EXPECT_EQ(load_persisted_db_key(t.conn()), other);
}

// Start-up binds the installation id to its data folder. A database whose id was made in
// another folder (a file copy of the data folder) or in no noted folder (an earlier release)
// takes an id of its own and a copy of the old id's item, when that key opens its data; the old
// item, which the other folder may still read, stays as it is.
TEST(PersistedKeyItems, AnIdMadeInAnotherFolderIsReplacedAndItsItemCopied) {
  const std::string other(64, 'c');
  struct Case {
    const char *name;
    std::optional<std::string> noted; // the folder noted beside the id; "here" for this one
    std::string old_item;             // the key held by the old id's item
    bool new_id;
    bool copied;
  };
  const Case cases[] = {
      {"made in this folder", "here", kKey, false, false},
      {"made in another folder", "1:2", kKey, true, true},
      {"made where no folder was noted", std::nullopt, kKey, true, true},
      {"another folder's item of other data", "1:2", other, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDb t;
    const auto key = *DataKey::from_hex(kKey);
    t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t', 'T', "
           "'living', 'x', 'x')");
    auto insert = t.conn().prepare("INSERT INTO assets (id, trust_id, name, type, "
                                   "account_number) VALUES ('a', 't', 'A', 'other', ?1)");
    insert->bind(1, *encrypt_with_key(key, "ACCT-1"));
    ASSERT_TRUE(insert->run());
    const std::string here = db::folder_note(db::folder_identity(t.dir.path).value());
    ASSERT_TRUE(write_setting(t.conn(), keys::kInstallationId, "old"));
    const std::string noted = c.noted == "here" ? here : c.noted.value_or("");
    if (c.noted) {
      ASSERT_TRUE(write_setting(t.conn(), keys::kInstallationFolder, noted));
    }
    set_credential_store(make_memory_credential_store({{"old", c.old_item}}));

    const std::string id = bind_installation_to_folder(t.conn(), t.dir.path).value();
    EXPECT_EQ(id != "old", c.new_id);
    EXPECT_EQ(ensure_installation_id(t.conn()).value(), id);
    EXPECT_EQ(read_setting(t.conn(), keys::kInstallationFolder), here);
    EXPECT_EQ(bind_installation_to_folder(t.conn(), t.dir.path).value(), id) << "bound now";
    EXPECT_EQ(credential_store_load("old").value(), c.old_item) << "the old item stays";
    const std::optional<std::string> copied =
        c.copied ? std::optional<std::string>(kKey) : std::nullopt;
    if (c.new_id) {
      EXPECT_EQ(credential_store_load(id).value(), copied);
    }
  }
}

// A folder stays itself while its filesystem and inode do: a remount under another device
// number (a USB disk, a loop or network mount) used to give it a new id and one more keyring
// item at every start. A copy is still another folder, and a folder an earlier release noted by
// device and inode is taken as the same while both match, then noted anew.
TEST(PersistedKeyItems, AFolderIsKnownByItsFilesystemAndInodeAcrossRemounts) {
  using db::FolderIdentity;
  const FolderIdentity noted_folder{{0x701, 42}, 0xfeedf00dcafe0001};
  struct Case {
    const char *name;
    std::string noted;
    FolderIdentity now;
    bool same;
  };
  const Case cases[] = {
      {"remounted under another device",
       db::folder_note(noted_folder),
       {{0x702, 42}, noted_folder.filesystem},
       true},
      {"noted by device and inode, both unchanged", "1793:42", noted_folder, true},
      {"noted by device and inode, the device changed",
       "1793:42",
       {{0x702, 42}, noted_folder.filesystem},
       false},
      {"a copy on the same filesystem",
       db::folder_note(noted_folder),
       {{0x701, 43}, noted_folder.filesystem},
       false},
      {"a copy on another filesystem, the same inode",
       db::folder_note(noted_folder),
       {{0x701, 42}, 0xfeedf00dcafe0002},
       false},
      // Without an id of the filesystem the device number decides, as it always did.
      {"no filesystem id, unchanged", "1793:42", {{0x701, 42}, 0}, true},
      {"no filesystem id, remounted", "1793:42", {{0x702, 42}, 0}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestDb t;
    t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t', 'T', "
           "'living', 'x', 'x')");
    auto insert = t.conn().prepare("INSERT INTO assets (id, trust_id, name, type, "
                                   "account_number) VALUES ('a', 't', 'A', 'other', ?1)");
    insert->bind(1, *encrypt_with_key(*DataKey::from_hex(kKey), "ACCT-1"));
    ASSERT_TRUE(insert->run());
    ASSERT_TRUE(write_setting(t.conn(), keys::kInstallationId, "old"));
    ASSERT_TRUE(write_setting(t.conn(), keys::kInstallationFolder, c.noted));
    set_credential_store(make_memory_credential_store({{"old", kKey}}));
    const db::FolderIdentityReader reader = [&](const std::filesystem::path &path) {
      EXPECT_EQ(path, t.dir.path);
      return Result<FolderIdentity>(c.now);
    };

    // Four starts: the same folder never takes another id or item; a copy takes one, once.
    std::string first;
    for (int start = 1; start <= 4; ++start) {
      SCOPED_TRACE(fmt::format("start {}", start));
      const std::string id = bind_installation_to_folder(t.conn(), t.dir.path, reader).value();
      if (start == 1)
        first = id;
      EXPECT_EQ(id, first);
      EXPECT_EQ(id == "old", c.same);
      EXPECT_EQ(read_setting(t.conn(), keys::kInstallationFolder), db::folder_note(c.now));
      EXPECT_EQ(credential_store_list().value().size(), c.same ? 1u : 2u);
      EXPECT_EQ(load_persisted_db_key(t.conn()), std::optional<std::string>(kKey));
    }
  }
}

// A keyring that cannot be read or written at start-up must not leave a copied (or earlier
// release's) data folder under a new id without an item: while nothing encrypted is stored, no
// other item can prove its key, and a start with the lock off would come up locked. The old id
// stays, unbound, and a later start makes the copy.
TEST(PersistedKeyItems, AKeyringThatFailsAtStartKeepsTheOldIdForTheNextStart) {
  struct Case {
    const char *name;
    bool load_fails;
  };
  for (const Case c :
       {Case{"the old item cannot be read", true}, Case{"the copy cannot be written", false}}) {
    SCOPED_TRACE(c.name);
    testing::TestDb t;
    ASSERT_TRUE(write_setting(t.conn(), keys::kInstallationId, "old"));
    ASSERT_TRUE(write_setting(t.conn(), keys::kInstallationFolder, "1:2"));
    auto working = make_memory_credential_store({{"old", kKey}});
    CredentialStore failing = failing_store();
    if (!c.load_fails)
      failing.load = working.load;
    set_credential_store(failing);
    EXPECT_EQ(bind_installation_to_folder(t.conn(), t.dir.path).value(), "old");

    set_credential_store(working);
    EXPECT_EQ(load_persisted_db_key(t.conn()), std::optional<std::string>(kKey));
    const std::string here = db::folder_note(db::folder_identity(t.dir.path).value());
    const std::string id = bind_installation_to_folder(t.conn(), t.dir.path).value();
    EXPECT_NE(id, "old");
    EXPECT_EQ(read_setting(t.conn(), keys::kInstallationFolder), here);
    EXPECT_EQ(credential_store_load(id).value(), std::optional<std::string>(kKey));
    EXPECT_EQ(credential_store_load("old").value(), std::optional<std::string>(kKey));
  }
}

} // namespace
} // namespace vellacorde::encryption
