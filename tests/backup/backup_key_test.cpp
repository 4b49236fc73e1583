// The key a full backup carries: the data key wrapped under a slow derivation of the passphrase
// with a salt of its own. A stolen file gives no cheaper test of a guess, a damaged key member
// is refused as such, older files still import, and values under a third key are counted the
// same everywhere.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backup/backup_fixture.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/backup_key.hpp"
#include "encryption/backup_key_settings.hpp"
#include "encryption/crypto.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "support/base64.hpp"
#include "support/hex.hpp"
#include "support/json.hpp"
#include "support_files/older_form.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;
namespace enc = encryption;

constexpr const char *kFirst = "Oak-tree-branch-7";
constexpr const char *kSecond = "River-stone-path-9";
constexpr const char *kThird = "Hill-cloud-lamp-3";
constexpr const char *kDamaged = "This backup's key information is damaged; nothing was imported";
constexpr const char *kWrong = "This is not the passphrase that was in use when this backup was "
                               "made; nothing was imported";
constexpr const char *kWithoutKey =
    "Its protected values can be read on another installation only after this app has been "
    "unlocked once with the passphrase: switch the app lock on, lock the app and unlock it, then "
    "export again.";

void set_up(TestDb &t, const std::string &passphrase) {
  ASSERT_EQ(t.call("set_passphrase", {{"passphrase", passphrase}}),
            "\"Passphrase set successfully\"");
  ASSERT_EQ(t.call_json("unlock_app", {{"passphrase", passphrase}})["success"], true);
}

// A database of the older form (before the wrapped data key), past its lock screen: its values
// are written under the key derived from its verifier.
void set_up_older(TestDb &t, const std::string &passphrase) {
  const auto form = write_older_form(t.conn(), passphrase);
  t.hold_key(form.key_hex);
}

// A trust whose beneficiary and grantor hold protected values, with a tax id.
std::string fill(TestDb &t) {
  const std::string id =
      t.call_json("create_trust", {{"name", "Lee Trust"}, {"trustType", "living"}})["id"];
  add_record(t, id, "beneficiary", "Kim Lee", {{"email", "kim@example.com"}, {"phone", "555"}});
  add_record(t, id, "grantor", "Pat Lee", {{"address", "1 Main St"}});
  EXPECT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");
  return id;
}

std::string setting(TestDb &t, const std::string &key) {
  return stored_setting(t.conn(), key).value_or("");
}

fs::path export_backup(TestDb &t, const char *name, const std::string &more = "") {
  const fs::path backup = t.dir.path / name;
  EXPECT_EQ(t.call("export_full_backup", {{"outputPath", backup.string()}}),
            "\"Backup saved to: " + backup.string() + more + "\"");
  return backup;
}

Result<std::string> import(TestDb &t, const fs::path &backup, Json extra = Json::object()) {
  extra["backupPath"] = backup.string();
  return dispatch::dispatch_or_reject(t.db.get(), t.session, "import_full_backup", extra);
}

std::string reply_text(const std::string &compact_reply) { return Json(compact_reply).dump(); }

// Every string of a JSON value, at any depth, with the strings inside its stored JSON texts.
void strings_of(const Json &value, std::vector<std::string> &out) {
  if (value.is_string()) {
    out.push_back(value.get<std::string>());
    auto inner = support::parse_json_checked(out.back());
    if (inner && (inner->is_object() || inner->is_array()))
      strings_of(*inner, out);
  } else if (value.is_structured()) {
    for (const auto &element : value)
      strings_of(element, out);
  }
}

std::string bytes_of(const enc::DataKey &key) {
  return {reinterpret_cast<const char *>(key.bytes.data()), key.bytes.size()};
}

// The member an older release wrote: the verifier's salt and an HMAC check value of the key.
Json older_member(TestDb &t) {
  const std::string verifier = setting(t, "passphrase_hash");
  const auto key = enc::held_data_key(t.session);
  EXPECT_TRUE(key);
  const std::string text = "vellacorde backup key check";
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key->bytes.data(), static_cast<int>(key->bytes.size()),
       reinterpret_cast<const unsigned char *>(text.data()), text.size(), mac, &length);
  return Json{{"iterations", 1000},
              {"kdf", "PBKDF2-HMAC-SHA-256"},
              {"key_check", base64::encode({reinterpret_cast<const char *>(mac), length})},
              {"salt", verifier.substr(0, verifier.find(':'))}};
}

