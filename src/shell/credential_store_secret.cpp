#include <libsecret/secret.h>

#include <string>

#include "encryption/crypto.hpp"
#include "shell/credential_store.hpp"
#include "support/app_identity.hpp"

namespace vellacorde::shell {
namespace {

// Items are matched by their two attributes only, whatever schema name wrote them.
const SecretSchema *schema() {
  static const SecretSchema value = {
      support::kAppIdentifier,
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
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

std::string take_error(GError *error, const char *fallback) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr)
    g_error_free(error);
  return text;
}

Result<std::optional<std::string>> load() {
  GError *error = nullptr;
  gchar *secret =
      secret_password_lookup_sync(schema(), nullptr, &error, "service", support::kAppIdentifier,
                                  "account", encryption::kCredentialAccount, nullptr);
  if (error != nullptr)
    return fail(take_error(error, "The credential store cannot be read"));
  if (secret == nullptr)
    return std::optional<std::string>();
  std::optional<std::string> value(secret);
  secret_password_free(secret); // wipes the secret before freeing it
  return value;
}

Status save(std::string_view secret) {
  std::string text(secret);
  GError *error = nullptr;
  gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                               "Vellacorde database encryption key", text.c_str(),
                                               nullptr, &error, "service", support::kAppIdentifier,
                                               "account", encryption::kCredentialAccount, nullptr);
  encryption::wipe(text);
  if (error != nullptr || !stored)
    return fail(take_error(error, "The credential store cannot be written"));
  return {};
}

} // namespace

encryption::CredentialStore make_secret_credential_store() {
  return encryption::CredentialStore{load, save};
}

void install_secret_credential_store() {
  encryption::set_credential_store(make_secret_credential_store());
}

} // namespace vellacorde::shell
