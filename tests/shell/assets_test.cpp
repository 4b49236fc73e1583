/*
 * Checks how request paths are turned into embedded assets, whether those assets unpack to the
 * front-end build's files, and what the content security policy permits. The fallback tests run
 * resolve_asset against a FakeTable, so they don't depend on the real build. The remaining tests
 * read the real table through embedded_assets() and find_embedded_asset(), and decompress()
 * supplies the bytes to compare or search. The policy is checked from both sides: its directives
 * are parsed and compared, and the page is searched for inline code that they would block.
 */
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "shell/assets.hpp"

namespace vellacorde::shell {
namespace {

std::string read_file(const std::string &path) {
  // A file that can't be opened gives an empty string, not an error, so callers must check for
  // emptiness themselves.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A small table standing in for a richer build, so every fallback step shows.
struct FakeTable {
  // The transparent std::less<> lets find() take a string_view without building a string. Map
  // nodes don't move, so pointers handed out by lookup() stay valid as long as the table does.
  std::map<std::string, EmbeddedAsset, std::less<>> assets;
  explicit FakeTable(std::initializer_list<const char *> paths) {
    for (const char *p : paths)
      assets.emplace(p, EmbeddedAsset{p, {}, 0, "text/plain"});
  }
  AssetLookup lookup() const {
    // Captures this, so the FakeTable must outlive the returned function.
    return [this](std::string_view path) -> const EmbeddedAsset * {
      auto it = assets.find(path);
      return it == assets.end() ? nullptr : &it->second;
    };
  }
};

TEST(AssetResolution, FallbackRules) {
  FakeTable table{"/index.html", "/about.html", "/docs/index.html", "/assets/app.js"};
  struct Case {
    const char *request;
    const char *served;
  };
  // "/about" has no entry of its own and is served by "/about.html", while "/docs" is served by
  // "/docs/index.html". Paths that match nothing, including one in the wrong case, end at
  // "/index.html".
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"assets/app.js", "/assets/app.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/trust/4f1c/amendments", "/index.html"},
      {"/settings", "/index.html"},
      {"/assets/missing.js", "/index.html"},
      {"/ASSETS/APP.JS", "/index.html"},
  };
  for (const Case &c : cases) {
    const EmbeddedAsset *asset = resolve_asset(c.request, table.lookup());
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << c.request;
  }
}

TEST(AssetResolution, NoPageMeansNotFound) {
  FakeTable table{"/assets/app.js"};
  // With no "/index.html" in the table the last fallback has nothing to give, so the result is
  // null, while an exact match still works.
  EXPECT_EQ(resolve_asset("/settings", table.lookup()), nullptr);
  EXPECT_NE(resolve_asset("/assets/app.js", table.lookup()), nullptr);
}

// The table built from this tree's front-end build: the page, one script, one stylesheet.
TEST(EmbeddedAssets, HoldTheFrontEndBuildExactly) {
  auto assets = embedded_assets();
  ASSERT_EQ(assets.size(), 3u);
  std::multiset<std::string> types;
  for (const EmbeddedAsset &asset : assets) {
    types.emplace(asset.content_type);
    // Compares addresses: the lookup must return the table's own entry, not an equal one.
    EXPECT_EQ(find_embedded_asset(asset.path), &asset);
    Result<std::string> body = decompress(asset);
    ASSERT_TRUE(body) << body.error();
    // The asset path starts with a slash, so it can be appended to the build folder as it is.
    std::string expected = read_file(std::string(VELLACORDE_WEB_DIST) + std::string(asset.path));
    EXPECT_FALSE(expected.empty()) << asset.path;
    EXPECT_EQ(body->size(), asset.served_size) << asset.path;
    // EXPECT_TRUE on the comparison keeps a mismatch from printing both whole files.
    EXPECT_TRUE(*body == expected) << asset.path << " differs from the build output";
    EXPECT_LT(asset.compressed.size(), asset.served_size) << asset.path;
  }
  // A multiset keeps duplicates, so two scripts and no stylesheet would not pass.
  EXPECT_EQ(types, (std::multiset<std::string>{"text/css", "text/html", "text/javascript"}));
}

TEST(EmbeddedAssets, PageRefersToTheHashedNamesInTheTable) {
  const EmbeddedAsset *page = find_embedded_asset("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->content_type, "text/html");
  std::string html = decompress(*page).value();
  EXPECT_NE(html.find("<title>Vellacorde</title>"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
  for (const EmbeddedAsset &asset : embedded_assets()) {
    if (asset.path == "/index.html")
      continue;
    EXPECT_TRUE(asset.path.starts_with("/assets/index-")) << asset.path;
    EXPECT_NE(html.find(std::string(asset.path)), std::string::npos) << asset.path;
  }
  EXPECT_NE(html.find("type=\"module\""), std::string::npos);
}

TEST(EmbeddedAssets, LookupIsExact) {
  // Unlike resolve_asset, this lookup has no fallback: "" and "/" find nothing here, though both
  // resolve to the page there.
  for (const char *path : {"/index.htm", "/index.html ", "index.html", "/INDEX.HTML", "", "/"}) {
    EXPECT_EQ(find_embedded_asset(path), nullptr) << '"' << path << '"';
  }
}

TEST(EmbeddedAssets, DamagedStreamFailsInsteadOfServingGarbage) {
  const EmbeddedAsset *page = find_embedded_asset("/index.html");
  ASSERT_NE(page, nullptr);

  EmbeddedAsset truncated = *page;
  truncated.compressed = page->compressed.first(page->compressed.size() / 2);
  EmbeddedAsset longer_than_recorded = *page;
  // The recorded size is lowered, so the stream unpacks to one byte more than recorded: a 100-byte
  // page would be recorded as 99.
  longer_than_recorded.served_size = page->served_size - 1;
  EmbeddedAsset shorter_than_recorded = *page;
  shorter_than_recorded.served_size = page->served_size + 1;
  const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37, 0x42};
  EmbeddedAsset garbage = *page;
  garbage.compressed = junk;

  for (const EmbeddedAsset *asset :
       {&truncated, &longer_than_recorded, &shorter_than_recorded, &garbage}) {
    Result<std::string> body = decompress(*asset);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), "corrupt embedded asset /index.html");
  }
}

// Directive name -> its sources, from a policy text.
std::map<std::string, std::vector<std::string>> directives(std::string_view policy) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in{std::string(policy)};
  // Splits at semicolons, then at whitespace: "script-src 'self'; base-uri 'none'" gives two names
  // with one source each.
  for (std::string part; std::getline(in, part, ';');) {
    std::istringstream words(part);
    std::string name;
    // Skips blank parts, such as a space after a final semicolon.
    if (!(words >> name))
      continue;
    auto &sources = out[name];
    for (std::string w; words >> w;)
      sources.push_back(w);
  }
  return out;
}

