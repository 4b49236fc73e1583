#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "backup/backup_fixture.hpp"
#include "encryption/lock_state.hpp"
#include "support/json.hpp"

namespace vellacorde::testing {
namespace {

namespace fs = std::filesystem;

std::string export_to(TestDb &t, const fs::path &path) {
  return t.call("export_full_backup", {{"outputPath", path.string()}});
}

TEST(ExportFullBackup, WritesTheExactDocument) {
  TestDb t;
  insert_small_database(t);
  PinnedClock clock;
  const fs::path out = t.dir.path / "backup.json";

  EXPECT_EQ(export_to(t, out), "\"Backup saved to: " + out.string() + "\"");

  const std::string golden =
      read_text(fs::path(VELLACORDE_SOURCE_DIR) / "tests/fixtures/backup/small_backup.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(read_text(out), golden);
  // No document record names a file, so no documents folder is made.
  EXPECT_FALSE(fs::exists(t.dir.path / "documents"));
}

TEST(ExportFullBackup, EmptyDatabaseAndUnreadableClauseConfiguration) {
  TestDb t;
  PinnedClock clock;
  const fs::path out = t.dir.path / "empty.json";
  ASSERT_EQ(export_to(t, out), "\"Backup saved to: " + out.string() + "\"");
  EXPECT_EQ(read_text(out), "{\n  \"app_version\": \"1.0.0\",\n  \"backup_version\": \"1.0\",\n"
                            "  \"exported_at\": \"" +
                                std::string(kPinnedTime) + "\",\n  \"trusts\": []\n}");

  // A configuration that cannot be read as text is left out, not a failure.
  t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES ('t', 'T', 'living', "
         "'x', 'x'); INSERT INTO trust_clause_configs (trust_id, clauses) VALUES ('t', X'00ff');");
  ASSERT_EQ(export_to(t, out), "\"Backup saved to: " + out.string() + "\"");
  EXPECT_TRUE(Json::parse(read_text(out))["trusts"][0]["clause_configs"].is_null());
}

// A value the record kinds do not accept ends the export with the database layer's text (naming
// the trust a record belongs to), before any file or folder is made.
TEST(ExportFullBackup, UnreadableRowsFailTheExport) {
  struct Case {
    const char *setup;
    const char *error;
  };
  const Case cases[] = {
      {"UPDATE trusts SET is_draft = NULL WHERE id = 'trust-b'",
       "Invalid column type Null at index: 9, name: is_draft"},
      {"UPDATE trusts SET name = X'41' WHERE id = 'trust-b'",
       "Invalid column type Blob at index: 1, name: name"},
      // A record's row names the trust that holds it.
      {"UPDATE beneficiaries SET is_primary = 4294967296 WHERE id = 'ben-1'",
       "Could not read a record of trust \"Rivera Family Trust\": Integer 4294967296 out of "
       "range at index 12"},
      {"UPDATE assets SET value = 'lots' WHERE id = 'as-1'",
       "Could not read a record of trust \"Rivera Family Trust\": Invalid column type Text at "
       "index: 5, name: value"},
      {"UPDATE meeting_minutes SET votes_for = 2.5 WHERE id = 'mm-1'",
       "Could not read a record of trust \"Rivera Family Trust\": Invalid column type Real at "
       "index: 11, name: votes_for"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.setup);
    TestDb t;
    insert_small_database(t);
    t.exec("UPDATE documents SET file_path = '/nowhere/deed.pdf'");
    t.exec(c.setup);
    const fs::path out = t.dir.path / "backup.json";
    EXPECT_EQ(export_to(t, out), std::string("ERR: ") + c.error);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(t.dir.path / "documents"));
  }
}

struct DocumentFiles : ::testing::Test {
  TestDb t;
  fs::path sources = t.dir.path / "sources";
  fs::path out_dir = t.dir.path / "out";

