#include "services/export_reveal.hpp"

#include "encryption/field_encryption.hpp"
#include "services/masking.hpp"

namespace vellacorde::services {

std::atomic<bool> EXPORT_REVEAL{false};

std::string reveal_decrypt(std::string_view stored) {
  if (!encryption::is_encrypted_data(stored))
    return std::string(stored);
  return encryption::decrypt_field_with_stored_key(stored);
}

std::string mask_protected(std::string_view stored) {
  if (!encryption::is_encrypted_data(stored))
    return std::string(stored);
  std::string plain = encryption::decrypt_field_with_stored_key(stored);
  if (plain == stored)
    return "****";
  return mask_tax_id(plain);
}

std::string masked_tax_id(std::string_view stored) {
  std::string plain = encryption::decrypt_field_with_stored_key(stored);
  if (encryption::is_encrypted_data(stored) && plain == stored)
    return "****";
  return mask_tax_id(plain);
}

} // namespace vellacorde::services
