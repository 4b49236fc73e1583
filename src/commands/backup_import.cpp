#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "commands/backup.hpp"
#include "commands/backup_format.hpp"
#include "db/storable.hpp"
#include "encryption/field_encryption.hpp"
#include "services/backup_files.hpp"
#include "store/backup_rows.hpp"
#include "store/record_columns.hpp"
#include "store/statements.hpp"
#include "support/fd_io.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"
#include "support/time.hpp"
#include "support/utf8.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands {
namespace {

using store::ColumnInfo;
using store::TableInfo;
using store::ValueKind;

// Documents and meeting minutes get new ids, but nothing refers to them: they are not
// entered into the id map.
bool is_mapped(const TableInfo &table) {
  return table.name != "documents" && table.name != "meeting_minutes";
}

// The whole document is held in memory and parsed at once (several times its size), so a
// larger file is refused before it is read.
constexpr std::uint64_t kMaxBackupBytes = std::uint64_t{512} << 20;
constexpr const char *kTooLarge = "the file is larger than 512 MiB";

using IdMap = std::unordered_map<std::string, std::string>;

using support::os_error_text;

// Reads a regular file of at most kMaxBackupBytes. Opening does not wait for a writer (a FIFO
// is refused, not read), and the limit holds even for a file that grows while it is read.
Result<std::string> read_whole_file(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0)
    return fail(os_error_text(errno));
  auto read_all = [fd]() -> Result<std::string> {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
      return fail(os_error_text(errno));
    if (S_ISDIR(info.st_mode))
      return fail(os_error_text(EISDIR));
    if (!S_ISREG(info.st_mode))
      return fail("not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > kMaxBackupBytes)
      return fail(kTooLarge);
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    auto read = support::read_chunks(fd, [&text](std::string_view chunk) -> Status {
      if (text.size() + chunk.size() > kMaxBackupBytes)
        return fail(kTooLarge);
      text.append(chunk);
      return {};
    });
    if (!read)
      return fail(read.error());
    return text;
  };
  auto text = read_all();
  ::close(fd);
  return text;
}

Result<Json> parse_document(const std::string &text) {
  auto document = support::parse_json_checked(text);
  if (!document)
    return fail(fmt::format("Invalid JSON: {}", document.error()));
  return document;
}

// The member `key` of an object; null for a missing member or a value that is no object.
const Json *member(const Json &object, std::string_view key) {
  if (!object.is_object())
    return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_member(const Json &object, std::string_view key) {
  const Json *value = member(object, key);
  if (value == nullptr || !value->is_string())
    return std::nullopt;
  return value->get<std::string>();
}

// Text members that fall back to a default when they are not a string; their columns are
// NOT NULL.
struct TextDefault {
  std::string_view table;
  std::string_view column;
  std::string_view value;
};
constexpr TextDefault kTextDefaults[] = {
    {"trusts", "name", "Imported Trust"}, {"trusts", "type", "living"},
    {"assets", "type", "other"},          {"documents", "name", "document"},
    {"documents", "type", "uploaded"},
};

std::optional<std::string_view> text_default(const TableInfo &table, std::string_view column) {
  for (const auto &entry : kTextDefaults) {
    if (entry.table == table.name && entry.column == column)
      return entry.value;
  }
  return std::nullopt;
}

// A text member, or its default when it is not a string.
std::string defaulted_text(const TableInfo &table, std::string_view column, const Json &element) {
  return text_member(element, column).value_or(std::string(text_default(table, column).value()));
}

std::optional<std::int64_t> as_i64(const Json &value) {
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value.is_number_integer())
    return value.get<std::int64_t>();
  return std::nullopt;
}

bool flag(const Json *value, bool otherwise) {
  if (value == nullptr)
    return otherwise;
  if (value->is_boolean())
    return value->get<bool>();
  if (auto n = as_i64(*value))
    return *n != 0;
  return otherwise;
}

// A member becomes a column value by the column's kind; anything that does not fit stores NULL:
//  - text: a JSON string;
//  - number: any JSON number;
//  - integer and flag: a JSON integer within the signed 64-bit range.
void bind_member(sqlite::Statement &statement, int index, const Json &element,
                 const TableInfo &table, const ColumnInfo &column) {
  const Json *value = member(element, backup::member_key(table, column));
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

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Calls `each(piece)` for every comma-separated piece of `text`, trimmed of white space,
// and returns the text with each piece that `each` answers replaced, separators and
// surrounding white space kept.
template <class Each> std::string for_each_piece(const std::string &text, Each &&each) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::size_t end = comma == std::string::npos ? text.size() : comma;
    std::size_t first = start;
    std::size_t last = end;
    while (first < last && is_space(text[first]))
      ++first;
    while (last > first && is_space(text[last - 1]))
      --last;
    out.append(text, start, first - start);
    std::string_view piece(text.data() + first, last - first);
    if (const std::string *replacement = each(piece))
      out += *replacement;
    else
      out += piece;
    out.append(text, last, end - last);
    if (comma == std::string::npos)
      break;
    out += ',';
    start = comma + 1;
  }
  return out;
}

