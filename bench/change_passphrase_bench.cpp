// change_passphrase over 10, 1,000 and 10,000 protected records (beneficiaries with all seven
// protected fields encrypted), against a baseline written directly on SQLite and OpenSSL that
// does the same work in one transaction: the same key derivations (unwrap the current key,
// wrap a new random one under the new passphrase), then every value decrypted, encrypted again
// and written back with one prepared UPDATE per row. Each iteration times the
// command on one copy of the database and the baseline on an identical copy, so the ratio
// compares like with like. A second pair compares the re-encryption step alone (no key
// derivation) with the bare loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <unistd.h>

#include "bench_setup.hpp"
#include "commands/lock.hpp"
#include "db/database.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/reencrypt.hpp"

namespace {

using namespace vellacorde;
using Clock = std::chrono::steady_clock;

// The two passphrases the databases swap between. Each timed change goes from the one in force to
// the other, so the benchmark can repeat without setting up a new database.
constexpr const char *kPassA = "bench pass A1!";
constexpr const char *kPassB = "bench pass B2!";
// The order has to match the column list of the INSERT in `fixture`, which binds these values by
// position from parameter 3 on. The SELECT and UPDATE in `Baseline::reencrypt` spell out the same
// seven columns.
constexpr const char *kColumns[] = {"date_of_birth", "address", "city", "state",
                                    "zip",           "email",   "phone"};

using bench::must;
using bench::seconds;

// ---- The baseline: SQLite's C API and OpenSSL only. ----

using Bytes = std::vector<unsigned char>;

// Base64 turns every started group of 3 bytes into 4 characters, so 32 bytes give 4 * (34 / 3) =
// 44. EVP_EncodeBlock also writes a terminating NUL after them, which lands on the string's own
// terminator.
std::string b64(const unsigned char *data, std::size_t size) {
  std::string out(4 * ((size + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), data, static_cast<int>(size));
  return out;
}

// EVP_DecodeBlock counts padding as decoded zero bytes, so the `=` signs at the end are counted
// and cut off again: 44 characters with one `=` decode to 33 bytes, of which 32 are kept. Without
// the cut a key would be one byte too long and a sealed value's tag would be read from the wrong
// place.
Bytes unb64(const unsigned char *text, std::size_t size) {
  Bytes out(size / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), text, static_cast<int>(size));
  must(n >= 0, "base64");
  std::size_t pad = size >= 2 ? (text[size - 1] == '=') + (text[size - 2] == '=') : 0;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

// Writes exactly 32 bytes, an AES-256 key, so `out` must have room for them.
void pbkdf2(const std::string &pass, const Bytes &salt, int iterations, unsigned char *out) {
  must(PKCS5_PBKDF2_HMAC(pass.data(), static_cast<int>(pass.size()), salt.data(),
                         static_cast<int>(salt.size()), iterations, EVP_sha256(), 32, out) == 1,
       "pbkdf2");
}

// One cipher context and one fetched AES-256-GCM serve every value, so the loop pays for neither
// an allocation nor an algorithm lookup per value. Each `open` and `seal` starts with a full init,
// which clears what the previous call left in the context.
struct Baseline {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  EVP_CIPHER *gcm = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
  ~Baseline() {
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(gcm);
  }

  // A sealed value is a 12-byte nonce, the ciphertext and a 16-byte tag, so the plaintext is 28
  // bytes shorter: 60 sealed bytes hold a 32-byte key. The input must have at least those 28
  // bytes.
  Bytes open(const unsigned char *key, const Bytes &sealed) {
    Bytes plain(sealed.size() - 28);
    int n = 0;
    must(EVP_DecryptInit_ex2(ctx, gcm, key, sealed.data(), nullptr) == 1, "init");
    must(EVP_DecryptUpdate(ctx, plain.data(), &n, sealed.data() + 12,
                           static_cast<int>(plain.size())) == 1,
         "decrypt");
    // The expected tag has to be set before the final call, because that call does the comparison.
    // A wrong key or an altered value fails there and ends the run, so `plain` is returned only
    // once it is authenticated.
    must(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16,
                             const_cast<unsigned char *>(sealed.data() + sealed.size() - 16)) == 1,
         "tag");
    must(EVP_DecryptFinal_ex(ctx, plain.data() + n, &n) == 1, "authenticate");
    return plain;
  }

  // Builds the layout that `open` takes apart and returns it as Base64. A 6-byte value such as
  // "city 5" becomes 12 + 6 + 16 = 34 bytes, or 48 characters.
  std::string seal(const unsigned char *key, const Bytes &plain) {
    Bytes out(12 + plain.size() + 16);
    // A fresh nonce for each value: GCM loses its secrecy and its authentication if a nonce is
    // used twice under one key.
    must(RAND_bytes(out.data(), 12) == 1, "nonce");
    int n = 0;
    must(EVP_EncryptInit_ex2(ctx, gcm, key, out.data(), nullptr) == 1, "init");
    must(EVP_EncryptUpdate(ctx, out.data() + 12, &n, plain.data(),
                           static_cast<int>(plain.size())) == 1,
         "encrypt");
    must(EVP_EncryptFinal_ex(ctx, out.data() + 12 + n, &n) == 1, "final");
    // The tag exists only after the final call, so it is fetched last, into the 16 bytes kept free
    // behind the ciphertext.
    must(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + 12 + plain.size()) == 1,
         "get tag");
    return b64(out.data(), out.size());
  }

