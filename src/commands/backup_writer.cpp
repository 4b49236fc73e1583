#include "commands/backup_writer.hpp"

#include <algorithm>
#include <map>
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
                 const ColumnInfo &column) {
  const Json *value = member(element, member_key(column));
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

// A protected value as it is stored: plain values encrypted under the current key when one is
// held (as the record commands store them); encrypted ones moved from the backup's key to the
// current one when they were written under another, or kept as they stand. A value that does
// not decrypt under the backup's key stays as it stands and is counted.
struct Protector {
  const ValueKeys &keys;
  std::size_t unreadable = 0;

  Result<std::string> operator()(const std::string &value) {
    if (encryption::is_encrypted_data(value)) {
      if (!keys.backup)
        return value;
      auto plain = encryption::decrypt_with_key(*keys.backup, value);
      if (!plain) {
        ++unreadable;
        return value;
      }
      if (!keys.current)
        return std::move(*plain);
      auto encrypted = encryption::encrypt_with_key(*keys.current, *plain);
      encryption::wipe(*plain);
      if (!encrypted)
        return fail("Failed to encrypt a protected value of the backup");
      return std::move(*encrypted);
    }
    if (!keys.current || !needs_encryption(value))
      return value;
    auto encrypted = encryption::encrypt_with_key(*keys.current, value);
    if (!encrypted)
      return fail("Failed to encrypt a protected value of the backup");
    return std::move(*encrypted);
  }
};

// A trust's settings text with its tax id stored as any protected value; any other text is
// stored unchanged.
Result<std::optional<std::string>> protected_settings(Protector &protect,
                                                      std::optional<std::string> text) {
  if (!text)
    return text;
  auto settings = support::parse_json_checked(*text);
  if (!settings)
    return text;
  auto tax_id = text_member(*settings, "tax_id");
  if (!tax_id)
    return text;
  ASSIGN_OR_RETURN(auto stored, protect(*tax_id));
  if (stored == *tax_id)
    return text;
  (*settings)["tax_id"] = std::move(stored);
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
      statement.bind(index,
                     text_member(element, member_key(column)).value_or(std::string(*fallback)));
    } else {
      bind_member(statement, index, element, column);
    }
  }
}

Status run(sqlite::Statement &statement) {
  auto done = statement.run();
  statement.reset();
  RETURN_IF_ERROR(done);
  return {};
}

std::function<void(ImportPoint)> &point_hook() {
  static std::function<void(ImportPoint)> hook;
  return hook;
}

void reached(ImportPoint point) {
  if (point_hook())
    point_hook()(point);
}

void note(ImportOutcome &outcome, std::string text) {
  if (outcome.errors.size() < kMaxListedErrors)
    outcome.errors.push_back(std::move(text));
  else
    ++outcome.more_errors;
}

struct Import {
  sqlite::Connection &conn;
  Protector protect;
  store::BackupInserts statements;
  DocumentFolders folders;
  std::optional<services::FileBatch> copies; // opened with the first copy
  services::CopyNames old_names;
  // The stored path each file of the backup was given, by its name there: a file that several
  // documents name (only an older file can) is copied once and shared.
  std::map<std::string, std::optional<std::string>, std::less<>> restored;
  ImportOutcome outcome;
};

// The name the backup holds a document's file under: the `copy_name` the export recorded, or,
// in an older file, the name its export gave (the document's name, made distinct in document
// order). None when the backup holds no file for it.
std::optional<std::string> backup_copy_name(Import &state, const Json &element,
                                            const std::string &name) {
  if (const Json *recorded = member(element, "copy_name")) {
    if (recorded->is_string() && services::is_plain_file_name(recorded->get<std::string>()))
      return recorded->get<std::string>();
    return std::nullopt;
  }
  std::string old = services::claim_copy_name(state.old_names, name);
  if (old.empty())
    return std::nullopt;
  return old;
}

// Copies the backup's file `source` into the application's documents folder for the new
// document `new_id`; its stored path, or none when the backup does not hold it. A file that
// cannot be read or written ends the import.
Result<std::optional<std::string>> copy_document_file(Import &state, const std::string &source,
                                                      const std::string &name,
                                                      const std::string &new_id) {
  const std::string source_path = (state.folders.backup / source).string();
  if (!state.copies) {
    auto opened = services::open_batch(state.folders.application.string(), true);
    if (!opened)
      return fail(fmt::format("Could not copy document {}: {}", source_path, opened.error()));
    state.copies.emplace(std::move(*opened));
  }
  const std::string target = services::record_copy_name(new_id, name, services::kMaxCarriedName);
  std::string why;
  auto copied = services::stage_copy_from_folder(*state.copies, state.folders.backup.string(),
                                                 source, target, why);
  if (!copied)
    return fail(fmt::format("Could not copy document {}: {}", source_path, copied.error()));
  switch (*copied) {
  case services::SourceState::copied:
    return std::optional<std::string>((state.folders.application / target).string());
  case services::SourceState::refused:
    note(state.outcome, fmt::format("Could not copy document {}: {}", source_path, why));
    break;
  case services::SourceState::absent:
    break;
  }
  return std::optional<std::string>();
}

