#include "services/amendment_service.hpp"

#include <algorithm>

#include "store/statements.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::services {
namespace {

template <class J> J optional_value(const std::optional<std::string> &text) {
  return text ? J(*text) : J(nullptr);
}

// Reads one amendment row of the columns id, trust_id, name, description, effective_date,
// status, created_at, updated_at.
Result<Amendment> read_amendment(const sqlite::Statement &row) {
  Amendment amendment;
  auto id = row.text(0);
  if (!id)
    return fail(id.error());
  auto trust_id = row.text(1);
  if (!trust_id)
    return fail(trust_id.error());
  auto name = row.text(2);
  if (!name)
    return fail(name.error());
  auto description = row.optional_text(3);
  if (!description)
    return fail(description.error());
  auto effective_date = row.optional_text(4);
  if (!effective_date)
    return fail(effective_date.error());
  auto status = row.text(5);
  if (!status)
    return fail(status.error());
  auto created_at = row.text(6);
  if (!created_at)
    return fail(created_at.error());
  auto updated_at = row.optional_text(7);
  if (!updated_at)
    return fail(updated_at.error());
  return Amendment{std::move(*id),          std::move(*trust_id),       std::move(*name),
                   std::move(*description), std::move(*effective_date), std::move(*status),
                   std::move(*created_at),  std::move(*updated_at)};
}

// Columns id, amendment_id, clause_id, action, original_text, new_text,
// is_included_in_terms, created_at.
Result<AmendmentClause> read_clause(const sqlite::Statement &row) {
  auto id = row.text(0);
  if (!id)
    return fail(id.error());
  auto amendment_id = row.text(1);
  if (!amendment_id)
    return fail(amendment_id.error());
  auto clause_id = row.optional_text(2);
  if (!clause_id)
    return fail(clause_id.error());
  auto action = row.text(3);
  if (!action)
    return fail(action.error());
  auto original_text = row.optional_text(4);
  if (!original_text)
    return fail(original_text.error());
  auto new_text = row.text(5);
  if (!new_text)
    return fail(new_text.error());
  auto included = row.boolean(6);
  if (!included)
    return fail(included.error());
  auto created_at = row.text(7);
  if (!created_at)
    return fail(created_at.error());
  return AmendmentClause{std::move(*id),     std::move(*amendment_id),  std::move(*clause_id),
                         std::move(*action), std::move(*original_text), std::move(*new_text),
                         *included,          std::move(*created_at)};
}

// Columns id, amendment_id, signer_name, signer_type, signed_date, notes, created_at.
Result<AmendmentSignature> read_signature(const sqlite::Statement &row) {
  auto id = row.text(0);
  if (!id)
    return fail(id.error());
  auto amendment_id = row.text(1);
  if (!amendment_id)
    return fail(amendment_id.error());
  auto signer_name = row.text(2);
  if (!signer_name)
    return fail(signer_name.error());
  auto signer_type = row.text(3);
  if (!signer_type)
    return fail(signer_type.error());
  auto signed_date = row.text(4);
  if (!signed_date)
    return fail(signed_date.error());
  auto notes = row.optional_text(5);
  if (!notes)
    return fail(notes.error());
  auto created_at = row.text(6);
  if (!created_at)
    return fail(created_at.error());
  return AmendmentSignature{std::move(*id),          std::move(*amendment_id),
                            std::move(*signer_name), std::move(*signer_type),
                            std::move(*signed_date), std::move(*notes),
                            std::move(*created_at)};
}

Result<TermsVersion> read_version(const sqlite::Statement &row) {
  auto id = row.text(0);
  if (!id)
    return fail(id.error());
  auto trust_id = row.text(1);
  if (!trust_id)
    return fail(trust_id.error());
  auto number = row.int32(2);
  if (!number)
    return fail(number.error());
  auto terms_text = row.text(3);
  if (!terms_text)
    return fail(terms_text.error());
  auto from_amendment = row.optional_text(4);
  if (!from_amendment)
    return fail(from_amendment.error());
  auto created_at = row.text(5);
  if (!created_at)
    return fail(created_at.error());
  return TermsVersion{std::move(*id),         std::move(*trust_id),       *number,
                      std::move(*terms_text), std::move(*from_amendment), std::move(*created_at)};
}

// Steps through every row; the first failing step or unreadable row fails the whole list.
template <class T, class Read>
Result<std::vector<T>> read_all(sqlite::Statement &statement, Read &&read) {
  std::vector<T> rows;
  while (true) {
    auto more = statement.step();
    if (!more)
      return fail(more.error());
    if (!*more)
      break;
    auto row = read(statement);
    if (!row)
      return fail(row.error());
    rows.push_back(std::move(*row));
  }
  return rows;
}

// The detail's lists leave unreadable rows out and end quietly where stepping fails.
template <class Read> Json read_leniently(sqlite::Statement &statement, Read &&read) {
  Json rows = Json::array();
  while (true) {
    auto more = statement.step();
    if (!more || !*more)
      break;
    if (auto row = read(statement))
      rows.push_back(to_json(*row));
  }
  return rows;
}

constexpr std::string_view kVersionColumns =
    "SELECT id, trust_id, version_number, terms_text, generated_from_amendment_id, created_at "
    "FROM terms_versions ";

} // namespace