// An empty piece names nothing, even when some record of the entry came without an id.
const std::string *lookup(const IdMap &map, std::string_view id) {
  if (id.empty())
    return nullptr;
  auto it = map.find(std::string(id));
  return it == map.end() ? nullptr : &it->second;
}

// Old ids of other records of the entry point at their new records after the import.
std::optional<std::string> translated(const Json &element, std::string_view key, const IdMap &map) {
  auto text = text_member(element, key);
  if (!text)
    return std::nullopt;
  return for_each_piece(*text, [&](std::string_view piece) { return lookup(map, piece); });
}

// A protected value still in plain text by the stored format's own test; encrypted values
// and empty ones are stored as they stand.
bool needs_encryption(const std::string &value) {
  return !value.empty() && !encryption::is_encrypted_data(value);
}

// The tax id of a trust's settings text when it is a plain string member; none otherwise.
std::optional<std::string> plain_tax_id(const Json &settings) {
  auto tax_id = text_member(settings, "tax_id");
  if (!tax_id || !needs_encryption(*tax_id))
    return std::nullopt;
  return tax_id;
}

// Everything that refuses the whole file is found before the first write, so a refused
// import leaves the database and the documents folder as they were:
// - an integer that the records' readers could not take back (the record writes' own rule:
//   these columns are read as signed 32-bit values, so a larger one would make every later
//   read of the trust fail);
// - a clause configuration or settings text beyond the JSON limits (depth, number range);
// - personal data in plain text while a passphrase is set but no data key is held.
struct Precheck {
  sqlite::Connection &conn;
  bool key_held;
  bool plain_allowed = false; // once allowed, the same answer holds for the whole file

  Status allow_plain(std::string_view entity_type, const Json &values) {
    if (key_held || plain_allowed)
      return {};
    if (auto allowed = encryption::ensure_protected_write_allowed(conn, entity_type, values);
        !allowed)
      return allowed;
    plain_allowed = true;
    return {};
  }
};

// A JSON text that the import stores as text (settings, a clause configuration): its parsed
// value, none when it is absent or not JSON (stored as it stands all the same), and a refusal
// when it goes beyond the JSON limits (depth, number range) that every later reader applies.
Result<std::optional<Json>> stored_json(const Json *text, std::string_view what,
                                        const std::string &trust_name) {
  if (text == nullptr || !text->is_string())
    return std::optional<Json>();
  auto parsed = support::parse_json_checked(text->get_ref<const std::string &>());
  if (parsed)
    return std::optional<Json>(std::move(*parsed));
  if (support::is_json_limit(parsed.error()))
    return fail(
        fmt::format("Invalid backup: {} of trust '{}': {}", what, trust_name, parsed.error()));
  return std::optional<Json>();
}

Status check_record(Precheck &check, const TableInfo &table, const Json &element, std::size_t index,
                    const std::string &trust_name) {
  Json plain = Json::object();
  for (const auto &column : table.columns) {
    const Json *value = member(element, backup::member_key(table, column));
    if (value == nullptr)
      continue;
    if (column.kind == ValueKind::integer || column.kind == ValueKind::flag) {
      auto n = as_i64(*value);
      if (!n)
        continue;
      if (auto ok = db::check_storable(column.column, db::ReadAs::int32, db::StoredValue(*n)); !ok)
        return fail(
            fmt::format("{} (in {}[{}] of trust '{}')", ok.error(), table.name, index, trust_name));
    } else if (column.is_protected && value->is_string() &&
               needs_encryption(value->get_ref<const std::string &>())) {
      plain[std::string(column.column)] = *value;
    }
  }
  if (!plain.empty())
    return check.allow_plain(table.entity_type, plain);
  return {};
}

