/*
 * Fills the handler map with one entry per amendment command. Each entry reads its arguments by
 * position, calls the command function of the same name on the dereferenced database, and turns
 * the outcome into a reply. Functions that return a value go through reply_with and a formatter,
 * those that return only a Status through reply_status. The lambdas capture nothing, so all they
 * work on arrives with the call.
 */
#include "commands/amendments.hpp"
#include "lib/handlers.hpp"
#include "lib/reply.hpp"

namespace vellacorde::lib {

// Argument indices follow the command table's reading order.
void add_amendment_handlers(HandlerMap &map) {
  // The pointer is dereferenced without a check, here and in the entries below, so the caller must
  // pass an open database.
  map["get_amendments"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::get_amendments(*db, a.text(0)), reply_text);
  };
  map["get_amendment_count"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::get_amendment_count(*db, a.text(0)), reply_i32);
  };
  map["create_amendment"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::create_amendment(*db, a.text(0), a.text(1), a.optional_text(2),
                                                 a.optional_text(3)),
                      [](const Json &j) { return reply_json(j); });
  };
  map["get_amendment_detail"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::get_amendment_detail(*db, a.text(0)), reply_text);
  };
  map["update_amendment_status"] = [](db::Database *db, const Args &a) {
    return reply_status(commands::update_amendment_status(*db, a.text(0), a.text(1)));
  };
  map["delete_amendment"] = [](db::Database *db, const Args &a) {
    return reply_status(commands::delete_amendment(*db, a.text(0)));
  };
  // Required and optional arguments alternate, so an absent one must still hold its place: without
  // a clause id at 1, the action is still read from 2 and the new text from 4.
  map["add_amendment_clause"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::add_amendment_clause(*db, a.text(0), a.optional_text(1), a.text(2),
                                                     a.optional_text(3), a.text(4),
                                                     a.optional_boolean(5)),
                      [](const Json &j) { return reply_json(j); });
  };
  // Positions 0 to 3 are all plain text, so the compiler would not notice two of them swapped.
  map["add_amendment_signature"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::add_amendment_signature(*db, a.text(0), a.text(1), a.text(2),
                                                        a.text(3), a.optional_text(4)),
                      [](const Json &j) { return reply_json(j); });
  };
  map["get_amendment_clauses_for_terms"] = [](db::Database *db, const Args &a) {
    return reply_with(commands::get_amendment_clauses_for_terms(*db, a.text(0)), reply_text);
  };
  map["toggle_amendment_clause_in_terms"] = [](db::Database *db, const Args &a) {
    return reply_status(commands::toggle_amendment_clause_in_terms(*db, a.text(0), a.boolean(1)));
  };
  map["promote_amendment_clause_to_global"] = [](db::Database *db, const Args &a) {
    return reply_status(commands::promote_amendment_clause_to_global(*db, a.text(0)));
  };
}

} // namespace vellacorde::lib
