// The one-instance lock on a data folder and the request that brings the running window
// to the front.
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "shell/instance.hpp"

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

TEST(InstanceLock, ASecondStartReachesTheHolderOnlyWhileItServes) {
  ScratchDir a;
  EXPECT_FALSE(ask_running_instance_to_show(a.path)) << "nobody serves yet";

  int shown = 0;
  serve_show_requests(a.path, [&shown] { ++shown; });
  ASSERT_TRUE(ask_running_instance_to_show(a.path));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (shown == 0 && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(fs::status(a.path / "vellacorde.sock").type(), fs::file_type::socket);
}

TEST(InstanceLock, AFolderPathTooLongForASocketStillLocks) {
  ScratchDir a;
  fs::path deep = a.path / std::string(120, 'd');
  fs::create_directories(deep);
  auto lock = lock_data_dir(deep);
  ASSERT_TRUE(lock && lock->has_value());
  serve_show_requests(deep, [] {});
  EXPECT_FALSE(ask_running_instance_to_show(deep));
}

// Closing the app and opening it again at once: the ending process still holds the lock for a
// moment but serves no window any more, so the new start waits for it instead of stopping.
TEST(InstanceLock, ASecondStartWaitsForAHolderThatNoLongerServes) {
  using namespace std::chrono_literals;
  ScratchDir a;
  auto holder = lock_data_dir(a.path);
  ASSERT_TRUE(holder && holder->has_value());
  int shown = 0;
  serve_show_requests(a.path, [&shown] { ++shown; });

  // Serving: asked, not waited for.
  auto asked = lock_or_show_running(a.path, 10s);
  ASSERT_TRUE(asked) << asked.error();
  EXPECT_FALSE(asked->has_value());

  stop_serving_show_requests(a.path);
  EXPECT_FALSE(ask_running_instance_to_show(a.path));
  // Still holding after the patience: nothing is taken.
  auto refused = lock_or_show_running(a.path, 300ms);
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_FALSE(refused->has_value());

  std::thread ending([&holder] {
    std::this_thread::sleep_for(300ms);
    holder->reset();
  });
  auto taken = lock_or_show_running(a.path, 10s);
  ending.join();
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_TRUE(taken->has_value()) << "the lock passes to the new start once let go";
}

} // namespace
} // namespace vellacorde::shell