OrderedJson to_ordered_json(const Amendment &a) {
  OrderedJson j = OrderedJson::object();
  j["id"] = a.id;
  j["trust_id"] = a.trust_id;
  j["name"] = a.name;
  j["description"] = optional_value<OrderedJson>(a.description);
  j["effective_date"] = optional_value<OrderedJson>(a.effective_date);
  j["status"] = a.status;
  j["created_at"] = a.created_at;
  j["updated_at"] = optional_value<OrderedJson>(a.updated_at);
  return j;
}

OrderedJson to_ordered_json(const TermsVersion &v) {
  OrderedJson j = OrderedJson::object();
  j["id"] = v.id;
  j["trust_id"] = v.trust_id;
  j["version_number"] = v.version_number;
  j["terms_text"] = v.terms_text;
  j["generated_from_amendment_id"] = optional_value<OrderedJson>(v.generated_from_amendment_id);
  j["created_at"] = v.created_at;
  return j;
}

Json to_json(const Amendment &a) {
  return Json{{"id", a.id},
              {"trust_id", a.trust_id},
              {"name", a.name},
              {"description", optional_value<Json>(a.description)},
              {"effective_date", optional_value<Json>(a.effective_date)},
              {"status", a.status},
              {"created_at", a.created_at},
              {"updated_at", optional_value<Json>(a.updated_at)}};
}

Json to_json(const AmendmentClause &c) {
  return Json{{"id", c.id},
              {"amendment_id", c.amendment_id},
              {"clause_id", optional_value<Json>(c.clause_id)},
              {"action", c.action},
              {"original_text", optional_value<Json>(c.original_text)},
              {"new_text", c.new_text},
              {"is_included_in_terms", c.is_included_in_terms},
              {"created_at", c.created_at}};
}

Json to_json(const AmendmentSignature &s) {
  return Json{{"id", s.id},
              {"amendment_id", s.amendment_id},
              {"signer_name", s.signer_name},
              {"signer_type", s.signer_type},
              {"signed_date", s.signed_date},
              {"notes", optional_value<Json>(s.notes)},
              {"created_at", s.created_at}};
}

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
  auto statement = conn.prepare("INSERT INTO amendments (id, trust_id, name, description, "
                                "effective_date, status, created_at) VALUES (?, ?, ?, ?, ?, "
                                "'draft', ?)");
  if (!statement)
    return fail(statement.error());
  statement->bind_all(amendment.id, trust_id, name, description, effective_date,
                      amendment.created_at);
  if (auto done = statement->run(); !done)
    return fail(done.error());
  return amendment;
}