// The stored file path of a new document: its own copy in the application's documents folder
// when the backup holds the file. A path to anywhere else is not taken over (NULL): the next
// export copies every document's file, so a handed-over backup could otherwise make it carry any
// local file. Each file of the backup is copied once, however many documents name it.
Result<std::optional<std::string>> document_file_path(Import &state, const Json &element,
                                                      const std::string &name,
                                                      const std::string &new_id) {
  const Json *original = member(element, kDocumentPathKey);
  if (original == nullptr || !original->is_string())
    return std::optional<std::string>();
  if (original->get_ref<const std::string &>().empty())
    return std::optional<std::string>(std::string());
  auto source = backup_copy_name(state, element, name);
  if (!source)
    return std::optional<std::string>();
  if (auto done = state.restored.find(*source); done != state.restored.end())
    return done->second;
  auto path = copy_document_file(state, *source, name, new_id);
  RETURN_IF_ERROR(path);
  state.restored.emplace(*source, *path);
  return path;
}

// The trust's flags as the export writes them, booleans; a whole number counts as non-zero.
// Anything else is a draft and not encrypted, and only true itself marks the terms notarized.
bool trust_flag(std::string_view column, const Json *value) {
  if (column == "terms_notarized")
    return value != nullptr && value->is_boolean() && value->get<bool>();
  return flag(value, column == "is_draft");
}

const Json &empty_object() {
  static const Json object = Json::object();
  return object;
}

// The protected columns of a row, stored as protected values are.
Status protect_columns(Import &state, const TableInfo &table, const Json &element, OwnValues &own) {
  for (const auto &column : table.columns) {
    if (!column.is_protected)
      continue;
    auto value = text_member(element, column.column);
    if (!value)
      continue;
    ASSIGN_OR_RETURN(auto stored, state.protect(*value));
    own.emplace_back(column.column, std::move(stored));
  }
  return {};
}

Status insert_trust(Import &state, const Json &trust, const std::string &trust_id,
                    const std::string &name, const std::string &now) {
  ASSIGN_OR_RETURN(auto settings,
                   protected_settings(state.protect, text_member(trust, "trust_settings")));
  OwnValues own = {{"id", trust_id},
                   {"created_at", now},
                   {"updated_at", now},
                   {"name", name},
                   {"trust_settings", std::move(settings)}};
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
  for (const auto &reference : table.references)
    own.emplace_back(reference.column, translated(element, reference.column, map));
  // A file the record names is restored from the backup's copy, and the row names the new one.
  for (const auto &column : table.columns) {
    if (!column.file_path)
      continue;
    const std::string name = defaulted_text(table, "name", element);
    ASSIGN_OR_RETURN(auto path, document_file_path(state, element, name, new_id));
    own.emplace_back(column.column, std::move(path));
  }
  RETURN_IF_ERROR(protect_columns(state, table, element, own));

  auto &statement = state.statements.records[table_index];
  bind_row(statement, table, element, own);
  return run(statement);
}

// The versions of the entry's grantors, each attached to its grantor's new id; a version whose
// grantor is not in the entry is passed over. A version keeps its own time: it is the time the
// grantor had those values.
Status insert_grantor_versions(Import &state, const Json &versions, const IdMap &map) {
  if (!versions.is_array())
    return {};
  const TableInfo &table = grantor_version_table();
  for (const auto &element : versions) {
    auto grantor = text_member(element, "grantor_id");
    auto it = grantor ? map.find(*grantor) : map.end();
    if (it == map.end())
      continue;
    OwnValues own = {{"id", new_uuid_v4()}, {"grantor_id", it->second}};
    RETURN_IF_ERROR(protect_columns(state, table, element, own));
    bind_row(state.statements.grantor_version, table, element, own);
    RETURN_IF_ERROR(run(state.statements.grantor_version));
  }
  return {};
}

