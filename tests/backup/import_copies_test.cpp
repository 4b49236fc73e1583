// Where the imported documents' files go: into the application's own documents folder, private
// to the user, whatever folder the backup lies in (another backup beside it, read-only media);
// nothing of a failed or killed import is left behind, and long names are cut to fit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "backup/backup_fixture.hpp"
#include "services/backup_files.hpp"
#include "support/json.hpp"
#include "support/utf8.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;

std::set<fs::path> listing(const fs::path &dir) {
  std::set<fs::path> entries;
  if (!fs::exists(dir))
    return entries;
  for (const auto &entry : fs::directory_iterator(dir))
    entries.insert(entry.path().filename());
  return entries;
}

// A database with one trust holding documents of the given names, each file holding its name.
struct Source {
  TestDb db;
  explicit Source(const std::vector<std::string> &names, const std::string &content_prefix = "",
                  const std::string &id_prefix = "doc-") {
    db.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
            "('t1', 'One', 'living', 'x', 'x')");
    int n = 0;
    for (const auto &name : names) {
      const fs::path file = db.dir.path / ("file" + std::to_string(++n));
      write_text(file, content_prefix + name);
      auto insert = db.conn().prepare("INSERT INTO documents (id, trust_id, name, type, "
                                      "file_path) VALUES (?1, 't1', ?2, 'x', ?3)");
      EXPECT_TRUE(insert);
      insert->bind_all(id_prefix + std::to_string(n), name, file.string());
      EXPECT_TRUE(insert->run());
    }
  }
  void export_to(const fs::path &backup) {
    ASSERT_EQ(db.call("export_full_backup", {{"outputPath", backup.string()}}),
              "\"Backup saved to: " + backup.string() + "\"");
  }
};

Json import_reply(TestDb &t, const fs::path &backup) {
  const std::string reply = t.call("import_full_backup", {{"backupPath", backup.string()}});
  EXPECT_EQ(reply.rfind("ERR: ", 0), std::string::npos) << reply;
  return reply.rfind("ERR: ", 0) == 0 ? Json() : Json::parse(Json::parse(reply).get<std::string>());
}

// The documents' stored files, by document name.
std::map<std::string, std::string> stored_files(TestDb &t) {
  std::map<std::string, std::string> files;
  auto rows = t.conn().prepare("SELECT name, file_path FROM documents ORDER BY rowid");
  EXPECT_TRUE(rows);
  while (rows && *rows->step()) {
    auto path = rows->optional_text(1);
    files[*rows->text(0)] = path && *path ? read_text(**path) : "<no file>";
  }
  return files;
}

const Json kImportedOne = {{"errors", Json::array()}, {"imported", 1}};

// Two backups written to one folder, each with its own "deed.pdf": each restores its own.
TEST(ImportCopies, TwoBackupsInOneFolderEachRestoreTheirOwnDocuments) {
  TestDb target;
  const fs::path folder = target.dir.path / "backups";
  Source first({"deed.pdf"}, "first ");
  first.export_to(folder / "first.json");
  Source second({"deed.pdf"}, "second ", "other-");
  second.export_to(folder / "second.json");

  EXPECT_EQ(import_reply(target, folder / "second.json"), kImportedOne);
  EXPECT_EQ(stored_files(target),
            (std::map<std::string, std::string>{{"deed.pdf", "second deed.pdf"}}));
  target.exec("DELETE FROM documents");
  EXPECT_EQ(import_reply(target, folder / "first.json"), kImportedOne);
  EXPECT_EQ(stored_files(target),
            (std::map<std::string, std::string>{{"deed.pdf", "first deed.pdf"}}));
}

