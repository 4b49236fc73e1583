// Every statement the commands run on one trust (or one of its amendments, grantors, assets,
// versions) must cost the same however many other trusts the file holds: no plan may walk a
// table of trust data whole, nor sort rows that an index could give in order. The statements
// are the ones the commands really run, caught as they run, so a statement added to the store
// is checked as soon as a command uses it; every command that takes such an id must be driven
// here.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dispatch/dispatcher.hpp"
#include "support/time.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde {
namespace {

using testing::TestDb;

// One command call and what it may read whole: `whole` names the tables whose every row the
// command wants (the list of all trusts, the newest records of the whole trail); `sorts_whole`
// lets it sort such a table (the trust list, ordered by change time).
struct Call {
  std::string name;
  Json args;
  std::set<std::string> whole = {};
  bool sorts_whole = false;
};

// Argument keys that name one trust or something of one trust.
const std::set<std::string_view> kOneTrustKeys = {
    "trustId", "id", "amendmentId", "clauseId", "versionId", "grantorId", "assetId"};

// Collects the text of every statement the connection starts.
struct StatementLog {
  sqlite3 *handle;
  std::vector<std::string> texts;
  explicit StatementLog(sqlite3 *h) : handle(h) {
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &StatementLog::on_statement, this);
  }
  ~StatementLog() { sqlite3_trace_v2(handle, 0, nullptr, nullptr); }
  StatementLog(const StatementLog &) = delete;
  StatementLog &operator=(const StatementLog &) = delete;
  static int on_statement(unsigned, void *self, void *statement, void *) {
    if (const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement)))
      static_cast<StatementLog *>(self)->texts.emplace_back(sql);
    return 0;
  }
};

std::vector<std::string> texts_of(TestDb &t, const std::string &sql) {
  std::vector<std::string> out;
  auto statement = t.conn().prepare(sql);
  if (!statement)
    throw std::runtime_error(statement.error().text);
  while (statement->step().value_or(false))
    out.push_back(statement->text(0).value_or(""));
  return out;
}

// Tables holding rows of trusts: trusts itself, every table with a trust_id column, and every
// table that refers to one of those (grantor versions, amendment clauses and signatures).
std::set<std::string> trust_data_tables(TestDb &t) {
  std::set<std::string> tables = {"trusts"};
  const auto all = texts_of(t, "SELECT name FROM sqlite_master WHERE type = 'table'");
  for (const auto &table : all) {
    if (!texts_of(t, "SELECT name FROM pragma_table_info('" + table + "') WHERE name = 'trust_id'")
             .empty())
      tables.insert(table);
  }
  for (bool grown = true; grown;) {
    grown = false;
    for (const auto &table : all) {
      for (const auto &parent :
           texts_of(t, "SELECT \"table\" FROM pragma_foreign_key_list('" + table + "')")) {
        if (tables.count(parent) && tables.insert(table).second)
          grown = true;
      }
    }
  }
  return tables;
}

std::vector<std::string> plan_of(TestDb &t, const std::string &sql) {
  auto explain = t.conn().prepare("EXPLAIN QUERY PLAN " + sql);
  if (!explain)
    return {"cannot explain: " + explain.error().text};
  std::vector<std::string> lines;
  while (explain->step().value_or(false))
    lines.push_back(explain->text(3).value_or(""));
  return lines;
}