// The entry's amendments with their clauses and signatures, under new ids and attached to the
// new trust. They keep their times: the order of the amendments and of their clauses in the
// terms follows them. Templates promoted from their clauses are the library's and stay as they
// are.
Status insert_amendments(Import &state, const Json &amendments, const std::string &trust_id) {
  if (!amendments.is_array())
    return {};
  const auto &amendment_table = *store::find_table(store::Table<store::Amendment>::name);
  const auto &clause_table = *store::find_table(store::Table<store::AmendmentClause>::name);
  const auto &signature_table = *store::find_table(store::Table<store::AmendmentSignature>::name);
  for (const auto &item : amendments) {
    const Json &amendment = item.is_object() ? item : empty_object();
    const std::string amendment_id = new_uuid_v4();
    bind_row(state.statements.amendment, amendment_table, amendment,
             {{"id", amendment_id}, {"trust_id", trust_id}});
    RETURN_IF_ERROR(run(state.statements.amendment));
    if (const Json *clauses = member(amendment, "clauses"); clauses && clauses->is_array()) {
      for (const auto &clause : *clauses) {
        const Json &object = clause.is_object() ? clause : empty_object();
        bind_row(state.statements.amendment_clause, clause_table, object,
                 {{"id", new_uuid_v4()},
                  {"amendment_id", amendment_id},
                  {"is_included_in_terms", flag(member(object, "is_included_in_terms"), false)}});
        RETURN_IF_ERROR(run(state.statements.amendment_clause));
      }
    }
    if (const Json *signatures = member(amendment, "signatures");
        signatures && signatures->is_array()) {
      for (const auto &signature : *signatures) {
        const Json &object = signature.is_object() ? signature : empty_object();
        bind_row(state.statements.amendment_signature, signature_table, object,
                 {{"id", new_uuid_v4()}, {"amendment_id", amendment_id}});
        RETURN_IF_ERROR(run(state.statements.amendment_signature));
      }
    }
  }
  return {};
}

// The new ids of the records an asset is linked to: those its links member names (checked to be
// a list of texts), or in an older file without one those its `allocated_to` names. An id that
// names no record of this entry gives none.
std::vector<std::string> linked_records(const Json &asset, const IdMap &map) {
  const Json *links = member(asset, kAssetLinksKey);
  if (links == nullptr || !links->is_array())
    return allocated_records(asset, map);
  std::vector<std::string> records;
  for (const auto &id : *links) {
    // An empty id names nothing, even when some record of the entry came without an id.
    if (!id.is_string() || id.get_ref<const std::string &>().empty())
      continue;
    if (auto it = map.find(id.get_ref<const std::string &>()); it != map.end())
      records.push_back(it->second);
  }
  return records;
}

// The assets' links to beneficiaries of this entry; an id that names no record of the entry, or a
// record that is not a beneficiary, gives no link.
Status link_assets(Import &state, const Json &assets, const std::vector<std::string> &asset_ids,
                   const IdMap &map, const std::string &trust_id) {
  std::size_t i = 0;
  for (const auto &asset : assets) {
    const std::string &asset_id = asset_ids[i++];
    for (const auto &beneficiary : linked_records(asset, map)) {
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
    note(state.outcome, "Missing 'trust' in trust data");
    return {};
  }
  const std::string now = timeutil::now_rfc3339();
  const std::string trust_id = new_uuid_v4();
  const std::string name = defaulted_text(trust_table(), "name", *trust);
  RETURN_IF_ERROR(insert_trust(state, *trust, trust_id, name, now));

  const Json *entities = member(entry, "entities");
  if (entities == nullptr) {
    note(state.outcome, fmt::format("Missing entities for trust '{}'", name));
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
    if (tables[t] == &store::table_of<store::Asset>() && ids.arrays[t] != nullptr) {
      RETURN_IF_ERROR(link_assets(state, *ids.arrays[t], ids.new_ids[t], ids.map, trust_id));
    }
  }
  if (const Json *versions = member(entry, "grantor_versions"))
    RETURN_IF_ERROR(insert_grantor_versions(state, *versions, ids.map));
  if (const Json *amendments = member(entry, "amendments"))
    RETURN_IF_ERROR(insert_amendments(state, *amendments, trust_id));

  ++state.outcome.imported;
  return {};
}

} // namespace

Result<ImportOutcome> write_backup(sqlite::Connection &conn, const ValueKeys &keys,
                                   const Json &trusts, const DocumentFolders &folders) {
  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn, "BEGIN TRANSACTION"));
  ASSIGN_OR_RETURN(auto statements,
                   store::prepare_backup_inserts(conn, trust_table(), entity_tables()));

  Import state{conn, Protector{keys}, std::move(statements), folders, {}, {}, {}, {}};
  for (const auto &entry : trusts) {
    RETURN_IF_ERROR(import_entry(state, entry));
  }
  // Finished statements hold no locks, but release them before COMMIT all the same.
  state.statements = store::BackupInserts{};
  reached(ImportPoint::copies_staged);
  RETURN_IF_ERROR(transaction.commit());
  reached(ImportPoint::committed);
  // The rows name the copies: they are put in place now. Copies that cannot be are left under
  // their temporary names, which the next import finishes.
  if (state.copies) {
    if (auto placed = services::commit(*state.copies, false); !placed)
      note(state.outcome,
           fmt::format("Some document copies could not be put in place yet: {}", placed.error()));
  }
  state.outcome.unreadable = state.protect.unreadable;
  return std::move(state.outcome);
}

void set_import_point_hook_for_tests(std::function<void(ImportPoint)> hook) {
  point_hook() = std::move(hook);
}

void finish_killed_import(sqlite::Connection &conn, const std::filesystem::path &folder) {
  services::finish_leftovers(folder.string(), [&](const std::string &final_name) {
    auto stored = store::document_path_stored(conn, (folder / final_name).string());
    return stored && *stored;
  });
}

} // namespace vellacorde::commands::backup
