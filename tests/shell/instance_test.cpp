// The one-instance lock on a data folder and the request that brings the running window
// to the front.
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/instance.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::shell {
namespace {

namespace fs = std::filesystem;

struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "vellacorde-instance-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~ScratchDir() { fs::remove_all(path); }
};

TEST(InstanceLock, OneHolderPerFolderUntilItLetsGo) {
  ScratchDir a, b;
  auto first = lock_data_dir(a.path);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ(fs::status(a.path / "vellacorde.lock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A second taker (another open of the file, as another process would make) is refused.
  auto second = lock_data_dir(a.path);
  ASSERT_TRUE(second) << second.error();
  EXPECT_FALSE(second->has_value());

  auto elsewhere = lock_data_dir(b.path);
  ASSERT_TRUE(elsewhere && elsewhere->has_value()) << "another folder is another instance";

  first->reset();
  auto after = lock_data_dir(a.path);
  ASSERT_TRUE(after) << after.error();
  EXPECT_TRUE(after->has_value()) << "released with its holder";
}

TEST(InstanceLock, ALockFileThatIsALinkOrAMissingFolderIsAnError) {
  ScratchDir a;
  fs::create_symlink(a.path / "elsewhere", a.path / "vellacorde.lock");
  auto linked = lock_data_dir(a.path);
  EXPECT_FALSE(linked);
  EXPECT_FALSE(fs::exists(a.path / "elsewhere")) << "nothing created through the link";
  auto missing = lock_data_dir(a.path / "absent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// The database file's lock goes with the file, whatever name reaches it: the file itself
// through another open, a symbolic link to it (followed before the file exists, which creates
// it), a hard link. SQLite works on the file beside it, and closing its connection (which drops
// every POSIX lock this process has on the file) leaves it held.
TEST(InstanceLock, TheDatabaseFileIsLockedWhateverNameReachesIt) {
  using namespace std::chrono_literals;
  ScratchDir a, b;
  const fs::path db = a.path / "vellacorde.db";
  fs::create_symlink(db, b.path / "linked.db");
  auto first = lock_database_file(b.path / "linked.db", 0ms);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->has_value());
  ASSERT_TRUE(fs::is_regular_file(db)) << "created through the link";
  EXPECT_EQ(fs::status(db).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  {
    auto conn = sqlite::Connection::open(db.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(conn) << conn.error();
    auto wrote =
        conn->exec("BEGIN IMMEDIATE; CREATE TABLE t (x); INSERT INTO t VALUES (1); COMMIT");
    ASSERT_TRUE(wrote) << wrote.error();
  }
  fs::create_hard_link(db, b.path / "hard.db");
  for (const fs::path &name : {db, b.path / "linked.db", b.path / "hard.db"}) {
    SCOPED_TRACE(name);
    auto other = lock_database_file(name, 0ms);
    ASSERT_TRUE(other) << other.error();
    EXPECT_FALSE(other->has_value());
  }

  // A link that points at another file is another database.
  fs::create_symlink(b.path / "own.db", a.path / "elsewhere.db");
  auto elsewhere = lock_database_file(a.path / "elsewhere.db", 0ms);
  ASSERT_TRUE(elsewhere && elsewhere->has_value());

  // A holder that is ending lets go within the patience.
  std::thread ending([&first] {
    std::this_thread::sleep_for(300ms);
    first->reset();
  });
  auto taken = lock_database_file(db, 10s);
  ending.join();
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_TRUE(taken->has_value());
  auto missing = lock_database_file(a.path / "absent" / "vellacorde.db", 0ms);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// Runs `ask` on a thread of its own, as a second process would, while this thread serves the
// main loop; its result.
template <class Ask> auto while_serving(Ask ask) {
  auto asked = std::async(std::launch::async, ask);
  while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
    g_main_context_iteration(nullptr, FALSE);
  return asked.get();
}

std::chrono::steady_clock::time_point in(std::chrono::milliseconds wait) {
  return std::chrono::steady_clock::now() + wait;
}

// A request written by hand, as another program of the user's could send it.
void send_raw(const fs::path &dir, const std::string &request) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (dir / "vellacorde.sock").string();
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  char reply[16];
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, 5) == 0)
    g_main_context_iteration(nullptr, FALSE);
  (void)::recv(fd, reply, sizeof reply, 0);
  ::close(fd);
}

TEST(InstanceLock, ASecondStartReachesTheHolderOnlyWhileItServesAndHandsOverItsLaunchId) {
  using namespace std::chrono_literals;
  ScratchDir a;
  EXPECT_FALSE(ask_running_instance_to_show(a.path, "", in(10s))) << "nobody serves yet";

  std::vector<std::string> ids;
  bool window_open = true;
  serve_show_requests(a.path, [&](const std::string &id, std::function<void(bool)> answer) {
    ids.push_back(id);
    answer(window_open);
  });
  EXPECT_EQ(fs::status(a.path / "vellacorde.sock").type(), fs::file_type::socket);
  const std::string launch = "desktop/launcher/4242-0-host_TIME123456";
  EXPECT_TRUE(while_serving([&] { return ask_running_instance_to_show(a.path, launch, in(10s)); }));
  EXPECT_TRUE(while_serving([&] { return ask_running_instance_to_show(a.path, "", in(10s)); }));
  // An id that is no startup id is not handed on; the window is still shown.
  send_raw(a.path, "show two words\n");
  send_raw(a.path, std::string("show ctl\x01") + "\n");
  send_raw(a.path, "show " + std::string(300, 'x') + "\n");
  // Anything else is no request.
  send_raw(a.path, "quit\n");
  EXPECT_EQ(ids, (std::vector<std::string>{launch, "", "", "", ""}));

  // The window is closing: the request is not confirmed, and the asker goes on waiting.
  window_open = false;
  EXPECT_FALSE(while_serving([&] { return ask_running_instance_to_show(a.path, "", in(10s)); }));
  stop_serving_show_requests(a.path);
}

// The window has closed and the loop no longer runs, but the process has not let go of its
// socket yet: a start in that moment must not take the accepted connection for a shown window.
TEST(InstanceLock, AStartAskingAsTheWindowClosesIsLetGoWithoutAnAnswer) {
  using namespace std::chrono_literals;
  ScratchDir a;
  int shown = 0;
  serve_show_requests(a.path, [&](const std::string &, std::function<void(bool)> answer) {
    ++shown;
    answer(true);
  });
  const auto started = std::chrono::steady_clock::now();
  auto asked = std::async(std::launch::async,
                          [&] { return ask_running_instance_to_show(a.path, "", in(20s)); });
  // The request is connected and sent; the loop that would read it is not run.
  std::this_thread::sleep_for(300ms);
  stop_serving_show_requests(a.path);
  EXPECT_FALSE(asked.get());
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "let go at once, not timed out";
  for (int i = 0; i < 20; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(fs::exists(a.path / "vellacorde.sock"));
}

TEST(InstanceLock, AFolderPathTooLongForASocketStillLocks) {
  ScratchDir a;
  fs::path deep = a.path / std::string(120, 'd');
  fs::create_directories(deep);
  auto lock = lock_data_dir(deep);
  ASSERT_TRUE(lock && lock->has_value());
  serve_show_requests(deep,
                      [](const std::string &, std::function<void(bool)> answer) { answer(true); });
  EXPECT_FALSE(ask_running_instance_to_show(deep, "", in(std::chrono::seconds(1))));
}

// Closing the app and opening it again at once: the ending process still holds the lock for a
// moment but serves no window any more, so the new start waits for it instead of stopping.
TEST(InstanceLock, ASecondStartWaitsForAHolderThatNoLongerServes) {
  using namespace std::chrono_literals;
  ScratchDir a;
  auto holder = lock_data_dir(a.path);
  ASSERT_TRUE(holder && holder->has_value());
  int shown = 0;
  serve_show_requests(a.path, [&shown](const std::string &, std::function<void(bool)> answer) {
    ++shown;
    answer(true);
  });

  // Serving: asked, not waited for.
  auto asked = while_serving([&] { return lock_or_show_running(a.path, "", 10s); });
  ASSERT_TRUE(asked) << asked.error();
  EXPECT_FALSE(asked->has_value());
  EXPECT_EQ(shown, 1);

  stop_serving_show_requests(a.path);
  EXPECT_FALSE(ask_running_instance_to_show(a.path, "", in(10s)));
  // Still holding after the patience: nothing is taken.
  auto refused = lock_or_show_running(a.path, "", 300ms);
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_FALSE(refused->has_value());

  std::thread ending([&holder] {
    std::this_thread::sleep_for(300ms);
    holder->reset();
  });
  auto taken = lock_or_show_running(a.path, "", 10s);
  ending.join();
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_TRUE(taken->has_value()) << "the lock passes to the new start once let go";
}

} // namespace
} // namespace vellacorde::shell
