#include "services/amendment_service.hpp"

#include <algorithm>

#include "store/records.hpp"
#include "store/statements.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::services {
namespace {

using store::read_row;
using store::read_rows;
using store::select_sql;

// Statements of the rows of one amendment: rowid order is the order in which they were added.
template <class R> const std::string &by_amendment_sql() {
  static const std::string sql = select_sql<R>(" WHERE amendment_id = ?1 ORDER BY rowid");
  return sql;
}

// The detail's lists leave unreadable rows out and end quietly where stepping fails.
template <class R> Json read_leniently(sqlite::Statement &statement) {
  Json rows = Json::array();
  while (true) {
    auto more = statement.step();
    if (!more || !*more)
      break;
    if (auto row = read_row<R>(statement))
      rows.push_back(store::value_form(*row));
  }
  return rows;
}

} // namespace

std::string global_template_id(const std::string &clause_id) {
  std::string id = clause_id;
  std::replace(id.begin(), id.end(), '-', '_');
  return "amendment_global_" + id;
}

Result<Amendment>
AmendmentService::create_amendment(sqlite::Connection &conn, const std::string &trust_id,
                                   const std::string &name,
                                   const std::optional<std::string> &description,
                                   const std::optional<std::string> &effective_date) {
  Amendment amendment{
      new_uuid_v4(),           trust_id,    name, description, effective_date, "draft",
      timeutil::now_rfc3339(), std::nullopt};
  if (auto done = store::insert_row(conn, amendment); !done)
    return fail(done.error());
  return amendment;
}

Result<std::vector<Amendment>> AmendmentService::get_amendments(sqlite::Connection &conn,
                                                                const std::string &trust_id) {
  static const std::string sql =
      select_sql<Amendment>(" WHERE trust_id = ?1 ORDER BY created_at DESC, rowid DESC");
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  return read_rows<Amendment>(*statement);
}

Result<std::int32_t> AmendmentService::get_amendment_count(sqlite::Connection &conn,
                                                           const std::string &trust_id) {
  auto statement = conn.prepare("SELECT COUNT(*) FROM amendments WHERE trust_id = ?");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  return sqlite::query_one(*statement, [](sqlite::Statement &s) { return s.int32(0); });
}

Result<Json> AmendmentService::get_amendment_detail(sqlite::Connection &conn,
                                                    const std::string &amendment_id) {
  static const std::string sql = select_sql<Amendment>(" WHERE id = ?1");
  auto head = conn.prepare(sql);
  if (!head)
    return fail(head.error());
  head->bind(1, amendment_id);
  auto amendment = sqlite::query_one(*head, read_row<Amendment>);
  if (!amendment)
    return fail(amendment.error());

  auto clauses = conn.prepare(by_amendment_sql<AmendmentClause>());
  if (!clauses)
    return fail(clauses.error());
  clauses->bind(1, amendment_id);
  auto signatures = conn.prepare(by_amendment_sql<AmendmentSignature>());
  if (!signatures)
    return fail(signatures.error());
  signatures->bind(1, amendment_id);

  Json detail = Json::object();
  detail["amendment"] = store::value_form(*amendment);
  detail["clauses"] = read_leniently<AmendmentClause>(*clauses);
  detail["signatures"] = read_leniently<AmendmentSignature>(*signatures);
  return detail;
}

Status AmendmentService::update_amendment_status(sqlite::Connection &conn,
                                                 const std::string &amendment_id,
                                                 const std::string &status) {
  auto now = timeutil::now_rfc3339();
  auto statement = conn.prepare("UPDATE amendments SET status = ?, updated_at = ? WHERE id = ?");
  if (!statement)
    return fail(statement.error());
  statement->bind_all(status, now, amendment_id);
  if (auto done = statement->run(); !done)
    return fail(done.error());
  return {};
}

Status AmendmentService::delete_amendment(sqlite::Connection &conn,
                                          const std::string &amendment_id) {
  auto transaction = sqlite::Transaction::begin(conn);
  if (!transaction)
    return fail(transaction.error());
  for (auto sql : {"DELETE FROM amendment_clauses WHERE amendment_id = ?",
                   "DELETE FROM amendment_signatures WHERE amendment_id = ?",
                   "DELETE FROM amendments WHERE id = ?"}) {
    if (auto done = store::run_statement(conn, sql, amendment_id); !done)
      return done; // the transaction rolls back as it goes out of scope
  }
  return transaction->commit();
}

