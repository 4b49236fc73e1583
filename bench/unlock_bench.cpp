// unlock_app against the one 600,000-iteration PBKDF2-HMAC-SHA-256 derivation it cannot do
// without: the unlock unwraps the random data key (that derivation and an AES-256-GCM open) and
// does its bookkeeping (the stored flags, the keyring's copy, the security log). The ratio
// should stay about 1: an unlock is one slow derivation, not two. Each iteration times one
// unlock in a fresh session and one bare derivation with the same passphrase and salt size.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "bench_setup.hpp"
#include "commands/lock.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/session.hpp"

namespace {

using namespace vellacorde;
using Clock = std::chrono::steady_clock;

constexpr const char *kPass = "bench unlock 1!";

void BM_Unlock(benchmark::State &state) {
  bench::ScratchDir dir{"vellacorde-unlock-bench"};
  auto db = bench::open_database(dir.path / "vellacorde.db");
  {
    encryption::Session first;
    auto lock = db::lock(*db);
    auto &conn = lock->conn();
    bench::must(commands::set_passphrase(conn, first, kPass).has_value(), "set_passphrase");
    bench::must(commands::unlock_app(conn, first, kPass).has_value(), "first unlock");
    // Some protected data, so that the unlock's checks have values to look at.
    bench::must(conn.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
                          "('t', 'Bench', 'living', 'x', 'x')")
                    .has_value(),
                "trust");
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
      auto insert = conn.prepare(
          "INSERT INTO beneficiaries (id, trust_id, name, email) VALUES (?, 't', 'B', ?)");
      insert->bind(1, fmt::format("b-{}", i));
      insert->bind(2, *encryption::encrypt_with_stored_key(first, fmt::format("b{}@x.org", i)));
      bench::must(insert->run().has_value(), "insert");
    }
  }
  unsigned char salt[16];
  unsigned char out[32];
  bench::must(RAND_bytes(salt, sizeof salt) == 1, "salt");
  bench::PairedTimes times;
  for (auto _ : state) {
    encryption::Session session; // a new process: locked, nothing held
    auto t0 = Clock::now();
    auto unlocked = commands::unlock_app(db::lock(*db)->conn(), session, kPass);
    auto t1 = Clock::now();
    bench::must(unlocked && unlocked->success, "unlock");
    bench::must(PKCS5_PBKDF2_HMAC(kPass, static_cast<int>(std::char_traits<char>::length(kPass)),
                                  salt, sizeof salt, 600000, EVP_sha256(), sizeof out, out) == 1,
                "pbkdf2");
    auto t2 = Clock::now();
    times.add(state, t1 - t0, t2 - t1);
  }
  times.report(state, "derivation_ms");
}

} // namespace

BENCHMARK(BM_Unlock)->Arg(10)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return bench::run_with_memory_keyring(argc, argv); }
