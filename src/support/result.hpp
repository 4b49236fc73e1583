#pragma once
// Every operation answers a value or an error: a code that callers decide on and the text the
// user sees. A Result may not be dropped unread: a step whose failure must not stop its caller
// goes through support::best_effort (support/best_effort.hpp), which logs the error.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

namespace vellacorde {

// The kinds of failure some caller acts on. Everything else is `other`: shown, never tested.
enum class ErrorCode {
  other,
  not_found,       // a record, or the one row a query must give, is not there
  json_limit,      // a JSON text nests too deep or holds a number out of range
  already_running, // another instance holds the app-data folder
  unreadable_row,  // a stored value is not of the kind its column is read as (or NULL)
  // The page acts on these besides showing their text; it knows them by page_code_name().
  backup_passphrase_required, // a backup's values are under another data key: its passphrase
  backup_passphrase_wrong,    // the passphrase given for a backup is not the one it was made with
  backup_values_unreadable,   // an older backup holds values the current key cannot read
};

// The codes the page acts on, by the names it knows them by; the command bridge hands the name
// on with the text.
inline constexpr std::pair<ErrorCode, std::string_view> kPageCodeNames[] = {
    {ErrorCode::backup_passphrase_required, "backup_passphrase_required"},
    {ErrorCode::backup_passphrase_wrong, "backup_passphrase_wrong"},
    {ErrorCode::backup_values_unreadable, "backup_values_unreadable"},
};

// The name the page knows a code by; empty for the codes only the native half acts on.
constexpr std::string_view page_code_name(ErrorCode code) {
  for (const auto &entry : kPageCodeNames) {
    if (entry.first == code)
      return entry.second;
  }
  return {};
}

struct Error {
  ErrorCode code = ErrorCode::other;
  std::string text; // exactly what the user is shown
};

// Tests and logs read the text; callers in the program decide by code.
inline bool operator==(const Error &error, std::string_view text) { return error.text == text; }
inline std::ostream &operator<<(std::ostream &out, const Error &error) { return out << error.text; }

template <class T> class [[nodiscard]] Result : public tl::expected<T, Error> {
  using Base = tl::expected<T, Error>;

public:
  using Base::Base;
  // The monadic helpers (map, and_then, ...) answer the plain expected type.
  Result(const Base &other) : Base(other) {}
  Result(Base &&other) : Base(std::move(other)) {}
};

using Status = Result<void>;

inline tl::unexpected<Error> fail(Error error) { return tl::unexpected<Error>(std::move(error)); }
inline tl::unexpected<Error> fail(ErrorCode code, std::string text) {
  return fail(Error{code, std::move(text)});
}
inline tl::unexpected<Error> fail(std::string text) {
  return fail(ErrorCode::other, std::move(text));
}

} // namespace vellacorde

// Passes the error of a failed Result (an expression or a variable, whatever its value type)
// on to the caller unchanged; a Result that holds a value is left as it is.
#define RETURN_IF_ERROR(result)                                                                    \
  do {                                                                                             \
    if (auto &&vc_checked_ = (result); !vc_checked_)                                               \
      return ::vellacorde::fail(std::forward<decltype(vc_checked_)>(vc_checked_).error());         \
  } while (false)

// Evaluates a Result once; on failure passes its error on to the caller unchanged, else moves its
// value into lhs. lhs is a declaration by value (`auto x`, `Trust t`) or an existing variable,
// never a reference, which would be left bound to the moved-from value. It expands to several
// statements, so it cannot be the unbraced body of an if or a loop.
#define VC_CONCAT_INNER_(a, b) a##b
#define VC_CONCAT_(a, b) VC_CONCAT_INNER_(a, b)
// The expression may hold commas (template arguments, braces): it is the rest of the arguments.
#define ASSIGN_OR_RETURN(lhs, ...)                                                                 \
  ASSIGN_OR_RETURN_IMPL_(VC_CONCAT_(vc_result_, __COUNTER__), lhs, __VA_ARGS__)
#define ASSIGN_OR_RETURN_IMPL_(tmp, lhs, ...)                                                      \
  auto tmp = (__VA_ARGS__);                                                                        \
  if (!tmp)                                                                                        \
    return ::vellacorde::fail(std::move(tmp).error());                                             \
  lhs = std::move(*tmp)

template <> struct fmt::formatter<vellacorde::Error> : fmt::formatter<std::string_view> {
  template <class Context> auto format(const vellacorde::Error &error, Context &ctx) const {
    return fmt::formatter<std::string_view>::format(error.text, ctx);
  }
};
