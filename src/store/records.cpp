/*
 * Carries records between their stored and exchanged forms by walking the column table of each
 * record type, so one table drives writing and reading alike. A record goes out as an OrderedJson
 * tree, as a Json value, or as reply text appended straight to a string. It comes in from an
 * untyped JSON object or from a database row, where overloads chosen by field type convert one
 * field at a time and the first failure ends up as the result. The templates are instantiated at
 * the end for the kinds in VELLACORDE_RECORD_KINDS, so a kind must be in that list to have these
 * functions.
 */
#include "store/records.hpp"

#include <fmt/format.h>

#include "store/record_columns.hpp"
#include "support/escape.hpp"
#include "support/utf8.hpp"

#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

namespace vellacorde::store {
namespace {

// The fields of a record, in declared order, from its column table.
template <class R, class F> void for_each_field(F &&visit) { store::for_each_column<R>(visit); }

// ---- writing ---------------------------------------------------------------------------------

template <class J, class T> J to_json_value(const T &value, bool finite_only) {
  // With finite_only set, an infinity or NaN becomes null in the tree itself. Without it the
  // number stays a float and turns to null only when the tree is written out.
  if constexpr (std::is_same_v<T, std::optional<double>>) {
    if (!value || (finite_only && !std::isfinite(*value)))
      return J(nullptr);
    return J(*value);
  } else if constexpr (std::is_same_v<T, std::optional<std::string>> ||
                       std::is_same_v<T, std::optional<bool>> ||
                       std::is_same_v<T, std::optional<std::int32_t>>) {
    return value ? J(*value) : J(nullptr);
  } else {
    return J(value);
  }
}

template <class R> OrderedJson reply_of(const R &record) {
  OrderedJson out = OrderedJson::object();
  // The serializer writes a non-finite float as null, as the reply form requires.
  for_each_field<R>([&](const auto &f) {
    out.emplace(std::string(f.key), to_json_value<OrderedJson>(record.*(f.member), false));
  });
  return out;
}

// Unlike reply_of, this leaves no non-finite number in the tree, so code that inspects the value
// without serializing it sees null too.
template <class R> Json value_of(const R &record) {
  Json out = Json::object();
  for_each_field<R>([&](const auto &f) {
    out.emplace(std::string(f.key), to_json_value<Json>(record.*(f.member), true));
  });
  return out;
}

// ---- writing the reply text directly -------------------------------------------------------

// A JSON string as the serializer writes it: the short escapes, \u00xx for the other control
// characters, everything else (non-ASCII included) as it is.
void append_string(std::string &out, std::string_view text) {
  // The length before the opening quote, kept so that the fallback at the end can cut off this
  // string alone and leave earlier output in place.
  const auto start = out.size();
  bool beyond_ascii = false;
  out += '"';
  std::size_t run = 0; // start of the characters not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Plain char may be signed; a UTF-8 byte such as 0xC3 would then be negative, fail the test
    // against 0x20 and be escaped as a control character.
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') {
      beyond_ascii = beyond_ascii || c >= 0x80;
      continue;
    }
    // Unescaped characters are copied in runs. For a"b the quote at index 1 flushes "a" and moves
    // run to 2, the escape is added, and the append after the loop copies "b".
    out.append(text.data() + run, i - run);
    run = i + 1;
    if (const char *escape = support::common_escape(c)) {
      out += escape;
      continue;
    }
    switch (c) {
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    default: {
      static constexpr char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
  // Pure ASCII is always valid UTF-8, so the validity scan is spent only on strings with a byte of
  // 0x80 or above.
  if (beyond_ascii && utf8::first_invalid(text)) {
    // Only the serializer knows its replacement rule for broken UTF-8; let it write this one.
    out.resize(start);
    out += compact(Json(std::string(text)));
  }
}

// The overloads must match the field types exactly. Without the bool one, a bool would promote to
// std::int32_t and be written as 1 instead of true.
void append_value(std::string &out, const std::string &v) { append_string(out, v); }
void append_value(std::string &out, const std::optional<std::string> &v) {
  if (v)
    append_string(out, *v);
  else
    out += "null";
}
void append_value(std::string &out, const std::optional<double> &v) {
  // The serializer's shortest round-trip digits; a non-finite value is null.
  if (v && std::isfinite(*v))
    out += compact(Json(*v));
  else
    out += "null";
}
void append_value(std::string &out, std::int32_t v) { out += std::to_string(v); }
void append_value(std::string &out, const std::optional<std::int32_t> &v) {
  if (v)
    out += std::to_string(*v);
  else
    out += "null";
}
void append_value(std::string &out, bool v) { out += v ? "true" : "false"; }
void append_value(std::string &out, const std::optional<bool> &v) {
  if (v)
    out += *v ? "true" : "false";
  else
    out += "null";
}

template <class R> void append_of(std::string &out, const R &record) {
  out += '{';
  bool first = true;
  for_each_field<R>([&](const auto &f) {
    if (!first)
      out += ',';
    first = false;
    out += '"';
    // Keys are copied without escaping, so a column table's key must not hold a quote, a backslash
    // or a control character.
    out += f.key;
    out += "\":";
    append_value(out, record.*(f.member));
  });
  out += '}';
}

// ---- reading from an untyped object ----------------------------------------------------------

std::string wrong_type(const Json &value, const char *expected) {
  return fmt::format("invalid type: {}, expected {}", value.type_name(), expected);
}

// The convert overloads leave out unchanged when they fail. Those for optional fields take null as
// empty, while those for required fields reject it as a wrong type.
Status convert(const Json &v, std::string &out) {
  if (!v.is_string())
    return fail(wrong_type(v, "a string"));
  out = v.get<std::string>();
  return {};
}
Status convert(const Json &v, std::optional<std::string> &out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_string())
    return fail(wrong_type(v, "a string"));
  out = v.get<std::string>();
  return {};
}
Status convert(const Json &v, std::optional<double> &out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  // Integers count as numbers here, so 5 is accepted and stored as 5.0.
  if (!v.is_number())
    return fail(wrong_type(v, "f64"));
  out = v.get<double>();
  return {};
}
Status convert(const Json &v, std::int32_t &out) {
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  // Unsigned must be tested first, since is_number_integer is true for unsigned values as well.
  // Read as a signed 64-bit number, 18446744073709551615 would become -1 and pass the range check.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(hi))
      return fail(fmt::format("invalid value: integer `{}`, expected i32", n));
    out = static_cast<std::int32_t>(n);
    return {};
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < lo || n > hi)
      return fail(fmt::format("invalid value: integer `{}`, expected i32", n));
    out = static_cast<std::int32_t>(n);
    return {};
  }
  // A number written with a fraction or exponent is a float to the parser, so 3.0 ends here
  // although its value is whole.
  return fail(wrong_type(v, "i32"));
}
[[maybe_unused]] Status convert(const Json &v, std::optional<std::int32_t> &out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  std::int32_t n = 0;
  // Converting into a local keeps the old value of out when the number is rejected.
  RETURN_IF_ERROR(convert(v, n));
  out = n;
  return {};
}
[[maybe_unused]] Status convert(const Json &v, bool &out) {
  if (!v.is_boolean())
    return fail(wrong_type(v, "a boolean"));
  out = v.get<bool>();
  return {};
}
Status convert(const Json &v, std::optional<bool> &out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  if (!v.is_boolean())
    return fail(wrong_type(v, "a boolean"));
  out = v.get<bool>();
  return {};
}

