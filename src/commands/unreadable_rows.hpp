#pragma once
// A read that meets a stored row it cannot read (a NULL where every row holds a value, a value
// of another kind) says which trust holds that row, so the user knows which trust to look at.
#include <string>
#include <utility>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::commands {

// `error` with the trust named: "Could not read a record of trust "{name}": {error}" for a row
// that could not be read (the trust's id in place of its name when that cannot be read
// either); any other error unchanged.
Error naming_trust(sqlite::Connection &conn, const std::string &trust_id, Error error);

// The trust a grantor belongs to; empty when it cannot be read.
std::string grantor_trust_id(sqlite::Connection &conn, const std::string &grantor_id);

template <class T>
Result<T> naming_trust(sqlite::Connection &conn, const std::string &trust_id, Result<T> result) {
  if (!result && result.error().code == ErrorCode::unreadable_row)
    return fail(naming_trust(conn, trust_id, std::move(result).error()));
  return result;
}

} // namespace vellacorde::commands
