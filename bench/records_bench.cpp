// get_entities and create_entity through the dispatcher on a trust holding 10 to 10,000 records
// of all eight kinds, protected fields encrypted under a held key. Each is reported with the
// time of a baseline in the same run that does the bare work with plain SQLite statements and
// OpenSSL: reading the same rows and decrypting the same fields (get_entities), or encrypting
// the same fields and inserting the same row (create_entity). The counter `ratio` is command
// time / baseline time; `per_record_us` shows how the cost grows with the record count.
//
// The trust's automatic terms regeneration is switched off: rebuilding the terms is the terms
// engine's cost (benchmarked with it), not the record path's. create_entity commits the row,
// its audit record and the trust's stamp in one transaction, as the baseline commits its one
// insert, so both wait for the same number of disk syncs.
//
// On glibc a large reply's buffers are fresh memory on every call once the heap has been
// trimmed; where page faults are dear (some virtual machines) that shows in get_entities at
// the larger sizes.  MALLOC_TOP_PAD_=67108864 shows the command's own cost.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include "bench_setup.hpp"
#include "db/database.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/lock_state.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

namespace {

using namespace vellacorde;
using Clock = std::chrono::steady_clock;

constexpr const char *kKeyHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

std::array<unsigned char, 32> key_bytes() {
  std::array<unsigned char, 32> key{};
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<unsigned char>(std::stoi(std::string(kKeyHex + 2 * i, 2), nullptr, 16));
  return key;
}

struct Kind {
  const char *type;
  const char *table;
  const char *select; // the command's column list
  std::vector<int> protected_columns;
  Json data;
};

// The eight kinds with data as the interface sends it; every protected field is filled.
const std::vector<Kind> &kinds() {
  static const std::vector<Kind> k = {
      {"grantor",
       "grantors",
       "id, trust_id, name, address, city, state, zip, email, phone, conditions, created_at, "
       "updated_at",
       {3, 4, 5, 6, 7, 8},
       {{"address", "1 Main Street"},
        {"city", "Springfield"},
        {"state", "IL"},
        {"zip", "62701"},
        {"email", "grace@example.org"},
        {"phone", "(555) 010-0100"},
        {"conditions", "none"}}},
      {"trustee",
       "trustees",
       "id, trust_id, name, role, date_of_birth, address, city, state, zip, email, phone, "
       "powers, compensation, successor_for, created_at, updated_at",
       {4, 5, 6, 7, 8, 9, 10, 12},
       {{"role", "primary"},
        {"date_of_birth", "1970-01-01"},
        {"address", "2 Oak Avenue"},
        {"city", "Austin"},
        {"state", "TX"},
        {"zip", "73301"},
        {"email", "tom@example.org"},
        {"phone", "(555) 010-0101"},
        {"powers", "all powers under state law"},
        {"compensation", "Reasonable compensation"}}},
      {"beneficiary",
       "beneficiaries",
       "id, trust_id, name, relationship, date_of_birth, address, city, state, zip, email, "
       "phone, percentage, is_primary, conditions, created_at, updated_at",
       {4, 5, 6, 7, 8, 9, 10},
       {{"relationship", "Child"},
        {"date_of_birth", "2001-02-03"},
        {"address", "3 Elm Road"},
        {"city", "Reno"},
        {"state", "NV"},
        {"zip", "89501"},
        {"email", "bea@example.org"},
        {"phone", "(555) 010-0102"},
        {"percentage", 25},
        {"is_primary", true}}},
      {"representative",
       "representatives",
       "id, trust_id, name, role, phone, email, address, city, state, zip, authority, "
       "created_at, updated_at",
       {4, 5, 6, 7, 8, 9, 10},
       {{"role", "attorney"},
        {"phone", "(555) 010-0103"},
        {"email", "rita@example.org"},
        {"address", "4 Pine Lane"},
        {"city", "Tucson"},
        {"state", "AZ"},
        {"zip", "85701"},
        {"authority", "Sign documents"}}},
      {"trust_protector",
       "trust_protectors",
       "id, trust_id, name, role, phone, email, address, city, state, zip, contact, powers, "
       "conditions, created_at, updated_at",
       {4, 5, 6, 7, 8, 9},
       {{"phone", "(555) 010-0104"},
        {"email", "pat@example.org"},
        {"address", "5 Ash Court"},
        {"city", "Miami"},
        {"state", "FL"},
        {"zip", "33101"},
        {"powers", "Veto distributions"}}},
      {"asset",
       "assets",
       "id, trust_id, name, type, description, value, account_number, institution, location, "
       "allocated_to, notes, address, city, state, zip, created_at, updated_at",
       {6, 11, 12, 13, 14},
       {{"type", "real_estate"},
        {"description", "Family home"},
        {"value", 45000000},
        {"account_number", "ACCT-0001-2345"},
        {"address", "6 Bay Street"},
        {"city", "Albany"},
        {"state", "NY"},
        {"zip", "12201"}}},
      {"document",
       "documents",
       "id, trust_id, name, type, file_path, file_hash, is_notarized, notarization_date, "
       "notarization_doc, created_at, updated_at",
       {},
       {{"type", "uploaded"}, {"file_path", "deed.pdf"}, {"is_notarized", true}}},
      {"meeting_minute",
       "meeting_minutes",
       "id, trust_id, name, meeting_date, meeting_time, meeting_type, location, attendees, "
       "agenda, discussion, decisions, votes_for, votes_against, votes_abstain, action_items, "
       "next_meeting_date, conducted_by, notes, created_at, updated_at",
       {},
       {{"meeting_date", "2026-01-01T00:00:00.000Z"},
        {"meeting_type", "Regular"},
        {"attendees", "A, B, C"},
        {"agenda", "Budget"},
        {"votes_for", 3},
        {"votes_against", 0}}},
  };
  return k;
}

// The benchmarks' one session, with the data key held.
encryption::Session &session() {
  static encryption::Session held;
  return held;
}

struct Fixture {
  bench::ScratchDir dir{"vellacorde-records-bench"};
  std::unique_ptr<db::Database> db;
  std::string trust_id;

