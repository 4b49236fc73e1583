#pragma once
// The records the core hands to the page, with their two JSON forms:
//  - the reply form: compact text, every field in declared order, absent values as null;
//  - the value form: an untyped (sorted-key) JSON object with the same members, on which the
//    field decryption works and from which a record is read back afterwards.
// Row readers fill a record from a statement whose columns are the record's fields in declared
// order; their errors are the database layer's conversion texts, which name the column.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_types.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::store {

// Reply form as a JSON tree in declared order; exists for every kind of VELLACORDE_RECORD_KINDS.
#define VELLACORDE_DECLARE(Kind, ...) OrderedJson reply_form(const Kind &r);
VELLACORDE_RECORD_KINDS(VELLACORDE_DECLARE, VELLACORDE_DECLARE)
#undef VELLACORDE_DECLARE
OrderedJson reply_form(const EntityResponse &r);

template <class R> OrderedJson reply_form(const std::vector<R> &records) {
  OrderedJson list = OrderedJson::array();
  for (const auto &r : records)
    list.push_back(reply_form(r));
  return list;
}

// Reply form as compact text, written straight from the record (the same text as
// compact(reply_form(record))).
#define VELLACORDE_DECLARE(Kind, ...) void append_reply(std::string &out, const Kind &r);
VELLACORDE_RECORD_KINDS(VELLACORDE_DECLARE, VELLACORDE_DECLARE)
#undef VELLACORDE_DECLARE
void append_reply(std::string &out, const EntityResponse &r);

template <class R> void append_reply(std::string &out, const std::vector<R> &records) {
  out += '[';
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i != 0)
      out += ',';
    append_reply(out, records[i]);
  }
  out += ']';
}

template <class R> std::string reply_text(const R &record) {
  std::string out;
  append_reply(out, record);
  return out;
}

// Value form: sorted keys, non-finite floats as null.
#define VELLACORDE_DECLARE(Kind, ...) Json value_form(const Kind &r);
VELLACORDE_RECORD_KINDS(VELLACORDE_DECLARE, VELLACORDE_DECLARE)
#undef VELLACORDE_DECLARE

// The optional text field of a record kind named `name`, or null when the kind has none by that
// name. Exists for every record kind of the list.
template <class R> OptText R::*optional_text_field(std::string_view name);

// Reads a record back from an untyped object by key; unknown keys are passed over. Exists for
// every record kind of the list.
template <class R> Result<R> from_value(const Json &value);

// Fills a record from the current row; column i is the record's i-th field. Exists for every
// record kind of the list. For Trust, column 12 is
// COALESCE(terms_notarized, 0), read as a 32-bit integer whose failure gives an absent value.
template <class R> Result<R> read_row(const sqlite::Statement &row);

// Reads column `index` of the current row into a field of the given type, with the conversion
// texts that name the column.
Status read_column(const sqlite::Statement &row, int index, std::string &out);
Status read_column(const sqlite::Statement &row, int index, std::optional<std::string> &out);
Status read_column(const sqlite::Statement &row, int index, std::optional<double> &out);
Status read_column(const sqlite::Statement &row, int index, std::int32_t &out);
Status read_column(const sqlite::Statement &row, int index, std::optional<std::int32_t> &out);
Status read_column(const sqlite::Statement &row, int index, bool &out);
Status read_column(const sqlite::Statement &row, int index, std::optional<bool> &out);

// Steps through every row of a bound statement; the first failure fails the whole list.
template <class R> Result<std::vector<R>> read_rows(sqlite::Statement &statement) {
  return sqlite::read_all(statement, [](const sqlite::Statement &row) { return read_row<R>(row); });
}

// Ends a transaction after a failed statement: rolls back and gives the statement's error, or
// the rollback's own error when that fails too.
Error rolled_back(sqlite::Connection &conn, sqlite::Transaction &transaction, Error error);

} // namespace vellacorde::store
