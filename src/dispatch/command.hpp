#pragma once
// A command declared once: its name, its arguments (key and C++ type, in reading order) and
// its function. The function must take exactly those types in that order (after the
// connection or the Database, for a command that uses it), so an argument moved on one side only
// does not compile; the reader and the function agree on every value's type by construction.
// A command that reads or writes data takes the held connection: the dispatcher takes the
// connection guard for it after the lock gate and the arguments, so its function never does.
// A command that needs the session's protection state (the lock, the data key, the export-reveal
// choice) takes the Session right after the connection or the Database (first when it takes
// neither); the dispatcher passes the one held next to the Database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "dispatch/dispatcher.hpp"
#include "dispatch/reply.hpp"
#include "encryption/session.hpp"

namespace vellacorde::dispatch {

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
  static std::optional<T> from(const ArgValue &value) { return present<T>(value); }
};

using encryption::Session;

// The three shapes of a command's function: with the held connection (the dispatcher takes the
// guard for it), with the Database (it takes the guard itself, for part of its work only), or
// with neither; each with or without the Session.
template <class F, class... T>
inline constexpr bool kTakesConn =
    std::is_same_v<decltype(&F::operator()),
                   Reply (F::*)(sqlite::Connection &, const T &...) const>;
template <class F, class... T>
inline constexpr bool kTakesConnSession =
    std::is_same_v<decltype(&F::operator()),
                   Reply (F::*)(sqlite::Connection &, Session &, const T &...) const>;
// With the value its before-step prepared, which it may move from.
template <class F, class P, class... T>
inline constexpr bool kTakesPrepared =
    std::is_same_v<decltype(&F::operator()),
                   Reply (F::*)(sqlite::Connection &, P &, const T &...) const>;
template <class F, class P, class... T>
inline constexpr bool kTakesPreparedSession =
    std::is_same_v<decltype(&F::operator()),
                   Reply (F::*)(sqlite::Connection &, Session &, P &, const T &...) const>;
template <class F, class... T>
inline constexpr bool kTakesDb =
    std::is_same_v<decltype(&F::operator()), Reply (F::*)(db::Database &, const T &...) const>;
template <class F, class... T>
inline constexpr bool kTakesDbSession =
    std::is_same_v<decltype(&F::operator()),
                   Reply (F::*)(db::Database &, Session &, const T &...) const>;
template <class F, class... T>
inline constexpr bool kTakesNoDb =
    std::is_same_v<decltype(&F::operator()), Reply (F::*)(const T &...) const>;
template <class F, class... T>
inline constexpr bool kTakesSessionOnly =
    std::is_same_v<decltype(&F::operator()), Reply (F::*)(Session &, const T &...) const>;

// A before-step may take the Session ahead of the arguments.
template <class G, class... T>
inline constexpr bool kBeforeTakesSession = std::is_invocable_v<const G &, Session &, const T &...>;

template <class G, class... T> struct BeforeResult {
  using type = std::invoke_result_t<const G &, const T &...>;
};
template <class G, class... T>
requires kBeforeTakesSession<G, T...>
struct BeforeResult<G, T...> {
  using type = std::invoke_result_t<const G &, Session &, const T &...>;
};

template <class R> struct PreparedValue;
template <> struct PreparedValue<Status> { using type = void; };
template <class P> struct PreparedValue<Result<P>> { using type = P; };

// Runs `fn` with the connection guard held; a poisoned guard fails before `fn` runs.
template <class Fn> Reply with_guard(db::Database *db, Fn &&fn) {
  ASSIGN_OR_RETURN(auto lock, db::lock(*db));
  return fn(lock.conn());
}

