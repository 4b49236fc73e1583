#include "encryption/backup_key.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "encryption/lock_state.hpp"
#include "support/base64.hpp"

namespace vellacorde::encryption {
namespace {

constexpr std::string_view kCheckText = "vellacorde backup key check";

} // namespace

std::string key_check_value(const DataKey &key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()),
       reinterpret_cast<const unsigned char *>(kCheckText.data()), kCheckText.size(), mac, &length);
  return base64::encode(std::string_view(reinterpret_cast<const char *>(mac), length));
}

bool key_matches(const BackupKeyInfo &info, const DataKey &key) {
  return constant_time_equal(key_check_value(key), info.key_check);
}

std::optional<DataKey> backup_key_from_passphrase(const BackupKeyInfo &info,
                                                  std::string_view passphrase) {
  auto key = derive_data_key(passphrase, info.salt);
  if (!key || !key_matches(info, *key))
    return std::nullopt;
  return key;
}

} // namespace vellacorde::encryption
