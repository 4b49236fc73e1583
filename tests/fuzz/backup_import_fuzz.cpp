// Imports generated full-backup documents and checks that each import is all or nothing:
// after a failure every table is exactly as before, after a success one trust was added per
// entry that has a trust, and the database stays sound (integrity and foreign keys). The
// documents folder beside the file holds a regular file, a link to a file outside it and a
// FIFO; nothing outside the folder may change.
//
// Input: the first byte picks raw mode (the rest is the file as it stands) or generated mode
// (the rest drives a generator of backup documents with ill-typed and missing members, shared
// old ids, unsafe document names, records that break NOT NULL constraints, assets' links and
// documents' copy names, shared or of another kind, and `encryption` members in both forms,
// whole or damaged, imported with the right, a wrong or no passphrase). A key member that is not
// an object must be refused as damaged, and a file with the whole wrapped key never imported
// with a wrong passphrase.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/backup_key.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/lock_state.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

using namespace vellacorde;
namespace fs = std::filesystem;

namespace {

constexpr int kRunsPerDatabase = 64;
constexpr const char *kBackupPassphrase = "Fuzz-branch-7";
constexpr const char *kWrongPassphrase = "Fuzz-branch-8";

// A whole key member of each form for the generator to damage. The wrapped one uses the fewest
// iterations a reader accepts, so that opening it costs each run as little as it can.
struct KeyMembers {
  Json wrapped;
  Json older;
};

const KeyMembers &key_members() {
  static const KeyMembers members = [] {
    const auto key = encryption::DataKey::from_hex(std::string(64, '7'));
    const std::string salt(16, 's'), nonce(12, 'n');
    auto wrapping =
        encryption::pbkdf2_sha256(kBackupPassphrase, salt, encryption::kMinWrapIterations);
    auto sealed = wrapping ? encryption::aes_gcm_seal(
                                 *wrapping, nonce,
                                 std::string_view(reinterpret_cast<const char *>(key->bytes.data()),
                                                  key->bytes.size()))
                           : std::nullopt;
    if (!sealed)
      std::abort();
    KeyMembers made;
    made.wrapped = encryption::backup_key_member(
        {base64::encode(salt), encryption::kMinWrapIterations, base64::encode(*sealed)});
    made.older = Json{{"iterations", 1000},
                      {"kdf", "PBKDF2-HMAC-SHA-256"},
                      {"key_check", base64::encode(std::string(32, 'c'))},
                      {"salt", base64::encode(std::string(32, 's'))}};
    return made;
  }();
  return members;
}

struct State {
  fs::path base;
  // Unlocked, no passphrase, no key held.
  std::unique_ptr<encryption::Session> session = std::make_unique<encryption::Session>();
  std::unique_ptr<db::Database> db;
  int runs = 0;
};

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "backup_import_fuzz: %s\n", what.c_str());
  std::abort();
}