Status check_document(Precheck &check, const Json &trusts) {
  for (const auto &entry : trusts) {
    const Json *trust = member(entry, "trust");
    if (trust == nullptr)
      continue;
    const std::string name = defaulted_text(backup::trust_table(), "name", *trust);
    auto settings = stored_json(member(*trust, "trust_settings"), "trust_settings", name);
    if (!settings)
      return fail(settings.error());
    if (*settings) {
      if (auto tax_id = plain_tax_id(**settings)) {
        if (auto done = check.allow_plain("trust_tax_id", Json(*tax_id)); !done)
          return done;
      }
    }
    const Json *entities = member(entry, "entities");
    if (entities == nullptr)
      continue;
    for (const auto *table : backup::entity_tables()) {
      const Json *array = member(*entities, table->name);
      if (array == nullptr || !array->is_array())
        continue;
      std::size_t index = 0;
      for (const auto &element : *array) {
        if (auto done = check_record(check, *table, element, index++, name); !done)
          return done;
      }
    }
    if (auto clauses = stored_json(member(entry, "clause_configs"), "clause_configs", name);
        !clauses)
      return fail(clauses.error());
  }
  return {};
}

// With a data key held, a plain protected value is stored encrypted, as the record commands
// store it. Without one the precheck has made sure plain storage is allowed.
Result<std::string> protect(bool key_held, const std::string &value) {
  if (!key_held || !needs_encryption(value))
    return value;
  auto encrypted = encryption::encrypt_with_stored_key(value);
  if (!encrypted)
    return fail("Failed to encrypt a protected value of the backup");
  return std::move(*encrypted);
}

// A trust's settings text with a plain tax id encrypted; any other text is stored unchanged.
Result<std::optional<std::string>> protected_settings(bool key_held,
                                                      std::optional<std::string> text) {
  if (!key_held || !text)
    return text;
  auto settings = support::parse_json_checked(*text);
  if (!settings)
    return text;
  auto tax_id = plain_tax_id(*settings);
  if (!tax_id)
    return text;
  auto encrypted = protect(key_held, *tax_id);
  if (!encrypted)
    return fail(encrypted.error());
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
          index,
          text_member(element, backup::member_key(table, column)).value_or(std::string(*fallback)));
    } else {
      bind_member(statement, index, element, table, column);
    }
  }
}

Status run(sqlite::Statement &statement) {
  auto done = statement.run();
  statement.reset();
  if (!done)
    return fail(done.error());
  return {};
}

struct Import {
  sqlite::Connection &conn;
  bool key_held;
  store::BackupInserts statements;
  std::filesystem::path folder;
  services::CopyNames copy_names;
  std::vector<std::string> errors;
  int imported = 0;
};