Result<std::vector<Amendment>> AmendmentService::get_amendments(sqlite::Connection &conn,
                                                                const std::string &trust_id) {
  auto statement = conn.prepare(
      "SELECT id, trust_id, name, description, effective_date, status, created_at, updated_at "
      "FROM amendments WHERE trust_id = ? ORDER BY created_at DESC, rowid DESC");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  return read_all<Amendment>(*statement, read_amendment);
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
  auto head = conn.prepare(
      "SELECT id, trust_id, name, description, effective_date, status, created_at, updated_at "
      "FROM amendments WHERE id = ?");
  if (!head)
    return fail(head.error());
  head->bind(1, amendment_id);
  auto amendment = sqlite::query_one(*head, read_amendment);
  if (!amendment)
    return fail(amendment.error());

  // rowid order is the order in which the rows were added.
  auto clauses = conn.prepare("SELECT id, amendment_id, clause_id, action, original_text, "
                              "new_text, is_included_in_terms, created_at FROM amendment_clauses "
                              "WHERE amendment_id = ? ORDER BY rowid");
  if (!clauses)
    return fail(clauses.error());
  clauses->bind(1, amendment_id);
  auto signatures = conn.prepare("SELECT id, amendment_id, signer_name, signer_type, "
                                 "signed_date, notes, created_at FROM amendment_signatures "
                                 "WHERE amendment_id = ? ORDER BY rowid");
  if (!signatures)
    return fail(signatures.error());
  signatures->bind(1, amendment_id);

  Json detail = Json::object();
  detail["amendment"] = to_json(*amendment);
  detail["clauses"] = read_leniently(*clauses, read_clause);
  detail["signatures"] = read_leniently(*signatures, read_signature);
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
  auto statement = conn.prepare(
      "INSERT INTO amendment_clauses (id, amendment_id, clause_id, action, original_text, "
      "new_text, is_included_in_terms, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  if (!statement)
    return fail(statement.error());
  statement->bind_all(clause.id, amendment_id, clause.clause_id, action, original_text, new_text,
                      static_cast<std::int64_t>(is_included_in_terms ? 1 : 0), clause.created_at);
  if (auto done = statement->run(); !done)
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
  auto statement =
      conn.prepare("INSERT INTO amendment_signatures (id, amendment_id, signer_name, signer_type, "
                   "signed_date, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
  if (!statement)
    return fail(statement.error());
  statement->bind_all(signature.id, amendment_id, signer_name, signer_type, signed_date, notes,
                      signature.created_at);
  if (auto done = statement->run(); !done)
    return fail(done.error());
  return signature;
}

Result<std::vector<Json>>
AmendmentService::get_amendment_clauses_for_trust(sqlite::Connection &conn,
                                                  const std::string &trust_id) {
  // Equal times fall back to insertion order, the same way the amendment list does.
  auto statement = conn.prepare(
      "SELECT ac.id, ac.amendment_id, ac.clause_id, ac.action, ac.original_text, ac.new_text, "
      "ac.is_included_in_terms, ac.created_at, a.name as amendment_name "
      "FROM amendment_clauses ac JOIN amendments a ON a.id = ac.amendment_id "
      "WHERE a.trust_id = ? "
      "ORDER BY a.created_at DESC, a.rowid DESC, ac.created_at ASC, ac.rowid ASC");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  return read_all<Json>(*statement, [](const sqlite::Statement &row) -> Result<Json> {
    auto clause = read_clause(row);
    if (!clause)
      return fail(clause.error());
    auto amendment_name = row.text(8);
    if (!amendment_name)
      return fail(amendment_name.error());
    Json entry = to_json(*clause);
    entry["amendment_name"] = std::move(*amendment_name);
    return entry;
  });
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

  auto insert =
      conn.prepare("INSERT OR IGNORE INTO templates (id, name, description, type, default_terms, "
                   "required_fields, category) VALUES (?, ?, ?, 'amendment', ?, '', 'amendment')");
  if (!insert)
    return fail(insert.error());
  insert->bind_all(global_template_id(clause_id), "Amendment: " + found->amendment_name,
                   "Global clause from '" + found->amendment_name + "'", found->wording);
  if (auto done = insert->run(); !done)
    return fail(done.error());
  return {};
}

Result<std::vector<TermsVersion>> AmendmentService::get_versions(sqlite::Connection &conn,
                                                                 const std::string &trust_id) {
  auto statement = conn.prepare(std::string(kVersionColumns) +
                                "WHERE trust_id = ? ORDER BY version_number DESC, rowid DESC");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, trust_id);
  return read_all<TermsVersion>(*statement, read_version);
}

Result<TermsVersion> AmendmentService::get_version(sqlite::Connection &conn,
                                                   const std::string &version_id) {
  auto statement = conn.prepare(std::string(kVersionColumns) + "WHERE id = ?");
  if (!statement)
    return fail(statement.error());
  statement->bind(1, version_id);
  return sqlite::query_one(*statement, read_version);
}

} // namespace vellacorde::services
