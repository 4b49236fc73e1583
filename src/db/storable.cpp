/*
 * Decides whether a value about to be written could be read back from its column, and words the
 * refusal if not. Both check_storable overloads sort the value by its kind and pass it to the same
 * three checks, so a bound value and its JSON equivalent get the same verdict. No state is kept
 * between calls.
 */
#include "db/storable.hpp"

#include <fmt/format.h>

#include <limits>

#include "support/utf8.hpp"

namespace vellacorde::db {
namespace {

std::string invalid(std::string_view field, std::string_view reason) {
  return fmt::format("Invalid value for {}: {}", field, reason);
}

std::string_view expected(ReadAs read_as) {
  switch (read_as) {
  case ReadAs::text:
    return "text is expected";
  case ReadAs::real:
    return "a number is expected";
  case ReadAs::int32:
  case ReadAs::int64:
    return "a whole number is expected";
  case ReadAs::flag:
    return "true or false is expected";
  }
  // Reached only if read_as holds a number outside the enumerators; without a default case,
  // compilers can warn about a new one left out.
  return "another kind of value is expected";
}

// N keeps the caller's type, so an unsigned 9223372036854775808 is printed as it is, not as a
// negative number.
template <class N> std::string out_of_range(std::string_view field, N value, ReadAs read_as) {
  if (read_as == ReadAs::int32) {
    return invalid(field, fmt::format("{} is outside {} to {}", value,
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()));
  }
  return invalid(field, fmt::format("{} is outside {} to {}", value,
                                    std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max()));
}

Status check_text(std::string_view field, const std::string &text, ReadAs read_as) {
  if (read_as != ReadAs::text)
    return fail(invalid(field, expected(read_as)));
  if (auto bad = utf8::first_invalid(text))
    return fail(invalid(
        field, fmt::format("the text is not valid UTF-8 ({})", utf8::describe_error(text, *bad))));
  return {};
}

Status check_integer(std::string_view field, std::int64_t value, ReadAs read_as) {
  switch (read_as) {
  case ReadAs::int32:
    // Both bounds are allowed: 2147483647 passes, 2147483648 is refused.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
      return fail(out_of_range(field, value, read_as));
    return {};
  // These take any signed 64-bit integer; a flag of 2 passes and reads as true.
  case ReadAs::real:
  case ReadAs::int64:
  case ReadAs::flag:
    return {};
  case ReadAs::text:
    break;
  }
  return fail(invalid(field, expected(read_as)));
}

// A float is refused for integer and flag columns even when whole, such as 3.0.
Status check_real(std::string_view field, ReadAs read_as) {
  if (read_as == ReadAs::real)
    return {};
  return fail(invalid(field, expected(read_as)));
}

} // namespace

Status check_storable(std::string_view field, ReadAs read_as, const StoredValue &value) {
  if (const auto *text = std::get_if<std::string>(&value))
    return check_text(field, *text, read_as);
  if (const auto *integer = std::get_if<std::int64_t>(&value))
    return check_integer(field, *integer, read_as);
  if (std::holds_alternative<double>(value))
    return check_real(field, read_as);
  // Only NULL is left; a NOT NULL column is for the table itself to enforce.
  return {};
}

Status check_storable(std::string_view field, ReadAs read_as, const Json &value) {
  switch (value.type()) {
  case Json::value_t::null:
    return {};
  case Json::value_t::string:
    return check_text(field, value.get_ref<const std::string &>(), read_as);
  // As an integer, true also fits number columns, but not text.
  case Json::value_t::boolean:
    return check_integer(field, value.get<bool>() ? 1 : 0, read_as);
  case Json::value_t::number_integer:
    return check_integer(field, value.get<std::int64_t>(), read_as);
  case Json::value_t::number_unsigned: {
    auto n = value.get<std::uint64_t>();
    // Must come before the cast below, which would turn 9223372036854775808 into a negative
    // number.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      if (read_as == ReadAs::text)
        return fail(invalid(field, expected(read_as)));
      // Stored as REAL by SQLite, which only a number column reads back.
      if (read_as == ReadAs::real)
        return {};
      return fail(out_of_range(field, n, read_as));
    }
    return check_integer(field, static_cast<std::int64_t>(n), read_as);
  }
  case Json::value_t::number_float:
    return check_real(field, read_as);
  default:
    return fail(invalid(field, expected(read_as)));
  }
}

} // namespace vellacorde::db