  void exec(sqlite3 *db, const char *sql) {
    must(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
  }

  // The re-encryption loop on its own.
  void reencrypt(sqlite3 *db, const unsigned char *old_key, const unsigned char *new_key) {
    sqlite3_stmt *select = nullptr;
    sqlite3_stmt *update = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, date_of_birth, address, city, state, zip, email, phone FROM "
                       "beneficiaries",
                       -1, &select, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE beneficiaries SET date_of_birth = ?, address = ?, city = ?, "
                       "state = ?, zip = ?, email = ?, phone = ? WHERE id = ?",
                       -1, &update, nullptr);
    must(select && update, sqlite3_errmsg(db));
    struct Row {
      std::string id;
      std::vector<std::string> values;
    };
    // All rows are read into memory and the SELECT is finished before the first UPDATE, so the
    // query never walks a table that is changing under it.
    std::vector<Row> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
      Row row{reinterpret_cast<const char *>(sqlite3_column_text(select, 0)), {}};
      // The strings copy the column text, since SQLite's pointers are good only until the next
      // step. None of the seven columns may be NULL here; `fixture` fills them all.
      for (int i = 1; i <= 7; ++i)
        row.values.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(select, i)));
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    for (const auto &row : rows) {
      for (int i = 0; i < 7; ++i) {
        const auto &v = row.values[static_cast<std::size_t>(i)];
        auto plain =
            open(old_key, unb64(reinterpret_cast<const unsigned char *>(v.data()), v.size()));
        auto sealed = seal(new_key, plain);
        // SQLITE_TRANSIENT makes SQLite copy the text, which it needs because `sealed` is gone
        // before the statement is stepped.
        sqlite3_bind_text(update, i + 1, sealed.data(), static_cast<int>(sealed.size()),
                          SQLITE_TRANSIENT);
      }
      sqlite3_bind_text(update, 8, row.id.data(), static_cast<int>(row.id.size()),
                        SQLITE_TRANSIENT);
      must(sqlite3_step(update) == SQLITE_DONE, sqlite3_errmsg(db));
      // A stepped statement must be reset before it takes new values. The old bindings survive the
      // reset, but the next row overwrites all eight.
      sqlite3_reset(update);
    }
    sqlite3_finalize(update);
  }

  // The data key the stored wrap holds for `passphrase`: one 600,000-iteration derivation and
  // the unwrap.
  void unwrap(sqlite3 *db, const std::string &passphrase, unsigned char *key) {
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'wrapped_data_key'", -1, &read,
                       nullptr);
    must(read && sqlite3_step(read) == SQLITE_ROW, "wrapped key");
    // Parsing copies the text, so the statement that owns it can be finalized right after.
    auto stored =
        nlohmann::json::parse(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)));
    sqlite3_finalize(read);
    const auto salt_text = stored["encryption"]["salt"].get<std::string>();
    const auto wrapped_text = stored["encryption"]["wrapped_key"].get<std::string>();
    Bytes salt = unb64(reinterpret_cast<const unsigned char *>(salt_text.data()), salt_text.size());
    Bytes wrapped =
        unb64(reinterpret_cast<const unsigned char *>(wrapped_text.data()), wrapped_text.size());
    unsigned char wrapping[32];
    // The iteration count must equal the one the key was wrapped with. A different count or
    // passphrase derives another wrapping key, and `open` then stops the run at authentication.
    pbkdf2(passphrase, salt, 600000, wrapping);
    Bytes plain = open(wrapping, wrapped);
    // The copy below writes as many bytes as were unwrapped, and the caller's buffer holds 32.
    must(plain.size() == 32, "unwrap");
    std::copy(plain.begin(), plain.end(), key);
    OPENSSL_cleanse(plain.data(), plain.size());
    OPENSSL_cleanse(wrapping, 32);
  }

  // The whole change: unwrap the current key, wrap a new random one under the next passphrase
  // with its check value, then, in one transaction that overwrites what it deletes, store it and
  // re-encrypt every value.
  void change(sqlite3 *db, const std::string &current, const std::string &next) {
    unsigned char old_key[32], new_key[32], wrapping[32];
    unwrap(db, current, old_key);
    must(RAND_bytes(new_key, 32) == 1, "key");
    Bytes new_salt(16);
    must(RAND_bytes(new_salt.data(), 16) == 1, "salt");
    pbkdf2(next, new_salt, 600000, wrapping);
    std::string sealed = seal(wrapping, Bytes(new_key, new_key + 32));
    unsigned char mac[32];
    unsigned int mac_size = 0;
    // The check value is an HMAC of this fixed text under the new data key. The length passed
    // leaves out the literal's closing NUL, so 25 bytes are hashed.
    const char check_text[] = "vellacorde data key check";
    HMAC(EVP_sha256(), new_key, 32, reinterpret_cast<const unsigned char *>(check_text),
         sizeof check_text - 1, mac, &mac_size);
    // `unwrap` reads `salt` and `wrapped_key` back by these names in the next iteration, so both
    // methods must agree on them.
    nlohmann::json row = {{"encryption",
                           {{"cipher", "AES-256-GCM"},
                            {"iterations", 600000},
                            {"kdf", "PBKDF2-HMAC-SHA-256"},
                            {"salt", b64(new_salt.data(), new_salt.size())},
                            {"wrapped_key", sealed}}},
                          {"key_check", b64(mac, mac_size)}};
    const std::string text = row.dump();

    exec(db, "PRAGMA secure_delete = ON");
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *write = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT OR REPLACE INTO settings (key, value) VALUES ('wrapped_data_key', ?)", -1,
        &write, nullptr);
    sqlite3_bind_text(write, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    must(sqlite3_step(write) == SQLITE_DONE, sqlite3_errmsg(db));
    sqlite3_finalize(write);
    // Runs inside the transaction that stored the new wrap. If the process ends before COMMIT,
    // SQLite rolls both back, and the stored key still opens the stored values.
    reencrypt(db, old_key, new_key);
    exec(db, "COMMIT");
    OPENSSL_cleanse(old_key, 32);
    OPENSSL_cleanse(new_key, 32);
    OPENSSL_cleanse(wrapping, 32);
  }
};

