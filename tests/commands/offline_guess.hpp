#pragma once
// What an attacker holding a copy of a data folder, and a guess of the passphrase, tries: every
// stored text that could be a salt (Base64 or hexadecimal, from the settings, every other
// stored cell and the raw bytes of every file in the folder), run through PBKDF2-HMAC-SHA-256 of
// the guess at every iteration count below 600,000 the application has ever used. A count that
// reproduces a stored hash or key check, or gives a key that opens a stored protected value, is
// a way to test guesses more cheaply than the wrapped key allows.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "encryption/crypto.hpp"
#include "support/base64.hpp"
#include "support/hex.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::offline_guess {

namespace fs = std::filesystem;

// The older verifier's count and the older data key's (and the least a backup reader accepts).
inline constexpr unsigned kCheapCounts[] = {1'000, 100'000};
inline constexpr std::size_t kMinSaltBytes = 16;
inline constexpr std::size_t kMaxSaltBytes = 64;

inline bool is_b64_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

struct Folder {
  std::vector<std::string> files; // every file's bytes
  std::set<std::string> salts;    // every decoding that could be a salt
  std::set<std::string> sealed;   // every decoding that could be a protected value
};

inline void add_decoded(std::string bytes, bool raw, Folder &f) {
  const bool salt_sized = raw ? bytes.size() == 16 || bytes.size() == 32
                              : bytes.size() >= kMinSaltBytes && bytes.size() <= kMaxSaltBytes;
  if (salt_sized)
    f.salts.insert(bytes);
  if (bytes.size() >= encryption::kNonceBytes + encryption::kTagBytes)
    f.sealed.insert(std::move(bytes));
}

// Every decoding of the Base64 or hexadecimal runs of `text`. A stored text is taken whole; in
// a file's raw bytes a value may follow other text-like bytes (a key name, the cell before), so
// each of the first few offsets is tried too, for the salt sizes the application writes (16 and
// 32 bytes) and for protected values of any size.
inline void add_decodings(std::string_view text, bool raw, Folder &f) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_b64_char(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_b64_char(static_cast<unsigned char>(text[end])))
      ++end;
    std::string_view run = text.substr(i, end - i);
    for (std::size_t offset = 0; offset <= (raw ? 24 : 0) && offset + 16 <= run.size(); ++offset) {
      std::string_view tail = run.substr(offset);
      if (auto bytes = base64::decode(tail))
        add_decoded(std::move(*bytes), raw, f);
      if (auto bytes = hex::decode(tail))
        add_decoded(std::move(*bytes), raw, f);
    }
    i = end;
  }
}

inline void add_json_strings(const Json &value, std::vector<std::string> &out) {
  if (value.is_string()) {
    out.push_back(value.get<std::string>());
  } else if (value.is_structured()) {
    for (const auto &element : value)
      add_json_strings(element, out);
  }
}

inline std::string read_bytes(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads every file under `folder` and every text cell of every table through `conn`.
inline Folder read_folder(const fs::path &folder, sqlite::Connection &conn) {
  Folder f;
  for (const auto &entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file())
      continue;
    f.files.push_back(read_bytes(entry.path()));
    add_decodings(f.files.back(), true, f);
  }
  auto tables = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
  std::vector<std::string> names;
  while (tables && *tables->step())
    names.push_back(*tables->text(0));
  for (const auto &name : names) {
    auto rows = conn.prepare(fmt::format("SELECT * FROM \"{}\"", name));
    while (rows && *rows->step()) {
      for (int c = 0; c < sqlite3_column_count(rows->raw()); ++c) {
        auto text = rows->optional_text(c);
        if (!text || !*text)
          continue;
        std::vector<std::string> texts{**text};
        if (auto json = support::parse_json_checked(**text))
          add_json_strings(*json, texts);
        for (const auto &piece : texts) {
          add_decodings(piece, false, f);
          std::string no_dashes = piece;
          std::erase(no_dashes, '-');
          add_decodings(no_dashes, false, f);
        }
      }
    }
  }
  return f;
}

inline std::string as_bytes(const encryption::DataKey &key) {
  return {reinterpret_cast<const char *>(key.bytes.data()), key.bytes.size()};
}

// Every way found to test `passphrase` below 600,000 iterations; empty when there is none.
inline std::vector<std::string> cheap_tests(const Folder &f, const std::string &passphrase) {
  const std::vector<std::string> salts(f.salts.begin(), f.salts.end());
  std::vector<std::string> found;
  std::mutex found_mutex;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < salts.size(); i = next++) {
      for (unsigned count : kCheapCounts) {
        auto derived = encryption::pbkdf2_sha256(passphrase, salts[i], count);
        if (!derived)
          continue;
        std::vector<std::string> forms{
            as_bytes(*derived), base64::encode(as_bytes(*derived)), derived->to_hex(),
            encryption::key_check_value(*derived, "vellacorde backup key check"),
            encryption::key_check_value(*derived, "vellacorde data key check")};
        std::string what;
        for (const auto &file : f.files)
          for (const auto &form : forms)
            if (file.find(form) != std::string::npos)
              what = "reproduces a stored value";
        for (const auto &value : f.sealed)
          if (encryption::aes_gcm_open(*derived, value))
            what = "opens a stored value";
        if (!what.empty()) {
          std::lock_guard<std::mutex> guard(found_mutex);
          found.push_back(
              fmt::format("{} iterations over {}: {}", count, base64::encode(salts[i]), what));
        }
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back(work);
  for (auto &thread : threads)
    thread.join();
  return found;
}

} // namespace vellacorde::offline_guess
