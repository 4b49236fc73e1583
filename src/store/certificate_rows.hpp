#pragma once
// The trustee and grantor records a certificate of trust prints, read through their column
// tables as stored (protected columns possibly encrypted): the full lists the text certificate
// reads and the first records the PDF reads. All of them run on a connection whose lock the
// caller holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/record_types.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The trust's trustees and grantors in insertion order; a row that cannot be read (a NULL
// name, a column of the wrong kind) is left out.
Result<std::vector<Trustee>> read_certificate_trustees(sqlite::Connection &conn,
                                                       const std::string &trust_id);
Result<std::vector<Grantor>> read_certificate_grantors(sqlite::Connection &conn,
                                                       const std::string &trust_id);

// The first record the PDF prints of each kind; nothing when the query fails, finds no row or
// cannot read it.
std::optional<Trustee> first_acting_trustee(sqlite::Connection &conn,
                                            const std::string &trust_id); // primary or co-trustee
std::optional<Trustee> first_successor_trustee(sqlite::Connection &conn,
                                               const std::string &trust_id);
std::optional<Grantor> first_grantor(sqlite::Connection &conn, const std::string &trust_id);

// How many co-trustees the trust has.
Result<std::int64_t> co_trustee_count(sqlite::Connection &conn, const std::string &trust_id);

} // namespace vellacorde::store