// ---- Fixtures: two identical databases per size. ----

struct Fixture {
  // Declared first and so destroyed last: the folder is removed only after both databases in it
  // are closed.
  bench::ScratchDir dir{"vellacorde-change-bench"};
  encryption::Session session;
  std::unique_ptr<db::Database> command_db;
  sqlite3 *baseline_db = nullptr;
  bool at_a = true; // which passphrase both databases are under
  ~Fixture() {
    command_db.reset();
    sqlite3_close(baseline_db);
  }
};

// Builds the pair of databases for a size once and keeps it until the process exits. Both
// benchmarks, and repeated calls of one, share it, so `at_a` carries over from one to the next.
Fixture &fixture(int records) {
  static std::map<int, std::unique_ptr<Fixture>> cache;
  auto &slot = cache[records];
  if (slot)
    return *slot;
  slot = std::make_unique<Fixture>();
  Fixture &f = *slot;
  auto command_path = (f.dir.path / "command.db").string();
  {
    auto opened = db::Database::open(command_path);
    must(opened.has_value(), "open");
    auto &db = **opened;
    must(commands::set_passphrase(db::lock(db)->conn(), f.session, kPassA).has_value(),
         "set_passphrase");
    // The session needs the data key before the inserts below, which encrypt each value through
    // it.
    must(commands::unlock_app(db::lock(db)->conn(), f.session, kPassA).has_value(), "unlock");
    auto &conn = db::lock(db)->conn();
    // One transaction for all rows, so that filling 10,000 records does not cost 10,000 commits.
    must(conn.exec("BEGIN").has_value(), "begin");
    must(conn.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
                   "('t', 'Bench', 'living', 'x', 'x')")
             .has_value(),
         "trust");
    auto insert = conn.prepare("INSERT INTO beneficiaries (id, trust_id, name, date_of_birth, "
                               "address, city, state, zip, email, phone) VALUES (?, 't', ?, ?, ?, "
                               "?, ?, ?, ?, ?)");
    for (int i = 0; i < records; ++i) {
      insert->reset();
      insert->bind(1, fmt::format("b-{}", i));
      insert->bind(2, fmt::format("Beneficiary {}", i));
      // Parameters 1 and 2 are the id and the name, and the trust id is a literal in the SQL, so
      // the protected columns take parameters 3 to 9.
      int column = 3;
      for (const char *name : kColumns)
        insert->bind(column++, *encryption::encrypt_with_stored_key(f.session,
                                                                    fmt::format("{} {}", name, i)));
      must(insert->run().has_value(), "insert");
    }
    must(conn.exec("COMMIT").has_value(), "commit");
  }
  // Copied after the block above has ended and its connection is gone, so the file is complete.
  // The copy begins with the same passphrase and data key; the keys part at the first change, when
  // each side draws its own.
  std::filesystem::copy_file(command_path, f.dir.path / "baseline.db");
  f.command_db = std::move(*db::Database::open(command_path));
  must(sqlite3_open((f.dir.path / "baseline.db").c_str(), &f.baseline_db) == SQLITE_OK,
       "open baseline");
  return f;
}

