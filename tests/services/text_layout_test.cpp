#include "services/text_layout.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/masking.hpp"

namespace vellacorde::services {
namespace {

using Lines = std::vector<std::string>;

Lines strings(const std::vector<std::string_view> &views) {
  return Lines(views.begin(), views.end());
}

std::string repeat(const std::string &piece, int times, const std::string &separator = "") {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += (i ? separator : "") + piece;
  return out;
}

TEST(TextLayout, SplitLinesAtLineFeeds) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"a\n\n", {"a", ""}},
      {"lone\rreturn", {"lone\rreturn"}},
      {"ends\r", {"ends\r"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(strings(text::split_lines(c.text)), c.lines) << '"' << c.text << '"';
  }
}

TEST(TextLayout, BlankAndWordsUseUnicodeWhiteSpace) {
  // U+00A0 no-break space, U+2003 em space, U+3000 ideographic space, U+0085 next line.
  const std::string nbsp = "\xC2\xA0", em = "\xE2\x80\x83", ideo = "\xE3\x80\x80", nel = "\xC2\x85";
  EXPECT_TRUE(text::is_blank(""));
  EXPECT_TRUE(text::is_blank("   "));
  EXPECT_TRUE(text::is_blank(" \t" + nbsp + em + ideo + nel));
  EXPECT_FALSE(text::is_blank("  x "));
  EXPECT_FALSE(text::is_blank("\xFF")); // an ill-formed byte is not white space
  // U+200B zero width space is not white space.
  EXPECT_FALSE(text::is_blank("\xE2\x80\x8B"));

  EXPECT_EQ(strings(text::split_words("  alpha \t beta" + em + "gamma" + nbsp + nbsp + "  ")),
            (Lines{"alpha", "beta", "gamma"}));
  EXPECT_EQ(strings(text::split_words("caf\xC3\xA9" + ideo + "\xFF\xFE")),
            (Lines{"caf\xC3\xA9", "\xFF\xFE"}));
  EXPECT_TRUE(text::split_words(" \n ").empty());
}

TEST(TextLayout, HeadingTest) {
  struct Case {
    std::string line;
    bool heading;
  };
  const std::string upper60 = repeat("ABCDE", 12);
  const std::string upper49 = repeat("A", 49);
  const std::vector<Case> cases = {
      {"ARTICLE I - DECLARATION", true},
      {"Article I", false},
      {"1.", true},
      {"----", true},
      {"  INDENTED HEADING  ", true},
      {upper49, true},
      {upper49 + "A", false}, // 50 bytes
      {upper60, false},
      {upper60 + ":", true},
      {"lower ending in colon:", false},
      {"\xC3\x89TAT", true},  // ÉTAT
      {"\xC3\xA9TAT", false}, // éTAT
      {"STRA\xC3\x9F"
       "E",
       false}, // ß upper-cases to SS, so the line changes
      {"STRASSE", true},
      {"i", false},
      {"\xEF\xAC\x81", false}, // ﬁ ligature becomes FI
      {"\xFF"
       "ABC",
       true}, // ill-formed bytes pass through unchanged
  };
  for (const auto &c : cases)
    EXPECT_EQ(text::is_heading(c.line), c.heading) << c.line;
}

TEST(TextLayout, UpperCasingIsFullAndLocaleFree) {
  EXPECT_EQ(text::to_upper("stra\xC3\x9F"
                           "e"),
            "STRASSE");
  EXPECT_EQ(text::to_upper("istanbul"), "ISTANBUL");
  EXPECT_EQ(text::to_upper(""), "");
  // Growth beyond the input's length (each ŉ becomes two characters).
  EXPECT_EQ(text::to_upper(repeat("\xC5\x89", 40)), repeat("\xCA\xBCN", 40));
}

TEST(TextLayout, WrapAtEightyBytes) {
  // 200 one-letter words: 40 words of 79 bytes per line.
  auto lines = text::wrap_words(repeat("a", 200, " "), 80);
  ASSERT_EQ(lines.size(), 5u);
  for (const auto &line : lines)
    EXPECT_EQ(line.size(), 79u);

  const std::string long_word = repeat("x", 120);
  EXPECT_EQ(text::wrap_words("one two " + long_word + " three four", 80),
            (Lines{"one two", long_word, "three four"}));
  // A word of exactly 80 bytes never fits (the rule counts one separator byte).
  const std::string word80 = repeat("y", 80), word79 = repeat("z", 79);
  EXPECT_EQ(text::wrap_words(word80 + " b", 80), (Lines{word80, "b"}));
  EXPECT_EQ(text::wrap_words(word79 + " b", 80), (Lines{word79, "b"}));
  EXPECT_EQ(text::wrap_words("  spaced   out\twords  ", 80), (Lines{"spaced out words"}));
  // Lengths are bytes: 26 three-byte letters are 78 bytes, so one more letter word fits.
  const std::string cjk = repeat("\xE4\xB8\x80", 26);
  EXPECT_EQ(text::wrap_words(cjk + " a b", 80), (Lines{cjk + " a", "b"}));
}

TEST(TextLayout, EagerWrapAtFiftyFiveBytes) {
  EXPECT_EQ(
      text::wrap_words_eager("Buy, sell, convey, pledge, mortgage, lease, or transfer title to "
                             "real or personal property; Handle tax matters",
                             55),
      (Lines{"Buy, sell, convey, pledge, mortgage, lease, or transfer",
             "title to real or personal property; Handle tax matters"}));
  EXPECT_EQ(
      text::wrap_words_eager("Power to conduct financial transactions on behalf of the trust", 55),
      (Lines{"Power to conduct financial transactions on behalf of", "the trust"}));
  // An overlong first word follows an empty line; a later one stands on its own line.
  const std::string word = repeat("w", 60);
  EXPECT_EQ(text::wrap_words_eager(word + " tail", 55), (Lines{"", word, "tail"}));
  EXPECT_EQ(text::wrap_words_eager("head " + word + " tail", 55), (Lines{"head", word, "tail"}));
  EXPECT_TRUE(text::wrap_words_eager("", 55).empty());
  EXPECT_TRUE(text::wrap_words_eager("   ", 55).empty());
}

TEST(Masking, MaskTaxId) {
  struct Case {
    std::string tax_id;
    std::string masked;
  };
  const std::vector<Case> cases = {
      {"12-3456789", "*****6789"},
      {"12345", "*****2345"},
      {"1234", "****"},
      {"", "****"},
      {"AB-CD\xC3\xA9", "*****-CD\xC3\xA9"},        // last four characters, the é whole
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "****"}, // four characters in eight bytes
  };
  for (const auto &c : cases)
    EXPECT_EQ(mask_tax_id(c.tax_id), c.masked) << c.tax_id;
}

