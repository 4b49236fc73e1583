// The glyphs the embedded fonts print: joined forms in visual order for right-to-left text,
// reordered vowel signs in Devanagari, the replacement mark where no font has the character.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/pdf_fonts.hpp"

namespace vellacorde::services {
namespace {

using pdf_fonts::Glyph;

class PdfShaping : public ::testing::Test {
protected:
  void SetUp() override {
    auto opened = pdf_fonts::open_document_fonts();
    ASSERT_TRUE(opened) << opened.error();
    fonts = *opened;
  }
  std::vector<Glyph> glyphs(const std::string &text) {
    return pdf_fonts::glyphs_for(fonts, false, text);
  }
  // The glyph a character prints as on its own.
  Glyph alone(const std::string &character) {
    auto g = glyphs(character);
    EXPECT_EQ(g.size(), 1u) << character;
    return g.empty() ? Glyph{} : g.front();
  }
  pdf_fonts::DocumentFonts fonts;
};

bool same_glyph(const Glyph &a, const Glyph &b) { return a.face == b.face && a.gid == b.gid; }

TEST_F(PdfShaping, ArabicLettersJoinAndRunRightToLeft) {
  const std::string beh = "\xD8\xA8", yeh = "\xD9\x8A", teh = "\xD8\xAA"; // ب ي ت
  const auto word = glyphs(beh + yeh + teh);                              // بيت
  ASSERT_EQ(word.size(), 3u);
  // Visual order: the last letter typed is the leftmost glyph, the first the rightmost.
  EXPECT_EQ(word[0].face, alone(teh).face);
  EXPECT_FALSE(same_glyph(word[2], alone(beh))) << "the first letter keeps its lone form";
  EXPECT_FALSE(same_glyph(word[0], alone(teh))) << "the last letter keeps its lone form";
  // The joined word is narrower than its letters set apart.
  EXPECT_LT(pdf_fonts::width_em(fonts, false, beh + yeh + teh),
            pdf_fonts::width_em(fonts, false, beh) + pdf_fonts::width_em(fonts, false, yeh) +
                pdf_fonts::width_em(fonts, false, teh));
}

TEST_F(PdfShaping, DevanagariVowelSignGoesBeforeItsConsonant) {
  const std::string ka = "\xE0\xA4\x95", i_sign = "\xE0\xA4\xBF"; // क ि
  const auto syllable = glyphs(ka + i_sign);                      // कि
  ASSERT_EQ(syllable.size(), 2u);
  EXPECT_TRUE(same_glyph(syllable[1], alone(ka))) << "the consonant comes second";
}

TEST_F(PdfShaping, MixedLinesKeepLatinLeftToRight) {
  const std::string meem = "\xD9\x85", reh = "\xD8\xB1";
  const auto line = glyphs("ab " + meem + reh + " cd");
  ASSERT_EQ(line.size(), 8u);
  EXPECT_TRUE(same_glyph(line[0], alone("a")));
  EXPECT_TRUE(same_glyph(line[1], alone("b")));
  EXPECT_TRUE(same_glyph(line[6], alone("c")));
  EXPECT_TRUE(same_glyph(line[7], alone("d")));
  // Between them the Arabic word, its last letter first.
  EXPECT_EQ(line[3].face, alone(reh).face);
}

// The documents are written left to right: a line that opens with a right-to-left name (a
// grantor list such as "<Arabic name>, Ann, residing at ...") keeps its Latin words in order.
TEST_F(PdfShaping, ALineOpeningWithARightToLeftNameStaysLeftToRight) {
  const std::string meem = "\xD9\x85", reh = "\xD8\xB1";
  const auto line = glyphs(meem + reh + " ab");
  ASSERT_EQ(line.size(), 5u);
  EXPECT_EQ(line[0].face, alone(reh).face); // the Arabic word first, its last letter leftmost
  EXPECT_TRUE(same_glyph(line[3], alone("a")));
  EXPECT_TRUE(same_glyph(line[4], alone("b")));
}

TEST_F(PdfShaping, UncoveredCharactersPrintTheReplacementMark) {
  const auto mark = alone("\xEF\xBF\xBD");                               // U+FFFD
  for (const char *uncovered : {"\xF3\xBF\xBF\xBD", "\xF4\x8F\xBF\xBD"}) // U+FFFFD, U+10FFFD
    EXPECT_TRUE(same_glyph(alone(uncovered), mark)) << uncovered;
  // Each stands for its own character: not the same use of that glyph as U+FFFD itself.
  EXPECT_NE(alone("\xF3\xBF\xBF\xBD").use, mark.use);
}

// The count a PDF export reports: each character no font has, each time a line prints it (a
// line printed again counts again); measuring prints nothing, and a mark clinging to such a
// character counts with it.
TEST_F(PdfShaping, CountsTheCharactersNoFontHasAsTheyPrint) {
  const std::string none = "\xF4\x8F\xBF\xBD", other = "\xF3\xB0\x80\x80"; // U+10FFFD, U+F0000
  const std::string acute = "\xCC\x81";                                    // U+0301
  const struct {
    std::vector<std::string> lines;
    std::size_t unprinted;
  } cases[] = {
      {{"Ann", "\xE7\x8E\x8B"}, 0},
      {{"Ada " + none + " Lovelace"}, 1},
      {{none + other, "x", none + other}, 4},
      {{none + acute}, 2},
  };
  for (const auto &c : cases) {
    auto opened = pdf_fonts::open_document_fonts();
    ASSERT_TRUE(opened) << opened.error();
    for (const auto &line : c.lines) {
      (void)pdf_fonts::width_em(*opened, false, line);
      (void)pdf_fonts::glyphs_for(*opened, false, line);
    }
    EXPECT_EQ(pdf_fonts::unprinted_characters(*opened), c.unprinted) << c.lines.front();
  }
}

} // namespace
} // namespace vellacorde::services