// What is wrong with a plan for `call`; empty when nothing is. A table other than the tables of
// trust data (the templates, settings, the app's own events) may be read whole: its size does
// not follow the trusts, and may be sorted. A sort of trust data is accepted only where no index
// walk can give the order: rows gathered by several index searches (an IN list) or grouped first.
std::vector<std::string> faults_of(const std::vector<std::string> &plan, const Call &call,
                                   const std::set<std::string> &trust_data,
                                   const std::set<std::string> &tables) {
  const bool gathered = std::any_of(plan.begin(), plan.end(), [](const std::string &line) {
    return line.starts_with("LIST SUBQUERY") ||
           line.find("TEMP B-TREE FOR GROUP BY") != std::string::npos ||
           line.find("TEMP B-TREE FOR DISTINCT") != std::string::npos;
  });
  // A plan that reads only tables of other data (the templates) may sort them.
  const bool reads_trust_data = std::any_of(plan.begin(), plan.end(), [&](const std::string &line) {
    if (!line.starts_with("SCAN ") && !line.starts_with("SEARCH "))
      return false;
    const auto from = line.find(' ') + 1;
    const std::string name = line.substr(from, line.find(' ', from) - from);
    return !tables.count(name) || trust_data.count(name);
  });
  std::vector<std::string> faults;
  for (const auto &line : plan) {
    if (line.starts_with("cannot explain"))
      faults.push_back(line);
    if (line.starts_with("SCAN ")) {
      const std::string name = line.substr(5, line.find(' ', 5) - 5);
      // An alias hides its table, so a name that is not a known table of other data counts.
      const bool other_data = tables.count(name) && !trust_data.count(name);
      const bool derived = name.starts_with("(") || name == "CONSTANT" ||
                           name.starts_with("pragma_") || name.starts_with("sqlite_");
      if (!other_data && !derived && !call.whole.count(name))
        faults.push_back("walks a whole table: " + line);
    }
    if (line.find("AUTOMATIC") != std::string::npos)
      faults.push_back("builds an index from a whole table: " + line);
    if (line.find("TEMP B-TREE FOR") != std::string::npos &&
        line.find("ORDER BY") != std::string::npos && reads_trust_data && !gathered &&
        !call.sorts_whole)
      faults.push_back("sorts what an index could order: " + line);
  }
  return faults;
}

std::string text_reply(const Json &reply) {
  return reply.is_string() ? reply.get<std::string>() : reply.dump();
}

class QueryPlans : public ::testing::Test {
protected:
  TestDb t;
  std::filesystem::path out() const { return t.dir.path / "out"; }

  std::string create_trust(const std::string &name) {
    return t.call_json("create_trust", {{"name", name},
                                        {"trustType", "living"},
                                        {"state", "CA"},
                                        {"effectiveDate", "2026-01-01"}})["id"];
  }
  std::string create_entity(const std::string &trust, const std::string &type,
                            const std::string &name, const Json &data) {
    return text_reply(
        t.call_json("create_entity",
                    {{"entityType", type}, {"trustId", trust}, {"name", name}, {"data", data}}));
  }

  // Runs each call, failing on an error reply, and checks the plans of the statements it ran.
  void check_calls(const std::vector<Call> &calls) {
    for (const auto &call : calls) {
      std::vector<std::string> texts;
      {
        StatementLog log(t.conn().raw());
        const auto reply = t.call(call.name, call.args);
        ASSERT_FALSE(reply.starts_with("ERR: ")) << call.name << ": " << reply;
        texts = std::move(log.texts);
      }
      EXPECT_FALSE(texts.empty()) << call.name;
      // After the call: a command may make a table of its own on first use.
      const auto trust_data = trust_data_tables(t);
      const auto all = texts_of(t, "SELECT name FROM sqlite_master WHERE type = 'table'");
      const std::set<std::string> tables(all.begin(), all.end());
      std::set<std::string> seen;
      for (const auto &sql : texts) {
        if (!seen.insert(sql).second)
          continue;
        const auto plan = plan_of(t, sql);
        for (const auto &fault : faults_of(plan, call, trust_data, tables))
          ADD_FAILURE() << call.name << ": " << fault << "\n  in: " << sql;
      }
    }
  }
};

