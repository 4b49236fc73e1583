// The full backup file, written here and read by backup_import.cpp.
//
// One UTF-8 JSON object, indented two spaces, keys in ascending byte order at every level:
//   app_version      "1.0.0"
//   backup_version   "1.0" (the import refuses any other)
//   encryption       the data key wrapped under the passphrase, when a passphrase is stored:
//                    { cipher: "AES-256-GCM", iterations: 600000, kdf: "PBKDF2-HMAC-SHA-256",
//                      salt, wrapped_key } (the database's own wrap; encryption/backup_key.hpp).
//                    Older files carry an older verifier's salt and a key check value instead,
//                    or no member at all.
//   exported_at      RFC 3339 UTC time of the export
//   trusts           [ { amendments, clause_configs, entities, grantor_versions, trust }, ... ]
//                    one entry per trust row:
//     trust            the trust's row (the 13 record fields; flags as booleans)
//     clause_configs   the stored clause configuration text as one string, or null
//     entities         { assets, beneficiaries, documents, grantors, meeting_minutes,
//                        representatives, trust_protectors, trustees }: each an array of that
//                        table's rows of the trust, one member per column read (an asset's and
//                        a document's `type` column under `type`, a document's file path under
//                        `original_file_path`; 0/1 flags as integers; `value` as a number); a
//                        document also carries `copy_name`, the name of its file's copy in the
//                        documents folder (null when the backup holds no copy; no two documents
//                        name the same copy), and an asset `beneficiary_ids`, the ids of the
//                        beneficiaries it is linked to
//     amendments       the trust's amendments, each its row with `clauses` and `signatures`
//                      (their rows; the clauses' inclusion flag as a boolean)
//     grantor_versions the versions of the trust's grantors, `grantor_id` naming the grantor's
//                      `id` in `entities`
// The columns of each row are those of the record kind's column table (store/record_columns),
// in its order, each under its column's name (backup_format names the exception); a column
// every row holds is never null. Members an older reader does not know (encryption,
// amendments, grantor_versions, copy_name, beneficiary_ids) are ignored by it.
// Every value is the stored one: protected fields stay encrypted, and nothing is decrypted.
// Not in the file: terms versions, working copies, audit records, settings and recovery codes.
// An older file has no `beneficiary_ids`: its links are rebuilt from the assets' `allocated_to`.
//
// Beside the file, a folder "documents" receives a copy of each document's file under a name
// unique within the backup: the document's id, "_" and its name (record_copy_name). A file of
// that name already there is never replaced: the same bytes are kept as the copy, anything else
// ends the export before it writes. Every file is written under a temporary name and renamed
// into place only once all of them are written, so a failed export leaves nothing of itself and
// an older backup at the same path intact; links are neither written through nor copied.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "commands/backup.hpp"
#include "commands/backup_format.hpp"
#include "commands/unreadable_rows.hpp"
#include "encryption/backup_key.hpp"
#include "encryption/backup_key_settings.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "encryption/settings_store.hpp"
#include "services/backup_files.hpp"
#include "services/file_output.hpp"
#include "store/backup_rows.hpp"
#include "store/record_columns.hpp"
#include "support/app_identity.hpp"
#include "support/fd_io.hpp"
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
    ASSIGN_OR_RETURN(auto value, read_value(row, static_cast<int>(i), column, flags));
    object[std::string(backup::member_key(column))] = std::move(value);
  }
  return object;
}

