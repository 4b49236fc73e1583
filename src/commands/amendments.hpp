/*
 * Declares the operations on amendments, their clauses and their signatures. A trust id selects
 * the amendments to list, count or create and the clauses for terms; an amendment id addresses one
 * amendment and whatever is added to it; a clause id addresses a single clause. Failures travel
 * back in the returned Result or Status.
 */
#pragma once
// Amendment commands: each takes the connection lock for its whole run and calls one
// AmendmentService operation. The list and detail replies are JSON text inside a string.
#include <cstdint>
#include <optional>
#include <string>

#include "db/database.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

// The string is passed on by the handler through reply_text, whereas functions returning Json go
// through reply_json, so changing the return type means changing the handler too.
Result<std::string> get_amendments(sqlite::Connection &conn, const std::string &trust_id);
Result<std::int32_t> get_amendment_count(sqlite::Connection &conn, const std::string &trust_id);
// An empty optional for the description or date is distinct from an empty string.
Result<Json> create_amendment(sqlite::Connection &conn, const std::string &trust_id,
                              const std::string &name,
                              const std::optional<std::string> &description,
                              const std::optional<std::string> &effective_date);
Result<std::string> get_amendment_detail(sqlite::Connection &conn, const std::string &amendment_id);
Status update_amendment_status(sqlite::Connection &conn, const std::string &amendment_id,
                               const std::string &status);
Status delete_amendment(sqlite::Connection &conn, const std::string &amendment_id);
// An absent inclusion flag means not included.
Result<Json> add_amendment_clause(sqlite::Connection &conn, const std::string &amendment_id,
                                  const std::optional<std::string> &clause_id,
                                  const std::string &action,
                                  const std::optional<std::string> &original_text,
                                  const std::string &new_text,
                                  std::optional<bool> is_included_in_terms);
Result<Json> add_amendment_signature(sqlite::Connection &conn, const std::string &amendment_id,
                                     const std::string &signer_name, const std::string &signer_type,
                                     const std::string &signed_date,
                                     const std::optional<std::string> &notes);

Result<std::string> get_amendment_clauses_for_terms(sqlite::Connection &conn,
                                                    const std::string &trust_id);
// The caller passes the wanted state itself, and unlike in add_amendment_clause it cannot be left
// out.
Status toggle_amendment_clause_in_terms(sqlite::Connection &conn, const std::string &clause_id,
                                        bool is_included);
Status promote_amendment_clause_to_global(sqlite::Connection &conn, const std::string &clause_id);

} // namespace vellacorde::commands
