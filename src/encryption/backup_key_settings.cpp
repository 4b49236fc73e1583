#include "encryption/backup_key_settings.hpp"

#include <string_view>

#include "encryption/data_key_wrap.hpp"
#include "encryption/settings_store.hpp"
#include "support/json.hpp"

namespace vellacorde::encryption {
namespace {

// The older form's copy when it was made under `verifier`; none otherwise (absent, another
// verifier, or a value that cannot be read).
std::optional<WrappedDataKey> stored_wrapped_key(sqlite::Connection &conn,
                                                 std::string_view verifier) {
  auto text = read_setting(conn, keys::kBackupKey);
  if (!text)
    return std::nullopt;
  auto value = support::parse_json_checked(*text);
  if (!value || !value->is_object())
    return std::nullopt;
  auto made_under = value->find("verifier");
  auto member = value->find("encryption");
  if (made_under == value->end() || !made_under->is_string() ||
      made_under->get_ref<const std::string &>() != verifier || member == value->end())
    return std::nullopt;
  return read_wrapped_key(*member);
}

} // namespace

std::optional<WrappedDataKey> current_wrapped_key(sqlite::Connection &conn) {
  if (auto own = stored_wrap(conn))
    return std::move(own->wrapped);
  auto verifier = read_setting(conn, keys::kPassphraseHash);
  if (!verifier)
    return std::nullopt;
  return stored_wrapped_key(conn, *verifier);
}

} // namespace vellacorde::encryption
