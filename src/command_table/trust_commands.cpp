/*
 * Declares the commands that list, read, create, update and delete trusts. Creating and updating
 * each have a before-step that checks the input ahead of the write. The update has a written-out
 * handler because its separate arguments must be packed into one TrustChanges value.
 */
#include "command_table/command_groups.hpp"
#include "commands/trusts.hpp"

namespace vellacorde::command_table {

std::vector<dispatch::Command> trust_commands() {
  using std::optional;
  using std::string;
  return {
      command("get_trusts", run<&c::get_trusts>(as_text)),
      command("get_trust", run<&c::get_trust>(as_text), kId),
      command("create_trust", before(c::check_new_trust), run<&c::create_trust>(as_text), kName,
              arg<string>("trustType"), kState, kEffectiveDate),
      // update_trust takes the changes as one value.
      command(
          "update_trust",
          before([](const string &, const optional<string> &name,
                    const optional<string> &trust_type, const optional<string> &state,
                    const optional<string> &effective_date, const optional<bool> &is_draft) {
            // The values fill the fields by position, and the first four are all optional strings,
            // so their order must match the one used in the handler below. The id is not part of
            // the check.
            return c::check_trust_changes({name, trust_type, state, effective_date, is_draft});
          }),
          [](sqlite::Connection &conn, const string &id, const optional<string> &name,
             const optional<string> &trust_type, const optional<string> &state,
             const optional<string> &effective_date, const optional<bool> &is_draft) -> Reply {
            // Built again from the same arguments, because the before-step passes no changes on to
            // the handler.
            c::TrustChanges changes{name, trust_type, state, effective_date, is_draft};
            return reply_with(c::update_trust(conn, id, changes), as_text);
          },
          kId, arg<OptionalText>("name"), arg<OptionalText>("trustType"), kState, kEffectiveDate,
          arg<optional<bool>>("isDraft")),
      command("delete_trust", run<&c::delete_trust>(), kId),
  };
}

} // namespace vellacorde::command_table
