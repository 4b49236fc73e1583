#pragma once
// The kinds of record the core stores, one plain struct each with its fields in the order of
// its column table, and the lists of a trust's records.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vellacorde::store {

using OptText = std::optional<std::string>;

struct Trust {
  std::string id;
  std::string name;
  std::string type;
  OptText state;
  std::string created_at;
  std::string updated_at;
  OptText established_date;
  OptText effective_date;
  OptText terms;
  bool is_draft = false;
  bool is_encrypted = false;
  OptText trust_settings;
  std::optional<bool> terms_notarized;
};

struct Grantor {
  std::string id;
  std::string trust_id;
  std::string name;
  OptText address;
  OptText city;
  OptText state;
  OptText zip;
  OptText email;
  OptText phone;
  OptText conditions;
  OptText created_at;
  OptText updated_at;
};

struct Trustee {
  std::string id;
  std::string trust_id;
  std::string name;
  OptText role;
  OptText date_of_birth;
  OptText address;
  OptText city;
  OptText state;
  OptText zip;
  OptText email;
  OptText phone;
  OptText powers;
  OptText compensation;
  OptText successor_for;
  OptText created_at;
  OptText updated_at;
};

struct Beneficiary {
  std::string id;
  std::string trust_id;
  std::string name;
  OptText relationship;
  OptText date_of_birth;
  OptText address;
  OptText city;
  OptText state;
  OptText zip;
  OptText email;
  OptText phone;
  std::optional<double> percentage;
  std::optional<bool> is_primary;
  OptText conditions;
  OptText created_at;
  OptText updated_at;
};

struct Representative {
  std::string id;
  std::string trust_id;
  std::string name;
  OptText role;
  OptText phone;
  OptText email;
  OptText address;
  OptText city;
  OptText state;
  OptText zip;
  OptText authority;
  OptText created_at;
  OptText updated_at;
};

struct TrustProtector {
  std::string id;
  std::string trust_id;
  OptText name;
  OptText role;
  OptText phone;
  OptText email;
  OptText address;
  OptText city;
  OptText state;
  OptText zip;
  OptText contact;
  OptText powers;
  OptText conditions;
  OptText created_at;
  OptText updated_at;
};

struct Asset {
  std::string id;
  std::string trust_id;
  std::string name;
  OptText asset_type; // column `type`
  OptText description;
  std::optional<double> value; // whole cents
  OptText account_number;
  OptText institution;
  OptText location;
  OptText allocated_to;
  OptText notes;
  OptText address;
  OptText city;
  OptText state;
  OptText zip;
  OptText created_at;
  OptText updated_at;
};

struct Document {
  std::string id;
  std::string trust_id;
  std::string name;
  OptText doc_type; // column `type`
  OptText file_path;
  OptText file_hash;
  std::optional<bool> is_notarized;
  OptText notarization_date;
  OptText notarization_doc;
  OptText created_at;
  OptText updated_at;
};

struct MeetingMinute {
  std::string id;
  std::string trust_id;
  OptText name;
  std::string meeting_date;
  OptText meeting_time;
  OptText meeting_type;
  OptText location;
  OptText attendees;
  OptText agenda;
  OptText discussion;
  OptText decisions;
  std::optional<std::int32_t> votes_for;
  std::optional<std::int32_t> votes_against;
  std::optional<std::int32_t> votes_abstain;
  OptText action_items;
  OptText next_meeting_date;
  OptText conducted_by;
  OptText notes;
  OptText created_at;
  OptText updated_at;
};

struct GrantorVersion {
  std::string id;
  std::string grantor_id;
  std::int32_t version = 0;
  OptText name;
  OptText address;
  OptText city;
  OptText state;
  OptText zip;
  OptText email;
  OptText phone;
  OptText conditions;
  std::string created_at;
};

struct AuditLogEntry {
  std::string id;
  std::string trust_id;
  std::string action;
  std::string entity_type;
  std::string entity_id;
  std::string details;
  std::string timestamp;
};

// An amendment of a trust, with its clauses and signatures below.
struct Amendment {
  std::string id;
  std::string trust_id;
  std::string name;
  OptText description;
  OptText effective_date;
  std::string status;
  std::string created_at;
  OptText updated_at; // set by the first status change
};

struct AmendmentClause {
  std::string id;
  std::string amendment_id;
  OptText clause_id;
  std::string action;
  OptText original_text;
  std::string new_text;
  bool is_included_in_terms = false;
  std::string created_at;
};

