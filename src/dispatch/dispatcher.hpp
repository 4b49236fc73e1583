#pragma once
// Routes a named command with a JSON argument object to its function. Each command is
// declared once with its function (dispatch/command.hpp); the table of all commands (name,
// whether it takes the Database, argument keys and types in reading order) is read from
// those declarations.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "db/database.hpp"
#include "encryption/session.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::dispatch {

enum class ArgType {
  text,
  optional_text,
  boolean,
  optional_boolean,
  u32,
  optional_u32,
  text_list,
  optional_text_list,
  json,
};

struct ArgInfo {
  std::string_view key;
  ArgType type;
};

// The lock gate. While the data is locked (encryption::data_locked: a passphrase stored and no
// key held, or the app lock on with its flag set), only commands declared to run while locked
// do: reading and changing the lock itself, first set-up and recovery; some only during first
// set-up (the passphrase while none is stored; the first recovery codes only in the process that
// has just set it, until they are issued). Every other command is refused.
enum class WhileLocked { refused, always, before_passphrase, first_recovery_codes };

struct CommandInfo {
  std::string_view name;
  bool takes_db;
  std::vector<ArgInfo> args;
  WhileLocked while_locked = WhileLocked::refused;
};

// Read arguments in table order; an absent optional is std::monostate.
using ArgValue =
    std::variant<std::monostate, std::string, bool, std::uint32_t, std::vector<std::string>, Json>;

// An optional argument's value, or nullopt where it was absent.
template <class T> std::optional<T> present(const ArgValue &value) {
  if (const auto *held = std::get_if<T>(&value))
    return *held;
  return std::nullopt;
}

struct Args {
  std::vector<ArgValue> values;

  const std::string &text(std::size_t i) const { return std::get<std::string>(values.at(i)); }
  std::optional<std::string> optional_text(std::size_t i) const {
    return present<std::string>(values.at(i));
  }
  bool boolean(std::size_t i) const { return std::get<bool>(values.at(i)); }
  std::optional<bool> optional_boolean(std::size_t i) const { return present<bool>(values.at(i)); }
  std::uint32_t u32(std::size_t i) const { return std::get<std::uint32_t>(values.at(i)); }
  std::optional<std::uint32_t> optional_u32(std::size_t i) const {
    return present<std::uint32_t>(values.at(i));
  }
  const std::vector<std::string> &text_list(std::size_t i) const {
    return std::get<std::vector<std::string>>(values.at(i));
  }
  std::optional<std::vector<std::string>> optional_text_list(std::size_t i) const {
    return present<std::vector<std::string>>(values.at(i));
  }
  const Json &json(std::size_t i) const { return std::get<Json>(values.at(i)); }
};

// A handler gets the Database (null for commands that take none), the session held next to it
// and the read arguments, and answers the reply as compact JSON text or an error text.
using Handler =
    std::function<Result<std::string>(db::Database *, encryption::Session &, const Args &)>;

// A served command: what the dispatcher reads, and the function it calls.
struct Command {
  CommandInfo info;
  Handler handler;

  // Declares when the command may run while the data is locked.
  Command runs_while_locked(WhileLocked when) && {
    info.while_locked = when;
    return std::move(*this);
  }
};

// Every served command. Defined where the command groups are bound (command_table/commands.cpp), so
// that this layer needs none of them.
const std::vector<Command> &all_commands();

const std::vector<CommandInfo> &command_table();
const CommandInfo *find_command(std::string_view name);

inline constexpr const char *kApplicationLocked = "Application is locked";
// Passes unless the data is locked and `info` may not run now; a verifier that cannot be read
// fails with the database's text.
Status check_lock_gate(db::Database *db, const encryption::Session &session,
                       const CommandInfo &info);

// Reads `args` for `info`; the error is the full "invalid args ..." text.
Result<Args> read_args(const CommandInfo &info, const Json &args);

// nullopt: the name is not a served command (the caller answers "Command {} not found").
std::optional<Result<std::string>> dispatch(db::Database *db, encryption::Session &session,
                                            std::string_view name, const Json &args);
// As dispatch, with the not-found text filled in.
Result<std::string> dispatch_or_reject(db::Database *db, encryption::Session &session,
                                       std::string_view name, const Json &args);

std::string not_found_text(std::string_view name);

} // namespace vellacorde::dispatch
