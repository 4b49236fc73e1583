#pragma once
// The rows the terms' placeholder values are read from: the clause configuration, the trust's
// own fields, the grantors, the primary trustee and the beneficiaries (whole records, read
// through their column tables, so their protected columns are known), the names of other
// trustees, the trust protector, the assets and the beneficiaries linked to each. Partial texts
// read NULL as the empty text. All of them run on a connection whose lock the caller holds;
// values are as stored (protected ones encrypted).
#include <optional>
#include <string>
#include <vector>

#include "store/record_types.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The trust's clause configuration text, or nothing when there is none or it cannot be read.
std::optional<std::string> find_clause_config(sqlite::Connection &conn,
                                              const std::string &trust_id);

// The trust fields the placeholders show.
struct TrustTermsFields {
  std::string name, type, state, effective_date, established_date;
};

// Nothing when the trust is unknown or its row cannot be read.
std::optional<TrustTermsFields> find_trust_terms_fields(sqlite::Connection &conn,
                                                        const std::string &trust_id);

// The trust's grantors in insertion order; any failure fails the list.
Result<std::vector<Grantor>> read_grantors(sqlite::Connection &conn, const std::string &trust_id);

// The distinct names of the versions of the given grantors (at least one), in the order each was
// first written; a NULL name fails the list.
Result<std::vector<std::string>>
read_grantor_version_names(sqlite::Connection &conn, const std::vector<std::string> &grantor_ids);

// The trust's first primary trustee; nothing when there is none or its row cannot be read.
std::optional<Trustee> find_primary_trustee(sqlite::Connection &conn, const std::string &trust_id);

// The name of the trust's first successor trustee; nothing when there is none or on any failure.
std::optional<std::string> find_successor_trustee_name(sqlite::Connection &conn,
                                                       const std::string &trust_id);

// The names of the trust's co-trustees; any failure fails the list.
Result<std::vector<std::string>> read_co_trustee_names(sqlite::Connection &conn,
                                                       const std::string &trust_id);

// A beneficiary as the terms count it: primary only when is_primary holds exactly 1 (the
// record's flag takes any other non-zero number as set too).
struct BeneficiaryShare {
  Beneficiary record;
  bool primary = false;
};

// The trust's beneficiaries in insertion order; any failure (an is_primary beyond the 32-bit
// range included) fails the list.
Result<std::vector<BeneficiaryShare>> read_beneficiary_shares(sqlite::Connection &conn,
                                                              const std::string &trust_id);

// The name of the trust's first protector; nothing when there is none, the name is NULL or on
// any failure.
std::optional<std::string> find_protector_name(sqlite::Connection &conn,
                                               const std::string &trust_id);

// The powers of the trust's first protector that has any; nothing when none has or on any
// failure.
std::optional<std::string> find_protector_powers(sqlite::Connection &conn,
                                                 const std::string &trust_id);

// COALESCE(SUM(value), 0) of the trust's assets, in cents.
Result<double> read_total_asset_value(sqlite::Connection &conn, const std::string &trust_id);

struct AssetName {
  std::string id, name;
};

// The trust's assets in insertion order; any failure fails the list.
Result<std::vector<AssetName>> read_asset_names(sqlite::Connection &conn,
                                                const std::string &trust_id);

// The names of the beneficiaries linked to one asset, through one statement prepared once for
// reading many assets in a row.
class LinkedBeneficiaryQuery {
public:
  static Result<LinkedBeneficiaryQuery> prepare(sqlite::Connection &conn);

  // Any failure fails the list.
  Result<std::vector<std::string>> names(const std::string &asset_id);

private:
  explicit LinkedBeneficiaryQuery(sqlite::Statement statement) : statement_(std::move(statement)) {}
  sqlite::Statement statement_;
};

} // namespace vellacorde::store