// A backup on read-only media imports every document with its file; nothing is written there.
TEST(ImportCopies, AReadOnlyBackupFolderImportsEveryFile) {
  TestDb target;
  const fs::path media = target.dir.path / "media";
  fs::create_directories(media);
  const bool mounted =
      ::geteuid() == 0 &&
      std::system(("mount -t tmpfs -o size=1m tmpfs " + media.string() + " 2>/dev/null").c_str()) ==
          0;
  struct Unmount {
    fs::path path;
    bool active;
    ~Unmount() {
      if (active && std::system(("umount " + path.string()).c_str()) != 0)
        ADD_FAILURE() << "could not unmount the test's tmpfs at " << path;
    }
  } unmount{media, mounted};
  if (::geteuid() == 0 && !mounted)
    GTEST_SKIP() << "root ignores permission bits and no tmpfs can be mounted here";

  Source source({"Will.pdf", "Deed.pdf"});
  source.export_to(media / "backup.json");
  const auto before = listing(media / "documents");
  if (mounted) {
    ASSERT_EQ(std::system(("mount -o remount,ro " + media.string()).c_str()), 0);
  } else {
    fs::permissions(media / "documents",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::permissions(media, fs::perms::owner_write, fs::perm_options::remove);
  }

  EXPECT_EQ(import_reply(target, media / "backup.json"), kImportedOne);
  EXPECT_EQ(stored_files(target), (std::map<std::string, std::string>{{"Deed.pdf", "Deed.pdf"},
                                                                      {"Will.pdf", "Will.pdf"}}));
  EXPECT_EQ(listing(media / "documents"), before);
  if (!mounted)
    fs::permissions(media, fs::perms::owner_all, fs::perm_options::add);
}

// An import that fails (here a record without its required name in a later trust) leaves no
// copy behind, nor any temporary file.
TEST(ImportCopies, AFailedImportLeavesNoCopies) {
  Source source({"Will.pdf"});
  const fs::path backup = source.db.dir.path / "b/backup.json";
  source.export_to(backup);
  Json document = Json::parse(read_text(backup));
  document["trusts"].push_back(
      {{"trust", {{"name", "Bad"}}}, {"entities", {{"beneficiaries", {{{"email", "e"}}}}}}});
  write_text(backup, indented(document));

  TestDb target;
  EXPECT_EQ(target.call("import_full_backup", {{"backupPath", backup.string()}}),
            "ERR: NOT NULL constraint failed: beneficiaries.name");
  EXPECT_EQ(listing(fs::path(target.path()).parent_path() / "documents"), std::set<fs::path>{});
  EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM documents"), 0);
}

// What a killed import left is settled by the next one: a copy whose record was committed is
// put in place, one whose record was rolled back is removed; the folder's other files stay.
TEST(ImportCopies, AKilledImportIsFinishedOrUndoneByTheNext) {
  TestDb target;
  const fs::path copies = fs::path(target.path()).parent_path() / "documents";
  fs::create_directories(copies);
  const std::string prefix(services::kTempPrefix);
  write_text(copies / (prefix + "kept_Will.pdf"), "committed");
  write_text(copies / (prefix + "gone_Deed.pdf"), "rolled back");
  write_text(copies / "notes.txt", "not the import's");
  target.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
              "('t', 'T', 'living', 'x', 'x')");
  auto insert = target.conn().prepare(
      "INSERT INTO documents (id, trust_id, name, type, file_path) VALUES ('kept', 't', "
      "'Will.pdf', 'x', ?1)");
  ASSERT_TRUE(insert);
  insert->bind(1, (copies / "kept_Will.pdf").string());
  ASSERT_TRUE(insert->run());

  const fs::path empty = target.dir.path / "empty.json";
  write_text(empty, R"({"backup_version":"1.0","trusts":[]})");
  EXPECT_EQ(import_reply(target, empty), (Json{{"errors", Json::array()}, {"imported", 0}}));
  EXPECT_EQ(listing(copies), (std::set<fs::path>{"kept_Will.pdf", "notes.txt"}));
  EXPECT_EQ(read_text(copies / "kept_Will.pdf"), "committed");
}

// Names up to the file-system limit export and import: the copies' names are cut to fit,
// keeping the extension and whole characters.
TEST(ImportCopies, LongNamesAreCutKeepingTheExtension) {
  const std::string accented = "\xc3\xa9"; // two bytes
  std::vector<std::string> names;
  for (std::size_t length : {219u, 236u, 255u})
    names.push_back(std::string(length - 4, 'n') + ".pdf");
  std::string wide;
  while (wide.size() < 250)
    wide += accented;
  names.push_back(wide + ".pdf");
  Source source(names);
  const fs::path backup = source.db.dir.path / "b/backup.json";
  source.export_to(backup);
  for (const auto &copy : listing(backup.parent_path() / "documents")) {
    EXPECT_LE(copy.string().size(), 255u);
    EXPECT_TRUE(copy.string().ends_with(".pdf")) << copy;
    EXPECT_FALSE(utf8::first_invalid(copy.string())) << copy;
  }

  TestDb target;
  EXPECT_EQ(import_reply(target, backup), kImportedOne);
  auto files = stored_files(target);
  ASSERT_EQ(files.size(), names.size());
  for (const auto &name : names)
    EXPECT_EQ(files[name], name);
  for (const auto &copy : listing(fs::path(target.path()).parent_path() / "documents")) {
    EXPECT_LE(copy.string().size(), 255u);
    EXPECT_TRUE(copy.string().ends_with(".pdf")) << copy;
    EXPECT_FALSE(utf8::first_invalid(copy.string())) << copy;
  }
}

// The imported copies and their folder are private to the user.
TEST(ImportCopies, CopiesArePrivate) {
  Source source({"Will.pdf"});
  const fs::path backup = source.db.dir.path / "b/backup.json";
  source.export_to(backup);
  ASSERT_EQ(::chmod((backup.parent_path() / "documents" / "doc-1_Will.pdf").c_str(), 0644), 0);
  TestDb target;
  const mode_t previous = ::umask(022);
  const Json reply = import_reply(target, backup);
  ::umask(previous);
  EXPECT_EQ(reply, kImportedOne);
  const fs::path copies = fs::path(target.path()).parent_path() / "documents";
  struct stat info {};
  ASSERT_EQ(::stat(copies.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  for (const auto &copy : listing(copies)) {
    ASSERT_EQ(::stat((copies / copy).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << copy;
  }
}

} // namespace
} // namespace vellacorde::testing
