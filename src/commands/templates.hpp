#pragma once
// Updating the clause-template library from a file the user chose.
#include <cstddef>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "store/record_types.hpp"
#include "support/result.hpp"

namespace vellacorde::commands {

inline constexpr std::size_t kMaxTemplateUpdateBytes = 10 * 1024 * 1024;

// `json_content` is a JSON array of templates in the form get_templates answers, or an
// object whose member "templates" holds one. Each entry needs "id" (1-100 of a-z, 0-9, _),
// "name" (not empty) and "default_terms"; "description" and "required_fields" default to
// "", "type" to "living", "category" (one of the seven, or null) to null. Any other member,
// and a control character in "id" or "name", refuses the entry. All entries are
// upserted by id in one transaction; any bad entry refuses the whole update, naming its
// index, and nothing is written. Clause configurations and stored terms are left alone.
// Answers "Template update imported: {added} added, {updated} updated."
// Everything is checked before the connection guard is taken (read_template_update): a refused
// update touches nothing.
Result<std::vector<store::ClauseTemplate>> read_template_update(const std::string &json_content);
Result<std::string> import_template_update(sqlite::Connection &conn,
                                           const std::vector<store::ClauseTemplate> &entries);

} // namespace vellacorde::commands