Result<Json> read_rows(sqlite::Statement &statement, const store::TableInfo &table, Flags flags) {
  Json rows = Json::array();
  while (true) {
    ASSIGN_OR_RETURN(auto step, statement.step());
    if (!step)
      break;
    ASSIGN_OR_RETURN(auto row, read_row(statement, table, flags));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The rows `statement` gives, each also carrying what `more` adds to it.
template <class More>
Result<Json> read_rows_with(sqlite::Statement &statement, const store::TableInfo &table,
                            Flags flags, More &&more) {
  auto rows = read_rows(statement, table, flags);
  statement.reset();
  RETURN_IF_ERROR(rows);
  for (auto &row : *rows) {
    RETURN_IF_ERROR(more(row));
  }
  return rows;
}

// A trust's amendments with their clauses and signatures, and its grantors' versions.
Status add_history(store::HistoryReader &history, const std::string &trust_id, Json &entry) {
  const auto &amendments = *store::find_table(store::Table<store::Amendment>::name);
  const auto &clauses = *store::find_table(store::Table<store::AmendmentClause>::name);
  const auto &signatures = *store::find_table(store::Table<store::AmendmentSignature>::name);
  const auto &versions = *store::find_table(store::Table<store::GrantorVersion>::name);
  auto none = [](Json &) -> Status { return {}; };
  auto rows = read_rows_with(
      history.amendments(trust_id), amendments, Flags::booleans, [&](Json &row) -> Status {
        const std::string id = row["id"].get<std::string>();
        ASSIGN_OR_RETURN(auto parts,
                         read_rows_with(history.clauses(id), clauses, Flags::booleans, none));
        row["clauses"] = std::move(parts);
        ASSIGN_OR_RETURN(auto signed_by,
                         read_rows_with(history.signatures(id), signatures, Flags::booleans, none));
        row["signatures"] = std::move(signed_by);
        return {};
      });
  RETURN_IF_ERROR(rows);
  entry["amendments"] = std::move(*rows);
  ASSIGN_OR_RETURN(auto snapshots, read_rows_with(history.grantor_versions(trust_id), versions,
                                                  Flags::booleans, none));
  entry["grantor_versions"] = std::move(snapshots);
  return {};
}

// The beneficiaries each asset is linked to: the screens keep the links only in their table,
// so the asset's `allocated_to` cannot be counted on to rebuild them.
Status add_asset_links(store::HistoryReader &history, Json &assets) {
  for (auto &asset : assets) {
    auto &statement = history.asset_links(asset.at("id").get<std::string>());
    Json ids = Json::array();
    while (true) {
      ASSIGN_OR_RETURN(auto step, statement.step());
      if (!step)
        break;
      ASSIGN_OR_RETURN(auto id, statement.text(0));
      ids.push_back(std::move(id));
    }
    statement.reset();
    asset[std::string(backup::kAssetLinksKey)] = std::move(ids);
  }
  return {};
}

Result<Json> read_trust_entries(sqlite::Connection &conn) {
  const auto &trusts_table = backup::trust_table();
  const auto tables = backup::entity_tables();
  ASSIGN_OR_RETURN(auto reader, store::TrustEntryReader::prepare(conn, trusts_table, tables));
  ASSIGN_OR_RETURN(auto history, store::HistoryReader::prepare(conn));

  ASSIGN_OR_RETURN(auto trust_rows, read_rows(reader.trusts(), trusts_table, Flags::booleans));
  Json entries = Json::array();
  for (auto &trust : trust_rows) {
    const std::string id = trust["id"].get<std::string>();
    Json entities = Json::object();
    for (std::size_t t = 0; t < tables.size(); ++t) {
      auto &statement = reader.records(t, id);
      auto rows = read_rows(statement, *tables[t], Flags::integers);
      statement.reset();
      rows = naming_trust(conn, id, std::move(rows));
      RETURN_IF_ERROR(rows);
      if (tables[t] == &store::table_of<store::Asset>())
        RETURN_IF_ERROR(naming_trust(conn, id, add_asset_links(history, *rows)));
      entities[std::string(tables[t]->name)] = std::move(*rows);
    }
    // Any failure (no row, NULL, another storage type) leaves the configuration out.
    auto clauses = reader.clause_config(id);
    Json entry = Json::object();
    entry["clause_configs"] = clauses ? Json(std::move(*clauses)) : Json(nullptr);
    entry["entities"] = std::move(entities);
    entry["trust"] = std::move(trust);
    RETURN_IF_ERROR(naming_trust(conn, id, add_history(history, id, entry)));
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The member that lets another installation read the protected values: the wrapped data key
// kept in the settings, copied as it stands (the export has no passphrase to make one). None
// when no key is held or no passphrase is stored (nothing is encrypted under a key this
// installation knows), or none was kept yet.
std::optional<Json> encryption_member(sqlite::Connection &conn,
                                      const encryption::Session &session) {
  if (!encryption::held_data_key(session))
    return std::nullopt;
  auto wrapped = encryption::current_wrapped_key(conn);
  if (!wrapped)
    return std::nullopt;
  return encryption::backup_key_member(*wrapped);
}

// Said when a passphrase is stored but no wrapped key was kept yet (the app lock has been off
// since before the backups carried one): the file is written, and the user told how to make
// one that another installation can read.
constexpr const char *kWithoutKey =
    "Its protected values can be read on another installation only after this app has been "
    "unlocked once with the passphrase: switch the app lock on, lock the app and unlock it, then "
    "export again.";

void warn_line(const std::string &line) { std::fputs((line + "\n").c_str(), stderr); }

// What the copies came to, for the reply: the documents whose file is not in the backup
// because the documents folder is a symbolic link, or because the file was not found or is
// not a regular file.
struct DocumentCopies {
  std::size_t refused_by_link = 0;
  std::vector<std::string> left_out;
};

// One document whose file is to be copied.
struct Planned {
  Json *document;
  std::string source;
  std::string name;
  std::string copy_name;
  bool reuse = false; // the same bytes are in the folder already under that name
};

std::filesystem::path documents_folder(const std::string &file_path) {
  std::filesystem::path parent = std::filesystem::path(file_path).parent_path();
  if (parent.empty())
    parent = ".";
  return parent / "documents";
}

// Every document gets its `copy_name` member (null until its copy is staged); the documents
// whose file is to be copied, each under a name unique within the backup.
std::vector<Planned> plan_copies(Json &entries) {
  std::vector<Planned> planned;
  std::set<std::string> taken;
  for (auto &entry : entries) {
    for (auto &document :
         entry.at("entities").at(std::string(store::Table<store::Document>::name))) {
      document["copy_name"] = nullptr;
      const auto &path = document.at(backup::kDocumentPathKey);
      const auto &name = document.at("name");
      if (!path.is_string() || path.get_ref<const std::string &>().empty() || !name.is_string())
        continue;
      std::string id = document.at("id").get<std::string>();
      std::string copy = services::record_copy_name(id, name.get<std::string>());
      // Ids are unique, but two could become one name once made safe for the file system.
      for (int n = 2; !taken.insert(copy).second; ++n)
        copy = services::record_copy_name(fmt::format("{}-{}", id, n), name.get<std::string>());
      planned.push_back({&document, path.get<std::string>(), name.get<std::string>(), copy});
    }
  }
  return planned;
}

// Checks, before anything is written, that no file of the folder would be replaced: a name
// already taken is accepted only when it holds the very bytes to be copied.
Status check_names_free(const services::FileBatch &folder, std::vector<Planned> &planned) {
  for (auto &copy : planned) {
    if (!services::batch_entry_exists(folder, copy.copy_name))
      continue;
    if (services::same_file_content(folder, copy.copy_name, copy.source)) {
      copy.reuse = true;
      continue;
    }
    return fail(fmt::format("The documents folder {} already holds a file named \"{}\" that this "
                            "backup did not write: choose another folder for the backup",
                            folder.folder, copy.copy_name));
  }
  return {};
}

// Stages the copy of each planned document; a file that is gone or not a regular file is left
// out (warned about and told in the reply), any failure to read or write ends the export.
Status stage_copies(services::FileBatch &folder, std::vector<Planned> &planned,
                    DocumentCopies &outcome) {
  for (auto &copy : planned) {
    if (copy.reuse) {
      (*copy.document)["copy_name"] = copy.copy_name;
      continue;
    }
    std::string why;
    auto staged = services::stage_copy(folder, copy.source, copy.copy_name, why);
    if (!staged)
      return fail(fmt::format("Could not copy document {}: {}", copy.source, staged.error()));
    switch (*staged) {
    case services::SourceState::copied:
      (*copy.document)["copy_name"] = copy.copy_name;
      break;
    case services::SourceState::absent:
      warn_line(fmt::format("Warning: Document file not found, skipping: {}", copy.source));
      outcome.left_out.push_back(copy.name);
      break;
    case services::SourceState::refused:
      warn_line(fmt::format("Warning: Could not copy document {}: {}", copy.source, why));
      outcome.left_out.push_back(copy.name);
      break;
    }
  }
  return {};
}

// "Backup saved to: {}", followed by what the backup lacks: the key for another installation,
// files left out because the documents folder is a link, or because they were not found or
// are no regular files.
std::string saved_reply(const std::string &output_path, bool without_key,
                        const DocumentCopies &copies) {
  std::vector<std::string> lacks;
  if (without_key)
    lacks.emplace_back(kWithoutKey);
  if (copies.refused_by_link == 1)
    lacks.emplace_back("1 document file was not copied: the documents folder is a symbolic link.");
  else if (copies.refused_by_link > 1)
    lacks.push_back(fmt::format("{} document files were not copied: the documents folder is a "
                                "symbolic link.",
                                copies.refused_by_link));
  const auto &left_out = copies.left_out;
  if (left_out.size() == 1)
    lacks.push_back(fmt::format("1 document file is not in the backup because it was not found "
                                "or is not a regular file: {}.",
                                left_out.front()));
  else if (left_out.size() > 1)
    lacks.push_back(fmt::format("{} document files are not in the backup because they were not "
                                "found or are not regular files: {}.",
                                left_out.size(), fmt::join(left_out, ", ")));
  std::string reply = fmt::format("Backup saved to: {}", output_path);
  if (!lacks.empty())
    reply += fmt::format(". {}", fmt::join(lacks, " "));
  return reply;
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

Result<std::string> export_full_backup(sqlite::Connection &conn, const encryption::Session &session,
                                       const std::string &output_path) {
  ASSIGN_OR_RETURN(auto entries, read_trust_entries(conn));

  Json document = Json::object();
  document["app_version"] = support::kVersion;
  document["backup_version"] = "1.0";
  auto key = encryption_member(conn, session);
  ASSIGN_OR_RETURN(auto passphrase, encryption::passphrase_stored(conn));
  const bool without_key = !key && passphrase;
  if (key)
    document["encryption"] = std::move(*key);
  document["exported_at"] = timeutil::now_rfc3339();
  document["trusts"] = std::move(entries);

  const std::filesystem::path target(output_path);
  std::filesystem::path parent = target.parent_path();
  if (parent.empty())
    parent = ".";
  if (target.filename().empty())
    return fail(support::os_error_text(EISDIR));

  // The copies first (their folder beside the file), then the file itself; both are renamed
  // into place only once everything is written.
  std::vector<Planned> planned = plan_copies(document["trusts"]);
  DocumentCopies copies;
  std::optional<services::FileBatch> folder;
  const std::string folder_path = documents_folder(output_path).string();
  std::error_code error;
  if (!planned.empty() && std::filesystem::is_symlink(folder_path, error)) {
    // A documents folder that is a symbolic link is left alone: every copy is refused (and
    // warned about) rather than written wherever the link points.
    for (const auto &copy : planned) {
      ++copies.refused_by_link;
      warn_line(fmt::format("Warning: Could not copy document {}: {}", copy.source,
                            "the documents folder is a symbolic link"));
    }
  } else if (!planned.empty()) {
    ASSIGN_OR_RETURN(auto opened, services::open_batch(folder_path));
    folder.emplace(std::move(opened));
    RETURN_IF_ERROR(check_names_free(*folder, planned));
    RETURN_IF_ERROR(stage_copies(*folder, planned, copies));
  }

  ASSIGN_OR_RETURN(auto file, services::open_batch(parent.string()));
  RETURN_IF_ERROR(services::stage_bytes(file, indented(document), target.filename().string()));
  if (folder)
    RETURN_IF_ERROR(services::commit(*folder));
  if (auto written = services::commit(file); !written) {
    if (folder)
      services::undo_commit(*folder);
    return fail(written.error());
  }
  return saved_reply(output_path, without_key, copies);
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
  ASSIGN_OR_RETURN(auto trust_ids, store::read_trust_ids(conn));

  Json trusts = Json::array();
  for (const auto &id : trust_ids) {
    Json entities = Json::object();
    for (const auto *table : backup::personal_data_tables()) {
      // A table whose read cannot be prepared is left out.
      ASSIGN_OR_RETURN(auto rows, store::read_text_rows(conn, *table, id));
      if (rows)
        entities[std::string(table->name)] = plain_rows(session, *rows, *table);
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
