#include "store/export_rows.hpp"

#include <utility>

namespace vellacorde::store {

Result<std::vector<AssetScheduleRow>> read_asset_schedule_rows(sqlite::Connection &conn,
                                                               const std::string &trust_id) {
  return sqlite::read_rows_skipping<AssetScheduleRow>(
      conn,
      "SELECT name, type, description, value, account_number, institution FROM assets WHERE "
      "trust_id = ?1",
      trust_id, [](const sqlite::Statement &row) -> std::optional<AssetScheduleRow> {
        auto name = row.text(0);
        auto type = row.text(1);
        auto description = row.optional_text(2);
        auto value = row.optional_real(3);
        auto account = row.optional_text(4);
        auto institution = row.optional_text(5);
        if (!name || !type || !description || !value || !account || !institution)
          return std::nullopt;
        return AssetScheduleRow{std::move(*name), std::move(*type),    std::move(*description),
                                *value,           std::move(*account), std::move(*institution)};
      });
}

Result<std::vector<DocumentExhibitRow>> read_document_exhibit_rows(sqlite::Connection &conn,
                                                                   const std::string &trust_id) {
  return sqlite::read_rows_skipping<DocumentExhibitRow>(
      conn, "SELECT name, type FROM documents WHERE trust_id = ?1", trust_id,
      [](const sqlite::Statement &row) -> std::optional<DocumentExhibitRow> {
        auto name = row.text(0);
        auto type = row.text(1);
        if (!name || !type)
          return std::nullopt;
        return DocumentExhibitRow{std::move(*name), std::move(*type)};
      });
}

} // namespace vellacorde::store
