// The terms preview on trusts with 10 to 10,000 records, against a baseline that runs the same
// SELECTs (stepping every row and touching every column) and the same decryptions the fastest
// way SQLite allows (one read transaction, every statement prepared once), with no assembly,
// value rules or fill. Also the cost that regeneration adds to one create_entity.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include "bench_setup.hpp"
#include "commands/trusts.hpp"
#include "db/database.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "services/terms_clause_config.hpp"
#include "support/json.hpp"

namespace {

using namespace vellacorde;

// 64 hex digits, which make a 32-byte key once from_hex has read them in session().
constexpr const char *kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// A seeded database and what the baseline needs to read it. The directory is declared first and so
// destroyed last, after the database inside it has been closed.
struct Fixture {
  bench::ScratchDir dir{"vellacorde-terms-bench"};
  std::unique_ptr<db::Database> db;
  std::string trust_id;
  // Filled by fixture() in the order of the stored configuration; baseline() looks up one template
  // for each id.
  std::vector<std::string> included_clause_ids;
  // The baseline's statements, prepared on its first run and reused by every later one.
  std::map<std::string, sqlite::Statement> statements;
  // Statements go before the connection they were prepared on, since SQLite cannot fully close a
  // connection while statements on it are still open.
  ~Fixture() {
    statements.clear();
    db.reset();
  }
};

using bench::must;

// Runs one statement with its values bound as text, in order; the callers also use it for UPDATE
// and DELETE. A failure to prepare or to run goes to must().
void insert(sqlite::Connection &conn, const char *sql, const std::vector<std::string> &values) {
  auto statement = conn.prepare(sql);
  if (!statement)
    must(fail(statement.error()));
  // SQLite numbers parameters from 1, so values[0] goes to the first question mark.
  for (std::size_t i = 0; i < values.size(); ++i)
    statement->bind(static_cast<int>(i + 1), values[i]);
  auto done = statement->run();
  if (!done)
    must(fail(done.error()));
}

// The benchmarks' one session, with the data key held.
encryption::Session &session() {
  static encryption::Session held;
  // The static initializer runs on the first call alone, so later calls just return the session
  // with its key already held.
  static const bool key_held = [] {
    encryption::set_lock_state(held, false);
    encryption::hold_data_key(held, *encryption::DataKey::from_hex(kKey));
    return true;
  }();
  (void)key_held;
  return held;
}

// Encrypts through session(), so the key is in place before the first value is stored. baseline()
// later decrypts these values with the same session.
std::string sealed(const std::string &plain) {
  return encryption::encrypt_with_stored_key(session(), plain).value_or(plain);
}

// One trust with `records` records: 10% grantors (each with a snapshot), 10% trustees, 30%
// beneficiaries, 30% assets (each linked to a beneficiary), 10% trust protectors, 10% meeting
// minutes; protected fields encrypted; every clause of the default configuration included.
Fixture &fixture(int records) {
  // Keyed by record count, so the three benchmarks of one size share one database, and the library
  // can call a benchmark function again with more iterations without seeding again. This is why
  // BM_CreateEntity has to remove what it adds.
  static std::map<int, std::unique_ptr<Fixture>> cache;
  auto &slot = cache[records];
  if (slot)
    return *slot;
  slot = std::make_unique<Fixture>();
  Fixture &f = *slot;
  f.db = bench::open_database(f.dir.path / "vellacorde.db");
  f.trust_id = bench::create_bench_trust(*f.db);

  auto &conn = db::lock(*f.db)->conn();
  // One transaction around the seeding gives one commit. At 10,000 records about 14,000 rows go
  // in, and without it each insert would commit by itself.
  must(conn.exec("BEGIN"));
  {
    // Relies on create_bench_trust having stored a clause configuration for the trust. Its JSON
    // list is read, changed in memory and written back whole.
    auto statement = conn.prepare("SELECT clauses FROM trust_clause_configs WHERE trust_id = ?");
    statement->bind(1, f.trust_id);
    auto text = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.text(0); });
    Json clauses = Json::parse(*text);
    for (auto &entry : clauses) {
      // Including a clause and noting its id go together: the baseline then reads a template for
      // the same clauses that the stored configuration switches on.
      entry["is_included"] = true;
      f.included_clause_ids.push_back(entry["clause_id"]);
    }
    insert(conn, "UPDATE trust_clause_configs SET clauses = ? WHERE trust_id = ?",
           {compact(clauses), f.trust_id});
  }
  const std::string &t = f.trust_id;
  // Integer division with a floor of one, so no kind is left empty. 10 records give 1 grantor, 1
  // trustee, 3 beneficiaries, 3 assets, 1 protector and 1 meeting, which is 10 in all. A count
  // that is no multiple of 10 does not add up exactly: 25 gives 2, 2, 7, 7, 2 and 2, which is 22.
  int tenth = std::max(1, records / 10);
  int three_tenths = std::max(1, records * 3 / 10);
  for (int i = 0; i < tenth; ++i) {
    std::string id = fmt::format("g{}", i);
    insert(conn,
           "INSERT INTO grantors (id, trust_id, name, address, city, state, zip, email, phone) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {id, t, fmt::format("Grantor {}", i), sealed("12 Oak Lane"), sealed("Springfield"),
            sealed("IL"), sealed("62701"), sealed("g@example.com"), sealed("555-0100")});
    // Snapshot ids derive from the grantor's, as in vg0 for g0. These rows are what the baseline's
    // query on grantor_versions finds.
    insert(conn, "INSERT INTO grantor_versions (id, grantor_id, version, name) VALUES (?, ?, 1, ?)",
           {"v" + id, id, fmt::format("Grantor {}", i)});
  }
  for (int i = 0; i < tenth; ++i) {
    // The first trustee is primary, the second successor and the rest co-trustees. With 10 records
    // there is one trustee, so the successor and co-trustee queries find no row; with 100 there
    // are 1, 1 and 8.
    const char *role = i == 0 ? "primary" : i == 1 ? "successor" : "co_trustee";
    insert(conn,
           "INSERT INTO trustees (id, trust_id, name, role, address, city, state, zip, email, "
           "phone, powers) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'make_distributions,no_bond')",
           {fmt::format("t{}", i), t, fmt::format("Trustee {}", i), role, sealed("9 Elm"),
            sealed("Springfield"), sealed("IL"), sealed("62701"), sealed("t@example.com"),
            sealed("555-0101")});
  }
  for (int i = 0; i < three_tenths; ++i) {
    insert(conn,
           "INSERT INTO beneficiaries (id, trust_id, name, relationship, address, city, state, "
           "zip, percentage, is_primary, conditions) VALUES (?, ?, ?, 'child', ?, ?, ?, ?, 10.5, "
           "?, 'spendthrift')",
           {fmt::format("b{}", i), t, fmt::format("Beneficiary {}", i), sealed("77 Pine Road"),
            sealed("Springfield"), sealed("IL"), sealed("62701"), i % 2 == 0 ? "1" : "0"});
  }
  for (int i = 0; i < three_tenths; ++i) {
    insert(conn,
           "INSERT INTO assets (id, trust_id, name, type, value, account_number) VALUES (?, ?, ?, "
           "'bank_account', 125000, ?)",
           {fmt::format("a{}", i), t, fmt::format("Asset {}", i), sealed("12345678")});
    // Asset a0 is linked to b0, a1 to b1 and so on. Both kinds have the same count and the
    // beneficiaries went in first, so each link points at existing rows.
    insert(conn,
           "INSERT INTO asset_beneficiaries (asset_id, beneficiary_id, trust_id) VALUES (?, ?, ?)",
           {fmt::format("a{}", i), fmt::format("b{}", i), t});
  }
  for (int i = 0; i < tenth; ++i) {
    insert(conn,
           "INSERT INTO trust_protectors (id, trust_id, name, powers) VALUES (?, ?, ?, 'veto')",
           {fmt::format("p{}", i), t, fmt::format("Protector {}", i)});
    insert(conn,
           "INSERT INTO meeting_minutes (id, trust_id, name, meeting_date) VALUES (?, ?, ?, "
           "'2026-01-01')",
           {fmt::format("m{}", i), t, fmt::format("Meeting {}", i)});
  }
  insert(conn,
         "INSERT INTO amendments (id, trust_id, name, created_at) VALUES ('am1', ?, 'First', "
         "'2026-01-01T00:00:00.000000+00:00')",
         {t});
  // is_included_in_terms is 1 because the baseline's amendment query filters on it; with 0 the
  // join would return nothing. The text carries a placeholder.
  insert(conn,
         "INSERT INTO amendment_clauses (id, amendment_id, clause_id, action, new_text, "
         "created_at, is_included_in_terms) VALUES ('ac1', 'am1', 'x', 'modify', 'New "
         "{{TRUST_NAME}}', "
         "'2026-01-01T00:00:00.000000+00:00', 1)",
         {});
  must(conn.exec("COMMIT"));
  return f;
}

