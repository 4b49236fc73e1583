#include "services/export_reveal.hpp"

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "services/masking.hpp"

namespace vellacorde::services {

bool export_reveal(const encryption::Session &session) {
  return encryption::export_reveal_chosen(session);
}

void set_export_reveal(encryption::Session &session, bool reveal) {
  encryption::choose_export_reveal(session, reveal);
}

std::string reveal_decrypt(const encryption::Session &session, std::string_view stored) {
  if (!encryption::is_encrypted_data(stored))
    return std::string(stored);
  return encryption::decrypt_field_with_stored_key(session, stored);
}

std::string mask_protected(const encryption::Session &session, std::string_view stored) {
  if (!encryption::is_encrypted_data(stored))
    return std::string(stored);
  std::string plain = encryption::decrypt_field_with_stored_key(session, stored);
  if (plain == stored)
    return "****";
  return mask_tax_id(plain);
}

std::string masked_tax_id(const encryption::Session &session, std::string_view stored) {
  std::string plain = encryption::decrypt_field_with_stored_key(session, stored);
  if (encryption::is_encrypted_data(stored) && plain == stored)
    return "****";
  return mask_tax_id(plain);
}

} // namespace vellacorde::services
