#include "store/export_rows.hpp"

#include <algorithm>

#include "store/document_rows.hpp"

namespace vellacorde::store {
namespace {

// A schedule or exhibit row needs its kind: one without is unreadable for them.
template <class R> void drop_untyped(std::vector<R> &rows, OptText R::*type) {
  rows.erase(std::remove_if(rows.begin(), rows.end(), [type](const R &r) { return !(r.*type); }),
             rows.end());
}

} // namespace

Result<std::vector<Asset>> read_asset_schedule_rows(sqlite::Connection &conn,
                                                    const std::string &trust_id) {
  auto rows = read_by_trust_skipping<Asset>(conn, trust_id);
  RETURN_IF_ERROR(rows);
  drop_untyped(*rows, &Asset::asset_type);
  return rows;
}

Result<std::vector<Document>> read_document_exhibit_rows(sqlite::Connection &conn,
                                                         const std::string &trust_id) {
  auto rows = read_by_trust_skipping<Document>(conn, trust_id);
  RETURN_IF_ERROR(rows);
  drop_untyped(*rows, &Document::doc_type);
  return rows;
}

} // namespace vellacorde::store