// The statement for `sql`, prepared once per fixture.
sqlite::Statement &prepared(Fixture &f, const std::string &sql) {
  // The SQL text itself is the key, so two places that use the same text share one statement and
  // must not step it at the same time.
  auto it = f.statements.find(sql);
  if (it == f.statements.end()) {
    auto statement = db::lock(*f.db)->conn().prepare(sql);
    if (!statement)
      must(fail(statement.error()));
    it = f.statements.emplace(sql, std::move(*statement)).first;
  }
  // An earlier user may have stopped before the last row, and SQLite refuses new bindings on a
  // statement that is still being stepped. A reset keeps the old bindings, so callers bind their
  // own values again. The returned reference stays good as the map grows, because std::map does
  // not move its entries.
  it->second.reset();
  return it->second;
}

// Steps every row, touching every column's text; columns `from` to `to` (exclusive) of the first
// row also go through the field decryption, as the value rules do for the first party of a kind.
std::size_t drain(Fixture &f, const std::string &sql, const std::vector<std::string> &bound,
                  int from = 0, int to = 0) {
  auto &statement = prepared(f, sql);
  for (std::size_t i = 0; i < bound.size(); ++i)
    statement.bind(static_cast<int>(i + 1), bound[i]);
  std::size_t bytes = 0;
  bool first = true;
  while (*statement.step()) {
    sqlite3_stmt *raw = statement.raw();
    int columns = sqlite3_column_count(raw);
    for (int c = 0; c < columns; ++c) {
      // The text is fetched before its size: the fetch converts a number to text, and the size
      // then is that text's length. A NULL column gives a null pointer and size 0. The pointer
      // holds until the next step, so the value is used at once.
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
      int size = sqlite3_column_bytes(raw, c);
      bytes += static_cast<std::size_t>(size);
      // The stored length has already been added, so a decrypted field counts twice, once as
      // stored and once as plain text. With the default range of 0 to 0 nothing is decrypted.
      if (first && c >= from && c < to && text != nullptr)
        bytes += encryption::decrypt_field_with_stored_key(session(), std::string_view(text, size))
                     .size();
    }
    first = false;
  }
  // The sum has no meaning of its own; it gives the caller a result that depends on the columns
  // read, so the work cannot be optimized away.
  return bytes;
}