template <class... T, class F, std::size_t... I>
Reply call(const F &fn, db::Database *db, Session &session, const Args &args,
           std::index_sequence<I...>) {
  if constexpr (kTakesConn<F, T...>) {
    return with_guard(db, [&](sqlite::Connection &conn) {
      return fn(conn, Taken<T>::from(args.values.at(I))...);
    });
  } else if constexpr (kTakesConnSession<F, T...>) {
    return with_guard(db, [&](sqlite::Connection &conn) {
      return fn(conn, session, Taken<T>::from(args.values.at(I))...);
    });
  } else if constexpr (kTakesDb<F, T...>) {
    return fn(*db, Taken<T>::from(args.values.at(I))...);
  } else if constexpr (kTakesDbSession<F, T...>) {
    return fn(*db, session, Taken<T>::from(args.values.at(I))...);
  } else if constexpr (kTakesSessionOnly<F, T...>) {
    return fn(session, Taken<T>::from(args.values.at(I))...);
  } else {
    return fn(Taken<T>::from(args.values.at(I))...);
  }
}

template <class... T, class G, class F, std::size_t... I>
Reply call_prepared(const G &prepare, const F &fn, db::Database *db, Session &session,
                    const Args &args, std::index_sequence<I...>) {
  auto prepared = [&] {
    if constexpr (kBeforeTakesSession<G, T...>)
      return prepare(session, Taken<T>::from(args.values.at(I))...);
    else
      return prepare(Taken<T>::from(args.values.at(I))...);
  }();
  RETURN_IF_ERROR(prepared);
  return with_guard(db, [&](sqlite::Connection &conn) {
    using P = typename PreparedValue<decltype(prepared)>::type;
    constexpr bool kNothingPrepared = std::is_void_v<P>;
    if constexpr (kNothingPrepared && kTakesConnSession<F, T...>)
      return fn(conn, session, Taken<T>::from(args.values.at(I))...);
    else if constexpr (kNothingPrepared)
      return fn(conn, Taken<T>::from(args.values.at(I))...);
    else if constexpr (kTakesPreparedSession<F, P, T...>)
      return fn(conn, session, *prepared, Taken<T>::from(args.values.at(I))...);
    else
      return fn(conn, *prepared, Taken<T>::from(args.values.at(I))...);
  });
}

} // namespace detail

// `fn` is a lambda `(sqlite::Connection &, const T &...) -> Reply` (the guard is taken for it),
// `(db::Database &, const T &...) -> Reply` or `(const T &...) -> Reply`, each also with
// `encryption::Session &` after the connection or the Database (first without either).
template <class F, class... T> Command command(std::string_view name, F fn, Arg<T>... args) {
  constexpr bool takes_db = detail::kTakesConn<F, T...> || detail::kTakesConnSession<F, T...> ||
                            detail::kTakesDb<F, T...> || detail::kTakesDbSession<F, T...>;
  static_assert(takes_db || detail::kTakesNoDb<F, T...> || detail::kTakesSessionOnly<F, T...>,
                "the command's function must take exactly its declared argument types, in order");
  Handler handler = [fn = std::move(fn)](db::Database *db, encryption::Session &session,
                                         const Args &read) {
    return detail::call<T...>(fn, db, session, read, std::index_sequence_for<T...>{});
  };
  return Command{CommandInfo{name, takes_db, {ArgInfo{args.key, ArgKind<T>::value}...}},
                 std::move(handler)};
}

// Work on the read arguments that runs before the guard is taken: a check whose refusal wins
// over a poisoned connection, or slow work (a key derivation) kept out of the guard.
template <class G> struct Before { G fn; };
template <class G> Before<G> before(G fn) { return Before<G>{std::move(fn)}; }

