// The Secret Service credential store against a real gnome-keyring-daemon. CTest runs these
// through scripts/with-keyring, which starts a private D-Bus session and an unlocked keyring
// and sets VELLACORDE_KEYRING_TEST; elsewhere they are skipped rather than touching the
// user's own keyring.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commands/lock.hpp"
#include "dispatch/dispatcher.hpp"
#include "encryption/credential_store.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/persisted_key.hpp"
#include "encryption/settings_store.hpp"
#include "services/pending_temps.hpp"
#include "shell/credential_store.hpp"
#include "startup/setup.hpp"
#include "support/app_identity.hpp"
#include "support/time.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kKeyA = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char *kKeyB = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// What `command` prints.
std::string output_of(const std::string &command) {
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
    out += buffer;
  return out;
}

// What `secret-tool lookup` finds under the item's attributes: an independent reader.
std::string secret_tool_lookup(const std::string &installation) {
  return output_of(fmt::format(
      "secret-tool lookup service {} account db_encryption_key installation {} 2>/dev/null",
      support::kAppIdentifier, installation));
}

using Items = std::vector<std::pair<std::string, std::string>>;
Items sorted(Items items) {
  std::sort(items.begin(), items.end());
  return items;
}

// Every item of the application's as `secret-tool search --all` lists it.
struct ListedItem {
  std::string installation; // "" when the item names none
  std::string secret;
  std::string label;
};
std::vector<ListedItem> listed_items() {
  std::string out = output_of(
      fmt::format("secret-tool search --all --unlock service {} account db_encryption_key 2>&1",
                  support::kAppIdentifier));
  std::vector<ListedItem> items;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("["))
      items.emplace_back();
    else if (items.empty())
      continue;
    else if (line.starts_with("attribute.installation = "))
      items.back().installation = line.substr(25);
    else if (line.starts_with("secret = "))
      items.back().secret = line.substr(9);
    else if (line.starts_with("label = "))
      items.back().label = line.substr(8);
  }
  return items;
}

// Installation ("" when the item names none) and secret of every item, sorted.
Items keyring_items() {
  Items items;
  for (const ListedItem &item : listed_items())
    items.emplace_back(item.installation, item.secret);
  std::sort(items.begin(), items.end());
  return items;
}

// An item as earlier versions wrote it: the service and the account only.
void store_unnamed_item(const std::string &secret, const std::string &label = "x") {
  const std::string store = fmt::format("printf %s {} | secret-tool store --label='{}' service {} "
                                        "account db_encryption_key",
                                        secret, label, support::kAppIdentifier);
  ASSERT_EQ(std::system(store.c_str()), 0);
}
// An item naming `installation`, as this application's earlier releases wrote it.
void store_named_item(const std::string &installation, const std::string &secret,
                      const std::string &label) {
  const std::string store = fmt::format("printf %s {} | secret-tool store --label='{}' service {} "
                                        "account db_encryption_key installation {}",
                                        secret, label, support::kAppIdentifier, installation);
  ASSERT_EQ(std::system(store.c_str()), 0);
}

// Removes every item of the application's. secret-tool's status is 1 both when it fails and
// when there was nothing to remove, so what is left in the keyring decides.
void clear_keyring() {
  const int status = std::system(
      fmt::format("secret-tool clear service {} account db_encryption_key", support::kAppIdentifier)
          .c_str());
  ASSERT_EQ(keyring_items(), Items{}) << "`secret-tool clear` (status " << status
                                      << ") left the application's items in the keyring";
}

class Keyring : public ::testing::Test {
protected:
  void SetUp() override {
    if (std::getenv("VELLACORDE_KEYRING_TEST") == nullptr)
      GTEST_SKIP() << "needs the private keyring session of scripts/with-keyring";
    shell::install_secret_credential_store();
    // Each test starts with an empty keyring.
    ASSERT_NO_FATAL_FAILURE(clear_keyring());
  }
  void TearDown() override {
    set_credential_store(make_memory_credential_store());
    timeutil::set_clock_for_tests({});
  }
};

