/*
 * Exercises the import of full backups, both from files the export wrote and from hand-made JSON.
 * The round-trip tests fill a database, export it, import the file and compare rows or command
 * replies after translating old ids to new ones. The fixture tests write a small backup beside a
 * documents folder, import it, and look at the reply, the stored rows and the copied files. Much
 * of this pairs records by position, so it depends on the import keeping the order of each table.
 * A refused import is checked by dumping the tables before and after.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "backup/backup_fixture.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/protected_columns.hpp"
#include "support/json.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;

// Takes args by value so that it can add backupPath while the caller's flags, such as
// acceptUnreadable, are passed on. The raw reply comes back, with "ERR: " in front when the
// command failed.
std::string import_from(TestDb &t, const fs::path &path, Json args = Json::object()) {
  args["backupPath"] = path.string();
  return t.call("import_full_backup", args);
}

// The reply is a JSON string holding the compact JSON text of the result.
Json import_reply(TestDb &t, const fs::path &path, const Json &args = Json::object()) {
  // Two parses are needed below: the first turns the quoted reply into its text, the second turns
  // that text into the object with errors and imported.
  std::string reply = import_from(t, path, args);
  EXPECT_EQ(reply.rfind("ERR: ", 0), std::string::npos) << reply;
  // An error text is not JSON and parsing it would throw, so a null value is returned after the
  // failure is recorded; the caller's comparison then fails as well.
  if (reply.rfind("ERR: ", 0) == 0)
    return Json();
  return Json::parse(Json::parse(reply).get<std::string>());
}

// One stored value with its SQLite storage class. Comparing both members keeps apart what the text
// alone would merge: NULL and an empty text both have the text "", and the integer 1 and the text
// "1" both read as "1".
struct Cell {
  int type = SQLITE_NULL;
  std::string text;
  bool operator==(const Cell &) const = default;
};
// GoogleTest finds this overload through the argument's namespace and uses it to show a cell in a
// failure message as {type, "text"} instead of raw bytes.
void PrintTo(const Cell &cell, std::ostream *out) {
  *out << "{" << cell.type << ", \"" << cell.text << "\"}";
}
using Row = std::map<std::string, Cell>;

// Reads a whole table into maps from column name to cell. The where text is pasted directly after
// the table name, so it has to begin with a space, as in " WHERE id = 'x'". The rowid order
// follows the order of insertion here, which lets callers match the rows of two databases by
// index.
std::vector<Row> rows_of(TestDb &t, const std::string &table, const std::string &where = "") {
  std::vector<Row> rows;
  auto statement = t.conn().prepare("SELECT * FROM " + table + where + " ORDER BY rowid");
  EXPECT_TRUE(statement.has_value());
  // A statement that could not be prepared skips the loop, giving an empty list after the recorded
  // failure. A step that fails ends the loop the same way as the end of the rows.
  while (statement) {
    auto step = statement->step();
    if (!step || !*step)
      break;
    Row row;
    for (int i = 0; i < statement->column_count(); ++i) {
      // SQLite returns a null pointer for NULL, which becomes "" below. Numbers arrive in SQLite's
      // own text form, so a real 33 reads as "33.0".
      const auto *text = sqlite3_column_text(statement->raw(), i);
      row[statement->column_name(i)] = {statement->column_type(i),
                                        text ? reinterpret_cast<const char *>(text) : ""};
    }
    rows.push_back(row);
  }
  return rows;
}

// The protected columns of `table`, as the product walks them.
std::vector<std::string_view> protected_columns(const std::string &table) {
  // A table that is not listed gives an empty list, so a loop over its columns does nothing and
  // its values are compared exactly as stored.
  for (const auto &entry : encryption::reencrypted_columns()) {
    if (entry.table == table)
      return entry.columns;
  }
  return {};
}

const std::vector<std::string> kRecordTables = {"beneficiaries",   "trustees",         "grantors",
                                                "representatives", "trust_protectors", "assets",
                                                "documents",       "meeting_minutes"};

// Exporting a database and importing the file into an empty one gives the same stored
// values: every column of every row, the clause configurations and the links, with only
// the ids (consistently), the times and the document copies' paths new. With the data key
// held, a protected value the source holds in plain is stored encrypted, as the record
// commands store it, and opens to the same text.
TEST(ImportFullBackup, RoundTripKeepsEveryStoredValue) {
  // Source and target are separate databases, so an id that still pointed at a source record would
  // show up as a mismatch or a broken reference in the target.
  TestDb source;
  insert_small_database(source);
  source.exec("INSERT INTO asset_beneficiaries (asset_id, beneficiary_id, trust_id) VALUES "
              "('as-1', 'ben-1', 'trust-a'), ('as-1', 'ben-2', 'trust-a')");
  // The explicit length of 10 counts four letters, the NUL and five letters; without it the string
  // would end at the NUL and the test would not show that binary content survives.
  write_text(source.dir.path / "scan.bin", std::string("scan\0bytes", 10));
  source.exec("INSERT INTO documents (id, trust_id, name, type, file_path, is_notarized) VALUES "
              "('doc-3', 'trust-b', 'Scan', 'uploaded', '" +
              (source.dir.path / "scan.bin").string() + "', 0)");
  const fs::path backup = source.dir.path / "out/backup.json";
  ASSERT_EQ(source.call("export_full_backup", {{"outputPath", backup.string()}}),
            "\"Backup saved to: " + backup.string() + "\"");

  TestDb target;
  // Has to be in place before the import, since the times expected in every compared row are this
  // clock's.
  PinnedClock clock;
  // The three encrypted-looking values can be read by no key held here: the import says so.
  const std::string told = "ERR: 3 protected values of this backup cannot be read with the "
                           "current passphrase and would be imported unreadable";
  // The refused attempt comes first on purpose: the row counts compared later would not match if
  // it had left records behind.
  EXPECT_EQ(import_from(target, backup), told);
  const Json accept = {{"acceptUnreadable", true}};
  // The reply as it stands on the wire: a quoted JSON string whose inner quotes are escaped. The
  // three unreadable values are counted in it although the caller agreed to them.
  const std::string imported_two =
      "\"{\\\"errors\\\":[],\\\"imported\\\":2,\\\"unreadable_values\\\":3}\"";
  EXPECT_EQ(import_from(target, backup, accept), imported_two);

  // Old id to new id, by position: the import keeps each table's order.
  std::map<std::string, std::string> ids;
  // The map is filled from all tables before any row is compared, because rows refer across
  // tables: an asset names beneficiaries, and a document names its trust.
  for (const std::string table :
       {"trusts", "beneficiaries", "trustees", "grantors", "representatives", "trust_protectors",
        "assets", "documents", "meeting_minutes"}) {
    auto before = rows_of(source, table);
    auto after = rows_of(target, table);
    // Stops the test when the counts differ, since the loops index after with positions taken from
    // before.
    ASSERT_EQ(before.size(), after.size()) << table;
    for (std::size_t i = 0; i < before.size(); ++i)
      ids[before[i]["id"].text] = after[i]["id"].text;
  }
  // An id the map does not know is returned unchanged, matching the import, which leaves a
  // reference to no record of the entry as written.
  auto new_id = [&](const std::string &old) { return ids.count(old) ? ids[old] : old; };

  for (const std::string table :
       {"trusts", "beneficiaries", "trustees", "grantors", "representatives", "trust_protectors",
        "assets", "documents", "meeting_minutes"}) {
    SCOPED_TRACE(table);
    auto before = rows_of(source, table);
    auto after = rows_of(target, table);
    for (std::size_t i = 0; i < before.size(); ++i) {
      // Starts from the source row and changes just what the import is meant to change, so a
      // column that is lost or altered shows up in the final comparison without being named here.
      Row expected = before[i];
      expected["id"].text = new_id(expected["id"].text);
      // The trusts table has no such column. The count check matters because indexing a map adds a
      // missing key, and the extra cell would make the rows unequal.
      if (expected.count("trust_id"))
        expected["trust_id"].text = new_id(expected["trust_id"].text);
      // Set without a check, so each table in this list needs both time columns; otherwise the key
      // added here would break the comparison.
      expected["created_at"] = {SQLITE_TEXT, kPinnedTime};
      expected["updated_at"] = {SQLITE_TEXT, kPinnedTime};
      // A NULL successor has to stay NULL, so only a text value is translated.
      if (table == "trustees" && expected["successor_for"].type == SQLITE_TEXT)
        expected["successor_for"].text = new_id(expected["successor_for"].text);
      // Both beneficiaries are expected by their new ids, joined by a comma and a space. The
      // cell's type is kept from the source, so a value that came back as NULL would still differ.
      if (table == "assets")
        expected["allocated_to"].text = new_id("ben-1") + ", " + new_id("ben-2");
      // Rows with a NULL or empty path have no file and go on to the plain comparison. For the
      // others the location and the content are checked here, then the new path is taken over as
      // expected, since the source's path cannot match.
      if (table == "documents" && expected["file_path"].text.size() > 1) {
        // The copy lives in the application's own documents folder, not the backup's.
        EXPECT_EQ(after[i]["file_path"].text, (fs::path(target.path()).parent_path() / "documents" /
                                               (after[i]["id"].text + "_Scan"))
                                                  .string());
        EXPECT_EQ(read_text(after[i]["file_path"].text), std::string("scan\0bytes", 10));
        expected["file_path"] = after[i]["file_path"];
      }
      // Opens each stored value in place so that the comparison below sees plain text: an email
      // the source holds in plain is encrypted in the target, decrypts here, and equals the source
      // again. The local name source hides the source database inside this loop.
      for (const std::string_view column : protected_columns(table)) {
        Cell &stored = after[i][std::string(column)];
        const Cell &source = expected[std::string(column)];
        if (stored.type != SQLITE_TEXT)
          continue;
        // A value that does not open with the test key is acceptable only when the source value
        // was empty or already looked encrypted. Any other one was stored in plain, and the
        // equality check alone would not notice that.
        if (auto plain = decrypt_with_key_hex(kTestDataKey, stored.text))
          stored.text = *plain;
        else
          EXPECT_TRUE(source.text.empty() || encryption::is_encrypted_data(source.text))
              << "stored in plain: " << column;
      }
      EXPECT_EQ(after[i], expected) << "row " << i;
    }
  }

  // The where text begins with a space because rows_of appends it directly to the table name.
  // Calling at() throws when the row or column is absent, which ends the test instead of comparing
  // empty cells.
  EXPECT_EQ(rows_of(target, "trust_clause_configs", " WHERE trust_id = '" + new_id("trust-a") + "'")
                .at(0)
                .at("clauses"),
            rows_of(source, "trust_clause_configs").at(0).at("clauses"));
  // One row for two imported trusts: the trust that had no configuration was not given an empty
  // one.
  EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM trust_clause_configs"), 1);
  // Collected as a set because the order in which links are rebuilt does not matter, while the
  // exact pairs do.
  std::set<std::pair<std::string, std::string>> links;
  for (auto &row : rows_of(target, "asset_beneficiaries")) {
    EXPECT_EQ(row["trust_id"].text, new_id("trust-a"));
    links.insert({row["asset_id"].text, row["beneficiary_id"].text});
  }
  EXPECT_EQ(links, (std::set<std::pair<std::string, std::string>>{
                       {new_id("as-1"), new_id("ben-1")}, {new_id("as-1"), new_id("ben-2")}}));

  // A second import adds a second, independent copy.
  EXPECT_EQ(import_from(target, backup, accept), imported_two);
  // Two trusts and two links per import make four of each after the second run, so new ids were
  // drawn again instead of rows being replaced.
  EXPECT_EQ(target.scalar("SELECT COUNT(DISTINCT id) FROM trusts"), 4);
  EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM asset_beneficiaries"), 4);
  // SQLite returns one row for each reference without a target, so zero means that both copies are
  // complete in themselves.
  EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

// The same through the record commands, with the data key held: protected values are
// stored encrypted, travel encrypted and read back in plain text from the imported trust.
TEST(ImportFullBackup, RoundTripOfRecordsMadeByTheCommandsWithEncryption) {
  // Exports and imports within one database, so the original and its copy can be read through the
  // same commands and under the same held key.
  TestDb t;
  t.hold_key("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  const Json trust = t.call_json("create_trust", {{"name", "Lee Trust"},
                                                  {"trustType", "living"},
                                                  {"state", "TX"},
                                                  {"effectiveDate", "2025-02-02"}});
  const std::string id = trust["id"];
  auto create = [&](const std::string &type, const std::string &name, const Json &data) {
    return add_record(t, id, type, name, data);
  };
  const std::string ben = create("beneficiary", "Kim Lee",
                                 {{"email", "kim@example.com"},
                                  {"date_of_birth", "2000-01-01"},
                                  {"percentage", 50},
                                  {"is_primary", true}});
  // Created before its successor because the next record needs this trustee's id as a real
  // reference to translate.
  const std::string lead = create("trustee", "Lead", {{"role", "primary"}, {"phone", "555"}});
  create("trustee", "Next", {{"role", "successor"}, {"successor_for", lead}});
  create("grantor", "Pat Lee", {{"address", "1 Main St"}, {"zip", "75001"}});
  const std::string asset = create("asset", "Account",
                                   {{"type", "bank_account"},
                                    {"account_number", "12345678"},
                                    {"address", "2 Bank St"},
                                    {"allocated_to", ben},
                                    {"value", 150000}});
  // The link is set by its own command as well as named in allocated_to, as two records of the
  // same fact; the copy has to end up with one link to its own beneficiary.
  ASSERT_EQ(t.call("set_asset_beneficiaries", {{"assetId", asset}, {"beneficiaryIds", {ben}}}),
            "null");
  ASSERT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");
  // Proves that the plain email is not in the table before the export; otherwise the test could
  // pass without any encrypted value travelling.
  ASSERT_EQ(t.scalar("SELECT COUNT(*) FROM beneficiaries WHERE email = 'kim@example.com'"), 0);

  const fs::path backup = t.dir.path / "backup.json";
  ASSERT_EQ(t.call("export_full_backup", {{"outputPath", backup.string()}}),
            "\"Backup saved to: " + backup.string() + "\"");
  // There is no unreadable_values member in the reply, because the held key opens every encrypted
  // value in the file.
  EXPECT_EQ(import_from(t, backup), "\"{\\\"errors\\\":[],\\\"imported\\\":1}\"");

  const Json trusts = t.call_json("get_trusts");
  ASSERT_EQ(trusts.size(), 2u);
  // Picks the trust that is not the original, so nothing depends on the order in which get_trusts
  // lists them.
  const std::string copy = trusts[0]["id"] == id ? trusts[1]["id"] : trusts[0]["id"];
  Json before = t.call_json("get_entities", {{"trustId", id}});
  Json after = t.call_json("get_entities", {{"trustId", copy}});

  // Ids and times are the import's own; everything else must be equal, decrypted alike.
  std::map<std::string, std::string> ids = {{id, copy}};
  // The trust member is a single object and its id pair is already in the map; the other members
  // are lists, matched here by position.
  for (const auto &[list, records] : before.items()) {
    if (list == "trust")
      continue;
    ASSERT_EQ(records.size(), after[list].size()) << list;
    for (std::size_t i = 0; i < records.size(); ++i)
      ids[records[i]["id"]] = after[list][i]["id"];
  }
  // Works on its own copy and rewrites old ids to new ones, so both sides end up in the copy's
  // ids. Applied to the imported records it leaves the ids alone, since new ids are not keys of
  // the map. The times are dropped because the two sets of records were made at different moments.
  auto normalise = [&](Json records) {
    auto fix = [&](Json &record) {
      for (const char *key : {"id", "trust_id", "successor_for", "allocated_to"}) {
        // The type check comes before the lookup so that a null successor or allocation is left
        // alone instead of being read as a string.
        if (record.contains(key) && record[key].is_string() && ids.count(record[key]))
          record[key] = ids[record[key]];
      }
      record.erase("created_at");
      record.erase("updated_at");
    };
    fix(records["trust"]);
    for (auto &[list, value] : records.items()) {
      if (list != "trust")
        for (auto &record : value)
          fix(record);
    }
    return records;
  };
  EXPECT_EQ(normalise(after), normalise(before));
  // Equality alone would also hold if both sides came back still encrypted, so a few values are
  // compared with the text first entered.
  EXPECT_EQ(after["beneficiaries"][0]["email"], "kim@example.com");
  EXPECT_EQ(after["assets"][0]["account_number"], "12345678");
  EXPECT_EQ(after["assets"][0]["address"], "2 Bank St");
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", copy}}), "\"12-3456789\"");
  // The copy's asset has to name the copy's beneficiary, not the original one, although both exist
  // in this database.
  EXPECT_EQ(t.call_json("get_asset_beneficiaries", {{"assetId", ids[asset]}}),
            Json::array({ids[ben]}));
  EXPECT_EQ(t.call("get_trust_clause_configs", {{"trustId", copy}}),
            t.call("get_trust_clause_configs", {{"trustId", id}}));
}

// Whatever the writers accept, the app's own backup carries and imports back whole: texts with
// control characters, NUL and characters beyond ASCII, numbers at the edges of their ranges,
// and stored JSON texts nested to the limit or holding the largest doubles. What lies beyond
// the readers' limits is refused by the writers already.
TEST(ImportFullBackup, EverythingTheWritersAcceptComesBackWhole) {
  TestDb t;
  // C0 controls, DEL, a C1 control, NUL, accented and astral letters, quote, backslash, U+2028.
  const std::string odd = "Tr\x01u\x1fst \x7f \xc2\x85 " + std::string(1, '\0') +
                          " caf\xc3\xa9 \xe2\x98\x82 \xf0\x9f\x8c\xb3 \\ \" \xe2\x80\xa8";
  // The same awkward text serves as name, type and state, and later as reference, tax id and
  // terms, so each of these paths has to carry the NUL and the control characters without cutting
  // the text.
  const std::string id =
      t.call_json("create_trust", {{"name", odd}, {"trustType", odd}, {"state", odd}})["id"];
  auto create = [&](const std::string &type, const Json &data) {
    const std::string reply = t.call(
        "create_entity", {{"entityType", type}, {"trustId", id}, {"name", odd}, {"data", data}});
    // A success is an id of 36 characters between two quotes. An error would have another length,
    // and is then printed with the kind of record.
    EXPECT_EQ(reply.size(), 38u) << type << ": " << reply;
  };
  // Exactly 512 levels, the deepest nesting the readers accept; the refusal further down uses 513.
  const std::string at_limit = std::string(512, '[') + std::string(512, ']');
  // Pairs the largest finite double with the largest 32-bit integer; the next record takes the
  // other ends, the negative double nearest to zero and the smallest 32-bit integer.
  create("beneficiary", {{"percentage", 1.7976931348623157e308},
                         {"is_primary", 2147483647},
                         {"conditions", at_limit},
                         {"email", odd}});
  create("beneficiary", {{"percentage", -4.9406564584124654e-324}, {"is_primary", -2147483648LL}});
  // The powers text is carried as it stands, so a number that no double can hold is accepted here
  // while the clause configurations refuse it. The successor names no record and has to come back
  // as written.
  create("trustee", {{"powers", "[1e400]"}, {"successor_for", odd}});
  // This literal is 2^53 + 1, which a double cannot hold, so the value stored is already rounded
  // to 9007199254740992; what is tested is that this double survives unchanged.
  create("asset", {{"type", odd}, {"value", 9007199254740993.0}, {"allocated_to", odd}});
  create("asset", {{"type", "bank_account"}, {"value", -1.7976931348623157e308}});
  // An empty path is a stored value of its own, different from NULL, and gives the export no file
  // to copy.
  create("document", {{"type", odd}, {"file_path", ""}, {"is_notarized", true}});
  create("meeting_minute", {{"meeting_date", odd},
                            {"votes_for", 2147483647},
                            {"votes_against", -2147483648LL},
                            {"votes_abstain", 0}});
  create("trust_protector", {{"powers", odd}});
  ASSERT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", odd}}), "null");
  ASSERT_EQ(t.call("update_trust_terms", {{"trustId", id}, {"terms", odd}}), "null");
  // The nesting adds up to the limit: the outer array and the clause object are two levels, and
  // the 510 brackets under "deep" bring it to 512. The clause_id holds its control characters as
  // JSON escapes, so they are part of the text and not raw bytes.
  const std::string clauses = "[{\"clause_id\":\"" + std::string("x\\u0000\\u001f") +
                              "\",\"custom_text\":" + Json(odd).dump() +
                              ",\"deep\":" + std::string(510, '[') + std::string(510, ']') +
                              ",\"is_included\":true,\"order\":1.7976931348623157e308}]";
  ASSERT_EQ(t.call("save_trust_clause_configs", {{"trustId", id}, {"clauses", clauses}}), "null");
  // Beyond the readers' limits: refused, so never in a backup.
  const std::string too_deep = std::string(513, '[') + std::string(513, ']');
  // One level more than the accepted text above, so the limit is checked from both sides.
  EXPECT_EQ(t.call("save_trust_clause_configs", {{"trustId", id}, {"clauses", too_deep}}),
            "ERR: Invalid clause configuration: nested deeper than 512 levels");
  // The temporary configurations are held to the same number range: 1e400 lies above the largest
  // double, about 1.8e308.
  EXPECT_EQ(t.call("save_temp_clause_configs", {{"trustId", id}, {"clauses", "[1e400]"}}),
            "ERR: Invalid clause configuration: number out of range: 1e400");

  const fs::path backup = t.dir.path / "backup.json";
  ASSERT_EQ(t.call("export_full_backup", {{"outputPath", backup.string()}}),
            "\"Backup saved to: " + backup.string() + "\"");
  TestDb target;
  // No count of unreadable values: the target starts from the same test defaults as the source and
  // opens what the source encrypted.
  EXPECT_EQ(import_from(target, backup), "\"{\\\"errors\\\":[],\\\"imported\\\":1}\"");

  const std::string copy = target.call_json("get_trusts")[0]["id"];
  Json before = t.call_json("get_entities", {{"trustId", id}});
  Json after = target.call_json("get_entities", {{"trustId", copy}});
  // Ids are removed here and not translated. The references that are filled in hold the odd text,
  // which names no record, so they stay in the comparison and have to come back unchanged.
  auto normalise = [](Json records) {
    auto strip = [](Json &record) {
      for (const char *key : {"id", "trust_id", "created_at", "updated_at"})
        record.erase(key);
    };
    strip(records["trust"]);
    for (auto &[list, value] : records.items()) {
      if (list != "trust")
        for (auto &record : value)
          strip(record);
    }
    return records;
  };
  EXPECT_EQ(normalise(after), normalise(before));
  // Compared with the original constants too, since damage done while storing would be the same on
  // both sides of the comparison above.
  EXPECT_EQ(after["beneficiaries"][0]["name"], odd);
  EXPECT_EQ(after["beneficiaries"][0]["percentage"], 1.7976931348623157e308);
  EXPECT_EQ(target.call("get_trust_clause_configs", {{"trustId", copy}}),
            t.call("get_trust_clause_configs", {{"trustId", id}}));
  EXPECT_EQ(target.call("get_trust_tax_id", {{"trustId", copy}}),
            t.call("get_trust_tax_id", {{"trustId", id}}));
}

// Holds a database with one existing trust and an "in" folder for the backup and its documents.
// The paths are initialised from t, so t has to stay the first member. The trust 'old' gives
// refused imports something to leave unchanged, and only_row leaves it out.
struct ImportFiles : ::testing::Test {
  TestDb t;
  fs::path file = t.dir.path / "in/backup.json";
  fs::path documents = t.dir.path / "in/documents";
  void SetUp() override {
    fs::create_directories(documents);
    t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
           "('old', 'Existing', 'living', 'x', 'x')");
  }
  // The folder beside the database file, where imported documents belong, as opposed to the
  // backup's own documents folder above.
  fs::path copies = fs::path(t.path()).parent_path() / "documents";
  // Writes the backup anew on each call and expects the import to succeed; a refusal is recorded
  // as a failure and gives a null value. Tests of refused files call import_from instead.
  Json run(const Json &trusts, const Json &args = Json::object()) {
    write_text(file, indented(Json{{"backup_version", "1.0"}, {"trusts", trusts}}));
    return import_reply(t, file, args);
  }
  // Without a row it returns an empty map after the failure, so the lookups that follow see NULL
  // cells instead of reading past the end of the list.
  Row only_row(const std::string &table) {
    auto rows = rows_of(t, table, table == "trusts" ? " WHERE id <> 'old'" : "");
    EXPECT_EQ(rows.size(), 1u) << table;
    return rows.empty() ? Row{} : rows[0];
  }
};

// Inputs refused before anything is written, with their texts; the database is untouched.
TEST_F(ImportFiles, RefusedFilesLeaveTheDatabaseAsItWas) {
  struct Case {
    const char *label;
    std::string content; // written to the file unless empty
    std::string error;
  };
  // Here the brackets are part of the file's own JSON, so the whole file is refused while it is
  // parsed.
  const std::string deep =
      "{\"backup_version\":\"1.0\",\"trusts\":[{\"clause_configs\":" + std::string(600, '[') +
      std::string(600, ']') + "}]}";
  // Puts a good trust before the one under test, so a refusal has to undo or forestall the first
  // entry too. The clause configuration defaults to the text of an empty list.
  auto one_trust = [](const Json &trust, const Json &entities, const Json &clauses = "[]") {
    return indented(
        Json{{"backup_version", "1.0"},
             {"trusts",
              {{{"trust", {{"name", "Good"}}}, {"entities", Json::object()}},
               {{"trust", trust}, {"clause_configs", clauses}, {"entities", entities}}}}});
  };
  // The same depth, but as the content of a string: the file itself is then shallow and parses,
  // and the refusal has to come from checking the embedded text.
  const std::string too_deep_text = std::string(600, '[') + std::string(600, ']');
  const std::string range = " is outside -2147483648 to 2147483647";
  // In the NUL case the length 44 is 36 bytes of valid JSON, the NUL at offset 36 and 7 bytes
  // after it; a reader that stopped at the NUL would accept the file. The flag 8589934592 is 2^33,
  // which would become 0 if cut to 32 bits, so a silent conversion would not be noticed in the
  // stored row.
  const Case cases[] = {
      {"missing file", "", "Failed to read backup: No such file or directory"},
      {"bytes after a NUL",
       std::string("{\"backup_version\":\"1.0\",\"trusts\":[]}\0{\"x\":1}", 44),
       "Invalid JSON: unexpected NUL byte at offset 36"},
      {"settings nested too deep",
       one_trust({{"name", "Deep"}, {"trust_settings", too_deep_text}}, Json::object()),
       "Invalid backup: trust_settings of trust 'Deep': nested deeper than 512 levels"},
      {"clause configuration nested too deep",
       one_trust({{"name", "Deep"}}, Json::object(), too_deep_text),
       "Invalid backup: clause_configs of trust 'Deep': nested deeper than 512 levels"},
      {"document flag beyond 32 bits",
       one_trust({{"name", "Wide"}},
                 {{"documents", {{{"name", "D"}, {"is_notarized", 8589934592LL}}}}}),
       "Invalid value for is_notarized: 8589934592" + range + " (in documents[0] of trust 'Wide')"},
      {"votes beyond 32 bits",
       one_trust({{"name", "Wide"}},
                 {{"meeting_minutes",
                   {{{"meeting_date", "d"}, {"votes_for", 2147483647}},
                    {{"meeting_date", "d"}, {"votes_abstain", 2147483648LL}}}}}),
       "Invalid value for votes_abstain: 2147483648" + range +
           " (in meeting_minutes[1] of trust 'Wide')"},
      {"negative primary flag beyond 32 bits",
       one_trust(Json::object(),
                 {{"beneficiaries", {{{"name", "B"}, {"is_primary", -2147483649LL}}}}}),
       "Invalid value for is_primary: -2147483649" + range +
           " (in beneficiaries[0] of trust 'Imported Trust')"},
      {"not UTF-8", "{\"backup_version\":\"1.0\",\"trusts\":[],\"x\":\"\xff\"}",
       "Failed to read backup: stream did not contain valid UTF-8"},
      {"not JSON", "{\"backup_version\":",
       "Invalid JSON: [json.exception.parse_error.101] parse error at line 1, column 19: syntax "
       "error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"too deep", deep, "Invalid JSON: nested deeper than 512 levels"},
      {"number beyond a double",
       "{\"backup_version\":\"1.0\",\"trusts\":[{\"trust\":{\"name\":\"Big\"},\"entities\":"
       "{\"beneficiaries\":[{\"name\":\"B\",\"percentage\":1e400}]}}]}",
       "Invalid JSON: number out of range: 1e400"},
      {"clause configuration with a number beyond a double",
       one_trust({{"name", "Big"}}, Json::object(), "[{\"order\":1e400}]"),
       "Invalid backup: clause_configs of trust 'Big': number out of range: 1e400"},
      {"settings with a number beyond a double",
       one_trust({{"name", "Big"}, {"trust_settings", "{\"tax_id\":\"x\",\"n\":-1e400}"}},
                 Json::object()),
       "Invalid backup: trust_settings of trust 'Big': number out of range: -1e400"},
      {"no version", "{\"trusts\":[]}", "Unsupported backup version: 0"},
      {"version 1.0.0", "{\"backup_version\":\"1.0.0\",\"trusts\":[]}",
       "Unsupported backup version: 1.0.0"},
      {"version as number", "{\"backup_version\":1.0,\"trusts\":[]}",
       "Unsupported backup version: 0"},
      {"not an object", "[]", "Unsupported backup version: 0"},
      {"no trusts", "{\"backup_version\":\"1.0\"}", "Invalid backup: missing 'trusts' array"},
      {"trusts not an array", "{\"backup_version\":\"1.0\",\"trusts\":{}}",
       "Invalid backup: missing 'trusts' array"},
      // A record without its required name rolls back the entries before it too.
      {"beneficiary without a name",
       indented(Json{{"backup_version", "1.0"},
                     {"trusts",
                      {{{"trust", {{"name", "Good"}}},
                        {"clause_configs", "[]"},
                        {"entities", {{"grantors", {{{"id", "g"}, {"name", "G"}}}}}}},
                       {{"trust", {{"name", "Bad"}}},
                        {"entities", {{"beneficiaries", {{{"id", "b"}, {"email", "e"}}}}}}}}}}),
       "NOT NULL constraint failed: beneficiaries.name"},
  };
  // Taken once, since every case has to return the tables to this same state, including the trust
  // 'old'.
  const auto before = dump_tables(t);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // Clears what the previous case wrote; the case with empty content depends on there being no
    // file at all.
    fs::remove(file);
    if (!c.content.empty())
      write_text(file, c.content);
    EXPECT_EQ(import_from(t, file), "ERR: " + c.error);
    EXPECT_EQ(dump_tables(t), before);
  }
  EXPECT_EQ(import_from(t, t.dir.path), "ERR: Failed to read backup: Is a directory");
  // Neither waits for a writer nor reads what it cannot hold.
  fs::remove(file);
  // Opening a FIFO for reading normally blocks until a writer appears, and there is none, so this
  // test would hang if the kind of file were not found out first.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(import_from(t, file), "ERR: Failed to read backup: not a regular file");
  // The FIFO has to go before the path is written to, because opening it for writing would wait
  // for a reader.
  fs::remove(file);
  write_text(file, "");
  // One byte over the limit: 536870912 + 1. Extending the file this way writes no content, and on
  // common file systems it takes hardly any disk space.
  fs::resize_file(file, (std::uintmax_t{512} << 20) + 1);
  EXPECT_EQ(import_from(t, file), "ERR: Failed to read backup: the file is larger than 512 MiB");
  // This device supplies bytes without end and reports no useful size, so it has to be refused by
  // its kind; a limit on the reported size would not stop the read.
  EXPECT_EQ(import_from(t, "/dev/zero"), "ERR: Failed to read backup: not a regular file");
  EXPECT_EQ(dump_tables(t), before);
  // No refusal leaves the connection unusable for the commands after it.
  EXPECT_EQ(t.call("get_trusts").rfind("ERR: ", 0), std::string::npos);
  // SQLite's check returns the single row 'ok' for a sound database, so counting the other rows
  // gives zero.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"),
            0);
}

TEST_F(ImportFiles, EntriesWithoutTrustOrEntities) {
  EXPECT_EQ(run(Json::array()), (Json{{"errors", Json::array()}, {"imported", 0}}));
  // An empty object and a bare number both count as entries without a trust. Each adds its error
  // in file order and the import goes on to the next entry; the last one has a trust but no
  // entities, and is not counted as imported.
  EXPECT_EQ(run({Json::object(), 5, {{"trust", {{"name", "Bare"}}}, {"clause_configs", "[]"}}}),
            (Json{{"errors",
                   {"Missing 'trust' in trust data", "Missing 'trust' in trust data",
                    "Missing entities for trust 'Bare'"}},
                  {"imported", 0}}));
  // The trust without entities stays, without records and without a configuration.
  EXPECT_EQ(only_row("trusts")["name"].text, "Bare");
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM trust_clause_configs"), 0);
}

// How members are read: defaults for missing or ill-typed values, numbers only from numbers.
TEST_F(ImportFiles, MembersAreReadByTheirRules) {
  // The entry mixes well-formed members with ones of the wrong kind, and the import accepts it as
  // a whole: the text under grantors is passed over without an error, and a number in place of a
  // protector still makes a record.
  Json entry = {{"trust",
                 {{"type", "irrevocable"},
                  {"is_draft", false},
                  {"is_encrypted", 7},
                  {"terms_notarized", 1},
                  {"state", 5},
                  {"id", "ignored"},
                  {"created_at", "ignored"}}},
                {"clause_configs", {{{"clause_id", "a"}, {"order", 1.5}}}},
                {"entities",
                 {{"beneficiaries",
                   {{{"id", "b"}, {"name", "B"}, {"percentage", "50"}, {"is_primary", 1.0}},
                    {{"id", "c"}, {"name", "C"}, {"percentage", 33}, {"is_primary", true}}}},
                  {"trust_protectors", {5}},
                  {"assets", {{{"name", "Car"}, {"value", 123456}}}},
                  {"documents", {{{"original_file_path", nullptr}}, {{"original_file_path", ""}}}},
                  {"meeting_minutes",
                   {{{"meeting_date", "2025-01-01"},
                     {"votes_for", 2147483647},
                     {"votes_against", 9223372036854775808ULL},
                     {"votes_abstain", -2}}}},
                  {"grantors", "not an array"}}}};
  EXPECT_EQ(run(Json::array({entry})), (Json{{"errors", Json::array()}, {"imported", 1}}));

  Row trust = only_row("trusts");
  EXPECT_EQ(trust["name"].text, "Imported Trust");
  EXPECT_EQ(trust["type"].text, "irrevocable");
  // A real false is kept. The two flags after it were given as numbers and show their defaults: 1
  // for terms_notarized still gives 0, so the number was not read.
  EXPECT_EQ(trust["is_draft"], (Cell{SQLITE_INTEGER, "0"}));
  EXPECT_EQ(trust["is_encrypted"], (Cell{SQLITE_INTEGER, "1"}));
  EXPECT_EQ(trust["terms_notarized"], (Cell{SQLITE_INTEGER, "0"}));
  EXPECT_EQ(trust["auto_regenerate"], (Cell{SQLITE_INTEGER, "1"}));
  // A number where text belongs becomes NULL; it is not turned into the text "5".
  EXPECT_EQ(trust["state"].type, SQLITE_NULL);
  EXPECT_NE(trust["id"].text, "ignored");
  // The configuration was given as an array, not as text, and is stored as that array's compact
  // JSON.
  EXPECT_EQ(only_row("trust_clause_configs")["clauses"].text,
            "[{\"clause_id\":\"a\",\"order\":1.5}]");

  auto beneficiaries = rows_of(t, "beneficiaries");
  ASSERT_EQ(beneficiaries.size(), 2u);
  // The text "50" is not converted to a number, and a primary flag written as 1.0 is not taken as
  // an integer.
  EXPECT_EQ(beneficiaries[0]["percentage"].type, SQLITE_NULL);
  EXPECT_EQ(beneficiaries[0]["is_primary"].type, SQLITE_NULL);
  // A whole number is accepted for a real column and stored as one, so 33 becomes 33.0.
  EXPECT_EQ(beneficiaries[1]["percentage"], (Cell{SQLITE_FLOAT, "33.0"}));
  // A JSON true is not a number either, so it leaves the flag NULL.
  EXPECT_EQ(beneficiaries[1]["is_primary"].type, SQLITE_NULL);
  Row protector = only_row("trust_protectors");
  EXPECT_EQ(protector["name"].type, SQLITE_NULL);
  Row asset = only_row("assets");
  EXPECT_EQ(asset["type"].text, "other");
  EXPECT_EQ(asset["value"], (Cell{SQLITE_FLOAT, "123456.0"}));
  EXPECT_EQ(asset["address"].type, SQLITE_NULL);
  auto documents = rows_of(t, "documents");
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[0]["name"].text, "document");
  EXPECT_EQ(documents[0]["type"].text, "uploaded");
  // A null path and an empty one stay different after the import: the first gives NULL, the second
  // an empty text.
  EXPECT_EQ(documents[0]["file_path"].type, SQLITE_NULL);
  EXPECT_EQ(documents[1]["file_path"], (Cell{SQLITE_TEXT, ""}));
  Row meeting = only_row("meeting_minutes");
  EXPECT_EQ(meeting["votes_for"], (Cell{SQLITE_INTEGER, "2147483647"}));
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, and gives NULL. A
  // number that fits 64 bits but not 32 refuses the whole file instead, as the refusal cases above
  // show.
  EXPECT_EQ(meeting["votes_against"].type, SQLITE_NULL);
  EXPECT_EQ(meeting["votes_abstain"], (Cell{SQLITE_INTEGER, "-2"}));
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM grantors"), 0);
}

// Links are rebuilt from the allocations, and references between records are translated to
// the new records; pieces that name nothing of the same entry stay as written.
TEST_F(ImportFiles, LinksAndReferencesFollowTheNewIds) {
  // The first trustee names the second, which comes later in the list, so a reference can be
  // translated only once the ids of later records are known. The allocation list mixes two
  // beneficiaries, an unknown id and a trustee's id, with uneven spaces.
  Json first = {
      {"trust", {{"name", "First"}}},
      {"entities",
       {{"beneficiaries", {{{"id", "b1"}, {"name", "One"}}, {{"id", "b2"}, {"name", "Two"}}}},
        {"trustees",
         {{{"id", "t1"}, {"name", "Lead"}, {"successor_for", "t2"}},
          {{"id", "t2"}, {"name", "Next"}, {"successor_for", "gone"}}}},
        {"assets",
         {{{"id", "a1"}, {"name", "House"}, {"allocated_to", "b1, b2 ,zz,t1"}},
          {{"id", "a2"}, {"name", "Car"}, {"allocated_to", ""}}}}}}};
  // This asset names b1, an id that belongs to the first entry. It must be neither translated nor
  // linked, because ids are matched within one entry.
  Json second = {{"trust", {{"name", "Second"}}},
                 {"entities",
                  {{"beneficiaries", {{{"id", "b3"}, {"name", "Three"}}}},
                   {"assets", {{{"id", "a3"}, {"name", "Boat"}, {"allocated_to", "b1"}}}}}}};
  EXPECT_EQ(run({first, second}), (Json{{"errors", Json::array()}, {"imported", 2}}));

  // Finds a new id by the record's name, which works because each name is used once in its table.
  // It returns an empty text after a failure, so later checks fail too instead of reading a
  // missing row.
  auto id_of = [&](const std::string &table, const std::string &name) {
    auto rows = rows_of(t, table, " WHERE name = '" + name + "'");
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? std::string() : rows[0]["id"].text;
  };
  const std::string b1 = id_of("beneficiaries", "One"), b2 = id_of("beneficiaries", "Two");
  const std::string t1 = id_of("trustees", "Lead"), t2 = id_of("trustees", "Next");
  EXPECT_EQ(rows_of(t, "trustees", " WHERE id = '" + t1 + "'")[0]["successor_for"].text, t2);
  EXPECT_EQ(rows_of(t, "trustees", " WHERE id = '" + t2 + "'")[0]["successor_for"].text, "gone");
  const std::string a1 = id_of("assets", "House");
  // Pieces are matched without their surrounding spaces, but the spaces stay: "b1, b2 ,zz,t1"
  // keeps its separators, zz is left as it is, and the trustee's id is translated like the others.
  EXPECT_EQ(rows_of(t, "assets", " WHERE id = '" + a1 + "'")[0]["allocated_to"].text,
            b1 + ", " + b2 + " ,zz," + t1);
  EXPECT_EQ(rows_of(t, "assets", " WHERE name = 'Boat'")[0]["allocated_to"].text, "b1");

  std::set<std::pair<std::string, std::string>> links;
  for (auto &row : rows_of(t, "asset_beneficiaries"))
    links.insert({row["asset_id"].text, row["beneficiary_id"].text});
  // The trustee t1 was translated in the text but gets no link, since links join assets to
  // beneficiaries; the Boat's foreign b1 adds none either.
  EXPECT_EQ(links, (std::set<std::pair<std::string, std::string>>{{a1, b1}, {a1, b2}}));
}

// Document names from a backup are used only as plain names, and only regular files in the
// backup's documents folder itself are copied, into the application's own documents folder; a
// copy that is refused is reported and the record keeps no path. Nothing is written into the
// backup's folder.
TEST_F(ImportFiles, DocumentCopiesComeOnlyFromTheDocumentsFolder) {
  write_text(documents / "Will.pdf", "will");
  fs::create_directories(documents / "sub");
  // The file really exists below the documents folder, so the missing path expected for
  // "sub/inner" comes from the separator in the name and not from an absent file.
  write_text(documents / "sub/inner", "inner");
  write_text(t.dir.path / "secret", "secret");
  // Following this link would read a file outside the documents folder and carry its content into
  // a copy.
  fs::create_symlink(t.dir.path / "secret", documents / "Link");
  ASSERT_EQ(::mkfifo((documents / "Pipe").c_str(), 0600), 0);
  // With an id of 36 characters and an underscore in front, the copy's name would have 267 bytes,
  // more than the usual limit of 255, so it has to be cut while the content still arrives whole.
  const std::string long_name(230, 'n');
  write_text(documents / long_name, "long");

  struct Case {
    std::string name;
    std::string copied; // content of the new copy; empty: no file path
    std::string error;
  };
  const std::string folder = fs::absolute(documents).string();
  // Names that are no plain file name and files that are absent leave the path empty without a
  // report. The link and the pipe are found in the folder but refused, and only these two add an
  // error.
  const std::vector<Case> cases = {
      {"Will.pdf", "will", ""},
      {"sub/inner", "", ""},
      {"..", "", ""},
      {"../secret", "", ""},
      {"Absent", "", ""},
      {"Link", "", "Could not copy document " + folder + "/Link: not a regular file"},
      {"Pipe", "", "Could not copy document " + folder + "/Pipe: not a regular file"},
      {long_name, "long", ""},
  };
  Json list = Json::array();
  Json expected_errors = Json::array();
  for (const auto &c : cases) {
    list.push_back({{"name", c.name}, {"type", "x"}, {"original_file_path", "/orig/" + c.name}});
    if (!c.error.empty())
      expected_errors.push_back(c.error);
  }
  // The refused copies do not stop the import: the trust counts as imported, with its errors
  // listed in the order of the documents.
  EXPECT_EQ(run({{{"trust", Json::object()}, {"entities", {{"documents", list}}}}}),
            (Json{{"errors", expected_errors}, {"imported", 1}}));

  auto rows = rows_of(t, "documents");
  ASSERT_EQ(rows.size(), cases.size());
  std::set<fs::path> expected_copies;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string path = rows[i]["file_path"].text;
    if (cases[i].copied.empty()) {
      EXPECT_EQ(rows[i]["file_path"].type, SQLITE_NULL) << path;
    } else {
      const fs::path copy(path);
      EXPECT_EQ(copy.parent_path(), copies);
      // The check covers only the start of the name, id and underscore, because the rest may have
      // been cut, as with the long name.
      EXPECT_EQ(copy.filename().string().rfind(rows[i]["id"].text + "_", 0), 0u) << path;
      EXPECT_EQ(read_text(path), cases[i].copied);
      expected_copies.insert(copy.filename());
    }
  }
  auto listing = [](const fs::path &dir) {
    std::set<fs::path> entries;
    for (const auto &entry : fs::directory_iterator(dir))
      entries.insert(entry.path().filename());
    return entries;
  };
  // The backup's folder has to hold what the test put there and nothing more, so a temporary file
  // left in it would be caught.
  EXPECT_EQ(listing(documents), (std::set<fs::path>{"Will.pdf", "sub", "Link", "Pipe", long_name}));
  // The exact set also rules out leftover temporary files and partial copies of the refused
  // documents.
  EXPECT_EQ(listing(copies), expected_copies);
  EXPECT_EQ(read_text(t.dir.path / "secret"), "secret");
}

// A document whose file the backup does not hold in its own documents folder is imported
// without a file path, its other fields kept: a handed-over backup naming a local file must
// not make the user's next backup carry that file. Documents attached in the app keep theirs.
TEST_F(ImportFiles, ABackupCannotPlantALocalFileIntoTheNextBackup) {
  // Lies outside the backup's folder but can be read by the test, so the import could open it if
  // it trusted the path in the file.
  const fs::path private_file = t.dir.path / "private/tax-return.pdf";
  fs::create_directories(private_file.parent_path());
  write_text(private_file, "private");
  const fs::path mine = t.dir.path / "mine.pdf";
  // A document attached through the command is the counterpart: its path has to be kept and its
  // file carried by the next backup.
  write_text(mine, "mine");
  ASSERT_EQ(
      t.call("create_entity", {{"entityType", "document"},
                               {"trustId", "old"},
                               {"name", "Mine.pdf"},
                               {"data", {{"type", "uploaded"}, {"file_path", mine.string()}}}})
          .size(),
      38u);

  EXPECT_EQ(run({{{"trust", {{"name", "Handed over"}}},
                  {"entities",
                   {{"documents",
                     {{{"name", "Taxes.pdf"},
                       {"type", "tax"},
                       {"original_file_path", private_file.string()},
                       {"file_hash", "h1"},
                       {"is_notarized", 1},
                       {"notarization_date", "2025-01-01"}}}}}}}}),
            (Json{{"errors", Json::array()}, {"imported", 1}}));
  auto rows = rows_of(t, "documents", " WHERE name = 'Taxes.pdf'");
  ASSERT_EQ(rows.size(), 1u);
  // The path is dropped without an error, while the type, hash and notarization checked below
  // stay, so the record itself is not lost.
  EXPECT_EQ(rows[0]["file_path"].type, SQLITE_NULL);
  EXPECT_EQ(rows[0]["type"].text, "tax");
  EXPECT_EQ(rows[0]["file_hash"].text, "h1");
  EXPECT_EQ(rows[0]["is_notarized"].text, "1");
  EXPECT_EQ(rows[0]["notarization_date"].text, "2025-01-01");

  const fs::path next = t.dir.path / "next/backup.json";
  fs::create_directories(next.parent_path());
  ASSERT_EQ(t.call("export_full_backup", {{"outputPath", next.string()}}),
            "\"Backup saved to: " + next.string() + "\"");
  std::vector<fs::path> next_copies;
  for (const auto &entry : fs::directory_iterator(next.parent_path() / "documents"))
    next_copies.push_back(entry.path());
  // One copy for two documents: the attached one. A second would mean that the imported record
  // still led to the private file.
  ASSERT_EQ(next_copies.size(), 1u);
  EXPECT_TRUE(next_copies[0].filename().string().ends_with("_Mine.pdf"));
  EXPECT_EQ(read_text(next_copies[0]), "mine");
  const Json written = Json::parse(read_text(next));
  for (const auto &entry : written["trusts"]) {
    for (const auto &document : entry["entities"]["documents"]) {
      if (document["name"] == "Taxes.pdf") {
        // The path is null in the new backup too, so the private location is not handed on even as
        // text.
        EXPECT_TRUE(document["original_file_path"].is_null());
      }
    }
  }
}

// The linked folder holds a regular file of the right name, so the copy would succeed if the link
// were followed. The import refuses the folder as a whole, reports it for the document, and keeps
// the record without a path. SetUp left the real folder empty, which is why a plain remove can
// clear the way for the link.
TEST_F(ImportFiles, LinkedDocumentsFolderIsNotFollowed) {
  fs::remove(documents);
  fs::create_directories(t.dir.path / "elsewhere");
  write_text(t.dir.path / "elsewhere/Will.pdf", "will");
  fs::create_directory_symlink(t.dir.path / "elsewhere", documents);
  Json reply = run(
      {{{"trust", Json::object()},
        {"entities",
         {{"documents", {{{"name", "Will.pdf"}, {"original_file_path", "/orig/Will.pdf"}}}}}}}});
  EXPECT_EQ(reply["errors"], (Json{"Could not copy document " + fs::absolute(documents).string() +
                                   "/Will.pdf: the documents folder is a symbolic link"}));
  EXPECT_EQ(only_row("documents")["file_path"].type, SQLITE_NULL);
}

// Equally named documents were copied under distinct names by the export; each imported
// record finds its own file.
TEST_F(ImportFiles, EquallyNamedDocumentsFindTheirOwnCopies) {
  TestDb source;
  source.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
              "('t1', 'One', 'living', 'x', 'x'), ('t2', 'Two', 'living', 'x', 'x')");
  int n = 0;
  // Two of the three equal names share a trust and the third is in another, so neither the name
  // nor the trust and name together tell the files apart.
  for (const char *trust : {"t1", "t1", "t2"}) {
    const fs::path original = source.dir.path / ("file" + std::to_string(++n));
    write_text(original, "content " + std::to_string(n));
    source.exec("INSERT INTO documents (id, trust_id, name, type, file_path) VALUES ('d" +
                std::to_string(n) + "', '" + trust + "', 'Scan.pdf', 'x', '" + original.string() +
                "')");
  }
  const fs::path backup = source.dir.path / "b/backup.json";
  ASSERT_EQ(source.call("export_full_backup", {{"outputPath", backup.string()}}),
            "\"Backup saved to: " + backup.string() + "\"");

  EXPECT_EQ(import_reply(t, backup), (Json{{"errors", Json::array()}, {"imported", 2}}));
  auto rows = rows_of(t, "documents");
  ASSERT_EQ(rows.size(), 3u);
  // The records come back in the order d1, d2, d3, and each file holds its own number, so a
  // swapped copy is noticed.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(read_text(rows[i]["file_path"].text), "content " + std::to_string(i + 1));
}

// Names with a backslash or a control character are copied by the export under a safe name
// (each such character made "_"), and the import finds them there by the same rule.
TEST_F(ImportFiles, DocumentsWithUnsafeCharactersRoundTrip) {
  TestDb source;
  source.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
              "('t1', 'One', 'living', 'x', 'x')");
  // Each replaced character becomes one underscore, so the second name, with a newline and a DEL,
  // gets two: "Line_Break_".
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Scan\\2024.pdf", "Scan_2024.pdf"},
      {"Line\nBreak\x7f", "Line_Break_"},
      {"Tab\there", "Tab_here"}};
  int n = 0;
  for (const auto &[name, safe] : names) {
    const fs::path original = source.dir.path / ("file" + std::to_string(++n));
    write_text(original, "content " + std::to_string(n));
    // Binding the values stores the names byte for byte, with no need to write backslashes and
    // control characters into the SQL text.
    auto insert = source.conn().prepare("INSERT INTO documents (id, trust_id, name, type, "
                                        "file_path) VALUES (?1, 't1', ?2, 'x', ?3)");
    ASSERT_TRUE(insert);
    insert->bind_all("d" + std::to_string(n), name, original.string());
    ASSERT_TRUE(insert->run());
  }
  const fs::path backup = source.dir.path / "b/backup.json";
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(source.call("export_full_backup", {{"outputPath", backup.string()}}),
            "\"Backup saved to: " + backup.string() + "\"");
  // The export has to handle these names silently, without a warning on the error stream.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  n = 0;
  for (const auto &[name, safe] : names) {
    ++n;
    // The export puts the record's id in front of the replaced name, so the first file is
    // d1_Scan_2024.pdf.
    EXPECT_EQ(read_text(source.dir.path / "b/documents" / ("d" + std::to_string(n) + "_" + safe)),
              "content " + std::to_string(n));
  }

  EXPECT_EQ(import_reply(t, backup), (Json{{"errors", Json::array()}, {"imported", 1}}));
  auto rows = rows_of(t, "documents");
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(names[i].second);
    // The record keeps the name as it was entered; the replacement affects only the name of the
    // file on disk.
    EXPECT_EQ(rows[i]["name"].text, names[i].first);
    EXPECT_EQ(rows[i]["file_path"].text,
              (copies / (rows[i]["id"].text + "_" + names[i].second)).string());
    EXPECT_EQ(read_text(rows[i]["file_path"].text), "content " + std::to_string(i + 1));
  }
}

constexpr const char *kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// With a data key held, the plain protected values of a file are stored encrypted, as the
// record commands store them; values already encrypted, empty ones and unprotected ones are
// stored as they stand.
TEST_F(ImportFiles, PlainProtectedValuesAreEncryptedWithAHeldKey) {
  t.hold_key(kKey);
  // The assets and the beneficiary each mix protected and unprotected columns, and the tax id sits
  // inside the JSON text of the settings, where it has to be found and encrypted by itself.
  Json entry = {{"trust",
                 {{"name", "Keyed"},
                  {"trust_settings", R"({"auto_regenerate":true,"tax_id":"12-3456789"})"}}},
                {"entities",
                 {{"beneficiaries",
                   {{{"id", "b"},
                     {"name", "Ann"},
                     {"email", "ann@example.com"},
                     {"phone", kCipherEmail},
                     {"city", ""},
                     {"relationship", "niece"}}}},
                  {"assets",
                   {{{"name", "Account"},
                     {"account_number", "12345678"},
                     {"zip", "75001"},
                     {"notes", "plain note"}}}}}}};
  // The encrypted-looking phone is no value of the held key: imported once agreed.
  EXPECT_EQ(run(Json::array({entry}), {{"acceptUnreadable", true}}),
            (Json{{"errors", Json::array()}, {"imported", 1}, {"unreadable_values", 1}}));

  Row beneficiary = only_row("beneficiaries");
  EXPECT_EQ(testing::decrypt_with_key_hex(kKey, beneficiary["email"].text), "ann@example.com");
  // A value that already looks encrypted is not encrypted a second time, even though the held key
  // cannot open it.
  EXPECT_EQ(beneficiary["phone"].text, kCipherEmail);
  // An empty text stays empty, so a blank field is not turned into ciphertext.
  EXPECT_EQ(beneficiary["city"], (Cell{SQLITE_TEXT, ""}));
  EXPECT_EQ(beneficiary["relationship"].text, "niece");
  Row asset = only_row("assets");
  EXPECT_EQ(testing::decrypt_with_key_hex(kKey, asset["account_number"].text), "12345678");
  EXPECT_EQ(testing::decrypt_with_key_hex(kKey, asset["zip"].text), "75001");
  EXPECT_EQ(asset["notes"].text, "plain note");
  Row trust = only_row("trusts");
  // The settings are still valid JSON after the import, with auto_regenerate untouched and only
  // the tax id replaced by its encrypted form.
  Json settings = Json::parse(trust["trust_settings"].text);
  EXPECT_EQ(settings["auto_regenerate"], true);
  EXPECT_EQ(testing::decrypt_with_key_hex(kKey, settings["tax_id"].get<std::string>()),
            "12-3456789");
  EXPECT_EQ(t.call("get_trust_tax_id", {{"trustId", trust["id"].text}}), "\"12-3456789\"");
}

// Once a passphrase exists, a file with personal data in plain text waits for the key (the
// record commands' own refusal); one whose personal data is all encrypted goes through.
TEST_F(ImportFiles, PlainPersonalDataWaitsForTheKeyOnceAPassphraseExists) {
  // The order matters: the new session drops the key the fixture started with, the passphrase is
  // then set, and the forced unlock leaves the application open without a key. The refusals below
  // therefore come from the missing key and not from the lock screen.
  t.restart_session(/*locked=*/false); // a new process, holding no data key
  ASSERT_TRUE(encryption::set_app_passphrase(t.session, "correct horse 1!"));
  encryption::force_unlock(t.session); // past the lock screen, no data key held
  const std::string refusal = "ERR: Personal data cannot be saved while the encryption key is "
                              "not available: unlock the application with your passphrase first";
  const std::pair<const char *, Json> refused[] = {
      {"plain email",
       {{"trust", {{"name", "A"}}},
        {"entities", {{"beneficiaries", {{{"name", "B"}, {"email", "b@example.com"}}}}}}}},
      {"plain account number",
       {{"trust", {{"name", "A"}}},
        {"entities", {{"assets", {{{"name", "Acct"}, {"account_number", "1"}}}}}}}},
      {"plain tax id",
       {{"trust", {{"name", "A"}, {"trust_settings", R"({"tax_id":"12-3456789"})"}}},
        {"entities", Json::object()}}},
  };
  // Taken after the passphrase is set, so anything that step stores is not mistaken for a trace of
  // the import.
  const auto before = dump_tables(t);
  for (const auto &[label, entry] : refused) {
    SCOPED_TRACE(label);
    write_text(file, indented(Json{{"backup_version", "1.0"}, {"trusts", Json::array({entry})}}));
    EXPECT_EQ(import_from(t, file), refusal);
    EXPECT_EQ(dump_tables(t), before);
  }

  // The email and the tax id are already encrypted, the phone is empty and the relationship is not
  // protected, so nothing here needs a key to be stored. The two encrypted values are the ones
  // counted as unreadable.
  Json sealed = {
      {"trust",
       {{"name", "Sealed"},
        {"trust_settings", R"({"tax_id":")" + std::string(kCipherTaxId) + "\"}"}}},
      {"entities",
       {{"beneficiaries",
         {{{"name", "B"}, {"email", kCipherEmail}, {"phone", ""}, {"relationship", "son"}}}}}}};
  // Without a key, its encrypted values can be read by nothing here: imported once agreed.
  EXPECT_EQ(run(Json::array({sealed}), {{"acceptUnreadable", true}}),
            (Json{{"errors", Json::array()}, {"imported", 1}, {"unreadable_values", 2}}));
  // Stored exactly as it was in the file, so it can still be opened later by the key that made it.
  EXPECT_EQ(only_row("beneficiaries")["email"].text, kCipherEmail);
}

} // namespace
} // namespace vellacorde::testing
