// The full backup file, written here and read by backup_import.cpp.
//
// One UTF-8 JSON object, indented two spaces, keys in ascending byte order at every level:
//   app_version      "1.0.0"
//   backup_version   "1.0" (the import refuses any other)
//   exported_at      RFC 3339 UTC time of the export
//   trusts           [ { clause_configs, entities, trust }, ... ] one entry per trust row:
//     trust            the trust's row (the 13 record fields; flags as booleans)
//     clause_configs   the stored clause configuration text as one string, or null
//     entities         { assets, beneficiaries, documents, grantors, meeting_minutes,
//                        representatives, trust_protectors, trustees }: each an array of that
//                        table's rows of the trust, one member per column read (an asset's and
//                        a document's `type` column under `type`, a document's file path under
//                        `original_file_path`; 0/1 flags as integers; `value` as a number)
// The columns of each row are those of the record kind's column table (store/record_columns),
// in its order, each under its column's name (backup_format names the exception); a column
// every row holds is never null.
// Every value is the stored one: protected fields stay encrypted, and nothing is decrypted,
// so the export needs no data key. Not in the file: grantor versions, amendments, terms
// versions, working copies, asset-to-beneficiary links (rebuilt from `allocated_to`), audit
// records, settings and recovery codes.
//
// Beside the file, a folder "documents" receives a copy of each document's file under the
// document's name (backslashes and control characters replaced by "_"); links are neither
// written through nor copied.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "commands/backup.hpp"
#include "commands/backup_format.hpp"
#include "encryption/field_encryption.hpp"
#include "services/backup_files.hpp"
#include "services/file_output.hpp"
#include "store/backup_rows.hpp"
#include "store/record_columns.hpp"
#include "support/app_identity.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"
#include "support/time.hpp"

