// Grantor versions: taken on create, update, restore and request; listed newest first.
#include <fmt/format.h>

#include "records_fixture.hpp"

namespace vellacorde::records_test {
namespace {

using GrantorVersions = RecordsTest;

// Keeps the order of the reply, so comparing its result with {3, 2, 1} checks the newest-first
// order as well as the numbers themselves.
std::vector<int> numbers(const Json &versions) {
  std::vector<int> out;
  for (const auto &v : versions)
    out.push_back(v["version"]);
  return out;
}

// Adding a grantor already saves version 1, and each update saves the row as it was just before
// the change. Here version 1 holds city A, the update to B saves A as version 2, and the update to
// C saves B as version 3. City C is then only in the live row, until the explicit request saves it
// as version 4.
TEST_F(GrantorVersions, HistoryGrowsWithEachChange) {
  ticking_clock();
  auto trust_id = trust();
  auto grantor = add("grantor", trust_id, "Grace", {{"city", "A"}, {"conditions", "c"}});
  auto list = [&] {
    return t.call_json("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}});
  };
  auto v = list();
  ASSERT_EQ(numbers(v), (std::vector<int>{1}));
  EXPECT_EQ(v[0]["name"], "Grace");
  EXPECT_EQ(v[0]["city"], "A");
  EXPECT_EQ(v[0]["conditions"], "c");

  update("grantor", grantor, trust_id, {{"city", "B"}});
  update("grantor", grantor, trust_id, {{"city", "C"}});
  v = list();
  EXPECT_EQ(numbers(v), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(v[0]["city"], "B"); // the state before the second update

  // On request, without stamping the trust.
  auto stamp = raw("SELECT updated_at FROM trusts WHERE id = ?1", trust_id);
  // The trust's stamp is read before this call and compared after it, so a snapshot on request
  // must leave updated_at alone, though it still writes an audit entry that points at the new
  // version's id.
  auto made = t.call_json("create_grantor_version", {{"grantorId", grantor}});
  EXPECT_EQ(made["version"], 4);
  EXPECT_EQ(opened(made["city"]), "C"); // as stored
  EXPECT_EQ(raw("SELECT updated_at FROM trusts WHERE id = ?1", trust_id), stamp);
  auto logs = t.call_json("get_audit_logs", {{"trustId", trust_id}, {"limit", 1u}});
  EXPECT_EQ(logs[0]["details"], "Created grantor version 4");
  EXPECT_EQ(logs[0]["entity_id"], made["id"]);

  // An unknown grantor gives an empty list here, not an error, unlike the commands in
  // UnknownGrantorOrVersion.
  EXPECT_TRUE(
      t.call_json("get_grantor_versions", {{"grantorId", "none"}, {"entityType", "grantor"}})
          .empty());
}

// Replies are compared as raw text, so the order of the keys and the explicit nulls are part of
// what is checked. A change to either fails this test even if the parsed JSON is equal.
TEST_F(GrantorVersions, ReplyFormOfAVersion) {
  fix_clock();
  auto trust_id = trust();
  auto grantor = add("grantor", trust_id, "Grace", {{"email", "g@x.org"}});
  auto reply = t.call("create_grantor_version", {{"grantorId", grantor}});
  auto id = Json::parse(reply)["id"].get<std::string>();
  // Read back from the row, so that the reply can be matched character for character with what was
  // stored.
  const std::string stored = raw("SELECT email FROM grantor_versions WHERE id = ?1", id);
  EXPECT_EQ(opened(stored), "g@x.org");
  // The version is fixed at 2 because adding the grantor has already taken version 1. Only the
  // email differs between the two replies.
  auto form = [&](const std::string &email) {
    return fmt::format(R"({{"id":"{}","grantor_id":"{}","version":2,"name":"Grace",)"
                       R"("address":null,"city":null,"state":null,"zip":null,)"
                       R"("email":"{}","phone":null,"conditions":null,)"
                       R"("created_at":"{}"}})",
                       id, grantor, email, kFixedTime);
  };
  // The snapshot replies the values as stored; the history opens them.
  EXPECT_EQ(reply, form(stored));
  // The list goes on with version 1, so only its start is compared: the opening bracket, hence the
  // + 1, and the newest entry.
  const std::string listed = form("g@x.org");
  EXPECT_EQ(t.call("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}})
                .substr(0, listed.size() + 1),
            "[" + listed);
}

// Creating puts its own text before the database's message, while restoring passes that message on
// as it is. Neither failure may leave a version row behind.
TEST_F(GrantorVersions, UnknownGrantorOrVersion) {
  EXPECT_EQ(t.call("create_grantor_version", {{"grantorId", "none"}}),
            "ERR: Grantor not found: Query returned no rows");
  EXPECT_EQ(t.call("restore_grantor_version", {{"versionId", "none"}}),
            "ERR: Query returned no rows");
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantor_versions"), 0);
}

TEST_F(GrantorVersions, RestoreSavesThePresentThenCopiesTheVersionBack) {
  ticking_clock();
  auto trust_id = trust();
  // Regeneration would stamp the trust again with its own time.
  t.exec("UPDATE trusts SET auto_regenerate = 0");
  auto grantor = add("grantor", trust_id, "Grace", {{"city", "A"}, {"conditions", "first"}});
  // Sets a phone, which version 1 lacks, so that the restore has to clear a field to null and not
  // merely overwrite those that had a value.
  update("grantor", grantor, trust_id,
         {{"name", "Grace B"}, {"city", "B"}, {"phone", "555"}, {"conditions", "second"}});
  update("grantor", grantor, trust_id, {{"city", "C"}});
  // The list is newest first, so its last entry is version 1, the state at creation.
  auto v1 = t.call_json("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}})
                .back();
  ASSERT_EQ(v1["version"], 1);

  // The restore replies the version as stored: its city opens to the one listed.
  auto restored = Json::parse(t.call("restore_grantor_version", {{"versionId", v1["id"]}}));
  // Only the city is opened before the comparison; the other fields must already equal those of
  // the listed version.
  restored["city"] = opened(restored["city"]);
  EXPECT_EQ(restored, v1);
  auto history =
      t.call_json("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}});
  // Version 4 is the row as it was just before the restore, with city C and phone 555, so the
  // restore can itself be undone.
  EXPECT_EQ(numbers(history), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(history[0]["city"], "C");
  EXPECT_EQ(history[0]["phone"], "555");

  auto row = t.call_json("get_entities", {{"trustId", trust_id}})["grantors"][0];
  EXPECT_EQ(row["name"], "Grace");
  EXPECT_EQ(row["city"], "A");
  EXPECT_TRUE(row["phone"].is_null());
  EXPECT_EQ(row["conditions"], "first");
  // The trust and the restored grantor must carry the very same time, not two separate readings of
  // the clock.
  EXPECT_EQ(raw("SELECT updated_at FROM trusts WHERE id = ?1", trust_id), row["updated_at"]);

  // The log is newest first: the restore is entry 0 and the snapshot entry 1, so the snapshot was
  // logged before the restore.
  auto logs = t.call_json("get_audit_logs", {{"trustId", trust_id}, {"limit", 2u}});
  EXPECT_EQ(logs[0]["action"], "restore");
  EXPECT_EQ(logs[0]["entity_type"], "grantor_version");
  EXPECT_EQ(logs[0]["entity_id"], v1["id"]);
  EXPECT_EQ(logs[0]["details"], "Restored grantor " + grantor + " to version 1");
  EXPECT_EQ(logs[1]["details"], "Created grantor version 4");
}

// One unreadable row fails the whole reply, although version 1 could still be read; the list is
// not silently shortened.
TEST_F(GrantorVersions, VersionsThatCannotBeReadFailTheList) {
  auto trust_id = trust();
  auto grantor = add("grantor", trust_id, "G");
  // The row is inserted directly to get a number outside the range: 4294967296 is 2^32, one more
  // than the largest unsigned 32-bit value, 4294967295. Index 2 in the error counts from zero.
  t.exec("INSERT INTO grantor_versions (id, grantor_id, version, created_at) VALUES ('v9', '" +
         grantor + "', 4294967296, 'c')");
  EXPECT_EQ(t.call("get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}}),
            "ERR: Could not read a record of trust \"Family Trust\": Integer 4294967296 out of "
            "range at index 2");
}

} // namespace
} // namespace vellacorde::records_test
