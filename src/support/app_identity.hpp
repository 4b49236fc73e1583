#pragma once
// The application's identity, fixed at build time.
namespace vellacorde::support {

inline constexpr const char *kProductName = "Vellacorde";
inline constexpr const char *kPackageName = "vellacorde";
inline constexpr const char *kDescription = "Legal Trust Management Application";
inline constexpr const char *kVersion = "1.0.0";
// Names the last component of the application-data directory and the credential-store service.
inline constexpr const char *kAppIdentifier = "com.vellacorde.app";
inline constexpr const char *kDatabaseFileName = "vellacorde.db";
inline constexpr const char *kLogTarget = "vellacorde_lib";

} // namespace vellacorde::support
