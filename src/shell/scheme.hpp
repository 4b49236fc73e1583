#pragma once
// The custom URI scheme that serves the embedded web interface.
#include <string_view>

#include <webkit2/webkit2.h>

namespace vellacorde::shell {

inline constexpr std::string_view kScheme = "vellacorde";
// The page's origin; every path under it is answered from the embedded table.
inline constexpr std::string_view kOrigin = "vellacorde://localhost";

void register_asset_scheme(WebKitWebContext *context);

// Whether `uri` is one of ours (scheme compared without regard to case).
bool is_own_uri(const char *uri);

} // namespace vellacorde::shell
