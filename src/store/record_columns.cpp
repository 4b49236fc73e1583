#include "store/record_columns.hpp"

#include <string>

namespace vellacorde::store {
namespace {

template <class R> struct Infos { static constexpr auto columns = column_infos<R>(); };

template <class R> constexpr TableInfo info() {
  return {Table<R>::name, Table<R>::entity_type, Infos<R>::columns};
}

constexpr std::array kTables = {
    info<Trust>(),
    info<Beneficiary>(),
    info<Trustee>(),
    info<Grantor>(),
    info<GrantorVersion>(),
    info<Representative>(),
    info<TrustProtector>(),
    info<Asset>(),
    info<Document>(),
    info<MeetingMinute>(),
    info<AuditLogEntry>(),
    info<SecurityEvent>(),
    info<AssetLink>(),
    info<Amendment>(),
    info<AmendmentClause>(),
    info<AmendmentSignature>(),
    info<TermsVersion>(),
    info<ClauseTemplate>(),
    info<ClauseConfiguration>(),
};

} // namespace

std::span<const TableInfo> record_tables() { return kTables; }

namespace {
struct MarkedColumn {
  std::string table;
  std::string column;
};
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

const TableInfo *find_table(std::string_view name) {
  for (const auto &table : kTables) {
    if (table.name == name)
      return &table;
  }
  return nullptr;
}

const TableInfo *find_entity_table(std::string_view type) {
  for (const auto &table : kTables) {
    if (!type.empty() && table.entity_type == type)
      return &table;
  }
  return nullptr;
}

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

std::string select_sql(const TableInfo &table, std::string_view tail) {
  std::string sql = "SELECT ";
  sql += select_list(table);
  sql += " FROM ";
  sql += table.name;
  sql += tail;
  return sql;
}

} // namespace vellacorde::store