fs::path rewritten(TestDb &t, const fs::path &backup, const char *name,
                   const std::function<void(Json &)> &change) {
  Json document = Json::parse(read_text(backup));
  change(document);
  const fs::path out = t.dir.path / name;
  write_text(out, indented(document));
  return out;
}

// The file holds nothing that tells a guess more cheaply: no salt-like text over which the right
// passphrase, at 1,000 iterations, gives a key that opens any of its values. Only the slow
// derivation opens its key.
TEST(BackupKey, NothingInTheFileTestsAGuessAtTheDataKeysOwnCost) {
  TestDb t;
  set_up(t, kFirst);
  fill(t);
  const fs::path backup = export_backup(t, "backup.json");
  const std::string text = read_text(backup);
  const Json document = Json::parse(text);
  const auto key = enc::held_data_key(t.session);
  ASSERT_TRUE(key);

  EXPECT_EQ(text.find(key->to_hex()), std::string::npos);
  EXPECT_EQ(text.find(base64::encode(bytes_of(*key))), std::string::npos);

  const Json &member = document["encryption"];
  std::vector<std::string> names;
  for (const auto &[name, value] : member.items())
    names.push_back(name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"cipher", "iterations", "kdf", "salt", "wrapped_key"}));
  EXPECT_EQ(member["cipher"], "AES-256-GCM");
  EXPECT_EQ(member["kdf"], "PBKDF2-HMAC-SHA-256");
  EXPECT_EQ(member["iterations"], 600000);
  EXPECT_EQ(base64::decoded_size(member["salt"].get<std::string>()), 16u);

  std::vector<std::string> strings;
  strings_of(document, strings);
  std::vector<std::string> protected_values;
  for (const auto &value : strings)
    if (enc::is_encrypted_data(value))
      protected_values.push_back(value);
  ASSERT_GE(protected_values.size(), 4u);
  for (const auto &candidate : strings) {
    auto size = base64::decoded_size(candidate);
    if (!size || *size < 8 || *size > 64)
      continue;
    auto cheap = enc::pbkdf2_sha256(kFirst, *base64::decode(candidate), 1000);
    ASSERT_TRUE(cheap);
    EXPECT_FALSE(*cheap == *key) << candidate;
    for (const auto &value : protected_values)
      EXPECT_FALSE(enc::decrypt_with_key(*cheap, value)) << "opened over " << candidate;
  }

  auto wrapping =
      enc::pbkdf2_sha256(kFirst, *base64::decode(member["salt"].get<std::string>()), 600000);
  ASSERT_TRUE(wrapping);
  auto opened =
      enc::aes_gcm_open(*wrapping, *base64::decode(member["wrapped_key"].get<std::string>()));
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, bytes_of(*key));
}