// Builds a record from an object. Keys that the column table lacks are ignored, and an absent
// optional field reads the same as an explicit null.
template <class R> Result<R> from_value_of(const Json &value) {
  if (!value.is_object())
    return fail(wrong_type(value, "a map"));
  R record{};
  std::optional<Error> error;
  for_each_field<R>([&](const auto &f) {
    // The walk cannot be stopped early, so later fields are skipped once one has failed. The error
    // returned is therefore the first in column order.
    if (error)
      return;
    auto &slot = record.*(f.member);
    auto it = value.find(std::string(f.key));
    if (it == value.end()) {
      // A default in the struct does not make a field optional: is_draft starts as false, yet an
      // object without its key is refused.
      if constexpr (!kIsOptional<std::remove_reference_t<decltype(slot)>>)
        error = Error{ErrorCode::other, fmt::format("missing field `{}`", f.key)};
      return;
    }
    if (auto ok = convert(*it, slot); !ok)
      error = ok.error();
  });
  if (error)
    return fail(*error);
  return record;
}

template <class R, class T>
Status read_field(const sqlite::Statement &row, int index, R &record, T R::*member) {
  return read_column(row, index, record.*member);
}

// A notarized flag that is not a 32-bit integer reads as absent rather than failing the row.
Status read_field(const sqlite::Statement &row, int index, Trust &trust,
                  std::optional<bool> Trust::*member) {
  // This overload is preferred over the template for any optional bool of a Trust, so other such
  // members have to be sent back to the strict reader.
  if (member != &Trust::terms_notarized)
    return read_column(row, index, trust.*member);
  // Any nonzero integer counts as true, so 2 reads as true. On failure the field keeps the empty
  // state it had in the fresh record.
  if (auto flag = row.int32(index))
    trust.terms_notarized = *flag != 0;
  return {};
}

