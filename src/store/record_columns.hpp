#pragma once
// One column table per record kind: for each stored column its name, the JSON key of the
// record's forms, the struct member and whether it holds a protected (encrypted) value. The
// value kind follows from the member's type. The record's JSON forms, its row reader, its
// SELECT list and both protected-field views (by entity type and by table) are derived from
// these tables, so a column is added or protected in one place.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "store/hidden_as.hpp"
#include "store/record_types.hpp"

namespace vellacorde::store {

// How a column's value is held: text, a float, a 32-bit integer or a flag.
enum class ValueKind { text, number, integer, flag };

template <class T> struct KindOf;
template <> struct KindOf<std::string> : std::integral_constant<ValueKind, ValueKind::text> {};
template <> struct KindOf<OptText> : std::integral_constant<ValueKind, ValueKind::text> {};
template <>
struct KindOf<std::optional<double>> : std::integral_constant<ValueKind, ValueKind::number> {};
template <> struct KindOf<std::int32_t> : std::integral_constant<ValueKind, ValueKind::integer> {};
template <>
struct KindOf<std::optional<std::int32_t>> : std::integral_constant<ValueKind, ValueKind::integer> {
};
template <> struct KindOf<bool> : std::integral_constant<ValueKind, ValueKind::flag> {};
template <>
struct KindOf<std::optional<bool>> : std::integral_constant<ValueKind, ValueKind::flag> {};

template <class T> inline constexpr bool kIsOptional = false;
template <class T> inline constexpr bool kIsOptional<std::optional<T>> = true;

// One column of a record kind, typed by its member.
template <class R, class T> struct Column {
  std::string_view column; // in the table
  std::string_view key;    // in the JSON forms
  T R::*member;
  bool is_protected;
  std::string_view read = {};          // what a SELECT reads when not the bare column
  bool written = true;                 // false: the record commands never write it
  bool not_null = false;               // every row holds a value, though the member may be empty
  HiddenAs hidden = HiddenAs::nothing; // what a document prints of it while hidden
  bool file_path = false;              // names a file on this machine, which the full backup copies
  // What a restore stores when the backup's member is no text (the column is NOT NULL).
  std::string_view restore_default = {};

  // A column that holds a value in every row (NOT NULL, or read through a default) whose
  // member is optional all the same, because the record commands accept it absent.
  constexpr Column always_set() const {
    Column c = *this;
    c.not_null = true;
    return c;
  }
  constexpr Column restores_as(std::string_view value) const {
    Column c = *this;
    c.restore_default = value;
    return c;
  }
};

// Traits of a record kind's table beyond its columns, each declared only where it applies:
//  - `deleted_with`: the rows of other tables that refer to a record by its id, deleted before
//    it (`column` of `table` holds the id); a trust's delete removes them first as well;
//  - `references`: its columns that name other records of the same trust by id (a
//    comma-separated list), and the table of the records they name; a restore translates them
//    to the records' new ids;
//  - `referable`: other records may name its records by id, so a restore keeps the new id of
//    each of them for the references of its trust entry;
//  - `versioned`: a change keeps the record's earlier state as a version.
struct Dependent {
  std::string_view table;
  std::string_view column;
};
struct Reference {
  std::string_view column;
  std::string_view target;
};

template <class R, class T> constexpr Column<R, T> col(std::string_view name, T R::*member) {
  return {name, name, member, false};
}
// A column holding personal data, stored encrypted while a passphrase is set.
template <class R, class T> constexpr Column<R, T> pii(std::string_view name, T R::*member) {
  return {name, name, member, true};
}
// A protected number that a hidden document still shows by its last four digits.
template <class R, class T> constexpr Column<R, T> pii_tail(std::string_view name, T R::*member) {
  Column<R, T> c{name, name, member, true};
  c.hidden = HiddenAs::last_four_digits;
  return c;
}
// A column read through an expression.
template <class R, class T>
constexpr Column<R, T> read_as(std::string_view name, std::string_view read, T R::*member) {
  return {name, name, member, false, read};
}
// A column the record commands leave alone (only a restore brings a value back).
template <class R, class T> constexpr Column<R, T> kept(std::string_view name, T R::*member) {
  return {name, name, member, false, {}, false};
}
// A column naming a file on this machine.
template <class R, class T> constexpr Column<R, T> file(std::string_view name, T R::*member) {
  Column<R, T> c{name, name, member, false};
  c.file_path = true;
  return c;
}
// A column whose JSON key is not its name.
template <class R, class T>
constexpr Column<R, T> renamed(std::string_view column, std::string_view key, T R::*member) {
  return {column, key, member, false};
}

// The table of record kind R: `name` (the SQL table), `entity_type` (the key the record
// commands use, empty for kinds they do not write) and `columns` in declared order.
template <class R> struct Table;

template <> struct Table<Trust> {
  static constexpr std::string_view name = "trusts";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &Trust::id), col("name", &Trust::name).restores_as("Imported Trust"),
      col("type", &Trust::type).restores_as("living"), col("state", &Trust::state),
      col("created_at", &Trust::created_at), col("updated_at", &Trust::updated_at),
      col("established_date", &Trust::established_date),
      col("effective_date", &Trust::effective_date), col("terms", &Trust::terms),
      col("is_draft", &Trust::is_draft), col("is_encrypted", &Trust::is_encrypted),
      col("trust_settings", &Trust::trust_settings),
      // Older files may hold no flag at all; it reads as not notarized.
      read_as("terms_notarized", "COALESCE(terms_notarized, 0)", &Trust::terms_notarized)
          .always_set());
};

