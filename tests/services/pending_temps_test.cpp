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
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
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

// A killed export whose temporary file, or the folder holding it, was replaced since: the file
// now at the noted path is another one, and stays.
TEST(PendingTemps, ANotedFileThatIsNoLongerTheOneWrittenStays) {
  const std::string big(64 * 1024, 'x');
  struct Case {
    const char *name;
    // Replaces what the killed write left at `temp` (in `folder`) by something else.
    std::function<void(const fs::path &folder, const fs::path &temp)> replace;
  };
  const Case cases[] = {
      {"another file of the same name",
       [](const fs::path &folder, const fs::path &temp) {
         std::ofstream(folder / "saved") << "the user's own";
         fs::rename(folder / "saved", temp);
       }},
      {"the same file, reached through another folder of the same path",
       [](const fs::path &folder, const fs::path &temp) {
         const fs::path moved = folder.string() + ".old";
         fs::rename(folder, moved);
         fs::create_directory(folder);
         fs::create_hard_link(moved / temp.filename(), temp);
       }},
      {"a symbolic link to it",
       [](const fs::path &folder, const fs::path &temp) {
         fs::rename(temp, folder / "kept.pdf");
         fs::create_symlink(folder / "kept.pdf", temp);
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir exports;
    const NotesFolder notes_folder;
    const fs::path folder = exports.path / "out";
    fs::create_directories(folder);
    killed_while_writing(notes_folder.path,
                         [&] { (void)write_file_atomic((folder / "terms.pdf").string(), big); });
    const std::vector<std::string> left = names_in(folder);
    ASSERT_EQ(left.size(), 1u);
    const fs::path temp = folder / left[0];
    c.replace(folder, temp);
    set_pending_temps_dir(notes_folder.path);
    EXPECT_EQ(remove_leftover_temps(), 0u);
    EXPECT_TRUE(fs::exists(fs::symlink_status(temp)));
    EXPECT_TRUE(names_in(notes_folder.path).empty()) << "the note goes all the same";
  }
}

// Runs a private write of `bytes` to `target` in a child process that kills itself (SIGKILL) at
// `point`, as the user's session ending or the system stopping it would; answers the temporary
// file's path the point was reached for.
fs::path killed_at(const fs::path &notes, TempPoint point, const fs::path &target,
                   const std::string &bytes) {
  int channel[2];
  if (::pipe(channel) != 0)
    return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    set_pending_temps_dir(notes);
    set_temp_point_hook_for_tests([&](TempPoint reached, const fs::path &temp) {
      if (reached != point)
        return;
      const std::string text = temp.string();
      if (::write(channel[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()))
        ::raise(SIGKILL);
      ::_exit(3);
    });
    (void)write_private_file_atomic(target.string(), bytes);
    ::_exit(2); // the point was never reached
  }
  ::close(channel[1]);
  std::string temp;
  char buffer[4096];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    temp.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the write should have been killed at its point";
  return temp;
}

std::string text_of(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Whatever the moment a write is killed, the next start leaves no temporary file of ours beside
// the target, and never removes what someone else put at the temporary file's name afterwards.
TEST(PendingTemps, AKillAtEveryPointOfATemporaryFilesCreation) {
  struct Point {
    const char *name;
    TempPoint point;
    bool file_exists; // the temporary file exists at this point
  };
  const Point points[] = {
      {"the note opened, not yet written", TempPoint::reserving, false},
      {"the name reserved", TempPoint::reserved, false},
      {"created, noted by its name alone", TempPoint::created, true},
      {"the note naming it being completed", TempPoint::completing, true},
      {"noted by its identity", TempPoint::noted, true},
      {"written", TempPoint::written, true},
      {"placed", TempPoint::placed, false},
  };
  struct After {
    const char *name;
    // Changes what stands at the temporary file's name `temp` in `folder` after the kill; for
    // every change but none, what stands there then is not ours and must stay.
    std::function<void(const fs::path &folder, const fs::path &temp, const fs::path &letter)>
        change;
  };
  const After afters[] = {
      {"nothing changed", nullptr},
      // Made beside it and moved over it, so that it cannot take the place of ours in the
      // file system too (a freed inode number is given again at once).
      {"someone else's file put at that name",
       [](const fs::path &folder, const fs::path &temp, const fs::path &) {
         std::ofstream(folder / "saved") << "someone else's";
         fs::rename(folder / "saved", temp);
       }},
      {"a link to the user's file put there",
       [](const fs::path &folder, const fs::path &temp, const fs::path &letter) {
         fs::create_symlink(letter, folder / "link");
         fs::rename(folder / "link", temp);
       }},
      {"an empty file of that name in another folder of the same path",
       [](const fs::path &folder, const fs::path &temp, const fs::path &) {
         fs::rename(folder, folder.string() + ".old");
         fs::create_directory(folder);
         std::ofstream{temp};
       }},
  };
  const std::string bytes = "ARTICLE I. The trust is declared.";
  for (const auto &p : points) {
    for (const auto &after : afters) {
      SCOPED_TRACE(std::string(p.name) + ", then " + after.name);
      TempDir exports;
      const NotesFolder notes_folder;
      const fs::path folder = exports.path / "out";
      fs::create_directories(folder);
      const fs::path letter = exports.path / "letter.pdf";
      std::ofstream(letter) << "the user's letter";
      const fs::path target = folder / "terms.docx";
      const fs::path temp = killed_at(notes_folder.path, p.point, target, bytes);
      ASSERT_EQ(temp.parent_path(), folder);
      ASSERT_TRUE(is_own_temp_name(temp.filename().string())) << temp;
      ASSERT_EQ(fs::exists(temp), p.file_exists);
      if (after.change)
        after.change(folder, temp, letter);
      const std::string others_text = text_of(temp);

      set_pending_temps_dir(notes_folder.path);
      const std::size_t removed = remove_leftover_temps();
      EXPECT_TRUE(!fs::exists(notes_folder.path) || names_in(notes_folder.path).empty());
      EXPECT_EQ(text_of(letter), "the user's letter");
      if (after.change) {
        EXPECT_EQ(removed, 0u);
        EXPECT_TRUE(fs::exists(fs::symlink_status(temp))) << "what stands there is not ours";
        EXPECT_EQ(text_of(temp), others_text);
        continue;
      }
      EXPECT_EQ(removed, p.file_exists ? 1u : 0u);
      const bool placed = p.point == TempPoint::placed;
      EXPECT_EQ(names_in(folder),
                placed ? std::vector<std::string>{"terms.docx"} : std::vector<std::string>{})
          << "no temporary file of ours is left";
      if (placed) {
        EXPECT_EQ(text_of(target), bytes);
      }
    }
  }
}

// An earlier release's note names only a path. It is trusted only for a file of ours inside the
// data folder the notes folder belongs to, reached without a symbolic link; a copy staged
// elsewhere by a killed run of that release stays.
TEST(PendingTemps, AnEarlierReleasesNoteIsTrustedOnlyInsideTheDataFolder) {
  TempDir elsewhere;
  const NotesFolder notes_folder;
  const fs::path data = notes_folder.data.path;
  fs::create_directories(notes_folder.path);
  fs::create_directories(data / "documents");
  fs::create_directories(elsewhere.path / "linked");
  fs::create_directory_symlink(elsewhere.path / "linked", data / "linked");
  const std::string name = ".vellacorde-staged.4321-7.tmp";
  struct Case {
    const char *name;
    fs::path noted; // the path the note names
    fs::path file;  // where the file really is
    bool removed;
  };
  const Case cases[] = {
      {"in the data folder's documents", data / "documents" / name, data / "documents" / name,
       true},
      {"in the data folder itself", data / ".terms.pdf.1-2-3.tmp", data / ".terms.pdf.1-2-3.tmp",
       true},
      {"outside the data folder", elsewhere.path / name, elsewhere.path / name, false},
      {"through a link inside the data folder", data / "linked" / name,
       elsewhere.path / "linked" / name, false},
      {"climbing out with ..", data / "documents" / ".." / ".." / elsewhere.path.filename() / name,
       elsewhere.path / name, false},
      {"not a name of ours", data / "documents" / "deed.pdf", data / "documents" / "deed.pdf",
       false},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(c.file) << "half a copy";
    std::ofstream(notes_folder.path / fmt::format("4321-{}.note", n++)) << c.noted.string();
    set_pending_temps_dir(notes_folder.path);
    EXPECT_EQ(remove_leftover_temps(), c.removed ? 1u : 0u);
    EXPECT_EQ(fs::exists(c.file), !c.removed);
    EXPECT_TRUE(names_in(notes_folder.path).empty());
    fs::remove(c.file);
  }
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
