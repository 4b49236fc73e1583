// export_full_backup and import_full_backup on 10 and 100 trusts of 100 records each (all
// eight kinds, protected fields in their stored Base64 form, no document files). Each is
// reported with the time of a baseline in the same run that does the bare work with SQLite and
// nlohmann directly: reading the same rows and writing the same indented JSON (export), or
// parsing that file and inserting the same rows in one transaction (import). The counter
// `ratio` is command time / baseline time (target: within 2); `per_record_us` shows growth.
// A further run compares the export of 100 trusts with that of 10 (`ratio_100_to_10`), one
// times the derivation of a backup's key, and the last measures the import's peak memory against
// the size of the file, for a hostile file and a realistic one (BM_ImportPeakMemory).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_setup.hpp"
#include "commands/backup.hpp"
#include "db/database.hpp"
#include "encryption/backup_key.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/session.hpp"
#include "support/json.hpp"
#include "support/log.hpp"
#include "support/uuid.hpp"

namespace {

using namespace vellacorde;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecordsPerTrust = 100;
constexpr const char *kStoredCipher = "q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=";

enum Kind { T, R, I }; // text, real, integer

struct Column {
  const char *name;
  Kind kind = T;
  bool cipher = false;
};

struct Table {
  const char *name;
  int per_trust;
  std::vector<Column> columns; // besides id, trust_id, created_at, updated_at
};

const std::vector<Table> &tables() {
  static const std::vector<Table> t = {
      {"beneficiaries",
       20,
       {{"name"},
        {"relationship"},
        {"date_of_birth", T, true},
        {"address", T, true},
        {"city", T, true},
        {"state", T, true},
        {"zip", T, true},
        {"email", T, true},
        {"phone", T, true},
        {"percentage", R},
        {"is_primary", I},
        {"conditions"}}},
      {"trustees",
       15,
       {{"name"},
        {"role"},
        {"date_of_birth", T, true},
        {"address", T, true},
        {"city", T, true},
        {"state", T, true},
        {"zip", T, true},
        {"email", T, true},
        {"phone", T, true},
        {"powers"},
        {"compensation", T, true},
        {"successor_for"}}},
      {"grantors",
       10,
       {{"name"},
        {"address", T, true},
        {"city", T, true},
        {"state", T, true},
        {"zip", T, true},
        {"email", T, true},
        {"phone", T, true},
        {"conditions"}}},
      {"representatives",
       10,
       {{"name"},
        {"role"},
        {"phone", T, true},
        {"email", T, true},
        {"address", T, true},
        {"city", T, true},
        {"state", T, true},
        {"zip", T, true},
        {"authority", T, true}}},
      {"trust_protectors",
       10,
       {{"name"},
        {"role"},
        {"phone", T, true},
        {"email", T, true},
        {"address", T, true},
        {"city", T, true},
        {"state", T, true},
        {"zip", T, true},
        {"contact"},
        {"powers"},
        {"conditions"}}},
      {"assets",
       15,
       {{"name"},
        {"type"},
        {"description"},
        {"value", R},
        {"account_number", T, true},
        {"institution"},
        {"location"},
        {"allocated_to"},
        {"notes"},
        {"address", T, true},
        {"city", T, true},
        {"state", T, true},
        {"zip", T, true}}},
      {"documents",
       10,
       {{"name"},
        {"type"},
        {"file_path"},
        {"file_hash"},
        {"is_notarized", I},
        {"notarization_date"},
        {"notarization_doc"}}},
      {"meeting_minutes",
       10,
       {{"name"},
        {"meeting_date"},
        {"meeting_time"},
        {"meeting_type"},
        {"location"},
        {"attendees"},
        {"agenda"},
        {"discussion"},
        {"decisions"},
        {"votes_for", I},
        {"votes_against", I},
        {"votes_abstain", I},
        {"action_items"},
        {"next_meeting_date"},
        {"conducted_by"},
        {"notes"}}},
  };
  return t;
}

void check(int rc, sqlite3 *conn) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(sqlite3_errmsg(conn));
}

