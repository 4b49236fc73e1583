/*
 * Finds a command by name, decides whether it may run under the current lock state, turns its JSON
 * arguments into typed values and calls its handler. The order in dispatch is fixed: lookup,
 * database check, lock gate, argument reading, handler. An unknown name gives nullopt, while a
 * later failure gives an error and the handler is not called. The lookup map is built once and
 * points into the vector from all_commands(), so that vector must stay unchanged afterwards.
 */
#include "dispatch/dispatcher.hpp"

#include <fmt/format.h>

#include <limits>
#include <unordered_map>

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/settings_store.hpp"

namespace vellacorde::dispatch {
namespace {

// The reader's description of a value found where another kind was expected.
std::string describe(const Json &value) {
  switch (value.type()) {
  case Json::value_t::null:
    return "null";
  case Json::value_t::boolean:
    return fmt::format("boolean `{}`", value.get<bool>());
  case Json::value_t::number_integer:
    return fmt::format("integer `{}`", value.get<std::int64_t>());
  case Json::value_t::number_unsigned:
    return fmt::format("integer `{}`", value.get<std::uint64_t>());
  case Json::value_t::number_float:
    return fmt::format("floating point `{}`", value.dump());
  case Json::value_t::string:
    // dump() keeps the quotes, so the text 5 is reported as string "5" and stays distinct from
    // integer `5`.
    return fmt::format("string {}", value.dump());
  case Json::value_t::array:
    return "sequence";
  case Json::value_t::object:
    return "map";
  default:
    return "value";
  }
}

std::string mismatch(const Json &value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

Result<ArgValue> read_text(const Json &v) {
  if (!v.is_string())
    return fail(mismatch(v, "a string"));
  return ArgValue(v.get<std::string>());
}

Result<ArgValue> read_bool(const Json &v) {
  if (!v.is_boolean())
    return fail(mismatch(v, "a boolean"));
  return ArgValue(v.get<bool>());
}

Result<ArgValue> read_u32(const Json &v) {
  // Only a number written as an integer counts: 5.0 and 5e0 parse as floats.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    // The range is checked before the cast, which would otherwise wrap: 4294967295 passes, while
    // 4294967296 would turn into 0.
    if (n > std::numeric_limits<std::uint32_t>::max()) {
      return fail(fmt::format("invalid value: integer `{}`, expected u32", n));
    }
    return ArgValue(static_cast<std::uint32_t>(n));
  }
  if (v.is_number_integer()) {
    // A value built in-process may hold a non-negative number as signed.
    auto n = v.get<std::int64_t>();
    if (n >= 0 && n <= std::numeric_limits<std::uint32_t>::max())
      return ArgValue(static_cast<std::uint32_t>(n));
    return fail(fmt::format("invalid value: integer `{}`, expected u32", n));
  }
  return fail(mismatch(v, "u32"));
}

Result<ArgValue> read_text_list(const Json &v) {
  if (!v.is_array())
    return fail(mismatch(v, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(v.size());
  // One wrong element fails the whole list, and the message describes that element: ["a", 3] gives
  // "invalid type: integer `3`, expected a string".
  for (const auto &element : v) {
    if (!element.is_string())
      return fail(mismatch(element, "a string"));
    texts.push_back(element.get<std::string>());
  }
  return ArgValue(std::move(texts));
}

// read_present treats an optional kind like its required one, so this list alone lets read_args
// accept an absent or null value. A new optional kind must be added here too.
bool is_optional(ArgType type) {
  return type == ArgType::optional_text || type == ArgType::optional_boolean ||
         type == ArgType::optional_u32 || type == ArgType::optional_text_list;
}

// Absent keys, and null for optional kinds, are dealt with in read_args before this call. A null
// that still arrives fails, except for json, where null is a value like any other.
Result<ArgValue> read_present(ArgType type, const Json &v) {
  switch (type) {
  case ArgType::text:
  case ArgType::optional_text:
    return read_text(v);
  case ArgType::boolean:
  case ArgType::optional_boolean:
    return read_bool(v);
  case ArgType::u32:
  case ArgType::optional_u32:
    return read_u32(v);
  case ArgType::text_list:
  case ArgType::optional_text_list:
    return read_text_list(v);
  case ArgType::json:
    // Copying the value recurses once per level; a value too deep is refused before that.
    if (!support::within_json_depth(v))
      return fail(ErrorCode::json_limit, std::string(support::kJsonTooDeep));
    return ArgValue(v);
  }
  return fail("unknown argument type");
}

// Keys are views of the commands' own names and values are pointers to them; nothing is copied. If
// two commands share a name, emplace keeps the first.
const std::unordered_map<std::string_view, const Command *> &commands_by_name() {
  static const auto map = [] {
    std::unordered_map<std::string_view, const Command *> m;
    for (const auto &command : all_commands())
      m.emplace(command.info.name, &command);
    return m;
  }();
  return map;
}

} // namespace

const std::vector<CommandInfo> &command_table() {
  static const auto table = [] {
    std::vector<CommandInfo> infos;
    infos.reserve(all_commands().size());
    for (const auto &command : all_commands())
      infos.push_back(command.info);
    return infos;
  }();
  return table;
}

const CommandInfo *find_command(std::string_view name) {
  auto found = commands_by_name().find(name);
  return found == commands_by_name().end() ? nullptr : &found->second->info;
}

// Pushes exactly one value per declared argument, so index i in the result belongs to
// command.args[i]. Keys the command does not declare are ignored.
Result<Args> read_args(const CommandInfo &command, const Json &args) {
  Args out;
  out.values.reserve(command.args.size());
  for (const auto &arg : command.args) {
    const Json *value = nullptr;
    // Arguments that are not an object count as having no keys: a command with only optional
    // arguments still runs, and one with a required argument reports it missing.
    if (args.is_object()) {
      auto it = args.find(std::string(arg.key));
      if (it != args.end())
        value = &*it;
    }
    // Keeps the reader's error code, so a json_limit failure stays recognisable after the text is
    // wrapped.
    auto invalid = [&](const std::string &reason, ErrorCode code = ErrorCode::other) {
      return fail(code, fmt::format("invalid args `{}` for command `{}`: {}", arg.key, command.name,
                                    reason));
    };
    if (value == nullptr || (value->is_null() && is_optional(arg.type))) {
      if (!is_optional(arg.type)) {
        // For key `id` of command `x` the full text is "invalid args `id` for command `x`: command
        // x missing required key id".
        return invalid(fmt::format("command {} missing required key {}", command.name, arg.key));
      }
      // The empty slot keeps later arguments at their declared index.
      out.values.emplace_back(std::monostate{});
      continue;
    }
    auto read = read_present(arg.type, *value);
    if (!read)
      return invalid(read.error().text, read.error().code);
    out.values.push_back(std::move(*read));
  }
  return out;
}

std::string not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

// Cheap answers come first; the database is locked and read only when the session alone cannot
// decide.
Status check_lock_gate(db::Database *db, const encryption::Session &session,
                       const CommandInfo &command) {
  const WhileLocked when = command.while_locked;
  if (when == WhileLocked::always)
    return {};
  // The flag clear with a key held is open under every setting.
  if (!encryption::is_app_locked(session) && encryption::is_unlocked(session))
    return {};
  // Without a database no stored passphrase or setting can be read, so the session's flag alone
  // decides.
  if (db == nullptr) {
    if (!encryption::is_app_locked(session))
      return {};
    return fail(kApplicationLocked);
  }
  // This lock belongs to the gate and ends with it, before dispatch calls the handler.
  ASSIGN_OR_RETURN(auto lock, db::lock(*db));
  auto &conn = lock.conn();
  ASSIGN_OR_RETURN(auto stored, encryption::passphrase_stored(conn));
  // The same answer get_lock_state gives the interface. With the app lock switched off and
  // the key held there is no lock to hold (the interface's Lock button then leaves the routes).
  if (!encryption::data_locked(session, stored, encryption::app_lock_enabled(conn)))
    return {};
  if (when == WhileLocked::before_passphrase && !stored)
    return {};
  // Whether codes were ever issued says nothing about who is asking: only the set-up that has
  // just chosen the passphrase may see codes without unlocking.
  if (when == WhileLocked::first_recovery_codes &&
      encryption::first_recovery_codes_allowed(session))
    return {};
  return fail(kApplicationLocked);
}

std::optional<Result<std::string>> dispatch(db::Database *db, encryption::Session &session,
                                            std::string_view name, const Json &args) {
  auto found = commands_by_name().find(name);
  if (found == commands_by_name().end())
    return std::nullopt;
  const CommandInfo *command = &found->second->info;
  if (command->takes_db && db == nullptr) {
    return Result<std::string>(fail(fmt::format(
        "state not managed for field `db` on command `{}`: the database is not registered",
        command->name)));
  }
  // The gate comes before argument reading, so a refused command answers that the application is
  // locked even when its arguments are also wrong.
  RETURN_IF_ERROR(check_lock_gate(db, session, *command));
  ASSIGN_OR_RETURN(auto read, read_args(*command, args));
  // A command declared without the database gets null even when one is registered.
  return found->second->handler(command->takes_db ? db : nullptr, session, read);
}

Result<std::string> dispatch_or_reject(db::Database *db, encryption::Session &session,
                                       std::string_view name, const Json &args) {
  auto reply = dispatch(db, session, name, args);
  if (!reply)
    return fail(not_found_text(name));
  return std::move(*reply);
}

} // namespace vellacorde::dispatch
