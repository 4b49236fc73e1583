/*
 * Picks tables out of the store's column descriptions by predicate, keeping the order of
 * store::record_tables(). Each list is built on its first request and shared by later callers.
 */
#include "commands/backup_format.hpp"

#include <vector>

namespace vellacorde::commands::backup {
namespace {

template <class Keep> std::vector<const store::TableInfo *> tables_where(Keep &&keep) {
  std::vector<const store::TableInfo *> out;
  // Taken by reference because the address is kept; a copy's address would dangle.
  for (const auto &table : store::record_tables()) {
    if (keep(table))
      out.push_back(&table);
  }
  return out;
}

// Grantor versions and the audit log have no entity type: they are not in the file.
bool is_entity_table(const store::TableInfo &table) { return !table.entity_type.empty(); }

} // namespace

const store::TableInfo &trust_table() {
  return *store::find_table(store::Table<store::Trust>::name);
}

std::span<const store::TableInfo *const> entity_tables() {
  // Static because the returned span only views this vector.
  static const auto tables = tables_where(is_entity_table);
  return tables;
}

std::span<const store::TableInfo *const> personal_data_tables() {
  static const auto tables = tables_where([](const store::TableInfo &table) {
    // Tested first, so a table without an entity type stays out even with protected columns.
    if (!is_entity_table(table))
      return false;
    for (const auto &column : table.columns) {
      if (column.is_protected)
        return true;
    }
    return false;
  });
  return tables;
}

std::string_view member_key(const store::ColumnInfo &column) {
  if (column.file_path)
    return kDocumentPathKey;
  return column.column;
}

} // namespace vellacorde::commands::backup