  explicit Fixture(int records) {
    db = bench::open_database(dir.path / "vellacorde.db");
    trust_id = call("create_trust", {{"name", "Bench Trust"}, {"trustType", "living"}})["id"];
    (void)db::lock(*db)->conn().exec("UPDATE trusts SET auto_regenerate = 0");
    // Each create_entity commits its own transaction; seeding skips the disk syncs, which are
    // switched back on before anything is measured.
    std::int64_t synchronous = 2;
    if (auto query = db::lock(*db)->conn().prepare("PRAGMA synchronous"); query && *query->step())
      synchronous = query->int64(0).value_or(2);
    (void)db::lock(*db)->conn().exec("PRAGMA synchronous = OFF");
    for (int i = 0; i < records; ++i) {
      const auto &k = kinds()[static_cast<std::size_t>(i) % kinds().size()];
      call("create_entity", {{"entityType", k.type},
                             {"trustId", trust_id},
                             {"name", fmt::format("Record {}", i)},
                             {"data", k.data}});
    }
    (void)db::lock(*db)->conn().exec(fmt::format("PRAGMA synchronous = {}", synchronous));
  }
  ~Fixture() { db.reset(); }
  Json call(const std::string &command, const Json &args) {
    auto reply = dispatch::dispatch_or_reject(db.get(), session(), command, args);
    if (!reply)
      throw std::runtime_error(command + ": " + reply.error().text);
    return Json::parse(*reply);
  }
};

// ---- baseline: bare SQLite and OpenSSL -------------------------------------------------------

int base64_decoded(const std::string &text, std::vector<unsigned char> &out) {
  out.resize(text.size() / 4 * 3 + 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char *>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0)
    return -1;
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=')
    pad = text.size() > 1 && text[text.size() - 2] == '=' ? 2 : 1;
  return n - static_cast<int>(pad);
}

std::string gcm_open(EVP_CIPHER_CTX *ctx, const unsigned char *key, const std::string &stored) {
  std::vector<unsigned char> sealed;
  int n = base64_decoded(stored, sealed);
  if (n < 28)
    return stored;
  std::string plain(static_cast<std::size_t>(n - 28), '\0');
  int len = 0;
  EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, sealed.data());
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len, sealed.data() + 12,
                    n - 28);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, sealed.data() + n - 16);
  if (EVP_DecryptFinal_ex(ctx, nullptr, &len) != 1)
    return stored;
  return plain;
}