TEST_F(Keyring, SaveLoadAndReplaceTheItemOfEachInstallation) {
  // An earlier version's item, written first: the keyring replaces an item whose attributes
  // include those written, so an earlier version's write could take the place of an item
  // naming an installation (never the other way round).
  store_unnamed_item(kKeyB);
  ASSERT_TRUE(credential_store_save("one", kKeyA, "first"));
  ASSERT_TRUE(credential_store_save("two", kKeyB, "second"));
  EXPECT_EQ(credential_store_load("one").value(), kKeyA);
  EXPECT_EQ(credential_store_load("two").value(), kKeyB);
  EXPECT_EQ(secret_tool_lookup("one"), kKeyA);
  ASSERT_TRUE(credential_store_save("one", kKeyB, "first again"));
  EXPECT_EQ(credential_store_load("one").value(), kKeyB);
  EXPECT_EQ(secret_tool_lookup("one"), kKeyB);
  EXPECT_EQ(credential_store_load("three").value(), std::nullopt);

  // The earlier version's item is listed with the others.
  EXPECT_EQ(keyring_items(), (Items{{"", kKeyB}, {"one", kKeyB}, {"two", kKeyB}}));
  auto listed = credential_store_list();
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 3u);
}

// One data folder on this desktop, driven through the commands as its window would.
struct Installation {
  testing::TestDb t{testing::StartsWith::no_key};
  std::string passphrase;
  std::string trust_id;
  std::vector<std::string> codes;

  // First start: a passphrase, a protected value stored under its key, recovery codes, and
  // the app lock switched off.
  void first_start(const std::string &pass) {
    passphrase = pass;
    ASSERT_EQ(t.call("get_lock_state"),
              R"({"has_passphrase":false,"is_locked":true,"lockout_until":null})");
    ASSERT_EQ(t.call("set_passphrase", {{"passphrase", pass}}), "\"Passphrase set successfully\"");
    codes = t.call_json("get_recovery_codes").get<std::vector<std::string>>();
    ASSERT_EQ(t.call_json("unlock_app", {{"passphrase", pass}})["success"], true);
    trust_id = t.call_json("create_trust", {{"name", "T"}, {"trustType", "living"}})["id"];
    ASSERT_EQ(t.call("create_entity", {{"trustId", trust_id},
                                       {"entityType", "beneficiary"},
                                       {"name", "Ada"},
                                       {"data", {{"email", "ada@example.com"}}}})
                  .rfind("ERR", 0),
              std::string::npos);
    ASSERT_EQ(t.call("set_app_lock_enabled", {{"enabled", false}}), "null");
  }
  void new_process() {
    t.reopen();
    t.restart_session(true);
  }
  std::string id() { return ensure_installation_id(t.conn()).value(); }
  std::string key() { return held_data_key(t.session)->to_hex(); }
  std::string email() {
    return t.call_json("get_entities", {{"trustId", trust_id}})["beneficiaries"][0]["email"];
  }
  bool opens_unlocked() {
    return t.call_json("get_lock_state")["is_locked"] == false && email() == "ada@example.com";
  }
  // As a database of an earlier version: no installation id, its key in one unnamed item.
  void forget_installation() { t.exec("DELETE FROM settings WHERE key = 'installation_id'"); }
};

// A second data folder (another XDG_DATA_HOME) on the same keyring used to replace the first
// one's key: the first then opened on the lock screen with its app lock off, and its
// "Forgot passphrase?" could not re-encrypt its data.
TEST_F(Keyring, TwoDataFoldersKeepTheirOwnKeys) {
  Installation a, b;
  shell::install_secret_credential_store(); // each test database installs a memory store
  a.first_start("first pass 1");
  const std::string key_a = a.key();
  b.first_start("second pass 2");
  const std::string key_b = b.key();
  ASSERT_NE(key_a, key_b);
  EXPECT_EQ(secret_tool_lookup(a.id()), key_a);
  EXPECT_EQ(secret_tool_lookup(b.id()), key_b);

  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());
  EXPECT_EQ(a.key(), key_a);

  // The first forgets its passphrase: the recovery code re-encrypts its data.
  a.new_process();
  a.t.call("get_lock_state");
  EXPECT_EQ(a.t.call("reset_passphrase_with_recovery",
                     {{"recoveryCode", a.codes[0]}, {"newPassphrase", "third pass 3"}}),
            "\"Passphrase reset successfully\"");
  EXPECT_EQ(a.email(), "ada@example.com");
  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());

  // The second is untouched by all of it.
  b.new_process();
  EXPECT_TRUE(b.opens_unlocked());
  EXPECT_EQ(b.key(), key_b);
  EXPECT_EQ(secret_tool_lookup(b.id()), key_b);
}