// The fastest way SQLite allows to read what the preview reads: one read transaction around all
// of it, every statement prepared once and reused, and the same field decryptions.
std::size_t baseline(Fixture &f) {
  // Lock and transaction last until the function returns. Without the shared transaction SQLite
  // would start and end a read transaction for the separate SELECTs, and that cost would count in
  // the baseline.
  auto lock = db::lock(*f.db);
  auto reading = sqlite::Transaction::begin(lock->conn());
  if (!reading)
    must(fail(reading.error()));
  const std::vector<std::string> t = {f.trust_id};
  std::size_t bytes = 0;
  bytes += drain(f, "SELECT state FROM trusts WHERE id = ?", t);
  bytes += drain(f, "SELECT clauses FROM trust_clause_configs WHERE trust_id = ?", t);
  for (const auto &id : f.included_clause_ids) {
    auto &templates =
        prepared(f, "SELECT default_terms, state_variations FROM templates WHERE id = ?");
    // One row at most is expected for an id, so a single step is enough; an id without a template
    // adds nothing.
    templates.bind(1, id);
    if (*templates.step())
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(templates.raw(), 0));
  }
  bytes += drain(f,
                 "SELECT a.name, c.new_text FROM amendment_clauses c JOIN amendments a ON "
                 "c.amendment_id = a.id WHERE a.trust_id = ? AND c.is_included_in_terms = 1 "
                 "ORDER BY a.created_at DESC, c.created_at ASC",
                 t);
  // The first grantor's five protected fields are decrypted: columns 2 to 6.
  std::vector<std::string> grantor_ids;
  {
    // Written out instead of calling drain() because the ids are needed for the snapshot query
    // below.
    auto &statement = prepared(
        f, "SELECT id, name, address, city, state, zip, email FROM grantors WHERE trust_id = ?");
    statement.bind(1, f.trust_id);
    bool first = true;
    while (*statement.step()) {
      grantor_ids.push_back(*statement.text(0));
      bytes += statement.text(1)->size();
      for (int c = 2; c < 7; ++c) {
        auto value = *statement.text(c);
        bytes += first ? encryption::decrypt_field_with_stored_key(session(), value).size()
                       : value.size();
      }
      first = false;
    }
  }
  // Builds one mark per grantor: three ids give "?,?,?". 10,000 records give 1,000 marks, which
  // must stay within SQLite's limit on bound parameters. The grantor count of a fixture is fixed,
  // so the text is the same on each run and its statement is reused.
  std::string marks = "?";
  for (std::size_t i = 1; i < grantor_ids.size(); ++i)
    marks += ",?";
  bytes +=
      drain(f, "SELECT DISTINCT name FROM grantor_versions WHERE grantor_id IN (" + marks + ")",
            grantor_ids);
  // Columns 1 to 6, address to phone, are decrypted; name (0) and powers (7) are stored plain.
  bytes += drain(f,
                 "SELECT name, address, city, state, zip, email, phone, powers FROM trustees "
                 "WHERE trust_id = ? AND role = 'primary' LIMIT 1",
                 t, 1, 7);
  bytes +=
      drain(f, "SELECT name FROM trustees WHERE trust_id = ? AND role = 'successor' LIMIT 1", t);
  bytes += drain(f, "SELECT name FROM trustees WHERE trust_id = ? AND role = 'co_trustee'", t);
  // Columns 4 to 8 of the first row go through decryption: the relationship, which the fixture
  // stores as plain text, and the four address fields.
  bytes += drain(f,
                 "SELECT name, percentage, conditions, is_primary, relationship, address, city, "
                 "state, zip FROM beneficiaries WHERE trust_id = ?",
                 t, 4, 9);
  // Same text as the second query of this run, so prepared() hands back that statement, rewound.
  bytes += drain(f, "SELECT clauses FROM trust_clause_configs WHERE trust_id = ?", t);
  bytes += drain(f, "SELECT name FROM trust_protectors WHERE trust_id = ? LIMIT 1", t);
  bytes += drain(f,
                 "SELECT powers FROM trust_protectors WHERE trust_id = ? AND powers IS NOT NULL "
                 "AND powers != '' LIMIT 1",
                 t);
  bytes += drain(
      f, "SELECT name, type, state, effective_date, established_date FROM trusts WHERE id = ?", t);
  bytes += drain(f, "SELECT COALESCE(SUM(value), 0) FROM assets WHERE trust_id = ?", t);
  std::vector<std::string> asset_ids;
  {
    auto &statement = prepared(f, "SELECT id, name FROM assets WHERE trust_id = ?");
    statement.bind(1, f.trust_id);
    while (*statement.step()) {
      asset_ids.push_back(*statement.text(0));
      bytes += statement.text(1)->size();
    }
  }
  // One lookup per asset, so 3,000 at 10,000 records, each finding the one linked beneficiary. The
  // number of statements run therefore grows with the record count.
  for (const auto &id : asset_ids) {
    auto &links = prepared(f, "SELECT b.name FROM beneficiaries b JOIN asset_beneficiaries ab ON "
                              "b.id = ab.beneficiary_id WHERE ab.asset_id = ?");
    links.bind(1, id);
    while (*links.step())
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(links.raw(), 0));
  }
  return bytes;
}

