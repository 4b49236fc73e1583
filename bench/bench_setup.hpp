#pragma once
// What every benchmark needs before it measures: a scratch folder, a database in it with one
// trust, and a setup step that stops the run when it fails, since a benchmark of a half-built
// fixture would print numbers for the wrong work.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "commands/trusts.hpp"
#include "db/database.hpp"
#include "encryption/credential_store.hpp"
#include "support/result.hpp"

namespace vellacorde::bench {

inline void must(const Status &status) {
  if (!status) {
    std::fprintf(stderr, "bench setup failed: %s\n", status.error().text.c_str());
    std::exit(1);
  }
}

inline void must(bool ok, std::string_view what) {
  if (!ok) {
    std::fprintf(stderr, "bench failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::exit(1);
  }
}

inline double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// A command and its baseline timed in the same iterations: the command's time is the
// iteration's; the baseline's mean (in ms, under `baseline_name`) and the ratio of the totals
// are the counters.
struct PairedTimes {
  double command_total = 0;
  double baseline_total = 0;

  void add(benchmark::State &state, std::chrono::steady_clock::duration command,
           std::chrono::steady_clock::duration baseline) {
    command_total += seconds(command);
    baseline_total += seconds(baseline);
    state.SetIterationTime(seconds(command));
  }
  void report(benchmark::State &state, const char *baseline_name) const {
    state.counters[baseline_name] =
        benchmark::Counter(baseline_total * 1000 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(command_total / baseline_total);
  }
};

// A fresh folder, memory-backed where the machine has it so timings are not disk flushes;
// removed with everything in it when the fixture goes.
struct ScratchDir {
  std::filesystem::path path;
  explicit ScratchDir(std::string_view prefix = "vellacorde-bench") {
    std::error_code ec;
    auto base = std::filesystem::is_directory("/dev/shm", ec)
                    ? std::filesystem::path("/dev/shm")
                    : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

inline std::unique_ptr<db::Database> open_database(const std::filesystem::path &file) {
  auto opened = db::Database::open(file.string());
  if (!opened)
    must(fail(opened.error()));
  return std::move(*opened);
}

inline constexpr const char *kBenchTrustName = "Benchmark Family Trust";

// The one trust the document benchmarks fill; returns its id.
inline std::string create_bench_trust(db::Database &db) {
  auto trust =
      commands::create_trust(db::lock(db)->conn(), kBenchTrustName, "living", "CA", "2026-01-01");
  if (!trust)
    must(fail(trust.error()));
  return trust->id;
}

// main() of a benchmark whose commands reach the keyring: they get one in memory, since nothing
// here may touch the user's keyring.
inline int run_with_memory_keyring(int argc, char **argv) {
  encryption::set_credential_store(encryption::make_memory_credential_store());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

} // namespace vellacorde::bench