// After the update: the one item of the earlier version is read and kept under this
// installation's item, since its key opens this installation's data. It stays: a copy of this
// data folder may still read it.
TEST_F(Keyring, AnEarlierVersionsItemIsReadAndKeptUnderThisInstallation) {
  Installation a;
  shell::install_secret_credential_store();
  a.first_start("first pass 1");
  const std::string key_a = a.key();
  ASSERT_NO_FATAL_FAILURE(clear_keyring());
  store_unnamed_item(key_a);
  a.forget_installation();

  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());
  EXPECT_EQ(keyring_items(), sorted({{"", key_a}, {a.id(), key_a}}));
  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());
}

// Two installations of the earlier version shared one item, holding the key of whichever
// wrote last. It is not the other's to take or to remove.
TEST_F(Keyring, TwoEarlierInstallationsSharingOneItem) {
  Installation a, b;
  shell::install_secret_credential_store();
  a.first_start("first pass 1");
  const std::string key_a = a.key();
  b.first_start("second pass 2");
  const std::string key_b = b.key();
  ASSERT_NO_FATAL_FAILURE(clear_keyring());
  store_unnamed_item(key_b);
  a.forget_installation();
  b.forget_installation();

  a.new_process();
  EXPECT_EQ(a.t.call_json("get_lock_state")["is_locked"], true) << "the item is not its key";
  EXPECT_EQ(keyring_items(), (Items{{"", key_b}})) << "and stays for the one it belongs to";
  ASSERT_EQ(a.t.call_json("unlock_app", {{"passphrase", a.passphrase}})["success"], true);
  EXPECT_EQ(keyring_items(), sorted({{"", key_b}, {a.id(), key_a}}));

  b.new_process();
  EXPECT_TRUE(b.opens_unlocked());
  EXPECT_EQ(keyring_items(), sorted({{"", key_b}, {a.id(), key_a}, {b.id(), key_b}}));
  a.new_process();
  EXPECT_TRUE(a.opens_unlocked());
}

// A data folder on disk, each run started as the application starts it (the setup step, then
// the page's first lock-state call) with a new session.
struct DataFolder {
  testing::TempDir home;
  std::filesystem::path dir = home.path / "data";
  std::unique_ptr<Session> session;
  std::unique_ptr<db::Database> db;
  std::string passphrase;
  std::vector<std::string> codes;
  std::size_t codes_used = 0;

  // The setup step points the process's pending-writes notes into the folder: not past it.
  ~DataFolder() { services::set_pending_temps_dir({}); }
  void stop() {
    db.reset();
    session.reset();
  }
  void start() {
    stop();
    session = std::make_unique<Session>();
    auto opened = startup::run_setup([this]() -> Result<std::filesystem::path> { return dir; });
    ASSERT_TRUE(opened) << opened.error();
    db = std::move(*opened);
  }
  std::string call(const std::string &command, const Json &args = Json::object()) {
    auto reply = dispatch::dispatch_or_reject(db.get(), *session, command, args);
    return reply ? *reply : "ERR: " + reply.error().text;
  }
  Json call_json(const std::string &command, const Json &args = Json::object()) {
    const std::string reply = call(command, args);
    if (reply.starts_with("ERR: "))
      return Json{{"error", reply}};
    return Json::parse(reply);
  }
};

// Every protected value the folder stores: a beneficiary's e-mail and phone, an asset's account
// number and the trust's tax id.
const Json kProtected = {{"email", "ada@example.com"},
                         {"phone", "555-0100"},
                         {"account_number", "ACCT-77"},
                         {"tax_id", "12-3456789"}};

