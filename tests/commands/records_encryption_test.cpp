// Records written with a held data key are stored as ciphertext and read back in plain; without
// a passphrase they are stored plain.
#include <fmt/format.h>

#include "commands/entities.hpp"
#include "encryption/field_encryption.hpp"
#include "records_fixture.hpp"

namespace vellacorde::records_test {
namespace {

// Starts with no data key held; the cases with one hold it first.
using RecordsEncryption = KeylessRecordsTest;

struct Protected {
  const char *type;
  const char *table;
  const char *list;
  std::vector<const char *> fields;
};

const Protected kProtected[] = {
    {"grantor", "grantors", "grantors", {"address", "city", "state", "zip", "email", "phone"}},
    {"trustee",
     "trustees",
     "trustees",
     {"date_of_birth", "address", "city", "state", "zip", "email", "phone", "compensation"}},
    {"beneficiary",
     "beneficiaries",
     "beneficiaries",
     {"date_of_birth", "address", "city", "state", "zip", "email", "phone"}},
    {"representative",
     "representatives",
     "representatives",
     {"phone", "email", "address", "city", "state", "zip", "authority"}},
    {"trust_protector",
     "trust_protectors",
     "trust_protectors",
     {"phone", "email", "address", "city", "state", "zip"}},
    {"asset", "assets", "assets", {"account_number", "address", "city", "state", "zip"}},
};

Json data_for(const Protected &p) {
  Json data = {{"type", "bank_account"}, {"notes", "plain note"}};
  for (const char *field : p.fields)
    data[field] = fmt::format("{} of {}", field, p.type);
  return data;
}

TEST_F(RecordsEncryption, WrittenWithAHeldKeyStoredAsCiphertextReadInPlain) {
  hold_key();
  auto trust_id = trust();
  for (const auto &p : kProtected) {
    auto data = data_for(p);
    auto id = add(p.type, trust_id, "Name in plain", data);
    for (const char *field : p.fields) {
      std::string stored = raw(fmt::format("SELECT {} FROM {} WHERE id = ?1", field, p.table), id);
      EXPECT_TRUE(encryption::is_encrypted_data(stored)) << p.type << "." << field;
      EXPECT_EQ(testing::decrypt_with_key_hex(kTestKey, stored), data[field].get<std::string>())
          << p.type << "." << field;
    }
    EXPECT_EQ(raw(fmt::format("SELECT name FROM {} WHERE id = ?1", p.table), id), "Name in plain");
    auto record = t.call_json("get_entities", {{"trustId", trust_id}})[p.list][0];
    for (const char *field : p.fields)
      EXPECT_EQ(record[field], data[field]) << p.type << "." << field;
  }
  // An update encrypts what it writes, an asset's address included.
  auto asset = t.call_json("get_entities", {{"trustId", trust_id}})["assets"][0]["id"];
  update("asset", asset, trust_id, {{"city", "Albany"}});
  std::string city = raw("SELECT city FROM assets WHERE id = ?1", asset.get<std::string>());
  EXPECT_EQ(testing::decrypt_with_key_hex(kTestKey, city), "Albany");
}

// The command writes its reply row by row; the record readers of other subsystems must see the
// same records.
TEST_F(RecordsEncryption, StreamedReplyEqualsTheRecordsRead) {
  hold_key();
  auto trust_id = trust();
  for (const auto &p : kProtected)
    add(p.type, trust_id, "N \"quoted\"", data_for(p));
  add("document", trust_id, "d", {{"type", "uploaded"}, {"is_notarized", false}});
  add("meeting_minute", trust_id, "m", {{"votes_for", 2}});
  auto records = commands::get_entities(t.conn(), t.session, trust_id);
  ASSERT_TRUE(records);
  EXPECT_EQ(t.call("get_entities", {{"trustId", trust_id}}), commands::reply_text(*records));
  auto stored = commands::read_trust_records(t.conn(), trust_id);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(encryption::is_encrypted_data(*stored->grantors[0].email));
  EXPECT_EQ(*records->grantors[0].email, "email of grantor");
}

TEST_F(RecordsEncryption, GrantorVersionsKeepCiphertextAndListInPlain) {
  hold_key();
  auto trust_id = trust();
  auto grantor = add("grantor", trust_id, "G", {{"email", "g@x.org"}});
  std::string stored = raw("SELECT email FROM grantor_versions WHERE grantor_id = ?1", grantor);
  EXPECT_TRUE(encryption::is_encrypted_data(stored));
  auto call = [&](const char *entity_type) {
    return t.call_json("get_grantor_versions",
                       {{"grantorId", grantor}, {"entityType", entity_type}})[0];
  };
  EXPECT_EQ(call("grantor")["email"], "g@x.org");
  // Another word applies its own list; one without a list gives the values as stored.
  EXPECT_EQ(call("beneficiary")["email"], "g@x.org");
  EXPECT_EQ(call("document")["email"], stored);
  // The snapshot reply carries the stored form.
  EXPECT_EQ(t.call_json("create_grantor_version", {{"grantorId", grantor}})["email"], stored);

  // Without the key, listings hand back the ciphertext and still succeed.
  t.restart_session(false);
  EXPECT_EQ(call("grantor")["email"], stored);
  EXPECT_EQ(t.call_json("get_entities", {{"trustId", trust_id}})["grantors"][0]["email"], stored);
}

TEST_F(RecordsEncryption, WithoutAPassphraseValuesAreStoredPlain) {
  auto trust_id = trust();
  for (const auto &p : kProtected) {
    auto data = data_for(p);
    auto id = add(p.type, trust_id, "N", data);
    for (const char *field : p.fields) {
      EXPECT_EQ(raw(fmt::format("SELECT {} FROM {} WHERE id = ?1", field, p.table), id),
                data[field])
          << p.type << "." << field;
    }
  }
}

TEST_F(RecordsEncryption, PlainAndSealedValuesSideBySide) {
  auto trust_id = trust();
  auto plain = add("beneficiary", trust_id, "Old", {{"email", "old@x.org"}});
  hold_key();
  auto sealed = add("beneficiary", trust_id, "New", {{"email", "new@x.org"}});
  auto list = t.call_json("get_entities", {{"trustId", trust_id}})["beneficiaries"];
  EXPECT_EQ(list[0]["email"], "old@x.org");
  EXPECT_EQ(list[1]["email"], "new@x.org");
  EXPECT_EQ(raw("SELECT email FROM beneficiaries WHERE id = ?1", plain), "old@x.org");
  EXPECT_NE(raw("SELECT email FROM beneficiaries WHERE id = ?1", sealed), "new@x.org");
}

// Once a passphrase exists, personal data is never stored in the clear for want of a key.
TEST_F(RecordsEncryption, PersonalDataWaitsForTheKeyOnceAPassphraseExists) {
  auto trust_id = trust();
  auto grantor = add("grantor", trust_id, "G");
  ASSERT_TRUE(encryption::set_app_passphrase(t.session, "correct horse 1!"));
  // Past the lock screen but with no data key held.
  encryption::force_unlock(t.session);
  auto audits = audit_count(trust_id);

  auto refused = t.call("create_entity", {{"entityType", "grantor"},
                                          {"trustId", trust_id},
                                          {"name", "H"},
                                          {"data", {{"email", "h@x.org"}}}});
  EXPECT_EQ(refused.rfind("ERR: ", 0), 0u) << refused;
  EXPECT_EQ(update("grantor", grantor, trust_id, {{"phone", "555"}}).rfind("ERR: ", 0), 0u);
  EXPECT_EQ(t.call("set_trust_tax_id", {{"trustId", trust_id}, {"taxId", "1"}}).rfind("ERR: ", 0),
            0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantors"), 1);
  EXPECT_TRUE(raw("SELECT phone FROM grantors WHERE id = ?1", grantor).is_null());
  EXPECT_EQ(audit_count(trust_id), audits);
  // Records without personal data still go through.
  add("document", trust_id, "d", {{"type", "uploaded"}});
  add("grantor", trust_id, "Only a name", {{"conditions", "c"}});
}

} // namespace
} // namespace vellacorde::records_test
