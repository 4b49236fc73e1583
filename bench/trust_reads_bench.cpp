// The reads and saves of one trust beside many other trusts. Each benchmark runs the same
// command on the same trust in two files built alike, one with 5 trusts and one with 500 (or one
// with another trust's grantor holding 4,000 versions), alternating the two on every iteration so
// both meet the machine in the same state; `ratio` is the time in the larger file over the time
// in the smaller one (goal: at most 1.5). The audit view of all trusts reports its time in both
// files beside the size of their trails (`trail_rows_small`, `trail_rows_large`).
//
// Every trust is filled alike through the commands: parties, assets linked to beneficiaries,
// grantors with versions, two amendments with clauses and signatures, working copies, a terms
// version, and 100 further audit records. The trust measured is the first one made, so its rows
// are the oldest of each table.
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_setup.hpp"
#include "db/database.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/session.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

namespace {

using namespace vellacorde;
using Clock = std::chrono::steady_clock;

// Unlocked, with a data key held: protected fields are stored encrypted, as a user's are.
encryption::Session &session() {
  static encryption::Session held;
  static const bool unlocked = [] {
    encryption::set_lock_state(held, false);
    encryption::hold_data_key(
        held, *encryption::DataKey::from_hex(
                  "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff"));
    return true;
  }();
  (void)unlocked;
  return held;
}

struct File {
  bench::ScratchDir dir{"vellacorde-trust-reads-bench"};
  std::unique_ptr<db::Database> db;
  std::string trust;       // the trust measured
  std::string grantor;     // its first grantor
  std::string beneficiary; // its first beneficiary

  Json call(const std::string &command, const Json &args) {
    auto reply = dispatch::dispatch_or_reject(db.get(), session(), command, args);
    if (!reply)
      bench::must(fail(command + ": " + reply.error().text));
    return Json::parse(*reply);
  }
  void exec(const std::string &sql) { bench::must(db::lock(*db)->conn().exec(sql)); }
  long long count(const std::string &sql) {
    auto query = db::lock(*db)->conn().prepare(sql);
    if (!query || !query->step().value_or(false))
      bench::must(fail("cannot count: " + sql));
    return query->int64(0).value_or(0);
  }

  std::string entity(const std::string &trust_id, const char *type, const std::string &name,
                     const Json &data) {
    return call("create_entity",
                {{"entityType", type}, {"trustId", trust_id}, {"name", name}, {"data", data}})
        .get<std::string>();
  }

  // One trust as a user with some years of records keeps it; returns its id.
  std::string add_trust(int n) {
    const std::string id = call("create_trust", {{"name", fmt::format("Family Trust {}", n)},
                                                 {"trustType", "living"},
                                                 {"state", "CA"},
                                                 {"effectiveDate", "2020-01-01"}})["id"];
    exec(fmt::format("UPDATE trusts SET auto_regenerate = 0 WHERE id = '{}'", id));
    std::vector<std::string> grantors, beneficiaries;
    for (int g = 0; g < 2; ++g) {
      grantors.push_back(entity(id, "grantor", fmt::format("Grantor {} {}", n, g),
                                {{"address", "1 Main Street"}, {"city", "Reno"}, {"state", "NV"}}));
      for (int v = 0; v < 2; ++v)
        call("update_entity",
             {{"entityType", "grantor"},
              {"id", grantors.back()},
              {"trustId", id},
              {"data", {{"name", fmt::format("Grantor {} {} v{}", n, g, v)}, {"city", "Reno"}}}});
    }
    entity(id, "trustee", "Primary Trustee", {{"role", "primary"}, {"powers", "distribution"}});
    entity(id, "trustee", "Successor Trustee", {{"role", "successor"}});
    for (int b = 0; b < 4; ++b)
      beneficiaries.push_back(entity(id, "beneficiary", fmt::format("Beneficiary {}", b),
                                     {{"percentage", 25}, {"relationship", "Child"}}));
    for (int a = 0; a < 6; ++a) {
      const auto asset = entity(id, "asset", fmt::format("Asset {}", a),
                                {{"type", "bank_account"}, {"value", 1000000}});
      call("set_asset_beneficiaries",
           {{"assetId", asset},
            {"beneficiaryIds", {beneficiaries[static_cast<std::size_t>(a % 4)]}}});
    }
    entity(id, "document", "Deed", {{"type", "uploaded"}});
    entity(id, "meeting_minute", "Annual meeting", {{"meeting_date", "2024-03-01"}});
    for (int m = 0; m < 2; ++m) {
      const std::string amendment = call(
          "create_amendment", {{"trustId", id}, {"name", fmt::format("Amendment {}", m)}})["id"];
      for (int c = 0; c < 3; ++c)
        call("add_amendment_clause", {{"amendmentId", amendment},
                                      {"clauseId", ""},
                                      {"action", "add"},
                                      {"originalText", nullptr},
                                      {"newText", fmt::format("Clause {} of amendment {}.", c, m)},
                                      {"isIncludedInTerms", c == 0}});
      call("add_amendment_signature", {{"amendmentId", amendment},
                                       {"signerName", "Grantor"},
                                       {"signerType", "grantor"},
                                       {"signedDate", "2024-05-01"},
                                       {"notes", nullptr}});
    }
    for (int w = 0; w < 2; ++w)
      call("save_temp_clause_configs", {{"trustId", id}, {"clauses", "[]"}});
    exec(fmt::format("INSERT INTO terms_versions (id, trust_id, version_number, terms_text, "
                     "created_at) VALUES ('{0}-v1', '{0}', 1, 'Earlier terms', "
                     "'2024-01-01T00:00:00.000000+00:00')",
                     id));
    // The trail of years of edits.
    exec(fmt::format(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 100) "
        "INSERT INTO audit_logs (id, trust_id, action, entity_type, entity_id, details, "
        "timestamp) SELECT '{0}-a' || i, '{0}', 'update', 'trust', '{0}', 'Updated trust', "
        "strftime('%Y-%m-%dT%H:%M:%S.000000+00:00', 1600000000 + i * 86400 + {1}, 'unixepoch') "
        "FROM k",
        id, n));
    if (n == 0) {
      grantor = grantors.front();
      beneficiary = beneficiaries.front();
    }
    return id;
  }