void write_file(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void fresh_database(State &state) {
  state.db.reset();
  std::error_code ec;
  fs::remove(state.base / "fuzz.db", ec);
  auto opened = db::Database::open((state.base / "fuzz.db").string());
  if (!opened)
    die("open: " + opened.error().text);
  state.db = std::move(*opened);
  auto seeded = db::lock(*state.db)->conn().exec(
      "INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('seed', 'Seed', "
      "'living', 'x', 'x'); INSERT INTO beneficiaries (id, trust_id, name) VALUES ('sb', 'seed', "
      "'S'); INSERT INTO trust_clause_configs (trust_id, clauses) VALUES ('seed', '[]')");
  if (!seeded)
    die("seed: " + seeded.error().text);
  state.runs = 0;
}

State &state() {
  static State s = [] {
    State made;
    // Memory-backed when the machine has it: every import commits and copies with fsync.
    std::error_code ec;
    const fs::path root =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (root / "backup-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      die("mkdtemp");
    made.base = pattern;
    fs::create_directories(made.base / "in/documents");
    write_file(made.base / "outside", "outside");
    write_file(made.base / "in/documents/Will.pdf", "will");
    fs::create_symlink(made.base / "outside", made.base / "in/documents/Link");
    if (::mkfifo((made.base / "in/documents/Pipe").c_str(), 0600) != 0)
      die("mkfifo");
    return made;
  }();
  return s;
}

std::map<std::string, std::vector<std::string>> dump(sqlite::Connection &conn) {
  std::map<std::string, std::vector<std::string>> out;
  for (const char *table :
       {"trusts", "beneficiaries", "trustees", "grantors", "representatives", "trust_protectors",
        "assets", "documents", "meeting_minutes", "asset_beneficiaries", "trust_clause_configs"}) {
    auto statement = conn.prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
    if (!statement)
      die(statement.error().text);
    auto &rows = out[table];
    while (true) {
      auto step = statement->step();
      if (!step)
        die(step.error().text);
      if (!*step)
        break;
      std::string row;
      for (int i = 0; i < statement->column_count(); ++i) {
        const auto *text = sqlite3_column_text(statement->raw(), i);
        row += std::to_string(statement->column_type(i)) + ":" +
               (text ? reinterpret_cast<const char *>(text) : "") + "|";
      }
      rows.push_back(std::move(row));
    }
  }
  return out;
}

long long count(sqlite::Connection &conn, const std::string &sql) {
  auto statement = conn.prepare(sql);
  if (!statement)
    die(statement.error().text);
  auto value = sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int64(0); });
  if (!value)
    die(value.error().text);
  return *value;
}

// Generated documents: values of every JSON kind, drawn toward what the import reads.
struct Generator {
  FuzzedDataProvider &in;
  std::vector<std::string> ids = {"a", "b", "c", "sb", ""};

