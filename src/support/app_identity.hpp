#pragma once
// The application's identity, fixed at build time from the project's CMake settings, which
// the desktop entry, the package and the backup's application version share.
#include "build_identity.hpp"

namespace vellacorde::support {

inline constexpr const char *kProductName = VELLACORDE_BUILD_PRODUCT_NAME;
inline constexpr const char *kPackageName = VELLACORDE_BUILD_PACKAGE_NAME;
inline constexpr const char *kDescription = VELLACORDE_BUILD_DESCRIPTION;
inline constexpr const char *kVersion = VELLACORDE_BUILD_VERSION;
// Names the last component of the application-data directory and the credential-store
// service, and is the desktop entry's name and the window's class.
inline constexpr const char *kAppIdentifier = VELLACORDE_BUILD_APP_ID;
inline constexpr const char *kDatabaseFileName = "vellacorde.db";
inline constexpr const char *kLogTarget = "vellacorde_lib";

} // namespace vellacorde::support