// Every way the passphrase is at hand keeps the wrapped key of the key then in use: the first
// set-up (before the first unlock holds the key), an unlock where none is kept, a change and a
// reset with a recovery code. A backup made after each opens elsewhere with that passphrase.
TEST(BackupKey, KeptWhereverThePassphraseIsAtHand) {
  TestDb t;
  auto kept_opens_with = [&](const std::string &passphrase) {
    auto wrapped = enc::current_wrapped_key(t.conn());
    ASSERT_TRUE(wrapped);
    auto key = enc::unwrap_data_key(*wrapped, passphrase);
    ASSERT_TRUE(key);
    const auto held = enc::held_data_key(t.session);
    ASSERT_TRUE(held);
    EXPECT_TRUE(*key == *held);
  };
  ASSERT_EQ(t.call("set_passphrase", {{"passphrase", kFirst}}), "\"Passphrase set successfully\"");
  EXPECT_TRUE(enc::current_wrapped_key(t.conn())) << "kept by the set-up";
  const std::string made_at_set_up = setting(t, "wrapped_data_key");
  ASSERT_EQ(t.call_json("unlock_app", {{"passphrase", kFirst}})["success"], true);
  kept_opens_with(kFirst);
  EXPECT_EQ(setting(t, "wrapped_data_key"), made_at_set_up) << "an unlock keeps the one kept";
  const std::string trust = fill(t);

  ASSERT_EQ(
      t.call("change_passphrase", {{"currentPassphrase", kFirst}, {"newPassphrase", kSecond}}),
      "\"Passphrase changed successfully\"");
  kept_opens_with(kSecond);

  const Json codes = t.call_json("get_recovery_codes");
  ASSERT_EQ(t.call("reset_passphrase_with_recovery",
                   {{"recoveryCode", codes[0]}, {"newPassphrase", kThird}}),
            "\"Passphrase reset successfully\"");
  kept_opens_with(kThird);

  const fs::path backup = export_backup(t, "backup.json");
  TestDb target;
  set_up(target, kFirst);
  auto refused = import(target, backup, {{"backupPassphrase", kSecond}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kWrong);
  auto imported = import(target, backup, {{"backupPassphrase", kThird}});
  ASSERT_TRUE(imported) << imported.error().text;
  const std::string copy = target.call_json("get_trusts")[0]["id"];
  EXPECT_EQ(target.call("get_trust_tax_id", {{"trustId", copy}}), "\"12-3456789\"");
  EXPECT_EQ(target.call_json("get_entities", {{"trustId", copy}})["beneficiaries"][0]["email"],
            "kim@example.com");
}

// An installation of the older form whose app lock has been off since before backups carried
// the key has none kept: the backup is written without it and the reply says how to make one
// that opens elsewhere. The next unlock with the passphrase moves it to the wrapped key.
TEST(BackupKey, WithoutAKeptKeyTheBackupIsWrittenAndTheReplySaysHowToMakeOne) {
  TestDb t;
  set_up_older(t, kFirst);
  fill(t);
  ASSERT_EQ(t.call("set_app_lock_enabled", {{"enabled", false}}), "null");
  // What an older version left: no wrapped key, and starts that open with the keyring's key.
  t.exec("DELETE FROM settings WHERE key = 'backup_key'");
  t.restart_session(true);
  ASSERT_EQ(t.call_json("get_lock_state")["is_locked"], false);
  const fs::path bare = export_backup(t, "bare.json", ". " + std::string(kWithoutKey));
  EXPECT_FALSE(Json::parse(read_text(bare)).contains("encryption"));

  TestDb target;
  set_up(target, kFirst);
  auto asked = import(target, bare, {{"backupPassphrase", kFirst}});
  ASSERT_FALSE(asked);
  EXPECT_EQ(asked.error().code, ErrorCode::backup_values_unreadable);

  ASSERT_EQ(t.call("set_app_lock_enabled", {{"enabled", true}}), "null");
  ASSERT_EQ(t.call("lock_app"), "null");
  ASSERT_EQ(t.call_json("unlock_app", {{"passphrase", kFirst}})["success"], true);
  const fs::path keyed = export_backup(t, "keyed.json");
  ASSERT_TRUE(Json::parse(read_text(keyed)).contains("encryption"));
  auto imported = import(target, keyed, {{"backupPassphrase", kFirst}});
  ASSERT_TRUE(imported) << imported.error().text;
  EXPECT_EQ(*imported, reply_text(R"({"errors":[],"imported":1})"));

  // Without a passphrase nothing is encrypted: no member, and nothing to say.
  TestDb plain;
  fill(plain);
  const fs::path open_file = export_backup(plain, "plain.json");
  EXPECT_FALSE(Json::parse(read_text(open_file)).contains("encryption"));
}

// A key member that is there but cannot be read is refused with its own text, with or without a
// passphrase, and nothing is written; it is never taken for a file without the member.
TEST(BackupKey, ADamagedKeyMemberIsRefusedAsSuch) {
  TestDb source;
  set_up(source, kFirst);
  fill(source);
  const fs::path backup = export_backup(source, "backup.json");
  const Json wrapped = Json::parse(read_text(backup))["encryption"];
  const Json older = older_member(source);
  const std::string salt15 = base64::encode(std::string(15, 's'));
  const std::string salt65 = base64::encode(std::string(65, 's'));

  struct Case {
    const char *what;
    const Json &base;
    std::function<void(Json &)> change;
  };
  auto set = [](const char *key, Json value) {
    return [key, value](Json &member) { member[key] = value; };
  };
  auto drop = [](const char *key) { return [key](Json &member) { member.erase(key); }; };
  const Case cases[] = {
      {"unknown kdf", wrapped, set("kdf", "PBKDF2-HMAC-SHA-1")},
      {"kdf missing", wrapped, drop("kdf")},
      {"kdf not a string", wrapped, set("kdf", 1)},
      {"unknown cipher", wrapped, set("cipher", "AES-128-CBC")},
      {"cipher missing", wrapped, drop("cipher")},
      {"iterations below the bounds", wrapped, set("iterations", 99999)},
      {"iterations above the bounds", wrapped, set("iterations", 10000001)},
      {"iterations negative", wrapped, set("iterations", -600000)},
      {"iterations as a string", wrapped, set("iterations", "600000")},
      {"iterations fractional", wrapped, set("iterations", 600000.5)},
      {"iterations missing", wrapped, drop("iterations")},
      {"salt not Base64", wrapped, set("salt", "not*base64")},
      {"salt with bad padding", wrapped, set("salt", "c3Nzc3Nzc3Nzc3Nzc3Nzcw")},
      {"salt of 15 bytes", wrapped, set("salt", salt15)},
      {"salt of 65 bytes", wrapped, set("salt", salt65)},
      {"salt missing", wrapped, drop("salt")},
      {"salt not a string", wrapped, set("salt", Json::array())},
      {"wrapped key missing, no check", wrapped, drop("wrapped_key")},
      {"wrapped key not Base64", wrapped, set("wrapped_key", "%%%%")},
      {"wrapped key cut short", wrapped, set("wrapped_key", base64::encode(std::string(59, 'k')))},
      {"wrapped key not a string", wrapped, set("wrapped_key", nullptr)},
      {"both a wrapped key and a check", wrapped, set("key_check", older["key_check"])},
      {"older: check missing", older, drop("key_check")},
      {"older: iterations not 1000", older, set("iterations", 100000)},
      {"older: check cut short", older, set("key_check", base64::encode(std::string(31, 'c')))},
      {"older: salt not Base64", older, set("salt", "###")},
      {"older: unknown kdf", older, set("kdf", "scrypt")},
      {"member null", Json(nullptr), [](Json &) {}},
      {"member a string", Json("key"), [](Json &) {}},
      {"member an array", Json::array(), [](Json &) {}},
  };

  TestDb target;
  set_up(target, kSecond);
  const auto before_source = dump_tables(source);
  const auto before_target = dump_tables(target);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Json member = c.base;
    c.change(member);
    const fs::path file = rewritten(source, backup, "damaged.json",
                                    [&](Json &document) { document["encryption"] = member; });
    for (TestDb *installation : {&source, &target}) {
      for (const Json &extra :
           {Json::object(), Json{{"backupPassphrase", kFirst}}, Json{{"acceptUnreadable", true}}}) {
        auto refused = import(*installation, file, extra);
        ASSERT_FALSE(refused) << *refused;
        EXPECT_EQ(refused.error().code, ErrorCode::other);
        EXPECT_EQ(refused.error().text, kDamaged);
      }
    }
  }
  EXPECT_EQ(dump_tables(source), before_source);
  EXPECT_EQ(dump_tables(target), before_target);
}