  std::string text() {
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return in.PickValueInArray<std::string>(
          {"Will.pdf", "Link", "Pipe", "..", "../outside", "sub/x", "Absent", ".", ""});
    case 1:
      return ids[in.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)];
    case 2:
      return ids[in.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)] + ", " +
             ids[in.ConsumeIntegralInRange<std::size_t>(0, ids.size() - 1)];
    default:
      return in.ConsumeRandomLengthString(24);
    }
  }

  Json value(int depth) {
    switch (in.ConsumeIntegralInRange(0, depth > 1 ? 7 : 9)) {
    case 0:
      return nullptr;
    case 1:
      return in.ConsumeBool();
    case 2:
      return in.ConsumeIntegral<std::int64_t>();
    case 3:
      return in.ConsumeIntegral<std::uint64_t>();
    case 4:
      return in.ConsumeFloatingPoint<double>();
    case 5:
    case 6:
    case 7:
      return text();
    case 8: {
      Json array = Json::array();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        array.push_back(value(depth + 1));
      return array;
    }
    default: {
      Json object = Json::object();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        object[text()] = value(depth + 1);
      return object;
    }
    }
  }

  // An object with some of `keys`, mostly as strings; each key is left out now and then,
  // so required names go missing and the import must roll back.
  Json record(const std::vector<const char *> &keys) {
    Json object = Json::object();
    for (const char *key : keys) {
      if (in.ConsumeIntegralInRange(0, 9) == 0)
        continue;
      object[key] = in.ConsumeIntegralInRange(0, 3) == 0 ? value(1) : Json(text());
    }
    return object;
  }

  // The members a newer export adds: an asset's links (a list of old ids, now and then of
  // another kind) and a document's copy name (from a few, so that two documents share one).
  Json added(std::string_view array, Json record) {
    if (array == "assets" && in.ConsumeBool()) {
      Json links = Json::array();
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        links.push_back(in.ConsumeIntegralInRange(0, 7) == 0 ? value(1) : Json(text()));
      record["beneficiary_ids"] = in.ConsumeIntegralInRange(0, 7) == 0 ? value(1) : links;
    } else if (array == "documents" && in.ConsumeBool()) {
      record["copy_name"] = in.ConsumeIntegralInRange(0, 5) == 0
                                ? value(1)
                                : Json(in.PickValueInArray<std::string>(
                                      {"Will.pdf", "Link", "Pipe", "Absent", "../outside"}));
    }
    return record;
  }

  Json entry() {
    static const std::vector<std::pair<const char *, std::vector<const char *>>> arrays = {
        {"beneficiaries", {"id", "name", "email", "percentage", "is_primary"}},
        {"trustees", {"id", "name", "role", "successor_for"}},
        {"grantors", {"id", "name", "address"}},
        {"representatives", {"id", "name", "authority"}},
        {"trust_protectors", {"id", "name"}},
        {"assets", {"id", "name", "type", "value", "allocated_to", "address"}},
        {"documents", {"id", "name", "type", "original_file_path", "is_notarized"}},
        {"meeting_minutes", {"id", "meeting_date", "votes_for"}},
    };
    Json entry = Json::object();
    if (in.ConsumeIntegralInRange(0, 7) != 0)
      entry["trust"] = in.ConsumeIntegralInRange(0, 5) == 0
                           ? value(1)
                           : record({"name", "type", "state", "is_draft", "is_encrypted",
                                     "terms_notarized", "trust_settings"});
    if (in.ConsumeIntegralInRange(0, 7) != 0) {
      Json entities = Json::object();
      for (const auto &[name, keys] : arrays) {
        if (!in.ConsumeBool())
          continue;
        Json list = Json::array();
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
          list.push_back(in.ConsumeIntegralInRange(0, 9) == 0 ? value(1)
                                                              : added(name, record(keys)));
        entities[name] = std::move(list);
      }
      entry["entities"] = std::move(entities);
    }
    if (in.ConsumeBool())
      entry["clause_configs"] = in.ConsumeBool() ? Json("[]") : value(1);
    return entry;
  }

  // A key member of either form, now and then damaged: a member dropped or given another
  // value, or the member itself no object.
  Json key_member() {
    if (in.ConsumeIntegralInRange(0, 7) == 0)
      return value(1);
    Json member = in.ConsumeBool() ? key_members().wrapped : key_members().older;
    for (int n = in.ConsumeIntegralInRange(0, 2); n > 0; --n) {
      const char *key = in.PickValueInArray<const char *>(
          {"cipher", "iterations", "kdf", "salt", "wrapped_key", "key_check"});
      if (in.ConsumeBool())
        member.erase(key);
      else
        member[key] = in.ConsumeBool() ? value(1) : Json(in.ConsumeIntegral<std::int32_t>());
    }
    return member;
  }

  Json document() {
    Json trusts = Json::array();
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
      trusts.push_back(in.ConsumeIntegralInRange(0, 15) == 0 ? value(1) : entry());
    Json doc = {{"trusts", std::move(trusts)}};
    if (in.ConsumeIntegralInRange(0, 15) != 0)
      doc["backup_version"] = "1.0";
    if (in.ConsumeIntegralInRange(0, 3) == 0)
      doc["encryption"] = key_member();
    return doc;
  }
};

// Whether two documents of the entries the import reads name the same copy: such a file is
// damaged and must be refused whole.
bool shares_a_copy(const Json &generated) {
  std::vector<std::string> names;
  for (const auto &entry : generated["trusts"]) {
    if (!entry.is_object() || !entry.contains("trust") || !entry.contains("entities"))
      continue;
    const Json &entities = entry["entities"];
    if (!entities.is_object() || !entities.contains("documents") ||
        !entities["documents"].is_array())
      continue;
    for (const auto &document : entities["documents"]) {
      if (document.is_object() && document.contains("copy_name") &&
          document["copy_name"].is_string())
        names.push_back(document["copy_name"].get<std::string>());
    }
  }
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) != names.end();
}

