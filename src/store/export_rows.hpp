#pragma once
// The columns of assets and documents a terms export prints in its schedules and exhibit. Both
// run on a connection whose lock the caller holds; values are as stored (the account number
// possibly encrypted).
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

struct AssetScheduleRow {
  std::string name;
  std::string type;
  std::optional<std::string> description;
  std::optional<double> value;
  std::optional<std::string> account_number;
  std::optional<std::string> institution;
};

struct DocumentExhibitRow {
  std::string name;
  std::string type;
};

// The trust's assets; a row whose columns cannot be read is left out.
Result<std::vector<AssetScheduleRow>> read_asset_schedule_rows(sqlite::Connection &conn,
                                                               const std::string &trust_id);

// The trust's documents; a row whose columns cannot be read is left out.
Result<std::vector<DocumentExhibitRow>> read_document_exhibit_rows(sqlite::Connection &conn,
                                                                   const std::string &trust_id);

} // namespace vellacorde::store