TEST(ContentSecurityPolicy, OnlyThePageGetsItAndItAllowsNothingFromElsewhere) {
  for (const EmbeddedAsset &asset : embedded_assets()) {
    std::map<std::string, std::string> headers;
    for (const auto &[name, value] : response_headers(asset))
      headers.emplace(name, value);
    EXPECT_EQ(headers["Content-Type"], asset.content_type) << asset.path;
    // Uses count() because operator[] would insert the missing header.
    EXPECT_EQ(headers.count("Content-Security-Policy"), asset.path == "/index.html" ? 1u : 0u)
        << asset.path;
  }

  auto policy = directives(kContentSecurityPolicy);
  using Sources = std::vector<std::string>;
  // A directive absent from the policy reads as an empty list, so it fails the comparison too.
  EXPECT_EQ(policy["default-src"], Sources{"'none'"});
  EXPECT_EQ(policy["script-src"], Sources{"'self'"}) << "no inline script, no eval";
  EXPECT_EQ(policy["style-src"], Sources{"'self'"});
  EXPECT_EQ(policy["object-src"], Sources{"'none'"});
  EXPECT_EQ(policy["frame-src"], Sources{"'none'"});
  EXPECT_EQ(policy["frame-ancestors"], Sources{"'none'"});
  EXPECT_EQ(policy["base-uri"], Sources{"'none'"});
  // No directive names a network origin, a wildcard or an unsafe keyword.
  for (const auto &[name, sources] : policy) {
    for (const std::string &source : sources) {
      EXPECT_TRUE(source == "'self'" || source == "'none'" || source == "data:")
          << name << " allows " << source;
    }
  }
}

TEST(ContentSecurityPolicy, ThePageHoldsNoInlineScriptOrStyle) {
  const EmbeddedAsset *page = find_embedded_asset("/index.html");
  ASSERT_NE(page, nullptr);
  std::string html = decompress(*page).value();
  for (std::size_t at = html.find("<script"); at != std::string::npos;
       at = html.find("<script", at + 1)) {
    // Takes the opening tag up to, but not including, its ">". The space in " src=" keeps an
    // attribute such as data-src from counting.
    std::string tag = html.substr(at, html.find('>', at) - at);
    EXPECT_NE(tag.find(" src="), std::string::npos) << "inline script: " << tag;
  }
  EXPECT_EQ(html.find("<style"), std::string::npos);
  EXPECT_EQ(html.find(" style="), std::string::npos);
  // Matches whitespace, "on", letters and an equals sign in either case, for example " onClick =".
  EXPECT_FALSE(std::regex_search(html, std::regex(R"(\son[a-z]+\s*=)", std::regex::icase)))
      << "inline event handler";
}

} // namespace
} // namespace vellacorde::shell
