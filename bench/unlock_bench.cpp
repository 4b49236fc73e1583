// unlock_app against the one 600,000-iteration PBKDF2-HMAC-SHA-256 derivation it cannot do
// without: the unlock unwraps the random data key (that derivation and an AES-256-GCM open) and
// does its bookkeeping (the stored flags, the keyring's copy, the security log). The ratio
// should stay about 1: an unlock is one slow derivation, not two. Each iteration times one
// unlock in a fresh session and one bare derivation with the same passphrase and salt size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "bench_setup.hpp"
#include "commands/lock.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/session.hpp"

namespace {

using namespace vellacorde;
using Clock = std::chrono::steady_clock;

constexpr const char *kPass = "bench unlock 1!";

void check(bool ok, const std::string &what) {
  if (!ok) {
    std::fprintf(stderr, "bench failed: %s\n", what.c_str());
    std::exit(1);
  }
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_Unlock(benchmark::State &state) {
  bench::ScratchDir dir{"vellacorde-unlock-bench"};
  auto db = bench::open_database(dir.path / "vellacorde.db");
  {
    encryption::Session first;
    auto lock = db::lock(*db);
    auto &conn = lock->conn();
    check(commands::set_passphrase(conn, first, kPass).has_value(), "set_passphrase");
    check(commands::unlock_app(conn, first, kPass).has_value(), "first unlock");
    // Some protected data, so that the unlock's checks have values to look at.
    check(conn.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
                    "('t', 'Bench', 'living', 'x', 'x')")
              .has_value(),
          "trust");
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
      auto insert = conn.prepare(
          "INSERT INTO beneficiaries (id, trust_id, name, email) VALUES (?, 't', 'B', ?)");
      insert->bind(1, fmt::format("b-{}", i));
      insert->bind(2, *encryption::encrypt_with_stored_key(first, fmt::format("b{}@x.org", i)));
      check(insert->run().has_value(), "insert");
    }
  }
  unsigned char salt[16];
  unsigned char out[32];
  check(RAND_bytes(salt, sizeof salt) == 1, "salt");
  double unlock_total = 0, baseline_total = 0;
  for (auto _ : state) {
    encryption::Session session; // a new process: locked, nothing held
    auto t0 = Clock::now();
    auto unlocked = commands::unlock_app(db::lock(*db)->conn(), session, kPass);
    auto t1 = Clock::now();
    check(unlocked && unlocked->success, "unlock");
    check(PKCS5_PBKDF2_HMAC(kPass, static_cast<int>(std::char_traits<char>::length(kPass)), salt,
                            sizeof salt, 600000, EVP_sha256(), sizeof out, out) == 1,
          "pbkdf2");
    auto t2 = Clock::now();
    unlock_total += seconds(t1 - t0);
    baseline_total += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
  }
  state.counters["derivation_ms"] =
      benchmark::Counter(baseline_total * 1000 / static_cast<double>(state.iterations()));
  state.counters["ratio"] = benchmark::Counter(unlock_total / baseline_total);
}

} // namespace

BENCHMARK(BM_Unlock)->Arg(10)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  // Nothing here may touch the user's keyring.
  encryption::set_credential_store(encryption::make_memory_credential_store());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