std::string gcm_seal(EVP_CIPHER_CTX *ctx, const unsigned char *key, const std::string &plain) {
  std::vector<unsigned char> sealed(plain.size() + 28);
  RAND_bytes(sealed.data(), 12);
  int len = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, sealed.data());
  EVP_EncryptUpdate(ctx, sealed.data() + 12, &len,
                    reinterpret_cast<const unsigned char *>(plain.data()),
                    static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx, nullptr, &len);
  EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + 12 + plain.size());
  std::string text(4 * ((sealed.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), sealed.data(),
                  static_cast<int>(sealed.size()));
  return text;
}

// Reads the trust row and every record row of the trust, decrypting the protected columns.
std::size_t baseline_read(sqlite3 *conn, const std::string &trust_id) {
  static const auto key = key_bytes();
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  std::size_t bytes = 0;
  auto read_all = [&](const std::string &sql, const std::vector<int> &sealed) {
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, trust_id.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> row;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      int columns = sqlite3_column_count(stmt);
      row.assign(static_cast<std::size_t>(columns), std::string());
      for (int c = 0; c < columns; ++c) {
        if (const auto *text = sqlite3_column_text(stmt, c))
          row[static_cast<std::size_t>(c)].assign(reinterpret_cast<const char *>(text));
      }
      for (int c : sealed) {
        auto &value = row[static_cast<std::size_t>(c)];
        if (!value.empty())
          value = gcm_open(ctx, key.data(), value);
      }
      for (const auto &value : row)
        bytes += value.size();
    }
    sqlite3_finalize(stmt);
  };
  read_all("SELECT id, name, type, state, created_at, updated_at, established_date, "
           "effective_date, terms, is_draft, is_encrypted, trust_settings, "
           "COALESCE(terms_notarized, 0) FROM trusts WHERE id = ?1",
           {});
  for (const auto &k : kinds()) {
    read_all(fmt::format("SELECT {} FROM {} WHERE trust_id = ?1", k.select, k.table),
             k.protected_columns);
  }
  EVP_CIPHER_CTX_free(ctx);
  return bytes;
}

// The names of the protected columns of `kind`, taken from its column list.
const std::vector<std::string> &sealed_names(const Kind &kind) {
  static std::map<std::string, std::vector<std::string>> cache;
  auto &names = cache[kind.type];
  if (names.empty() && !kind.protected_columns.empty()) {
    std::vector<std::string> all;
    std::string select = kind.select;
    for (std::size_t at = 0; at != std::string::npos;) {
      auto comma = select.find(", ", at);
      all.push_back(select.substr(at, comma == std::string::npos ? comma : comma - at));
      at = comma == std::string::npos ? comma : comma + 2;
    }
    for (int c : kind.protected_columns)
      names.push_back(all[static_cast<std::size_t>(c)]);
  }
  return names;
}

