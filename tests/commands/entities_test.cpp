// The record commands through the dispatcher: reading a trust's records, creating, updating and
// deleting them.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "encryption/field_encryption.hpp"
#include "records_fixture.hpp"

namespace vellacorde::records_test {
namespace {

using Entities = RecordsTest;

// Fills a reply template by swapping each mark for its value. The text is taken by value, so the
// shared template stays as it is and can be filled again for another record. With id "a1",
// {"id":"@ID@"} becomes {"id":"a1"}.
std::string fill(std::string text, const std::string &id, const std::string &trust_id) {
  auto put = [&](const std::string &mark, const std::string &value) {
    // After a replacement the search resumes at the start of the inserted value, not behind it.
    // That ends only because no value contains its own mark; a value holding "@ID@" put in for
    // "@ID@" would loop forever.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
      text.replace(at, mark.size(), value);
  };
  put("@ID@", id);
  put("@TRUST@", trust_id);
  // The time mark matches a real reply only if the test called fix_clock() before it created the
  // record.
  put("@TIME@", kFixedTime);
  return text;
}

// One record kind with what is sent to create it and what must come back. The two JSON texts
// differ on purpose where the command drops, renames or converts a member.
struct KindCase {
  // The entityType that create_entity expects, in the singular. It also labels a failed
  // expectation.
  const char *type;
  const char *list; // member of the get_entities reply
  const char *name;
  // JSON text of the data argument, parsed just before the call. The name is not part of it, as it
  // travels as an argument of its own.
  const char *data;
  const char *reply; // the record in its reply form
};

// One row per record kind. The replies are compared as text, so key order and number form count:
// percentage 50 must return as 50.0 and value 125050 as 125050.0. The kind sent as "type" returns
// as "asset_type" for an asset and "doc_type" for a document. Keys that create does not take leave
// no trace: not_a_column vanishes, and the file_hash sent for the document reads back as null.
const KindCase kKinds[] = {
    {"grantor", "grantors", "Grace",
     R"({"address":"1 Main","city":"Springfield","state":"IL","zip":"62701","email":"g@x.org",)"
     R"("phone":"555-0100","conditions":"none","not_a_column":"ignored"})",
     R"({"id":"@ID@","trust_id":"@TRUST@","name":"Grace","address":"1 Main",)"
     R"("city":"Springfield","state":"IL","zip":"62701","email":"g@x.org","phone":"555-0100",)"
     R"("conditions":"none","created_at":"@TIME@","updated_at":"@TIME@"})"},
    {"trustee", "trustees", "Tom",
     R"({"role":"successor","date_of_birth":"1970-01-01","address":"2 Oak","city":"Austin",)"
     R"("state":"TX","zip":"73301","email":"t@x.org","phone":"555-0101","powers":"all",)"
     R"("compensation":"$100","successor_for":"t0"})",
     R"({"id":"@ID@","trust_id":"@TRUST@","name":"Tom","role":"successor",)"
     R"("date_of_birth":"1970-01-01","address":"2 Oak","city":"Austin","state":"TX",)"
     R"("zip":"73301","email":"t@x.org","phone":"555-0101","powers":"all",)"
     R"("compensation":"$100","successor_for":"t0","created_at":"@TIME@",)"
     R"("updated_at":"@TIME@"})"},
    {"beneficiary", "beneficiaries", "Bea",
     R"({"relationship":"Child","date_of_birth":"2001-02-03","address":"3 Elm","city":"Reno",)"
     R"("state":"NV","zip":"89501","email":"b@x.org","phone":"555-0102","percentage":50,)"
     R"("is_primary":true,"conditions":"at 25"})",
     R"({"id":"@ID@","trust_id":"@TRUST@","name":"Bea","relationship":"Child",)"
     R"("date_of_birth":"2001-02-03","address":"3 Elm","city":"Reno","state":"NV",)"
     R"("zip":"89501","email":"b@x.org","phone":"555-0102","percentage":50.0,)"
     R"("is_primary":true,"conditions":"at 25","created_at":"@TIME@","updated_at":"@TIME@"})"},
    {"representative", "representatives", "Rita",
     R"({"role":"attorney","phone":"555-0103","email":"r@x.org","address":"4 Pine",)"
     R"("city":"Tucson","state":"AZ","zip":"85701","authority":"sign"})",
     R"({"id":"@ID@","trust_id":"@TRUST@","name":"Rita","role":"attorney",)"
     R"("phone":"555-0103","email":"r@x.org","address":"4 Pine","city":"Tucson","state":"AZ",)"
     R"("zip":"85701","authority":"sign","created_at":"@TIME@","updated_at":"@TIME@"})"},
    {"trust_protector", "trust_protectors", "Pat",
     R"({"role":"protector","phone":"555-0104","email":"p@x.org","address":"5 Ash",)"
     R"("city":"Miami","state":"FL","zip":"33101","contact":"by mail","powers":"veto",)"
     R"("conditions":"after incapacity"})",
     R"({"id":"@ID@","trust_id":"@TRUST@","name":"Pat","role":"protector",)"
     R"("phone":"555-0104","email":"p@x.org","address":"5 Ash","city":"Miami","state":"FL",)"
     R"("zip":"33101","contact":"by mail","powers":"veto","conditions":"after incapacity",)"
     R"("created_at":"@TIME@","updated_at":"@TIME@"})"},
    {"asset", "assets", "House",
     R"({"type":"real_estate","description":"Family home","value":125050,)"
     R"("account_number":"ACCT-1","institution":"Bank","location":"Lot 7","allocated_to":"kids",)"
     R"("notes":"n","address":"6 Bay","city":"Albany","state":"NY","zip":"12201"})",
     R"({"id":"@ID@","trust_id":"@TRUST@","name":"House","asset_type":"real_estate",)"
     R"("description":"Family home","value":125050.0,"account_number":"ACCT-1",)"
     R"("institution":"Bank","location":"Lot 7","allocated_to":"kids","notes":"n",)"
     R"("address":"6 Bay","city":"Albany","state":"NY","zip":"12201","created_at":"@TIME@",)"
     R"("updated_at":"@TIME@"})"},
    {"document", "documents", "deed.pdf",
     R"({"type":"uploaded","file_path":"deed.pdf","is_notarized":true,"file_hash":"h"})",
     R"({"id":"@ID@","trust_id":"@TRUST@","name":"deed.pdf","doc_type":"uploaded",)"
     R"("file_path":"deed.pdf","file_hash":null,"is_notarized":true,"notarization_date":null,)"
     R"("notarization_doc":null,"created_at":"@TIME@","updated_at":"@TIME@"})"},
    {"meeting_minute", "meeting_minutes", "Q1 Review",
     R"({"meeting_date":"2026-01-01T00:00:00.000Z","meeting_time":"10:00",)"
     R"("meeting_type":"Regular","location":"Office","attendees":"A, B","agenda":"1. Budget",)"
     R"("discussion":"d","decisions":"k","votes_for":3,"votes_against":0,"votes_abstain":1,)"
     R"("action_items":"a","next_meeting_date":"2026-04-01","conducted_by":"Chair",)"
     R"("notes":"none"})",
     R"({"id":"@ID@","trust_id":"@TRUST@","name":"Q1 Review",)"
     R"("meeting_date":"2026-01-01T00:00:00.000Z","meeting_time":"10:00",)"
     R"("meeting_type":"Regular","location":"Office","attendees":"A, B","agenda":"1. Budget",)"
     R"("discussion":"d","decisions":"k","votes_for":3,"votes_against":0,"votes_abstain":1,)"
     R"("action_items":"a","next_meeting_date":"2026-04-01","conducted_by":"Chair",)"
     R"("notes":"none","created_at":"@TIME@","updated_at":"@TIME@"})"},
};

// Creates one record of each kind in the same trust and reads the trust back after each one, so a
// kind is also read while the records of the kinds before it are present.
TEST_F(Entities, EveryKindRoundTripsInItsReplyForm) {
  // Must come before the first write, because the expected created_at and updated_at are the fixed
  // time.
  fix_clock();
  auto trust_id = trust();
  for (const auto &k : kKinds) {
    auto reply = t.call("create_entity", {{"entityType", k.type},
                                          {"trustId", trust_id},
                                          {"name", k.name},
                                          {"data", Json::parse(k.data)}});
    // The reply is itself JSON, a quoted string, so it is parsed to get the bare id that later
    // calls and the template need.
    auto id = Json::parse(reply).get<std::string>();
    // Quoting the id again and comparing with the whole reply shows that nothing else, such as a
    // wrapping object or a space, surrounds it.
    EXPECT_EQ(reply, "\"" + id + "\"");
    // Parsed in declared order, the member writes back to the exact text of the reply.
    OrderedJson entities = OrderedJson::parse(t.call("get_entities", {{"trustId", trust_id}}));
    // The table names each kind once, so its list holds exactly one record. The check is an ASSERT
    // because the next line reads element 0.
    ASSERT_EQ(entities[k.list].size(), 1u) << k.type;
    // Comparing text instead of parsed values catches a changed key order or a 50 in place of
    // 50.0, which a comparison of JSON values would let pass.
    EXPECT_EQ(compact(entities[k.list][0]), fill(k.reply, id, trust_id)) << k.type;
  }
}

// Pins the whole reply for a trust that has no records: lists are present and empty rather than
// left out, in a fixed order that starts with the beneficiaries.
TEST_F(Entities, ReplyOfATrustWithoutRecords) {
  fix_clock();
  auto trust_id = trust();
  // The trust member must be the same text that get_trust returns, so that reply is spliced into
  // the expected one instead of being spelled out here.
  auto trust_reply = t.call("get_trust", {{"id", trust_id}});
  EXPECT_EQ(t.call("get_entities", {{"trustId", trust_id}}),
            R"({"trust":)" + trust_reply +
                R"(,"beneficiaries":[],"trustees":[],"grantors":[],"representatives":[],)"
                R"("trust_protectors":[],"assets":[],"documents":[],"meeting_minutes":[]})");
  // An unknown trust is an error and not a reply with empty lists, because the trust itself is
  // part of the reply.
  EXPECT_EQ(t.call("get_entities", {{"trustId", "missing"}}), "ERR: Query returned no rows");
}

// The names are added as Zed, Amy, Moe, which is neither ascending nor descending order, so a list
// sorted by name would fail here.
TEST_F(Entities, ListsHoldOnlyTheTrustsRowsInInsertionOrder) {
  auto mine = trust("Mine");
  auto other = trust("Other");
  for (const char *name : {"Zed", "Amy", "Moe"})
    add("beneficiary", mine, name);
  // A row of the second trust in the same table. If the read did not filter by trust, the list
  // would have four entries instead of three.
  add("beneficiary", other, "Stranger");
  auto list = t.call_json("get_entities", {{"trustId", mine}})["beneficiaries"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["name"], "Zed");
  EXPECT_EQ(list[1]["name"], "Amy");
  EXPECT_EQ(list[2]["name"], "Moe");
}

// Writes rows with plain SQL, past the conversions of create_entity, to pin how the reader treats
// values that the command itself would not store, such as a flag of 2.
TEST_F(Entities, StoredValuesAsTheyReadBack) {
  auto trust_id = trust();
  // b1 leaves both optional columns NULL. b2 holds the integer 50 and the flag 2, which must read
  // as 50.0 and true: a nonzero flag counts as true.
  t.exec(fmt::format("INSERT INTO beneficiaries (id, trust_id, name, percentage, is_primary) "
                     "VALUES ('b1', '{0}', 'A', NULL, NULL), ('b2', '{0}', 'B', 50, 2)",
                     trust_id));
  // The name is optional for these two kinds, so a NULL there must come back as null and not fail
  // the read as it would for a required column.
  t.exec(fmt::format("INSERT INTO trust_protectors (id, trust_id, name) VALUES ('p1', '{0}', "
                     "NULL); INSERT INTO meeting_minutes (id, trust_id, name, meeting_date) VALUES "
                     "('m1', '{0}', NULL, 'd')",
                     trust_id));
  OrderedJson e = OrderedJson::parse(t.call("get_entities", {{"trustId", trust_id}}));
  EXPECT_TRUE(e["beneficiaries"][0]["percentage"].is_null());
  EXPECT_TRUE(e["beneficiaries"][0]["is_primary"].is_null());
  // Compared as text because JSON numbers compare by value: 50 and 50.0 would be equal and the
  // check would miss a lost decimal.
  EXPECT_EQ(compact(e["beneficiaries"][1]["percentage"]), "50.0");
  EXPECT_EQ(e["beneficiaries"][1]["is_primary"], true);
  EXPECT_TRUE(e["trust_protectors"][0]["name"].is_null());
  EXPECT_TRUE(e["meeting_minutes"][0]["name"].is_null());
}

// A single row that cannot be converted makes the whole get_entities call fail, with a text that
// names the column by its zero-based index in the row read. SQLite stores such values because a
// column's declared type does not bind the type of each value.
TEST_F(Entities, UnreadableRowsFailTheReadWithTheConversionText) {
  struct Case {
    const char *label;
    const char *insert; // {0} is the trust id
    // Expected text without the "ERR: " prefix, which the loop adds.
    const char *error;
  };
  // The inserts use the trust id plus "r" as the record id, so ids do not clash between cases. The
  // vote counts lie one step outside the 32-bit range: 2147483648 is one above 2147483647, and
  // -2147483649 one below -2147483648. In x'41ff' the first byte is a valid "A" and 0xff can start
  // no UTF-8 sequence, hence "from index 1".
  const Case cases[] = {
      {"text in a float column",
       "INSERT INTO beneficiaries (id, trust_id, name, percentage) VALUES ('{0}r', '{0}', 'B', "
       "'lots')",
       "Invalid column type Text at index: 11, name: percentage"},
      {"real in a boolean column",
       "INSERT INTO beneficiaries (id, trust_id, name, is_primary) VALUES ('{0}r', '{0}', 'B', "
       "0.5)",
       "Invalid column type Real at index: 12, name: is_primary"},
      {"blob in a required text column",
       "INSERT INTO trustees (id, trust_id, name) VALUES ('{0}r', '{0}', x'01')",
       "Invalid column type Blob at index: 2, name: name"},
      {"null in a required text column",
       "INSERT INTO grantors (id, trust_id, name) VALUES (NULL, '{0}', 'G')",
       "Invalid column type Null at index: 0, name: id"},
      {"blob in an optional text column",
       "INSERT INTO assets (id, trust_id, name, type, notes) VALUES ('{0}r', '{0}', 'A', 'x', "
       "x'02')",
       "Invalid column type Blob at index: 10, name: notes"},
      {"an asset's kind",
       "INSERT INTO assets (id, trust_id, name, type) VALUES ('{0}r', '{0}', 'A', x'03')",
       "Invalid column type Blob at index: 3, name: type"},
      {"vote count above 32 bits",
       "INSERT INTO meeting_minutes (id, trust_id, meeting_date, votes_for) VALUES ('{0}r', '{0}', "
       "'d', 2147483648)",
       "Integer 2147483648 out of range at index 11"},
      {"vote count below 32 bits",
       "INSERT INTO meeting_minutes (id, trust_id, meeting_date, votes_abstain) VALUES ('{0}r', "
       "'{0}', 'd', -2147483649)",
       "Integer -2147483649 out of range at index 13"},
      {"text that is not UTF-8",
       "INSERT INTO representatives (id, trust_id, name) VALUES ('{0}r', '{0}', CAST(x'41ff' AS "
       "TEXT))",
       "Conversion error from type Text at index: 2, invalid utf-8 sequence of 1 bytes from "
       "index 1"},
      {"document flag as text",
       "INSERT INTO documents (id, trust_id, name, type, is_notarized) VALUES ('{0}r', '{0}', 'D', "
       "'x', 'yes')",
       "Invalid column type Text at index: 6, name: is_notarized"},
  };
  for (const auto &c : cases) {
    // Each case gets a trust of its own. In a shared one the bad row of an earlier case would
    // still be there and could fail the read first, with the wrong text.
    auto trust_id = trust();
    // The format text comes from the table at run time, so fmt::runtime is needed where fmt would
    // otherwise check it during compilation.
    t.exec(fmt::format(fmt::runtime(c.insert), trust_id));
    EXPECT_EQ(t.call("get_entities", {{"trustId", trust_id}}), std::string("ERR: ") + c.error)
        << c.label;
  }
}

// The type must match exactly: a capital letter or the plural used for the reply's list is
// refused. Creating, updating and deleting all give the same text, which repeats the type as it
// was sent.
TEST_F(Entities, UnknownEntityTypes) {
  auto trust_id = trust();
  // Counted after the trust exists, since the trust's own entries belong to the same log.
  auto audits = audit_count(trust_id);
  for (const char *type : {"Grantor", "assets", ""}) {
    auto expected = std::string("ERR: Unknown entity type: ") + type;
    EXPECT_EQ(t.call("create_entity", {{"entityType", type},
                                       {"trustId", trust_id},
                                       {"name", "x"},
                                       {"data", {{"type", "t"}}}}),
              expected);
    // No record "x" exists, yet the error is about the type, so the type is judged before the
    // record is looked up.
    EXPECT_EQ(update(type, "x", trust_id, Json::object()), expected);
    EXPECT_EQ(remove(type, "x", trust_id), expected);
  }
  EXPECT_EQ(audit_count(trust_id), audits);
}

// Pins how create converts each JSON type for a column. A value of the wrong type is stored as
// NULL and the command still succeeds; nothing is coerced, so the text "50" does not become the
// number 50.
TEST_F(Entities, DataValuesByKind) {
  auto trust_id = trust();
  struct Case {
    const char *label;
    Json value;
    // Needed beside the value because 50 and 50.0 compare equal as JSON; only typeof() tells an
    // integer from a real.
    const char *stored_type; // typeof() of the stored value
    Json stored;
  };
  // A percentage takes any JSON number and stores it as a real, so the integer 50 becomes 50.0.
  // The range is not limited: -3 and 250 are kept. A boolean does not count as a number.
  const Case numbers[] = {
      {"integer", 50, "real", 50.0},      {"fraction", 12.5, "real", 12.5},
      {"negative", -3, "real", -3.0},     {"above 100 is not checked", 250, "real", 250.0},
      {"text", "50", "null", nullptr},    {"boolean", true, "null", nullptr},
      {"null", nullptr, "null", nullptr},
  };
  for (const auto &c : numbers) {
    auto id = add("beneficiary", trust_id, "B", {{"percentage", c.value}});
    EXPECT_EQ(raw("SELECT typeof(percentage) FROM beneficiaries WHERE id = ?1", id), c.stored_type)
        << c.label;
    EXPECT_EQ(raw("SELECT percentage FROM beneficiaries WHERE id = ?1", id), c.stored) << c.label;
  }
  // A flag takes only a JSON boolean, stored as 1 or 0. The number 1 and the text "true" both end
  // as NULL, although they look like true.
  const Case flags[] = {
      {"true", true, "integer", 1},
      {"false", false, "integer", 0},
      {"text", "true", "null", nullptr},
      {"number", 1, "null", nullptr},
  };
  for (const auto &c : flags) {
    auto id = add("beneficiary", trust_id, "B", {{"is_primary", c.value}});
    EXPECT_EQ(raw("SELECT is_primary FROM beneficiaries WHERE id = ?1", id), c.stored) << c.label;
  }
  // Both ends of the 32-bit range are accepted. A number written with a fraction part is not an
  // integer here, even when it is whole: 3.0 is stored as NULL, just like 2.5.
  const Case integers[] = {
      {"integer", 3, "integer", 3},
      {"negative", -4, "integer", -4},
      {"largest 32-bit", Json(2147483647), "integer", 2147483647},
      {"smallest 32-bit", Json(-2147483648LL), "integer", -2147483648LL},
      {"fraction", 2.5, "null", nullptr},
      {"integral float", 3.0, "null", nullptr},
      {"text", "3", "null", nullptr},
  };
  for (const auto &c : integers) {
    auto id = add("meeting_minute", trust_id, "M", {{"votes_for", c.value}});
    EXPECT_EQ(raw("SELECT typeof(votes_for) FROM meeting_minutes WHERE id = ?1", id), c.stored_type)
        << c.label;
    EXPECT_EQ(raw("SELECT votes_for FROM meeting_minutes WHERE id = ?1", id), c.stored) << c.label;
  }
  // Text takes only strings.
  auto id = add("grantor", trust_id, "G", {{"email", 5}, {"phone", Json::array({"5"})}});
  // The number 5 is not turned into "5", and the array is not unwrapped to its one string; both
  // columns stay NULL.
  EXPECT_TRUE(raw("SELECT email FROM grantors WHERE id = ?1", id).is_null());
  EXPECT_TRUE(raw("SELECT phone FROM grantors WHERE id = ?1", id).is_null());
}

// Covers the places where create does more than copy values: a default date, a required kind, a
// missing trust and data of the wrong shape.
TEST_F(Entities, CreateSpecialCases) {
  fix_clock();
  auto trust_id = trust();
  // A meeting without a date text takes the creation time.
  for (const Json &date : {Json(), Json(5)}) {
    // Starts as an object so that the null case can leave the key out altogether. The two rounds
    // therefore cover a missing date and a date of the wrong type (5).
    Json data = Json::object();
    if (!date.is_null())
      data["meeting_date"] = date;
    auto id = add("meeting_minute", trust_id, "", data);
    // Both rounds store the fixed time. With a running clock this value could not be named in
    // advance.
    EXPECT_EQ(raw("SELECT meeting_date FROM meeting_minutes WHERE id = ?1", id), kFixedTime);
  }
  // An asset or document needs its kind; nothing is stored without it.
  auto before = audit_count(trust_id);
  // On create the kind is read from "type". Here it is sent as "asset_type", the key that update
  // uses, so the column stays NULL and the database refuses the row.
  EXPECT_EQ(t.call("create_entity", {{"entityType", "asset"},
                                     {"trustId", trust_id},
                                     {"name", "A"},
                                     {"data", {{"asset_type", "vehicle"}}}}),
            "ERR: NOT NULL constraint failed: assets.type");
  // A null in place of the data behaves like an object with no keys, so the kind is missing here
  // too and the error is the constraint's, not one about the data.
  EXPECT_EQ(
      t.call("create_entity",
             {{"entityType", "document"}, {"trustId", trust_id}, {"name", "D"}, {"data", nullptr}}),
      "ERR: NOT NULL constraint failed: documents.type");
  // Counts cannot be negative, so a sum of 0 proves both tables empty.
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets") + count("SELECT COUNT(*) FROM documents"), 0);
  EXPECT_EQ(audit_count(trust_id), before);
  // A record of a trust that does not exist is refused by the foreign key.
  EXPECT_EQ(t.call("create_entity",
                   {{"entityType", "trustee"}, {"trustId", "nope"}, {"name", "T"}, {"data", {}}}),
            "ERR: FOREIGN KEY constraint failed");
  // Data that is no object acts as an empty one.
  auto id = add("grantor", trust_id, "G", Json::array({"address", "x"}));
  // The array holds the words "address" and "x", which could pass for a key and its value; the
  // NULL shows that they were not read that way.
  EXPECT_TRUE(raw("SELECT address FROM grantors WHERE id = ?1", id).is_null());
}

// Follows one create through its side effects: the row, version 1 of the grantor, two audit
// entries and the new stamp on the trust.
TEST_F(Entities, CreateAuditsStampsTheTrustAndSnapshotsAGrantor) {
  ticking_clock();
  auto trust_id = trust();
  // Regeneration would stamp the trust again with its own time.
  t.exec("UPDATE trusts SET auto_regenerate = 0");
  auto id = add("grantor", trust_id, "Grace");
  auto created = raw("SELECT created_at FROM grantors WHERE id = ?1", id);
  // One time value serves the record and its trust. If the command read the clock separately for
  // each, a moving clock could set them apart.
  EXPECT_EQ(raw("SELECT updated_at FROM trusts WHERE id = ?1", trust_id), created);
  auto logs = t.call_json("get_audit_logs", {{"trustId", trust_id}});
  // Two entries come from the grantor, and one was there before it. The log is returned newest
  // first, so index 0 is the last one written.
  ASSERT_EQ(logs.size(), 3u);
  // A create entry names the record by its name, while update and delete entries use its id.
  EXPECT_EQ(logs[0]["details"], "Created grantor: Grace");
  EXPECT_EQ(logs[0]["entity_id"], id);
  EXPECT_EQ(logs[0]["entity_type"], "grantor");
  // Sits behind the record's own entry in a newest-first list, so the version is recorded before
  // the creation is.
  EXPECT_EQ(logs[1]["details"], "Created grantor version 1");
  EXPECT_EQ(logs[1]["entity_type"], "grantor_version");
  EXPECT_EQ(logs[1]["action"], "create");
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantor_versions WHERE grantor_id = ?1", id), 1);
}

// An update writes every column that create writes, but only for keys that were sent.
TEST_F(Entities, UpdateKeepsColumnsWhoseKeysAreAbsent) {
  auto trust_id = trust();
  // One update scenario: a record is created from one JSON text, changed with another, and its
  // columns are then read one by one. The expected columns mix changed ones with ones the update
  // did not mention.
  struct Case {
    const char *type;
    const char *create;
    const char *update;
    std::vector<std::pair<const char *, Json>> expect; // column -> stored value
  };
  // For an asset the key of the kind differs between the commands. Create reads "type", while
  // update reads "asset_type" and ignores "type", so bank_account becomes investment and not
  // "ignored on update". A grantor has no use for "powers", which is dropped without an error.
  // Where the update sends no name, the "x" given at creation must remain.
  const Case cases[] = {
      {"trustee",
       R"({"role":"primary","email":"t@x.org","phone":"1","address":"a","city":"c","state":"s",)"
       R"("zip":"z","date_of_birth":"1970","powers":"p"})",
       R"({"name":"T2","role":"successor","compensation":"$5","successor_for":"t0"})",
       {{"name", "T2"},
        {"role", "successor"},
        {"email", "t@x.org"},
        {"zip", "z"},
        {"date_of_birth", "1970"},
        {"powers", "p"},
        {"compensation", "$5"},
        {"successor_for", "t0"}}},
      {"beneficiary",
       R"({"percentage":25,"is_primary":true,"conditions":"c"})",
       R"({"is_primary":false,"conditions":"at 30","date_of_birth":"2000"})",
       {{"name", "x"},
        {"percentage", 25.0},
        {"is_primary", 0},
        {"conditions", "at 30"},
        {"date_of_birth", "2000"}}},
      {"representative",
       R"({"role":"agent","authority":"a"})",
       R"({"role":"attorney"})",
       {{"role", "attorney"}, {"authority", "a"}}},
      {"grantor",
       R"({"conditions":"c1","email":"g@x.org"})",
       R"({"name":"G2","conditions":"c2","powers":"ignored"})",
       {{"name", "G2"}, {"conditions", "c2"}, {"email", "g@x.org"}}},
      {"asset",
       R"({"type":"bank_account","value":100,"location":"l","notes":"n"})",
       R"({"asset_type":"investment","location":"l2","notes":"n2","type":"ignored on update"})",
       {{"type", "investment"}, {"value", 100.0}, {"location", "l2"}, {"notes", "n2"}}},
      {"document",
       R"({"type":"uploaded","file_path":"deed.pdf","is_notarized":false})",
       R"({"name":"deed-signed.pdf","is_notarized":true})",
       {{"name", "deed-signed.pdf"},
        {"type", "uploaded"},
        {"file_path", "deed.pdf"},
        {"is_notarized", 1}}},
      {"meeting_minute",
       R"({"meeting_date":"2026-01-01","votes_for":2,"notes":"n"})",
       R"({"votes_for":5})",
       {{"name", "x"}, {"meeting_date", "2026-01-01"}, {"votes_for", 5}, {"notes", "n"}}},
      {"trust_protector",
       R"({"powers":"veto","email":"p@x.org"})",
       R"({"contact":"phone"})",
       {{"name", "x"}, {"powers", "veto"}, {"email", "p@x.org"}, {"contact", "phone"}}},
  };
  // Table names are listed because they cannot be formed by adding an "s": beneficiary becomes
  // beneficiaries. at() throws on a type missing here, so a new case needs its row in this map.
  const std::map<std::string, std::string> tables = {{"trustee", "trustees"},
                                                     {"beneficiary", "beneficiaries"},
                                                     {"representative", "representatives"},
                                                     {"grantor", "grantors"},
                                                     {"asset", "assets"},
                                                     {"document", "documents"},
                                                     {"meeting_minute", "meeting_minutes"},
                                                     {"trust_protector", "trust_protectors"}};
  for (const auto &c : cases) {
    auto id = add(c.type, trust_id, "x", Json::parse(c.create));
    EXPECT_EQ(update(c.type, id, trust_id, Json::parse(c.update)), "\"" + id + "\"") << c.type;
    // These columns are not held as plain text, so the value in the row would not equal the
    // expected one.
    const auto &protected_columns = encryption::protected_fields(c.type);
    for (const auto &[column, value] : c.expect) {
      // SQL parameters can stand for values but not for column or table names, so those two are
      // formatted in from the tables above and only the id is bound.
      const std::string sql =
          fmt::format("SELECT {} FROM {} WHERE id = ?1", column, tables.at(c.type));
      const bool is_protected = std::find(protected_columns.begin(), protected_columns.end(),
                                          column) != protected_columns.end();
      // A protected column is compared in its plain form through stored_plain(), the others
      // exactly as stored. That is why is_primary is expected as 1 or 0 and percentage as 25.0.
      EXPECT_EQ(is_protected ? stored_plain(sql, id) : raw(sql, id), value)
          << c.type << "." << column;
    }
  }
}

// Separates a key that is absent, which keeps the column, from a key sent as null, which clears
// it.
TEST_F(Entities, UpdateWithAnExplicitNullClearsTheColumn) {
  auto trust_id = trust();
  auto id =
      add("trustee", trust_id, "T", {{"email", "t@x.org"}, {"phone", "1"}, {"role", "primary"}});
  // The phone is sent as the number 7, which is no text, so it ends as NULL as it would on create.
  // The old "1" is not kept.
  update("trustee", id, trust_id, {{"email", nullptr}, {"phone", 7}});
  EXPECT_TRUE(raw("SELECT email FROM trustees WHERE id = ?1", id).is_null());
  EXPECT_TRUE(raw("SELECT phone FROM trustees WHERE id = ?1", id).is_null());

  // A NOT NULL column refuses the null, and nothing changes.
  EXPECT_EQ(update("trustee", id, trust_id, {{"name", nullptr}, {"role", "successor"}}),
            "ERR: NOT NULL constraint failed: trustees.name");
  EXPECT_EQ(raw("SELECT name FROM trustees WHERE id = ?1", id), "T");
  // The role in the refused call was valid on its own. It must still be "primary", since the
  // update applies as a whole or not at all.
  EXPECT_EQ(raw("SELECT role FROM trustees WHERE id = ?1", id), "primary");
  auto meeting = add("meeting_minute", trust_id, "M", {{"meeting_date", "d"}});
  // Create fills in a missing meeting date with the current time, but an update does not: an
  // explicit null reaches the constraint and is refused.
  EXPECT_EQ(update("meeting_minute", meeting, trust_id, {{"meeting_date", nullptr}}),
            "ERR: NOT NULL constraint failed: meeting_minutes.meeting_date");
  // A protector's and a meeting's name may be cleared (both are optional); a meeting's name
  // that is not sent stays.
  auto protector = add("trust_protector", trust_id, "P");
  update("trust_protector", protector, trust_id, {{"name", nullptr}});
  EXPECT_TRUE(raw("SELECT name FROM trust_protectors WHERE id = ?1", protector).is_null());
  update("meeting_minute", meeting, trust_id, {{"location", "Hall"}});
  // The previous update sent only a location, so the name given at creation must survive it.
  EXPECT_EQ(raw("SELECT name FROM meeting_minutes WHERE id = ?1", meeting), "M");
  update("meeting_minute", meeting, trust_id, {{"name", nullptr}});
  EXPECT_TRUE(raw("SELECT name FROM meeting_minutes WHERE id = ?1", meeting).is_null());
  // Sets a name on a row where it is NULL, so clearing a name does not prevent a later rename.
  update("meeting_minute", meeting, trust_id, {{"name", "Renamed"}});
  EXPECT_EQ(raw("SELECT name FROM meeting_minutes WHERE id = ?1", meeting), "Renamed");
}

// A new version keeps the grantor as it was before the change. The order matters: a snapshot taken
// after the update would hold "New Town" and the old city would be lost.
TEST_F(Entities, UpdateAuditsStampsAndSnapshotsTheGrantorFirst) {
  ticking_clock();
  auto trust_id = trust();
  t.exec("UPDATE trusts SET auto_regenerate = 0");
  auto id = add("grantor", trust_id, "Grace", {{"city", "Old Town"}});
  update("grantor", id, trust_id, {{"city", "New Town"}});
  auto logs = t.call_json("get_audit_logs", {{"trustId", trust_id}});
  ASSERT_GE(logs.size(), 2u);
  EXPECT_EQ(logs[0]["details"], "Updated grantor: " + id);
  EXPECT_EQ(logs[0]["action"], "update");
  // Version 1 dates from the creation, so the first update produces version 2. Its entry is older
  // than the update's own, which stands at index 0.
  EXPECT_EQ(logs[1]["details"], "Created grantor version 2");
  EXPECT_EQ(
      stored_plain("SELECT city FROM grantor_versions WHERE grantor_id = ?1 AND version = 2", id),
      "Old Town");
  // As on create, the record and its trust must carry the same time.
  EXPECT_EQ(raw("SELECT updated_at FROM trusts WHERE id = ?1", trust_id),
            raw("SELECT updated_at FROM grantors WHERE id = ?1", id));
}

// A record is addressed through its own trust only.
TEST_F(Entities, UpdateAndDeleteOutsideTheRecordsTrustFindNothing) {
  ticking_clock();
  auto owner = trust("Owner");
  auto other = trust("Other");
  auto grantor = add("grantor", owner, "G", {{"email", "g@x.org"}});
  auto asset = add("asset", owner, "A", {{"type", "vehicle"}});
  // Stamps and counts are taken after both records exist, because adding them changes the owner's
  // stamp and log.
  auto owner_stamp = raw("SELECT updated_at FROM trusts WHERE id = ?1", owner);
  auto other_stamp = raw("SELECT updated_at FROM trusts WHERE id = ?1", other);
  auto owner_audits = audit_count(owner);
  auto other_audits = audit_count(other);

  // The grantor exists, but not in this trust. The reply is the same as for an id that does not
  // exist at all, so it does not reveal which of the two was the case.
  EXPECT_EQ(update("grantor", grantor, other, {{"name", "Taken"}}), "ERR: Query returned no rows");
  EXPECT_EQ(remove("asset", asset, other), "ERR: Query returned no rows");
  EXPECT_EQ(update("grantor", "no-such-id", owner, {{"name", "X"}}), "ERR: Query returned no rows");
  EXPECT_EQ(remove("grantor", "no-such-id", owner), "ERR: Query returned no rows");

  EXPECT_EQ(raw("SELECT name FROM grantors WHERE id = ?1", grantor), "G");
  // The one version is from the creation. A second would mean that the snapshot was written before
  // the record was found to be missing from the trust.
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantor_versions WHERE grantor_id = ?1", grantor), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE id = ?1", asset), 1);
  // Neither trust may be stamped: not the one that owns the record, nor the one named in the call.
  EXPECT_EQ(raw("SELECT updated_at FROM trusts WHERE id = ?1", owner), owner_stamp);
  EXPECT_EQ(raw("SELECT updated_at FROM trusts WHERE id = ?1", other), other_stamp);
  EXPECT_EQ(audit_count(owner), owner_audits);
  EXPECT_EQ(audit_count(other), other_audits);
}