// Columns are matched by position, not by name, so the query must select them from index 0 in
// column table order. Two text columns swapped in the query would land in each other's fields
// without an error.
template <class R> Result<R> read_row_of(const sqlite::Statement &row) {
  R record{};
  std::optional<Error> error;
  int index = 0;
  for_each_field<R>([&](const auto &f) {
    if (!error) {
      if (auto ok = read_field(row, index, record, f.member); !ok)
        error = ok.error();
    }
    ++index;
  });
  if (error)
    return fail(*error);
  return record;
}

} // namespace

// Each read_column overload fetches into a local first, so a failed read returns its error and
// leaves out untouched.
Status read_column(const sqlite::Statement &s, int i, std::string &out) {
  ASSIGN_OR_RETURN(auto v, s.text(i));
  out = std::move(v);
  return {};
}
Status read_column(const sqlite::Statement &s, int i, std::optional<std::string> &out) {
  ASSIGN_OR_RETURN(auto v, s.optional_text(i));
  out = std::move(v);
  return {};
}
Status read_column(const sqlite::Statement &s, int i, std::optional<double> &out) {
  ASSIGN_OR_RETURN(auto v, s.optional_real(i));
  out = v;
  return {};
}
Status read_column(const sqlite::Statement &s, int i, std::int32_t &out) {
  ASSIGN_OR_RETURN(auto v, s.int32(i));
  out = v;
  return {};
}
Status read_column(const sqlite::Statement &s, int i, std::optional<std::int32_t> &out) {
  ASSIGN_OR_RETURN(auto v, s.optional_int32(i));
  out = v;
  return {};
}
Status read_column(const sqlite::Statement &s, int i, bool &out) {
  ASSIGN_OR_RETURN(auto v, s.boolean(i));
  out = v;
  return {};
}
Status read_column(const sqlite::Statement &s, int i, std::optional<bool> &out) {
  ASSIGN_OR_RETURN(auto v, s.optional_bool(i));
  out = v;
  return {};
}

// The trailing dots swallow the list name that ENTITY passes and OTHER does not, which lets one
// macro serve both halves of the kinds list.
#define VELLACORDE_RECORD_FORMS(R, ...)                                                            \
  OrderedJson reply_form(const R &r) { return reply_of(r); }                                       \
  void append_reply(std::string &out, const R &r) { append_of(out, r); }                           \
  Json value_form(const R &r) { return value_of(r); }