namespace vellacorde::commands {
namespace {

// The trust row writes its flags as booleans; the records keep theirs as the stored integers.
enum class Flags { booleans, integers };

template <class T> Result<Json> to_json(const Result<T> &read) {
  RETURN_IF_ERROR(read);
  if constexpr (requires { read->has_value(); }) {
    return *read ? Json(**read) : Json(nullptr);
  } else {
    return Json(*read);
  }
}

// The typed reads refuse a storage type the column's kind does not accept, and a required
// column that holds NULL, with the database layer's text naming the column.
Result<Json> read_value(const sqlite::Statement &row, int index, const store::ColumnInfo &column,
                        Flags flags) {
  const bool required = column.required;
  switch (column.kind) {
  case store::ValueKind::text:
    return required ? to_json(row.text(index)) : to_json(row.optional_text(index));
  case store::ValueKind::number:
    return required ? to_json(row.real(index)) : to_json(row.optional_real(index));
  case store::ValueKind::integer:
    return required ? to_json(row.int32(index)) : to_json(row.optional_int32(index));
  case store::ValueKind::flag:
    if (flags == Flags::booleans)
      return required ? to_json(row.boolean(index)) : to_json(row.optional_bool(index));
    return required ? to_json(row.int32(index)) : to_json(row.optional_int32(index));
  }
  return fail("unknown column kind");
}

// One member per column of the table, in the column table's order.
Result<Json> read_row(const sqlite::Statement &row, const store::TableInfo &table, Flags flags) {
  Json object = Json::object();
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const auto &column = table.columns[i];
    auto value = read_value(row, static_cast<int>(i), column, flags);
    RETURN_IF_ERROR(value);
    object[std::string(backup::member_key(table, column))] = std::move(*value);
  }
  return object;
}

Result<Json> read_rows(sqlite::Statement &statement, const store::TableInfo &table, Flags flags) {
  Json rows = Json::array();
  while (true) {
    auto step = statement.step();
    RETURN_IF_ERROR(step);
    if (!*step)
      break;
    auto row = read_row(statement, table, flags);
    RETURN_IF_ERROR(row);
    rows.push_back(std::move(*row));
  }
  return rows;
}

Result<Json> read_trust_entries(sqlite::Connection &conn) {
  const auto &trusts_table = backup::trust_table();
  const auto tables = backup::entity_tables();
  auto reader = store::TrustEntryReader::prepare(conn, trusts_table, tables);
  RETURN_IF_ERROR(reader);

  auto trust_rows = read_rows(reader->trusts(), trusts_table, Flags::booleans);
  RETURN_IF_ERROR(trust_rows);
  Json entries = Json::array();
  for (auto &trust : *trust_rows) {
    const std::string id = trust["id"].get<std::string>();
    Json entities = Json::object();
    for (std::size_t t = 0; t < tables.size(); ++t) {
      auto &statement = reader->records(t, id);
      auto rows = read_rows(statement, *tables[t], Flags::integers);
      statement.reset();
      RETURN_IF_ERROR(rows);
      entities[std::string(tables[t]->name)] = std::move(*rows);
    }
    // Any failure (no row, NULL, another storage type) leaves the configuration out.
    auto clauses = reader->clause_config(id);
    Json entry = Json::object();
    entry["clause_configs"] = clauses ? Json(std::move(*clauses)) : Json(nullptr);
    entry["entities"] = std::move(entities);
    entry["trust"] = std::move(trust);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void warn_line(const std::string &line) { std::fputs((line + "\n").c_str(), stderr); }

// What the copies came to: how many referenced files were not copied because the documents
// folder is a symbolic link (the reply says so; other skips are only warned about).
struct DocumentCopies {
  std::size_t refused_by_link = 0;
};

// Copies each referenced document file into the documents folder. Copies that cannot be
// made are reported on standard error and do not fail the export; only a folder that
// cannot be created does.
Result<DocumentCopies> copy_document_files(const Json &entries,
                                           const std::filesystem::path &folder) {
  struct Pair {
    std::string source;
    std::string name;
  };
  std::vector<Pair> pairs;
  for (const auto &entry : entries) {
    for (const auto &document : entry.at("entities").at("documents")) {
      const auto &path = document.at(backup::kDocumentPathKey);
      const auto &name = document.at("name");
      if (path.is_string() && !path.get_ref<const std::string &>().empty() && name.is_string())
        pairs.push_back({path.get<std::string>(), name.get<std::string>()});
    }
  }
  DocumentCopies outcome;
  if (pairs.empty())
    return outcome;

  // A documents folder that is a symbolic link is left alone: every copy is then refused
  // (and warned about) rather than written wherever the link points.
  std::error_code error;
  const bool linked = std::filesystem::is_symlink(folder, error);
  if (!linked) {
    std::filesystem::create_directories(folder, error);
    if (error)
      return fail(error.message());
  }

  services::CopyNames names;
  for (const auto &pair : pairs) {
    // Into a linked folder nothing is copied, whatever else becomes of the document.
    if (linked)
      ++outcome.refused_by_link;
    const std::string copy_name = services::claim_copy_name(names, pair.name);
    if (copy_name.empty()) {
      warn_line(fmt::format("Warning: Could not copy document {}: {}", pair.source,
                            "the document name is not a plain file name"));
      continue;
    }
    auto copied = services::copy_into_folder(pair.source, folder.string(), copy_name);
    if (!copied)
      warn_line(
          fmt::format("Warning: Could not copy document {}: {}", pair.source, copied.error()));
    else if (*copied == services::Copied::source_absent)
      warn_line(fmt::format("Warning: Document file not found, skipping: {}", pair.source));
  }
  return outcome;
}

// "Backup saved to: {}", followed, when the documents folder is a link, by how many files
// that leaves out of the backup.
std::string saved_reply(const std::string &output_path, const DocumentCopies &copies) {
  std::string reply = fmt::format("Backup saved to: {}", output_path);
  if (copies.refused_by_link == 1)
    reply += ". 1 document file was not copied: the documents folder is a symbolic link.";
  else if (copies.refused_by_link > 1)
    reply += fmt::format(". {} document files were not copied: the documents folder is a "
                         "symbolic link.",
                         copies.refused_by_link);
  return reply;
}

std::filesystem::path documents_folder(const std::string &file_path) {
  std::filesystem::path parent = std::filesystem::path(file_path).parent_path();
  if (parent.empty())
    parent = ".";
  return parent / "documents";
}

// Every column as a string: text as stored (protected columns decrypted), anything else "".
Json plain_rows(const encryption::Session &session, const store::TextRows &read,
                const store::TableInfo &table) {
  std::vector<bool> protected_column;
  for (const auto &name : read.names) {
    protected_column.push_back(std::any_of(table.columns.begin(), table.columns.end(),
                                           [&](const store::ColumnInfo &column) {
                                             return column.is_protected && column.column == name;
                                           }));
  }
  Json rows = Json::array();
  for (const auto &row : read.rows) {
    Json object = Json::object();
    for (std::size_t i = 0; i < read.names.size(); ++i) {
      std::string value;
      if (row[i]) {
        value = *row[i];
        if (protected_column[i])
          value = encryption::decrypt_field_with_stored_key(session, value);
      }
      object[read.names[i]] = std::move(value);
    }
    rows.push_back(std::move(object));
  }
  return rows;
}

} // namespace

Result<std::string> export_full_backup(sqlite::Connection &conn, const std::string &output_path) {
  auto entries = read_trust_entries(conn);
  RETURN_IF_ERROR(entries);

  Json document = Json::object();
  document["app_version"] = support::kVersion;
  document["backup_version"] = "1.0";
  document["exported_at"] = timeutil::now_rfc3339();
  document["trusts"] = std::move(*entries);

  auto copies = copy_document_files(document["trusts"], documents_folder(output_path));
  RETURN_IF_ERROR(copies);

  RETURN_IF_ERROR(services::write_file_atomic(output_path, indented(document)));
  return saved_reply(output_path, *copies);
}

Status check_unencrypted_backup(const encryption::Session &session) {
  if (!encryption::is_unlocked(session))
    return fail("App must be unlocked to export unencrypted backup");
  return {};
}

Result<std::string> export_unencrypted_backup(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &output_path) {

  // A row that cannot be read, or whose id is not text, is passed over.
  auto trust_ids = store::read_trust_ids(conn);
  RETURN_IF_ERROR(trust_ids);

  Json trusts = Json::array();
  for (const auto &id : *trust_ids) {
    Json entities = Json::object();
    for (const auto *table : backup::personal_data_tables()) {
      // A table whose read cannot be prepared is left out.
      auto rows = store::read_text_rows(conn, *table, id);
      RETURN_IF_ERROR(rows);
      if (*rows)
        entities[std::string(table->name)] = plain_rows(session, **rows, *table);
    }
    trusts.push_back(Json{{"entities", std::move(entities)}, {"id", id}});
  }

  Json document = Json::object();
  document["exported_at"] = timeutil::now_rfc3339();
  document["trusts"] = std::move(trusts);
  document["unencrypted"] = true;
  document["version"] = 2;

  RETURN_IF_ERROR(services::write_file_atomic(output_path, indented(document), 0600));
  return fmt::format("Unencrypted backup exported to {}", output_path);
}

} // namespace vellacorde::commands