TEST_F(QueryPlans, ReadsAndWritesOfOneTrustUseIndexes) {
  std::filesystem::create_directories(out());
  const auto trust = create_trust("Harrington Family Trust");
  const auto other = create_trust("Other Trust");
  const auto grantor = create_entity(trust, "grantor", "Emily Harrington", {{"city", "Reno"}});
  create_entity(trust, "grantor", "Paul Harrington", Json::object());
  const auto beneficiary = create_entity(trust, "beneficiary", "Ann Harrington",
                                         {{"percentage", 50}, {"relationship", "Child"}});
  const auto second = create_entity(trust, "beneficiary", "Ben Harrington", {{"percentage", 50}});
  const auto asset = create_entity(trust, "asset", "Family home", {{"type", "real_estate"}});
  create_entity(trust, "trustee", "Tom Reyes", {{"role", "primary"}});
  create_entity(trust, "trust_protector", "Pat Lee", {{"powers", "veto"}});
  // A document with a file, so that the backups copy it and the import looks for its path.
  const auto deed = (t.dir.path / "deed.pdf").string();
  std::FILE *copy = std::fopen(deed.c_str(), "w");
  ASSERT_NE(copy, nullptr);
  std::fputs("%PDF-1.4\n", copy);
  std::fclose(copy);
  create_entity(trust, "document", "Deed", {{"type", "uploaded"}, {"file_path", deed}});
  const auto minute = create_entity(trust, "meeting_minute", "Annual", Json::object());
  create_entity(other, "grantor", "Someone Else", Json::object());
  t.exec("INSERT INTO terms_versions (id, trust_id, version_number, terms_text, created_at) "
         "VALUES ('tv-1', '" +
         trust + "', 1, 'Earlier terms', '2026-01-01T00:00:00.000000+00:00')");
  const auto amendment =
      t.call_json("create_amendment", {{"trustId", trust}, {"name", "First"}})["id"];
  const auto clause = t.call_json("add_amendment_clause", {{"amendmentId", amendment},
                                                           {"clauseId", ""},
                                                           {"action", "add"},
                                                           {"originalText", nullptr},
                                                           {"newText", "New wording."},
                                                           {"isIncludedInTerms", true}})["id"];
  const auto doomed = t.call_json("create_amendment", {{"trustId", trust}, {"name", "Second"}});
  const auto version = t.call_json("get_grantor_versions",
                                   {{"grantorId", grantor}, {"entityType", "grantor"}})[0]["id"];
  const std::string clauses = R"([{"category":"core","clause_id":"trust_declaration",)"
                              R"("custom_text":null,"is_included":true,"order":1}])";
  const auto file = [&](const char *name) { return (out() / name).string(); };

  const std::vector<Call> calls = {
      {"get_trust", {{"id", trust}}},
      {"get_entities", {{"trustId", trust}}},
      {"update_trust", {{"id", trust}, {"name", "Harrington Trust"}}},
      {"create_entity",
       {{"entityType", "beneficiary"},
        {"trustId", trust},
        {"name", "Cy"},
        {"data", {{"percentage", 1}}}}},
      {"update_entity",
       {{"entityType", "beneficiary"},
        {"id", beneficiary},
        {"trustId", trust},
        {"data", {{"name", "Ann H."}, {"percentage", 40}}}}},
      {"update_entity",
       {{"entityType", "grantor"},
        {"id", grantor},
        {"trustId", trust},
        {"data", {{"name", "Em"}}}}},
      {"set_asset_beneficiaries", {{"assetId", asset}, {"beneficiaryIds", {beneficiary, second}}}},
      {"get_asset_beneficiaries", {{"assetId", asset}}},
      {"get_grantor_versions", {{"grantorId", grantor}, {"entityType", "grantor"}}},
      {"create_grantor_version", {{"grantorId", grantor}}},
      {"restore_grantor_version", {{"versionId", version}}},
      {"get_trust_tax_id", {{"trustId", trust}}},
      {"set_trust_tax_id", {{"trustId", trust}, {"taxId", "12-3456789"}}},
      {"clear_trust_tax_id", {{"trustId", trust}}},
      {"get_audit_logs", {{"trustId", trust}, {"limit", 100}}},
      {"generate_terms_command", {{"trustId", trust}}},
      {"generate_terms_preview_command", {{"trustId", trust}}},
      {"generate_transfer_wording", {{"trustId", trust}, {"assetType", "real_estate"}}},
      {"update_trust_terms", {{"trustId", trust}, {"terms", "Edited terms"}}},
      {"update_trust_terms_notarized", {{"trustId", trust}, {"notarized", true}}},
      {"get_trust_clause_configs", {{"trustId", trust}}},
      {"save_trust_clause_configs", {{"trustId", trust}, {"clauses", clauses}}},
      {"save_temp_clause_configs", {{"trustId", trust}, {"clauses", clauses}}},
      {"check_temp_exists", {{"trustId", trust}}},
      {"get_temp_clause_configs", {{"trustId", trust}}},
      {"flush_temp_to_final", {{"trustId", trust}}},
      {"get_terms_versions", {{"trustId", trust}}},
      {"get_version_detail", {{"versionId", "tv-1"}}},
      {"revert_to_version", {{"trustId", trust}, {"versionId", "tv-1"}}},
      {"get_amendments", {{"trustId", trust}}},
      {"get_amendment_count", {{"trustId", trust}}},
      {"get_amendment_detail", {{"amendmentId", amendment}}},
      {"create_amendment", {{"trustId", trust}, {"name", "Third"}}},
      {"update_amendment_status", {{"amendmentId", amendment}, {"status", "signed"}}},
      {"add_amendment_clause",
       {{"amendmentId", amendment},
        {"clauseId", ""},
        {"action", "add"},
        {"originalText", nullptr},
        {"newText", "More wording."},
        {"isIncludedInTerms", false}}},
      {"add_amendment_signature",
       {{"amendmentId", amendment},
        {"signerName", "Emily Harrington"},
        {"signerType", "grantor"},
        {"signedDate", "2026-02-01"},
        {"notes", nullptr}}},
      {"get_amendment_clauses_for_terms", {{"trustId", trust}}},
      {"toggle_amendment_clause_in_terms", {{"clauseId", clause}, {"isIncluded", true}}},
      {"promote_amendment_clause_to_global", {{"clauseId", clause}}},
      {"delete_amendment", {{"amendmentId", doomed["id"]}}},
      {"export_terms_json", {{"trustId", trust}}},
      {"export_terms_json_to_file", {{"trustId", trust}, {"outputPath", file("terms.json")}}},
      {"export_terms_pdf", {{"trustId", trust}, {"outputPath", file("terms.pdf")}}},
      {"export_terms_docx", {{"trustId", trust}, {"outputPath", file("terms.docx")}}},
      {"generate_certificate", {{"trustId", trust}}},
      {"export_certificate_pdf", {{"trustId", trust}, {"outputPath", file("certificate.pdf")}}},
      {"delete_entity", {{"entityType", "beneficiary"}, {"id", second}, {"trustId", trust}}},
      {"delete_entity", {{"entityType", "asset"}, {"id", asset}, {"trustId", trust}}},
      {"delete_entity", {{"entityType", "meeting_minute"}, {"id", minute}, {"trustId", trust}}},
      {"delete_entity", {{"entityType", "grantor"}, {"id", grantor}, {"trustId", trust}}},
      // Reads of every trust: the list of trusts, the newest records of the whole trail, and
      // the backups, which read each trust's rows by its id.
      {"get_trusts", Json::object(), {"trusts"}, true},
      {"get_audit_logs", {{"limit", 100}}, {"audit_logs"}},
      {"export_full_backup", {{"outputPath", file("backup.json")}}, {"trusts"}},
      {"export_unencrypted_backup", {{"outputPath", file("plain.json")}}, {"trusts"}},
      {"import_full_backup", {{"backupPath", file("backup.json")}}},
      {"create_trust",
       {{"name", "New Trust"},
        {"trustType", "living"},
        {"state", "CA"},
        {"effectiveDate", nullptr}}},
      {"delete_trust", {{"id", trust}}},
  };
  check_calls(calls);

  // A command that takes the id of a trust or of something of one must be driven above.
  std::set<std::string> driven;
  for (const auto &call : calls)
    driven.insert(call.name);
  for (const auto &command : dispatch::all_commands()) {
    const auto &args = command.info.args;
    const bool one_trust = std::any_of(args.begin(), args.end(), [](const dispatch::ArgInfo &a) {
      return kOneTrustKeys.count(a.key) > 0;
    });
    if (one_trust) {
      EXPECT_TRUE(driven.count(std::string(command.info.name)))
          << command.info.name << " is not checked here";
    }
  }
}

