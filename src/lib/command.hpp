#pragma once
// A command declared once: its name, its arguments (key and C++ type, in reading order) and
// its function. The function must take exactly those types in that order (after the
// Database, for a command that uses it), so an argument moved on one side only does not
// compile; the reader and the function agree on every value's type by construction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/dispatcher.hpp"

namespace vellacorde::lib {

using Reply = Result<std::string>;

// How the dispatcher reads an argument of each C++ type.
template <class T> struct ArgKind;
template <> struct ArgKind<std::string> { static constexpr ArgType value = ArgType::text; };
template <> struct ArgKind<std::optional<std::string>> {
  static constexpr ArgType value = ArgType::optional_text;
};
template <> struct ArgKind<bool> { static constexpr ArgType value = ArgType::boolean; };
template <> struct ArgKind<std::optional<bool>> {
  static constexpr ArgType value = ArgType::optional_boolean;
};
template <> struct ArgKind<std::uint32_t> { static constexpr ArgType value = ArgType::u32; };
template <> struct ArgKind<std::optional<std::uint32_t>> {
  static constexpr ArgType value = ArgType::optional_u32;
};
template <> struct ArgKind<std::vector<std::string>> {
  static constexpr ArgType value = ArgType::text_list;
};
template <> struct ArgKind<std::optional<std::vector<std::string>>> {
  static constexpr ArgType value = ArgType::optional_text_list;
};
template <> struct ArgKind<Json> { static constexpr ArgType value = ArgType::json; };

// One argument: its key, typed by T.
template <class T> struct Arg { std::string_view key; };
template <class T> constexpr Arg<T> arg(std::string_view key) { return Arg<T>{key}; }

namespace detail {

template <class T> struct Taken {
  static const T &from(const ArgValue &value) { return std::get<T>(value); }
};
// An absent optional was read as std::monostate.
template <class T> struct Taken<std::optional<T>> {
  static std::optional<T> from(const ArgValue &value) {
    if (const auto *present = std::get_if<T>(&value))
      return *present;
    return std::nullopt;
  }
};

template <class F, class... T>
inline constexpr bool kTakesDb =
    std::is_same_v<decltype(&F::operator()), Reply (F::*)(db::Database &, const T &...) const>;
template <class F, class... T>
inline constexpr bool kTakesNoDb =
    std::is_same_v<decltype(&F::operator()), Reply (F::*)(const T &...) const>;

template <class... T, class F, std::size_t... I>
Reply call(const F &fn, db::Database *db, const Args &args, std::index_sequence<I...>) {
  if constexpr (kTakesDb<F, T...>)
    return fn(*db, Taken<T>::from(args.values.at(I))...);
  else
    return fn(Taken<T>::from(args.values.at(I))...);
}

} // namespace detail

// `fn` is a lambda `(db::Database &, const T &...) -> Reply` or `(const T &...) -> Reply`.
template <class F, class... T> Command command(std::string_view name, F fn, Arg<T>... args) {
  constexpr bool takes_db = detail::kTakesDb<F, T...>;
  static_assert(takes_db || detail::kTakesNoDb<F, T...>,
                "the command's function must take exactly its declared argument types, in order");
  Handler handler = [fn = std::move(fn)](db::Database *db, const Args &read) {
    return detail::call<T...>(fn, db, read, std::index_sequence_for<T...>{});
  };
  return Command{CommandInfo{name, takes_db, {ArgInfo{args.key, ArgKind<T>::value}...}},
                 std::move(handler)};
}

} // namespace vellacorde::lib
