#include "commands/backup_writer.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "commands/backup_format.hpp"
#include "commands/backup_id_map.hpp"
#include "commands/backup_reader.hpp"
#include "encryption/field_encryption.hpp"
#include "services/backup_files.hpp"
#include "store/backup_rows.hpp"
#include "store/record_columns.hpp"
#include "store/statements.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands::backup {
namespace {

using store::ColumnInfo;
using store::TableInfo;
using store::ValueKind;

// A member becomes a column value by the column's kind; anything that does not fit stores NULL:
//  - text: a JSON string;
//  - number: any JSON number;
//  - integer and flag: a JSON integer within the signed 64-bit range.
void bind_member(sqlite::Statement &statement, int index, const Json &element,
                 const TableInfo &table, const ColumnInfo &column) {
  const Json *value = member(element, member_key(table, column));
  if (value == nullptr) {
    statement.bind_null(index);
    return;
  }
  switch (column.kind) {
  case ValueKind::text:
    if (value->is_string())
      statement.bind(index, value->get_ref<const std::string &>());
    else
      statement.bind_null(index);
    return;
  case ValueKind::number:
    if (value->is_number())
      statement.bind(index, value->get<double>());
    else
      statement.bind_null(index);
    return;
  case ValueKind::integer:
  case ValueKind::flag:
    statement.bind(index, as_i64(*value));
    return;
  }
}

// With a data key held, a plain protected value is stored encrypted, as the record commands
// store it. Without one the precheck has made sure plain storage is allowed.
Result<std::string> protect(const encryption::DataKey *key, const std::string &value) {
  if (!key || !needs_encryption(value))
    return value;
  auto encrypted = encryption::encrypt_with_key(*key, value);
  if (!encrypted)
    return fail("Failed to encrypt a protected value of the backup");
  return std::move(*encrypted);
}

// A trust's settings text with a plain tax id encrypted; any other text is stored unchanged.
Result<std::optional<std::string>> protected_settings(const encryption::DataKey *key,
                                                      std::optional<std::string> text) {
  if (!key || !text)
    return text;
  auto settings = support::parse_json_checked(*text);
  if (!settings)
    return text;
  auto tax_id = plain_tax_id(*settings);
  if (!tax_id)
    return text;
  auto encrypted = protect(key, *tax_id);
  RETURN_IF_ERROR(encrypted);
  (*settings)["tax_id"] = std::move(*encrypted);
  return std::optional<std::string>(compact(*settings));
}

// Values the import gives a row itself instead of copying its member, by column.
using OwnValue = std::variant<std::optional<std::string>, bool>;
using OwnValues = std::vector<std::pair<std::string_view, OwnValue>>;

// Binds every column of `table` in declared order: the import's own value where it has one,
// a text default where the member is no string, else the member by the column's kind.
void bind_row(sqlite::Statement &statement, const TableInfo &table, const Json &element,
              const OwnValues &own) {
  int index = 0;
  for (const auto &column : table.columns) {
    ++index;
    auto it = std::find_if(own.begin(), own.end(),
                           [&](const auto &entry) { return entry.first == column.column; });
    if (it != own.end()) {
      std::visit([&](const auto &value) { statement.bind(index, value); }, it->second);
    } else if (auto fallback = text_default(table, column.column)) {
      statement.bind(
          index, text_member(element, member_key(table, column)).value_or(std::string(*fallback)));
    } else {
      bind_member(statement, index, element, table, column);
    }
  }
}

Status run(sqlite::Statement &statement) {
  auto done = statement.run();
  statement.reset();
  RETURN_IF_ERROR(done);
  return {};
}

struct Import {
  sqlite::Connection &conn;
  const encryption::DataKey *key;
  store::BackupInserts statements;
  std::filesystem::path folder;
  services::CopyNames copy_names;
  ImportOutcome outcome;
};

// The stored file path of a new document: its copy in the documents folder when the backup
// holds the file there. A path to anywhere else is not taken over (NULL): the next export
// copies every document's file, so a handed-over backup could otherwise make it carry any
// local file.
std::optional<std::string> document_file_path(Import &run_state, const Json &element,
                                              const std::string &name, const std::string &new_id) {
  const Json *original = member(element, kDocumentPathKey);
  if (original == nullptr || !original->is_string())
    return std::nullopt;
  const auto &path = original->get_ref<const std::string &>();
  if (path.empty())
    return std::string();
  const std::string copy_name = services::claim_copy_name(run_state.copy_names, name);
  if (copy_name.empty())
    return std::nullopt;
  const std::string target = new_id + "_" + services::safe_file_name(name);
  auto copied = services::copy_within_folder(run_state.folder.string(), copy_name, target);
  if (!copied) {
    run_state.outcome.errors.push_back(fmt::format(
        "Could not copy document {}: {}", (run_state.folder / copy_name).string(), copied.error()));
    return std::nullopt;
  }
  if (*copied == services::Copied::source_absent)
    return std::nullopt;
  return (run_state.folder / target).string();
}

// The trust's flags as the export writes them, booleans; a whole number counts as non-zero.
// Anything else is a draft and not encrypted, and only true itself marks the terms notarized.
bool trust_flag(std::string_view column, const Json *value) {
  if (column == "terms_notarized")
    return value != nullptr && value->is_boolean() && value->get<bool>();
  return flag(value, column == "is_draft");
}

Status insert_trust(Import &state, const Json &trust, const std::string &trust_id,
                    const std::string &name, const std::string &now) {
  auto settings = protected_settings(state.key, text_member(trust, "trust_settings"));
  RETURN_IF_ERROR(settings);
  OwnValues own = {{"id", trust_id},
                   {"created_at", now},
                   {"updated_at", now},
                   {"name", name},
                   {"trust_settings", std::move(*settings)}};
  for (const auto &column : trust_table().columns) {
    if (column.kind == ValueKind::flag)
      own.emplace_back(column.column, trust_flag(column.column, member(trust, column.column)));
  }
  bind_row(state.statements.trust, trust_table(), trust, own);
  return run(state.statements.trust);
}

Status insert_record(Import &state, std::size_t table_index, const Json &element,
                     const std::string &new_id, const std::string &trust_id, const std::string &now,
                     const IdMap &map) {
  const TableInfo &table = *entity_tables()[table_index];
  OwnValues own = {
      {"id", new_id}, {"trust_id", trust_id}, {"created_at", now}, {"updated_at", now}};
  // References to other records of the entry follow them to their new ids.
  if (table.name == "trustees") {
    own.emplace_back("successor_for", translated(element, "successor_for", map));
  } else if (table.name == "assets") {
    own.emplace_back("allocated_to", translated(element, "allocated_to", map));
  } else if (table.name == "documents") {
    const std::string name = defaulted_text(table, "name", element);
    own.emplace_back("file_path", document_file_path(state, element, name, new_id));
  }

  for (const auto &column : table.columns) {
    if (!column.is_protected)
      continue;
    auto value = text_member(element, column.column);
    if (!value)
      continue;
    auto stored = protect(state.key, *value);
    RETURN_IF_ERROR(stored);
    own.emplace_back(column.column, std::move(*stored));
  }

  auto &statement = state.statements.records[table_index];
  bind_row(statement, table, element, own);
  return run(statement);
}

const Json &empty_object() {
  static const Json object = Json::object();
  return object;
}

// Links from the assets' allocations; a piece that names no record of this entry, or a
// record that is not a beneficiary, gives no link.
Status link_assets(Import &state, const Json &assets, const std::vector<std::string> &asset_ids,
                   const IdMap &map, const std::string &trust_id) {
  std::size_t i = 0;
  for (const auto &asset : assets) {
    const std::string &asset_id = asset_ids[i++];
    for (const auto &beneficiary : allocated_records(asset, map)) {
      store::bind_row(state.statements.link, store::AssetLink{asset_id, beneficiary, trust_id});
      // A refused link is passed over, unless the database gave up the whole transaction.
      if (auto done = run(state.statements.link); !done && !state.conn.in_transaction())
        return done;
    }
  }
  return {};
}

// One trust entry. A failed insert ends the import; everything else is noted in errors.
Status import_entry(Import &state, const Json &entry) {
  const Json *trust = member(entry, "trust");
  if (trust == nullptr) {
    state.outcome.errors.emplace_back("Missing 'trust' in trust data");
    return {};
  }
  const std::string now = timeutil::now_rfc3339();
  const std::string trust_id = new_uuid_v4();
  const std::string name = defaulted_text(trust_table(), "name", *trust);
  RETURN_IF_ERROR(insert_trust(state, *trust, trust_id, name, now));

  const Json *entities = member(entry, "entities");
  if (entities == nullptr) {
    state.outcome.errors.push_back(fmt::format("Missing entities for trust '{}'", name));
    return {};
  }

  const auto tables = entity_tables();
  const EntryIds ids = assign_new_ids(*entities);
  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (ids.arrays[t] == nullptr)
      continue;
    std::size_t i = 0;
    for (const auto &element : *ids.arrays[t]) {
      const Json &object = element.is_object() ? element : empty_object();
      RETURN_IF_ERROR(insert_record(state, t, object, ids.new_ids[t][i++], trust_id, now, ids.map));
    }
  }

