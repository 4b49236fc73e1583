// Start-up of the real executable in a real window. Runs under a virtual X server and a
// private session bus (CTest starts it through xvfb-run and dbus-run-session). Every child
// gets its own home and XDG folders, so nothing of the user's is touched.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "child_process.hpp"
#include "harness_process.hpp"
#include "loopback.hpp"
#include "support/json.hpp"
#include "x11_windows.hpp"

namespace vellacorde {
namespace {

using namespace shell_test;

class Startup : public ::testing::Test {
protected:
  fs::path dir;
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vellacorde-startup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::vector<std::string> app() { return {VELLACORDE_APP}; }
  static std::vector<std::string> probe(const fs::path &report, const fs::path &dialog_dir = {}) {
    std::vector<std::string> argv{VELLACORDE_PROBE, "--report", report.string()};
    if (!dialog_dir.empty()) {
      argv.push_back("--dialog-dir");
      argv.push_back(dialog_dir.string());
    }
    return argv;
  }
};

// Positions of the lines holding `needles`, in that order; fails when one is missing.
void expect_in_order(const std::string &text, const std::vector<std::string> &needles) {
  std::size_t at = 0;
  for (const std::string &n : needles) {
    std::size_t found = text.find(n, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << n << "\nin:\n" << text;
    at = found + n.size();
  }
}

TEST_F(Startup, FirstStartCreatesAPrivateFolderAndTheDatabaseThenALaterStartUsesThem) {
  Child child(dir / "first");
  // Missing parents too.
  child.env["XDG_DATA_HOME"] = (dir / "first" / "nested" / "data").string();
  const fs::path app_dir = dir / "first" / "nested" / "data" / "com.vellacorde.app";
  const fs::path db = app_dir / "vellacorde.db";

  child.start(app(), /*log_info=*/true);
  ASSERT_TRUE(child.wait_for_output("Vellacorde initialized successfully", 60s)) << child.err();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(child.running()) << "the app should keep serving its window";
  std::string err = child.err();
  child.stop();

  expect_in_order(err, {"vellacorde_lib: Vellacorde starting...",
                        "vellacorde_lib: Database path: \"" + db.string() + "\"",
                        "vellacorde_lib: Vellacorde initialized successfully"});
  for (const std::string &line : lines_of(err)) {
    if (line.find("vellacorde_lib:") != std::string::npos) {
      EXPECT_NE(line.find(" info "), std::string::npos) << line;
    }
  }

  struct stat st {};
  ASSERT_EQ(stat(app_dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_TRUE(fs::is_regular_file(db));
  EXPECT_EQ(read_file(db).substr(0, 16), std::string("SQLite format 3\0", 16));
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  const ino_t inode = st.st_ino;

  Child again(dir / "first");
  again.env["XDG_DATA_HOME"] = child.env["XDG_DATA_HOME"];
  again.start(app(), /*log_info=*/true);
  ASSERT_TRUE(again.wait_for_output("Vellacorde initialized successfully", 60s)) << again.err();
  again.stop();
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, inode) << "the existing database file is used, not replaced";
}

TEST_F(Startup, ThePageIsServedAndCallsTheNativeHalf) {
  Child child(dir / "probe");
  fs::create_directories(dir / "dialogs");
  child.start(probe(dir / "report.json", dir / "dialogs"), /*log_info=*/false);
  Finished f = child.wait(120s);
  ASSERT_FALSE(f.timed_out) << f.err;
  ASSERT_EQ(f.exit_code, 0) << "closing the window ends the process normally\n" << f.err;

  Json r = Json::parse(read_file(dir / "report.json"), nullptr, false);
  ASSERT_TRUE(r.is_object()) << read_file(dir / "report.json");
  ASSERT_FALSE(r.contains("error")) << r.dump(2);
  EXPECT_EQ(r["loop_ended"], true);

  // The window "main".
  EXPECT_EQ(r["window"]["title"], "Vellacorde");
  EXPECT_EQ(r["window"]["name"], "main");
  EXPECT_EQ(r["window"]["size"], Json({1200, 800}));
  EXPECT_EQ(r["window"]["has_icon"], true);
  EXPECT_EQ(r["window"]["developer_extras"], false);
  EXPECT_EQ(r["size_after_shrink"], Json({800, 600})) << "no smaller than 800 x 600";

  // The page as the user sees it, and its assets as the page fetches them.
  const Json &page = r["page"];
  EXPECT_EQ(page["url"], "vellacorde://localhost/");
  EXPECT_EQ(page["title"], "Vellacorde");
  EXPECT_EQ(page["lang"], "en");
  EXPECT_EQ(page["heading"], "Secure Your Vellacorde") << "a first start asks for a passphrase";
  EXPECT_EQ(page["body_margin"], "0px") << "the stylesheet applies";
  EXPECT_EQ(page["route_serves_page"], true);
  ASSERT_EQ(page["assets"].size(), 2u);
  for (const auto &[path, asset] : page["assets"].items()) {
    EXPECT_EQ(asset["status"], 200) << path;
    fs::path built = fs::path(VELLACORDE_WEB_DIST) / path.substr(1);
    ASSERT_TRUE(fs::exists(built)) << path;
    EXPECT_EQ(asset["size"], fs::file_size(built)) << path << " is served whole";
    EXPECT_EQ(asset["type"], asset["kind"] == "script" ? "text/javascript" : "text/css") << path;
  }

  // The bridge: replies as JSON text, rejections with the bare text.
  EXPECT_EQ(page["ping_raw"], Json({{"ok", "\"pong\""}}));
  EXPECT_EQ(page["unknown"], Json({{"err", "Command get_Trusts not found"}}));
  EXPECT_EQ(page["other_shell_call"], Json({{"err", "Command plugin:opener|open_url not found"}}));
  EXPECT_EQ(page["dialog_bad_options"],
            Json({{"err", "invalid dialog options: `title` must be a string"}}));
  EXPECT_EQ(page["bad_message"], "invalid call: expected an object with a `cmd` string");

  // The content security policy holds in the engine: no eval, no inline script, nothing
  // from the network, no frames or objects, and the page's own script still runs.
  const Json &policy = r["policy"];
  EXPECT_EQ(policy["evalBlocked"], true) << policy.dump();
  EXPECT_EQ(policy["functionBlocked"], true) << policy.dump();
  EXPECT_EQ(policy["inlineRan"], false) << policy.dump();
  EXPECT_EQ(policy["fetchRemote"], "refused") << policy.dump();
  EXPECT_EQ(policy["ownFetch"], 200) << policy.dump();
  for (const char *directive :
       {"script-src", "img-src", "connect-src", "frame-src", "object-src"}) {
    EXPECT_NE(std::find(policy["violations"].begin(), policy["violations"].end(), directive),
              policy["violations"].end())
        << directive << " in " << policy.dump();
  }

  // Navigation stays on our page and opens no window.
  EXPECT_EQ(r["navigation"]["url"], "vellacorde://localhost/");
  EXPECT_EQ(r["navigation"]["window_open"], nullptr);

  // File dialogs, modal over the window, with the page's options.
  const Json &save = r["save_dialog"];
  EXPECT_EQ(save["title"], "Save Backup");
  EXPECT_EQ(save["action"], 1); // GTK_FILE_CHOOSER_ACTION_SAVE
  EXPECT_EQ(save["current_name"], "vellacorde-backup.json");
  EXPECT_EQ(save["current_folder"], (dir / "dialogs").string());
  EXPECT_EQ(save["filters"], Json({"JSON Files"}));
  EXPECT_EQ(save["modal"], true);
  EXPECT_EQ(save["transient_for_main"], true);
  const Json &open = r["open_dialog"];
  EXPECT_EQ(open["title"], "Select Backup File");
  EXPECT_EQ(open["action"], 0); // GTK_FILE_CHOOSER_ACTION_OPEN
  EXPECT_EQ(open["select_multiple"], true);
  EXPECT_EQ(r["dialog_replies"]["save"],
            Json({{"ok", Json((dir / "dialogs" / "vellacorde-backup.json").string()).dump()}}));
  EXPECT_EQ(r["dialog_replies"]["open"], Json({{"ok", "null"}}));

  // With the log filter unset, a good start writes none of its info lines.
  for (const char *quiet :
       {"Vellacorde starting...", "Database path:", "Vellacorde initialized successfully"}) {
    EXPECT_EQ(f.err.find(quiet), std::string::npos) << quiet << "\n" << f.err;
  }

  // Local storage is kept across a restart.
  EXPECT_EQ(page["local_storage_before"], nullptr);
  Child again(dir / "probe");
  again.start(probe(dir / "report2.json"), /*log_info=*/false);
  Finished f2 = again.wait(120s);
  ASSERT_EQ(f2.exit_code, 0) << f2.err;
  Json r2 = Json::parse(read_file(dir / "report2.json"), nullptr, false);
  ASSERT_TRUE(r2.is_object());
  EXPECT_EQ(r2["page"]["local_storage_before"], "kept");
  EXPECT_EQ(r2["page"]["ping_raw"], Json({{"ok", "\"pong\""}}));
}

TEST_F(Startup, ASecondStartOnTheSameDataFolderShowsTheRunningWindowAndEndsWithoutOpeningIt) {
  Child first(dir / "first");
  first.start(app(), /*log_info=*/true);
  ASSERT_TRUE(first.wait_for_output("Vellacorde initialized successfully", 60s)) << first.err();

  // The app and the test harness alike: the message, status 0, and no database opened.
  struct Case {
    const char *name;
    std::vector<std::string> argv;
  };
  const fs::path app_dir = fs::path(first.env["XDG_DATA_HOME"]) / "com.vellacorde.app";
  const Case cases[] = {
      {"app", app()},
      {"harness", {VELLACORDE_INVOKE, "--data-dir", app_dir.string()}},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Child second(dir / ("second" + std::to_string(n++)));
    second.env["XDG_DATA_HOME"] = first.env["XDG_DATA_HOME"];
    second.start(c.argv, /*log_info=*/true);
    Finished f = second.wait(60s);
    ASSERT_FALSE(f.timed_out) << f.err;
    EXPECT_EQ(f.exit_code, 0) << f.err;
    EXPECT_NE(f.err.find("Vellacorde is already running\n"), std::string::npos) << f.err;
    EXPECT_EQ(f.err.find("Database path:"), std::string::npos) << f.err;
  }
  EXPECT_TRUE(first.wait_for_output("Another start asked for the window", 30s)) << first.err();
  EXPECT_TRUE(first.running());

  // Another data folder is another instance.
  Child other(dir / "other");
  other.start(app(), /*log_info=*/true);
  EXPECT_TRUE(other.wait_for_output("Vellacorde initialized successfully", 60s)) << other.err();
  other.stop();
  first.stop();
}

// Another data folder whose vellacorde.db is the running instance's file (a symbolic link to it,
// or a hard link) is the same database: its start is refused as a second start is, so it cannot
// write under a data key the running one has since replaced. The values all read back after.
TEST_F(Startup, AnotherFolderReachingTheRunningDatabaseIsRefusedAndChangesNothing) {
  const std::string passphrase = "Correct horse 12";
  const std::string email = "ada@example.org";
  Child first(dir / "first");
  const fs::path app_dir = fs::path(first.env["XDG_DATA_HOME"]) / "com.vellacorde.app";
  const fs::path db = app_dir / "vellacorde.db";
  std::string trust;
  {
    shell_test::Harness h(app_dir);
    h.call("set_passphrase", {{"passphrase", passphrase}});
    ASSERT_EQ(h.call("unlock_app", {{"passphrase", passphrase}})["success"], true);
    trust = h.call("create_trust", {{"name", "Oak Trust"}, {"trustType", "living"}})["id"];
    h.call("create_entity", {{"entityType", "beneficiary"},
                             {"trustId", trust},
                             {"name", "Ada"},
                             {"data", {{"email", email}}}});
  }
  first.start(app(), /*log_info=*/true);
  ASSERT_TRUE(first.wait_for_output("Vellacorde initialized successfully", 60s)) << first.err();

  struct Case {
    const char *name;
    std::function<void(const fs::path &link)> link;
    bool harness;
  };
  const auto symlink = [&](const fs::path &link) { fs::create_symlink(db, link); };
  const auto hard_link = [&](const fs::path &link) { fs::create_hard_link(db, link); };
  const Case cases[] = {
      {"app, symbolic link", symlink, false},
      {"harness, symbolic link", symlink, true},
      {"app, hard link", hard_link, false},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Child second(dir / ("second" + std::to_string(n++)));
    const fs::path second_dir = fs::path(second.env["XDG_DATA_HOME"]) / "com.vellacorde.app";
    fs::create_directories(second_dir);
    c.link(second_dir / "vellacorde.db");
    // Were it let in, it would move the data to a passphrase of its own under the running one.
    second.input = dir / "change.txt";
    std::ofstream(*second.input)
        << compact(Json{{"cmd", "unlock_app"}, {"args", {{"passphrase", passphrase}}}}) << "\n"
        << compact(Json{
               {"cmd", "change_passphrase"},
               {"args", {{"currentPassphrase", passphrase}, {"newPassphrase", "Another one 34"}}}})
        << "\n";
    if (c.harness)
      second.start({VELLACORDE_INVOKE, "--data-dir", second_dir.string()}, /*log_info=*/true);
    else
      second.start(app(), /*log_info=*/true);
    Finished f = second.wait(30s);
    EXPECT_FALSE(f.timed_out) << f.err;
    EXPECT_EQ(f.exit_code, 0) << f.err;
    EXPECT_NE(f.err.find("Vellacorde is already running\n"), std::string::npos) << f.err;
    EXPECT_EQ(f.err.find("Database path:"), std::string::npos) << f.err;
    EXPECT_EQ(second.out(), "") << "no request was served";
  }
  EXPECT_TRUE(first.running());
  first.stop();

  shell_test::Harness after(app_dir);
  ASSERT_EQ(after.call("unlock_app", {{"passphrase", passphrase}})["success"], true);
  Json records = after.call("get_entities", {{"trustId", trust}});
  ASSERT_EQ(records["beneficiaries"].size(), 1u) << records.dump();
  EXPECT_EQ(records["beneficiaries"][0]["email"], email);
}

// The window suites' older-folder tool replaces a folder's database: never under a process
// still on it (an app that outlived its session's end), which would go on writing a file no
// longer there while the next start opens the tool's.
TEST_F(Startup, TheOlderFolderToolLeavesAFolderInUseAsItIs) {
  const fs::path app_dir = dir / "data" / "com.vellacorde.app";
  const fs::path db = app_dir / "vellacorde.db";
  shell_test::Harness running(app_dir);
  running.call("set_passphrase", {{"passphrase", "Correct horse 12"}});
  ASSERT_EQ(running.call("unlock_app", {{"passphrase", "Correct horse 12"}})["success"], true);
  const std::string trust =
      running.call("create_trust", {{"name", "Oak Trust"}, {"trustType", "living"}})["id"];
  struct stat before {};
  ASSERT_EQ(::stat(db.c_str(), &before), 0);

  Child tool(dir / "tool");
  tool.start(
      {VELLACORDE_OLDER_FOLDER, "--data-dir", app_dir.string(), "--passphrase", "Correct horse 12"},
      /*log_info=*/false);
  Finished f = tool.wait(60s);
  ASSERT_FALSE(f.timed_out) << f.err;
  EXPECT_NE(f.exit_code, 0) << f.err;
  EXPECT_NE(f.err.find("Vellacorde is already running"), std::string::npos) << f.err;
  EXPECT_EQ(tool.out(), "");
  struct stat after {};
  ASSERT_EQ(::stat(db.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the database file was replaced";
  Json trusts = running.call("get_trusts", Json::object());
  ASSERT_EQ(trusts.size(), 1u) << trusts.dump();
  EXPECT_EQ(trusts[0]["id"], trust);
}

// Started again from the desktop while it runs: the launch's startup notice is handed to the
// running window, which takes the launch's id and ends the notice (the launcher's busy
// feedback), rather than being left to time out.
TEST_F(Startup, ASecondLaunchHandsItsStartupNoticeToTheRunningWindow) {
  Child first(dir / "first");
  first.start(app(), /*log_info=*/true);
  ASSERT_TRUE(first.wait_for_output("Vellacorde initialized successfully", 60s)) << first.err();
  EXPECT_EQ(window_text_property("Vellacorde", "_NET_STARTUP_ID"), "");

  StartupMessages notices;
  const std::string id = "launcher/vellacorde/4242-0-test_TIME4242";
  Child second(dir / "second");
  second.env["XDG_DATA_HOME"] = first.env["XDG_DATA_HOME"];
  second.env["DESKTOP_STARTUP_ID"] = id;
  second.start(app(), /*log_info=*/true);
  Finished f = second.wait(60s);
  ASSERT_FALSE(f.timed_out) << f.err;
  EXPECT_EQ(f.exit_code, 0) << f.err;
  EXPECT_NE(f.err.find("Vellacorde is already running\n"), std::string::npos) << f.err;
  EXPECT_TRUE(first.wait_for_output("Another start asked for the window", 30s)) << first.err();
  EXPECT_EQ(window_text_property("Vellacorde", "_NET_STARTUP_ID"), id);
  EXPECT_TRUE(notices.wait_for("remove: ID=\"" + id + "\"", 30s))
      << ::testing::PrintToString(notices.complete);
  first.stop();
}

// Each kind of request the harness cannot serve gets its own answer: a text past the parser's
// limits says which limit, anything else that is no request says what a request is.
// The first process still ends (commands finish, the database closes) while the user starts the
// app again: that start waits for it rather than stopping as "already running" with no window.
TEST_F(Startup, ClosingTheWindowAndStartingAgainAtOnceOpensTheApp) {
  Child first(dir / "first");
  first.start(app(), /*log_info=*/true);
  ASSERT_TRUE(first.wait_for_output("Vellacorde initialized successfully", 60s)) << first.err();
  ASSERT_TRUE(close_window_titled("Vellacorde", 30s)) << first.err();
  Child again(dir / "again");
  again.env["XDG_DATA_HOME"] = first.env["XDG_DATA_HOME"];
  again.start(app(), /*log_info=*/true);
  EXPECT_TRUE(again.wait_for_output("Vellacorde initialized successfully", 60s)) << again.err();
  EXPECT_EQ(again.err().find("already running"), std::string::npos) << again.err();
  Finished ended = first.wait(60s);
  EXPECT_EQ(ended.exit_code, 0) << ended.err;
  EXPECT_TRUE(again.running());
  again.stop();
}

TEST_F(Startup, TheHarnessTellsEachUnusableRequestApart) {
  Child child(dir / "harness");
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  child.input = dir / "requests.txt";
  std::ofstream(*child.input) << "1e400\n"
                              << deep << "\n[1]\nnot json\n"
                              << R"({"cmd":"has_passphrase"})"
                              << "\n";
  const fs::path app_dir = dir / "harness-data";
  child.start({VELLACORDE_INVOKE, "--data-dir", app_dir.string()}, /*log_info=*/false);
  Finished f = child.wait(60s);
  ASSERT_FALSE(f.timed_out) << f.err;
  EXPECT_EQ(f.exit_code, 0) << f.err;
  const std::string not_a_request =
      R"({"err":"request must be a JSON object with a string \"cmd\""})";
  EXPECT_EQ(lines_of(child.out()),
            (std::vector<std::string>{R"({"err":"invalid request: number out of range: 1e400"})",
                                      R"({"err":"invalid request: nested deeper than 512 levels"})",
                                      not_a_request, not_a_request, R"({"ok":false})"}))
      << f.err;
}

// Lines of ours on standard error, the logger's prefix (time and level) cut off.
std::vector<std::string> our_lines(const std::string &err) {
  std::vector<std::string> out;
  for (const std::string &line : lines_of(err)) {
    std::size_t at = line.find("vellacorde_lib: ");
    if (at != std::string::npos) {
      EXPECT_NE(line.find(" error "), std::string::npos) << line;
      out.push_back("log: " + line.substr(at + 16));
    } else if (line.starts_with("Failed") || line.starts_with("Database") ||
               line.starts_with("unable") || line.starts_with("error")) {
      out.push_back(line);
    }
  }
  return out;
}

// Each failed start shows why in a message dialog, then ends with status 101 once the dialog is
// closed; its lines on standard error are written before.
TEST_F(Startup, SetupFailuresEndTheProcessWithStatus101AndTheirLines) {
  struct Case {
    const char *name;
    std::function<void(const fs::path &app_dir)> prepare;
    std::vector<std::string> lines;
  };
  const std::string not_db = "this is a text file, not a database. " + std::string(200, 'x');
  const Case cases[] = {
      {"plain file where the folder should be",
       [](const fs::path &app_dir) {
         fs::create_directories(app_dir.parent_path());
         std::ofstream(app_dir) << "in the way";
       },
       {"log: Failed to create app data dir: File exists",
        "Failed to create app data dir: File exists",
        "Failed to setup app: error encountered during setup hook: Failed to create app data "
        "dir: File exists"}},
      {"file that is not a database",
       [&](const fs::path &app_dir) {
         fs::create_directories(app_dir);
         std::ofstream(app_dir / "vellacorde.db") << not_db;
       },
       {"log: Failed to initialize database: file is not a database",
        "Database initialization failed: file is not a database",
        "Failed to setup app: error encountered during setup hook: Database initialization "
        "failed: file is not a database"}},
      {"another program's database",
       [](const fs::path &app_dir) {
         fs::create_directories(app_dir);
         sqlite3 *db = nullptr;
         ASSERT_EQ(sqlite3_open((app_dir / "vellacorde.db").c_str(), &db), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES (1)",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       },
       {"log: Failed to initialize database: {db} is not a Vellacorde database",
        "Database initialization failed: {db} is not a Vellacorde database",
        "Failed to setup app: error encountered during setup hook: Database initialization "
        "failed: {db} is not a Vellacorde database"}},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Child child(dir / std::to_string(n++));
    const fs::path app_dir = fs::path(child.env["XDG_DATA_HOME"]) / "com.vellacorde.app";
    c.prepare(app_dir);
    const std::string before =
        fs::is_directory(app_dir) ? read_file(app_dir / "vellacorde.db") : read_file(app_dir);
    child.start(app(), /*log_info=*/false);
    EXPECT_TRUE(child.wait_for_output("Failed to setup app:", 60s)) << child.err();
    EXPECT_TRUE(child.running()) << "the dialog keeps the process until it is closed";
    EXPECT_TRUE(close_window_titled("Vellacorde could not start", 30s)) << child.err();
    Finished f = child.wait(60s);
    ASSERT_FALSE(f.timed_out) << f.err;
    EXPECT_EQ(f.exit_code, 101) << f.err;
    std::vector<std::string> lines = c.lines;
    for (auto &line : lines) {
      if (auto at = line.find("{db}"); at != std::string::npos)
        line.replace(at, 4, (app_dir / "vellacorde.db").string());
    }
    EXPECT_EQ(our_lines(f.err), lines) << f.err;
    const std::string after =
        fs::is_directory(app_dir) ? read_file(app_dir / "vellacorde.db") : read_file(app_dir);
    EXPECT_EQ(after, before) << "a failed start leaves the file as it was";
  }
}

TEST_F(Startup, WithoutADisplayTheRunFailsWithStatus101BeforeTheSetupStep) {
  Child child(dir / "nodisplay");
  child.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  child.start(app(), /*log_info=*/false);
  Finished f = child.wait(60s);
  ASSERT_FALSE(f.timed_out) << f.err;
  EXPECT_EQ(f.exit_code, 101) << f.err;
  EXPECT_NE(f.err.find("error while running the Vellacorde application: "), std::string::npos)
      << f.err;
  EXPECT_FALSE(fs::exists(fs::path(child.env["XDG_DATA_HOME"]) / "com.vellacorde.app"));
}

mode_t mode_of(const fs::path &path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST_F(Startup, FilesAnEarlierStartLeftReadableByOthersAreMadePrivate) {
  const mode_t saved = umask(022); // the children inherit the usual mask
  Child first(dir / "wide");
  const fs::path app_dir = fs::path(first.env["XDG_DATA_HOME"]) / "com.vellacorde.app";
  const fs::path db = app_dir / "vellacorde.db";
  first.start(app(), /*log_info=*/true);
  ASSERT_TRUE(first.wait_for_output("Vellacorde initialized successfully", 60s)) << first.err();
  first.stop();
  EXPECT_EQ(mode_of(app_dir), 0700u);
  EXPECT_EQ(mode_of(db), 0600u);

  // As an earlier version left them: readable by every account on the machine.
  fs::permissions(app_dir, static_cast<fs::perms>(0755));
  fs::permissions(db, static_cast<fs::perms>(0644));
  for (const char *suffix : {"-wal", "-shm"}) {
    std::ofstream(db.string() + suffix).flush();
    fs::permissions(db.string() + suffix, static_cast<fs::perms>(0644));
  }
  Child again(dir / "wide-again"); // its own standard error, not the first start's
  again.env["XDG_DATA_HOME"] = first.env["XDG_DATA_HOME"];
  again.start(app(), /*log_info=*/true);
  ASSERT_TRUE(again.wait_for_output("Vellacorde initialized successfully", 60s)) << again.err();
  again.stop();
  umask(saved);
  EXPECT_EQ(mode_of(app_dir), 0700u);
  EXPECT_EQ(mode_of(db), 0600u);
  EXPECT_EQ(mode_of(db.string() + "-wal"), 0600u);
  EXPECT_EQ(mode_of(db.string() + "-shm"), 0600u);
}

// Whether something accepts connections on 127.0.0.1:`port`, tried for up to `limit`.
bool accepts(int port, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    int fd = connect_loopback(port);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    std::this_thread::sleep_for(200ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// WebKit opens an inspector port when either variable is set; through it another local account,
// or a web page in the user's browser, could run script in the page and read decrypted records.
// The shipped program clears both; the automation program, which WebKitWebDriver reaches through
// the first, keeps them.
TEST_F(Startup, TheShippedWindowOpensNoInspectorPort) {
  struct Case {
    const char *name;
    std::vector<std::string> argv;
    bool port_expected;
  };
  const Case cases[] = {
      {"automation program", {VELLACORDE_AUTOMATION, "--automation"}, true},
      {"shipped program", app(), false},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Child child(dir / ("inspector" + std::to_string(n++)));
    const int remote = free_port();
    const int http = free_port();
    child.env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(remote);
    child.env["WEBKIT_INSPECTOR_HTTP_SERVER"] = "127.0.0.1:" + std::to_string(http);
    child.start(c.argv, /*log_info=*/true);
    ASSERT_TRUE(child.wait_for_output("Vellacorde initialized successfully", 60s)) << child.err();
    // The ports open with the web view; the page is being loaded by now. (The remote
    // inspector's port waits for WebKitWebDriver, so only the HTTP one shows it is honoured.)
    EXPECT_EQ(accepts(http, c.port_expected ? 30s : 5s), c.port_expected) << "HTTP inspector";
    if (!c.port_expected) {
      EXPECT_FALSE(accepts(remote, 1s)) << "remote inspector";
    }
    child.stop();
  }
}

} // namespace
} // namespace vellacorde