  File(int trusts, int other_grantor_versions) {
    db = bench::open_database(dir.path / "vellacorde.db");
    // Seeding needs no disk syncs; they are on again before anything is measured.
    const long long synchronous = count("PRAGMA synchronous");
    exec("PRAGMA synchronous = OFF");
    trust = add_trust(0);
    for (int n = 1; n < trusts; ++n) {
      const auto other = add_trust(n);
      if (n == 1 && other_grantor_versions > 0) {
        const auto busy = entity(other, "grantor", "Much Edited Grantor", {{"city", "Reno"}});
        for (int v = 1; v < other_grantor_versions; ++v)
          call("create_grantor_version", {{"grantorId", busy}});
      }
    }
    exec("UPDATE trusts SET auto_regenerate = 1");
    exec(fmt::format("PRAGMA synchronous = {}", synchronous));
  }
};

File &small() {
  static File file(5, 0);
  return file;
}
File &large() {
  static File file(500, 0);
  return file;
}
File &versioned() {
  static File file(5, 4000);
  return file;
}

// Runs `command` on the measured trust of both files in turn; `args` builds its arguments.
template <class Args>
void compare(benchmark::State &state, File &base, File &grown, const std::string &command,
             Args args) {
  log::set_filter("off");
  double base_total = 0;
  double grown_total = 0;
  std::int64_t iterations = 0;
  for (auto _ : state) {
    for (File *file : {&base, &grown}) {
      const Json arguments = args(*file);
      const auto start = Clock::now();
      auto reply = dispatch::dispatch_or_reject(file->db.get(), session(), command, arguments);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (!reply)
        bench::must(fail(command + ": " + reply.error().text));
      benchmark::DoNotOptimize(reply);
      (file == &base ? base_total : grown_total) += seconds;
      if (file == &grown)
        state.SetIterationTime(seconds);
    }
    ++iterations;
  }
  const double n = static_cast<double>(iterations);
  state.counters["small_us"] = base_total / n * 1e6;
  state.counters["large_us"] = grown_total / n * 1e6;
  state.counters["ratio"] = grown_total / base_total;
}

Json trust_args(File &f) { return {{"trustId", f.trust}}; }

void BM_TrustAuditNewest100(benchmark::State &state) {
  compare(state, small(), large(), "get_audit_logs", [](File &f) {
    return Json{{"trustId", f.trust}, {"limit", 100}};
  });
}

void BM_AuditViewNewest100(benchmark::State &state) {
  compare(state, small(), large(), "get_audit_logs", [](File &) { return Json{{"limit", 100}}; });
  state.counters["trail_rows_small"] =
      static_cast<double>(small().count("SELECT COUNT(*) FROM audit_logs"));
  state.counters["trail_rows_large"] =
      static_cast<double>(large().count("SELECT COUNT(*) FROM audit_logs"));
}

void BM_TermsPreview(benchmark::State &state) {
  compare(state, small(), large(), "generate_terms_preview_command", trust_args);
}

void BM_AmendmentClausesForTerms(benchmark::State &state) {
  compare(state, small(), large(), "get_amendment_clauses_for_terms", trust_args);
}

void BM_SaveBeneficiary(benchmark::State &state) {
  compare(state, small(), large(), "update_entity", [](File &f) {
    return Json{
        {"entityType", "beneficiary"},
        {"id", f.beneficiary},
        {"trustId", f.trust},
        {"data", {{"name", "Beneficiary 0"}, {"percentage", 25}, {"relationship", "Child"}}}};
  });
}

void BM_EditGrantorBesideManyVersions(benchmark::State &state) {
  compare(state, small(), versioned(), "update_entity", [](File &f) {
    return Json{{"entityType", "grantor"},
                {"id", f.grantor},
                {"trustId", f.trust},
                {"data", {{"name", "Grantor 0 0"}, {"city", "Reno"}}}};
  });
}

void BM_TermsPreviewBesideManyVersions(benchmark::State &state) {
  compare(state, small(), versioned(), "generate_terms_preview_command", trust_args);
}

BENCHMARK(BM_TrustAuditNewest100)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditViewNewest100)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TermsPreview)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmendmentClausesForTerms)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveBeneficiary)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditGrantorBesideManyVersions)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TermsPreviewBesideManyVersions)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