// The audit view reads the newest records of every trust: in index order, never by sorting the
// whole trail.
TEST_F(QueryPlans, AuditViewWalksTheTrailInTimeOrder) {
  const auto trust = create_trust("Trail Trust");
  for (int i = 0; i < 3; ++i)
    create_entity(trust, "trustee", "Trustee " + std::to_string(i), Json::object());
  std::vector<std::string> texts;
  {
    StatementLog log(t.conn().raw());
    ASSERT_FALSE(t.call("get_audit_logs", Json::object()).starts_with("ERR: "));
    texts = std::move(log.texts);
  }
  bool read_trail = false;
  for (const auto &sql : texts) {
    const auto plan = plan_of(t, sql);
    for (const auto &line : plan) {
      EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << line << "\n  in: " << sql;
      if (line.starts_with("SCAN audit_logs")) {
        read_trail = true;
        EXPECT_NE(line.find("USING"), std::string::npos) << line << "\n  in: " << sql;
      }
    }
  }
  EXPECT_TRUE(read_trail);
}

// Deleting a row makes SQLite look for rows that still refer to it, by the referring column:
// each such column leads an index, or every delete of a record, amendment or trust would walk
// the whole referring table.
TEST_F(QueryPlans, EveryReferenceIsIndexed) {
  for (const auto &table : texts_of(t, "SELECT name FROM sqlite_master WHERE type = 'table'")) {
    for (const auto &column :
         texts_of(t, "SELECT \"from\" FROM pragma_foreign_key_list('" + table + "')")) {
      EXPECT_FALSE(texts_of(t, "SELECT l.name FROM pragma_index_list('" + table +
                                   "') AS l JOIN pragma_index_info(l.name) AS i "
                                   "WHERE i.seqno = 0 AND i.name = '" +
                                   column + "'")
                       .empty())
          << table << "." << column;
    }
  }
}