Result<AmendmentClause>
AmendmentService::add_clause(sqlite::Connection &conn, const std::string &amendment_id,
                             const std::optional<std::string> &clause_id, const std::string &action,
                             const std::optional<std::string> &original_text,
                             const std::string &new_text, bool is_included_in_terms) {
  AmendmentClause clause{new_uuid_v4(),
                         amendment_id,
                         clause_id.value_or(std::string()),
                         action,
                         original_text,
                         new_text,
                         is_included_in_terms,
                         timeutil::now_rfc3339()};
  if (auto done = store::insert_row(conn, clause); !done)
    return fail(done.error());
  return clause;
}

Result<AmendmentSignature>
AmendmentService::add_signature(sqlite::Connection &conn, const std::string &amendment_id,
                                const std::string &signer_name, const std::string &signer_type,
                                const std::string &signed_date,
                                const std::optional<std::string> &notes) {
  AmendmentSignature signature{
      new_uuid_v4(), amendment_id,           signer_name, signer_type, signed_date,
      notes,         timeutil::now_rfc3339()};
  if (auto done = store::insert_row(conn, signature); !done)
    return fail(done.error());
  return signature;
}

Result<std::vector<Json>>
AmendmentService::get_amendment_clauses_for_trust(sqlite::Connection &conn,
                                                  const std::string &trust_id) {
  // Equal times fall back to insertion order, the same way the amendment list does.
  static const std::string sql =
      "SELECT " + store::select_list<AmendmentClause>("ac.") +
      ", a.name as amendment_name "
      "FROM amendment_clauses ac JOIN amendments a ON a.id = ac.amendment_id "
      "WHERE a.trust_id = ? "
      "ORDER BY a.created_at DESC, a.rowid DESC, ac.created_at ASC, ac.rowid ASC";
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  // The amendment's name follows the clause's columns.
  constexpr int kNameColumn = store::column_count<AmendmentClause>();
  std::vector<Json> entries;
  while (true) {
    auto more = statement->step();
    if (!more)
      return fail(more.error());
    if (!*more)
      return entries;
    auto clause = read_row<AmendmentClause>(*statement);
    if (!clause)
      return fail(clause.error());
    auto amendment_name = statement->text(kNameColumn);
    if (!amendment_name)
      return fail(amendment_name.error());
    Json entry = store::value_form(*clause);
    entry["amendment_name"] = std::move(*amendment_name);
    entries.push_back(std::move(entry));
  }
}

Status AmendmentService::toggle_amendment_clause_inclusion(sqlite::Connection &conn,
                                                           const std::string &clause_id,
                                                           bool included) {
  auto statement =
      conn.prepare("UPDATE amendment_clauses SET is_included_in_terms = ? WHERE id = ?");
  if (!statement)
    return fail(statement.error());
  statement->bind_all(static_cast<std::int64_t>(included ? 1 : 0), clause_id);
  if (auto done = statement->run(); !done)
    return fail(done.error());
  return {};
}

Status AmendmentService::promote_to_global(sqlite::Connection &conn, const std::string &clause_id) {
  auto source = conn.prepare("SELECT ac.new_text, COALESCE(a.name, 'Amendment Clause') "
                             "FROM amendment_clauses ac JOIN amendments a ON a.id = "
                             "ac.amendment_id WHERE ac.id = ?");
  if (!source)
    return fail(source.error());
  source->bind(1, clause_id);
  struct Source {
    std::string wording;
    std::string amendment_name;
  };
  auto found = sqlite::query_one(*source, [](sqlite::Statement &row) -> Result<Source> {
    auto wording = row.text(0);
    if (!wording)
      return fail(wording.error());
    auto name = row.text(1);
    if (!name)
      return fail(name.error());
    return Source{std::move(*wording), std::move(*name)};
  });
  if (!found)
    return fail(found.error());

  const store::ClauseTemplate global{global_template_id(clause_id),
                                     "Amendment: " + found->amendment_name,
                                     "Global clause from '" + found->amendment_name + "'",
                                     "amendment",
                                     std::move(found->wording),
                                     "",
                                     "amendment"};
  return store::insert_row(conn, global, store::OnConflict::ignore);
}

Result<std::vector<TermsVersion>> AmendmentService::get_versions(sqlite::Connection &conn,
                                                                 const std::string &trust_id) {
  static const std::string sql =
      select_sql<TermsVersion>(" WHERE trust_id = ?1 ORDER BY version_number DESC, rowid DESC");
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  return read_rows<TermsVersion>(*statement);
}

Result<TermsVersion> AmendmentService::get_version(sqlite::Connection &conn,
                                                   const std::string &version_id) {
  static const std::string sql = select_sql<TermsVersion>(" WHERE id = ?1");
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind(1, version_id);
  return sqlite::query_one(*statement, read_row<TermsVersion>);
}

} // namespace vellacorde::services
