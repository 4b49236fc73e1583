#pragma once
// The record tables of the full backup file, derived from the column tables: a column added
// to a record kind is exported and imported with no further edit. The file's layout is
// described at the top of backup_export.cpp.
#include <span>
#include <string_view>

#include "store/record_columns.hpp"

namespace vellacorde::commands::backup {

// The table of a trust entry's `trust` row.
const store::TableInfo &trust_table();

// The tables of a trust entry's `entities`, in reading and insertion order: every record kind
// the record commands write (beneficiaries, trustees, grantors, representatives, trust
// protectors, assets, documents, meeting minutes). Each row is written with every column of
// its table.
std::span<const store::TableInfo *const> entity_tables();

// The entity tables that hold protected columns: those of the unencrypted backup.
std::span<const store::TableInfo *const> personal_data_tables();

// A document's file path (a column that names a file) is written under this member: the path
// is the original's, and the import stores the path of its own copy in its place.
inline constexpr std::string_view kDocumentPathKey = "original_file_path";

// An asset's links to beneficiaries are written under this member, as the beneficiaries' ids;
// an older file has none, and its links are rebuilt from the assets' `allocated_to`.
inline constexpr std::string_view kAssetLinksKey = "beneficiary_ids";

// The member of a row object that holds `column`: the column's name (not the record's JSON
// key), but for a column that names a file.
std::string_view member_key(const store::ColumnInfo &column);

} // namespace vellacorde::commands::backup