template <> struct Table<Beneficiary> {
  static constexpr std::string_view name = "beneficiaries";
  static constexpr std::string_view entity_type = "beneficiary";
  static constexpr bool referable = true;
  static constexpr std::array deleted_with = {Dependent{"asset_beneficiaries", "beneficiary_id"}};
  static constexpr auto columns = std::make_tuple(
      col("id", &Beneficiary::id), col("trust_id", &Beneficiary::trust_id),
      col("name", &Beneficiary::name), col("relationship", &Beneficiary::relationship),
      pii("date_of_birth", &Beneficiary::date_of_birth), pii("address", &Beneficiary::address),
      pii("city", &Beneficiary::city), pii("state", &Beneficiary::state),
      pii("zip", &Beneficiary::zip), pii("email", &Beneficiary::email),
      pii_tail("phone", &Beneficiary::phone), col("percentage", &Beneficiary::percentage),
      col("is_primary", &Beneficiary::is_primary), col("conditions", &Beneficiary::conditions),
      col("created_at", &Beneficiary::created_at), col("updated_at", &Beneficiary::updated_at));
};

template <> struct Table<Trustee> {
  static constexpr std::string_view name = "trustees";
  static constexpr std::string_view entity_type = "trustee";
  static constexpr bool referable = true;
  static constexpr std::array references = {Reference{"successor_for", "trustees"}};
  static constexpr auto columns = std::make_tuple(
      col("id", &Trustee::id), col("trust_id", &Trustee::trust_id), col("name", &Trustee::name),
      col("role", &Trustee::role), pii("date_of_birth", &Trustee::date_of_birth),
      pii("address", &Trustee::address), pii("city", &Trustee::city), pii("state", &Trustee::state),
      pii("zip", &Trustee::zip), pii("email", &Trustee::email), pii_tail("phone", &Trustee::phone),
      col("powers", &Trustee::powers), pii("compensation", &Trustee::compensation),
      col("successor_for", &Trustee::successor_for), col("created_at", &Trustee::created_at),
      col("updated_at", &Trustee::updated_at));
};

template <> struct Table<Grantor> {
  static constexpr std::string_view name = "grantors";
  static constexpr std::string_view entity_type = "grantor";
  static constexpr bool referable = true;
  static constexpr bool versioned = true;
  static constexpr std::array deleted_with = {Dependent{"grantor_versions", "grantor_id"}};
  static constexpr auto columns = std::make_tuple(
      col("id", &Grantor::id), col("trust_id", &Grantor::trust_id), col("name", &Grantor::name),
      pii("address", &Grantor::address), pii("city", &Grantor::city), pii("state", &Grantor::state),
      pii("zip", &Grantor::zip), pii("email", &Grantor::email), pii_tail("phone", &Grantor::phone),
      col("conditions", &Grantor::conditions), col("created_at", &Grantor::created_at),
      col("updated_at", &Grantor::updated_at));
};

// A grantor's earlier states; its protected columns are the grantor's.
template <> struct Table<GrantorVersion> {
  static constexpr std::string_view name = "grantor_versions";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &GrantorVersion::id), col("grantor_id", &GrantorVersion::grantor_id),
      col("version", &GrantorVersion::version), col("name", &GrantorVersion::name),
      pii("address", &GrantorVersion::address), pii("city", &GrantorVersion::city),
      pii("state", &GrantorVersion::state), pii("zip", &GrantorVersion::zip),
      pii("email", &GrantorVersion::email), pii_tail("phone", &GrantorVersion::phone),
      col("conditions", &GrantorVersion::conditions),
      col("created_at", &GrantorVersion::created_at));
};

