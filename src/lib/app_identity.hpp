#pragma once
// The application's identity under the start-up layer's names; it lives in support/ so that
// every layer can name it.
#include "support/app_identity.hpp"

namespace vellacorde::lib {

using support::kAppIdentifier;
using support::kDatabaseFileName;
using support::kDescription;
using support::kLogTarget;
using support::kPackageName;
using support::kProductName;
using support::kVersion;

} // namespace vellacorde::lib