  if (const Json *clauses = member(entry, "clause_configs"); clauses && !clauses->is_null()) {
    const std::string text = clauses->is_string() ? clauses->get<std::string>() : compact(*clauses);
    store::bind_row(state.statements.clauses, store::ClauseConfiguration{trust_id, text});
    RETURN_IF_ERROR(run(state.statements.clauses));
  }

  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (tables[t]->name == "assets" && ids.arrays[t] != nullptr) {
      RETURN_IF_ERROR(link_assets(state, *ids.arrays[t], ids.new_ids[t], ids.map, trust_id));
    }
  }

  ++state.outcome.imported;
  return {};
}

} // namespace

Result<ImportOutcome> write_backup(sqlite::Connection &conn, const encryption::DataKey *key,
                                   const Json &trusts,
                                   const std::filesystem::path &documents_folder) {
  auto transaction = sqlite::Transaction::begin(conn, "BEGIN TRANSACTION");
  RETURN_IF_ERROR(transaction);
  auto statements = store::prepare_backup_inserts(conn, trust_table(), entity_tables());
  RETURN_IF_ERROR(statements);

  Import state{conn, key, std::move(*statements), documents_folder, {}, {}};
  for (const auto &entry : trusts) {
    RETURN_IF_ERROR(import_entry(state, entry));
  }
  // Finished statements hold no locks, but release them before COMMIT all the same.
  state.statements = store::BackupInserts{};
  RETURN_IF_ERROR(transaction->commit());
  return std::move(state.outcome);
}

} // namespace vellacorde::commands::backup