// The indexes change how rows are found, never what a read returns or in which order: equal
// times, equal numbers and times out of insertion order come as the reads gave them by walking
// the tables. Every read is run on the same file with the indexes and again without any.
TEST_F(QueryPlans, IndexesKeepEveryReadsOrder) {
  // Every time stamp the commands write is this one instant.
  timeutil::set_clock_for_tests(
      [] { return timeutil::Clock::time_point(std::chrono::seconds(1767225600)); });
  struct Unpin {
    ~Unpin() { timeutil::set_clock_for_tests({}); }
  } unpin;
  const auto trust = create_trust("Tie Trust");
  const auto other = create_trust("Other Trust");
  const std::string at = "'2026-01-01T00:00:00.000000+00:00'";
  const std::string earlier = "'2025-06-01T00:00:00.000000+00:00'";
  // Grantors whose ids sort against the order they were added, with interleaved versions, one
  // number twice.
  for (const char *id : {"g-c", "g-a", "g-b"}) {
    t.exec(std::string("INSERT INTO grantors (id, trust_id, name, created_at, updated_at) VALUES "
                       "('") +
           id + "', '" + trust + "', 'Grantor " + id + "', " + at + ", " + at + ")");
  }
  int n = 0;
  for (const char *row :
       {"g-c', 1, 'Carol", "g-a', 1, 'Alice", "g-c', 2, 'Caroline", "g-b', 1, 'Bob",
        "g-a', 2, 'Alicia", "g-a', 2, 'Ali", "g-b', 2, 'Alice"}) {
    t.exec("INSERT INTO grantor_versions (id, grantor_id, version, name, created_at) VALUES "
           "('v-" +
           std::to_string(n++) + "', '" + row + "', " + at + ")");
  }
  // Audit records of equal times, some written directly, of two trusts.
  for (int i = 0; i < 6; ++i)
    create_entity(i % 2 ? other : trust, "trustee", "Trustee " + std::to_string(i),
                  {{"role", i == 0 ? "primary" : "successor"}});
  for (const char *id : {"z-1", "a-2", "m-3"})
    t.exec(std::string("INSERT INTO audit_logs VALUES ('") + id + "', '" + trust +
           "', 'update', 'trust', 'x', 'direct', " + at + ")");
  // Amendments and clauses of equal times, and one of each added later with an earlier time.
  std::vector<std::string> amendments;
  for (const char *name : {"First", "Second"}) {
    amendments.push_back(
        t.call_json("create_amendment", {{"trustId", trust}, {"name", name}})["id"]);
    for (const char *text : {"Clause one.", "Clause two."}) {
      t.call_json("add_amendment_clause", {{"amendmentId", amendments.back()},
                                           {"clauseId", ""},
                                           {"action", "add"},
                                           {"originalText", nullptr},
                                           {"newText", text},
                                           {"isIncludedInTerms", true}});
    }
  }
  t.exec("INSERT INTO amendments (id, trust_id, name, status, created_at) VALUES ('a-old', '" +
         trust + "', 'Older', 'draft', " + earlier + ")");
  t.exec("INSERT INTO amendment_clauses (id, amendment_id, clause_id, action, new_text, "
         "is_included_in_terms, created_at) VALUES ('c-old', '" +
         amendments[0] + "', '', 'add', 'Clause zero.', 1, " + earlier + ")");
  // Terms versions of equal numbers and working copies of equal times.
  for (const char *row : {"tv-b', 1, 'One", "tv-a', 2, 'Two", "tv-c', 1, 'Uno"}) {
    t.exec("INSERT INTO terms_versions (id, version_number, terms_text, trust_id, created_at) "
           "VALUES ('" +
           std::string(row) + "', '" + trust + "', " + at + ")");
  }
  for (const char *copy : {"[]", "[{\"clause_id\":\"x\"}]"})
    t.call("save_temp_clause_configs", {{"trustId", trust}, {"clauses", copy}});
  // Terms that name every grantor's former names.
  t.call("save_trust_clause_configs",
         {{"trustId", trust},
          {"clauses", R"([{"category":"core","clause_id":"trust_declaration","custom_text":)"
                      R"("Formerly {{GRANTOR_VERSION_NAME}}.","is_included":true,"order":1}])"}});
  const auto asset = create_entity(trust, "asset", "Home", {{"type", "real_estate"}});
  const auto first = create_entity(trust, "beneficiary", "Zed", Json::object());
  const auto second = create_entity(trust, "beneficiary", "Amy", Json::object());
  t.call("set_asset_beneficiaries", {{"assetId", asset}, {"beneficiaryIds", {first, second}}});

  const std::vector<Call> reads = {
      {"get_audit_logs", {{"trustId", trust}}},
      {"get_audit_logs", {{"trustId", trust}, {"limit", 4}}},
      {"get_audit_logs", Json::object()},
      {"get_audit_logs", {{"limit", 5}}},
      {"get_amendments", {{"trustId", trust}}},
      {"get_amendment_detail", {{"amendmentId", amendments[0]}}},
      {"get_amendment_clauses_for_terms", {{"trustId", trust}}},
      {"generate_terms_preview_command", {{"trustId", trust}}},
      {"export_terms_json", {{"trustId", trust}}},
      {"get_grantor_versions", {{"grantorId", "g-a"}, {"entityType", "grantor"}}},
      {"get_grantor_versions", {{"grantorId", "g-c"}, {"entityType", "grantor"}}},
      {"get_terms_versions", {{"trustId", trust}}},
      {"get_temp_clause_configs", {{"trustId", trust}}},
      {"get_entities", {{"trustId", trust}}},
      {"get_asset_beneficiaries", {{"assetId", asset}}},
  };
  auto read_all = [&](const std::string &backup) {
    std::vector<std::string> replies;
    for (const auto &read : reads)
      replies.push_back(t.call(read.name, read.args));
    EXPECT_EQ(t.call("export_full_backup", {{"outputPath", backup}}).rfind("ERR: ", 0),
              std::string::npos);
    std::ifstream in(backup);
    replies.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return replies;
  };
  const auto indexed = read_all((t.dir.path / "indexed.json").string());
  for (const auto &index :
       texts_of(t, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"))
    t.exec("DROP INDEX " + index);
  const auto walked = read_all((t.dir.path / "walked.json").string());
  ASSERT_EQ(indexed.size(), walked.size());
  for (std::size_t i = 0; i < indexed.size(); ++i) {
    EXPECT_FALSE(indexed[i].starts_with("ERR: ")) << indexed[i];
    EXPECT_EQ(indexed[i], walked[i]) << (i < reads.size() ? reads[i].name : "export_full_backup")
                                     << " " << (i < reads.size() ? reads[i].args.dump() : "");
  }
}

} // namespace
} // namespace vellacorde
