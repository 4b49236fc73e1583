#pragma once
// Reading and writing whole files through POSIX descriptors, retrying interrupted calls; the
// error texts are the system's own.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.hpp"

namespace vellacorde::support {

// Owns one open descriptor and closes it when it goes away.
struct UniqueFd {
  int fd = -1;
  UniqueFd() = default;
  explicit UniqueFd(int value) : fd(value) {}
  UniqueFd(UniqueFd &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
  UniqueFd(const UniqueFd &) = delete;
  UniqueFd &operator=(const UniqueFd &) = delete;
  UniqueFd &operator=(UniqueFd &&) = delete;
  ~UniqueFd() {
    if (fd >= 0)
      ::close(fd);
  }
  // Closes now, answering the system's text when the close fails (a write may be lost then).
  Status close();
};

// The system's text for an errno value.
std::string os_error_text(int code);

// Makes the entries of the folder at `path` durable; a folder that cannot be opened is left.
void sync_folder_at(const std::string &path);

// Writes every byte of `bytes` to `fd`.
Status write_all(int fd, std::string_view bytes);

// Reads `fd` to its end, handing each chunk read to `on_chunk` (answering a Status); the
// first failure, of a read or of `on_chunk`, ends the reading with its error.
template <class OnChunk> Status read_chunks(int fd, OnChunk &&on_chunk) {
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return fail(os_error_text(errno));
    }
    if (n == 0)
      return {};
    RETURN_IF_ERROR(on_chunk(std::string_view(buffer, static_cast<std::size_t>(n))));
  }
}

} // namespace vellacorde::support
