#include "command_table/command_groups.hpp"
#include "commands/clause_working_copy.hpp"
#include "commands/clauses.hpp"
#include "dispatch/reply.hpp"

namespace vellacorde::command_table {

// The stored clause configuration of a trust.
std::vector<dispatch::Command> clause_commands() {
  using namespace dispatch;
  using std::string;
  namespace c = commands;
  return {
      command(
          "get_trust_clause_configs",
          [](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::get_trust_clause_configs(conn, trust_id),
                              [](const string &text) { return reply_text(text); });
          },
          arg<string>("trustId")),
      command(
          "save_trust_clause_configs",
          [](sqlite::Connection &conn, const string &trust_id, const string &clauses) -> Reply {
            return reply_status(c::save_trust_clause_configs(conn, trust_id, clauses));
          },
          arg<string>("trustId"), arg<string>("clauses")),
  };
}

// The working copy of a trust's clause configuration, edited before it is kept.
std::vector<dispatch::Command> working_copy_commands() {
  using namespace dispatch;
  using std::string;
  namespace c = commands;
  return {
      command(
          "get_temp_clause_configs",
          [](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::get_temp_clause_configs(conn, trust_id), reply_text);
          },
          arg<string>("trustId")),
      command(
          "save_temp_clause_configs",
          [](sqlite::Connection &conn, const string &trust_id, const string &clauses) -> Reply {
            return reply_status(c::save_temp_clause_configs(conn, trust_id, clauses));
          },
          arg<string>("trustId"), arg<string>("clauses")),
      command(
          "check_temp_exists",
          [](sqlite::Connection &conn, const string &trust_id) -> Reply {
            return reply_with(c::check_temp_exists(conn, trust_id), reply_bool);
          },
          arg<string>("trustId")),
      command(
          "flush_temp_to_final",
          [](db::Database &db, const string &trust_id) -> Reply {
            return reply_status(c::flush_temp_to_final(db, trust_id));
          },
          arg<string>("trustId")),
  };
}

} // namespace vellacorde::command_table