std::vector<fs::path> listing(const fs::path &folder) {
  std::vector<fs::path> names;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("fuzz.db", 0) != 0)
      names.push_back(entry.path());
  }
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  log::set_filter("off");
  encryption::set_credential_store(encryption::make_memory_credential_store());
  encryption::set_lock_state(*state().session, false);
  fresh_database(state());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  State &s = state();
  if (++s.runs > kRunsPerDatabase)
    fresh_database(s);
  FuzzedDataProvider in(data, size);
  const fs::path file = s.base / "in/backup.json";
  Json generated;
  Json arguments = {{"backupPath", file.string()}};
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    write_file(file, in.ConsumeRemainingBytesAsString());
  } else {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      arguments["backupPassphrase"] = kBackupPassphrase;
      break;
    case 1:
      arguments["backupPassphrase"] = kWrongPassphrase;
      break;
    default:
      break;
    }
    Generator generator{in};
    generated = generator.document();
    write_file(file, generated.dump(2, ' ', false, Json::error_handler_t::replace));
  }

  auto &conn = db::lock(*s.db)->conn();
  const auto before = dump(conn);
  const auto others = listing(s.base);
  auto reply =
      dispatch::dispatch_or_reject(s.db.get(), *s.session, "import_full_backup", arguments);
  if (generated.is_object() && generated.value("backup_version", "") == "1.0" &&
      generated.contains("trusts") && generated.contains("encryption")) {
    const Json &member = generated["encryption"];
    if (!member.is_object() && (reply || reply.error().text != encryption::kDamagedKeyInfo))
      die("a key member that is no object was not refused as damaged");
    if (member == key_members().wrapped && arguments.contains("backupPassphrase") &&
        arguments["backupPassphrase"] == kWrongPassphrase && reply)
      die("a backup was imported with a wrong passphrase");
  }

  if (!reply) {
    if (dump(conn) != before)
      die("a failed import changed the database: " + reply.error().text);
  } else {
    const Json result = Json::parse(Json::parse(*reply).get<std::string>());
    const long long added =
        static_cast<long long>(dump(conn)["trusts"].size() - before.at("trusts").size());
    if (generated.is_object()) {
      long long with_trust = 0;
      for (const auto &entry : generated["trusts"])
        with_trust += entry.is_object() && entry.contains("trust") ? 1 : 0;
      if (added != with_trust)
        die("imported " + std::to_string(added) + " trusts of " + std::to_string(with_trust));
    }
    if (result["imported"].get<long long>() > added)
      die("counted more trusts than were added");
    if (generated.is_object() && shares_a_copy(generated))
      die("a file whose documents share a copy was imported");
    if (result["errors"].size() > 101)
      die("the reply lists more than 100 errors and the count of the rest");
  }
  if (conn.in_transaction())
    die("the import left a transaction open");
  if (count(conn, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'") != 0)
    die("integrity check failed");
  if (count(conn, "SELECT COUNT(*) FROM pragma_foreign_key_check") != 0)
    die("foreign key check failed");
  // Links are restored only between records of one trust entry.
  if (count(conn, "SELECT COUNT(*) FROM asset_beneficiaries l JOIN beneficiaries b ON b.id = "
                  "l.beneficiary_id WHERE b.trust_id <> l.trust_id") != 0)
    die("a link joins an asset to a beneficiary of another trust");
  if (read_file(s.base / "outside") != "outside")
    die("a file outside the documents folder changed");

  // Copies may only appear inside a documents folder: the one beside the backup, or the data
  // folder's own, where imported copies are put; remove them so the folders stay small.
  const fs::path imported = s.base / "documents";
  for (const auto &path : listing(s.base)) {
    if (std::find(others.begin(), others.end(), path) != others.end())
      continue;
    if (path.parent_path() != s.base / "in/documents" && path != imported &&
        path.parent_path() != imported)
      die("a file appeared outside the documents folder: " + path.string());
  }
  std::error_code ec;
  for (const auto &path : listing(s.base))
    if (path.parent_path() == s.base / "in/documents" &&
        std::find(others.begin(), others.end(), path) == others.end())
      fs::remove(path, ec);
  fs::remove_all(imported, ec);
  return 0;
}
