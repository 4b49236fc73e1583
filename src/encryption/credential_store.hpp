#pragma once
// The operating system's credential store, as the core sees it: one secret item per
// installation (service the application identifier, account "db_encryption_key", and the
// installation's id) holding that installation's persisted data key, under a label that names
// the data folder it serves and when it was saved (what a person sees). Items written before
// items named their installation carry only the first two. The desktop build installs the
// Secret Service implementation at start-up; tests use the in-memory one.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace vellacorde::encryption {

inline constexpr const char *kCredentialAccount = "db_encryption_key";

// One of the application's items as the store lists it.
struct CredentialItem {
  // Absent on an item written before items named their installation.
  std::optional<std::string> installation;
  std::string secret;
};

struct CredentialStore {
  // The secret of the item naming `installation`, nullopt when there is none; an error when
  // the store cannot be read.
  std::function<Result<std::optional<std::string>>(std::string_view installation)> load;
  // Creates or replaces the item naming `installation`, labelled `label`.
  std::function<Status(std::string_view installation, std::string_view secret,
                       std::string_view label)>
      save;
  // Every item of the application's, named or not. A store without it lists none. Nothing
  // removes an item: another installation (a copy of a data folder, an earlier version's data)
  // may still need the key it holds.
  std::function<Result<std::vector<CredentialItem>>()> list;
  // Gives the item naming `installation` the label `label(created)` when its label is
  // `earlier`, `created` being when the store made the item (Unix seconds). Only the label
  // changes, never the secret. A store without it relabels nothing.
  std::function<Status(std::string_view installation, std::string_view earlier,
                       const std::function<std::string(std::int64_t created)> &label)>
      relabel;
};

// Replaces the process's store. Until one is installed, nothing can be saved.
void set_credential_store(CredentialStore store);
// Reads and writes through the installed store (under its own mutex).
Result<std::optional<std::string>> credential_store_load(std::string_view installation);
Status credential_store_save(std::string_view installation, std::string_view secret,
                             std::string_view label);
Result<std::vector<CredentialItem>> credential_store_list();
Status credential_store_relabel(std::string_view installation, std::string_view earlier,
                                const std::function<std::string(std::int64_t created)> &label);

// Wipes the secrets of listed items.
void wipe(std::vector<CredentialItem> &items);

// A store that lives in memory only, for tests, holding `items` at first. Its contents can be
// inspected through its load and list.
CredentialStore make_memory_credential_store(std::vector<CredentialItem> items = {});

} // namespace vellacorde::encryption
