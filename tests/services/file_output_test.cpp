#include "services/file_output.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/docx_service.hpp"
#include "services/pdf_service.hpp"
#include "services_test_support.hpp"

namespace vellacorde::services {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

mode_t mode_of(const std::string &path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Makes writes beyond `bytes` fail with EFBIG, like a disk that fills up mid-file.
struct FileSizeLimit {
  rlimit saved{};
  void (*saved_handler)(int) = nullptr;
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved);
    saved_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, saved_handler);
  }
};

// Each document writer, with inputs that make a small but real file.
struct Generator {
  std::string name;
  std::function<Result<std::string>(const std::string &)> write;
};

std::vector<Generator> generators() {
  terms_document::TermsFields terms;
  terms.trust_name = "Rivera Family Trust";
  terms.state = "CA";
  terms.trust_type = "living";
  terms.terms = "ARTICLE I\nThe trust is declared.";
  certificate::CertificateFields certificate;
  certificate.trust_name = "Rivera Family Trust";
  certificate.powers = {""};
  return {
      {"terms pdf",
       [=](const std::string &p) {
         return PdfService::generate_terms_pdf(terms_document::build_document(terms), p);
       }},
      {"terms docx",
       [=](const std::string &p) {
         return DocxService::generate_terms_docx(terms_document::build_document(terms), p);
       }},
      {"certificate pdf",
       [=](const std::string &p) {
         return PdfService::generate_certificate_pdf(certificate::build_document(certificate), p);
       }},
  };
}

TEST(FileOutput, NewFileReplacedFileAndPermissions) {
  TempDir dir;
  const mode_t old_mask = ::umask(022);
  const std::string fresh = dir.file("fresh.bin");
  ASSERT_TRUE(write_file_atomic(fresh, "first"));
  EXPECT_EQ(read_file(fresh), "first");
  EXPECT_EQ(mode_of(fresh), 0644u);

  const std::string kept = dir.file("kept.bin");
  write_file(kept, std::string(5000, 'o'));
  ::chmod(kept.c_str(), 0640);
  ASSERT_TRUE(write_file_atomic(kept, "short"));
  EXPECT_EQ(read_file(kept), "short"); // nothing of the longer old content is left
  EXPECT_EQ(mode_of(kept), 0640u);
  EXPECT_EQ(dir.entry_count(), 2u); // no temporary file left beside them
  ::umask(old_mask);
}

TEST(FileOutput, PrivateFilesAreTheUsersAlone) {
  struct Case {
    mode_t mask;
    std::optional<mode_t> existing; // the bits of a file already at the target
    mode_t expected;
  };
  const Case cases[] = {
      {022, std::nullopt, 0600}, // the usual mask would give 0644
      {002, std::nullopt, 0600},  {077, std::nullopt, 0600},
      {0277, std::nullopt, 0400}, // never wider than the mask allows
      {022, 0644, 0644},          // a file the user widened stays as the user left it
      {022, 0600, 0600},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.mask) + " " +
                 ::testing::PrintToString(c.existing.value_or(0)));
    TempDir dir;
    const std::string target = dir.file("export.pdf");
    if (c.existing) {
      write_file(target, "older");
      ::chmod(target.c_str(), *c.existing);
    }
    const mode_t saved = ::umask(c.mask);
    auto written = write_private_file_atomic(target, "personal data");
    ::umask(saved);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_file(target), "personal data");
    EXPECT_EQ(mode_of(target), c.expected);
    EXPECT_EQ(dir.entry_count(), 1u);
  }
}

// The caller's choice of bits, under the mask 027, for a new file and for one replacing a file
// of 0644.
TEST(FileOutput, TheCallerChoosesTheMode) {
  struct Case {
    const char *name;
    FileMode mode;
    mode_t fresh;
    mode_t replaced;
  };
  const Case cases[] = {
      {"private, replaced keeps its bits", {0600, std::nullopt, true}, 0600, 0644},
      {"private, replaced made private", {0600, std::nullopt, false}, 0600, 0600},
      {"exact bits past the mask", {0660, 0660, false}, 0660, 0660},
  };
  const mode_t saved = ::umask(027);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string fresh = dir.file("fresh.json");
    ASSERT_TRUE(write_file_whole(fresh, "new", c.mode));
    EXPECT_EQ(mode_of(fresh), c.fresh);
    const std::string replaced = dir.file("replaced.json");
    write_file(replaced, "older");
    ::chmod(replaced.c_str(), 0644);
    ASSERT_TRUE(write_file_whole(replaced, "newer", c.mode));
    EXPECT_EQ(read_file(replaced), "newer");
    EXPECT_EQ(mode_of(replaced), c.replaced);
    EXPECT_EQ(dir.entry_count(), 2u);
  }
  ::umask(saved);
}

// A process that dies mid-write leaves its temporary file behind: even that one is private.
TEST(FileOutput, PrivateTemporaryFileIsPrivateWhileWritten) {
  TempDir dir;
  const std::string target = dir.file("terms.json");
  const mode_t saved = ::umask(022);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{1000, 1000};
    ::signal(SIGXFSZ, SIG_DFL); // exceeding the limit kills the writer mid-file
    ::setrlimit(RLIMIT_FSIZE, &limit);
    (void)write_private_file_atomic(target, std::string(100000, 'p'));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::umask(saved);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> left;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path))
    left.push_back(entry.path().string());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0], target);
  EXPECT_EQ(mode_of(left[0]), 0600u);
}

TEST(FileOutput, FailuresLeaveTargetAsItWasAndNoTemporaryFile) {
  TempDir dir;
  // A folder that does not exist: the system's text, nothing created.
  auto missing = write_file_atomic(dir.file("missing/out.pdf"), "data");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_EQ(dir.entry_count(), 0u);

  // The target is a folder: the rename fails, the folder stays, the temporary file goes.
  std::filesystem::create_directory(dir.path / "folder");
  auto folder = write_file_atomic(dir.file("folder"), "data");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "folder"));
  EXPECT_EQ(dir.entry_count(), 1u);

  // The disk fills up mid-write: the old file is untouched.
  const std::string target = dir.file("terms.pdf");
  write_file(target, "old contents");
  {
    FileSizeLimit limit(1000);
    auto full = write_file_atomic(target, std::string(5000, 'n'));
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), "File too large");
  }
  EXPECT_EQ(read_file(target), "old contents");
  EXPECT_EQ(dir.entry_count(), 2u);
}

TEST(FileOutput, DocumentWritersReportAndLeaveNothingBehind) {
  for (const auto &generator : generators()) {
    SCOPED_TRACE(generator.name);
    TempDir dir;
    auto missing = generator.write(dir.file("no/such/folder/out"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    EXPECT_EQ(dir.entry_count(), 0u);

    const std::string target = dir.file("out");
    write_file(target, "previous export");
    {
      FileSizeLimit limit(200);
      ASSERT_FALSE(generator.write(target));
    }
    EXPECT_EQ(read_file(target), "previous export");
    EXPECT_EQ(dir.entry_count(), 1u);

    auto written = generator.write(target);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, target);

    // A new document holds personal data: the user's alone, under the usual mask too.
    const mode_t saved = ::umask(022);
    auto fresh = generator.write(dir.file("fresh"));
    ::umask(saved);
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_EQ(mode_of(dir.file("fresh")), 0600u);
    EXPECT_GT(read_file(target).size(), 200u);
    EXPECT_EQ(dir.entry_count(), 2u);
  }
}

} // namespace
} // namespace vellacorde::services
