#include "services/record_service.hpp"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "db/storable.hpp"
#include "encryption/field_encryption.hpp"
#include "services/audit_service.hpp"
#include "services/grantor_history.hpp"
#include "services/record_decryption.hpp"
#include "services/terms_service.hpp"
#include "store/entity_rows.hpp"
#include "store/trust_rows.hpp"
#include "support/best_effort.hpp"
#include "support/time.hpp"
#include "support/uuid.hpp"

namespace vellacorde::services {
namespace {

using store::EntityTable;
using store::Value;
using Kind = store::ValueKind;

std::string unknown_type(std::string_view type) {
  return fmt::format("Unknown entity type: {}", type);
}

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

// How a member of `data` becomes a column value, by the column's value kind. No kind converts
// between JSON types: any other value (null included) is stored as NULL.
//  - text: a string;
//  - number: any number, stored as a 64-bit float;
//  - integer: an integer that fits a signed 64-bit value;
//  - flag: true or false, stored as 1 or 0.
Value convert(const Json &value, Kind kind) {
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
Result<Value> checked(std::string_view field, const Json &value, Kind kind) {
  if (kind == Kind::integer && value.is_number_integer()) {
    RETURN_IF_ERROR(db::check_storable(field, read_as(kind), value));
  }
  Value converted = convert(value, kind);
  RETURN_IF_ERROR(db::check_storable(field, read_as(kind), converted));
  return converted;
}

// A `data` that is not an object behaves like an empty one.
Json as_object(const Json &data) { return data.is_object() ? data : Json::object(); }

// What a create or update writes: the entity's table and `data` as stored (protected fields
// encrypted), refused for an unknown type or while protected fields may not be written.
struct RecordWrite {
  const EntityTable *table;
  Json stored;
};

Result<RecordWrite> record_write(sqlite::Connection &conn, const encryption::Session &session,
                                 std::string_view entity_type, const Json &data) {
  const EntityTable *table = store::entity_table(entity_type);
  if (table == nullptr)
    return fail(unknown_type(entity_type));
  auto plain = as_object(data);
  RETURN_IF_ERROR(encryption::ensure_protected_write_allowed(conn, session, entity_type, plain));
  return RecordWrite{table, encryption::encrypt_entity_fields(session, entity_type, plain)};
}

// The record's audit entry (and a grantor's version) is written inside the record's
// transaction but never fails the command; only an error that took the whole transaction with
// it (a full disk, an I/O error) does, since the record itself is then gone too.
template <class T>
Status best_effort_in(sqlite::Connection &conn, const Result<T> &step, std::string_view what) {
  if (conn.in_transaction()) {
    support::best_effort(step, what);
    return {};
  }
  RETURN_IF_ERROR(step);
  return fail("The change was not saved: the database ended its transaction");
}

Status audit_in(sqlite::Connection &conn, const std::string &trust_id, std::string_view action,
                std::string_view entity_type, const std::string &id, const std::string &details) {
  return best_effort_in(conn, AuditService::log(conn, trust_id, action, entity_type, id, details),
                        "Writing the audit record");
}

// A grantor's state before a change becomes its next version, together with the change.
Status version_in(sqlite::Connection &conn, const EntityTable &table, const std::string &id,
                  const std::string &trust_id) {
  if (!table.table->versioned)
    return {};
  return best_effort_in(conn, snapshot_grantor(conn, id, trust_id), "Saving the grantor version");
}

// One record write: `steps` run in order inside one BEGIN IMMEDIATE transaction and the trust's
// stamp (at the time `stamp_time()` gives) follows them; the first failure rolls everything back
// and gives its error. The terms are rebuilt from the committed records afterwards.
template <class StampTime, class... Steps>
Status write_record(sqlite::Connection &conn, const std::string &trust_id, StampTime &&stamp_time,
                    Steps &&...steps) {
  ASSIGN_OR_RETURN(auto transaction, sqlite::Transaction::begin(conn, "BEGIN IMMEDIATE"));
  Status ok;
  static_cast<void>((... && static_cast<bool>(ok = steps())));
  if (ok)
    ok = store::stamp_trust(conn, trust_id, stamp_time());
  if (!ok)
    return fail(store::rolled_back(conn, transaction, ok.error()));
  RETURN_IF_ERROR(transaction.commit());
  support::best_effort(check_and_regenerate(conn, trust_id), "Regenerating the terms");
  return {};
}

} // namespace

Result<store::EntityResponse> RecordService::read(sqlite::Connection &conn,
                                                  const encryption::Session &session,
                                                  const std::string &trust_id) {
  auto records = store::read_trust_records(conn, trust_id);
  RETURN_IF_ERROR(records);
  decrypt_records(session, *records);
  return records;
}

Result<std::string> RecordService::read_reply(sqlite::Connection &conn,
                                              const encryption::Session &session,
                                              const std::string &trust_id) {
  ASSIGN_OR_RETURN(auto trust, store::read_trust(conn, trust_id));
  std::string out;
  out.reserve(16 * 1024);
  out += "{\"trust\":";
  store::append_reply(out, trust);
  // Lists in reply order; the first failure drops everything written so far.
  Status ok;
  store::for_each_record_list([&](const auto &list) {
    using R = typename std::decay_t<decltype(list)>::Record;
    if (!ok)
      return;
    RecordDecryption<R> pass(session, store::Table<R>::entity_type);
    out += ",\"";
    out += list.key;
    out += "\":[";
    bool first = true;
    ok = store::for_each_by_trust<R>(conn, trust_id, [&](R &&record) -> Status {
      pass.apply(record);
      // Grow the reply in large steps: each new buffer is fresh memory that must be touched.
      if (out.capacity() - out.size() < 4096)
        out.reserve(out.capacity() * 4);
      if (!first)
        out += ',';
      first = false;
      store::append_reply(out, record);
      return {};
    });
    out += ']';
  });
  RETURN_IF_ERROR(ok);
  out += '}';
  return out;
}

Result<std::string> RecordService::create(sqlite::Connection &conn,
                                          const encryption::Session &session,
                                          const std::string &entity_type,
                                          const std::string &trust_id, const std::string &name,
                                          const Json &data) {
  auto now = timeutil::now_rfc3339();
  auto id = new_uuid_v4();
  ASSIGN_OR_RETURN(auto write, record_write(conn, session, entity_type, data));
  const EntityTable *table = write.table;
  const Json &stored = write.stored;

  // Every value is converted and checked before anything is written.
  std::vector<Value> values;
  values.reserve(table->insert_columns.size());
  for (const auto *c : table->insert_columns) {
    if (c->column == "id") {
      values.emplace_back(id);
    } else if (c->column == "trust_id") {
      values.emplace_back(trust_id);
    } else if (c->column == "name") {
      RETURN_IF_ERROR(db::check_storable("name", db::ReadAs::text, Value(name)));
      values.emplace_back(name);
    } else if (c->column == "created_at" || c->column == "updated_at") {
      values.emplace_back(now);
    } else {
      // A create sends each column under its name, an update under the record's JSON key.
      Value value;
      if (auto member = stored.find(c->column); member != stored.end()) {
        ASSIGN_OR_RETURN(auto converted, checked(c->column, *member, c->kind));
        value = std::move(converted);
      }
      // A meeting without a date text takes the creation time as its date.
      if (c->column == "meeting_date" && !std::holds_alternative<std::string>(value))
        value = now;
      values.push_back(std::move(value));
    }
  }

  auto written = write_record(
      conn, trust_id, [&] { return now; },
      [&] { return store::insert_entity_row(conn, *table, values); },
      [&] { return version_in(conn, *table, id, trust_id); },
      [&] {
        return audit_in(conn, trust_id, "create", entity_type, id,
                        fmt::format("Created {}: {}", entity_type, name));
      });
  RETURN_IF_ERROR(written);
  return id;
}

Result<std::string> RecordService::update(sqlite::Connection &conn,
                                          const encryption::Session &session,
                                          const std::string &entity_type, const std::string &id,
                                          const std::string &trust_id, const Json &data) {
  auto now = timeutil::now_rfc3339();
  ASSIGN_OR_RETURN(auto write, record_write(conn, session, entity_type, data));
  const EntityTable *table = write.table;
  const Json &stored = write.stored;

  // A key that was not sent leaves its column as stored; a key that was sent is converted by its
  // kind, so an explicit null clears the column. Every sent value is checked before anything is
  // written.
  std::vector<std::optional<Value>> changes;
  changes.reserve(table->update_columns.size());
  for (const auto *c : table->update_columns) {
    auto member = stored.find(c->key);
    bool sent = member != stored.end();
    if (!sent) {
      changes.emplace_back();
      continue;
    }
    ASSIGN_OR_RETURN(auto converted, checked(c->key, *member, c->kind));
    changes.emplace_back(std::move(converted));
  }

  auto written = write_record(
      conn, trust_id, [&] { return now; },
      [&] { return store::require_entity_row(conn, *table, id, trust_id); },
      // The grantor's state before this change becomes its next version, with the change.
      [&] { return version_in(conn, *table, id, trust_id); },
      [&] { return store::update_entity_row(conn, *table, id, trust_id, changes, now); },
      [&] {
        return audit_in(conn, trust_id, "update", entity_type, id,
                        fmt::format("Updated {}: {}", entity_type, id));
      });
  RETURN_IF_ERROR(written);
  return id;
}

Status RecordService::remove(sqlite::Connection &conn, const std::string &entity_type,
                             const std::string &id, const std::string &trust_id) {
  const EntityTable *table = store::entity_table(entity_type);
  if (table == nullptr)
    return fail(unknown_type(entity_type));

  return write_record(
      conn, trust_id, [] { return timeutil::now_rfc3339(); },
      [&] { return store::require_entity_row(conn, *table, id, trust_id); },
      [&] { return store::delete_entity_row(conn, *table, id); },
      [&] {
        return audit_in(conn, trust_id, "delete", entity_type, id,
                        fmt::format("Deleted {}: {}", entity_type, id));
      });
}

} // namespace vellacorde::services