void store_protected_values(DataFolder &f) {
  const Json trust = f.call_json("create_trust", {{"name", "Oak"}, {"trustType", "living"}});
  ASSERT_TRUE(trust.contains("id")) << trust.dump();
  const std::string id = trust["id"];
  for (const auto &[kind, data] :
       {std::pair{"beneficiary",
                  Json{{"email", kProtected["email"]}, {"phone", kProtected["phone"]}}},
        std::pair{"asset", Json{{"type", "bank_account"},
                                {"account_number", kProtected["account_number"]}}}}) {
    const std::string made = f.call(
        "create_entity", {{"trustId", id}, {"entityType", kind}, {"name", "Ada"}, {"data", data}});
    ASSERT_FALSE(made.starts_with("ERR")) << made;
  }
  ASSERT_EQ(f.call("set_trust_tax_id", {{"trustId", id}, {"taxId", kProtected["tax_id"]}}), "null");
}

// A new run of the folder opens unlocked with its app lock off and reads every protected value.
void expect_opens_and_reads(DataFolder &f, const std::string &who) {
  SCOPED_TRACE(who);
  f.start();
  ASSERT_EQ(f.call_json("get_lock_state")["is_locked"], false);
  const Json trusts = f.call_json("get_trusts");
  ASSERT_EQ(trusts.size(), 1u) << trusts.dump();
  const std::string id = trusts[0]["id"];
  const Json read = f.call_json("get_entities", {{"trustId", id}});
  EXPECT_EQ(read["beneficiaries"][0]["email"], kProtected["email"]) << read.dump();
  EXPECT_EQ(read["beneficiaries"][0]["phone"], kProtected["phone"]);
  EXPECT_EQ(read["assets"][0]["account_number"], kProtected["account_number"]);
  EXPECT_EQ(f.call("get_trust_tax_id", {{"trustId", id}}), kProtected["tax_id"].dump());
}

// The folder's own "Forgot passphrase?": a recovery code re-encrypts its data under a new
// passphrase, and the next run still opens and reads it.
void expect_recovery_reset_works(DataFolder &f, const std::string &who, const std::string &next) {
  SCOPED_TRACE(who);
  f.start();
  f.call("get_lock_state");
  ASSERT_LT(f.codes_used, f.codes.size());
  EXPECT_EQ(f.call("reset_passphrase_with_recovery",
                   {{"recoveryCode", f.codes[f.codes_used++]}, {"newPassphrase", next}}),
            "\"Passphrase reset successfully\"");
  f.passphrase = next;
  expect_opens_and_reads(f, who + ", after its reset");
}

// The folder's first run: a passphrase, recovery codes, every protected value, the app lock
// switched off.
void first_run_with_lock_off(DataFolder &f, const std::string &pass) {
  f.start();
  ASSERT_EQ(f.call("set_passphrase", {{"passphrase", pass}}), "\"Passphrase set successfully\"");
  f.codes = f.call_json("get_recovery_codes").get<std::vector<std::string>>();
  ASSERT_EQ(f.call_json("unlock_app", {{"passphrase", pass}})["success"], true);
  ASSERT_NO_FATAL_FAILURE(store_protected_values(f));
  ASSERT_EQ(f.call("set_app_lock_enabled", {{"enabled", false}}), "null");
  f.passphrase = pass;
  f.stop();
}

void change_passphrase_of(DataFolder &f, const std::string &next) {
  f.start();
  f.call("get_lock_state");
  ASSERT_EQ(
      f.call("change_passphrase", {{"currentPassphrase", f.passphrase}, {"newPassphrase", next}}),
      "\"Passphrase changed successfully\"");
  f.passphrase = next;
  f.stop();
}

// What a data folder's settings say, as a statement on its database file.
void run_on(DataFolder &f, const std::string &sql) {
  auto opened = db::Database::open((f.dir / "vellacorde.db").string());
  ASSERT_TRUE(opened) << opened.error();
  auto guard = db::lock(**opened);
  ASSERT_TRUE(guard);
  ASSERT_TRUE(guard->conn().exec(sql));
}
std::string installation_of(DataFolder &f) {
  auto opened = db::Database::open((f.dir / "vellacorde.db").string());
  auto guard = db::lock(**opened);
  return read_setting(guard->conn(), "installation_id").value_or("");
}

