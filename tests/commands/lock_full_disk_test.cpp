// A full data disk: the unlock's own bookkeeping (the stored flag, the failure count, the
// lock-out end) cannot be written, and the user must still get in with the right passphrase,
// while wrong ones keep counting toward the lock-out in memory.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "commands/lock_fixture.hpp"

namespace vellacorde::lock_test {
namespace {

constexpr const char *kRight = R"({"success":true,"failed_attempts":0,"lockout_seconds":null})";

// Every change to `settings` fails as on a full disk.
void refuse_settings_writes(testing::TestDb &t) {
  for (const char *event : {"INSERT", "UPDATE", "DELETE"}) {
    t.exec(std::string("CREATE TRIGGER full_") + event + " BEFORE " + event +
           " ON settings BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  }
}

TEST_F(LockTest, OnAFullDiskTheRightPassphraseUnlocksAndWrongOnesStillLockOut) {
  set_up_passphrase();
  ASSERT_EQ(call("lock_app"), "null");
  refuse_settings_writes(t);

  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}), kRight);
  EXPECT_EQ(call("check_lock_status"), "false");
  EXPECT_EQ(setting("app_locked"), "true"); // could not be stored, and need not be

  encryption::lock_app(t.session);
  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 1!"}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 2!"}}),
            R"({"success":false,"failed_attempts":2,"lockout_seconds":null})");
  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 3!"}}),
            R"({"success":false,"failed_attempts":3,"lockout_seconds":300})");
  EXPECT_EQ(setting("failed_attempts"), std::nullopt);
  EXPECT_EQ(setting("lockout_until"), std::nullopt);

  // The lock-out held in memory refuses even the right passphrase, and survives the page
  // reading the lock state again.
  *now += 100;
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":false,"failed_attempts":3,"lockout_seconds":200})");
  EXPECT_EQ(call("get_lock_state"), R"({"has_passphrase":true,"is_locked":true,"lockout_until":)" +
                                        std::to_string(*now + 200) + "}");
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}),
            R"({"success":false,"failed_attempts":3,"lockout_seconds":200})");

  // Once it has ended the right passphrase gets in, and counting starts afresh.
  *now += 200;
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}), kRight);
  encryption::lock_app(t.session);
  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 4!"}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
}

// The same on a real file system that has run out of space. Mounting needs privileges; without
// them the case is skipped (the injected failure above still runs).
TEST_F(LockTest, OnARealFullDiskTheUnlockSucceedsAndTheDataCanBeRead) {
  namespace fs = std::filesystem;
  const fs::path disk = t.dir.path / "disk";
  fs::create_directories(disk);
  if (::mount("vellacorde-test", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};

  auto opened = db::Database::open((disk / "vellacorde.db").string());
  ASSERT_TRUE(opened) << opened.error();
  t.db = std::move(*opened);
  set_up_passphrase();
  Json trust_id;
  ASSERT_NO_FATAL_FAILURE(add_trust_with_email("Full Disk Trust", trust_id));
  ASSERT_EQ(call("lock_app"), "null");

  // Fill the disk to the last byte.
  {
    std::FILE *filler = std::fopen((disk / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  auto probe = t.conn().execute("INSERT INTO settings (key, value) VALUES ('probe', 'x')");
  ASSERT_FALSE(probe);
  ASSERT_EQ(probe.error(), "database or disk is full");

  EXPECT_EQ(call("unlock_app", {{"passphrase", "not it 1!"}}),
            R"({"success":false,"failed_attempts":1,"lockout_seconds":null})");
  EXPECT_EQ(call("unlock_app", {{"passphrase", kPassphrase}}), kRight);
  EXPECT_EQ(call("check_lock_status"), "false");
  expect_email_reads_back(trust_id);
  t.db.reset(); // closed before the disk goes
}

} // namespace
} // namespace vellacorde::lock_test
