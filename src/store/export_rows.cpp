/*
 * Reads a trust's assets and documents for a terms export and drops those without a type. Both
 * readers share one helper, which is told the member to test: asset_type or doc_type.
 */
#include "store/export_rows.hpp"

#include <algorithm>

#include "store/document_rows.hpp"

namespace vellacorde::store {
namespace {

// A schedule or exhibit row needs its kind: one without is unreadable for them.
template <class R>
Result<std::vector<R>> read_typed_rows(sqlite::Connection &conn, const std::string &trust_id,
                                       OptText R::*type) {
  auto rows = read_by_trust_skipping<R>(conn, trust_id);
  RETURN_IF_ERROR(rows);
  // Only an absent type is dropped, an empty text stays; the rows left keep their insertion order.
  rows->erase(std::remove_if(rows->begin(), rows->end(), [type](const R &r) { return !(r.*type); }),
              rows->end());
  return rows;
}

} // namespace

Result<std::vector<Asset>> read_asset_schedule_rows(sqlite::Connection &conn,
                                                    const std::string &trust_id) {
  return read_typed_rows(conn, trust_id, &Asset::asset_type);
}

Result<std::vector<Document>> read_document_exhibit_rows(sqlite::Connection &conn,
                                                         const std::string &trust_id) {
  return read_typed_rows(conn, trust_id, &Document::doc_type);
}

} // namespace vellacorde::store
