/*
 * Answers requests for the custom scheme from the embedded assets: the path is looked up, the
 * asset decompressed whole into memory and handed to WebKit as a stream with status, type and
 * headers. Registration must come before a view of that web context loads its first page. The
 * scheme test at the end is what the window's navigation policy uses to tell own pages from
 * others.
 */
#include "shell/scheme.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "shell/assets.hpp"

namespace vellacorde::shell {

namespace {

// Ends the request as a failed load, not as a response with an error status. WebKit takes its own
// copy of the error.
void finish_with_error(WebKitURISchemeRequest *request, GQuark domain, int code,
                       const std::string &text) {
  GError *error = g_error_new_literal(domain, code, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest *request, gpointer) {
  const char *path = webkit_uri_scheme_request_get_path(request);
  const EmbeddedAsset *asset = resolve_asset(path ? path : "");
  if (!asset) {
    finish_with_error(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    return;
  }
  Result<std::string> body = decompress(*asset);
  if (!body) {
    finish_with_error(request, G_IO_ERROR, G_IO_ERROR_FAILED, body.error().text);
    return;
  }

  // On the heap because WebKit reads the stream after this function has returned. The bytes borrow
  // the string's buffer without copying; the callback deletes the string with their last
  // reference.
  auto *owned = new std::string(std::move(*body));
  GBytes *bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string *>(p); },
      owned);
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string type(asset->content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  // The type also as a header, so that the page's own requests (fetch) see it; the page
  // gets its content security policy with it.
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto &[name, value] : response_headers(*asset)) {
    soup_message_headers_replace(headers, std::string(name).c_str(), std::string(value).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers); // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

} // namespace

void register_asset_scheme(WebKitWebContext *context) {
  std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
  // A secure context, like https: pages get the same web platform features.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), scheme.c_str());
}

bool is_own_uri(const char *uri) {
  if (uri == nullptr)
    return false;
  char *scheme = g_uri_parse_scheme(uri);
  bool own = scheme != nullptr && g_ascii_strcasecmp(scheme, std::string(kScheme).c_str()) == 0;
  g_free(scheme);
  return own;
}

} // namespace vellacorde::shell
