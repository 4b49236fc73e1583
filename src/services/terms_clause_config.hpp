#pragma once
// Reading a trust's clause configuration document (a JSON array of entries) the one way every
// reader of it does. The document is stored as its writer produced it, so each member is read
// leniently: anything unexpected falls back rather than failing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::services {

struct ClauseEntry {
  bool included = false;                  // only when "is_included" is the JSON literal true
  std::string clause_id;                  // "clause_id" when a string, else empty
  std::int32_t order = 0;                 // low 32 bits of a signed 64-bit integer "order", else 0
  std::optional<std::string> custom_text; // a non-empty string "custom_text", else none
};

// The document's elements; text that is not a JSON array fails with the parser's message.
Result<std::vector<Json>> parse_clause_config(std::string_view text);

// The check of every write of a configuration document (saved, a working copy, moved into place):
// a text beyond the JSON limits that every reader applies is refused with
// "Invalid clause configuration: " and the reader's refusal, since it could never be read and
// would make the app's own backup refuse to import. Any other text is stored as given.
Status check_clause_config_text(std::string_view text);

// One element (any JSON value) read by the rules above.
ClauseEntry read_clause_entry(const Json &element);

} // namespace vellacorde::services
