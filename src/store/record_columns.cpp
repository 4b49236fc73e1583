/*
 * Gathers the typed column tables into one constant array and answers lookups and SELECT texts
 * from it. Static assertions check the tables' traits and the order of the reply lists, so a wrong
 * name stops the build instead of showing up at run time. The only state that changes while
 * running is the column a test marks as protected.
 */
#include "store/record_columns.hpp"

#include <string>

namespace vellacorde::store {
namespace {

// TableInfo holds a span, not the columns themselves, so the array needs static storage; a
// temporary one would leave the span dangling.
template <class R> struct Infos { static constexpr auto columns = column_infos<R>(); };

template <class R> constexpr TableInfo info() {
  return {Table<R>::name,  Table<R>::entity_type, Infos<R>::columns, deleted_with<R>(),
          references<R>(), is_referable<R>(),     is_versioned<R>()};
}

// In list order: the order of the backup's members and of every walk over the tables.
constexpr std::array kTables = {
#define VELLACORDE_TABLE_INFO(Kind, ...) info<Kind>(),
    VELLACORDE_RECORD_KINDS(VELLACORDE_TABLE_INFO, VELLACORDE_TABLE_INFO)
#undef VELLACORDE_TABLE_INFO
};

constexpr const TableInfo *table_named(std::string_view name) {
  for (const auto &table : kTables) {
    if (table.name == name)
      return &table;
  }
  return nullptr;
}

constexpr bool has_column(const TableInfo &table, std::string_view column) {
  for (const auto &c : table.columns) {
    if (c.column == column)
      return true;
  }
  return false;
}

// Every trait names tables and columns that exist: a misspelt one would leave rows behind at a
// delete, or a reference untranslated at a restore, without any other sign.
constexpr bool traits_name_real_columns() {
  for (const auto &table : kTables) {
    for (const auto &dependent : table.deleted_with) {
      const TableInfo *rows = table_named(dependent.table);
      // Beneficiaries, for one, passes because asset_beneficiaries exists, has the column
      // beneficiary_id, and beneficiaries itself is referable.
      if (rows == nullptr || !has_column(*rows, dependent.column) || !table.referable)
        return false;
    }
    for (const auto &reference : table.references) {
      const TableInfo *target = table_named(reference.target);
      if (!has_column(table, reference.column) || target == nullptr || !target->referable)
        return false;
    }
  }
  return true;
}
static_assert(traits_name_real_columns());

// The reply's lists are the entity tables, under their tables' names, in the tables' order.
constexpr bool lists_follow_the_tables() {
  std::size_t next = 0;
  bool same = true;
  for_each_record_list([&](const auto &list) {
    using R = typename std::decay_t<decltype(list)>::Record;
    // Tables without an entity type have no reply list and are stepped over, as grantor_versions
    // is between grantors and representatives.
    while (next < kTables.size() && kTables[next].entity_type.empty())
      ++next;
    same = same && next < kTables.size() && kTables[next].name == list.key &&
           Table<R>::name == list.key && !Table<R>::entity_type.empty();
    ++next;
  });
  // An entity table left after the last list would have no place in the reply, so it fails the
  // check.
  for (; next < kTables.size(); ++next)
    same = same && kTables[next].entity_type.empty();
  return same;
}
static_assert(lists_follow_the_tables());

} // namespace

std::span<const TableInfo> record_tables() { return kTables; }

namespace {
struct MarkedColumn {
  std::string table;
  std::string column;
};
// Starts with an empty table name, which protected_for_tests takes to mean that no column is
// marked.
MarkedColumn &marked_for_tests() {
  static MarkedColumn marked;
  return marked;
}
} // namespace

void protect_column_for_tests(std::string_view table, std::string_view column) {
  marked_for_tests() = {std::string(table), std::string(column)};
}

bool protected_for_tests(std::string_view table, std::string_view column) {
  const MarkedColumn &marked = marked_for_tests();
  return !marked.table.empty() && marked.table == table && marked.column == column;
}

// table_of and the typed select helpers dereference this result untested, so a kind used with them
// must be in kTables.
const TableInfo *find_table(std::string_view name) { return table_named(name); }

const TableInfo *find_entity_table(std::string_view type) {
  for (const auto &table : kTables) {
    // Several tables have an empty entity type, so without the first test an empty type would
    // match one of them.
    if (!type.empty() && table.entity_type == type)
      return &table;
  }
  return nullptr;
}

// For trusts with the qualifier "t." the list starts t.id, t.name and ends with
// COALESCE(terms_notarized, 0), whose column stays unqualified and so must be unambiguous in a
// join.
std::string select_list(const TableInfo &table, std::string_view qualifier) {
  std::string list;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (i != 0)
      list += ", ";
    const auto &column = table.columns[i];
    if (column.read.empty()) {
      list += qualifier;
      list += column.column;
    } else {
      list += column.read;
    }
  }
  return list;
}

// The tail follows the table name directly, so it has to begin with a space, as " WHERE id = ?1"
// does.
std::string select_sql(const TableInfo &table, std::string_view tail) {
  std::string sql = "SELECT ";
  sql += select_list(table);
  sql += " FROM ";
  sql += table.name;
  sql += tail;
  return sql;
}

} // namespace vellacorde::store
