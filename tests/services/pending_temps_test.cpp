// A process killed in the middle of an export or a document copy leaves its temporary file
// beside the target; the next start removes exactly those files.
#include "services/pending_temps.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/backup_files.hpp"
#include "services/file_output.hpp"
#include "services_test_support.hpp"

namespace vellacorde::services {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::vector<std::string> names_in(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A data folder's notes folder; the process-wide setting is cleared however the test ends, so a
// failed assertion cannot leave it pointing at a removed folder for the tests after it.
struct NotesFolder {
  TempDir data;
  const fs::path path = data.path / "pending-writes";
  NotesFolder() = default;
  NotesFolder(const NotesFolder &) = delete;
  NotesFolder &operator=(const NotesFolder &) = delete;
  ~NotesFolder() { set_pending_temps_dir({}); }
};

// Runs `write` in a child process that the system kills once the file it writes passes 4 KiB
// (SIGXFSZ): a write interrupted half-way, with no chance to clean up.
void killed_while_writing(const fs::path &notes, const std::function<void()> &write) {
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    set_pending_temps_dir(notes);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    rlimit small{4096, 4096};
    ::signal(SIGXFSZ, SIG_DFL);
    ::setrlimit(RLIMIT_FSIZE, &small);
    write();
    ::_exit(0); // not reached: the write is killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write should have been killed";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
}

TEST(PendingTemps, TheNextStartRemovesWhatAKilledWriteLeft) {
  const std::string big(64 * 1024, 'x');
  struct Case {
    const char *name;
    std::function<void(const fs::path &folder)> write;
    const char *target;
  };
  const Case cases[] = {
      {"export",
       [&](const fs::path &folder) {
         (void)write_file_atomic((folder / "terms.pdf").string(), big);
       },
       "terms.pdf"},
      {"document copy",
       [&](const fs::path &folder) {
         auto batch = open_batch((folder / "copies").string());
         std::string why;
         if (batch)
           (void)stage_copy(*batch, (folder / "source.pdf").string(), "deed.pdf", why);
       },
       "copies/deed.pdf"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir exports;
    const NotesFolder notes_folder;
    const fs::path &notes = notes_folder.path;
    std::ofstream(exports.path / "source.pdf", std::ios::binary) << big;
    fs::create_directories(exports.path / "copies");
    killed_while_writing(notes, [&] { c.write(exports.path); });
    const fs::path target = exports.path / c.target;
    const fs::path folder = target.parent_path();
    EXPECT_FALSE(fs::exists(target));
    std::vector<std::string> left;
    for (const auto &name : names_in(folder))
      if (is_own_temp_name(name))
        left.push_back(name);
    ASSERT_EQ(left.size(), 1u) << "the killed write leaves its temporary file";

    // The user's own files beside it stay, a name of ours that was never noted too.
    std::ofstream(folder / "notes.tmp") << "mine";
    std::ofstream(folder / ".letter.pdf.1-2-3.tmp") << "not noted";
    set_pending_temps_dir(notes);
    EXPECT_EQ(remove_leftover_temps(), 1u);
    EXPECT_FALSE(fs::exists(folder / left[0]));
    EXPECT_TRUE(fs::exists(folder / "notes.tmp"));
    EXPECT_TRUE(fs::exists(folder / ".letter.pdf.1-2-3.tmp"));
    EXPECT_TRUE(names_in(notes).empty());
  }
}

TEST(PendingTemps, OnlyNotedFilesWithOurTemporaryNamesAreRemoved) {
  TempDir elsewhere;
  const NotesFolder notes_folder;
  const fs::path &notes = notes_folder.path;
  fs::create_directories(notes);
  const fs::path precious = elsewhere.path / "precious.pdf";
  const fs::path folder_named_like_ours = elsewhere.path / ".a.pdf.1-2-3.tmp";
  std::ofstream(precious) << "keep";
  fs::create_directories(folder_named_like_ours);
  std::ofstream(notes / "1-0.note") << precious.string();
  std::ofstream(notes / "1-1.note") << folder_named_like_ours.string();
  std::ofstream(notes / "1-2.note") << ".relative.pdf.1-2-3.tmp";
  set_pending_temps_dir(notes);
  EXPECT_EQ(remove_leftover_temps(), 0u);
  EXPECT_TRUE(fs::exists(precious));
  EXPECT_TRUE(fs::is_directory(folder_named_like_ours));
  EXPECT_TRUE(names_in(notes).empty());

  // A finished write leaves neither its temporary file nor its note.
  EXPECT_TRUE(write_file_atomic((elsewhere.path / "done.pdf").string(), "done"));
  EXPECT_TRUE(names_in(notes).empty());
  EXPECT_EQ(names_in(elsewhere.path),
            (std::vector<std::string>{".a.pdf.1-2-3.tmp", "done.pdf", "precious.pdf"}));
}

TEST(PendingTemps, ACopyLeftByAnEarlierReleaseIsRemoved) {
  TempDir folder;
  const NotesFolder notes_folder;
  const fs::path &notes = notes_folder.path;
  fs::create_directories(notes);
  const fs::path left = folder.path / ".vellacorde-staged.4321-7.tmp";
  std::ofstream(left) << "half a copy";
  std::ofstream(notes / "4321-0.note") << left.string();
  set_pending_temps_dir(notes);
  EXPECT_EQ(remove_leftover_temps(), 1u);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(names_in(notes).empty());
}

TEST(PendingTemps, OurTemporaryNames) {
  for (const char *name : {".terms.pdf.123-45-6.tmp", ".x.1-2-3.tmp", ".vellacorde-staged.9-0.tmp"})
    EXPECT_TRUE(is_own_temp_name(name)) << name;
  for (const char *name :
       {"terms.pdf", ".terms.pdf.tmp", "terms.pdf.1-2-3.tmp", ".terms.pdf.a-2-3.tmp", ".1-2-3.tmp",
        ".terms.pdf.1-2-3.tmp.bak", ".terms.pdf.1-2-3-4.tmp", ".deed.pdf.9-0.tmp",
        ".vellacorde-staged.9-0-1-2.tmp", ".vellacorde-staged-deed.pdf"})
    EXPECT_FALSE(is_own_temp_name(name)) << name;
}

} // namespace
} // namespace vellacorde::services
