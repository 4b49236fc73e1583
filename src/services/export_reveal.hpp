#pragma once
// The export-reveal choice and what it does to one protected value in a document.
#include <string>
#include <string_view>

#include "encryption/session.hpp"

namespace vellacorde::services {

// Whether the next exports show protected values in full. False at start, changed only by
// the set_export_reveal command, never stored, never reset by an export.
bool export_reveal(const encryption::Session &session);
void set_export_reveal(encryption::Session &session, bool reveal);

// Reveal on: the plain text when the value is stored encrypted and the held key opens it;
// anything else as stored.
std::string reveal_decrypt(const encryption::Session &session, std::string_view stored);

// Reveal off: a value stored encrypted never reaches a document as ciphertext. It is masked
// like a tax id ("*****" and its last four characters), or "****" when no held key opens it; a
// value stored in the clear stays as stored, as in the terms.
std::string mask_protected(const encryption::Session &session, std::string_view stored);

// One protected value as an export prints it.
inline std::string export_protected(const encryption::Session &session, std::string_view stored,
                                    bool reveal) {
  return reveal ? reveal_decrypt(session, stored) : mask_protected(session, stored);
}

// The masked tax id of a certificate: mask_tax_id of the plain text, or "****" when no held key
// opens a value stored encrypted (the tail of the ciphertext is not the tail of the tax id).
std::string masked_tax_id(const encryption::Session &session, std::string_view stored);

} // namespace vellacorde::services