// The parameters are read from the member, within the bounds: a key wrapped at 100,000
// iterations over a 64-byte salt opens with its passphrase.
TEST(BackupKey, ParametersWithinTheBoundsAreReadFromTheMember) {
  TestDb source;
  set_up(source, kFirst);
  fill(source);
  const fs::path backup = export_backup(source, "backup.json");
  const std::string salt(64, 'x');
  auto wrapping = enc::pbkdf2_sha256(kFirst, salt, 100000);
  ASSERT_TRUE(wrapping);
  auto sealed = enc::aes_gcm_seal(*wrapping, std::string(12, 'n'),
                                  bytes_of(*enc::held_data_key(source.session)));
  ASSERT_TRUE(sealed);
  const fs::path file = rewritten(source, backup, "other.json", [&](Json &document) {
    document["encryption"]["iterations"] = 100000;
    document["encryption"]["salt"] = base64::encode(salt);
    document["encryption"]["wrapped_key"] = base64::encode(*sealed);
  });
  TestDb target;
  set_up(target, kSecond);
  auto imported = import(target, file, {{"backupPassphrase", kFirst}});
  ASSERT_TRUE(imported) << imported.error().text;
  const std::string copy = target.call_json("get_trusts")[0]["id"];
  EXPECT_EQ(target.call("get_trust_tax_id", {{"trustId", copy}}), "\"12-3456789\"");
}

