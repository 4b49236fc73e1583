// What the native half keeps of a secret once it is used: a memory scan of a process serving
// the application's commands (the test harness, which runs the same dispatcher and cleanses
// requests and replies as the window's bridge does), after an unlock and after a lock, for
// the passphrase and for a protected value that was stored and read back decrypted.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness_process.hpp"
#include "support/json.hpp"

namespace vellacorde {
namespace {

namespace fs = std::filesystem;

using shell_test::Harness;

// How many times `needle` occurs in the readable memory of process `pid`.
int occurrences(pid_t pid, const std::string &needle) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY);
  if (mem < 0)
    throw std::runtime_error("cannot read the harness's memory");
  int found = 0;
  std::string line;
  std::vector<char> chunk;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, perms;
    fields >> range >> perms;
    if (perms.empty() || perms[0] != 'r' || line.find("[vvar]") != std::string::npos ||
        line.find("[vsyscall]") != std::string::npos)
      continue;
    unsigned long long begin = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
    unsigned long long end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
    constexpr std::size_t kChunk = 1 << 20;
    for (unsigned long long at = begin; at < end;) {
      // Chunks overlap by the needle's length, so that no occurrence is cut in two.
      std::size_t size = static_cast<std::size_t>(std::min<unsigned long long>(kChunk, end - at));
      chunk.resize(size);
      ssize_t n = ::pread(mem, chunk.data(), size, static_cast<off_t>(at));
      if (n <= 0)
        break;
      std::string_view view(chunk.data(), static_cast<std::size_t>(n));
      // An occurrence in the overlap may be counted twice; only none or some matters here.
      for (auto hit = view.find(needle); hit != std::string_view::npos;
           hit = view.find(needle, hit + 1))
        ++found;
      if (at + static_cast<unsigned long long>(n) >= end)
        break;
      at += static_cast<unsigned long long>(n) - std::min<std::size_t>(needle.size(), n);
    }
  }
  ::close(mem);
  return found;
}

TEST(Secrets, NeitherThePassphraseNorDecryptedValuesStayInTheNativeMemory) {
  std::string pattern = (fs::temp_directory_path() / "vellacorde-secrets-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  // Built at run time, so the harness's program text cannot hold them. The passphrase is short
  // enough to live inside a string object (on a stack), the planted value long enough for the
  // heap.
  const std::string passphrase = std::string("Vk7#") + "q2Zm!x9";
  const std::string planted = std::string("plant-") + std::to_string(::getpid()) + "@example.org";
  const std::string trust_name = std::string("Scan ") + "Family Trust";
  {
    Harness h(dir);
    h.call("get_lock_state", Json::object());
    h.call("set_passphrase", {{"passphrase", passphrase}});
    EXPECT_EQ(h.call("unlock_app", {{"passphrase", passphrase}})["success"], true);
    std::string trust =
        h.call("create_trust", {{"name", trust_name}, {"trustType", "living"}})["id"];
    h.call("create_entity", {{"entityType", "beneficiary"},
                             {"trustId", trust},
                             {"name", "Ada"},
                             {"data", {{"email", planted}}}});
    Json records = h.call("get_entities", {{"trustId", trust}});
    ASSERT_EQ(records["beneficiaries"][0]["email"], planted) << "read back decrypted";

    // The scan finds what the process still holds: the trust's name is plain data it keeps.
    EXPECT_GT(occurrences(h.pid, trust_name), 0);
    EXPECT_EQ(occurrences(h.pid, passphrase), 0) << "after the unlock";
    EXPECT_EQ(occurrences(h.pid, planted), 0) << "after the decrypted reply was handed on";

    h.call("lock_app", Json::object());
    EXPECT_EQ(occurrences(h.pid, passphrase), 0) << "after the lock";
    EXPECT_EQ(occurrences(h.pid, planted), 0) << "after the lock";
  }
  fs::remove_all(dir);
}

} // namespace
} // namespace vellacorde
