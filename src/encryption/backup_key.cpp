/*
 * Builds, checks and opens the key information a full backup carries. The current form seals the
 * data key under a key derived from the passphrase; the older form holds only a salt and a check
 * value, from which the key is derived again and compared. Members read from JSON pass through the
 * form readers, which bound every size and iteration count before any slow derivation. Salts and
 * sealed keys stay Base64 text in the structs and are decoded only when used.
 */
#include "encryption/backup_key.hpp"

#include "encryption/lock_state.hpp"
#include "support/base64.hpp"

namespace vellacorde::encryption {
namespace {

// Part of the input to every check value, so changing this text would make the checks in existing
// older files stop matching.
constexpr std::string_view kCheckText = "vellacorde backup key check";
constexpr std::size_t kWrappedBytes = kNonceBytes + kKeyBytes + kTagBytes;
constexpr std::size_t kKeyCheckBytes = 32;

// The view borrows the key's bytes and must not outlive it.
std::string_view as_text(const DataKey &key) {
  return {reinterpret_cast<const char *>(key.bytes.data()), key.bytes.size()};
}

const Json *find(const Json &object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Accepts the null that find gives for a missing key, so the two can be chained.
bool is_text(const Json *value, std::string_view expected) {
  return value != nullptr && value->is_string() &&
         value->get_ref<const std::string &>() == expected;
}

// A string member that is Base64 of between `least` and `most` bytes.
std::optional<std::string> base64_member(const Json &object, std::string_view key,
                                         std::size_t least, std::size_t most) {
  const Json *value = find(object, key);
  if (value == nullptr || !value->is_string())
    return std::nullopt;
  const auto &text = value->get_ref<const std::string &>();
  // Only the size is worked out here; the caller receives the Base64 text, not the bytes.
  auto size = base64::decoded_size(text);
  if (!size || *size < least || *size > most)
    return std::nullopt;
  return text;
}

// A whole number within [least, most]; floats, booleans and strings are refused.
std::optional<unsigned> count_member(const Json &object, std::string_view key, unsigned least,
                                     unsigned most) {
  const Json *value = find(object, key);
  if (value == nullptr || !value->is_number_integer())
    return std::nullopt;
  // A negative count is below every bound; any other reads whole as unsigned.
  if (!value->is_number_unsigned() && value->get<std::int64_t>() < 0)
    return std::nullopt;
  auto n = value->get<std::uint64_t>();
  // Compared at 64 bits, before narrowing: 4295567296 would otherwise shrink to 600000 where
  // unsigned has 32 bits, and pass.
  if (n < least || n > most)
    return std::nullopt;
  return static_cast<unsigned>(n);
}

Result<DataKey> wrapping_key(std::string_view passphrase, std::string_view salt_b64,
                             unsigned iterations) {
  auto salt = base64::decode(salt_b64);
  if (!salt)
    return fail("Key derivation failed");
  return pbkdf2_sha256(passphrase, *salt, iterations);
}

std::optional<WrappedDataKey> wrapped_form(const Json &member) {
  if (!is_text(find(member, "kdf"), kBackupKdf) || !is_text(find(member, "cipher"), kBackupCipher))
    return std::nullopt;
  auto iterations = count_member(member, "iterations", kMinWrapIterations, kMaxWrapIterations);
  auto salt = base64_member(member, "salt", kMinBackupSaltBytes, kMaxBackupSaltBytes);
  // Equal bounds demand the exact length of nonce, key and tag together.
  auto wrapped = base64_member(member, "wrapped_key", kWrappedBytes, kWrappedBytes);
  if (!iterations || !salt || !wrapped)
    return std::nullopt;
  return WrappedDataKey{std::move(*salt), *iterations, std::move(*wrapped)};
}

// The data key's own derivation has only ever used 1,000 iterations; any other count could
// never derive the key the check describes.
std::optional<KeyCheck> check_form(const Json &member) {
  if (!is_text(find(member, "kdf"), kBackupKdf) ||
      !count_member(member, "iterations", kDataKeyIterations, kDataKeyIterations))
    return std::nullopt;
  auto salt = base64_member(member, "salt", kMinBackupSaltBytes, kMaxBackupSaltBytes);
  auto check = base64_member(member, "key_check", kKeyCheckBytes, kKeyCheckBytes);
  if (!salt || !check)
    return std::nullopt;
  return KeyCheck{std::move(*salt), std::move(*check)};
}

} // namespace

// Salt and nonce are drawn anew on each call, so wrapping the same key twice gives different
// texts.
Result<WrappedDataKey> wrap_data_key(const DataKey &key, std::string_view passphrase) {
  ASSIGN_OR_RETURN(auto salt, random_bytes(kWrapSaltBytes));
  ASSIGN_OR_RETURN(auto nonce, random_bytes(kNonceBytes));
  ASSIGN_OR_RETURN(auto wrapping, pbkdf2_sha256(passphrase, salt, kWrapIterations));
  auto sealed = aes_gcm_seal(wrapping, nonce, as_text(key));
  if (!sealed)
    return fail("The data key could not be wrapped for backups");
  return WrappedDataKey{base64::encode(salt), kWrapIterations, base64::encode(*sealed)};
}

std::optional<DataKey> unwrap_data_key(const WrappedDataKey &wrapped, std::string_view passphrase) {
  auto sealed = base64::decode(wrapped.wrapped);
  // Checked again because a WrappedDataKey need not come from wrapped_form. The exact size also
  // guarantees that the opened text fits the key's bytes in the copy below.
  if (!sealed || sealed->size() != kWrappedBytes || wrapped.iterations < kMinWrapIterations ||
      wrapped.iterations > kMaxWrapIterations)
    return std::nullopt;
  auto wrapping = wrapping_key(passphrase, wrapped.salt, wrapped.iterations);
  if (!wrapping)
    return std::nullopt;
  auto plain = aes_gcm_open(*wrapping, *sealed);
  // A wrong passphrase and altered data both fail the tag and give the same nullopt.
  if (!plain)
    return std::nullopt;
  DataKey key;
  std::copy(plain->begin(), plain->end(), key.bytes.begin());
  // Clears the temporary plain copy of the key; the returned DataKey is then the one the caller
  // must look after.
  wipe(*plain);
  return key;
}

Json backup_key_member(const WrappedDataKey &wrapped) {
  return Json{{"cipher", kBackupCipher},
              {"iterations", wrapped.iterations},
              {"kdf", kBackupKdf},
              {"salt", wrapped.salt},
              {"wrapped_key", wrapped.wrapped}};
}

Result<BackupKeyInfo> read_backup_key_member(const Json &member) {
  if (member.is_object()) {
    // The form is chosen by which key is present, before its contents are checked, so a damaged
    // wrapped form is never tried as the older one.
    const bool wrapped = member.contains("wrapped_key");
    const bool checked = member.contains("key_check");
    // A member holding both is no form this application writes.
    if (wrapped && !checked) {
      if (auto form = wrapped_form(member))
        return BackupKeyInfo(std::move(*form));
    } else if (checked && !wrapped) {
      if (auto form = check_form(member))
        return BackupKeyInfo(std::move(*form));
    }
  }
  return fail(kDamagedKeyInfo);
}

std::optional<WrappedDataKey> read_wrapped_key(const Json &member) {
  if (!member.is_object() || member.contains("key_check"))
    return std::nullopt;
  return wrapped_form(member);
}

bool key_matches(const KeyCheck &check, const DataKey &key) {
  return constant_time_equal(key_check_value(key, kCheckText), check.key_check);
}

// Any passphrase derives some key, so only the check value shows whether it is the right one. The
// salt is handed over as its stored text, whereas wrapping_key decodes its salt first.
std::optional<DataKey> key_from_passphrase(const KeyCheck &check, std::string_view passphrase) {
  auto key = derive_data_key(passphrase, check.salt);
  if (!key || !key_matches(check, *key))
    return std::nullopt;
  return key;
}

} // namespace vellacorde::encryption