template <> struct Table<Representative> {
  static constexpr std::string_view name = "representatives";
  static constexpr std::string_view entity_type = "representative";
  static constexpr bool referable = true;
  static constexpr auto columns = std::make_tuple(
      col("id", &Representative::id), col("trust_id", &Representative::trust_id),
      col("name", &Representative::name), col("role", &Representative::role),
      pii_tail("phone", &Representative::phone), pii("email", &Representative::email),
      pii("address", &Representative::address), pii("city", &Representative::city),
      pii("state", &Representative::state), pii("zip", &Representative::zip),
      pii("authority", &Representative::authority), col("created_at", &Representative::created_at),
      col("updated_at", &Representative::updated_at));
};

template <> struct Table<TrustProtector> {
  static constexpr std::string_view name = "trust_protectors";
  static constexpr std::string_view entity_type = "trust_protector";
  static constexpr bool referable = true;
  static constexpr auto columns = std::make_tuple(
      col("id", &TrustProtector::id), col("trust_id", &TrustProtector::trust_id),
      col("name", &TrustProtector::name), col("role", &TrustProtector::role),
      pii_tail("phone", &TrustProtector::phone), pii("email", &TrustProtector::email),
      pii("address", &TrustProtector::address), pii("city", &TrustProtector::city),
      pii("state", &TrustProtector::state), pii("zip", &TrustProtector::zip),
      col("contact", &TrustProtector::contact), col("powers", &TrustProtector::powers),
      col("conditions", &TrustProtector::conditions),
      col("created_at", &TrustProtector::created_at),
      col("updated_at", &TrustProtector::updated_at));
};

template <> struct Table<Asset> {
  static constexpr std::string_view name = "assets";
  static constexpr std::string_view entity_type = "asset";
  static constexpr bool referable = true;
  static constexpr std::array deleted_with = {Dependent{"asset_beneficiaries", "asset_id"}};
  static constexpr std::array references = {Reference{"allocated_to", "beneficiaries"}};
  static constexpr auto columns = std::make_tuple(
      col("id", &Asset::id), col("trust_id", &Asset::trust_id), col("name", &Asset::name),
      renamed("type", "asset_type", &Asset::asset_type).always_set().restores_as("other"),
      col("description", &Asset::description), col("value", &Asset::value),
      pii_tail("account_number", &Asset::account_number), col("institution", &Asset::institution),
      col("location", &Asset::location), col("allocated_to", &Asset::allocated_to),
      col("notes", &Asset::notes), pii("address", &Asset::address), pii("city", &Asset::city),
      pii("state", &Asset::state), pii("zip", &Asset::zip), col("created_at", &Asset::created_at),
      col("updated_at", &Asset::updated_at));
};

template <> struct Table<Document> {
  static constexpr std::string_view name = "documents";
  static constexpr std::string_view entity_type = "document";
  static constexpr auto columns = std::make_tuple(
      col("id", &Document::id), col("trust_id", &Document::trust_id),
      col("name", &Document::name).restores_as("document"),
      renamed("type", "doc_type", &Document::doc_type).always_set().restores_as("uploaded"),
      file("file_path", &Document::file_path), kept("file_hash", &Document::file_hash),
      col("is_notarized", &Document::is_notarized),
      kept("notarization_date", &Document::notarization_date),
      kept("notarization_doc", &Document::notarization_doc),
      col("created_at", &Document::created_at), col("updated_at", &Document::updated_at));
};

template <> struct Table<MeetingMinute> {
  static constexpr std::string_view name = "meeting_minutes";
  static constexpr std::string_view entity_type = "meeting_minute";
  static constexpr auto columns = std::make_tuple(
      col("id", &MeetingMinute::id), col("trust_id", &MeetingMinute::trust_id),
      col("name", &MeetingMinute::name), col("meeting_date", &MeetingMinute::meeting_date),
      col("meeting_time", &MeetingMinute::meeting_time),
      col("meeting_type", &MeetingMinute::meeting_type), col("location", &MeetingMinute::location),
      col("attendees", &MeetingMinute::attendees), col("agenda", &MeetingMinute::agenda),
      col("discussion", &MeetingMinute::discussion), col("decisions", &MeetingMinute::decisions),
      col("votes_for", &MeetingMinute::votes_for),
      col("votes_against", &MeetingMinute::votes_against),
      col("votes_abstain", &MeetingMinute::votes_abstain),
      col("action_items", &MeetingMinute::action_items),
      col("next_meeting_date", &MeetingMinute::next_meeting_date),
      col("conducted_by", &MeetingMinute::conducted_by), col("notes", &MeetingMinute::notes),
      col("created_at", &MeetingMinute::created_at), col("updated_at", &MeetingMinute::updated_at));
};

