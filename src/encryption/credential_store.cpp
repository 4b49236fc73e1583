/*
 * Keeps one process-wide CredentialStore and forwards loads, saves, listings and relabels to it. A
 * call holds store_mutex until the store has finished its work, so calls run one at a time and
 * set_credential_store cannot swap the store under a running one. An operation the store leaves
 * empty gets a fixed answer: nothing found, nothing listed, nothing relabelled, or an error for a
 * save.
 */
#include "encryption/credential_store.hpp"

#include <memory>
#include <mutex>

#include "encryption/crypto.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kNoStore = "No credential store is available";

// Loading finds nothing instead of failing, while saving reports the error. List and relabel stay
// empty and fall to the defaults in the functions below.
CredentialStore unavailable_store() {
  return CredentialStore{
      [](std::string_view) { return Result<std::optional<std::string>>(std::nullopt); },
      [](std::string_view, std::string_view, std::string_view) -> Status { return fail(kNoStore); },
      {},
      {},
  };
}

std::mutex store_mutex;
CredentialStore &installed() {
  static CredentialStore store = unavailable_store();
  return store;
}

} // namespace

void set_credential_store(CredentialStore store) {
  std::lock_guard<std::mutex> guard(store_mutex);
  installed() = std::move(store);
}

Result<std::optional<std::string>> credential_store_load(std::string_view installation) {
  std::lock_guard<std::mutex> guard(store_mutex);
  auto &store = installed();
  if (!store.load)
    return std::optional<std::string>();
  return store.load(installation);
}

Status credential_store_save(std::string_view installation, std::string_view secret,
                             std::string_view label) {
  std::lock_guard<std::mutex> guard(store_mutex);
  auto &store = installed();
  if (!store.save)
    return fail(kNoStore);
  return store.save(installation, secret, label);
}

Result<std::vector<CredentialItem>> credential_store_list() {
  std::lock_guard<std::mutex> guard(store_mutex);
  auto &store = installed();
  if (!store.list)
    return std::vector<CredentialItem>();
  return store.list();
}

// The mutex is not recursive, so neither the store nor `label` may call back into these functions
// from here.
Status credential_store_relabel(std::string_view installation, std::string_view earlier,
                                const std::function<std::string(std::int64_t created)> &label) {
  std::lock_guard<std::mutex> guard(store_mutex);
  auto &store = installed();
  if (!store.relabel)
    return {};
  return store.relabel(installation, earlier, label);
}

void wipe(std::vector<CredentialItem> &items) {
  for (auto &item : items)
    wipe(item.secret);
  items.clear();
}

CredentialStore make_memory_credential_store(std::vector<CredentialItem> items) {
  struct Items {
    std::mutex mutex;
    std::vector<CredentialItem> items;
    ~Items() { wipe(items); }
  };
  // std::function copies its closures; shared ownership lets the copies of a store see the same
  // items and mutex, and the items are wiped when the last copy goes.
  auto held = std::make_shared<Items>();
  held->items = std::move(items);
  return CredentialStore{
      [held](std::string_view installation) -> Result<std::optional<std::string>> {
        std::lock_guard<std::mutex> guard(held->mutex);
        for (const auto &item : held->items) {
          // An item without an installation equals no name, not even an empty one, so it can be
          // seen through list alone.
          if (item.installation == installation)
            return std::optional<std::string>(item.secret);
        }
        return std::optional<std::string>();
      },
      // Labels are for a person looking at the desktop's keyring; nothing reads them here.
      [held](std::string_view installation, std::string_view secret, std::string_view) -> Status {
        std::lock_guard<std::mutex> guard(held->mutex);
        for (auto &item : held->items) {
          if (item.installation == installation) {
            // Assignment may free or reuse the old buffer, so the old secret is overwritten first.
            wipe(item.secret);
            item.secret = std::string(secret);
            return {};
          }
        }
        held->items.push_back({std::string(installation), std::string(secret)});
        return {};
      },
      [held]() -> Result<std::vector<CredentialItem>> {
        std::lock_guard<std::mutex> guard(held->mutex);
        // Copies the items, secrets included, so the returned list needs a wipe of its own.
        return held->items;
      },
      {},
  };
}

} // namespace vellacorde::encryption
