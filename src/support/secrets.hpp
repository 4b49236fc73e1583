#pragma once
// Keeping secrets (the passphrase, decrypted personal values) no longer than they are used.
// Best effort, as password managers do: what the process frees is overwritten first (see
// secrets.cpp), the buffers that carried a command's arguments and reply are cleansed once
// used, and the stack a command ran on is overwritten after it.
#include <cstddef>
#include <string>

#include "support/json.hpp"

namespace vellacorde::support {

// Overwrites the text's bytes (OPENSSL_cleanse) and empties it.
void cleanse(std::string &text);
// Overwrites `size` bytes at `data`; for buffers of C libraries (g_malloc'd texts).
void cleanse(void *data, std::size_t size);
// Overwrites every text inside `value` (members' keys stay) and makes it null.
void cleanse(Json &value);
// Overwrites the next `bytes` of the calling thread's stack below the caller: what the
// functions it called left there (short texts kept inside their string objects).
void cleanse_stack(std::size_t bytes = 256 * 1024);

} // namespace vellacorde::support
