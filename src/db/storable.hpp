#pragma once
// The rule every record write follows: a value is stored only when the reader of its column
// will take it back. Readers convert each column to the type of its record field (text, a
// 64-bit float, a 32-bit integer, a flag); a value outside that type would be stored and then
// fail every later read of its row (the trust's records, the backup export), so that it could
// not even be corrected. Record commands and the backup import refuse such values with an error
// naming the field, before anything is written.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::db {

// The type a column's reader converts its stored value to.
enum class ReadAs {
  text,  // TEXT holding valid UTF-8
  real,  // REAL or INTEGER
  int32, // INTEGER from -2147483648 to 2147483647
  int64, // INTEGER
  flag,  // INTEGER (non-zero is true)
};

// A value as it is bound to a statement: NULL, TEXT, REAL or INTEGER.
using StoredValue = std::variant<std::monostate, std::string, double, std::int64_t>;

// Passes when a column read as `read_as` takes `value` back (NULL always does); otherwise
// "Invalid value for {field}: ..." saying what was wrong.
Status check_storable(std::string_view field, ReadAs read_as, const StoredValue &value);

// The same rule for a JSON value stored as itself: a string as TEXT, an integer as INTEGER (an
// unsigned one beyond the signed 64-bit range fits nothing), a float as REAL, true and false
// as 1 and 0, null as NULL. Arrays and objects are never storable.
Status check_storable(std::string_view field, ReadAs read_as, const Json &value);

} // namespace vellacorde::db
