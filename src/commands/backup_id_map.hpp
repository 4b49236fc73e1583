#pragma once
// The ids of one imported trust entry: every record gets a new id, and the references between
// the entry's records (a trustee's successor, an asset's allocation) follow them. A reference
// is a comma-separated list of old ids; a piece that names no record of the entry stays as it
// stands.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/record_columns.hpp"
#include "support/json.hpp"

namespace vellacorde::commands::backup {

// Old id → new id, for the records of one entry.
using IdMap = std::unordered_map<std::string, std::string>;

// The new ids of one entry's records, table by table in entity_tables() order.
struct EntryIds {
  std::vector<const Json *> arrays;              // each table's array; null when absent
  std::vector<std::vector<std::string>> new_ids; // one per element of the array
  IdMap map;
};

// New ids for every record of `entities` first, so a reference to a record later in the file
// (a trustee's successor) translates as well as one to an earlier record.
EntryIds assign_new_ids(const Json &entities);

// The member `key` of `element` with every piece that names a record of the entry replaced by
// its new id, separators and surrounding white space kept; none when the member is no string.
std::optional<std::string> translated(const Json &element, std::string_view key, const IdMap &map);

// The new ids of the records an asset's `allocated_to` names, in its order; pieces that name
// no record of the entry give none.
std::vector<std::string> allocated_records(const Json &asset, const IdMap &map);

} // namespace vellacorde::commands::backup
