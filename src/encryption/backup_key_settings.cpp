#include "encryption/backup_key_settings.hpp"

#include "encryption/settings_store.hpp"
#include "support/json.hpp"

namespace vellacorde::encryption {

Status store_wrapped_key(sqlite::Connection &conn, std::string_view verifier,
                         const WrappedDataKey &wrapped) {
  const Json value{{"encryption", backup_key_member(wrapped)}, {"verifier", verifier}};
  return write_setting(conn, keys::kBackupKey, compact(value));
}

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

std::optional<WrappedDataKey> current_wrapped_key(sqlite::Connection &conn) {
  auto verifier = read_verifier(conn);
  if (!verifier || !*verifier)
    return std::nullopt;
  return stored_wrapped_key(conn, **verifier);
}

} // namespace vellacorde::encryption