// Encrypts the protected values of one record of `kind` and inserts its row.
void baseline_insert(sqlite3 *conn, const std::string &trust_id, const Kind &kind, int n) {
  static const auto key = key_bytes();
  static EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  const auto &sealed = sealed_names(kind);
  std::vector<std::string> columns;
  std::vector<std::string> values;
  for (const auto &[name, value] : kind.data.items()) {
    columns.push_back(name);
    auto text = value.is_string() ? value.get<std::string>() : value.dump();
    if (std::find(sealed.begin(), sealed.end(), name) != sealed.end())
      text = gcm_seal(ctx, key.data(), text);
    values.push_back(std::move(text));
  }
  std::string sql = fmt::format("INSERT INTO {} (id, trust_id, name", kind.table);
  for (const auto &c : columns)
    sql += ", " + c;
  sql += ", created_at, updated_at) VALUES (?, ?, ?";
  for (std::size_t i = 0; i < columns.size() + 2; ++i)
    sql += ", ?";
  sql += ")";
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr);
  auto id = fmt::format("baseline-{}-{}", kind.type, n);
  sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 2, trust_id.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 3, "Baseline", -1, SQLITE_STATIC);
  int p = 4;
  for (const auto &v : values)
    sqlite3_bind_text(stmt, p++, v.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, p++, "2026-01-01T00:00:00.000000+00:00", -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, p, "2026-01-01T00:00:00.000000+00:00", -1, SQLITE_STATIC);
  sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

template <class F> double seconds_per_run(F &&run, int runs) {
  auto start = Clock::now();
  for (int i = 0; i < runs; ++i)
    run();
  return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

void hold_key() {
  log::set_filter("off");
  encryption::set_lock_state(session(), false);
  encryption::hold_data_key(session(), *encryption::DataKey::from_hex(kKeyHex));
}

void BM_GetEntities(benchmark::State &state) {
  hold_key();
  const int records = static_cast<int>(state.range(0));
  Fixture f(records);
  const Json args = {{"trustId", f.trust_id}};
  const int runs = std::max(3, 20000 / records);
  double baseline = seconds_per_run(
      [&] { benchmark::DoNotOptimize(baseline_read(db::lock(*f.db)->conn().raw(), f.trust_id)); },
      runs);
  double total = 0;
  std::int64_t iterations = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto reply = dispatch::dispatch_or_reject(f.db.get(), session(), "get_entities", args);
    total += std::chrono::duration<double>(Clock::now() - start).count();
    ++iterations;
    benchmark::DoNotOptimize(reply);
  }
  double command = total / static_cast<double>(iterations);
  state.counters["baseline_us"] = baseline * 1e6;
  state.counters["ratio"] = command / baseline;
  state.counters["per_record_us"] = command * 1e6 / records;
}

void BM_CreateEntity(benchmark::State &state) {
  hold_key();
  const int records = static_cast<int>(state.range(0));
  Fixture f(records);
  // Each iteration runs one command and one baseline insert of the same kind, so that both meet
  // the disk in the same state (a commit's sync time drifts with whatever else the disk does).
  double total = 0;
  double baseline_total = 0;
  std::int64_t iterations = 0;
  for (auto _ : state) {
    const auto &k = kinds()[static_cast<std::size_t>(iterations) % kinds().size()];
    Json args = {
        {"entityType", k.type}, {"trustId", f.trust_id}, {"name", "New record"}, {"data", k.data}};
    auto start = Clock::now();
    auto reply = dispatch::dispatch_or_reject(f.db.get(), session(), "create_entity", args);
    auto middle = Clock::now();
    baseline_insert(db::lock(*f.db)->conn().raw(), f.trust_id, k, static_cast<int>(iterations));
    auto end = Clock::now();
    total += std::chrono::duration<double>(middle - start).count();
    baseline_total += std::chrono::duration<double>(end - middle).count();
    ++iterations;
    benchmark::DoNotOptimize(reply);
  }
  double command = total / static_cast<double>(iterations);
  double baseline = baseline_total / static_cast<double>(iterations);
  state.counters["command_us"] = command * 1e6;
  state.counters["baseline_us"] = baseline * 1e6;
  state.counters["ratio"] = command / baseline;
}

BENCHMARK(BM_GetEntities)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateEntity)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
