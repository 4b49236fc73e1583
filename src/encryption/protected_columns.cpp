/*
 * Walks the stored protected values, either to replace them or only to look at them. Both walks
 * take the list from reencrypted_columns first and then the tax ids kept as JSON inside the
 * trusts' settings. The rewriting walk loads a table into memory before it updates rows, while the
 * visiting walk steps through the query and can end early. What happens to a value is decided by
 * the caller's callback; this code handles reading, skipping and writing back.
 */
#include "encryption/protected_columns.hpp"

#include <map>

#include "store/record_columns.hpp"
#include "support/json.hpp"
#include "support/log.hpp"

namespace vellacorde::encryption {
namespace {

// One row in memory: values[i] belongs to columns[i] of the table's entry. An empty optional
// stands for a null or for a value that could not be read as text, and the rewrite skips both.
struct Row {
  std::string id;
  std::vector<std::optional<std::string>> values;
};

// The id comes first, so protected column i is result column i + 1. Columns a and b of table t
// give "SELECT id, a, b FROM t". Names are joined into the text because SQL parameters can stand
// only for values.
std::string select_sql(const ProtectedTable &entry) {
  std::string sql = "SELECT id";
  for (auto column : entry.columns) {
    sql += ", ";
    sql += column;
  }
  sql += " FROM ";
  sql += entry.table;
  return sql;
}

Result<std::vector<Row>> read_rows(sqlite::Connection &conn, const ProtectedTable &entry) {
  ASSIGN_OR_RETURN(auto query, conn.prepare(select_sql(entry)));
  return sqlite::read_all_skipping(query, [&entry](const sqlite::Statement &read) {
    std::optional<Row> row;
    auto id = read.text(0);
    // A row whose id cannot be read yields nothing, as no UPDATE could address it.
    if (!id)
      return row;
    row = Row{std::move(*id), {}};
    row->values.reserve(entry.columns.size());
    for (std::size_t i = 0; i < entry.columns.size(); ++i) {
      auto value = read.optional_text(static_cast<int>(i + 1));
      row->values.push_back(value ? std::move(*value) : std::nullopt);
    }
    return row;
  });
}

Status run_update(sqlite::Statement &update, const std::vector<std::string> &params,
                  const std::string &id) {
  // SQLite refuses new bindings on a statement that has been stepped and not reset, and these
  // statements are reused from row to row. Parameters count from 1, and the id goes last to match
  // the closing WHERE id = ?.
  update.reset();
  int index = 0;
  for (const auto &param : params)
    update.bind(++index, param);
  update.bind(++index, id);
  auto done = update.run();
  RETURN_IF_ERROR(done);
  return {};
}

Status rewrite_table(sqlite::Connection &conn, const ProtectedTable &entry,
                     const ValueRewrite &rewrite) {
  ASSIGN_OR_RETURN(auto rows, read_rows(conn, entry));
  // Rows of one table mostly replace the same columns: prepare each UPDATE shape once.
  std::map<std::string, sqlite::Statement> updates;
  std::vector<std::string> params;
  for (const auto &row : rows) {
    std::string assignments;
    params.clear();
    for (std::size_t i = 0; i < entry.columns.size(); ++i) {
      if (!row.values[i])
        continue;
      ASSIGN_OR_RETURN(auto replaced,
                       rewrite(ValueSite{entry.table, entry.columns[i], row.id}, *row.values[i]));
      // A column left alone is not named in the UPDATE at all. Assignments and params grow
      // together, so the nth placeholder matches the nth parameter.
      if (!replaced)
        continue;
      if (!assignments.empty())
        assignments += ", ";
      assignments += entry.columns[i];
      assignments += " = ?";
      params.push_back(std::move(*replaced));
    }
    // Nothing is written for such a row, which lets a callback that answers nullopt throughout use
    // this walk purely for reading.
    if (params.empty())
      continue;
    std::string sql =
        "UPDATE " + std::string(entry.table) + " SET " + assignments + " WHERE id = ?";
    // The SQL text itself is the key: replacing a and c in table t gives "UPDATE t SET a = ?, c =
    // ? WHERE id = ?", shared by the rows that replace just those two.
    auto it = updates.find(sql);
    if (it == updates.end()) {
      ASSIGN_OR_RETURN(auto prepared, conn.prepare(sql));
      it = updates.emplace(sql, std::move(prepared)).first;
    }
    RETURN_IF_ERROR(run_update(it->second, params, row.id));
  }
  return {};
}

// The tax id is one member of a JSON text, so the settings are parsed, that member is exchanged
// and the whole text is written back in compact form. The parse here must keep the other members,
// unlike the one in visit_protected_values, because its result is stored.
Status rewrite_tax_ids(sqlite::Connection &conn, const ValueRewrite &rewrite) {
  ASSIGN_OR_RETURN(
      auto query,
      conn.prepare("SELECT id, trust_settings FROM trusts WHERE trust_settings IS NOT NULL"));
  auto rows = sqlite::read_all_skipping(query, [](const sqlite::Statement &row) {
    std::optional<std::pair<std::string, std::string>> entry;
    auto id = row.text(0);
    auto settings = row.text(1);
    if (id && settings)
      entry.emplace(std::move(*id), std::move(*settings));
    return entry;
  });
  RETURN_IF_ERROR(rows);
  std::optional<sqlite::Statement> update;
  for (const auto &[id, text] : *rows) {
    // Settings that cannot be read (beyond the JSON limits included) are left as they are.
    auto parsed = support::parse_json_checked(text);
    if (!parsed && support::is_json_limit(parsed.error()))
      log::warn("vellacorde_lib::encryption", "Settings of trust {} left unchanged: {}", id,
                parsed.error());
    if (!parsed || !parsed->is_object())
      continue;
    Json &settings = *parsed;
    auto member = settings.find("tax_id");
    if (member == settings.end() || !member->is_string())
      continue;
    ASSIGN_OR_RETURN(auto replaced, rewrite(ValueSite{"trusts", "tax_id", id},
                                            member->get_ref<const std::string &>()));
    // Without a replacement the stored text keeps its exact bytes, spacing included.
    if (!replaced)
      continue;
    *member = std::move(*replaced);
    // Prepared at the first replacement, so a walk that changes no tax id never prepares the
    // UPDATE.
    if (!update) {
      ASSIGN_OR_RETURN(auto prepared,
                       conn.prepare("UPDATE trusts SET trust_settings = ? WHERE id = ?"));
      update = std::move(prepared);
    }
    if (auto done = run_update(*update, {compact(settings)}, id); !done)
      return done;
  }
  return {};
}

// Steps `query` row by row, handing the text columns from `first` on to `visit`; false when
// `visit` asked to stop.
Result<bool> visit_rows(sqlite::Statement &query, int first, const ValueVisit &visit) {
  while (true) {
    ASSIGN_OR_RETURN(auto more, query.step());
    if (!more)
      return true;
    for (int i = first; i < query.column_count(); ++i) {
      // The type is asked before the text is read, since SQLite would convert a number to text on
      // request. Nulls, numbers and blobs are passed over.
      if (query.column_type(i) != SQLITE_TEXT)
        continue;
      auto value = query.text(i);
      if (value && !visit(*value))
        return false;
    }
  }
}

} // namespace

// Built on the first call and kept until the program ends. Entries hold string views, so the names
// in the record tables must live as long. A table without protected columns is left out, sparing
// the walks a useless read.
const std::vector<ProtectedTable> &reencrypted_columns() {
  static const auto tables = [] {
    std::vector<ProtectedTable> out;
    for (const auto &table : store::record_tables()) {
      ProtectedTable entry{table.name, {}};
      for (const auto &column : table.columns) {
        if (column.is_protected)
          entry.columns.push_back(column.column);
      }
      if (!entry.columns.empty())
        out.push_back(std::move(entry));
    }
    return out;
  }();
  return tables;
}

// An error ends the walk at once, but updates already run stay in place unless the caller's
// transaction is rolled back.
Status rewrite_protected_values(sqlite::Connection &conn, const ValueRewrite &rewrite) {
  for (const auto &entry : reencrypted_columns()) {
    RETURN_IF_ERROR(rewrite_table(conn, entry, rewrite));
  }
  return rewrite_tax_ids(conn, rewrite);
}

Status visit_protected_values(sqlite::Connection &conn, const ValueVisit &visit) {
  for (const auto &entry : reencrypted_columns()) {
    ASSIGN_OR_RETURN(auto query, conn.prepare(select_sql(entry)));
    // Starts at result column 1, so the row id is not handed to the visitor. A visitor that asks
    // to stop ends the walk as a success, not as an error.
    ASSIGN_OR_RETURN(auto go_on, visit_rows(query, 1, visit));
    if (!go_on)
      return {};
  }
  ASSIGN_OR_RETURN(
      auto query,
      conn.prepare("SELECT trust_settings FROM trusts WHERE trust_settings IS NOT NULL"));
  while (true) {
    ASSIGN_OR_RETURN(auto more, query.step());
    if (!more)
      return {};
    auto text = query.text(0);
    if (!text)
      continue;
    // Only the top-level members are built: the tax id is one of them, and a settings text
    // nested without end costs no more than its length.
    Json settings = Json::parse(
        *text, [](int depth, Json::parse_event_t, Json &) { return depth <= 1; }, false);
    // Parsing runs with exceptions off: malformed text comes back as a discarded value, and that
    // trust is skipped.
    if (settings.is_discarded() || !settings.is_object())
      continue;
    auto member = settings.find("tax_id");
    if (member != settings.end() && member->is_string() &&
        !visit(member->get_ref<const std::string &>()))
      return {};
  }
}

} // namespace vellacorde::encryption