// The stored file path of a new document: its copy in the documents folder when the backup
// holds the file there. A path to anywhere else is not taken over (NULL): the next export
// copies every document's file, so a handed-over backup could otherwise make it carry any
// local file.
std::optional<std::string> document_file_path(Import &run_state, const Json &element,
                                              const std::string &name, const std::string &new_id) {
  const Json *original = member(element, backup::kDocumentPathKey);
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
    run_state.errors.push_back(fmt::format(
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
  auto settings = protected_settings(state.key_held, text_member(trust, "trust_settings"));
  if (!settings)
    return fail(settings.error());
  OwnValues own = {{"id", trust_id},
                   {"created_at", now},
                   {"updated_at", now},
                   {"name", name},
                   {"trust_settings", std::move(*settings)}};
  for (const auto &column : backup::trust_table().columns) {
    if (column.kind == ValueKind::flag)
      own.emplace_back(column.column, trust_flag(column.column, member(trust, column.column)));
  }
  bind_row(state.statements.trust, backup::trust_table(), trust, own);
  return run(state.statements.trust);
}

Status insert_record(Import &state, std::size_t table_index, const Json &element,
                     const std::string &new_id, const std::string &trust_id, const std::string &now,
                     const IdMap &map) {
  const TableInfo &table = *backup::entity_tables()[table_index];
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
    auto stored = protect(state.key_held, *value);
    if (!stored)
      return fail(stored.error());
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
    auto allocated = text_member(asset, "allocated_to");
    if (!allocated)
      continue;
    Status failed;
    for_each_piece(*allocated, [&](std::string_view piece) -> const std::string * {
      const std::string *beneficiary = lookup(map, piece);
      if (beneficiary != nullptr && failed) {
        store::bind_row(state.statements.link, store::AssetLink{asset_id, *beneficiary, trust_id});
        // A refused link is passed over, unless the database gave up the whole transaction.
        if (auto done = run(state.statements.link); !done && !state.conn.in_transaction())
          failed = done;
      }
      return nullptr;
    });
    if (!failed)
      return failed;
  }
  return {};
}

// One trust entry. A failed insert ends the import; everything else is noted in errors.
Status import_entry(Import &state, const Json &entry) {
  const Json *trust = member(entry, "trust");
  if (trust == nullptr) {
    state.errors.emplace_back("Missing 'trust' in trust data");
    return {};
  }
  const std::string now = timeutil::now_rfc3339();
  const std::string trust_id = new_uuid_v4();
  const std::string name = defaulted_text(backup::trust_table(), "name", *trust);
  if (auto done = insert_trust(state, *trust, trust_id, name, now); !done)
    return done;

  const Json *entities = member(entry, "entities");
  if (entities == nullptr) {
    state.errors.push_back(fmt::format("Missing entities for trust '{}'", name));
    return {};
  }

  // New ids for every mapped record first, so a reference to a record later in the file
  // (a trustee's successor) translates as well as one to an earlier record.
  const auto tables = backup::entity_tables();
  std::vector<const Json *> arrays(tables.size(), nullptr);
  std::vector<std::vector<std::string>> new_ids(tables.size());
  IdMap map;
  for (std::size_t t = 0; t < tables.size(); ++t) {
    const Json *array = member(*entities, tables[t]->name);
    if (array == nullptr || !array->is_array())
      continue;
    arrays[t] = array;
    for (const auto &element : *array) {
      new_ids[t].push_back(new_uuid_v4());
      if (is_mapped(*tables[t]))
        map[text_member(element, "id").value_or("")] = new_ids[t].back();
    }
  }

  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (arrays[t] == nullptr)
      continue;
    std::size_t i = 0;
    for (const auto &element : *arrays[t]) {
      const Json &object = element.is_object() ? element : empty_object();
      if (auto done = insert_record(state, t, object, new_ids[t][i++], trust_id, now, map); !done)
        return done;
    }
  }

  if (const Json *clauses = member(entry, "clause_configs"); clauses && !clauses->is_null()) {
    const std::string text = clauses->is_string() ? clauses->get<std::string>() : compact(*clauses);
    store::bind_row(state.statements.clauses, store::ClauseConfiguration{trust_id, text});
    if (auto done = run(state.statements.clauses); !done)
      return done;
  }

  for (std::size_t t = 0; t < tables.size(); ++t) {
    if (tables[t]->name == "assets" && arrays[t] != nullptr) {
      if (auto done = link_assets(state, *arrays[t], new_ids[t], map, trust_id); !done)
        return done;
    }
  }

  ++state.imported;
  return {};
}

} // namespace

Result<std::string> import_full_backup(sqlite::Connection &conn, const std::string &backup_path) {

  auto text = read_whole_file(backup_path);
  if (!text)
    return fail(fmt::format("Failed to read backup: {}", text.error()));
  if (utf8::first_invalid(*text))
    return fail("Failed to read backup: stream did not contain valid UTF-8");
  auto document = parse_document(*text);
  if (!document)
    return fail(document.error());

  const Json *version = member(*document, "backup_version");
  if (version == nullptr || !version->is_string())
    return fail("Unsupported backup version: 0");
  if (version->get_ref<const std::string &>() != "1.0")
    return fail(fmt::format("Unsupported backup version: {}", version->get<std::string>()));
  const Json *trusts = member(*document, "trusts");
  if (trusts == nullptr || !trusts->is_array())
    return fail("Invalid backup: missing 'trusts' array");

  std::filesystem::path folder = std::filesystem::path(backup_path).parent_path();
  if (folder.empty())
    folder = ".";
  folder /= "documents";
  // Stored copies are named by absolute path: a relative one would depend on the working
  // directory of whoever reads it.
  std::error_code error;
  if (auto absolute = std::filesystem::absolute(folder, error); !error)
    folder = absolute;

  Precheck check{conn, encryption::is_unlocked()};
  if (auto checked = check_document(check, *trusts); !checked)
    return fail(checked.error());

  auto transaction = sqlite::Transaction::begin(conn, "BEGIN TRANSACTION");
  if (!transaction)
    return fail(transaction.error());
  auto statements =
      store::prepare_backup_inserts(conn, backup::trust_table(), backup::entity_tables());
  if (!statements)
    return fail(statements.error());

  Import state{conn, check.key_held, std::move(*statements), folder, {}, {}, 0};
  for (const auto &entry : *trusts) {
    if (auto done = import_entry(state, entry); !done)
      return fail(done.error());
  }
  // Finished statements hold no locks, but release them before COMMIT all the same.
  state.statements = store::BackupInserts{};
  if (auto committed = transaction->commit(); !committed)
    return fail(committed.error());
  return compact(Json{{"errors", state.errors}, {"imported", state.imported}});
}

} // namespace vellacorde::commands