// Rows that refer to an asset, a beneficiary or a grantor have to go before the record itself, or
// the foreign keys would refuse the delete. Each of these kinds is given such rows first.
TEST_F(Entities, DeleteRemovesDependentsFirst) {
  ticking_clock();
  auto trust_id = trust();
  auto asset = add("asset", trust_id, "A", {{"type", "vehicle"}});
  auto asset2 = add("asset", trust_id, "A2", {{"type", "vehicle"}});
  auto heir = add("beneficiary", trust_id, "B");
  auto heir2 = add("beneficiary", trust_id, "B2");
  // Together with the next call this makes three links: the first asset with both heirs, the
  // second asset with the first heir only.
  t.call("set_asset_beneficiaries", {{"assetId", asset}, {"beneficiaryIds", {heir, heir2}}});
  t.call("set_asset_beneficiaries", {{"assetId", asset2}, {"beneficiaryIds", {heir}}});
  auto grantor = add("grantor", trust_id, "G");
  // Adds a second version, so that deleting the grantor has more than one version to clear.
  update("grantor", grantor, trust_id, {{"name", "G2"}});

  EXPECT_EQ(remove("asset", asset, trust_id), "null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_beneficiaries WHERE asset_id = ?1", asset), 0);
  EXPECT_EQ(remove("beneficiary", heir, trust_id), "null");
  // Deleting the asset removed two of the three links. The last one, between the second asset and
  // this heir, has to go with the heir, which covers the other side of the relation.
  EXPECT_EQ(count("SELECT COUNT(*) FROM asset_beneficiaries"), 0);
  EXPECT_EQ(remove("grantor", grantor, trust_id), "null");
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantor_versions"), 0);
  for (const char *type : {"trustee", "representative", "trust_protector", "meeting_minute"}) {
    auto id = add(type, trust_id, "x");
    EXPECT_EQ(remove(type, id, trust_id), "null") << type;
  }
  // Handled apart from the loop above because a document cannot be created without a type.
  auto doc = add("document", trust_id, "d", {{"type", "uploaded"}});
  EXPECT_EQ(remove("document", doc, trust_id), "null");

  auto e = t.call_json("get_entities", {{"trustId", trust_id}});
  // What is left is the second asset and the second heir: removing a link must not remove the
  // record at its other end.
  EXPECT_EQ(e["assets"].size(), 1u);
  EXPECT_EQ(e["beneficiaries"].size(), 1u);
  for (const char *list : {"grantors", "trustees", "representatives", "trust_protectors",
                           "documents", "meeting_minutes"})
    EXPECT_TRUE(e[list].empty()) << list;

  // A limit of 1 returns the newest entry, which belongs to the document as the last record
  // deleted.
  auto logs = t.call_json("get_audit_logs", {{"trustId", trust_id}, {"limit", 1u}});
  EXPECT_EQ(logs[0]["details"], "Deleted document: " + doc);
  EXPECT_EQ(logs[0]["action"], "delete");
}

