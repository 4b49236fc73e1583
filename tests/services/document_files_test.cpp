// The written files, read back by real readers: qpdf, poppler's pdftotext and pdffonts,
// LibreOffice, and libzip for the package itself.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <zip.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/docx_service.hpp"
#include "services/pdf_service.hpp"
#include "services_test_support.hpp"

namespace vellacorde::services {
namespace {

using testing::quoted;
using testing::run_command;
using testing::TempDir;

// Forty em dashes of three bytes each with no space between them, so the rule reads back as a
// single word of 120 bytes and can be compared as a whole line.
const std::string kEmDashRule = [] {
  std::string rule;
  for (int i = 0; i < 40; ++i)
    rule += "\xE2\x80\x94";
  return rule;
}();

// A missing tool fails the test instead of skipping it, and only the first one missing is named.
// ASSERT_TRUE returns without a value, so this helper has to stay void.
void require_tools(std::initializer_list<const char *> tools) {
  for (const char *tool : tools) {
    ASSERT_TRUE(testing::have_tool(tool)) << tool << " is missing: run scripts/install-deps";
  }
}

// Lines of text with runs of white space collapsed, blank lines dropped; pages split at \f.
std::vector<std::vector<std::string>> pages_of_text(const std::string &text) {
  // The list starts with one empty page so that pages.back() is valid before any form feed has
  // been read.
  std::vector<std::vector<std::string>> pages(1);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    for (std::size_t ff; (ff = line.find('\f')) != std::string::npos;) {
      line.erase(ff, 1);
      pages.emplace_back();
    }
    std::istringstream words(line);
    std::string word, joined;
    // Reading by words also drops indents and double spaces: "House  - $250000.00" becomes "House
    // - $250000.00". Lines expected from a PDF are therefore written with single spaces.
    while (words >> word)
      joined += (joined.empty() ? "" : " ") + word;
    if (!joined.empty())
      pages.back().push_back(joined);
  }
  // The form feed after the last page opens a page with nothing on it. Dropping it makes
  // pages.size() the real page count and leaves the last page non-empty; a blank page in the
  // middle is kept. Output without any text gives an empty list.
  while (!pages.empty() && pages.back().empty())
    pages.pop_back();
  return pages;
}

// Each expected line appears, in this order, among the actual lines.
void expect_in_order(const std::vector<std::string> &actual,
                     const std::vector<std::string> &expected) {
  // The position is kept from one expected line to the next, and a match is used up. A line listed
  // twice, such as the rule on page 2 of the terms, must therefore occur twice. Lines in between
  // are passed over.
  std::size_t at = 0;
  for (const auto &line : expected) {
    while (at < actual.size() && actual[at] != line)
      ++at;
    // When the search runs off the end, the assertion leaves the helper here, before the position
    // is moved past the end.
    ASSERT_LT(at, actual.size()) << "missing or out of order: " << line;
    ++at;
  }
}

// The check on the exit code is not fatal because a function that returns a value cannot use
// ASSERT. After a failed run the list may be empty, so callers assert its size before they index
// it.
std::vector<std::vector<std::string>> pdftotext(const std::string &path) {
  auto out = run_command("pdftotext -layout -enc UTF-8 " + quoted(path) + " -");
  EXPECT_EQ(out.exit_code, 0) << out.output;
  return pages_of_text(out.output);
}

// qpdf has a separate exit code for warnings, so zero means neither errors nor warnings. The
// message is checked as well, to show that the streams were really decoded.
void expect_qpdf_check_passes(const std::string &path) {
  auto check = run_command("qpdf --check " + quoted(path));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;
}

// Passes only if the PDF uses exactly Helvetica and Helvetica-Bold, listed in that order. One more
// font, or an embedded one, fails it.
void expect_standard_fonts_not_embedded(const std::string &path) {
  auto fonts = run_command("pdffonts " + quoted(path));
  ASSERT_EQ(fonts.exit_code, 0) << fonts.output;
  auto rows = pages_of_text(fonts.output)[0];
  std::vector<std::string> names;
  // The first two rows are the column titles and the dashes under them.
  for (std::size_t i = 2; i < rows.size(); ++i) {
    std::istringstream row(rows[i]);
    std::string name, type1, type2, encoding, embedded;
    // "Type 1" is two words, so it takes two variables. "Helvetica Type 1 WinAnsi no" gives the
    // name, "Type", "1", the encoding and the embedded flag; the columns after that are ignored.
    row >> name >> type1 >> type2 >> encoding >> embedded;
    EXPECT_EQ(type1 + " " + type2, "Type 1") << rows[i];
    EXPECT_EQ(encoding, "WinAnsi") << rows[i];
    EXPECT_EQ(embedded, "no") << rows[i];
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Helvetica", "Helvetica-Bold"}));
}

// Facts taken from the PDF's objects, which extracted text does not show. They are copied into
// plain strings, so they outlive the QPDF object they came from.
struct PdfFacts {
  std::string title;
  std::vector<std::string> layers;      // the document's optional content groups
  std::vector<std::string> page_layers; // the group each page's content is marked with
  std::vector<std::string> media_boxes;
};

// Layers come in the order of the document's group list and page layers in page order, so
// comparing the two shows whether each page is marked with its own group. A file qpdf cannot open
// throws, which gtest reports as a failure.
PdfFacts read_pdf_facts(const std::string &path) {
  PdfFacts facts;
  QPDF pdf;
  pdf.processFile(path.c_str());
  facts.title = pdf.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value();
  for (auto &group : pdf.getRoot().getKey("/OCProperties").getKey("/OCGs").aitems()) {
    facts.layers.push_back(group.getKey("/Name").getUTF8Value());
  }
  for (auto &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    auto dict = page.getObjectHandle();
    facts.page_layers.push_back(dict.getKey("/Resources")
                                    .getKey("/Properties")
                                    .getKey("/L1")
                                    .getKey("/Name")
                                    .getUTF8Value());
    // The box is kept as PDF source text, hence expected values like "[ 0 0 612 792 ]": 8.5 by 11
    // inches at 72 points to the inch.
    facts.media_boxes.push_back(dict.getKey("/MediaBox").unparse());
  }
  return facts;
}

// The documents print the day they were made, and the tests expect 2026-03-04, so the clock is
// pinned before each test. It is process-wide state, so it is reset afterwards for the tests that
// follow.
class DocumentFiles : public ::testing::Test {
protected:
  void SetUp() override { testing::pin_clock(); }
  void TearDown() override { timeutil::set_clock_for_tests({}); }

  // Each call builds a new value, so a test can change its copy freely. The expected text, page
  // break and layer names in the tests depend on these fields.
  static terms_document::TermsFields sample_terms() {
    terms_document::TermsFields in;
    in.trust_name = "Soci\xC3\xA9t\xC3\xA9 Trust"; // é: WinAnsi holds it, Helvetica prints it
    in.state = "CA";
    in.trust_type = "living";
    in.effective_date = "2024-01-15";
    std::string terms = "ARTICLE I - DECLARATION\n";
    // Parentheses and backslashes are special in PDF strings, and &, < and > in XML, so this one
    // line tries the escaping of both writers.
    terms += "The grantor (\"Ana\") declares 100% & more \\ caf\xC3\xA9 <terms>.\n\n";
    for (int i = 1; i <= 50; ++i)
      terms += "Clause line " + std::to_string(i) + " of the terms.\n";
    terms += "ARTICLE II - TRUSTEES\n";
    in.terms = terms;
    in.include_assets = in.include_documents = true;
    // Values are in cents: 25000000 prints as $250000.00 and 0 as $0.00. House has an empty
    // account and no institution, so no detail lines are expected under it; Savings has both.
    in.assets = {{"House", "real_estate", std::nullopt, 25000000, "", std::nullopt},
                 {"Savings", "bank_account", std::nullopt, 0, "12345678", std::string("Bank")}};
    in.documents = {{"Deed", "deed"}};
    return in;
  }
};

TEST_F(DocumentFiles, TermsPdfReadsBackInRealReaders) {
  require_tools({"qpdf", "pdftotext", "pdffonts"});
  TempDir dir;
  const std::string path = dir.file("terms.pdf");
  auto written =
      PdfService::generate_terms_pdf(terms_document::build_document(sample_terms()), path);
  ASSERT_TRUE(written) << written.error();

  expect_qpdf_check_passes(path);
  expect_standard_fonts_not_embedded(path);

  auto pages = pdftotext(path);
  // Fatal, because pages[1] is read below.
  ASSERT_EQ(pages.size(), 2u);
  expect_in_order(pages[0], {"Soci\xC3\xA9t\xC3\xA9 Trust", "TRUST AGREEMENT",
                             "A living Trust governed by the laws of CA",
                             "Effective Date: 2024-01-15", kEmDashRule, "ARTICLE I - DECLARATION",
                             "The grantor (\"Ana\") declares 100% & more \\ caf\xC3\xA9 <terms>.",
                             "Clause line 1 of the terms.", "Clause line 36 of the terms."});
  expect_in_order(pages[1], {"Clause line 37 of the terms.", "Clause line 50 of the terms.",
                             "ARTICLE II - TRUSTEES", kEmDashRule, "SCHEDULE A - REAL PROPERTY",
                             "House - $250000.00", "SCHEDULE B - FINANCIAL ACCOUNTS",
                             "Savings - $0.00", "Institution: Bank", "Account: 12345678",
                             kEmDashRule, "EXHIBIT - TRUST DOCUMENTS", "Deed (deed)"});
  // The footer is the last line with text on the page. Its parts are searched for separately, so
  // the spacing between them does not matter.
  const std::string footer = pages[1].back();
  EXPECT_NE(footer.find("Generated by Vellacorde - 2026-03-04"), std::string::npos) << footer;
  EXPECT_NE(footer.find("Page 2 of 2"), std::string::npos) << footer;
  for (const auto &line : pages[0])
    EXPECT_EQ(line.find("Page 1 of"), std::string::npos);

  // The title comes from the document information, not the page, and carries the suffix that the
  // printed heading lacks.
  auto facts = read_pdf_facts(path);
  EXPECT_EQ(facts.title, "Soci\xC3\xA9t\xC3\xA9 Trust - Trust Agreement");
  EXPECT_EQ(facts.layers, (std::vector<std::string>{"Page 1", "Page 2"}));
  EXPECT_EQ(facts.page_layers, facts.layers);
  EXPECT_EQ(facts.media_boxes, (std::vector<std::string>{"[ 0 0 612 792 ]", "[ 0 0 612 792 ]"}));
}

TEST_F(DocumentFiles, CertificatePdfReadsBackInRealReaders) {
  require_tools({"qpdf", "pdftotext", "pdffonts"});
  certificate::CertificateFields in;
  in.trust_name = "Rivera Family Trust";
  in.state = "CA";
  in.date = "2024-01-15";
  in.acting_trustees = "Ana Rivera";
  in.successors = "None designated";
  in.grantors = "Luis Rivera, 9 Oak Ave";
  in.revocability = "Revocable";
  in.revoke_power_holders = "Luis Rivera";
  // One entry that contains a semicolon: it is expected back as a single line, not split in two.
  in.powers = {"Invest trust assets; Handle tax matters"};
  in.co_trustee_authority = "N/A - Single trustee";
  in.tax_id = "*****6789";
  in.title_manner = "Ana Rivera, Trustee of the Rivera Family Trust dated 2024-01-15";
  in.trust_id = "trust-1";
  // Read from the pinned clock, which is why page 2 is expected to show 2026-03-04.
  in.date_issued = timeutil::today_ymd();
  TempDir dir;
  const std::string path = dir.file("certificate.pdf");
  auto written = PdfService::generate_certificate_pdf(certificate::build_document(in), path);
  ASSERT_TRUE(written) << written.error();

  expect_qpdf_check_passes(path);
  expect_standard_fonts_not_embedded(path);
  auto pages = pdftotext(path);
  ASSERT_EQ(pages.size(), 2u);
  expect_in_order(
      pages[0],
      {"CERTIFICATE OF TRUST", "1. TRUST NAME AND DATE",
       "Rivera Family Trust (the \"Trust\") was established on 2024-01-15 under the laws of CA.",
       "2. SETTLOR/GRANTOR", "Luis Rivera, 9 Oak Ave", "3. CURRENTLY ACTING TRUSTEE(S)",
       "Ana Rivera", "Successor Trustee: None designated", "This is a Revocable trust.",
       "Person(s) holding power to revoke: Luis Rivera",
       "5. TRUSTEE POWERS (relevant to this transaction)",
       "Invest trust assets; Handle tax matters", "7. TAX IDENTIFICATION NUMBER", "*****6789",
       "9. CONFIRMATION", "Certificate to be incorrect."});
  expect_in_order(pages[1], {"10. TRUST DETAILS", "Trust ID: trust-1", "Date Issued: 2026-03-04",
                             "11. NOTARY ACKNOWLEDGMENT",
                             "Trustee Signature: _____________________ Date: _______",
                             "Printed Name: __________________________"});
  auto facts = read_pdf_facts(path);
  EXPECT_EQ(facts.title, "Rivera Family Trust - Certificate of Trust");
  // The certificate's first group is called "Layer 1", whereas the terms PDF has "Page 1". The
  // second follows the same pattern in both.
  EXPECT_EQ(facts.layers, (std::vector<std::string>{"Layer 1", "Page 2"}));
}

TEST_F(DocumentFiles, ControlCharactersNeverPrint) {
  require_tools({"pdftotext", "pdffonts"});
  struct Case {
    const char *label;
    std::string extra; // decides the fonts
    bool standard_fonts;
  };
  // The same text is tried with both kinds of font: the Cyrillic word is outside WinAnsi, so it
  // rules out the standard fonts.
  const Case cases[] = {
      {"Helvetica", "", true},
      {"embedded fonts", " \xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0", false}, // Ольга
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // A bell, U+FFFE and DEL in the name; a start-of-heading, an escape and a tab in the terms.
    auto input = sample_terms();
    // A hex escape takes in every hex digit that follows it. The space after \x07 ends it here;
    // with "F" directly behind, it would be read as one larger number.
    input.trust_name = "Rivera\x07 Family\xEF\xBF\xBE Trust\x7F" + c.extra;
    // The two kinds are expected to differ: control characters vanish without a gap, while the tab
    // leaves a space, giving "Clause one of two".
    input.terms = "Clause\x01 one\x1B of\ttwo\n";
    auto certificate = certificate::CertificateFields{};
    certificate.trust_name = input.trust_name;
    certificate.grantors = "Ann\x02 Grant\xEF\xBF\xBF";
    certificate.powers = {""};
    TempDir dir;
    const std::string terms = dir.file("terms.pdf"), cert = dir.file("certificate.pdf");
    ASSERT_TRUE(PdfService::generate_terms_pdf(terms_document::build_document(input), terms));
    ASSERT_TRUE(
        PdfService::generate_certificate_pdf(certificate::build_document(certificate), cert));
    // The certificate's sentence is matched only up to "established on", since its date and state
    // are not set here.
    for (const auto &[path, expected] :
         {std::pair{terms,
                    std::vector<std::string>{"Rivera Family Trust" + c.extra, "Clause one of two"}},
          std::pair{cert, std::vector<std::string>{"Rivera Family Trust" + c.extra +
                                                       " (the \"Trust\") was established on",
                                                   "Ann Grant"}}}) {
      auto out = run_command("pdftotext -raw -enc UTF-8 " + quoted(path) + " -");
      ASSERT_EQ(out.exit_code, 0) << out.output;
      for (const auto &line : expected)
        EXPECT_NE(out.output.find(line), std::string::npos) << line << "\n" << out.output;
      // U+FFFD in the output would mean a character had been replaced instead of dropped. U+FFFE
      // is caught above, where it would split the expected "Family Trust".
      EXPECT_EQ(out.output.find("\xEF\xBF\xBD"), std::string::npos) << out.output;
      for (char control : {'\x01', '\x02', '\x07', '\x1B', '\x7F'})
        EXPECT_EQ(out.output.find(control), std::string::npos) << out.output;
      if (c.standard_fonts)
        expect_standard_fonts_not_embedded(path);
    }
  }
}

std::map<std::string, std::string> unzip(const std::string &path) {
  std::map<std::string, std::string> entries;
  int error = 0;
  // ZIP_CHECKCONS makes libzip compare the archive's headers with each other, so an inconsistent
  // package already fails to open.
  zip_t *archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  EXPECT_NE(archive, nullptr) << "zip error " << error;
  if (!archive)
    return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    entries[st.name] = data;
  }
  zip_close(archive);
  return entries;
}

// The visible text of each paragraph of the document part, entities decoded.
std::vector<std::string> paragraph_texts(const std::string &xml) {
  std::vector<std::string> texts;
  // An empty paragraph matches the first branch, leaves group 1 unset and so gives "". The lazy
  // match stops at the nearest closing tag; a greedy one would join all paragraphs into one. The
  // dot does not match a line break, so a paragraph has to be on one line of the XML.
  const std::regex paragraph("<w:p/>|<w:p>(.*?)</w:p>");
  const std::regex run_text("<w:t[^>]*>([^<]*)</w:t>");
  for (std::sregex_iterator it(xml.begin(), xml.end(), paragraph), end; it != end; ++it) {
    // The inner iterator points into this string, so it needs a named copy that lives as long as
    // the loop.
    std::string inner = (*it)[1].str(), text;
    for (std::sregex_iterator r(inner.begin(), inner.end(), run_text); r != end; ++r) {
      text += (*r)[1].str();
    }
    // The ampersand comes last: "&amp;lt;" has to end as the text "&lt;", but decoding "&amp;"
    // first would turn it into "<". Other entities stay as they are, so the quotes around Ana must
    // be stored plain.
    for (auto [entity, plain] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
      for (std::size_t at; (at = text.find(entity)) != std::string::npos;) {
        text.replace(at, std::string(entity).size(), plain);
      }
    }
    texts.push_back(text);
  }
  return texts;
}

TEST_F(DocumentFiles, TermsDocxIsAPackageLibreOfficeConverts) {
  require_tools({"soffice", "pdftotext"});
  TempDir dir;
  const std::string path = dir.file("terms.docx");
  auto input = sample_terms();
  input.trust_name += " \xE4\xBF\xA1"; // 信: the DOCX keeps every character
  input.terms = "ARTICLE I - DECLARATION\n  The grantor (\"Ana\") & <co> declare.\n\n";
  auto written = DocxService::generate_terms_docx(terms_document::build_document(input), path);
  ASSERT_TRUE(written) << written.error();

  auto entries = unzip(path);
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_TRUE(entries.count("[Content_Types].xml") && entries.count("_rels/.rels") &&
              entries.count("word/document.xml"));
  const std::string &xml = entries["word/document.xml"];
  // The whole list is compared, so a paragraph too many or too few fails. Indents, double spaces
  // and empty paragraphs count here, unlike in the PDF checks. The terms end in two line feeds,
  // which gives one empty paragraph before the rule.
  EXPECT_EQ(paragraph_texts(xml),
            (std::vector<std::string>{"Soci\xC3\xA9t\xC3\xA9 Trust \xE4\xBF\xA1",
                                      "TRUST AGREEMENT",
                                      "A living Trust governed by the laws of CA",
                                      "Effective Date: 2024-01-15",
                                      std::string(terms_document::kRule),
                                      "ARTICLE I - DECLARATION",
                                      "  The grantor (\"Ana\") & <co> declare.",
                                      "",
                                      std::string(terms_document::kRule),
                                      "",
                                      "SCHEDULE A - REAL PROPERTY",
                                      "House  - $250000.00",
                                      "",
                                      "SCHEDULE B - FINANCIAL ACCOUNTS",
                                      "Savings  - $0.00",
                                      "    Institution: Bank",
                                      "    Account: 12345678",
                                      "",
                                      "",
                                      "EXHIBIT - TRUST DOCUMENTS",
                                      "Deed (deed)",
                                      "Generated by Vellacorde - 2026-03-04"}));

  // LibreOffice reads the package and lays it out at the intended sizes.
  const std::string profile = "file://" + (dir.path / "profile").string();
  // A profile inside the temporary directory keeps the run apart from the user's own settings and
  // from a LibreOffice that is already open.
  auto converted =
      run_command("soffice --headless --norestore -env:UserInstallation=" + quoted(profile) +
                  " --convert-to pdf --outdir " + quoted(dir.path.string()) + " " + quoted(path));
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  const std::string pdf = dir.file("terms.pdf");
  // soffice can exit with zero without having written anything, so the output file is checked too.
  ASSERT_TRUE(std::filesystem::exists(pdf)) << converted.output;
  auto pages = pdftotext(pdf);
  ASSERT_FALSE(pages.empty());
  expect_in_order(pages[0], {"Soci\xC3\xA9t\xC3\xA9 Trust \xE4\xBF\xA1", "TRUST AGREEMENT",
                             "Effective Date: 2024-01-15", "ARTICLE I - DECLARATION",
                             "The grantor (\"Ana\") & <co> declare.", "SCHEDULE A - REAL PROPERTY",
                             "House - $250000.00", "Account: 12345678", "Deed (deed)",
                             "Generated by Vellacorde - 2026-03-04"});

  // Word boxes are proportional to the font size: title 28 pt, body 11 pt, note 9 pt.
  auto boxes = run_command("pdftotext -bbox " + quoted(pdf) + " -");
  std::map<std::string, double> height;
  const std::regex word(
      R"re(<word xMin="[^"]*" yMin="([^"]*)" xMax="[^"]*" yMax="([^"]*)">([^<]*)</word>)re");
  for (std::sregex_iterator it(boxes.output.begin(), boxes.output.end(), word), end; it != end;
       ++it) {
    // Groups 1 and 2 are the top and bottom of the box, and group 3 is the word. emplace keeps the
    // first box of a repeated word: "Trust" keeps its height from the title, not from the smaller
    // lines below. Words measured here should occur in one size only.
    height.emplace((*it)[3].str(), std::stod((*it)[2].str()) - std::stod((*it)[1].str()));
  }
  // Reading a missing word with [] would add it with height 0, so their presence is asserted
  // first.
  ASSERT_TRUE(height.count("Soci\xC3\xA9t\xC3\xA9") && height.count("declare.") &&
              height.count("Generated") && height.count("DECLARATION"));
  const double title = height["Soci\xC3\xA9t\xC3\xA9"];
  // A line box is about 1.1 to 1.4 times the point size, whatever font stands in.
  EXPECT_GT(title, 28 * 1.0);
  // The height must lie between 28 and 44.8 points; a line box of 1.2 times the size gives 33.6.
  EXPECT_LT(title, 28 * 1.6);
  // Dividing by the title's height cancels the font's own line factor and leaves the ratio of
  // sizes. 12/28 is about 0.429 and 11/28 about 0.393, so a heading set at body size misses by
  // more than the 0.02 allowed.
  EXPECT_NEAR(height["DECLARATION"] / title, 12.0 / 28.0, 0.02);
  EXPECT_NEAR(height["declare."] / title, 11.0 / 28.0, 0.02);
  EXPECT_NEAR(height["Generated"] / title, 9.0 / 28.0, 0.02);
}

} // namespace
} // namespace vellacorde::services
