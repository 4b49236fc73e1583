#include "commands/entities.hpp"

#include <fmt/format.h>

#include <limits>
#include <variant>

#include "commands/grantor_versions.hpp"
#include "commands/trusts.hpp"
#include "db/storable.hpp"
#include "encryption/field_encryption.hpp"
#include "services/audit_service.hpp"
#include "services/terms_service.hpp"
#include "store/record_columns.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::commands {
namespace {

// How a member of `data` becomes a column value, by the column's value kind. No kind converts
// between JSON types: any other value (null included) is stored as NULL.
//  - text: a string;
//  - number: any number, stored as a 64-bit float;
//  - integer: an integer that fits a signed 64-bit value;
//  - flag: true or false, stored as 1 or 0.
using Kind = store::ValueKind;

// A column fed from `data`: a create sends it under the column's name, an update under the
// record's JSON key (they differ only for the asset's and document's `type`).
struct DataColumn {
  std::string_view column;
  std::string_view create_key;
  std::string_view update_key;
  Kind kind;
};

// The columns of a record table fed from `data`, in declared order: all but the id, the trust,
// the name (sent separately), the stamps and the columns record writes leave alone.
std::vector<DataColumn> data_columns(const store::TableInfo &table) {
  std::vector<DataColumn> out;
  for (const auto &c : table.columns) {
    if (c.column == "id" || c.column == "trust_id" || c.column == "name" ||
        c.column == "created_at" || c.column == "updated_at" || !c.written)
      continue;
    out.push_back({c.column, c.column, c.key, c.kind});
  }
  return out;
}

struct EntityKind {
  std::string_view type;
  std::string_view table;
  // Every column fed from `data` (the name comes first and separately), in INSERT order.
  std::vector<DataColumn> columns;
  // Rows that refer to the record, deleted before it (?1 is the record's id).
  std::vector<std::string_view> dependents;
  // Meeting minutes keep their stored name when an update sends none, a non-text or "".
  bool blank_name_keeps = false;