struct AmendmentSignature {
  std::string id;
  std::string amendment_id;
  std::string signer_name;
  std::string signer_type;
  std::string signed_date;
  OptText notes;
  std::string created_at;
};

// A stored, numbered copy of a trust's terms text.
struct TermsVersion {
  std::string id;
  std::string trust_id;
  std::int32_t version_number = 0;
  std::string terms_text;
  OptText generated_from_amendment_id;
  std::string created_at;
};

// One clause of the template library as the clause editor lists it.
struct ClauseTemplate {
  std::string id;
  std::string name;
  std::string description;
  std::string type;
  std::string default_terms;
  std::string required_fields;
  OptText category;
};

// An application-level security event (an unlock, a failed unlock, a passphrase change): the
// fields of an audit record. It concerns no trust, so its trust id is not stored; the reader
// gives it the system's.
struct SecurityEvent {
  std::string id;
  std::string trust_id;
  std::string action;
  std::string entity_type;
  std::string entity_id;
  std::string details;
  std::string timestamp;
};

// One asset's share for one beneficiary of the same trust.
struct AssetLink {
  std::string asset_id;
  std::string beneficiary_id;
  std::string trust_id;
};

// A trust's clause configuration: one JSON array text per trust.
struct ClauseConfiguration {
  std::string trust_id;
  std::string clauses;
};

// Every record kind with a column table, in the order of its table's walks (the record
// tables, the backup's members, protected values). `ENTITY(Kind, list)` is a kind the record
// commands write, attached to a trust: `list` is its member of EntityResponse and its key in
// the reply, which is also its table's name. `OTHER(Kind)` is any other kind. A new kind of
// record is its struct, its column table, its schema and one line here.
#define VELLACORDE_RECORD_KINDS(ENTITY, OTHER)                                                     \
  OTHER(Trust)                                                                                     \
  ENTITY(Beneficiary, beneficiaries)                                                               \
  ENTITY(Trustee, trustees)                                                                        \
  ENTITY(Grantor, grantors)                                                                        \
  OTHER(GrantorVersion)                                                                            \
  ENTITY(Representative, representatives)                                                          \
  ENTITY(TrustProtector, trust_protectors)                                                         \
  ENTITY(Asset, assets)                                                                            \
  ENTITY(Document, documents)                                                                      \
  ENTITY(MeetingMinute, meeting_minutes)                                                           \
  OTHER(AuditLogEntry)                                                                             \
  OTHER(SecurityEvent)                                                                             \
  OTHER(AssetLink)                                                                                 \
  OTHER(Amendment)                                                                                 \
  OTHER(AmendmentClause)                                                                           \
  OTHER(AmendmentSignature)                                                                        \
  OTHER(TermsVersion)                                                                              \
  OTHER(ClauseTemplate)                                                                            \
  OTHER(ClauseConfiguration)

// Expands to nothing: for walks over one half of the list.
#define VELLACORDE_NO_KIND(...)

// The record kinds attached to a trust, in reply order.
#define VELLACORDE_ENTITY_KINDS(ENTITY) VELLACORDE_RECORD_KINDS(ENTITY, VELLACORDE_NO_KIND)

// A trust and all its records, one list per entity kind.
struct EntityResponse {
  Trust trust;
#define VELLACORDE_LIST_MEMBER(Kind, list) std::vector<Kind> list;
  VELLACORDE_ENTITY_KINDS(VELLACORDE_LIST_MEMBER)
#undef VELLACORDE_LIST_MEMBER
};

// One list of a trust's records: its key in the reply and its member of EntityResponse.
template <class R> struct RecordList {
  using Record = R;
  std::string_view key;
  std::vector<R> EntityResponse::*member;
};

// The lists in the order they are read and written in the reply.
inline constexpr auto kRecordLists = std::tuple_cat(
#define VELLACORDE_RECORD_LIST(Kind, list)                                                         \
  std::make_tuple(RecordList<Kind>{#list, &EntityResponse::list}),
    VELLACORDE_ENTITY_KINDS(VELLACORDE_RECORD_LIST)
#undef VELLACORDE_RECORD_LIST
        std::tuple<>());

// Calls `visit` with each RecordList in order.
template <class F> constexpr void for_each_record_list(F &&visit) {
  std::apply([&](const auto &...list) { (visit(list), ...); }, kRecordLists);
}

} // namespace vellacorde::store
