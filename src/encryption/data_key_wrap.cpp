/*
 * Turns a stored passphrase check, in either of its two forms, into the data key, and tells
 * whether a key already at hand is the right one. stored_wrap_text writes the JSON that
 * read_stored_wrap parses back. key_of_passphrase needs the passphrase, while key_matches and
 * matches_stored_key_check need just a key and the key check kept beside the wrap.
 */
#include "encryption/data_key_wrap.hpp"

#include <algorithm>

#include "encryption/lock_state.hpp"
#include "encryption/settings_store.hpp"
#include "encryption/stored_key_check.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"

namespace vellacorde::encryption {
namespace {

// Goes into the stored key checks: with another text, no key would match the checks already saved.
constexpr std::string_view kCheckText = "vellacorde data key check";
constexpr std::size_t kCheckBytes = 32;

} // namespace

Result<DataKey> new_data_key() {
  ASSIGN_OR_RETURN(auto bytes, random_bytes(kKeyBytes));
  DataKey key;
  std::copy(bytes.begin(), bytes.end(), key.bytes.begin());
  wipe(bytes);
  return key;
}

// `key` must be the key inside `wrapped`; otherwise key_matches would refuse the key that the
// passphrase opens.
std::string stored_wrap_text(const WrappedDataKey &wrapped, const DataKey &key) {
  return compact(Json{{"encryption", backup_key_member(wrapped)},
                      {"key_check", key_check_value(key, kCheckText)}});
}

std::optional<StoredWrap> read_stored_wrap(std::string_view text) {
  auto value = support::parse_json_checked(std::string(text));
  if (!value || !value->is_object())
    return std::nullopt;
  auto member = value->find("encryption");
  if (member == value->end())
    return std::nullopt;
  auto wrapped = read_wrapped_key(*member);
  if (!wrapped)
    return std::nullopt;
  // A damaged check must not keep the passphrase out: the wrap alone opens the key.
  std::string check_text;
  if (auto check = value->find("key_check");
      check != value->end() && check->is_string() &&
      base64::decoded_size(check->get<std::string>()) == kCheckBytes)
    check_text = check->get<std::string>();
  return StoredWrap{std::move(*wrapped), std::move(check_text)};
}

std::optional<StoredWrap> stored_wrap(sqlite::Connection &conn) {
  auto text = read_setting(conn, keys::kWrappedDataKey);
  if (!text)
    return std::nullopt;
  return read_stored_wrap(*text);
}

// Base64 has no '{', and a wrap is a JSON object, which starts with one.
bool is_older_verifier(std::string_view check) { return !check.starts_with('{'); }

std::optional<DataKey> key_of_passphrase(std::string_view check, std::string_view passphrase) {
  if (is_older_verifier(check)) {
    auto salt = get_salt_from_hash(check);
    // The hash begins one past the colon: after a 4-character salt, at offset 5. Verification
    // comes first because derivation yields a key for a wrong passphrase too.
    if (!salt || !verify_passphrase(passphrase, *salt, check.substr(salt->size() + 1)))
      return std::nullopt;
    return derive_data_key(passphrase, *salt);
  }
  auto wrap = read_stored_wrap(check);
  if (!wrap)
    return std::nullopt;
  // The GCM tag proves both the passphrase and the key.
  return unwrap_data_key(wrap->wrapped, passphrase);
}

bool key_matches(const StoredWrap &wrap, const DataKey &key) {
  return constant_time_equal(key_check_value(key, kCheckText), wrap.key_check);
}

std::optional<bool> matches_stored_key_check(sqlite::Connection &conn, const DataKey &key) {
  auto wrap = stored_wrap(conn);
  // Nullopt means nothing can be said; an empty check passed to key_matches would come out as a
  // wrong key.
  if (!wrap || wrap->key_check.empty())
    return std::nullopt;
  return key_matches(*wrap, key);
}

} // namespace vellacorde::encryption