// `prepare` is `(const T &...) -> Status` or `-> Result<P>`, optionally with
// `encryption::Session &` first; `fn` is `(sqlite::Connection &, const T &...)` or
// `(sqlite::Connection &, P &, const T &...)`, optionally with `encryption::Session &` after the
// connection.
template <class G, class F, class... T>
Command command(std::string_view name, Before<G> prepare, F fn, Arg<T>... args) {
  using Prepared = typename detail::BeforeResult<G, T...>::type;
  using P = typename detail::PreparedValue<Prepared>::type;
  if constexpr (std::is_void_v<P>) {
    static_assert(detail::kTakesConn<F, T...> || detail::kTakesConnSession<F, T...>,
                  "the command's function must take the connection and its declared arguments");
  } else {
    static_assert(detail::kTakesPrepared<F, P, T...> || detail::kTakesPreparedSession<F, P, T...>,
                  "the command's function must take the connection, the prepared value and its "
                  "declared arguments");
  }
  Handler handler = [prepare = std::move(prepare.fn), fn = std::move(fn)](
                        db::Database *db, encryption::Session &session, const Args &read) {
    return detail::call_prepared<T...>(prepare, fn, db, session, read,
                                       std::index_sequence_for<T...>{});
  };
  return Command{CommandInfo{name, true, {ArgInfo{args.key, ArgKind<T>::value}...}},
                 std::move(handler)};
}

namespace detail {

// The reply of what a command function gave back.
template <class R> inline constexpr bool kIsResult = false;
template <class T> inline constexpr bool kIsResult<Result<T>> = true;

template <class Write, class Call> Reply replied(const Write &write, const Call &call) {
  using R = std::invoke_result_t<const Call &>;
  if constexpr (std::is_void_v<R>) {
    call();
    return reply_null();
  } else if constexpr (std::is_same_v<R, Status>) {
    return reply_status(call());
  } else if constexpr (kIsResult<R>) {
    return reply_with(call(), write);
  } else {
    return write(call());
  }
}

struct NoWriter {};

template <auto Fn, class Write, class Signature = decltype(Fn)> struct Runs;
template <auto Fn, class Write, class R, class... P>
struct Runs<Fn, Write, R (*)(sqlite::Connection &, P...)> {
  Write write;
  Reply operator()(sqlite::Connection &conn, const std::decay_t<P> &...args) const {
    return replied(write, [&] { return Fn(conn, args...); });
  }
};
template <auto Fn, class Write, class R, class... P>
struct Runs<Fn, Write, R (*)(db::Database &, P...)> {
  Write write;
  Reply operator()(db::Database &db, const std::decay_t<P> &...args) const {
    return replied(write, [&] { return Fn(db, args...); });
  }
};
// The Session a function takes, changeable or not; the command hands it the one it holds.
template <class S>
concept SessionParam = std::is_same_v<std::remove_const_t<S>, encryption::Session>;

template <auto Fn, class Write, class R, SessionParam S, class... P>
struct Runs<Fn, Write, R (*)(sqlite::Connection &, S &, P...)> {
  Write write;
  Reply operator()(sqlite::Connection &conn, encryption::Session &session,
                   const std::decay_t<P> &...args) const {
    return replied(write, [&] { return Fn(conn, session, args...); });
  }
};
template <auto Fn, class Write, class R, SessionParam S, class... P>
struct Runs<Fn, Write, R (*)(db::Database &, S &, P...)> {
  Write write;
  Reply operator()(db::Database &db, encryption::Session &session,
                   const std::decay_t<P> &...args) const {
    return replied(write, [&] { return Fn(db, session, args...); });
  }
};
template <auto Fn, class Write, class R, SessionParam S, class... P>
struct Runs<Fn, Write, R (*)(S &, P...)> {
  Write write;
  Reply operator()(encryption::Session &session, const std::decay_t<P> &...args) const {
    return replied(write, [&] { return Fn(session, args...); });
  }
};
template <auto Fn, class Write, class R, class... P> struct Runs<Fn, Write, R (*)(P...)> {
  Write write;
  Reply operator()(const std::decay_t<P> &...args) const {
    return replied(write, [&] { return Fn(args...); });
  }
};

} // namespace detail

// A command whose function is `Fn` itself: its parameters after the connection (or the
// Database) and the Session, when it takes one, are the command's arguments, so `command` checks
// them against the declared ones as it checks a lambda's. `write` makes the reply of its value; a
// Status or nothing replies null.
template <auto Fn, class Write = detail::NoWriter> detail::Runs<Fn, Write> run(Write write = {}) {
  return detail::Runs<Fn, Write>{std::move(write)};
}

} // namespace vellacorde::dispatch