void BM_ChangePassphrase(benchmark::State &state) {
  Fixture &f = fixture(static_cast<int>(state.range(0)));
  Baseline baseline;
  bench::PairedTimes times;
  for (auto _ : state) {
    // Both sides make the same change, from A to B in one iteration and back in the next. `at_a`
    // flips only after both are done, since a wrong current passphrase would fail the next unwrap.
    const std::string current = f.at_a ? kPassA : kPassB;
    const std::string next = f.at_a ? kPassB : kPassA;
    auto t0 = Clock::now();
    auto changed =
        commands::change_passphrase(db::lock(*f.command_db)->conn(), f.session, current, next);
    auto t1 = Clock::now();
    must(changed.has_value(), changed ? "" : changed.error().text);
    baseline.change(f.baseline_db, current, next);
    auto t2 = Clock::now();
    f.at_a = !f.at_a;
    times.add(state, t1 - t0, t2 - t1);
  }
  times.report(state, "baseline_ms");
}

// The re-encryption alone, inside one transaction that is rolled back so the data stays put.
void BM_Reencrypt(benchmark::State &state) {
  Fixture &f = fixture(static_cast<int>(state.range(0)));
  Baseline baseline;
  // Each database is under the same passphrase but its own random key: the session holds the
  // command's, the baseline unwraps its own.
  const char *passphrase = f.at_a ? kPassA : kPassB;
  // Held for the whole run, so taking the lock is not timed here, while in BM_ChangePassphrase it
  // falls within the command's time.
  auto lock = db::lock(*f.command_db);
  auto &conn = lock->conn();
  const encryption::DataKey old_key = *encryption::held_data_key(f.session);
  unsigned char baseline_old_key[32];
  baseline.unwrap(f.baseline_db, passphrase, baseline_old_key);
  encryption::DataKey new_key;
  // A fixed key is enough, as nothing encrypted under it is kept, and both sides encrypt under the
  // same one.
  new_key.bytes.fill(7);
  bench::PairedTimes times;
  for (auto _ : state) {
    must(conn.exec("BEGIN IMMEDIATE").has_value(), "begin");
    auto t0 = Clock::now();
    auto moved = encryption::reencrypt_protected_columns(conn, old_key, new_key);
    auto t1 = Clock::now();
    must(moved.has_value(), moved ? "" : moved.error().text);
    // Puts the values back under the old key. Without it the second iteration would try to open
    // values already sealed under `new_key`. BEGIN and ROLLBACK lie outside the timed spans on
    // both sides.
    must(conn.exec("ROLLBACK").has_value(), "rollback");
    baseline.exec(f.baseline_db, "BEGIN IMMEDIATE");
    auto t2 = Clock::now();
    baseline.reencrypt(f.baseline_db, baseline_old_key, new_key.bytes.data());
    auto t3 = Clock::now();
    baseline.exec(f.baseline_db, "ROLLBACK");
    times.add(state, t1 - t0, t3 - t2);
  }
  times.report(state, "baseline_ms");
}

} // namespace

// Manual time makes the reported time the command's alone, as passed to SetIterationTime;
// otherwise the baseline, which runs in the same iteration, would be counted too.
BENCHMARK(BM_ChangePassphrase)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reencrypt)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The in-memory keyring is installed before any benchmark runs, and so before `fixture` sets the
// first passphrase.
int main(int argc, char **argv) { return bench::run_with_memory_keyring(argc, argv); }