// A wrong passphrase and a wrapped key that was altered are both told by the GCM tag: refused,
// nothing written.
TEST(BackupKey, AWrongPassphraseOrAnAlteredWrapIsRefused) {
  TestDb source;
  set_up(source, kFirst);
  fill(source);
  const fs::path backup = export_backup(source, "backup.json");
  const fs::path altered = rewritten(source, backup, "altered.json", [](Json &document) {
    std::string sealed = *base64::decode(document["encryption"]["wrapped_key"].get<std::string>());
    sealed[20] = static_cast<char>(sealed[20] ^ 1);
    document["encryption"]["wrapped_key"] = base64::encode(sealed);
  });
  TestDb target;
  set_up(target, kSecond);
  const auto before = dump_tables(target);
  for (const auto &[file, passphrase] :
       {std::pair{backup, kSecond}, std::pair{backup, "Oak-tree-branch-8"},
        std::pair{altered, kFirst}}) {
    auto refused = import(target, file, {{"backupPassphrase", passphrase}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::backup_passphrase_wrong);
    EXPECT_EQ(refused.error().text, kWrong);
  }
  EXPECT_EQ(dump_tables(target), before);
}

// A file written by the previous release (the verifier's salt and a check value) still imports:
// without a question where the key is the current one, with the backup's passphrase elsewhere.
TEST(BackupKey, AnOlderKeyMemberStillImports) {
  TestDb source;
  set_up_older(source, kFirst);
  fill(source);
  const fs::path backup = export_backup(source, "backup.json");
  const Json member = older_member(source);
  const fs::path older = rewritten(source, backup, "older.json",
                                   [&](Json &document) { document["encryption"] = member; });

  auto same = import(source, older);
  ASSERT_TRUE(same) << same.error().text;
  EXPECT_EQ(*same, reply_text(R"({"errors":[],"imported":1})"));

  TestDb target;
  set_up(target, kSecond);
  auto asked = import(target, older);
  ASSERT_FALSE(asked);
  EXPECT_EQ(asked.error().code, ErrorCode::backup_passphrase_required);
  auto wrong = import(target, older, {{"backupPassphrase", kSecond}});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text, kWrong);
  auto imported = import(target, older, {{"backupPassphrase", kFirst}});
  ASSERT_TRUE(imported) << imported.error().text;
  const std::string copy = target.call_json("get_trusts")[0]["id"];
  EXPECT_EQ(target.call_json("get_entities", {{"trustId", copy}})["beneficiaries"][0]["email"],
            "kim@example.com");
}

// Values under a third key are stored as they stand and counted, whether the file's key is the
// current one or another installation's: the same reply on both.
TEST(BackupKey, ValuesUnderAThirdKeyAreCountedOnEveryInstallation) {
  const std::string third_key(64, 'c');
  for (const bool older_form : {false, true}) {
    SCOPED_TRACE(older_form ? "older member" : "wrapped key");
    TestDb source;
    if (older_form)
      set_up_older(source, kFirst);
    else
      set_up(source, kFirst);
    fill(source);
    const Json member = older_form ? older_member(source) : Json();
    const fs::path backup = export_backup(source, "backup.json");
    const fs::path mixed = rewritten(source, backup, "mixed.json", [&](Json &document) {
      if (older_form)
        document["encryption"] = member;
      Json &entities = document["trusts"][0]["entities"];
      entities["beneficiaries"][0]["phone"] = *encrypt_with_key_hex(third_key, "555-0199");
      entities["grantors"][0]["address"] = *encrypt_with_key_hex(third_key, "9 Far Rd");
      entities["grantors"][0]["city"] = *encrypt_with_key_hex(third_key, "Elsewhere");
    });
    const std::string expected = R"({"errors":[],"imported":1,"unreadable_values":3})";

    auto same = import(source, mixed);
    ASSERT_TRUE(same) << same.error().text;
    EXPECT_EQ(*same, reply_text(expected));

    TestDb target;
    set_up(target, kSecond);
    auto elsewhere = import(target, mixed, {{"backupPassphrase", kFirst}});
    ASSERT_TRUE(elsewhere) << elsewhere.error().text;
    EXPECT_EQ(*elsewhere, reply_text(expected));
  }
}

} // namespace
} // namespace vellacorde::testing