template <> struct Table<AuditLogEntry> {
  static constexpr std::string_view name = "audit_logs";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &AuditLogEntry::id), col("trust_id", &AuditLogEntry::trust_id),
      col("action", &AuditLogEntry::action), col("entity_type", &AuditLogEntry::entity_type),
      col("entity_id", &AuditLogEntry::entity_id), col("details", &AuditLogEntry::details),
      col("timestamp", &AuditLogEntry::timestamp));
};

// Kept in its own table, created on first use; `trust_id` is not a column.
template <> struct Table<SecurityEvent> {
  static constexpr std::string_view name = "security_events";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &SecurityEvent::id), col("action", &SecurityEvent::action),
      col("entity_type", &SecurityEvent::entity_type), col("entity_id", &SecurityEvent::entity_id),
      col("details", &SecurityEvent::details), col("timestamp", &SecurityEvent::timestamp));
};

template <> struct Table<AssetLink> {
  static constexpr std::string_view name = "asset_beneficiaries";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(col("asset_id", &AssetLink::asset_id),
                                                  col("beneficiary_id", &AssetLink::beneficiary_id),
                                                  col("trust_id", &AssetLink::trust_id));
};

// The kinds below belong to the terms and the amendments: no entity type, nothing protected.
template <> struct Table<Amendment> {
  static constexpr std::string_view name = "amendments";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &Amendment::id), col("trust_id", &Amendment::trust_id),
      col("name", &Amendment::name), col("description", &Amendment::description),
      col("effective_date", &Amendment::effective_date), col("status", &Amendment::status),
      col("created_at", &Amendment::created_at), col("updated_at", &Amendment::updated_at));
};

template <> struct Table<AmendmentClause> {
  static constexpr std::string_view name = "amendment_clauses";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &AmendmentClause::id), col("amendment_id", &AmendmentClause::amendment_id),
      // The service stores an absent clause id as the empty text.
      col("clause_id", &AmendmentClause::clause_id).always_set(),
      col("action", &AmendmentClause::action),
      col("original_text", &AmendmentClause::original_text),
      col("new_text", &AmendmentClause::new_text),
      col("is_included_in_terms", &AmendmentClause::is_included_in_terms),
      col("created_at", &AmendmentClause::created_at));
};

template <> struct Table<AmendmentSignature> {
  static constexpr std::string_view name = "amendment_signatures";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &AmendmentSignature::id), col("amendment_id", &AmendmentSignature::amendment_id),
      col("signer_name", &AmendmentSignature::signer_name),
      col("signer_type", &AmendmentSignature::signer_type),
      col("signed_date", &AmendmentSignature::signed_date),
      col("notes", &AmendmentSignature::notes), col("created_at", &AmendmentSignature::created_at));
};

template <> struct Table<TermsVersion> {
  static constexpr std::string_view name = "terms_versions";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &TermsVersion::id), col("trust_id", &TermsVersion::trust_id),
      col("version_number", &TermsVersion::version_number),
      col("terms_text", &TermsVersion::terms_text),
      col("generated_from_amendment_id", &TermsVersion::generated_from_amendment_id),
      col("created_at", &TermsVersion::created_at));
};

// The listed columns of a template. The others are no part of its record: the terms service and
// the default configuration read `state_variations` and `trust_type` themselves, `clauses` is
// kept as stored. An insert that keeps or updates a stored row leaves all three as they are
// (a replacing one would empty them).
template <> struct Table<ClauseTemplate> {
  static constexpr std::string_view name = "templates";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(
      col("id", &ClauseTemplate::id), col("name", &ClauseTemplate::name),
      col("description", &ClauseTemplate::description), col("type", &ClauseTemplate::type),
      col("default_terms", &ClauseTemplate::default_terms),
      col("required_fields", &ClauseTemplate::required_fields),
      col("category", &ClauseTemplate::category));
};

template <> struct Table<ClauseConfiguration> {
  static constexpr std::string_view name = "trust_clause_configs";
  static constexpr std::string_view entity_type = "";
  static constexpr auto columns = std::make_tuple(col("trust_id", &ClauseConfiguration::trust_id),
                                                  col("clauses", &ClauseConfiguration::clauses));
};

