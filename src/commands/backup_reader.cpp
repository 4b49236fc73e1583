#include "commands/backup_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "commands/backup_format.hpp"
#include "db/storable.hpp"
#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "support/fd_io.hpp"
#include "support/utf8.hpp"

namespace vellacorde::commands::backup {
namespace {

using store::TableInfo;
using store::ValueKind;
using support::os_error_text;

// The whole document is held in memory and parsed at once (several times its size), so a
// larger file is refused before it is read.
constexpr std::uint64_t kMaxBackupBytes = std::uint64_t{512} << 20;
constexpr const char *kTooLarge = "the file is larger than 512 MiB";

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
    RETURN_IF_ERROR(read);
    return text;
  };
  auto text = read_all();
  ::close(fd);
  return text;
}

Result<Json> parse_document(const std::string &text) {
  auto document = support::parse_json_checked(text);
  if (!document)
    return fail(document.error().code, fmt::format("Invalid JSON: {}", document.error()));
  return document;
}

struct Precheck {
  sqlite::Connection &conn;
  const encryption::Session &session;
  bool key_held;
  bool plain_allowed = false; // once allowed, the same answer holds for the whole file

  Status allow_plain(std::string_view entity_type, const Json &values) {
    if (key_held || plain_allowed)
      return {};
    if (auto allowed =
            encryption::ensure_protected_write_allowed(conn, session, entity_type, values);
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
    return fail(parsed.error().code, fmt::format("Invalid backup: {} of trust '{}': {}", what,
                                                 trust_name, parsed.error()));
  return std::optional<Json>();
}

Status check_record(Precheck &check, const TableInfo &table, const Json &element, std::size_t index,
                    const std::string &trust_name) {
  Json plain = Json::object();
  for (const auto &column : table.columns) {
    const Json *value = member(element, member_key(column));
    if (value == nullptr)
      continue;
    if (column.kind == ValueKind::integer || column.kind == ValueKind::flag) {
      auto n = as_i64(*value);
      if (!n)
        continue;
      if (auto ok = db::check_storable(column.column, db::ReadAs::int32, db::StoredValue(*n)); !ok)
        return fail(ok.error().code, fmt::format("{} (in {}[{}] of trust '{}')", ok.error(),
                                                 table.name, index, trust_name));
    } else if (column.is_protected && value->is_string() &&
               needs_encryption(value->get_ref<const std::string &>())) {
      plain[std::string(column.column)] = *value;
    }
  }
  if (!plain.empty())
    // A grantor's versions hold the grantor's protected fields.
    return check.allow_plain(table.entity_type.empty() ? store::Table<store::Grantor>::entity_type
                                                       : table.entity_type,
                             plain);
  return {};
}

// The name of a record in a refusal: `what` and its place (from 1) in its list.
std::string record_place(std::string_view what, std::size_t index) {
  return fmt::format("{} {}", what, index + 1);
}

Status damaged(const std::string &trust_name, const std::string &record, std::string_view why) {
  return fail(fmt::format("Invalid backup: trust \"{}\", {}: {}", trust_name, record, why));
}

// Columns of the history tables that the import gives a value of its own (ids, the parent's
// new id, the clause's inclusion flag) and that the file therefore need not hold.
bool is_own_history_column(std::string_view column) {
  return column == "id" || column == "trust_id" || column == "amendment_id" ||
         column == "grantor_id" || column == "is_included_in_terms";
}

// Every member that a later read of a history row needs (a column every row holds, and a grantor
// version's name, which its restore writes into the grantor's required name) is present and of
// its column's kind; the import stores what it finds unchanged, so a missing one would make
// every later read of the trust fail.
Status check_history_row(const TableInfo &table, const Json &element, const std::string &trust_name,
                         const std::string &record) {
  for (const auto &column : table.columns) {
    const bool needed =
        column.required || (table.name == "grantor_versions" && column.column == "name");
    if (!needed || is_own_history_column(column.column))
      continue;
    const Json *value = member(element, column.column);
    if (value == nullptr || value->is_null())
      return damaged(trust_name, record, fmt::format("\"{}\" is missing", column.column));
    switch (column.kind) {
    case ValueKind::text:
      if (!value->is_string())
        return damaged(trust_name, record, fmt::format("\"{}\" is not text", column.column));
      break;
    case ValueKind::number:
      if (!value->is_number())
        return damaged(trust_name, record, fmt::format("\"{}\" is not a number", column.column));
      break;
    case ValueKind::integer:
      if (!as_i64(*value))
        return damaged(trust_name, record,
                       fmt::format("\"{}\" is not a whole number", column.column));
      break;
    case ValueKind::flag:
      if (!as_i64(*value) && !value->is_boolean())
        return damaged(trust_name, record,
                       fmt::format("\"{}\" is not true or false", column.column));
      break;
    }
  }
  return {};
}

const TableInfo &history_table(std::string_view name) { return *store::find_table(name); }

// The entry's amendments, with their clauses and signatures, and its grantor versions.
Status check_history(const Json &entry, const std::string &trust_name) {
  if (const Json *versions = member(entry, "grantor_versions"); versions && versions->is_array()) {
    std::size_t index = 0;
    for (const auto &element : *versions) {
      RETURN_IF_ERROR(check_history_row(grantor_version_table(), element, trust_name,
                                        record_place("grantor version", index++)));
    }
  }
  const Json *amendments = member(entry, "amendments");
  if (amendments == nullptr || !amendments->is_array())
    return {};
  const auto &amendment_table = history_table(store::Table<store::Amendment>::name);
  const auto &clause_table = history_table(store::Table<store::AmendmentClause>::name);
  const auto &signature_table = history_table(store::Table<store::AmendmentSignature>::name);
  std::size_t index = 0;
  for (const auto &amendment : *amendments) {
    const std::string place = record_place("amendment", index++);
    RETURN_IF_ERROR(check_history_row(amendment_table, amendment, trust_name, place));
    auto parts = [&](std::string_view key, const TableInfo &table,
                     std::string_view what) -> Status {
      const Json *rows = member(amendment, key);
      if (rows == nullptr || !rows->is_array())
        return {};
      std::size_t n = 0;
      for (const auto &row : *rows) {
        RETURN_IF_ERROR(check_history_row(table, row, trust_name,
                                          fmt::format("{}, {}", place, record_place(what, n++))));
      }
      return {};
    };
    RETURN_IF_ERROR(parts("clauses", clause_table, "clause"));
    RETURN_IF_ERROR(parts("signatures", signature_table, "signature"));
  }
  return {};
}

// The members the export adds to a document and an asset: a document's `copy_name` (text or
// null) names a copy no other document of the file names, since each copy is restored once and
// belongs to one record; an asset's `beneficiary_ids` is a list of texts.
struct AddedMembers {
  std::set<std::string, std::less<>> copy_names;

  Status check(const Json &entities, const std::string &trust_name) {
    if (const Json *documents = member(entities, store::Table<store::Document>::name);
        documents && documents->is_array()) {
      std::size_t index = 0;
      for (const auto &document : *documents) {
        const std::string place = record_place("document", index++);
        const Json *copy = member(document, "copy_name");
        if (copy == nullptr || copy->is_null())
          continue;
        if (!copy->is_string())
          return damaged(trust_name, place, "\"copy_name\" is not text");
        if (!copy_names.insert(copy->get<std::string>()).second)
          return damaged(trust_name, place,
                         "\"copy_name\" names a file that another document of the backup names");
      }
    }
    if (const Json *assets = member(entities, store::Table<store::Asset>::name);
        assets && assets->is_array()) {
      std::size_t index = 0;
      for (const auto &asset : *assets) {
        const std::string place = record_place("asset", index++);
        const Json *links = member(asset, kAssetLinksKey);
        if (links == nullptr)
          continue;
        const bool texts =
            links->is_array() && std::all_of(links->begin(), links->end(),
                                             [](const Json &id) { return id.is_string(); });
        if (!texts)
          return damaged(trust_name, place,
                         fmt::format("\"{}\" is not a list of texts", kAssetLinksKey));
      }
    }
    return {};
  }
};

} // namespace

Result<BackupDocument> read_backup_document(const std::string &path) {
  auto text = read_whole_file(path);
  if (!text)
    return fail(text.error().code, fmt::format("Failed to read backup: {}", text.error()));
  if (utf8::first_invalid(*text))
    return fail("Failed to read backup: stream did not contain valid UTF-8");
  ASSIGN_OR_RETURN(auto document, parse_document(*text));

  const Json *version = member(document, "backup_version");
  if (version == nullptr || !version->is_string())
    return fail("Unsupported backup version: 0");
  if (version->get_ref<const std::string &>() != "1.0")
    return fail(fmt::format("Unsupported backup version: {}", version->get<std::string>()));
  auto trusts = document.find("trusts");
  if (trusts == document.end() || !trusts->is_array())
    return fail("Invalid backup: missing 'trusts' array");
  // A member that is there but cannot be read is damaged, never a file without one: taken for
  // that, its values would be imported unreadable without the passphrase ever being asked.
  std::optional<encryption::BackupKeyInfo> key;
  if (const Json *info = member(document, "encryption")) {
    ASSIGN_OR_RETURN(auto read, encryption::read_backup_key_member(*info));
    key = std::move(read);
  }
  return BackupDocument{std::move(*trusts), std::move(key)};
}

const TableInfo &grantor_version_table() {
  return *store::find_table(store::Table<store::GrantorVersion>::name);
}

std::size_t count_unreadable_values(const Json &trusts, const encryption::DataKey *key) {
  std::size_t unreadable = 0;
  auto visit = [&](const Json *value) {
    if (value == nullptr || !value->is_string())
      return;
    const auto &text = value->get_ref<const std::string &>();
    if (!encryption::is_encrypted_data(text))
      return;
    auto plain = key ? encryption::decrypt_with_key(*key, text) : std::nullopt;
    if (!plain)
      ++unreadable;
    else
      encryption::wipe(*plain);
  };
  auto visit_rows = [&](const TableInfo &table, const Json *rows) {
    if (rows == nullptr || !rows->is_array())
      return;
    for (const auto &row : *rows) {
      for (const auto &column : table.columns) {
        if (column.is_protected)
          visit(member(row, column.column));
      }
    }
  };
  for (const auto &entry : trusts) {
    if (const Json *trust = member(entry, "trust")) {
      if (auto text = text_member(*trust, "trust_settings")) {
        auto settings = support::parse_json_checked(*text);
        if (settings)
          visit(member(*settings, "tax_id"));
      }
    }
    if (const Json *entities = member(entry, "entities")) {
      for (const auto *table : entity_tables())
        visit_rows(*table, member(*entities, table->name));
    }
    visit_rows(grantor_version_table(), member(entry, "grantor_versions"));
  }
  return unreadable;
}

std::filesystem::path documents_folder(const std::string &backup_path) {
  std::filesystem::path folder = std::filesystem::path(backup_path).parent_path();
  if (folder.empty())
    folder = ".";
  folder /= "documents";
  std::error_code error;
  if (auto absolute = std::filesystem::absolute(folder, error); !error)
    folder = absolute;
  return folder;
}

Status check_document(sqlite::Connection &conn, const encryption::Session &session, bool key_held,
                      const Json &trusts) {
  Precheck check{conn, session, key_held};
  AddedMembers added;
  for (const auto &entry : trusts) {
    const Json *trust = member(entry, "trust");
    if (trust == nullptr)
      continue;
    const std::string name = defaulted_text(trust_table(), "name", *trust);
    RETURN_IF_ERROR(check_history(entry, name));
    ASSIGN_OR_RETURN(auto settings,
                     stored_json(member(*trust, "trust_settings"), "trust_settings", name));
    if (settings) {
      if (auto tax_id = plain_tax_id(*settings)) {
        RETURN_IF_ERROR(check.allow_plain("trust_tax_id", Json(*tax_id)));
      }
    }
    const Json *entities = member(entry, "entities");
    if (entities == nullptr)
      continue;
    RETURN_IF_ERROR(added.check(*entities, name));
    for (const auto *table : entity_tables()) {
      const Json *array = member(*entities, table->name);
      if (array == nullptr || !array->is_array())
        continue;
      std::size_t index = 0;
      for (const auto &element : *array) {
        RETURN_IF_ERROR(check_record(check, *table, element, index++, name));
      }
    }
    if (const Json *versions = member(entry, "grantor_versions");
        versions && versions->is_array()) {
      std::size_t index = 0;
      for (const auto &element : *versions) {
        RETURN_IF_ERROR(check_record(check, grantor_version_table(), element, index++, name));
      }
    }
    RETURN_IF_ERROR(stored_json(member(entry, "clause_configs"), "clause_configs", name));
  }
  return {};
}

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

std::optional<std::string_view> text_default(const TableInfo &table, std::string_view column) {
  for (const auto &c : table.columns) {
    if (c.column == column && !c.restore_default.empty())
      return c.restore_default;
  }
  return std::nullopt;
}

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

bool needs_encryption(const std::string &value) {
  return !value.empty() && !encryption::is_encrypted_data(value);
}

std::optional<std::string> plain_tax_id(const Json &settings) {
  auto tax_id = text_member(settings, "tax_id");
  if (!tax_id || !needs_encryption(*tax_id))
    return std::nullopt;
  return tax_id;
}

} // namespace vellacorde::commands::backup
