/*
 * Reads, writes, lists and relabels the application's secrets in the desktop's Secret Service
 * through libsecret's synchronous calls, and hands these four functions to the encryption code as
 * one CredentialStore. All four match on the application's service and account. Loading, saving
 * and relabelling add the installation id, while listing leaves it out so that items without one
 * turn up as well. A library error comes back as a failed result with its message. The calls block
 * their thread until the service answers, which can include a prompt to unlock.
 */
#include <libsecret/secret.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "encryption/crypto.hpp"
#include "shell/credential_store.hpp"
#include "support/app_identity.hpp"

namespace vellacorde::shell {
namespace {

constexpr const char *kInstallationAttribute = "installation";

// Items are matched by their attributes only, whatever schema name wrote them.
const SecretSchema *schema() {
  // The entry with the null name ends the attribute list; the zero and nulls after it fill the
  // struct's reserved fields.
  static const SecretSchema value = {
      support::kAppIdentifier,
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {kInstallationAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &value;
}

// Takes ownership of `error` and frees it, so the caller must not use it afterwards. The message
// is copied out first; `fallback` serves when a call failed without setting an error.
std::string take_error(GError *error, const char *fallback) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr)
    g_error_free(error);
  return text;
}

// An item that does not exist is a success with an empty optional; only an error from the service
// is a failure.
Result<std::optional<std::string>> load(std::string_view installation) {
  // The C call needs null-terminated text, which a string_view does not promise.
  std::string id(installation);
  GError *error = nullptr;
  // The attributes are passed as name and value pairs, and the closing null tells the library
  // where they end.
  gchar *secret = secret_password_lookup_sync(
      schema(), nullptr, &error, "service", support::kAppIdentifier, "account",
      encryption::kCredentialAccount, kInstallationAttribute, id.c_str(), nullptr);
  if (error != nullptr)
    return fail(take_error(error, "The credential store cannot be read"));
  if (secret == nullptr)
    return std::optional<std::string>();
  std::optional<std::string> value(secret);
  secret_password_free(secret); // wipes the secret before freeing it
  return value;
}

// An item already stored with the same three attributes is updated with the new secret and label,
// not doubled.
Status save(std::string_view installation, std::string_view secret, std::string_view label) {
  std::string id(installation);
  std::string text(secret);
  const std::string shown(label);
  GError *error = nullptr;
  gboolean stored = secret_password_store_sync(
      schema(), SECRET_COLLECTION_DEFAULT, shown.c_str(), text.c_str(), nullptr, &error, "service",
      support::kAppIdentifier, "account", encryption::kCredentialAccount, kInstallationAttribute,
      id.c_str(), nullptr);
  // Done before the outcome is looked at, so the failure path wipes this copy too.
  encryption::wipe(text);
  if (error != nullptr || !stored)
    return fail(take_error(error, "The credential store cannot be written"));
  return {};
}

// Every item with the application's service and account, named or not, with its secret
// (unlocked as needed); `visit` gets each item, its installation (null when unnamed) and its
// secret text, and answers whether to go on.
template <class Visit> Status each_item(Visit visit) {
  GError *error = nullptr;
  SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (service == nullptr)
    return fail(take_error(error, "The credential store cannot be read"));
  GHashTable *attributes =
      secret_attributes_build(schema(), "service", support::kAppIdentifier, "account",
                              encryption::kCredentialAccount, nullptr);
  // Without SECRET_SEARCH_ALL only one match would come back, and without
  // SECRET_SEARCH_LOAD_SECRETS the walk below could find items with no secret to show and pass
  // them over.
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                              SECRET_SEARCH_LOAD_SECRETS);
  GList *items = secret_service_search_sync(service, schema(), attributes, flags, nullptr, &error);
  // The search has finished and the list holds its own references to the items, so both can go
  // before the walk.
  g_hash_table_unref(attributes);
  g_object_unref(service);
  if (error != nullptr) {
    g_list_free_full(items, g_object_unref);
    return fail(take_error(error, "The credential store cannot be read"));
  }
  bool go_on = true;
  for (GList *at = items; at != nullptr && go_on; at = at->next) {
    auto *item = SECRET_ITEM(at->data);
    SecretValue *value = secret_item_get_secret(item);
    const gchar *text = value != nullptr ? secret_value_get_text(value) : nullptr;
    // An item whose secret is not loaded or is not text is passed over; the walk goes on with the
    // next.
    if (text != nullptr) {
      GHashTable *found = secret_item_get_attributes(item);
      const auto *installation =
          static_cast<const char *>(g_hash_table_lookup(found, kInstallationAttribute));
      // Both texts belong to `found` and `value`, which are released right after, so `visit` must
      // copy what it keeps.
      go_on = visit(item, installation, text);
      g_hash_table_unref(found);
    }
    if (value != nullptr)
      secret_value_unref(value); // wipes the secret before freeing it
  }
  g_list_free_full(items, g_object_unref);
  return {};
}

Result<std::vector<encryption::CredentialItem>> list() {
  std::vector<encryption::CredentialItem> out;
  auto walked = each_item([&out](SecretItem *, const char *installation, const char *secret) {
    encryption::CredentialItem item;
    if (installation != nullptr)
      item.installation = std::string(installation);
    item.secret = secret;
    out.push_back(std::move(item));
    return true;
  });
  if (!walked) {
    encryption::wipe(out);
    return fail(walked.error().text);
  }
  return out;
}

// Sets only the item's Label property: the secret is neither read nor written.
Status relabel(std::string_view installation, std::string_view earlier,
               const std::function<std::string(std::int64_t created)> &label) {
  std::string id(installation);
  GError *error = nullptr;
  SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (service == nullptr)
    return fail(take_error(error, "The credential store cannot be read"));
  GHashTable *attributes = secret_attributes_build(schema(), "service", support::kAppIdentifier,
                                                   "account", encryption::kCredentialAccount,
                                                   kInstallationAttribute, id.c_str(), nullptr);
  // Without SECRET_SEARCH_ALL at most one item comes back. Unlocking is asked for because the
  // label of a locked item may not be changeable.
  GList *items = secret_service_search_sync(service, schema(), attributes, SECRET_SEARCH_UNLOCK,
                                            nullptr, &error);
  g_hash_table_unref(attributes);
  g_object_unref(service);
  if (error != nullptr) {
    g_list_free_full(items, g_object_unref);
    return fail(take_error(error, "The credential store cannot be read"));
  }
  Status done;
  // Finding no item is a success with nothing done.
  if (items != nullptr) {
    auto *item = SECRET_ITEM(items->data);
    gchar *current = secret_item_get_label(item);
    // The label is replaced only while it still reads `earlier`; an item labelled otherwise is
    // left alone, and that is a success too.
    if (current != nullptr && earlier == current) {
      // The new text is made from the item's own creation time, in seconds since 1970, not from
      // the time of relabelling.
      const std::string next = label(static_cast<std::int64_t>(secret_item_get_created(item)));
      if (!secret_item_set_label_sync(item, next.c_str(), nullptr, &error))
        done = fail(take_error(error, "The credential store cannot be written"));
    }
    g_free(current);
  }
  g_list_free_full(items, g_object_unref);
  return done;
}

} // namespace

encryption::CredentialStore make_secret_credential_store() {
  // The functions are matched to the struct's members by position, so this order must follow the
  // declaration.
  return encryption::CredentialStore{load, save, list, relabel};
}

void install_secret_credential_store() {
  encryption::set_credential_store(make_secret_credential_store());
}

} // namespace vellacorde::shell