// Measured wrapping with one unit per character (any script), so the cases read as counts.
TEST(TextLayout, MeasuredWrapBreaksRunsThatPassTheMargin) {
  auto chars = [](std::string_view s) {
    double n = 0;
    for (unsigned char c : s)
      n += (c & 0xC0) != 0x80;
    return n;
  };
  const std::string han = "\xE7\x8E\x8B"; // 王: three bytes, one unit
  const std::string mark = "e\xCC\x81";   // e + combining acute: two characters
  struct Case {
    const char *label;
    std::string paragraph;
    std::size_t limit;
    bool eager;
    double max_width;
    Lines expected;
  };
  const Case cases[] = {
      {"a run without spaces breaks between characters, its rest continues the line",
       repeat(han, 5) + " ab", 80, false, 4, Lines{repeat(han, 4), han + " ab"}},
      {"words wider than the margin move on, as the byte rule would", "aa bb cc", 80, false, 5,
       Lines{"aa bb", "cc"}},
      {"the byte limit still holds where the width would allow more", "aa bb cc", 4, false, 50,
       Lines{"aa", "bb", "cc"}},
      {"a narrow word over the byte limit stands alone", "a " + repeat("x", 10) + " b", 8, false,
       50, Lines{"a", repeat("x", 10), "b"}},
      {"no break falls before a combining mark", "ab" + mark + "cd", 80, false, 3,
       Lines{"ab", mark + "c", "d"}},
      {"the eager wrap keeps its empty line before an overlong first word", repeat(han, 4), 80,
       true, 3, Lines{"", repeat(han, 3), han}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(text::wrap_words_measured(c.paragraph, c.limit, c.eager, c.max_width, chars),
              c.expected)
        << c.label;
}

// One unit per character again: a single-line text keeps its own spacing when it fits, and
// otherwise breaks at white space or, for a word wider than the line, inside it.
TEST(TextLayout, FitLinesKeepsWhatFitsAndBreaksWhatDoesNot) {
  auto chars = [](std::string_view s) {
    double n = 0;
    for (unsigned char c : s)
      n += (c & 0xC0) != 0x80;
    return n;
  };
  const std::string mark = "e\xCC\x81"; // e + combining acute: one cluster
  struct Case {
    const char *label;
    std::string text;
    double max_width;
    Lines expected;
  };
  const Case cases[] = {
      {"a text that fits stays as it is, spaces and all", "    Account:  12", 16,
       Lines{"    Account:  12"}},
      {"breaks fall at the last space that fits; the spaces go", "aaa bbb  ccc ddd", 8,
       Lines{"aaa bbb", "ccc ddd"}},
      {"the leading spaces stay on the first line", "  aa bb cc", 6, Lines{"  aa", "bb cc"}},
      {"a word wider than the line breaks inside", "ab cdefghij k", 4,
       Lines{"ab", "cdef", "ghij", "k"}},
      {"the rest of a broken word takes the words that still fit", "abcdefg h", 5,
       Lines{"abcde", "fg h"}},
      {"a first word wider than the line breaks after the leading spaces", "  abcdef", 4,
       Lines{"  ab", "cdef"}},
      {"no break falls inside a character's cluster", "ab" + mark + "cd", 3,
       Lines{"ab", mark + "c", "d"}},
      {"a width below one character still moves on, one character a line", "abc", 0.5,
       Lines{"a", "b", "c"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(text::fit_lines(c.text, c.max_width, chars), c.expected) << c.label;
}

TEST(TextLayout, PrintableLeavesOutWhatNeverPrints) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"Ann\x01 Grant\x7F", "Ann Grant"},
      {std::string("a\0b", 3), "ab"},
      {"\x1F\x1B[0mName", "[0mName"},
      {"non\xEF\xBF\xBE"
       "char\xEF\xBF\xBF"
       "s",
       "nonchars"},                                  // U+FFFE, U+FFFF
      {"tab\tline\nreturn\r.", "tab line return ."}, // they part words
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD",
       "caf\xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD"}, // kept
  };
  for (const auto &c : cases)
    EXPECT_EQ(text::printable(c.text), c.shown) << c.text;
}

} // namespace
} // namespace vellacorde::services
