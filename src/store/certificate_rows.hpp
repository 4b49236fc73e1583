#pragma once
// The trustee and grantor columns a certificate of trust prints: the full lists the text
// certificate reads and the single values the PDF reads. All of them run on a connection whose
// lock the caller holds; values are as stored (addresses possibly encrypted).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// One trustee row of the text certificate; NULL columns are empty texts.
struct CertificateTrustee {
  std::string name;
  std::string address;
  std::string city;
  std::string state;
  std::string zip;
  std::string powers;
  std::string role;
};

// One grantor row; NULL columns are empty texts.
struct CertificateGrantor {
  std::string name;
  std::string address;
  std::string city;
  std::string state;
  std::string zip;
};

// The trust's trustees and grantors; a row without a name, or with a column that is not a text
// or NULL, is left out.
Result<std::vector<CertificateTrustee>> read_certificate_trustees(sqlite::Connection &conn,
                                                                  const std::string &trust_id);
Result<std::vector<CertificateGrantor>> read_certificate_grantors(sqlite::Connection &conn,
                                                                  const std::string &trust_id);

// The single values the PDF prints. Each reads the first matching row; a trust without one
// gives "Query returned no rows", a NULL column gives no value.

// A column of the first primary or co-trustee.
enum class ActingTrusteeColumn { name, address, powers };
Result<std::optional<std::string>> acting_trustee_value(sqlite::Connection &conn,
                                                        const std::string &trust_id,
                                                        ActingTrusteeColumn column);
// The name of the first successor trustee.
Result<std::optional<std::string>> successor_trustee_name(sqlite::Connection &conn,
                                                          const std::string &trust_id);
// A column of the first grantor.
enum class FirstGrantorColumn { name, address };
Result<std::optional<std::string>> first_grantor_value(sqlite::Connection &conn,
                                                       const std::string &trust_id,
                                                       FirstGrantorColumn column);
// How many co-trustees the trust has.
Result<std::int64_t> co_trustee_count(sqlite::Connection &conn, const std::string &trust_id);

} // namespace vellacorde::store