VELLACORDE_RECORD_KINDS(VELLACORDE_RECORD_FORMS, VELLACORDE_RECORD_FORMS)
#undef VELLACORDE_RECORD_FORMS

OrderedJson reply_form(const EntityResponse &r) {
  OrderedJson out = OrderedJson::object();
  // The trust comes first and the lists follow in kRecordLists order. append_reply writes the same
  // order, and a change to one has to be made in the other.
  out.emplace("trust", reply_form(r.trust));
  for_each_record_list(
      [&](const auto &list) { out.emplace(std::string(list.key), reply_form(r.*(list.member))); });
  return out;
}

void append_reply(std::string &out, const EntityResponse &r) {
  // Room for typical records up front: one large buffer instead of repeated doubling.
  std::size_t records = 0;
  for_each_record_list([&](const auto &list) { records += (r.*(list.member)).size(); });
  // Ten records reserve 1024 + 5120 = 6144 bytes beyond the present length. This is only an
  // estimate: a larger reply still grows the string as usual.
  out.reserve(out.size() + 1024 + 512 * records);
  out += "{\"trust\":";
  append_reply(out, r.trust);
  for_each_record_list([&](const auto &list) {
    // The comma can be written unconditionally because the trust member always precedes the lists.
    out += ",\"";
    out += list.key;
    out += "\":";
    append_reply(out, r.*(list.member));
  });
  out += '}';
}

// Finds the member whose key is name, among optional text fields only. The result is null for an
// unknown key and for a field of another type, such as a Trustee's name, which is a plain string;
// callers must test it before use.
template <class R> OptText R::*optional_text_field(std::string_view name) {
  OptText R::*found = nullptr;
  for_each_field<R>([&](const auto &f) {
    // The type test has to happen at compile time, since assigning a pointer to a member of
    // another type to found would not compile.
    if constexpr (std::is_same_v<std::remove_cv_t<std::remove_reference_t<decltype(f.member)>>,
                                 OptText R::*>) {
      if (found == nullptr && name == f.key)
        found = f.member;
    }
  });
  return found;
}
// The template's body is visible only in this source file, so callers elsewhere link against these
// explicit instantiations. The same holds for from_value and read_row below.
#define VELLACORDE_TEXT_FIELD(R, ...) template OptText R::*optional_text_field<R>(std::string_view);
VELLACORDE_RECORD_KINDS(VELLACORDE_TEXT_FIELD, VELLACORDE_TEXT_FIELD)
#undef VELLACORDE_TEXT_FIELD

template <class R> Result<R> from_value(const Json &value) { return from_value_of<R>(value); }
#define VELLACORDE_FROM_VALUE(R, ...) template Result<R> from_value<R>(const Json &);
VELLACORDE_RECORD_KINDS(VELLACORDE_FROM_VALUE, VELLACORDE_FROM_VALUE)
#undef VELLACORDE_FROM_VALUE

template <class R> Result<R> read_row(const sqlite::Statement &row) { return read_row_of<R>(row); }

#define VELLACORDE_READ_ROW(R, ...) template Result<R> read_row<R>(const sqlite::Statement &);
VELLACORDE_RECORD_KINDS(VELLACORDE_READ_ROW, VELLACORDE_READ_ROW)
#undef VELLACORDE_READ_ROW

Error rolled_back(sqlite::Connection &conn, sqlite::Transaction &transaction, Error error) {
  // Some failures (a full disk, an I/O error) already ended the transaction.
  if (conn.in_transaction()) {
    // SQLite answers ROLLBACK with an error when no transaction is active, and that would displace
    // the caller's error, hence the check before it. When a ROLLBACK that was needed fails, its
    // error is returned instead of the original one, after the transaction object's own rollback
    // has been called.
    auto undone = conn.exec("ROLLBACK");
    transaction.rollback();
    if (!undone)
      return undone.error();
  }
  transaction.rollback();
  return error;
}

} // namespace vellacorde::store
