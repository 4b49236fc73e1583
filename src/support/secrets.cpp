#include "support/secrets.hpp"

#include <malloc.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <new>

namespace vellacorde::support {

void cleanse(std::string &text) {
  if (!text.empty())
    OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

void cleanse(void *data, std::size_t size) {
  if (data != nullptr && size > 0)
    OPENSSL_cleanse(data, size);
}

void cleanse(Json &value) {
  if (value.is_string()) {
    cleanse(value.get_ref<std::string &>());
  } else if (value.is_object() || value.is_array()) {
    for (auto &element : value)
      cleanse(element);
  }
  value = nullptr;
}

// Not inlined, so that its frame lies below the caller's and covers what the caller's callees
// used; the buffer is cleansed through OPENSSL_cleanse, which the compiler cannot drop.
__attribute__((noinline)) void cleanse_stack(std::size_t bytes) {
  constexpr std::size_t kChunk = 16 * 1024;
  unsigned char chunk[kChunk];
  OPENSSL_cleanse(chunk, sizeof chunk);
  if (bytes > kChunk)
    cleanse_stack(bytes - kChunk);
}

} // namespace vellacorde::support

// Every block the program frees through C++'s delete is overwritten before it goes back to
// the allocator, so passphrases and decrypted values in freed strings, JSON documents and
// parser buffers do not linger in the heap. The allocation functions stay the library's
// (malloc-based); only deallocation is replaced. The sanitizer builds keep their own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLACORDE_KEEP_LIBRARY_DELETE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELLACORDE_KEEP_LIBRARY_DELETE 1
#endif

#ifndef VELLACORDE_KEEP_LIBRARY_DELETE
void operator delete(void *block) noexcept {
  if (block == nullptr)
    return;
  OPENSSL_cleanse(block, ::malloc_usable_size(block));
  std::free(block);
}

void operator delete(void *block, std::size_t) noexcept { ::operator delete(block); }
void operator delete[](void *block) noexcept { ::operator delete(block); }
void operator delete[](void *block, std::size_t) noexcept { ::operator delete(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { ::operator delete(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { ::operator delete(block); }
#endif
