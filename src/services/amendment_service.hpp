#pragma once
// Amendments of a trust with their clauses and signatures, the trust's stored terms
// versions, and the bridge from amendment clauses to the terms and the template library.
// Every operation runs on a connection its caller has locked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/record_types.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::services {

// The records are the store's; their JSON forms (store/records.hpp) come from their column
// tables: lists are written in declared key order (reply_form), records a command assembles as
// free objects with sorted keys (value_form: details and the create/add replies).
using store::Amendment;
using store::AmendmentClause;
using store::AmendmentSignature;
using store::TermsVersion;

// "amendment_global_" + the clause id with every "-" turned into "_".
std::string global_template_id(const std::string &clause_id);

struct AmendmentService {
  static Result<Amendment> create_amendment(sqlite::Connection &conn, const std::string &trust_id,
                                            const std::string &name,
                                            const std::optional<std::string> &description,
                                            const std::optional<std::string> &effective_date);
  // Newest first; equal times keep the later-inserted amendment first.
  static Result<std::vector<Amendment>> get_amendments(sqlite::Connection &conn,
                                                       const std::string &trust_id);
  static Result<std::int32_t> get_amendment_count(sqlite::Connection &conn,
                                                  const std::string &trust_id);
  // {"amendment": {...}, "clauses": [...], "signatures": [...]}; clauses and signatures in
  // the order they were added. Unreadable clause or signature rows are left out.
  static Result<Json> get_amendment_detail(sqlite::Connection &conn,
                                           const std::string &amendment_id);
  static Status update_amendment_status(sqlite::Connection &conn, const std::string &amendment_id,
                                        const std::string &status);
  // Clauses, signatures and the amendment go together or not at all.
  static Status delete_amendment(sqlite::Connection &conn, const std::string &amendment_id);
  // An absent clause id is stored (and returned) as the empty text.
  static Result<AmendmentClause> add_clause(sqlite::Connection &conn,
                                            const std::string &amendment_id,
                                            const std::optional<std::string> &clause_id,
                                            const std::string &action,
                                            const std::optional<std::string> &original_text,
                                            const std::string &new_text, bool is_included_in_terms);
  static Result<AmendmentSignature>
  add_signature(sqlite::Connection &conn, const std::string &amendment_id,
                const std::string &signer_name, const std::string &signer_type,
                const std::string &signed_date, const std::optional<std::string> &notes);

  // Every clause of the trust's amendments with its amendment's name: amendments newest
  // first, clauses oldest first within one amendment.
  static Result<std::vector<Json>> get_amendment_clauses_for_trust(sqlite::Connection &conn,
                                                                   const std::string &trust_id);
  static Status toggle_amendment_clause_inclusion(sqlite::Connection &conn,
                                                  const std::string &clause_id, bool included);
  // Copies the clause's wording into the template library once; later calls change nothing.
  static Status promote_to_global(sqlite::Connection &conn, const std::string &clause_id);

  // Highest version number first.
  static Result<std::vector<TermsVersion>> get_versions(sqlite::Connection &conn,
                                                        const std::string &trust_id);
  static Result<TermsVersion> get_version(sqlite::Connection &conn, const std::string &version_id);
};

} // namespace vellacorde::services
