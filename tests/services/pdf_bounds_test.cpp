// Both PDFs with the long texts of real trusts (a 67-character name, full addresses, long
// asset and document names, wide headings, a word wider than the page), in the standard
// Helvetica and in embedded fonts, read back by pdftotext: every word stays inside the
// margins, no two lines overlap, and nothing is lost at the breaks.
#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/bidi_text.hpp"
#include "services/pdf_service.hpp"
#include "services/text_layout.hpp"
#include "services_test_support.hpp"

namespace vellacorde::services {
namespace {

using testing::quoted;
using testing::run_command;
using testing::TempDir;

constexpr double kPt = 72 / 25.4;  // points per millimetre
constexpr double kSlack = 0.5;     // pt: rounding in the reader's boxes
constexpr double kTouch = 0.01;    // pt: boxes that share more than this overlap
const double kLeft = 20 * kPt;     // the left margin
const double kRight = 612 - kLeft; // the right margin, as far from the edge

struct Word {
  double x_min, y_min, x_max, y_max;
  std::string text;
};

std::string unescape(std::string text) {
  for (auto [entity, plain] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, std::string(entity).size(), plain);
  }
  return text;
}

// Each page's words with their boxes (points, from the top-left corner).
std::vector<std::vector<Word>> word_boxes(const std::string &pdf) {
  auto out = run_command("pdftotext -bbox " + quoted(pdf) + " -");
  EXPECT_EQ(out.exit_code, 0) << out.output;
  std::vector<std::vector<Word>> pages;
  const std::regex item(R"re(<page |<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" )re"
                        R"re(yMax="([^"]*)">([^<]*)</word>)re");
  for (std::sregex_iterator it(out.output.begin(), out.output.end(), item), end; it != end; ++it) {
    if ((*it)[1].length() == 0) {
      pages.emplace_back();
      continue;
    }
    pages.back().push_back(Word{std::stod((*it)[1].str()), std::stod((*it)[2].str()),
                                std::stod((*it)[3].str()), std::stod((*it)[4].str()),
                                unescape((*it)[5].str())});
  }
  return pages;
}

// The text without any white space, so that words broken over lines read whole.
std::string squeezed(const std::string &text) {
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out += c;
  return out;
}

std::string all_text(const std::string &pdf) {
  auto out = run_command("pdftotext -enc UTF-8 " + quoted(pdf) + " -");
  EXPECT_EQ(out.exit_code, 0) << out.output;
  return out.output;
}

void expect_inside_and_apart(const std::string &pdf) {
  const auto pages = word_boxes(pdf);
  ASSERT_FALSE(pages.empty());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto &words = pages[p];
    for (const auto &w : words) {
      EXPECT_GE(w.x_min, kLeft - kSlack) << "page " << p + 1 << ": " << w.text;
      EXPECT_LE(w.x_max, kRight + kSlack) << "page " << p + 1 << ": " << w.text;
      EXPECT_GE(w.y_min, 0) << w.text;
      EXPECT_LE(w.y_max, 792) << w.text;
    }
    // Boxes reach from the font's ascent to its descent: lines set too close touch.
    for (std::size_t i = 0; i < words.size(); ++i) {
      for (std::size_t j = i + 1; j < words.size(); ++j) {
        const auto &a = words[i], &b = words[j];
        const double wide = std::min(a.x_max, b.x_max) - std::max(a.x_min, b.x_min);
        const double high = std::min(a.y_max, b.y_max) - std::max(a.y_min, b.y_min);
        EXPECT_FALSE(wide > kTouch && high > kTouch)
            << "page " << p + 1 << ": \"" << a.text << "\" overlaps \"" << b.text << "\"";
      }
    }
  }
}

const std::string kLongName =
    "The Jonathan and Elizabeth Worthington Family Revocable Living Trust";
const std::string kAddress = "12345 Pacific Coast Highway, Apartment 4B, Malibu, California 90265";
const std::string kWideWord = std::string(90, 'W'); // far wider than a line at 10 pt

terms_document::TermsFields long_terms(const std::string &extra) {
  terms_document::TermsFields in;
  in.trust_name = kLongName;
  in.state = "California";
  in.trust_type = "revocable";
  in.effective_date = "2024-01-15";
  in.terms = "ARTICLE XLVIII - WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\n" // a heading of 49 bytes
             "The grantor " +
             extra + " declares " + kWideWord +
             " and the trustees accept.\n"
             "WITNESSETH THAT THE GRANTOR HEREBY TRANSFERS THE PROPERTY DESCRIBED BELOW:\n";
  in.include_assets = in.include_documents = true;
  in.assets = {{"Residential real estate at " + kAddress + " with improvements", "real_estate",
                std::nullopt, 250000000, "", std::nullopt},
               {"Brokerage account", "investment", std::nullopt, 12345,
                "ACCT-0000-1111-2222-3333-4444-5555-6666-7777-8888-9999-0000-1111-2222",
                std::string("Worthington Pacific Coast Regional Savings and Investment Bank, "
                            "Trust Services Department")}};
  in.documents = {{"Declaration of Trust with Schedules A through E and the Certificate of "
                   "Trust, signed and notarized",
                   "declaration_of_trust"},
                  {"Grant Deed", "deed"}};
  return in;
}

const std::string kGrantorName = "Jonathan Worthington";

certificate::CertificateFields long_certificate(const std::string &extra) {
  certificate::CertificateFields in;
  in.trust_name = kLongName;
  in.state = "California";
  in.date = "2024-01-15";
  in.acting_trustees = text::bidi_isolate("Elizabeth Anne Worthington-Montgomery " + extra) +
                       " - " + text::bidi_isolate(kAddress);
  in.successors = "Jonathan Alexander Worthington-Montgomery the Third, of Malibu, California";
  in.grantors = text::bidi_isolate(kGrantorName) + ", " + text::bidi_isolate(kAddress);
  in.revocability = "Revocable";
  in.revoke_power_holders = "Jonathan Worthington and Elizabeth Anne Worthington-Montgomery, "
                            "acting together or alone";
  in.powers = {"Buy, sell, convey, pledge, mortgage, lease, or transfer title to real or "
               "personal property; " +
               kWideWord};
  in.co_trustee_authority = "N/A - Single trustee";
  in.tax_id = "*****6789";
  in.title_manner =
      "Elizabeth Anne Worthington-Montgomery, Trustee of the " + kLongName + " dated 2024-01-15";
  in.trust_id = "0f6c5a1e-0000-4000-8000-000000000001";
  in.date_issued = timeutil::today_ymd();
  return in;
}

struct FontPath {
  const char *label;
  std::string extra; // a word in the text that decides the fonts
};
const FontPath kFontPaths[] = {
    {"Helvetica", "Ann"}, {"embedded fonts", "\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0"}, // Ольга
};

// For each font path: the PDF written from `make`'s input (given the path's word) keeps every
// word inside the margins and apart, and gives each of `wholes` of that input back unbroken.
template <class Make, class Write, class Wholes>
void expect_laid_out_on_each_font_path(const char *file, Make make, Write write, Wholes wholes) {
  for (const auto &path : kFontPaths) {
    SCOPED_TRACE(path.label);
    TempDir dir;
    const std::string pdf = dir.file(file);
    const auto input = make(path.extra);
    auto written = write(input, pdf);
    ASSERT_TRUE(written) << written.error();
    expect_inside_and_apart(pdf);
    const std::string text = squeezed(all_text(pdf));
    for (const std::string &whole : wholes(input))
      EXPECT_NE(text.find(squeezed(whole)), std::string::npos) << whole << "\n" << text;
  }
}

class PdfBounds : public ::testing::Test {
protected:
  void SetUp() override {
    testing::pin_clock();
    for (const char *tool : {"pdftotext", "qpdf"})
      ASSERT_TRUE(testing::have_tool(tool)) << tool << " is missing: run scripts/install-deps";
  }
  void TearDown() override { timeutil::set_clock_for_tests({}); }
};

TEST_F(PdfBounds, TermsKeepEveryWordOnThePage) {
  expect_laid_out_on_each_font_path(
      "terms.pdf", long_terms,
      [](const auto &input, const std::string &pdf) {
        return PdfService::generate_terms_pdf(terms_document::build_document(input), pdf);
      },
      [](const auto &input) {
        return std::vector<std::string>{input.trust_name,
                                        "A revocable Trust governed by the laws of California",
                                        input.terms.substr(0, input.terms.find('\n')),
                                        kWideWord,
                                        input.assets[0].name,
                                        "Account: " + input.assets[1].account_number,
                                        "Institution: " + *input.assets[1].institution,
                                        terms_document::document_line(input.documents[0])};
      });
}

TEST_F(PdfBounds, CertificateKeepsEveryWordOnThePage) {
  expect_laid_out_on_each_font_path(
      "certificate.pdf", long_certificate,
      [](const auto &input, const std::string &pdf) {
        return PdfService::generate_certificate_pdf(certificate::build_document(input), pdf);
      },
      [](const auto &input) {
        return std::vector<std::string>{
            kLongName + " (the \"Trust\") was established on 2024-01-15 under the laws of "
                        "California.",
            text::without_isolates(input.grantors),
            text::without_isolates(input.acting_trustees),
            "Successor Trustee: " + input.successors,
            "Person(s) holding power to revoke: " + input.revoke_power_holders,
            input.powers.front(),
            input.title_manner,
        };
      });
}

} // namespace
} // namespace vellacorde::services
