/*
 * Fills the application context from build-time constants, the asset table the caller passes in
 * and the embedded window icon, after the compiler has checked the version's form.
 */
#include "shell/context.hpp"

#include <string_view>

#include "support/app_identity.hpp"

namespace vellacorde::shell {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// MAJOR.MINOR.PATCH without leading zeros, optionally followed by "-pre" and/or "+build".
constexpr bool is_semantic_version(std::string_view v) {
  std::size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      // The length is tested before the character is read, so "1.2" fails here instead of reading
      // past its end.
      if (i >= v.size() || v[i] != '.')
        return false;
      ++i;
    }
    std::size_t start = i;
    while (i < v.size() && is_digit(v[i]))
      ++i;
    // A part needs at least one digit, and a zero may only stand alone: "0.1.0" passes, "1.02.3"
    // stops at "02".
    if (i == start || (v[start] == '0' && i - start > 1))
      return false;
  }
  if (i == v.size())
    return true;
  if (v[i] != '-' && v[i] != '+')
    return false;
  for (++i; i < v.size(); ++i) {
    char c = v[i];
    bool ok = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
              c == '.' || c == '+';
    if (!ok)
      return false;
  }
  return true;
}

// The version is fixed at build time, so a malformed one stops the build, not the start.
static_assert(is_semantic_version(support::kVersion), "the application version must be semver");

} // namespace

AppContext build_app_context(std::span<const EmbeddedAsset> assets) {
  AppContext ctx;
  ctx.config.product_name = support::kProductName;
  ctx.config.identifier = support::kAppIdentifier;
  ctx.config.version = support::kVersion;
  ctx.config.window = WindowConfig{
      .label = "main",
      .title = support::kProductName,
      .width = 1200,
      .height = 800,
      .min_width = 800,
      .min_height = 600,
      .content = "index.html",
  };
  ctx.assets = assets;
  ctx.window_icon_png = embedded_window_icon_png();
  return ctx;
}

} // namespace vellacorde::shell