// A file copy of a data folder (cp -a, a restore from a file-level backup) is an installation
// of its own: its passphrase change once replaced the original's keyring item, and the
// original, with its app lock off, then started locked with its recovery reset refused; the
// same when the original changed first. So for a folder this release made, one an earlier
// release named without noting its folder, and one of the version that kept a single unnamed
// item for every installation.
TEST_F(Keyring, ACopiedDataFolderIsAnInstallationOfItsOwn) {
  enum class MadeBy { this_release, release_without_folder, version_without_names };
  for (MadeBy made :
       {MadeBy::this_release, MadeBy::release_without_folder, MadeBy::version_without_names}) {
    SCOPED_TRACE(fmt::format("made by case {}", static_cast<int>(made)));
    ASSERT_NO_FATAL_FAILURE(clear_keyring());
    DataFolder original;
    ASSERT_NO_FATAL_FAILURE(first_run_with_lock_off(original, "first pass 1"));
    if (made != MadeBy::this_release)
      run_on(original, "DELETE FROM settings WHERE key = 'installation_folder'");
    if (made == MadeBy::version_without_names) {
      const std::string key = secret_tool_lookup(installation_of(original));
      ASSERT_EQ(key.size(), 64u);
      ASSERT_NO_FATAL_FAILURE(clear_keyring());
      store_unnamed_item(key);
      run_on(original, "DELETE FROM settings WHERE key = 'installation_id'");
    }

    DataFolder copy;
    copy.passphrase = original.passphrase;
    copy.codes = original.codes;
    const std::string cp = fmt::format("cp -a '{}' '{}'", original.dir.string(), copy.dir.string());
    ASSERT_EQ(std::system(cp.c_str()), 0);

    // The original changes its passphrase before the copy is first started (a folder restored
    // from an older backup), then the copy changes its own.
    int step = 0;
    for (DataFolder *changing : {&original, &copy}) {
      ++step;
      SCOPED_TRACE(fmt::format("step {}: the {} changes its passphrase", step,
                               changing == &original ? "original" : "copy"));
      changing->start();
      changing->call("get_lock_state");
      const std::string next = fmt::format("changed pass {}", step);
      ASSERT_EQ(changing->call("change_passphrase", {{"currentPassphrase", changing->passphrase},
                                                     {"newPassphrase", next}}),
                "\"Passphrase changed successfully\"");
      changing->passphrase = next;
      for (DataFolder *f : {&original, &copy}) {
        const std::string who = f == &original ? "the original" : "the copy";
        expect_opens_and_reads(*f, who);
        expect_recovery_reset_works(*f, who, fmt::format("reset pass {}{}", step, who.back()));
      }
    }
    EXPECT_NE(installation_of(original), installation_of(copy));
  }
}

// The label a person sees: the folder the item serves and when it was saved, in UTC.
std::string label_prefix(const DataFolder &f) {
  return "Vellacorde data key for " + f.dir.string() + " (saved ";
}
std::vector<ListedItem> items_naming(const DataFolder &f) {
  std::vector<ListedItem> out;
  for (ListedItem &item : listed_items()) {
    if (item.label.starts_with(label_prefix(f)))
      out.push_back(std::move(item));
  }
  return out;
}

// Every passphrase change or reset keeps the older item (a copy or backup made before it still
// needs it), and all of them once had the same label: twenty changes left twenty items no one
// could tell apart. Each now names its folder and the second it was saved, in UTC whatever the
// local zone, and never holds the key in its label.
TEST_F(Keyring, EachSavedKeyIsLabelledWithItsFolderAndWhenItWasSaved) {
  const char *zone = std::getenv("TZ");
  const std::string old_zone = zone != nullptr ? zone : "";
  ::setenv("TZ", "Pacific/Auckland", 1);
  ::tzset();
  using namespace std::chrono;
  const auto start = sys_days{year{2026} / 12 / 18} + hours{7} + minutes{55};
  int tick = 0;
  timeutil::set_clock_for_tests([&] { return timeutil::Clock::time_point(start + seconds{tick}); });

  DataFolder f;
  f.start();
  std::set<std::string> labels;
  for (tick = 0; tick < 20; ++tick) {
    auto guard = db::lock(*f.db);
    ASSERT_TRUE(guard);
    ASSERT_TRUE(
        save_persisted_db_key(guard->conn(), *DataKey::from_hex(fmt::format("{:064x}", tick + 1))));
  }
  const std::vector<ListedItem> items = listed_items();
  ASSERT_EQ(items.size(), 20u);
  for (const ListedItem &item : items) {
    labels.insert(item.label);
    EXPECT_EQ(item.label.find(item.secret), std::string::npos) << item.label;
  }
  std::set<std::string> expected;
  for (int second = 0; second < 20; ++second)
    expected.insert(fmt::format("{}2026-12-18 07:55:{:02d} UTC)", label_prefix(f), second));
  EXPECT_EQ(labels, expected);

  if (zone != nullptr)
    ::setenv("TZ", old_zone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// The Secret Service takes only UTF-8 labels, and a folder's name may be any bytes: the folder
// still gets its item, the stray byte shown as U+FFFD.
TEST_F(Keyring, AFolderWhoseNameIsNotUtf8StillGetsItsLabelledItem) {
  DataFolder f;
  f.dir = f.home.path / "d\xff"
                        "ata";
  ASSERT_NO_FATAL_FAILURE(first_run_with_lock_off(f, "first pass 1"));
  const std::vector<ListedItem> items = listed_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].label.starts_with("Vellacorde data key for " + f.home.path.string() +
                                         "/d\uFFFD"
                                         "ata (saved "))
      << items[0].label;
  expect_opens_and_reads(f, "the next start");
}