  std::string insert_sql;
  std::string update_sql;
  std::string exists_sql;
  std::string delete_sql;
};

std::string placeholders(int from, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += fmt::format("{}?{}", i == 0 ? "" : ", ", from + i);
  return out;
}

// The statements are built once from the record's column table; no input reaches SQL text.
EntityKind make_kind(std::string_view type, std::vector<std::string_view> dependents,
                     bool blank_name_keeps = false) {
  const auto &record = *store::find_entity_table(type);
  const auto table = record.name;
  EntityKind kind{
      type, table, data_columns(record), std::move(dependents), blank_name_keeps, {}, {}, {}, {}};
  std::string names = "id, trust_id, name";
  for (const auto &c : kind.columns)
    names += fmt::format(", {}", c.column);
  names += ", created_at, updated_at";
  int count = static_cast<int>(kind.columns.size()) + 5;
  kind.insert_sql =
      fmt::format("INSERT INTO {} ({}) VALUES ({})", table, names, placeholders(1, count));

  // Each column takes its new value only when its key was sent: ?flag is 1 or 0.
  std::string sets = "name = CASE WHEN ?1 THEN ?2 ELSE name END";
  int p = 3;
  for (const auto &c : kind.columns) {
    sets += fmt::format(", {0} = CASE WHEN ?{1} THEN ?{2} ELSE {0} END", c.column, p, p + 1);
    p += 2;
  }
  kind.update_sql = fmt::format("UPDATE {} SET {}, updated_at = ?{} WHERE id = ?{} AND trust_id = "
                                "?{}",
                                table, sets, p, p + 1, p + 2);
  kind.exists_sql = fmt::format("SELECT 1 FROM {} WHERE id = ?1 AND trust_id = ?2", table);
  kind.delete_sql = fmt::format("DELETE FROM {} WHERE id = ?1", table);
  return kind;
}

const std::vector<EntityKind> &kinds() {
  static const std::vector<EntityKind> table = [] {
    std::vector<EntityKind> k;
    k.push_back(make_kind("grantor", {"DELETE FROM grantor_versions WHERE grantor_id = ?1"}));
    k.push_back(make_kind("trustee", {}));
    k.push_back(
        make_kind("beneficiary", {"DELETE FROM asset_beneficiaries WHERE beneficiary_id = ?1"}));
    k.push_back(make_kind("representative", {}));
    k.push_back(make_kind("trust_protector", {}));
    k.push_back(make_kind("asset", {"DELETE FROM asset_beneficiaries WHERE asset_id = ?1"}));
    k.push_back(make_kind("document", {}));
    k.push_back(make_kind("meeting_minute", {}, true));
    return k;
  }();
  return table;
}

const EntityKind *find_kind(std::string_view type) {
  for (const auto &k : kinds()) {
    if (k.type == type)
      return &k;
  }
  return nullptr;
}

std::string unknown_type(std::string_view type) {
  return fmt::format("Unknown entity type: {}", type);
}

using ColumnValue = db::StoredValue;

// How the record's reader converts a column of each kind back: every integer column of a
// record (a meeting's votes) is read as a 32-bit integer.
db::ReadAs read_as(Kind kind) {
  switch (kind) {
  case Kind::text:
    return db::ReadAs::text;
  case Kind::number:
    return db::ReadAs::real;
  case Kind::integer:
    return db::ReadAs::int32;
  case Kind::flag:
    return db::ReadAs::flag;
  }
  return db::ReadAs::text;
}

ColumnValue convert(const Json &value, Kind kind) {
  switch (kind) {
  case Kind::text:
    if (value.is_string())
      return value.get<std::string>();
    break;
  case Kind::number:
    if (value.is_number())
      return value.get<double>();
    break;
  case Kind::integer:
    // is_number_integer() also holds for unsigned values, so those are looked at first.
    if (value.is_number_unsigned()) {
      if (value.get<std::uint64_t>() <=
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
      break;
    }
    if (value.is_number_integer())
      return value.get<std::int64_t>();
    break;
  case Kind::flag:
    if (value.is_boolean())
      return std::int64_t{value.get<bool>() ? 1 : 0};
    break;
  }
  return std::monostate{};
}

// `value` converted by its kind, refused when the record's reader could not take it back. An
// integer is checked as sent, so that one beyond every range is refused rather than dropped.
Result<ColumnValue> checked(std::string_view field, const Json &value, Kind kind) {
  if (kind == Kind::integer && value.is_number_integer()) {
    if (auto ok = db::check_storable(field, read_as(kind), value); !ok)
      return fail(ok.error());
  }
  ColumnValue converted = convert(value, kind);
  if (auto ok = db::check_storable(field, read_as(kind), converted); !ok)
    return fail(ok.error());
  return converted;
}

void bind_value(sqlite::Statement &statement, int index, const ColumnValue &value) {
  std::visit(
      [&](const auto &v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          statement.bind_null(index);
        else
          statement.bind(index, v);
      },
      value);
}

// A `data` that is not an object behaves like an empty one.
Json as_object(const Json &data) { return data.is_object() ? data : Json::object(); }

Status stamp_trust(sqlite::Connection &conn, const std::string &trust_id, const std::string &time) {
  auto stamp = conn.prepare("UPDATE trusts SET updated_at = ?1 WHERE id = ?2");
  if (!stamp)
    return fail(stamp.error());
  stamp->bind_all(time, trust_id);
  if (auto done = stamp->run(); !done)
    return fail(done.error());
  return {};
}

// The record must exist in the given trust: a write never reaches another trust's record.
Status require_record(sqlite::Connection &conn, const EntityKind &kind, const std::string &id,
                      const std::string &trust_id) {
  auto query = conn.prepare(kind.exists_sql);
  if (!query)
    return fail(query.error());
  query->bind_all(id, trust_id);
  auto row = query->step();
  if (!row)
    return fail(row.error());
  if (!*row)
    return fail(sqlite::kNoRows);
  return {};
}

Status run_with_id(sqlite::Connection &conn, std::string_view sql, const std::string &id) {
  auto statement = conn.prepare(sql);
  if (!statement)
    return fail(statement.error());
  statement->bind(1, id);
  if (auto done = statement->run(); !done)
    return fail(done.error());
  return {};
}

// The record's audit entry (and a grantor's version) is written inside the record's
// transaction but never fails the command; only an error that took the whole transaction with
// it (a full disk, an I/O error) does, since the record itself is then gone too.
template <class T> Status best_effort_in(sqlite::Connection &conn, const Result<T> &step) {
  if (conn.in_transaction())
    return {};
  return fail(step ? std::string("The change was not saved: the database ended its transaction")
                   : step.error());
}

// Ends a record write: the row, its audit entry and the trust's stamp commit together; the
// terms are rebuilt from the committed records afterwards.
Status stamp_and_commit(sqlite::Connection &conn, sqlite::Transaction &transaction,
                        const std::string &trust_id, const std::string &time) {
  if (auto ok = stamp_trust(conn, trust_id, time); !ok)
    return fail(rolled_back(conn, transaction, ok.error()));
  if (auto ok = transaction.commit(); !ok)
    return fail(ok.error());
  support::best_effort(services::check_and_regenerate(conn, trust_id), "Regenerating the terms");
  return {};
}

// A trust's rows of record kind R, every column in declared order.
template <class R> std::string_view by_trust_sql() {
  static const std::string sql = store::select_sql<R>(" WHERE trust_id = ?1");
  return sql;
}

// The decryption pass of one entity type over records of kind R. Only the protected members
// take part: decrypt_entity_fields hands every other member back unchanged, so the record's
// value form is cut down to them.
template <class R> struct DecryptPass {
  std::string_view entity_type;
  std::vector<std::pair<std::string, OptText R::*>> slots;

  explicit DecryptPass(std::string_view type) : entity_type(type) {
    for (const auto &name : encryption::protected_fields(type)) {
      if (auto member = optional_text_field<R>(name))
        slots.emplace_back(name, member);
    }
  }

  void apply(R &record) const {
    if (slots.empty())
      return;
    // The stored values move into the object and back; nothing is copied but by the pass.
    Json sealed = Json::object();
    for (const auto &[name, member] : slots) {
      if (record.*member)
        sealed.emplace(name, std::move(*(record.*member)));
    }
    if (sealed.empty())
      return;
    auto opened = encryption::decrypt_entity_fields(entity_type, sealed);
    // A result that does not read back as text leaves the record as it was read.
    bool readable = opened.is_object();
    for (const auto &[name, member] : slots) {
      auto it = readable ? opened.find(name) : opened.end();
      if (readable && it != opened.end() && !it->is_string())
        readable = false;
    }
    Json &source = readable ? opened : sealed;
    for (const auto &[name, member] : slots) {
      auto it = source.find(name);
      if (it != source.end())
        record.*member = std::move(it->template get_ref<std::string &>());
    }
  }
};

template <class R>
Result<std::vector<R>> read_list(sqlite::Connection &conn, std::string_view sql,
                                 const std::string &trust_id) {
  auto query = conn.prepare(sql);
  if (!query)
    return fail(query.error());
  query->bind(1, trust_id);
  return read_rows<R>(*query);
}

// Reads one list row by row, decrypting and writing each record as it comes, so the whole reply
// never has to be held as records at once.
template <class R>
Status append_list(std::string &out, sqlite::Connection &conn, std::string_view member,
                   std::string_view sql, const std::string &trust_id,
                   std::string_view entity_type) {
  auto query = conn.prepare(sql);
  if (!query)
    return fail(query.error());
  query->bind(1, trust_id);
  DecryptPass<R> pass(entity_type);
  out += ",\"";
  out += member;
  out += "\":[";
  bool first = true;
  while (true) {
    auto row = query->step();
    if (!row)
      return fail(row.error());
    if (!*row)
      break;
    auto record = read_row<R>(*query);
    if (!record)
      return fail(record.error());
    pass.apply(*record);
    // Grow the reply in large steps: each new buffer is fresh memory that must be touched.
    if (out.capacity() - out.size() < 4096)
      out.reserve(out.capacity() * 4);
    if (!first)
      out += ',';
    first = false;
    append_reply(out, *record);
  }
  out += ']';
  return {};
}

} // namespace

const std::vector<std::string_view> &entity_types() {
  static const std::vector<std::string_view> types = [] {
    std::vector<std::string_view> t;
    for (const auto &k : kinds())
      t.push_back(k.type);
    return t;
  }();
  return types;
}

#define VELLACORDE_LIST_READER(R, name, sql)                                                       \
  Result<std::vector<R>> name(sqlite::Connection &conn, const std::string &trust_id) {             \
    return read_list<R>(conn, sql, trust_id);                                                      \
  }
VELLACORDE_LIST_READER(Beneficiary, read_beneficiaries, by_trust_sql<Beneficiary>())
VELLACORDE_LIST_READER(Trustee, read_trustees, by_trust_sql<Trustee>())
VELLACORDE_LIST_READER(Grantor, read_grantors, by_trust_sql<Grantor>())
VELLACORDE_LIST_READER(Representative, read_representatives, by_trust_sql<Representative>())
VELLACORDE_LIST_READER(TrustProtector, read_trust_protectors, by_trust_sql<TrustProtector>())
VELLACORDE_LIST_READER(Asset, read_assets, by_trust_sql<Asset>())
VELLACORDE_LIST_READER(Document, read_documents, by_trust_sql<Document>())
VELLACORDE_LIST_READER(MeetingMinute, read_meeting_minutes, by_trust_sql<MeetingMinute>())
#undef VELLACORDE_LIST_READER

Result<EntityResponse> read_trust_records(sqlite::Connection &conn, const std::string &trust_id) {
  EntityResponse out;
  auto trust = get_trust_internal(conn, trust_id);
  if (!trust)
    return fail(trust.error());
  out.trust = std::move(*trust);

  // Lists in statement order; the first failure drops everything read so far.
  auto take = [](auto &&list, auto &slot) -> Status {
    if (!list)
      return fail(list.error());
    slot = std::move(*list);
    return {};
  };
  if (auto ok = take(read_beneficiaries(conn, trust_id), out.beneficiaries); !ok)
    return fail(ok.error());
  if (auto ok = take(read_trustees(conn, trust_id), out.trustees); !ok)
    return fail(ok.error());
  if (auto ok = take(read_grantors(conn, trust_id), out.grantors); !ok)
    return fail(ok.error());
  if (auto ok = take(read_representatives(conn, trust_id), out.representatives); !ok)
    return fail(ok.error());
  if (auto ok = take(read_trust_protectors(conn, trust_id), out.trust_protectors); !ok)
    return fail(ok.error());
  if (auto ok = take(read_assets(conn, trust_id), out.assets); !ok)
    return fail(ok.error());
  if (auto ok = take(read_documents(conn, trust_id), out.documents); !ok)
    return fail(ok.error());
  if (auto ok = take(read_meeting_minutes(conn, trust_id), out.meeting_minutes); !ok)
    return fail(ok.error());
  return out;
}

template <class R> void decrypt_list(std::string_view entity_type, std::vector<R> &records) {
  DecryptPass<R> pass(entity_type);
  for (auto &record : records)
    pass.apply(record);
}
template void decrypt_list(std::string_view, std::vector<Grantor> &);
template void decrypt_list(std::string_view, std::vector<Trustee> &);
template void decrypt_list(std::string_view, std::vector<Beneficiary> &);
template void decrypt_list(std::string_view, std::vector<Representative> &);
template void decrypt_list(std::string_view, std::vector<TrustProtector> &);
template void decrypt_list(std::string_view, std::vector<Asset> &);
template void decrypt_list(std::string_view, std::vector<GrantorVersion> &);

void decrypt_records(EntityResponse &records) {
  decrypt_list("beneficiary", records.beneficiaries);
  decrypt_list("trustee", records.trustees);
  decrypt_list("grantor", records.grantors);
  decrypt_list("representative", records.representatives);
  decrypt_list("trust_protector", records.trust_protectors);
  decrypt_list("asset", records.assets);
}

Result<EntityResponse> get_entities(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto records = read_trust_records(lock->conn(), trust_id);
  if (!records)
    return fail(records.error());
  decrypt_records(*records);
  return records;
}

Result<std::string> get_entities_reply(db::Database &db, const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();
  auto trust = get_trust_internal(conn, trust_id);
  if (!trust)
    return fail(trust.error());
  std::string out;
  out.reserve(16 * 1024);
  out += "{\"trust\":";
  append_reply(out, *trust);
  // Lists in statement order; the first failure drops everything written so far.
  Status ok = append_list<Beneficiary>(out, conn, "beneficiaries", by_trust_sql<Beneficiary>(),
                                       trust_id, "beneficiary");
  if (ok)
    ok = append_list<Trustee>(out, conn, "trustees", by_trust_sql<Trustee>(), trust_id, "trustee");
  if (ok)
    ok = append_list<Grantor>(out, conn, "grantors", by_trust_sql<Grantor>(), trust_id, "grantor");
  if (ok)
    ok = append_list<Representative>(out, conn, "representatives", by_trust_sql<Representative>(),
                                     trust_id, "representative");
  if (ok)
    ok = append_list<TrustProtector>(out, conn, "trust_protectors", by_trust_sql<TrustProtector>(),
                                     trust_id, "trust_protector");
  if (ok)
    ok = append_list<Asset>(out, conn, "assets", by_trust_sql<Asset>(), trust_id, "asset");
  if (ok)
    ok = append_list<Document>(out, conn, "documents", by_trust_sql<Document>(), trust_id, "");
  if (ok)
    ok = append_list<MeetingMinute>(out, conn, "meeting_minutes", by_trust_sql<MeetingMinute>(),
                                    trust_id, "");
  if (!ok)
    return fail(ok.error());
  out += '}';
  return out;
}

Result<std::string> create_entity(db::Database &db, const std::string &entity_type,
                                  const std::string &trust_id, const std::string &name,
                                  const Json &data) {
  auto now = timeutil::now_rfc3339();
  auto id = new_uuid_v4();
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();

  const EntityKind *kind = find_kind(entity_type);
  if (kind == nullptr)
    return fail(unknown_type(entity_type));
  auto plain = as_object(data);
  if (auto allowed = encryption::ensure_protected_write_allowed(conn, entity_type, plain); !allowed)
    return fail(allowed.error());
  auto stored = encryption::encrypt_entity_fields(entity_type, plain);

  // Every value is converted and checked before anything is written.
  if (auto ok = db::check_storable("name", db::ReadAs::text, ColumnValue(name)); !ok)
    return fail(ok.error());
  std::vector<ColumnValue> values;
  values.reserve(kind->columns.size());
  for (const auto &c : kind->columns) {
    auto member = stored.find(c.create_key);
    ColumnValue value;
    if (member != stored.end()) {
      auto converted = checked(c.create_key, *member, c.kind);
      if (!converted)
        return fail(converted.error());
      value = std::move(*converted);
    }
    // A meeting without a date text takes the creation time as its date.
    if (c.column == "meeting_date" && !std::holds_alternative<std::string>(value))
      value = now;
    values.push_back(std::move(value));
  }

  auto insert = conn.prepare(kind->insert_sql);
  if (!insert)
    return fail(insert.error());
  insert->bind_all(id, trust_id, name);
  int p = 4;
  for (const auto &value : values)
    bind_value(*insert, p++, value);
  insert->bind(p++, now);
  insert->bind(p, now);

  auto transaction = sqlite::Transaction::begin(conn, "BEGIN IMMEDIATE");
  if (!transaction)
    return fail(transaction.error());
  if (auto done = insert->run(); !done)
    return fail(rolled_back(conn, *transaction, done.error()));
  if (kind->type == "grantor") {
    if (auto ok = best_effort_in(conn, snapshot_grantor_internal(conn, id, trust_id)); !ok)
      return fail(rolled_back(conn, *transaction, ok.error()));
  }
  if (auto ok = best_effort_in(
          conn, services::AuditService::log(conn, trust_id, "create", entity_type, id,
                                            fmt::format("Created {}: {}", entity_type, name)));
      !ok)
    return fail(rolled_back(conn, *transaction, ok.error()));
  if (auto ok = stamp_and_commit(conn, *transaction, trust_id, now); !ok)
    return fail(ok.error());
  return id;
}

Result<std::string> update_entity(db::Database &db, const std::string &entity_type,
                                  const std::string &id, const std::string &trust_id,
                                  const Json &data) {
  auto now = timeutil::now_rfc3339();
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();

  const EntityKind *kind = find_kind(entity_type);
  if (kind == nullptr)
    return fail(unknown_type(entity_type));
  auto plain = as_object(data);
  if (auto allowed = encryption::ensure_protected_write_allowed(conn, entity_type, plain); !allowed)
    return fail(allowed.error());
  auto stored = encryption::encrypt_entity_fields(entity_type, plain);

  // A key that was not sent leaves its column as stored; a key that was sent is converted by its
  // kind, so an explicit null clears the column. Every sent value is checked before anything is
  // written.
  auto name = stored.find("name");
  bool send_name = name != stored.end();
  if (kind->blank_name_keeps && send_name)
    send_name = name->is_string() && !name->get_ref<const std::string &>().empty();
  ColumnValue name_value;
  if (send_name) {
    auto converted = checked("name", *name, Kind::text);
    if (!converted)
      return fail(converted.error());
    name_value = std::move(*converted);
  }
  std::vector<std::pair<bool, ColumnValue>> values;
  values.reserve(kind->columns.size());
  for (const auto &c : kind->columns) {
    auto member = stored.find(c.update_key);
    bool sent = member != stored.end();
    ColumnValue value;
    if (sent) {
      auto converted = checked(c.update_key, *member, c.kind);
      if (!converted)
        return fail(converted.error());
      value = std::move(*converted);
    }
    values.emplace_back(sent, std::move(value));
  }

  auto update = conn.prepare(kind->update_sql);
  if (!update)
    return fail(update.error());
  update->bind(1, send_name);
  bind_value(*update, 2, name_value);
  int p = 3;
  for (const auto &[sent, value] : values) {
    update->bind(p++, sent);
    bind_value(*update, p++, value);
  }
  update->bind(p++, now);
  update->bind(p++, id);
  update->bind(p, trust_id);

  auto transaction = sqlite::Transaction::begin(conn, "BEGIN IMMEDIATE");
  if (!transaction)
    return fail(transaction.error());
  if (auto found = require_record(conn, *kind, id, trust_id); !found)
    return fail(rolled_back(conn, *transaction, found.error()));
  // The grantor's state before this change becomes its next version, together with the change.
  if (kind->type == "grantor") {
    if (auto ok = best_effort_in(conn, snapshot_grantor_internal(conn, id, trust_id)); !ok)
      return fail(rolled_back(conn, *transaction, ok.error()));
  }
  if (auto done = update->run(); !done)
    return fail(rolled_back(conn, *transaction, done.error()));
  if (auto ok = best_effort_in(
          conn, services::AuditService::log(conn, trust_id, "update", entity_type, id,
                                            fmt::format("Updated {}: {}", entity_type, id)));
      !ok)
    return fail(rolled_back(conn, *transaction, ok.error()));
  if (auto ok = stamp_and_commit(conn, *transaction, trust_id, now); !ok)
    return fail(ok.error());
  return id;
}

Status delete_entity(db::Database &db, const std::string &entity_type, const std::string &id,
                     const std::string &trust_id) {
  auto lock = db::lock(db);
  if (!lock)
    return fail(lock.error());
  auto &conn = lock->conn();

  const EntityKind *kind = find_kind(entity_type);
  if (kind == nullptr)
    return fail(unknown_type(entity_type));

  auto transaction = sqlite::Transaction::begin(conn, "BEGIN IMMEDIATE");
  if (!transaction)
    return fail(transaction.error());
  if (auto found = require_record(conn, *kind, id, trust_id); !found)
    return fail(rolled_back(conn, *transaction, found.error()));
  for (auto sql : kind->dependents) {
    if (auto ok = run_with_id(conn, sql, id); !ok)
      return fail(rolled_back(conn, *transaction, ok.error()));
  }
  if (auto ok = run_with_id(conn, kind->delete_sql, id); !ok)
    return fail(rolled_back(conn, *transaction, ok.error()));
  if (auto ok = best_effort_in(
          conn, services::AuditService::log(conn, trust_id, "delete", entity_type, id,
                                            fmt::format("Deleted {}: {}", entity_type, id)));
      !ok)
    return fail(rolled_back(conn, *transaction, ok.error()));
  return stamp_and_commit(conn, *transaction, trust_id, timeutil::now_rfc3339());
}

} // namespace vellacorde::commands
