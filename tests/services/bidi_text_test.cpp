// Directional isolates where the documents cut and measure their text: each line of a value
// isolated by itself, a line broken inside an isolate opening it again, and the isolates
// counting for nothing in the word wrap and the heading test.
#include "services/bidi_text.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/terms_document.hpp"
#include "services/text_layout.hpp"

namespace vellacorde::services {
namespace {

using Lines = std::vector<std::string>;

const std::string kFsi = "\u2068", kPdi = "\u2069", kLri = "\u2066", kRli = "\u2067";
const std::string kArabic = "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"; // محمد
const std::string kArabic2 = "\xD8\xB9\xD8\xA8\xD8\xAF";        // عبد
const std::string kHebrew = "\xD7\xA9\xD7\xA8\xD7\x94";         // שרה

TEST(BidiText, EachLineOfAValueIsIsolatedByItself) {
  struct Case {
    std::string value, isolated;
  };
  const Case cases[] = {
      {"Ann Lee", "Ann Lee"},
      {"12 Ocean Ave", "12 Ocean Ave"},
      {"", ""},
      {kArabic, kFsi + kArabic + kPdi},
      {kArabic + "\nOak Lane\n" + kHebrew,
       kFsi + kArabic + kPdi + "\nOak Lane\n" + kFsi + kHebrew + kPdi},
      // The carriage return before a line feed goes with the line feed, outside the isolate.
      {kArabic + "\r\n" + kHebrew + "\n",
       kFsi + kArabic + kPdi + "\r\n" + kFsi + kHebrew + kPdi + "\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(text::isolate_lines(c.value), c.isolated) << c.value;
}

TEST(BidiText, ALineStartingInsideAnIsolateOpensItAgainInItsDirection) {
  struct Case {
    const char *label;
    Lines lines, reopened;
  };
  const Case cases[] = {
      {"no isolate", {"Ann Lee", "12 Ocean Ave"}, {"Ann Lee", "12 Ocean Ave"}},
      {"closed on its line",
       {"a " + kFsi + kArabic + kPdi + " 12", "b"},
       {"a " + kFsi + kArabic + kPdi + " 12", "b"}},
      // A right-to-left name broken after its first word: the digits after it stay out.
      {"right to left",
       {"Grantor " + kFsi + kArabic, kArabic2 + kPdi + " 12 Ocean Ave"},
       {"Grantor " + kFsi + kArabic, kRli + kArabic2 + kPdi + " 12 Ocean Ave"}},
      // The first strong letter of the whole value decides, not that of the piece.
      {"left to right",
       {kFsi + "Asset 6", kArabic + " " + kArabic2 + kPdi + " - $10740.70"},
       {kFsi + "Asset 6", kLri + kArabic + " " + kArabic2 + kPdi + " - $10740.70"}},
      {"over several lines",
       {kFsi + kHebrew, kHebrew, kHebrew + kPdi + " (2)"},
       {kFsi + kHebrew, kRli + kHebrew, kRli + kHebrew + kPdi + " (2)"}},
      // Each line is read by itself: bytes that would make a character across the break do not.
      {"ill-formed bytes at the break",
       {kFsi + kArabic + " \xE2", "\x81\xA8 12"},
       {kFsi + kArabic + " \xE2", kRli + "\x81\xA8 12"}},
      {"nested",
       {kFsi + "Deed " + kFsi + kArabic, kArabic2 + kPdi + " x" + kPdi + " (12)"},
       {kFsi + "Deed " + kFsi + kArabic, kLri + kRli + kArabic2 + kPdi + " x" + kPdi + " (12)"}},
  };
  for (const auto &c : cases) {
    Lines lines = c.lines;
    text::reopen_isolates(lines);
    EXPECT_EQ(lines, c.reopened) << c.label;
  }
}

TEST(BidiText, IsolatesTakeNoRoomInTheWrapOrTheHeadingTest) {
  EXPECT_EQ(text::without_isolates(kFsi + kArabic + kPdi + " 12"), kArabic + " 12");
  EXPECT_FALSE(text::has_isolates("Ann \xE2\x81\xA0 Lee")); // U+2060 word joiner: no isolate
  EXPECT_TRUE(text::has_isolates(kPdi));

  // 70 bytes of words, then a name of 9: one line of 79 bytes, as without the isolates.
  std::string words;
  for (int i = 0; i < 14; ++i)
    words += "abcd ";
  const std::string isolated = words + kFsi + kArabic + kPdi + " " + kHebrew;
  EXPECT_EQ(text::wrap_words(isolated, 80), (Lines{words + kFsi + kArabic + kPdi, kHebrew}));
  EXPECT_EQ(text::wrap_words_measured(isolated, 80, false, 1000,
                                      [](std::string_view s) { return double(s.size()); }),
            (Lines{words + kFsi + kArabic + kPdi, kHebrew}));

  // An upper-case line of 45 bytes with an isolated name is a heading: its isolates (6 bytes)
  // do not make it 50.
  terms_document::TermsFields fields;
  const std::string heading = "ARTICLE IV - GRANTOR " + kArabic + " " + kArabic2 + " " + kArabic;
  ASSERT_EQ(heading.size(), 45u);
  fields.terms =
      "ARTICLE IV - GRANTOR " + kFsi + kArabic + " " + kArabic2 + " " + kArabic + kPdi + "\n";
  const auto doc = terms_document::build_document(fields);
  ASSERT_EQ(doc.body.size(), 1u);
  EXPECT_EQ(doc.body[0].kind, terms_document::Block::Kind::heading);
  EXPECT_EQ(doc.body[0].text, fields.terms.substr(0, fields.terms.size() - 1)); // drawn with them
}

TEST(BidiText, TheTermsDocumentIsolatesTheRecordsValuesInItsLines) {
  terms_document::TermsFields fields;
  fields.trust_name = kArabic + " Trust";
  fields.trust_type = "living";
  fields.state = kHebrew;
  fields.effective_date = kArabic + " 12";
  fields.include_assets = fields.include_documents = true;
  fields.assets.push_back({"Asset 6 investment " + kArabic, "investment", std::nullopt, 1074070,
                           kHebrew + " 12", kArabic});
  fields.assets.push_back({"House", "real_estate", std::nullopt, 100, "1234", "Bank"});
  fields.documents.push_back({kArabic, "12"});
  fields.documents.push_back({"Deed", "deed"});
  const auto doc = terms_document::build_document(fields);
  EXPECT_EQ(doc.title, kArabic + " Trust"); // a line of its own
  EXPECT_EQ(doc.file_title, kArabic + " Trust - Trust Agreement");
  EXPECT_EQ(doc.governing, "A living Trust governed by the laws of " + kFsi + kHebrew + kPdi);
  EXPECT_EQ(*doc.effective, "Effective Date: " + kFsi + kArabic + " 12" + kPdi);
  ASSERT_EQ(doc.schedules.size(), 2u);
  const auto &investment = doc.schedules[1].items.at(0);
  EXPECT_EQ(investment.line, kFsi + "Asset 6 investment " + kArabic + kPdi + "  - $10740.70");
  EXPECT_EQ(investment.details, (Lines{"    Institution: " + kFsi + kArabic + kPdi,
                                       "    Account: " + kFsi + kHebrew + " 12" + kPdi}));
  EXPECT_EQ(doc.schedules[0].items.at(0).line, "House  - $1.00");
  EXPECT_EQ(doc.schedules[0].items.at(0).details,
            (Lines{"    Institution: Bank", "    Account: 1234"}));
  EXPECT_EQ(doc.exhibit->lines, (Lines{kFsi + kArabic + kPdi + " (12)", "Deed (deed)"}));
}

} // namespace
} // namespace vellacorde::services
