#pragma once
// Builds a trust's terms from its clause configuration, the templates and its records.
#include <string>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::services {

// Rebuilds and stores the trust's terms when its auto_regenerate flag is 1. Runs on the
// caller's locked connection; callers ignore the outcome.
Status check_and_regenerate(sqlite::Connection& conn, const std::string& trust_id);

}  // namespace vellacorde::services