  void SetUp() override {
    fs::create_directories(sources);
    fs::create_directories(out_dir);
    t.exec("INSERT INTO trusts (id, name, type, created_at, updated_at) VALUES "
           "('t1', 'One', 'living', 'x', 'x'), ('t2', 'Two', 'living', 'x', 'x')");
  }
  void add_document(const std::string &id, const std::string &trust, const std::string &name,
                    const std::string &path) {
    auto statement = t.conn().prepare(
        "INSERT INTO documents (id, trust_id, name, type, file_path) VALUES (?1, ?2, ?3, 'x', ?4)");
    ASSERT_TRUE(statement.has_value());
    statement->bind_all(id, trust, name, path);
    ASSERT_TRUE(statement->run().has_value());
  }
  // The export's reply and the warning lines it wrote.
  std::pair<std::string, std::string> run_export() {
    ::testing::internal::CaptureStderr();
    std::string reply =
        t.call("export_full_backup", {{"outputPath", (out_dir / "b.json").string()}});
    return {reply, ::testing::internal::GetCapturedStderr()};
  }
};

TEST_F(DocumentFiles, EquallyNamedDocumentsKeepTheirOwnCopies) {
  write_text(sources / "a", "first scan");
  write_text(sources / "b", "second scan");
  write_text(sources / "will", "the will");
  add_document("d1", "t1", "Scan.pdf", (sources / "a").string());
  add_document("d2", "t2", "Scan.pdf", (sources / "b").string());
  add_document("d3", "t2", "Will", (sources / "will").string());

  auto [reply, warnings] = run_export();
  EXPECT_EQ(reply, "\"Backup saved to: " + (out_dir / "b.json").string() + "\"");
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(read_text(out_dir / "documents/d1_Scan.pdf"), "first scan");
  EXPECT_EQ(read_text(out_dir / "documents/d2_Scan.pdf"), "second scan");
  EXPECT_EQ(read_text(out_dir / "documents/d3_Will"), "the will");
  // Each document names its own copy.
  const Json written = Json::parse(read_text(out_dir / "b.json"));
  EXPECT_EQ(written["trusts"][0]["entities"]["documents"][0]["copy_name"], "d1_Scan.pdf");
  EXPECT_EQ(written["trusts"][1]["entities"]["documents"][1]["copy_name"], "d3_Will");
}

// Sources that cannot or must not be copied are warned about, left out and named in the
// reply; names that are no plain file name are made safe, so their files are copied all the
// same, and nothing is written outside the documents folder or through a link in it.
TEST_F(DocumentFiles, UnsafeOrMissingSourcesAreLeftOutAndNamed) {
  write_text(sources / "real", "content");
  ASSERT_EQ(::mkfifo((sources / "fifo").c_str(), 0600), 0);
  fs::create_directories(out_dir / "documents");
  write_text(t.dir.path / "outside", "keep me");
  fs::create_symlink(t.dir.path / "outside", out_dir / "documents/d6_Linked");

  add_document("d1", "t1", "Missing", (sources / "missing").string());
  add_document("d2", "t1", "Relative", "real");
  add_document("d3", "t1", "Fifo", (sources / "fifo").string());
  add_document("d4", "t1", "../escape", (sources / "real").string());
  add_document("d5", "t1", "sub/inner", (sources / "real").string());
  add_document("d7", "t1", "Null", "");
  add_document("d8", "t1", std::string(300, 'n') + ".pdf", (sources / "real").string());

  // A relative path is never looked up in the working directory, even when it would match.
  const fs::path previous = fs::current_path();
  fs::current_path(sources);
  auto [reply, warnings] = run_export();
  fs::current_path(previous);

  EXPECT_EQ(reply, "\"Backup saved to: " + (out_dir / "b.json").string() +
                       ". 3 document files are not in the backup because they were not found or "
                       "are not regular files: Missing, Relative, Fifo.\"");
  EXPECT_EQ(warnings,
            "Warning: Document file not found, skipping: " + (sources / "missing").string() +
                "\n"
                "Warning: Could not copy document real: the path is not absolute\n"
                "Warning: Could not copy document " +
                (sources / "fifo").string() + ": not a regular file\n");
  EXPECT_FALSE(fs::exists(out_dir / "escape"));
  EXPECT_EQ(read_text(out_dir / "documents/d4_.._escape"), "content");
  EXPECT_EQ(read_text(out_dir / "documents/d5_sub_inner"), "content");
  const std::string long_copy = "d8_" + std::string(248, 'n') + ".pdf";
  ASSERT_EQ(long_copy.size(), 255u);
  EXPECT_EQ(read_text(out_dir / "documents" / long_copy), "content");
  EXPECT_FALSE(fs::exists(out_dir / "documents/d2_Relative"));
  EXPECT_FALSE(fs::exists(out_dir / "documents/d3_Fifo"));
  // A link already in the folder under another name is left as it is.
  EXPECT_TRUE(fs::is_symlink(out_dir / "documents/d6_Linked"));
  EXPECT_EQ(read_text(t.dir.path / "outside"), "keep me");
  const Json written = Json::parse(read_text(out_dir / "b.json"));
  for (const auto &document : written["trusts"][0]["entities"]["documents"]) {
    const bool copied = document["id"] == "d4" || document["id"] == "d5" || document["id"] == "d8";
    EXPECT_EQ(document["copy_name"].is_string(), copied) << document["id"];
  }
}

// Copies are never written through a documents folder that is a symbolic link, and a source
// that is one is not followed: each such copy is warned about and skipped. A linked folder
// leaves every document file out, and the reply says how many and why.
TEST_F(DocumentFiles, SymbolicLinksAreNeitherWrittenThroughNorCopied) {
  write_text(sources / "real", "content");
  write_text(t.dir.path / "secret", "secret");
  fs::create_symlink(t.dir.path / "secret", sources / "link");
  add_document("d1", "t1", "Linked source", (sources / "link").string());
  add_document("d2", "t1", "Real", (sources / "real").string());
  const std::string saved = "\"Backup saved to: " + (out_dir / "b.json").string();

  auto [reply, warnings] = run_export();
  EXPECT_EQ(reply, saved + ". 1 document file is not in the backup because it was not found or "
                           "is not a regular file: Linked source.\"");
  EXPECT_EQ(warnings, "Warning: Could not copy document " + (sources / "link").string() +
                          ": the document file is a symbolic link\n");
  EXPECT_FALSE(fs::exists(out_dir / "documents/d1_Linked source"));
  EXPECT_EQ(read_text(out_dir / "documents/d2_Real"), "content");

  fs::remove_all(out_dir / "documents");
  const fs::path elsewhere = t.dir.path / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, out_dir / "documents");
  const std::string two_left_out =
      ". 2 document files were not copied: the documents folder is a symbolic link.\"";
  std::tie(reply, warnings) = run_export();
  EXPECT_EQ(reply, saved + two_left_out);
  EXPECT_EQ(warnings, "Warning: Could not copy document " + (sources / "link").string() +
                          ": the documents folder is a symbolic link\n"
                          "Warning: Could not copy document " +
                          (sources / "real").string() +
                          ": the documents folder is a symbolic link\n");
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_TRUE(fs::is_symlink(out_dir / "documents"));
  EXPECT_TRUE(fs::exists(out_dir / "b.json")) << "the backup itself is written";

