#pragma once
// The web interface embedded in the executable: one Brotli stream per file of the
// front-end build, found by path through a build-time perfect-hash index.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace vellacorde::shell {

struct EmbeddedAsset {
  std::string_view path;                     // with a leading "/", e.g. "/index.html"
  std::span<const unsigned char> compressed; // one Brotli stream
  std::size_t served_size;                   // bytes after decompression
  std::string_view content_type;
};

// Generated from the front-end build (cmake/web_assets.cmake).
std::span<const EmbeddedAsset> embedded_assets();
const EmbeddedAsset *find_embedded_asset(std::string_view path);

using AssetLookup = std::function<const EmbeddedAsset *(std::string_view path)>;

// The asset served for a request path: the path itself (an empty path or "/" meaning the
// page), then the path with ".html", then the path followed by "/index.html", and
// otherwise the page, so that history-style routes reload into the interface. Null only
// when the table has no page at all.
const EmbeddedAsset *resolve_asset(std::string_view request_path, const AssetLookup &lookup);
const EmbeddedAsset *resolve_asset(std::string_view request_path);

Result<std::string> decompress(const EmbeddedAsset &asset);

// The policy the page runs under: everything only from our own scheme, and of that no
// inline script, no eval, no plug-in objects, no frames, no network origins. React's style
// properties go through the CSSOM, which style-src does not govern.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "font-src 'self'; connect-src 'self'; object-src 'none'; frame-src 'none'; "
    "child-src 'none'; worker-src 'none'; frame-ancestors 'none'; form-action 'none'; "
    "base-uri 'none'";

using Header = std::pair<std::string_view, std::string_view>;
// The HTTP headers the scheme answers `asset` with: its content type, and for a page the
// content security policy.
std::vector<Header> response_headers(const EmbeddedAsset &asset);

} // namespace vellacorde::shell
