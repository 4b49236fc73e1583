#pragma once
// The rows of amendments, amendment_clauses and amendment_signatures: a trust's amendments, one
// amendment with its clauses and signatures, status and inclusion changes, the clauses the terms
// take in, and removing an amendment with its rows. All of them run on a connection whose lock
// the caller holds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The trust's amendments, newest first; equal times keep the later-inserted one first.
Result<std::vector<Amendment>> read_amendments(sqlite::Connection &conn,
                                               const std::string &trust_id);

Result<std::int32_t> count_amendments(sqlite::Connection &conn, const std::string &trust_id);

// One amendment; an unknown id gives "Query returned no rows".
Result<Amendment> read_amendment(sqlite::Connection &conn, const std::string &amendment_id);

// An amendment's clauses and signatures in the order they were added.
struct AmendmentParts {
  std::vector<AmendmentClause> clauses;
  std::vector<AmendmentSignature> signatures;
};

// Both lists are prepared before either is read, so a refused statement fails the whole read.
// Each list then leaves unreadable rows out and ends quietly where stepping fails.
Result<AmendmentParts> read_amendment_parts(sqlite::Connection &conn,
                                            const std::string &amendment_id);

// Sets the amendment's status and its `updated_at` to `time`.
Status update_amendment_status(sqlite::Connection &conn, const std::string &amendment_id,
                               const std::string &status, const std::string &time);

// Deletes the amendment's clauses, its signatures and then the amendment; the first failure
// stops there. The caller holds the transaction.
Status delete_amendment_rows(sqlite::Connection &conn, const std::string &amendment_id);

// Every clause of the trust's amendments with its amendment's name: amendments newest first,
// clauses oldest first within one amendment, equal times in insertion order. The first row
// that cannot be read fails the list.
Result<std::vector<std::pair<AmendmentClause, std::string>>>
read_trust_amendment_clauses(sqlite::Connection &conn, const std::string &trust_id);

Status update_clause_inclusion(sqlite::Connection &conn, const std::string &clause_id,
                               bool included);

// A clause's new text and its amendment's name ("Amendment Clause" when the name is NULL); an
// unknown clause gives "Query returned no rows".
struct ClauseSource {
  std::string wording;
  std::string amendment_name;
};
Result<ClauseSource> read_clause_source(sqlite::Connection &conn, const std::string &clause_id);

// (amendment name, new text) of every included clause of the trust, in the order of
// read_trust_amendment_clauses. A row that cannot be read as two texts (no new text) drops only
// itself; a failing step fails the list.
Result<std::vector<std::pair<std::string, std::string>>>
read_included_amendment_clauses(sqlite::Connection &conn, const std::string &trust_id);

} // namespace vellacorde::store