// Every item was once labelled "Vellacorde database encryption key". The item a folder reads
// is its own (a copy takes an id of its own at its first start), so it is given the folder and
// the second the keyring made it, once, with its secret left alone. An older item of the same
// label (kept for a backup made before a change) and an earlier version's unnamed item may
// serve another folder and keep their labels.
TEST_F(Keyring, TheItemAFolderReadsIsRelabelledOnceAndNoOtherIs) {
  const std::string earlier = "Vellacorde database encryption key";
  DataFolder f;
  ASSERT_NO_FATAL_FAILURE(first_run_with_lock_off(f, "first pass 1"));
  const std::string id = installation_of(f);
  const std::string key = secret_tool_lookup(id);
  ASSERT_EQ(key.size(), 64u);
  ASSERT_NO_FATAL_FAILURE(clear_keyring());
  // First: the keyring would let it take the place of an item naming an installation.
  ASSERT_NO_FATAL_FAILURE(store_unnamed_item(kKeyA, earlier));
  const auto before = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  ASSERT_NO_FATAL_FAILURE(store_named_item(id, key, earlier));
  const auto after = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  ASSERT_NO_FATAL_FAILURE(store_named_item("older-id", kKeyB, earlier));

  std::set<std::string> made_then; // the label for each second the item may have been made in
  for (auto second = before; second <= after; second += std::chrono::seconds(1)) {
    auto guard = db::Database::open((f.dir / "vellacorde.db").string());
    ASSERT_TRUE(guard);
    auto conn = db::lock(**guard);
    made_then.insert(keyring_item_label(conn->conn(), second));
  }
  for (int start = 1; start <= 2; ++start) {
    expect_opens_and_reads(f, fmt::format("start {}", start));
    f.stop();
    std::vector<ListedItem> items = listed_items();
    std::sort(items.begin(), items.end(), [](const ListedItem &a, const ListedItem &b) {
      return a.installation < b.installation;
    });
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].installation, "");
    EXPECT_EQ(items[0].label, earlier);
    EXPECT_EQ(items[0].secret, kKeyA);
    const ListedItem &own = items[1].installation == id ? items[1] : items[2];
    const ListedItem &older = items[1].installation == id ? items[2] : items[1];
    EXPECT_EQ(own.secret, key);
    EXPECT_EQ(made_then.count(own.label), 1u) << own.label;
    EXPECT_EQ(older.installation, "older-id");
    EXPECT_EQ(older.label, earlier);
    EXPECT_EQ(older.secret, kKeyB);
  }
}

