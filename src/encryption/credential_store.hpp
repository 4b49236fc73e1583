#pragma once
// The operating system's credential store, as the core sees it: one secret item (service the
// application identifier, account "db_encryption_key") holding the persisted data key. The
// desktop build installs the Secret Service implementation at start-up; tests use the
// in-memory one.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vellacorde::encryption {

inline constexpr const char *kCredentialAccount = "db_encryption_key";

struct CredentialStore {
  // The item's secret, nullopt when there is none; an error when the store cannot be read.
  std::function<Result<std::optional<std::string>>()> load;
  // Creates or replaces the item.
  std::function<Status(std::string_view secret)> save;
};

// Replaces the process's store. Until one is installed, nothing can be saved.
void set_credential_store(CredentialStore store);
// Reads and writes through the installed store (under its own mutex).
Result<std::optional<std::string>> credential_store_load();
Status credential_store_save(std::string_view secret);

// A store that lives in memory only, for tests. Its contents can be inspected through the
// returned handle's load.
CredentialStore make_memory_credential_store();

} // namespace vellacorde::encryption
