/*
 * Decides how a protected value appears in an exported document. A stored value is first opened if
 * it is encrypted, then shown whole or masked according to the caller's reveal flag. The choice
 * itself is kept in the session, and the functions that print a value take it as an argument
 * instead of reading it there.
 */
#include "services/export_reveal.hpp"

#include <optional>

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "services/masking.hpp"

namespace vellacorde::services {
namespace {

// The plain text of a stored value, or nothing when it is stored encrypted and no held key
// opens it.
std::optional<std::string> plain_text(const encryption::Session &session, std::string_view stored) {
  if (!encryption::is_encrypted_data(stored))
    return std::string(stored);
  auto plain = encryption::decrypt_with_stored_key(session, stored);
  if (!plain)
    return std::nullopt;
  return plain;
}

} // namespace

bool export_reveal(const encryption::Session &session) {
  return encryption::export_reveal_chosen(session);
}

void set_export_reveal(encryption::Session &session, bool reveal) {
  encryption::choose_export_reveal(session, reveal);
}

std::string last_four_digits(std::string_view text) {
  if (text.empty())
    return "";
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digits += c;
  }
  // Exactly four digits are hidden too, since showing them would show the whole number:
  // "123-45-6789" gives "****6789", but "6789" gives "****".
  if (digits.size() <= 4)
    return "****";
  return "****" + digits.substr(digits.size() - 4);
}

std::string shown_protected(const encryption::Session &session, std::string_view stored,
                            HiddenAs kind, bool reveal) {
  auto plain = plain_text(session, stored);
  // Tested before the flag, so an empty field prints nothing instead of stars.
  if (plain && plain->empty())
    return "";
  if (reveal)
    return plain ? std::move(*plain) : std::string(stored);
  if (!plain)
    return "****";
  return kind == HiddenAs::last_four_digits ? last_four_digits(*plain) : "****";
}

std::string shown_tax_id(const encryption::Session &session, std::string_view stored, bool reveal) {
  auto plain = plain_text(session, stored);
  if (reveal)
    return plain ? std::move(*plain) : std::string(stored);
  if (!plain)
    return "****";
  return mask_tax_id(*plain);
}

} // namespace vellacorde::services