  // A link that points nowhere is not made into a folder either.
  fs::remove(out_dir / "documents");
  fs::create_directory_symlink(t.dir.path / "nowhere", out_dir / "documents");
  std::tie(reply, warnings) = run_export();
  EXPECT_EQ(reply, saved + two_left_out);
  EXPECT_FALSE(fs::exists(t.dir.path / "nowhere"));

  t.exec("DELETE FROM documents WHERE id = 'd1'");
  std::tie(reply, warnings) = run_export();
  EXPECT_EQ(reply,
            saved + ". 1 document file was not copied: the documents folder is a symbolic link.\"");
}

TEST_F(DocumentFiles, FolderThatCannotBeMadeFailsBeforeTheBackupIsWritten) {
  write_text(sources / "a", "x");
  add_document("d1", "t1", "A", (sources / "a").string());
  write_text(out_dir / "documents", "a file in the way");
  write_text(out_dir / "b.json", "old backup");

  auto [reply, warnings] = run_export();
  EXPECT_EQ(reply, "ERR: Not a directory");
  EXPECT_EQ(read_text(out_dir / "b.json"), "old backup");
}

TEST_F(DocumentFiles, RelativeOutputPathIsRepliedAsGiven) {
  write_text(sources / "a", "x");
  add_document("d1", "t1", "A", (sources / "a").string());
  const fs::path previous = fs::current_path();
  fs::current_path(out_dir);
  std::string reply = t.call("export_full_backup", {{"outputPath", "plain.json"}});
  fs::current_path(previous);
  EXPECT_EQ(reply, "\"Backup saved to: plain.json\"");
  EXPECT_TRUE(fs::exists(out_dir / "plain.json"));
  EXPECT_EQ(read_text(out_dir / "documents/d1_A"), "x");
}

// The user's own files beside a backup are never replaced: copies carry the record's id, a name
// already taken by other bytes ends the export before anything is written, and the same bytes
// already there serve as the copy (saving the backup to the same place again).
TEST_F(DocumentFiles, NeverReplacesAFileItDidNotWrite) {
  write_text(sources / "deed", "trust A's deed");
  add_document("d1", "t1", "deed.pdf", (sources / "deed").string());
  fs::create_directories(out_dir / "documents");
  write_text(out_dir / "documents/deed.pdf", "the user's own deed");

  auto [reply, warnings] = run_export();
  EXPECT_EQ(reply, "\"Backup saved to: " + (out_dir / "b.json").string() + "\"");
  EXPECT_EQ(read_text(out_dir / "documents/deed.pdf"), "the user's own deed");
  EXPECT_EQ(read_text(out_dir / "documents/d1_deed.pdf"), "trust A's deed");
  const std::string first = read_text(out_dir / "b.json");
  std::tie(reply, warnings) = run_export();
  EXPECT_EQ(reply, "\"Backup saved to: " + (out_dir / "b.json").string() + "\"")
      << "the same bytes under the same name are the copy";

  // Other bytes under the copy's name: refused before anything is written.
  write_text(out_dir / "documents/d1_deed.pdf", "someone else's file");
  write_text(out_dir / "b.json", "old backup");
  add_document("d2", "t2", "will.pdf", (sources / "deed").string());
  std::tie(reply, warnings) = run_export();
  EXPECT_EQ(reply, "ERR: The documents folder " + (out_dir / "documents").string() +
                       " already holds a file named \"d1_deed.pdf\" that this backup did not "
                       "write: choose another folder for the backup");
  EXPECT_EQ(read_text(out_dir / "b.json"), "old backup");
  EXPECT_EQ(read_text(out_dir / "documents/d1_deed.pdf"), "someone else's file");
  std::set<fs::path> entries;
  for (const auto &entry : fs::directory_iterator(out_dir / "documents"))
    entries.insert(entry.path().filename());
  EXPECT_EQ(entries, (std::set<fs::path>{"deed.pdf", "d1_deed.pdf"}));
  EXPECT_FALSE(first.empty());
}

// The backup, its documents folder and the copies hold personal data: only the user may read
// them, with the common mask 022 as with a strict one; a folder the user made keeps its mode.
TEST_F(DocumentFiles, FilesAndFolderArePrivate) {
  write_text(sources / "a", "x");
  add_document("d1", "t1", "A", (sources / "a").string());
  auto mode = [](const fs::path &path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    fs::remove_all(out_dir);
    fs::create_directories(out_dir);
    const mode_t previous = ::umask(mask);
    auto [reply, warnings] = run_export();
    ::umask(previous);
    EXPECT_EQ(reply, "\"Backup saved to: " + (out_dir / "b.json").string() + "\"");
    EXPECT_EQ(mode(out_dir / "b.json"), 0600u);
    EXPECT_EQ(mode(out_dir / "documents"), 0700u);
    EXPECT_EQ(mode(out_dir / "documents/d1_A"), 0600u);
  }
  fs::remove_all(out_dir / "documents");
  ASSERT_EQ(::mkdir((out_dir / "documents").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((out_dir / "documents").c_str(), 0755), 0);
  run_export();
  EXPECT_EQ(mode(out_dir / "documents"), 0755u);

  // A backup written over an older one is private again, whatever bits the older one had.
  ASSERT_EQ(::chmod((out_dir / "b.json").c_str(), 0644), 0);
  run_export();
  EXPECT_EQ(mode(out_dir / "b.json"), 0600u);
}

// A real I/O failure (a full disk) fails the export with the system's text; what it wrote is
// removed and an older backup at the path stays as it was.
TEST_F(DocumentFiles, AFullDiskFailsTheExportAndLeavesNothing) {
  const fs::path small = t.dir.path / "small";
  fs::create_directories(small);
  if (::geteuid() != 0 ||
      std::system(
          ("mount -t tmpfs -o size=64k tmpfs " + small.string() + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "needs a small tmpfs (root)";
  struct Unmount {
    fs::path path;
    ~Unmount() {
      if (std::system(("umount " + path.string()).c_str()) != 0)
        ADD_FAILURE() << "could not unmount the test's tmpfs at " << path;
    }
  } unmount{small};
  write_text(small / "b.json", "old backup");
  write_text(sources / "big", std::string(512 * 1024, 'x'));
  add_document("d1", "t1", "Big", (sources / "big").string());

  std::string reply = t.call("export_full_backup", {{"outputPath", (small / "b.json").string()}});
  EXPECT_EQ(reply, "ERR: Could not copy document " + (sources / "big").string() +
                       ": No space left on device");
  EXPECT_EQ(read_text(small / "b.json"), "old backup");
  std::set<fs::path> entries;
  for (const auto &entry : fs::directory_iterator(small))
    entries.insert(entry.path().filename());
  EXPECT_EQ(entries, (std::set<fs::path>{"b.json"})) << "no folder, copy or temporary file is left";
}

// The file carries the data key wrapped under the passphrase (with a salt of its own, never the
// verifier's, and never the key itself), and the trust's amendments and grantor versions.
TEST(ExportFullBackup, CarriesTheWrappedKeyAmendmentsAndGrantorVersions) {
  TestDb t;
  const fs::path out = t.dir.path / "backup.json";
  ASSERT_EQ(t.call("set_passphrase", {{"passphrase", "Oak-tree-branch-7"}}),
            "\"Passphrase set successfully\"");
  ASSERT_EQ(t.call_json("unlock_app", {{"passphrase", "Oak-tree-branch-7"}})["success"], true);
  const std::string trust = t.call_json("create_trust", {{"name", "T"},
                                                         {"trustType", "living"},
                                                         {"state", nullptr},
                                                         {"effectiveDate", nullptr}})["id"];
  t.call_json("create_entity", {{"entityType", "grantor"},
                                {"trustId", trust},
                                {"name", "G"},
                                {"data", {{"email", "g@example.com"}}}});
  const std::string amendment = t.call_json("create_amendment", {{"trustId", trust},
                                                                 {"name", "A1"},
                                                                 {"description", nullptr},
                                                                 {"effectiveDate", nullptr}})["id"];
  t.call_json("add_amendment_clause", {{"amendmentId", amendment},
                                       {"clauseId", ""},
                                       {"action", "add"},
                                       {"newText", "Text"},
                                       {"isIncludedInTerms", true}});
  ASSERT_EQ(export_to(t, out), "\"Backup saved to: " + out.string() + "\"");
  const std::string text = read_text(out);
  const Json written = Json::parse(text);

  const Json &key = written["encryption"];
  EXPECT_EQ(key["kdf"], "PBKDF2-HMAC-SHA-256");
  EXPECT_EQ(key["cipher"], "AES-256-GCM");
  EXPECT_EQ(key["iterations"], 600000);
  // The database's own wrap, copied as it stands, without the check value kept beside it.
  auto stored = t.conn().prepare("SELECT value FROM settings WHERE key = 'wrapped_data_key'");
  ASSERT_TRUE(stored && *stored->step());
  EXPECT_EQ(Json::parse(*stored->text(0))["encryption"], key);
  EXPECT_EQ(key["salt"].get<std::string>().size(), 24u);
  EXPECT_EQ(key["wrapped_key"].get<std::string>().size(), 80u);
  EXPECT_FALSE(key.contains("key_check"));
  const auto held = encryption::held_data_key(t.session);
  ASSERT_TRUE(held);
  EXPECT_EQ(text.find(held->to_hex()), std::string::npos) << "the key itself is never written";

  const Json &entry = written["trusts"][0];
  ASSERT_EQ(entry["amendments"].size(), 1u);
  const Json &written_amendment = entry["amendments"][0];
  EXPECT_EQ(written_amendment["name"], "A1");
  EXPECT_EQ(written_amendment["status"], "draft");
  ASSERT_EQ(written_amendment["clauses"].size(), 1u);
  EXPECT_EQ(written_amendment["clauses"][0]["is_included_in_terms"], true);
  EXPECT_EQ(written_amendment["clauses"][0]["new_text"], "Text");
  EXPECT_EQ(written_amendment["signatures"], Json::array());
  ASSERT_EQ(entry["grantor_versions"].size(), 1u);
  EXPECT_EQ(entry["grantor_versions"][0]["grantor_id"], entry["entities"]["grantors"][0]["id"]);
  EXPECT_NE(entry["grantor_versions"][0]["email"], "g@example.com") << "stored values, encrypted";
}

} // namespace
} // namespace vellacorde::testing
