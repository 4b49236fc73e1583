#pragma once
// Builds a trust's terms from its clause configuration, the templates, the included amendment
// clauses and its records. Every function runs on the caller's locked connection and only reads,
// except check_and_regenerate, which stores the regenerated text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encryption/session.hpp"
#include "services/terms_text.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::services {

// How the records' texts stand in the placeholder values. A document's page sets each value
// among other words, where a right-to-left name would pull the number, bracket or dollar sign
// after it into its own run: there each record text that holds a right-to-left letter is
// isolated, line by line (text::isolate_lines), names in a list each by itself. The preview,
// the JSON file and the transfer wording keep the texts as they are.
enum class ValueForm { plain, isolated };

struct TermsService {
  // The assembled terms with placeholders left in place.
  static Result<std::string> generate_terms(sqlite::Connection &conn, const std::string &trust_id);

  // The assembled terms with every placeholder filled from build_entity_data; a placeholder
  // without a value becomes 21 underscores.
  static Result<std::string> generate_final_terms_with_values(sqlite::Connection &conn,
                                                              const encryption::Session &session,
                                                              const std::string &trust_id,
                                                              bool reveal,
                                                              ValueForm form = ValueForm::plain);

  // The values of the placeholder names for one trust. With `reveal` off, a protected value
  // stored encrypted appears masked ("****", or "*****" and its last four characters), never
  // as ciphertext; with `reveal` on it appears decrypted where the held key allows.
  static Result<ValueMap> build_entity_data(sqlite::Connection &conn,
                                            const encryption::Session &session,
                                            const std::string &trust_id, bool reveal,
                                            ValueForm form = ValueForm::plain);

  // The plain text of a value stored encrypted, when the held key decrypts it; otherwise the
  // value unchanged. Never fails.
  static std::string maybe_decrypt(const encryption::Session &session, std::string_view text);

  // A template's text for a state: its state variation when one exists for exactly that state,
  // else its default text.
  static Result<std::string> get_default_terms(sqlite::Connection &conn,
                                               const std::string &clause_id,
                                               const std::optional<std::string> &state);

  // (amendment name, new text) of every included amendment clause of the trust: newest
  // amendment first, oldest clause first within one. A clause without new text is left out.
  static Result<std::vector<std::pair<std::string, std::string>>>
  get_included_amendment_clauses(sqlite::Connection &conn, const std::string &trust_id);
};

// Rebuilds and stores the trust's terms when its auto_regenerate flag is 1. Runs on the
// caller's locked connection; callers ignore the outcome. A failed generation keeps the stored
// terms and is logged; only the flag read and the store can fail.
Status check_and_regenerate(sqlite::Connection &conn, const std::string &trust_id);

} // namespace vellacorde::services
