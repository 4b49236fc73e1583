#include "encryption/credential_store.hpp"

#include <memory>
#include <mutex>

#include "encryption/crypto.hpp"

namespace vellacorde::encryption {
namespace {

constexpr const char *kNoStore = "No credential store is available";

CredentialStore unavailable_store() {
  return CredentialStore{
      [] { return Result<std::optional<std::string>>(std::nullopt); },
      [](std::string_view) -> Status { return fail(kNoStore); },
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

Result<std::optional<std::string>> credential_store_load() {
  std::lock_guard<std::mutex> guard(store_mutex);
  auto &store = installed();
  if (!store.load)
    return std::optional<std::string>();
  return store.load();
}

Status credential_store_save(std::string_view secret) {
  std::lock_guard<std::mutex> guard(store_mutex);
  auto &store = installed();
  if (!store.save)
    return fail(kNoStore);
  return store.save(secret);
}

CredentialStore make_memory_credential_store() {
  struct Item {
    std::mutex mutex;
    std::optional<std::string> secret;
    ~Item() {
      if (secret)
        wipe(*secret);
    }
  };
  auto item = std::make_shared<Item>();
  return CredentialStore{
      [item]() -> Result<std::optional<std::string>> {
        std::lock_guard<std::mutex> guard(item->mutex);
        return item->secret;
      },
      [item](std::string_view secret) -> Status {
        std::lock_guard<std::mutex> guard(item->mutex);
        if (item->secret)
          wipe(*item->secret);
        item->secret = std::string(secret);
        return {};
      },
  };
}

} // namespace vellacorde::encryption