// Makes the very last step of a delete fail, after its statements have succeeded, to show that the
// command undoes them itself.
TEST_F(Entities, DeleteRollsBackWhenTheCommitFails) {
  auto trust_id = trust();
  auto grantor = add("grantor", trust_id, "G");
  // A deferred foreign key is checked at COMMIT and not at the DELETE. An immediate one would stop
  // the delete earlier and leave the commit untested.
  t.exec("CREATE TABLE pinned (grantor_id TEXT REFERENCES grantors(id) DEFERRABLE INITIALLY "
         "DEFERRED)");
  t.exec("INSERT INTO pinned VALUES ('" + grantor + "')");
  auto audits = audit_count(trust_id);
  EXPECT_EQ(remove("grantor", grantor, trust_id), "ERR: FOREIGN KEY constraint failed");
  // SQLite keeps the transaction open when a COMMIT fails on a deferred key. Without an explicit
  // rollback it would still be open here and would swallow the commands that follow.
  EXPECT_FALSE(t.conn().in_transaction());
  // Neither the grantor nor its versions are gone, and nothing was recorded.
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantors WHERE id = ?1", grantor), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantor_versions WHERE grantor_id = ?1", grantor), 1);
  EXPECT_EQ(audit_count(trust_id), audits);
}

// A value that the record's reader would refuse is refused on the way in, naming the field,
// so that the trust's records stay readable (and correctable).
TEST_F(Entities, ValuesTheirReadWouldRefuseAreNotStored) {
  auto trust_id = trust();
  // Gives the update half of each case a record with a known good value, 3, that must survive all
  // the refusals.
  auto meeting = add("meeting_minute", trust_id, "M", {{"votes_for", 3}});
  const auto audits = audit_count(trust_id);
  struct Refused {
    const char *key;
    Json value;
    const char *error;
  };
  // Two cases lie just outside the 32-bit range and two at the far end of 64-bit integers.
  // 18446744073709551615 fits only an unsigned type and would turn into -1 if it were narrowed to
  // a signed one, so the message must show it in full. Unlike a text or a fraction, which is
  // stored as NULL, an integer that is too large is an error.
  const Refused cases[] = {
      {"votes_for", Json(2147483648LL),
       "Invalid value for votes_for: 2147483648 is outside -2147483648 to 2147483647"},
      {"votes_against", Json(-2147483649LL),
       "Invalid value for votes_against: -2147483649 is outside -2147483648 to 2147483647"},
      {"votes_abstain", Json(9223372036854775807LL),
       "Invalid value for votes_abstain: 9223372036854775807 is outside -2147483648 to "
       "2147483647"},
      {"votes_for", Json(18446744073709551615ULL),
       "Invalid value for votes_for: 18446744073709551615 is outside -2147483648 to 2147483647"},
  };
  // Create and update are both tried with each value and must give the same text.
  for (const auto &c : cases) {
    EXPECT_EQ(t.call("create_entity", {{"entityType", "meeting_minute"},
                                       {"trustId", trust_id},
                                       {"name", "N"},
                                       {"data", {{c.key, c.value}}}}),
              std::string("ERR: ") + c.error);
    EXPECT_EQ(update("meeting_minute", meeting, trust_id, {{c.key, c.value}}),
              std::string("ERR: ") + c.error);
  }
  // A text that is not UTF-8 (only an in-process caller can send one) is refused as well.
  EXPECT_EQ(update("grantor", add("grantor", trust_id, "G"), trust_id, {{"name", "G\xff"}}),
            "ERR: Invalid value for name: the text is not valid UTF-8 (invalid utf-8 sequence of "
            "1 bytes from index 1)");

  // Only the first meeting exists, so none of the refused creates left a row.
  EXPECT_EQ(count("SELECT COUNT(*) FROM meeting_minutes"), 1);
  EXPECT_EQ(raw("SELECT votes_for FROM meeting_minutes WHERE id = ?1", meeting), 3);
  EXPECT_EQ(audit_count(trust_id), audits + 2); // the grantor's creation and its version only
  // The read would fail as a whole if one bad value had been stored, so a normal reply here covers
  // both lists.
  auto e = t.call_json("get_entities", {{"trustId", trust_id}});
  EXPECT_EQ(e["meeting_minutes"][0]["votes_for"], 3);
  EXPECT_EQ(e["grantors"][0]["name"], "G");
}

