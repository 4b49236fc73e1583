#include "commands/clause_working_copy.hpp"

#include "services/terms_clause_config.hpp"
#include "services/terms_service.hpp"
#include "store/clause_working_copy_rows.hpp"
#include "store/statements.hpp"
#include "store/trust_terms_rows.hpp"
#include "support/best_effort.hpp"
#include "support/json.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands {
namespace {

// The newest copy; none when there is none or it cannot be read.
std::optional<std::string> newest_copy(sqlite::Connection &conn, const std::string &trust_id) {
  auto text = store::read_newest_working_copy(conn, trust_id);
  if (!text)
    return std::nullopt;
  return std::move(*text);
}

Status move_copy_into_place(sqlite::Connection &conn, const std::string &trust_id,
                            const std::string &clauses) {
  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn));
  if (auto done = store::insert_row(conn, store::ClauseConfiguration{trust_id, clauses},
                                    store::OnConflict::replace);
      !done)
    return done;
  RETURN_IF_ERROR(store::delete_working_copies(conn, trust_id));
  return transaction.commit();
}

} // namespace

Result<bool> check_temp_exists(sqlite::Connection &conn, const std::string &trust_id) {
  auto table = store::working_copy_table_exists(conn);
  if (!table || !*table)
    return false;
  ASSIGN_OR_RETURN(auto copies, store::count_working_copies(conn, trust_id));
  return copies > 0;
}

Result<std::string> get_temp_clause_configs(sqlite::Connection &conn, const std::string &trust_id) {
  auto copy = newest_copy(conn, trust_id);
  return compact(Json{{"clauses", copy ? Json(*copy) : Json(nullptr)}});
}

Status save_temp_clause_configs(sqlite::Connection &conn, const std::string &trust_id,
                                const std::string &clauses) {
  RETURN_IF_ERROR(services::check_clause_config_text(clauses));
  return store::insert_working_copy(conn, new_uuid_v4(), trust_id, clauses,
                                    timeutil::now_rfc3339());
}

Status flush_temp_to_final(db::Database &db, const std::string &trust_id) {
  auto regenerate = false;
  {
    ASSIGN_OR_RETURN(auto lock, db::lock(db));
    auto copy = newest_copy(lock.conn(), trust_id);
    if (!copy)
      return {};
    // A copy stored before its writer checked it is refused here, leaving everything as it was.
    RETURN_IF_ERROR(services::check_clause_config_text(*copy));
    RETURN_IF_ERROR(move_copy_into_place(lock.conn(), trust_id, *copy));
    ASSIGN_OR_RETURN(auto flag, store::read_auto_regenerate(lock.conn(), trust_id));
    regenerate = flag == 1;
  }
  if (!regenerate)
    return {};
  // The lock is released after the move and taken again for the regeneration.
  ASSIGN_OR_RETURN(auto lock, db::lock(db));
  // A failed regeneration leaves the terms as they were; the command still succeeds.
  support::best_effort(services::check_and_regenerate(lock.conn(), trust_id),
                       "Regenerating the terms");
  return {};
}

} // namespace vellacorde::commands