// Calls `visit` with each typed column of R in declared order.
template <class R, class F> constexpr void for_each_column(F &&visit) {
  std::apply([&](const auto &...c) { (visit(c), ...); }, Table<R>::columns);
}

// Test-only: one more column that the documents hide as protected, as if its table marked it
// so (the application never sets it). A test marks one and shows that its documents still
// decide as before, and only hide what they print of it. An empty table name clears it.
void protect_column_for_tests(std::string_view table, std::string_view column);
bool protected_for_tests(std::string_view table, std::string_view column);

// Whether a column holds a protected value: as its table says, or as a test marked it.
template <class R, class T> bool holds_protected(const Column<R, T> &column) {
  return column.is_protected || protected_for_tests(Table<R>::name, column.column);
}

// How many columns a row of kind R has; a statement may select more after them.
template <class R> constexpr int column_count() {
  return static_cast<int>(std::tuple_size_v<std::remove_cv_t<decltype(Table<R>::columns)>>);
}

// ---- the untyped view ------------------------------------------------------------------------

struct ColumnInfo {
  std::string_view column;
  std::string_view key;
  ValueKind kind;
  bool is_protected;
  std::string_view read; // empty: the bare column
  bool written;
  bool required; // every row holds a value: a NULL read is a fault of the row
  bool nullable; // the member is optional: the JSON forms write null where it is empty
  HiddenAs hidden;
  bool file_path;
  std::string_view restore_default; // empty: none
};

template <class R, class T> constexpr ColumnInfo info_of(const Column<R, T> &c) {
  return {c.column,
          c.key,
          KindOf<T>::value,
          c.is_protected,
          c.read,
          c.written,
          c.not_null || !kIsOptional<T>,
          kIsOptional<T>,
          c.hidden,
          c.file_path,
          c.restore_default};
}

template <class R> constexpr auto column_infos() {
  return std::apply(
      [](const auto &...c) { return std::array<ColumnInfo, sizeof...(c)>{info_of(c)...}; },
      Table<R>::columns);
}

struct TableInfo {
  std::string_view name;
  std::string_view entity_type;
  std::span<const ColumnInfo> columns;
  std::span<const Dependent> deleted_with;
  std::span<const Reference> references;
  bool referable;
  bool versioned;
};

// The traits a table declares, and the empty answer where it declares none.
template <class R> constexpr std::span<const Dependent> deleted_with() {
  if constexpr (requires { Table<R>::deleted_with; })
    return Table<R>::deleted_with;
  else
    return {};
}
template <class R> constexpr std::span<const Reference> references() {
  if constexpr (requires { Table<R>::references; })
    return Table<R>::references;
  else
    return {};
}
template <class R> constexpr bool is_referable() {
  if constexpr (requires { Table<R>::referable; })
    return Table<R>::referable;
  else
    return false;
}
template <class R> constexpr bool is_versioned() {
  if constexpr (requires { Table<R>::versioned; })
    return Table<R>::versioned;
  else
    return false;
}

// Every record kind's table, in the order of VELLACORDE_RECORD_KINDS: trusts first, then
// beneficiaries, trustees, grantors, grantor versions, representatives, trust protectors, assets,
// documents, meeting minutes, the audit log, the security events, the asset links, and the
// terms' kinds (amendments, amendment clauses and signatures, terms versions, clause templates,
// clause configurations). Walks over protected values go in this order.
std::span<const TableInfo> record_tables();

// The table named `name`, or null.
const TableInfo *find_table(std::string_view name);
// The table of the record commands' entity type `type` ("grantor", ...), or null.
const TableInfo *find_entity_table(std::string_view type);

// The table of record kind R.
template <class R> const TableInfo &table_of() { return *find_table(Table<R>::name); }

// Every column in declared order, comma-separated, each bare name after `qualifier` (e.g. "c."
// in a join); a column read through an expression gives the expression as it is.
std::string select_list(const TableInfo &table, std::string_view qualifier = {});
template <class R> std::string select_list(std::string_view qualifier = {}) {
  return select_list(*find_table(Table<R>::name), qualifier);
}

// "SELECT <every column in declared order> FROM <table>" plus `tail` (e.g. a WHERE clause).
std::string select_sql(const TableInfo &table, std::string_view tail = {});
template <class R> std::string select_sql(std::string_view tail = {}) {
  return select_sql(*find_table(Table<R>::name), tail);
}

} // namespace vellacorde::store