// The row, its audit entry, a grantor's version and the trust's stamp are written together:
// a failure at any step leaves nothing behind, and a retry stores the record once.
TEST_F(Entities, RecordWritesAreAllOrNothing) {
  ticking_clock();
  auto trust_id = trust();
  auto grantor = add("grantor", trust_id, "Grace", {{"city", "Old Town"}});
  auto asset = add("asset", trust_id, "House", {{"type", "real_estate"}});
  auto heir = add("beneficiary", trust_id, "Bea");
  t.call("set_asset_beneficiaries", {{"assetId", asset}, {"beneficiaryIds", {heir}}});
  // Gathers what a write can touch, so that one comparison shows whether a failed command left
  // something behind. The order is part of its use: index 5 is the audit count, which the end of
  // the test reads by position.
  auto snapshot = [&] {
    return std::vector<Json>{
        count("SELECT COUNT(*) FROM grantors"),
        count("SELECT COUNT(*) FROM grantor_versions"),
        count("SELECT COUNT(*) FROM assets"),
        count("SELECT COUNT(*) FROM asset_beneficiaries"),
        raw("SELECT city FROM grantors WHERE id = ?1", grantor),
        audit_count(trust_id),
        raw("SELECT updated_at FROM trusts WHERE id = ?1", trust_id),
    };
  };
  // Taken once all the records and the link exist; each failure below must lead back to exactly
  // this state.
  const auto before = snapshot();

  struct Failure {
    const char *label;
    const char *trigger;
    const char *error;
  };
  // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so the command
  // has to roll back the rest. RAISE(ROLLBACK) ends the transaction at once; if the command then
  // carried on, its later statements would commit one by one.
  const Failure failures[] = {
      {"trust stamp",
       "CREATE TRIGGER fail BEFORE UPDATE OF updated_at ON trusts BEGIN SELECT RAISE(ABORT, "
       "'disk is full'); END",
       "ERR: disk is full"},
      // An error that ends the whole transaction from inside the audit write.
      {"audit write ending the transaction",
       "CREATE TRIGGER fail BEFORE INSERT ON audit_logs BEGIN SELECT RAISE(ROLLBACK, "
       "'disk I/O error'); END",
       "ERR: disk I/O error"},
  };
  for (const auto &f : failures) {
    SCOPED_TRACE(f.label);
    t.exec(f.trigger);
    EXPECT_EQ(t.call("create_entity", {{"entityType", "grantor"},
                                       {"trustId", trust_id},
                                       {"name", "Gus"},
                                       {"data", {{"city", "Elsewhere"}}}}),
              f.error);
    EXPECT_EQ(update("grantor", grantor, trust_id, {{"city", "New Town"}}), f.error);
    // The asset has a linked heir, so a delete that is only half undone would show as a lost row
    // in asset_beneficiaries.
    EXPECT_EQ(remove("asset", asset, trust_id), f.error);
    // Both triggers are named "fail", so the first must be gone before the second can be created.
    t.exec("DROP TRIGGER fail");
    EXPECT_FALSE(t.conn().in_transaction());
    EXPECT_EQ(snapshot(), before);
  }

  // An audit write that fails on its own is no failure of the command.
  t.exec("CREATE TRIGGER quiet BEFORE INSERT ON audit_logs BEGIN SELECT RAISE(ABORT, 'refused'); "
         "END");
  // The trigger aborts just the audit insert and the transaction stays usable, so the update goes
  // through and returns the id as usual.
  EXPECT_EQ(update("grantor", grantor, trust_id, {{"city", "New Town"}}), "\"" + grantor + "\"");
  t.exec("DROP TRIGGER quiet");
  EXPECT_EQ(stored_plain("SELECT city FROM grantors WHERE id = ?1", grantor), "New Town");
  // The update was stored without an audit entry, so the count is still the one taken before the
  // failures.
  EXPECT_EQ(audit_count(trust_id), before[5]);

  // The retry stores one record, with its version and audit entries.
  add("grantor", trust_id, "Gus");
  // The two refused creates used the same name, so a row left by either of them would raise this
  // count.
  EXPECT_EQ(count("SELECT COUNT(*) FROM grantors WHERE name = 'Gus'"), 1);
  // One entry for the version and one for the grantor. The update made while the audit log refused
  // entries adds nothing.
  EXPECT_EQ(audit_count(trust_id), before[5].get<long long>() + 2);
}

// Terms are rebuilt from the committed records, after the write.
TEST_F(Entities, TermsAreRegeneratedAfterTheWriteCommits) {
  auto trust_id = trust();
  // A marker that no rebuild would produce, so any other text afterwards shows that the terms were
  // written anew.
  t.exec("UPDATE trusts SET terms = 'stale'");
  add("grantor", trust_id, "Grace Hopper");
  auto terms = raw("SELECT terms FROM trusts WHERE id = ?1", trust_id);
  // Checked first because a null would also differ from "stale" and let the next line pass without
  // any terms.
  ASSERT_TRUE(terms.is_string());
  EXPECT_NE(terms, "stale");
  // The rebuild comes after the commit, so it must not leave a transaction of its own open.
  EXPECT_FALSE(t.conn().in_transaction());
}

} // namespace
} // namespace vellacorde::records_test