void fill(sqlite3 *conn, int trusts) {
  check(sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr), conn);
  sqlite3_stmt *trust = nullptr;
  check(
      sqlite3_prepare_v2(conn,
                         "INSERT INTO trusts (id, name, type, state, created_at, updated_at, "
                         "terms, trust_settings) VALUES (?1, ?2, 'revocable', 'CA', "
                         "'2025-01-01T00:00:00.000000+00:00', '2025-01-01T00:00:00.000000+00:00', "
                         "'Terms text of some length for {{TRUST_NAME}}', '{\"tax_id\":\"x\"}')",
                         -1, &trust, nullptr),
      conn);
  for (int t = 0; t < trusts; ++t) {
    const std::string id = new_uuid_v4();
    sqlite3_bind_text(trust, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(trust, 2, fmt::format("Trust {}", t).c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(trust), conn);
    sqlite3_reset(trust);
    for (const auto &table : tables()) {
      std::string sql = fmt::format("INSERT INTO {} (id, trust_id", table.name);
      for (const auto &c : table.columns)
        sql += fmt::format(", {}", c.name);
      sql += ", created_at, updated_at) VALUES (?, ?";
      for (std::size_t i = 0; i < table.columns.size() + 2; ++i)
        sql += ", ?";
      sql += ")";
      sqlite3_stmt *insert = nullptr;
      check(sqlite3_prepare_v2(conn, sql.c_str(), -1, &insert, nullptr), conn);
      for (int n = 0; n < table.per_trust; ++n) {
        const std::string record = new_uuid_v4();
        sqlite3_bind_text(insert, 1, record.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        int p = 3;
        for (const auto &c : table.columns) {
          if (std::string_view(c.name) == "file_path")
            sqlite3_bind_null(insert, p++); // no document files: copies would time the disk
          else if (c.kind == R)
            sqlite3_bind_double(insert, p++, 2500.0 + n);
          else if (c.kind == I)
            sqlite3_bind_int64(insert, p++, n % 3);
          else if (c.cipher)
            sqlite3_bind_text(insert, p++, kStoredCipher, -1, SQLITE_STATIC);
          else
            sqlite3_bind_text(insert, p++, fmt::format("{} {}", c.name, n).c_str(), -1,
                              SQLITE_TRANSIENT);
        }
        sqlite3_bind_text(insert, p++, "2025-01-01T00:00:00.000000+00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, p, "2025-01-01T00:00:00.000000+00:00", -1, SQLITE_STATIC);
        check(sqlite3_step(insert), conn);
        sqlite3_reset(insert);
      }
      sqlite3_finalize(insert);
    }
    const std::string config = "[{\"category\":\"core\",\"clause_id\":\"trust_declaration\"}]";
    sqlite3_stmt *clauses = nullptr;
    sqlite3_prepare_v2(conn, "INSERT INTO trust_clause_configs (trust_id, clauses) VALUES (?, ?)",
                       -1, &clauses, nullptr);
    sqlite3_bind_text(clauses, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(clauses, 2, config.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(clauses), conn);
    sqlite3_finalize(clauses);
  }
  sqlite3_finalize(trust);
  check(sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr), conn);
}

Json column_value(sqlite3_stmt *row, int i) {
  switch (sqlite3_column_type(row, i)) {
  case SQLITE_TEXT:
    return std::string(reinterpret_cast<const char *>(sqlite3_column_text(row, i)),
                       static_cast<std::size_t>(sqlite3_column_bytes(row, i)));
  case SQLITE_INTEGER:
    return sqlite3_column_int64(row, i);
  case SQLITE_FLOAT:
    return sqlite3_column_double(row, i);
  default:
    return nullptr;
  }
}

// The same rows read with plain statements and the same document written out directly.
void baseline_export(sqlite3 *conn, const fs::path &out) {
  sqlite3_stmt *trusts = nullptr;
  sqlite3_prepare_v2(conn,
                     "SELECT id, name, type, state, created_at, updated_at, established_date, "
                     "effective_date, terms, is_draft, is_encrypted, trust_settings, "
                     "COALESCE(terms_notarized, 0) AS terms_notarized FROM trusts",
                     -1, &trusts, nullptr);
  std::vector<sqlite3_stmt *> lists;
  for (const auto &table : tables()) {
    std::string sql = "SELECT id, trust_id";
    for (const auto &c : table.columns)
      sql += fmt::format(", {}", c.name);
    sql += fmt::format(", created_at, updated_at FROM {} WHERE trust_id = ?1", table.name);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(conn, sql.c_str(), -1, &s, nullptr);
    lists.push_back(s);
  }
  sqlite3_stmt *clauses = nullptr;
  sqlite3_prepare_v2(conn, "SELECT clauses FROM trust_clause_configs WHERE trust_id = ?1", -1,
                     &clauses, nullptr);

  Json entries = Json::array();
  while (sqlite3_step(trusts) == SQLITE_ROW) {
    Json trust = Json::object();
    for (int i = 0; i < sqlite3_column_count(trusts); ++i)
      trust[sqlite3_column_name(trusts, i)] = column_value(trusts, i);
    for (const char *flag : {"is_draft", "is_encrypted", "terms_notarized"})
      trust[flag] = trust[flag].get<std::int64_t>() != 0;
    const std::string id = trust["id"].get<std::string>();
    Json entities = Json::object();
    for (std::size_t t = 0; t < lists.size(); ++t) {
      sqlite3_stmt *s = lists[t];
      sqlite3_bind_text(s, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      Json rows = Json::array();
      while (sqlite3_step(s) == SQLITE_ROW) {
        Json row = Json::object();
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
          std::string name = sqlite3_column_name(s, i);
          row[name == "file_path" ? "original_file_path" : name] = column_value(s, i);
        }
        rows.push_back(std::move(row));
      }
      sqlite3_reset(s);
      entities[tables()[t].name] = std::move(rows);
    }
    sqlite3_bind_text(clauses, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    Json config = sqlite3_step(clauses) == SQLITE_ROW ? column_value(clauses, 0) : Json();
    sqlite3_reset(clauses);
    entries.push_back({{"clause_configs", std::move(config)},
                       {"entities", std::move(entities)},
                       {"trust", trust}});
  }
  for (auto *s : lists)
    sqlite3_finalize(s);
  sqlite3_finalize(clauses);
  sqlite3_finalize(trusts);
  Json document = {{"app_version", "1.0.0"},
                   {"backup_version", "1.0"},
                   {"exported_at", "2025-01-01T00:00:00.000000+00:00"},
                   {"trusts", std::move(entries)}};
  std::ofstream(out, std::ios::binary | std::ios::trunc) << document.dump(2);
}

void bind_json(sqlite3_stmt *s, int index, const Json &object, const char *key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null())
    sqlite3_bind_null(s, index);
  else if (it->is_string())
    sqlite3_bind_text(s, index, it->get_ref<const std::string &>().c_str(), -1, SQLITE_TRANSIENT);
  else if (it->is_number_integer())
    sqlite3_bind_int64(s, index, it->get<std::int64_t>());
  else if (it->is_number())
    sqlite3_bind_double(s, index, it->get<double>());
  else
    sqlite3_bind_null(s, index);
}

// The file parsed and the same rows inserted with prepared statements in one transaction.
void baseline_import(sqlite3 *conn, const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  Json document = Json::parse(text.str());
  check(sqlite3_exec(conn, "BEGIN", nullptr, nullptr, nullptr), conn);
  sqlite3_stmt *trust = nullptr;
  sqlite3_prepare_v2(conn,
                     "INSERT INTO trusts (id, name, type, state, created_at, updated_at, "
                     "established_date, effective_date, terms, is_draft, is_encrypted, "
                     "trust_settings, terms_notarized) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, "
                     "?8, ?9, ?10, ?11, ?12)",
                     -1, &trust, nullptr);
  std::vector<sqlite3_stmt *> inserts;
  for (const auto &table : tables()) {
    std::string sql = fmt::format("INSERT INTO {} (id, trust_id", table.name);
    for (const auto &c : table.columns)
      sql += fmt::format(", {}", c.name);
    sql += ", created_at, updated_at) VALUES (?, ?";
    for (std::size_t i = 0; i < table.columns.size() + 2; ++i)
      sql += ", ?";
    sql += ")";
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(conn, sql.c_str(), -1, &s, nullptr);
    inserts.push_back(s);
  }
  sqlite3_stmt *clauses = nullptr;
  sqlite3_prepare_v2(conn, "INSERT INTO trust_clause_configs (trust_id, clauses) VALUES (?, ?)", -1,
                     &clauses, nullptr);
  const std::string now = "2025-02-01T00:00:00.000000+00:00";
  for (const auto &entry : document["trusts"]) {
    const Json &t = entry["trust"];
    const std::string id = new_uuid_v4();
    sqlite3_bind_text(trust, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    bind_json(trust, 2, t, "name");
    bind_json(trust, 3, t, "type");
    bind_json(trust, 4, t, "state");
    sqlite3_bind_text(trust, 5, now.c_str(), -1, SQLITE_TRANSIENT);
    bind_json(trust, 6, t, "established_date");
    bind_json(trust, 7, t, "effective_date");
    bind_json(trust, 8, t, "terms");
    sqlite3_bind_int(trust, 9, t["is_draft"].get<bool>());
    sqlite3_bind_int(trust, 10, t["is_encrypted"].get<bool>());
    bind_json(trust, 11, t, "trust_settings");
    sqlite3_bind_int(trust, 12, t["terms_notarized"].get<bool>());
    check(sqlite3_step(trust), conn);
    sqlite3_reset(trust);
    for (std::size_t k = 0; k < tables().size(); ++k) {
      sqlite3_stmt *s = inserts[k];
      for (const auto &element : entry["entities"][tables()[k].name]) {
        const std::string record = new_uuid_v4();
        sqlite3_bind_text(s, 1, record.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        int p = 3;
        for (const auto &c : tables()[k].columns)
          bind_json(s, p++, element,
                    std::string_view(c.name) == "file_path" ? "original_file_path" : c.name);
        sqlite3_bind_text(s, p++, now.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, p, now.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(s), conn);
        sqlite3_reset(s);
      }
    }
    sqlite3_bind_text(clauses, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    bind_json(clauses, 2, entry, "clause_configs");
    check(sqlite3_step(clauses), conn);
    sqlite3_reset(clauses);
  }
  for (auto *s : inserts)
    sqlite3_finalize(s);
  sqlite3_finalize(clauses);
  sqlite3_finalize(trust);
  check(sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr), conn);
}

struct Fixture {
  bench::ScratchDir scratch;
  fs::path root = scratch.path;
  std::unique_ptr<db::Database> db;
  encryption::Session session; // locked, as in a fresh start: the import needs no key
  explicit Fixture(int trusts) : db(bench::open_database(root / "source.db")) {
    log::set_filter("off");
    fill(db::lock(*db)->conn().raw(), trusts);
  }
  ~Fixture() { db.reset(); }
};

template <class F> double seconds(F &&run) {
  auto start = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State &state, double command, double baseline, int trusts) {
  state.counters["baseline_us"] = baseline * 1e6;
  state.counters["ratio"] = command / baseline;
  state.counters["per_record_us"] = command * 1e6 / (trusts * kRecordsPerTrust);
}

// The slow derivation a backup's key is wrapped under (600,000 PBKDF2-HMAC-SHA-256
// iterations), paid once when the passphrase is set, changed or reset (or at the first unlock
// without one) and once by an import of another installation's backup, on the command thread.
// Baseline: the data key's own derivation (1,000 iterations); `ratio` is what a guess at a
// stolen backup costs against one at the data key's derivation.
void BM_BackupKeyDerivation(benchmark::State &state) {
  constexpr int kBaselineRuns = 50;
  const auto key = encryption::DataKey::from_hex(std::string(64, 'a'));
  double baseline = 0, command = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    // The short derivation is timed over many runs, so that its start-up does not count.
    baseline += seconds([&] {
                  for (int i = 0; i < kBaselineRuns; ++i)
                    benchmark::DoNotOptimize(encryption::pbkdf2_sha256(
                        "Oak-tree-branch-7", std::string(32, 's'), encryption::kDataKeyIterations));
                }) /
                kBaselineRuns;
    command += seconds([&] {
      auto wrapped = encryption::wrap_data_key(*key, "Oak-tree-branch-7");
      if (!wrapped || !encryption::unwrap_data_key(*wrapped, "Oak-tree-branch-7"))
        state.SkipWithError("the key could not be wrapped and opened");
    });
    ++runs;
  }
  // Wrapping and opening each derive once.
  state.counters["derivation_ms"] = command / runs / 2 * 1e3;
  state.counters["baseline_us"] = baseline / runs * 1e6;
  state.counters["ratio"] = command / 2 / baseline;
}
BENCHMARK(BM_BackupKeyDerivation)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ExportFullBackup(benchmark::State &state) {
  const int trusts = static_cast<int>(state.range(0));
  Fixture f(trusts);
  const fs::path out = f.root / "backup.json";
  const fs::path plain = f.root / "baseline.json";
  double baseline = 0, command = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    baseline += seconds([&] { baseline_export(db::lock(*f.db)->conn().raw(), plain); });
    command += seconds([&] {
      auto reply = commands::export_full_backup(db::lock(*f.db)->conn(), f.session, out.string());
      if (!reply)
        state.SkipWithError(reply.error().text.c_str());
    });
    ++runs;
  }
  report(state, command / runs, baseline / runs, trusts);
}

void BM_ImportFullBackup(benchmark::State &state) {
  const int trusts = static_cast<int>(state.range(0));
  Fixture f(trusts);
  const fs::path file = f.root / "backup.json";
  if (auto written =
          commands::export_full_backup(db::lock(*f.db)->conn(), f.session, file.string());
      !written)
    state.SkipWithError(written.error().text.c_str());
  double baseline = 0, command = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto plain_target = bench::open_database(f.root / fmt::format("plain-{}.db", runs));
    auto target = bench::open_database(f.root / fmt::format("target-{}.db", runs));
    state.ResumeTiming();
    baseline += seconds([&] { baseline_import(db::lock(*plain_target)->conn().raw(), file); });
    command += seconds([&] {
      auto reply = commands::import_full_backup(db::lock(*target)->conn(), f.session, file.string(),
                                                std::nullopt, true);
      if (!reply)
        state.SkipWithError(reply.error().text.c_str());
    });
    ++runs;
  }
  report(state, command / runs, baseline / runs, trusts);
}

// Growth with the number of trusts: the export of 100 trusts against that of 10 trusts of the
// same size, timed in turn in one run. Per-trust reads go through the trust_id indexes, so the
// counter `ratio_100_to_10` stays near 10 (target: at most 12) instead of growing with the
// square of the trust count.
void BM_ExportFullBackupGrowth(benchmark::State &state) {
  Fixture small(10);
  Fixture large(100);
  const fs::path small_out = small.root / "backup.json";
  const fs::path large_out = large.root / "backup.json";
  double small_time = 0, large_time = 0;
  for (auto _ : state) {
    for (auto [fixture, out, total] : {std::tuple{&small, &small_out, &small_time},
                                       std::tuple{&large, &large_out, &large_time}}) {
      *total += seconds([&] {
        auto reply = commands::export_full_backup(db::lock(*fixture->db)->conn(), fixture->session,
                                                  out->string());
        if (!reply)
          state.SkipWithError(reply.error().text.c_str());
      });
    }
  }
  state.counters["ratio_100_to_10"] = large_time / small_time;
  state.counters["trusts_10_ms"] = small_time * 1e3 / static_cast<double>(state.iterations());
  state.counters["trusts_100_ms"] = large_time * 1e3 / static_cast<double>(state.iterations());
}

// Runs `work` in a child process and answers its peak resident memory in bytes: the child
// starts as a copy of this process, so the difference between two such runs is what the work
// itself held at its peak.
template <class Work> double child_peak_bytes(Work &&work) {
  const pid_t child = ::fork();
  if (child < 0)
    throw std::runtime_error("fork failed");
  if (child == 0) {
    work();
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the measured child failed");
  return static_cast<double>(usage.ru_maxrss) * 1024.0; // kilobytes on Linux
}

// A hostile file: 10 MB of five million trust entries that are not objects.
void write_hostile_file(const fs::path &file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << R"({"backup_version":"1.0","trusts":[)";
  for (int i = 0; i < 5'000'000; ++i)
    out << (i == 0 ? "0" : ",0");
  out << "]}";
}

// A realistic backup of about 100 MB: the export of 100 trusts of 100 records each, its trust
// entries repeated until the file reaches that size. Made in a child so that this process never
// holds it.
void write_realistic_file(const fs::path &file) {
  child_peak_bytes([&] {
    Fixture f(100);
    const fs::path one = f.root / "one.json";
    if (!commands::export_full_backup(db::lock(*f.db)->conn(), f.session, one.string()))
      ::_exit(1);
    std::ifstream in(one, std::ios::binary);
    Json document = Json::parse(in);
    const Json entries = document["trusts"];
    const auto one_size = static_cast<double>(fs::file_size(one));
    const int copies = static_cast<int>(100e6 / one_size) + 1;
    for (int i = 1; i < copies; ++i)
      for (const auto &entry : entries)
        document["trusts"].push_back(entry);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << indented(document);
  });
}

// Peak memory of import_full_backup against the size of the file it reads: Arg 0 is the hostile
// file of five million non-object entries (each an error; the reply lists 100 of them), Arg 1
// the realistic 100 MB backup. `peak_mb` is the import's own peak (the child's peak less that of
// a child that only opens the database), `peak_to_file` its ratio to the file's size.
void BM_ImportPeakMemory(benchmark::State &state) {
  const bench::ScratchDir scratch;
  const fs::path root = scratch.path;
  const fs::path file = root / "backup.json";
  if (state.range(0) == 0)
    write_hostile_file(file);
  else
    write_realistic_file(file);
  encryption::Session session;
  std::size_t reply_bytes = 0;
  double peak = 0;
  int run = 0;
  for (auto _ : state) {
    const fs::path db_path = root / fmt::format("target-{}.db", run++);
    const double idle = child_peak_bytes([&] { bench::open_database(db_path.string() + ".idle"); });
    const double busy = child_peak_bytes([&] {
      auto target = bench::open_database(db_path);
      auto reply = commands::import_full_backup(db::lock(*target)->conn(), session, file.string(),
                                                std::nullopt, true);
      if (!reply)
        ::_exit(1);
      std::ofstream(root / "reply.json", std::ios::binary | std::ios::trunc) << *reply;
    });
    peak = std::max(peak, busy - idle);
    reply_bytes = fs::file_size(root / "reply.json");
  }
  const double file_bytes = static_cast<double>(fs::file_size(file));
  state.counters["file_mb"] = file_bytes / 1e6;
  state.counters["peak_mb"] = peak / 1e6;
  state.counters["peak_to_file"] = peak / file_bytes;
  state.counters["reply_kb"] = static_cast<double>(reply_bytes) / 1e3;
}

BENCHMARK(BM_ExportFullBackup)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportFullBackupGrowth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFullBackup)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