// Called for its side effect: the session is set up before the timed loop starts.
void hold_key() { session(); }

// The fixture is built or found before the loop, so seeding is not timed. An iteration covers the
// whole command, from dispatch to reply.
void BM_Preview(benchmark::State &state) {
  hold_key();
  Fixture &f = fixture(static_cast<int>(state.range(0)));
  const Json args = {{"trustId", f.trust_id}};
  for (auto _ : state) {
    auto reply =
        dispatch::dispatch_or_reject(f.db.get(), session(), "generate_terms_preview_command", args);
    if (!reply) {
      state.SkipWithError(reply.error().text.c_str());
      break;
    }
    benchmark::DoNotOptimize(reply);
  }
}

// The first iteration on a fixture also prepares the statements; later ones, including those of
// later repetitions, reuse them.
void BM_Baseline(benchmark::State &state) {
  hold_key();
  Fixture &f = fixture(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(baseline(f));
}

// One create_entity (a beneficiary with protected fields), with regeneration on (1) or off (0);
// the new row is removed outside the timing so every iteration sees the same trust.
void BM_CreateEntity(benchmark::State &state) {
  hold_key();
  Fixture &f = fixture(static_cast<int>(state.range(0)));
  // range(0) is the record count and range(1) the switch, matching the order of Args({n,
  // regenerate}).
  bool regenerate = state.range(1) != 0;
  must(db::lock(*f.db)->conn().exec(regenerate ? "UPDATE trusts SET auto_regenerate = 1"
                                               : "UPDATE trusts SET auto_regenerate = 0"));
  const Json args = {{"entityType", "beneficiary"},
                     {"trustId", f.trust_id},
                     {"name", "New Beneficiary"},
                     {"data", {{"address", "5 Birch"}, {"percentage", 5.0}, {"is_primary", true}}}};
  for (auto _ : state) {
    auto reply = dispatch::dispatch_or_reject(f.db.get(), session(), "create_entity", args);
    if (!reply) {
      state.SkipWithError(reply.error().text.c_str());
      // Leaves the loop but not the function, so the switch is still set back below.
      break;
    }
    // The reply is a JSON string holding the new id. The row's audit entries go too, or the log
    // would grow with the iteration count.
    state.PauseTiming();
    std::string id = Json::parse(*reply).get<std::string>();
    insert(db::lock(*f.db)->conn(), "DELETE FROM beneficiaries WHERE id = ?", {id});
    insert(db::lock(*f.db)->conn(), "DELETE FROM audit_logs WHERE entity_id = ?", {id});
    state.ResumeTiming();
  }
  // The fixture is shared, so it is left with regeneration on whichever way this run set it.
  must(db::lock(*f.db)->conn().exec("UPDATE trusts SET auto_regenerate = 1"));
}

// Used both to register the runs and to look up their times in Finalize(), so the two cannot drift
// apart.
constexpr int kSizes[] = {10, 100, 1000, 10000};

// Each size's runs side by side, repeated, so load changes on the machine hit both sides alike.
void register_benchmarks() {
  for (int n : kSizes) {
    auto shape = [](benchmark::internal::Benchmark *b) {
      // The unit matters beyond display: RatioReporter takes times in it and prints them as
      // milliseconds.
      b->Repetitions(3)->Unit(benchmark::kMillisecond);
    };
    shape(benchmark::RegisterBenchmark("BM_Baseline", BM_Baseline)->Arg(n));
    shape(benchmark::RegisterBenchmark("BM_Preview", BM_Preview)->Arg(n));
    for (int regenerate : {0, 1})
      shape(
          benchmark::RegisterBenchmark("BM_CreateEntity", BM_CreateEntity)->Args({n, regenerate}));
  }
}

// Prints the usual table, then the preview as a ratio to the baseline at each size, its time
// per record (flat when growth is linear), and what regeneration adds to create_entity.
struct RatioReporter : benchmark::ConsoleReporter {
  // Holds milliseconds, since GetAdjustedCPUTime() answers in the unit the run was registered
  // with. Keys look like BM_Preview/100 or BM_CreateEntity/100/1, without the repetition, so the
  // three repetitions of a run meet in one entry.
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &run : runs) {
      // Leaves out the mean, median and deviation rows that repetitions produce, and runs that
      // completed no iteration.
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        // The fastest repetition: the least disturbed by other load.
        double t = run.GetAdjustedCPUTime();
        // emplace() keeps an entry that is already there, so a later repetition replaces it just
        // when it is faster: 5.0, 4.2 and 4.6 leave 4.2.
        auto [it, fresh] = seconds.emplace(run.run_name.function_name + "/" + run.run_name.args, t);
        if (!fresh && t < it->second)
          it->second = t;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives -1 for a run with no recorded time, for example one left out by a command-line filter;
  // Finalize() then skips that size.
  double at(const std::string &name) const {
    auto it = seconds.find(name);
    return it == seconds.end() ? -1 : it->second;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nCPU time of the preview vs the same SELECTs and decryptions (target: within 2x, "
                "linear)\n");
    for (int n : kSizes) {
      double preview = at(fmt::format("BM_Preview/{}", n));
      double base = at(fmt::format("BM_Baseline/{}", n));
      // Also keeps a zero baseline out of the division below.
      if (preview < 0 || base <= 0)
        continue;
      // For 1,000 records, a preview of 3.0 ms against 2.0 ms prints 1.50x and 3.00 us per record.
      std::printf("  %6d records: %.2fx  (%.3f ms vs %.3f ms; %.2f us per record)\n", n,
                  preview / base, preview, base, preview * 1000.0 / n);
    }
    std::printf("\nCPU time that regeneration adds to one create_entity\n");
    for (int n : kSizes) {
      double off = at(fmt::format("BM_CreateEntity/{}/0", n));
      double on = at(fmt::format("BM_CreateEntity/{}/1", n));
      if (off < 0 || on < 0)
        continue;
      // The sign is printed for gains too: 0.9 ms with and 0.4 ms without give +0.500. Noise can
      // make a small difference negative.
      std::printf("  %6d records: %+.3f ms  (%.3f ms with, %.3f ms without)\n", n, on - off, on,
                  off);
    }
  }
};

} // namespace

int main(int argc, char **argv) {
  // Takes the library's own flags out of argv first, so that whatever is left can be reported as
  // unknown.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // The benchmarks are registered at run time, so this has to come before they are run.
  register_benchmarks();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
