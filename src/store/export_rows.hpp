#pragma once
// The asset and document records a terms export prints in its schedules and exhibit, read
// through their column tables. Both run on a connection whose lock the caller holds; values are
// as stored (the protected columns possibly encrypted).
#include <string>
#include <vector>

#include "store/record_types.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// The trust's assets that have a type; a row whose columns cannot be read is left out.
Result<std::vector<Asset>> read_asset_schedule_rows(sqlite::Connection &conn,
                                                    const std::string &trust_id);

// The trust's documents that have a type; a row whose columns cannot be read is left out.
Result<std::vector<Document>> read_document_exhibit_rows(sqlite::Connection &conn,
                                                         const std::string &trust_id);

} // namespace vellacorde::store
