// A large font (the CJK family) is prepared for subsetting in the background the first time a
// document prints from it; the exports meanwhile subset from the font itself. Either way, and
// once it is ready, a document's embedded fonts are the same bytes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/pdf_fonts.hpp"

namespace vellacorde::services {
namespace {

std::vector<pdf_fonts::EmbeddedFont> subsets_of(const std::vector<std::string> &lines) {
  auto fonts = pdf_fonts::open_document_fonts();
  EXPECT_TRUE(fonts) << fonts.error();
  if (!fonts)
    return {};
  for (const auto &line : lines) {
    pdf_fonts::glyphs_for(*fonts, false, line);
    pdf_fonts::glyphs_for(*fonts, true, line);
  }
  auto embedded = pdf_fonts::embed_used_fonts(*fonts);
  EXPECT_TRUE(embedded) << embedded.error();
  return embedded ? *embedded : std::vector<pdf_fonts::EmbeddedFont>{};
}

void expect_same(const std::vector<pdf_fonts::EmbeddedFont> &expected,
                 const std::vector<pdf_fonts::EmbeddedFont> &actual, const char *when) {
  ASSERT_EQ(expected.size(), actual.size()) << when;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto &e = expected[i];
    const auto &a = actual[i];
    EXPECT_EQ(e.base_font, a.base_font) << when;
    EXPECT_TRUE(e.program == a.program) << when << ": the program of " << e.base_font;
    EXPECT_EQ(e.codes, a.codes) << when << ": " << e.base_font;
    EXPECT_EQ(e.cid_to_gid, a.cid_to_gid) << when << ": " << e.base_font;
    EXPECT_EQ(e.widths, a.widths) << when << ": " << e.base_font;
    EXPECT_EQ(e.to_unicode, a.to_unicode) << when << ": " << e.base_font;
  }
}

TEST(FontPreparation, SubsetsAreTheSameWhileAndAfterTheFontIsPrepared) {
  // Chinese, Japanese and Korean from the large font, beside Latin from a small one.
  const std::vector<std::string> lines = {
      "The grantor \xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E declares this trust.",
      "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 (2024)"};
  const auto first = subsets_of(lines); // starts the preparation
  ASSERT_GE(first.size(), 2u);
  // Seconds of work are still under way: this export subsets from the font itself.
  expect_same(first, subsets_of(lines), "while preparing");
  pdf_fonts::wait_for_prepared_fonts();
  expect_same(first, subsets_of(lines), "once prepared");
}

} // namespace
} // namespace vellacorde::services