// A file-level backup of the data folder made before two passphrase changes still opens with
// the key it was made with, which the kept item holds; each folder's items name that folder,
// the backup's own item (written at its first start) included.
TEST_F(Keyring, ABackupMadeBeforeAChangeStillOpensAndEachItemNamesItsFolder) {
  DataFolder original;
  ASSERT_NO_FATAL_FAILURE(first_run_with_lock_off(original, "first pass 1"));
  DataFolder backup;
  backup.passphrase = original.passphrase;
  backup.codes = original.codes;
  const std::string cp = fmt::format("cp -a '{}' '{}'", original.dir.string(), backup.dir.string());
  ASSERT_EQ(std::system(cp.c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(change_passphrase_of(original, "changed pass 1"));
  ASSERT_NO_FATAL_FAILURE(change_passphrase_of(original, "changed pass 2"));

  expect_opens_and_reads(backup, "the backup");
  expect_opens_and_reads(original, "the original");
  original.stop();
  backup.stop();
  EXPECT_EQ(items_naming(original).size(), 3u) << "its first key and one per change";
  ASSERT_EQ(items_naming(backup).size(), 1u);
  EXPECT_EQ(items_naming(backup)[0].installation, installation_of(backup));
  EXPECT_EQ(listed_items().size(), 4u) << "every item names one of the two folders";
  bool current_named = false;
  for (const ListedItem &item : items_naming(original))
    current_named = current_named || item.installation == installation_of(original);
  EXPECT_TRUE(current_named);
}

// Runs `command`, the exit status; its output, trimmed, in `out`.
int run_command(const std::string &command, std::string *out = nullptr) {
  std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen((command + " 2>/dev/null").c_str(), "r"),
                                              pclose);
  if (!pipe)
    return -1;
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr)
    text += buffer;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.pop_back();
  if (out != nullptr)
    *out = text;
  return pclose(pipe.release());
}

// An ext4 image attached to a loop device and mounted; detached and unmounted when done.
struct LoopMount {
  std::filesystem::path image, at;
  std::vector<std::string> devices;
  bool mounted = false;
  std::string attach() {
    std::string device;
    if (run_command(fmt::format("losetup -f --show '{}'", image.string()), &device) != 0)
      return {};
    devices.push_back(device);
    return device;
  }
  bool mount(const std::string &device) {
    mounted = run_command(fmt::format("mount '{}' '{}'", device, at.string())) == 0;
    return mounted;
  }
  void unmount() {
    if (mounted) {
      EXPECT_EQ(run_command(fmt::format("umount '{}'", at.string())), 0);
    }
    mounted = false;
  }
  ~LoopMount() {
    unmount();
    for (const std::string &device : devices)
      run_command(fmt::format("losetup -d '{}'", device));
  }
};

std::uint64_t device_of(const std::filesystem::path &path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_dev) : 0;
}

// A data folder on a disk that comes back under another device number (here: the same ext4
// image mounted from another loop device) is the same folder: it keeps its id, adds no item and
// opens with its app lock off, start after start. Needs root and loop devices; skipped without.
TEST_F(Keyring, AFolderRemountedUnderAnotherDeviceKeepsItsIdAndAddsNoItem) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting a loop device needs root";
  testing::TempDir scratch;
  LoopMount disk;
  disk.image = scratch.path / "disk.img";
  disk.at = scratch.path / "mnt";
  std::filesystem::create_directory(disk.at);
  if (run_command(fmt::format("truncate -s 16M '{}' && mkfs.ext4 -q -F '{}'", disk.image.string(),
                              disk.image.string())) != 0)
    GTEST_SKIP() << "mkfs.ext4 is not available";
  const std::string first = disk.attach();
  if (first.empty() || !disk.mount(first))
    GTEST_SKIP() << "loop devices cannot be attached or mounted here";

  std::vector<std::string> before;
  {
    DataFolder f;
    f.dir = disk.at / "data";
    ASSERT_NO_FATAL_FAILURE(first_run_with_lock_off(f, "first pass 1"));
  }
  const std::uint64_t first_device = device_of(disk.at);
  auto items_before = keyring_items();
  ASSERT_EQ(items_before.size(), 1u);
  disk.unmount();

  // The first device stays attached, so the next one is another.
  const std::string second = disk.attach();
  ASSERT_FALSE(second.empty());
  ASSERT_NE(second, first);
  ASSERT_TRUE(disk.mount(second));
  ASSERT_NE(device_of(disk.at), first_device) << "the remount must show another device number";

  DataFolder f;
  f.dir = disk.at / "data";
  for (int start = 1; start <= 4; ++start) {
    const std::string who = fmt::format("start {} after the remount", start);
    expect_opens_and_reads(f, who);
    f.stop();
    EXPECT_EQ(installation_of(f), items_before[0].first) << who;
    EXPECT_EQ(keyring_items(), items_before) << who;
  }
  disk.unmount();
}

} // namespace
} // namespace vellacorde::encryption
