#pragma once
// The failures the page acts on, besides showing their text: their codes, and the names the
// page knows them by. The bridge hands such a code on with the text (shell/bridge.cpp); every
// other failure reaches the page as its text alone. The codes extend ErrorCode past its named
// values (its underlying type holds them), so support/result.hpp stays the one place of the
// codes the native half itself decides on.
#include <string_view>

#include "support/result.hpp"

namespace vellacorde::page_codes {

// A backup's values were written under another data key: its passphrase is needed.
inline constexpr ErrorCode kBackupPassphraseRequired = static_cast<ErrorCode>(100);
// The passphrase given for a backup is not the one it was made with.
inline constexpr ErrorCode kBackupPassphraseWrong = static_cast<ErrorCode>(101);
// An older backup holds values the current key cannot read.
inline constexpr ErrorCode kBackupValuesUnreadable = static_cast<ErrorCode>(102);

// The name the page knows a code by; empty for the codes only the native half acts on.
inline std::string_view name(ErrorCode code) {
  if (code == kBackupPassphraseRequired)
    return "backup_passphrase_required";
  if (code == kBackupPassphraseWrong)
    return "backup_passphrase_wrong";
  if (code == kBackupValuesUnreadable)
    return "backup_values_unreadable";
  return {};
}

} // namespace vellacorde::page_codes
