/*
 * Turns a request path into an entry of the asset table, unpacks that entry's Brotli stream and
 * picks the headers sent with it. The lookup comes in as a function, so the same path rules can
 * run over another table than the built-in one. Nothing is cached: each decompress call decodes
 * the stream afresh.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

namespace vellacorde::shell {

namespace {
constexpr std::string_view kPage = "/index.html";
}

const EmbeddedAsset *resolve_asset(std::string_view request_path, const AssetLookup &lookup) {
  std::string path(request_path);
  if (path.empty() || path == "/")
    path = kPage;
  if (path.front() != '/')
    path.insert(path.begin(), '/');

  // For "/help" the tries are "/help", "/help.html" and "/help/index.html", and the first hit
  // wins.
  for (const std::string &candidate : {path, path + ".html", path + "/index.html"}) {
    if (const EmbeddedAsset *asset = lookup(candidate))
      return asset;
  }
  return lookup(kPage);
}

const EmbeddedAsset *resolve_asset(std::string_view request_path) {
  return resolve_asset(request_path, find_embedded_asset);
}

Result<std::string> decompress(const EmbeddedAsset &asset) {
  std::string out(asset.served_size, '\0');
  // Passes the room in and brings back the bytes written, so a stream shorter than recorded fails
  // below.
  std::size_t decoded = out.size();
  // A stream that decodes to more than the recorded size fails as well: the decoder
  // reports it when it runs out of room.
  BrotliDecoderResult rc =
      BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded,
                              reinterpret_cast<std::uint8_t *>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.served_size) {
    return fail("corrupt embedded asset " + std::string(asset.path));
  }
  return out;
}

std::vector<Header> response_headers(const EmbeddedAsset &asset) {
  std::vector<Header> headers{{"Content-Type", asset.content_type}};
  if (asset.content_type == "text/html")
    headers.emplace_back("Content-Security-Policy", kContentSecurityPolicy);
  return headers;
}

} // namespace vellacorde::shell
