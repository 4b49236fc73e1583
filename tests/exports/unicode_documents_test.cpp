// Names in any script through the terms and certificate PDF exports, read back by real
// readers: pdftotext gives the name back, pdffonts shows embedded subsets exactly when
// WinAnsi cannot hold the text, qpdf finds the file sound, and long CJK text stays within
// the right margin.
#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "exports_fixture.hpp"
#include "services/services_test_support.hpp"

namespace vellacorde::exports_test {
namespace {

using services::testing::have_tool;
using services::testing::quoted;
using services::testing::run_command;

struct FontRow {
  std::string name, type, emb, sub, uni;
};

// pdffonts' table, read from the right: object id (two columns), uni, sub, emb.
std::vector<FontRow> pdffonts(const std::string &file) {
  auto out = run_command("pdffonts " + quoted(file));
  EXPECT_EQ(out.exit_code, 0) << out.output;
  std::vector<FontRow> rows;
  std::istringstream in(out.output);
  std::string line;
  for (int header = 0; header < 2 && std::getline(in, line); ++header) {
  }
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
      w.push_back(word);
    if (w.size() < 7)
      continue;
    std::size_t n = w.size();
    std::string type;
    for (std::size_t i = 1; i + 6 < n; ++i)
      type += (type.empty() ? "" : " ") + w[i];
    rows.push_back({w[0], type, w[n - 5], w[n - 4], w[n - 3]});
  }
  return rows;
}

std::string pdftotext(const std::string &file, const std::string &options = "") {
  auto out = run_command("pdftotext -enc UTF-8 " + options + quoted(file) + " -");
  EXPECT_EQ(out.exit_code, 0) << out.output;
  return out.output;
}

// The text without the bidi embedding marks (U+202A to U+202E) that pdftotext puts around a
// right-to-left word in a left-to-right line.
std::string without_embedding_marks(std::string text) {
  for (std::size_t at = 0; (at = text.find("\xE2\x80", at)) != std::string::npos;) {
    const auto third = static_cast<unsigned char>(at + 2 < text.size() ? text[at + 2] : 0);
    if (third >= 0xAA && third <= 0xAE)
      text.erase(at, 3);
    else
      at += 3;
  }
  return text;
}

void expect_qpdf_check_passes(const std::string &file) {
  auto check = run_command("qpdf --check " + quoted(file));
  EXPECT_EQ(check.exit_code, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos)
      << check.output;
}

struct NameCase {
  const char *label;
  const char *name;
  bool embedded; // false: WinAnsi holds it, the standard Helvetica sets it
};

class UnicodeDocuments : public ExportsTest {
protected:
  void SetUp() override {
    ExportsTest::SetUp();
    for (const char *tool : {"pdftotext", "pdffonts", "qpdf"})
      ASSERT_TRUE(have_tool(tool)) << tool << " is missing: run scripts/install-deps";
  }

  // A living trust whose grantor (and so its power holder) and primary trustee bear `name`.
  std::string trust_of(const std::string &name) {
    std::string id = trust("Family Trust");
    add("grantor", id, name);
    add("trustee", id, name, {{"role", "primary"}});
    return id;
  }
  std::string export_pdf(const char *command, const std::string &id, const std::string &file) {
    // The path; with a notice beside it where some characters could not be printed.
    const Json reply = Json::parse(t.call(command, {{"trustId", id}, {"outputPath", path(file)}}));
    EXPECT_EQ(reply.is_object() ? reply["output_path"] : reply, path(file));
    return path(file);
  }
  // The terms and the certificate PDF of a trust whose parties bear the case's name: each gives
  // the name back and passes qpdf's check, and `check` looks further at its file and text.
  template <class Check> void in_both_pdfs(const NameCase &c, Check check) {
    const std::string id = trust_of(c.name);
    for (const char *command : {"export_terms_pdf", "export_certificate_pdf"}) {
      SCOPED_TRACE(command);
      const std::string file =
          export_pdf(command, id, std::string(c.label) + "-" + command + ".pdf");
      const std::string text = pdftotext(file);
      EXPECT_NE(text.find(c.name), std::string::npos) << text;
      expect_qpdf_check_passes(file);
      check(file, text);
    }
  }
};

const NameCase kNames[] = {
    {"Chinese", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", true},                 // 王小明
    {"Japanese", "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E", true},    // 山田太郎
    {"Korean", "\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80", true},                  // 김민준
    {"Greek", "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", true},               // Σοφία
    {"Cyrillic", "\xD0\x9E\xD0\xBB\xD1\x8C\xD0\xB3\xD0\xB0", true},            // Ольга
    {"LatinExtended", "\xC5\x81ukasz \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87", true}, // Łukasz Żółć
    {"WinAnsiOnly", "Jos\xC3\xA9 M\xC3\xBCller", false},                       // José Müller
};

TEST_F(UnicodeDocuments, EveryNamePrintsInBothPdfs) {
  for (const auto &c : kNames) {
    SCOPED_TRACE(c.label);
    in_both_pdfs(c, [&](const std::string &file, const std::string &text) {
      EXPECT_EQ(text.find('?'), std::string::npos) << text;
      auto fonts = pdffonts(file);
      ASSERT_FALSE(fonts.empty());
      for (const auto &font : fonts) {
        if (c.embedded) {
          // Every font an embedded subset with a map back to Unicode; no Helvetica left over.
          EXPECT_NE(font.name.find('+'), std::string::npos) << font.name;
          EXPECT_EQ(font.type.rfind("CID ", 0), 0u) << font.type;
          EXPECT_EQ(font.emb + font.sub + font.uni, "yesyesyes") << font.name;
        } else {
          EXPECT_EQ(font.emb, "no") << font.name;
          EXPECT_EQ(font.name.rfind("Helvetica", 0), 0u) << font.name;
        }
      }
    });
  }
}

TEST_F(UnicodeDocuments, CjkFontsEmbedAsCffAndLatinAsTrueType) {
  // A Latin name beside a CJK one: two families, one subset each, each of its own kind.
  const std::string id = trust_of("\xC5\x81ukasz \xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E");
  auto fonts = pdffonts(export_pdf("export_terms_pdf", id, "mixed.pdf"));
  std::vector<std::string> seen;
  for (const auto &font : fonts)
    seen.push_back(font.name.substr(font.name.find('+') + 1) + " " + font.type);
  auto has = [&](const std::string &family, const std::string &type) {
    return std::any_of(seen.begin(), seen.end(), [&](const std::string &s) {
      return s.rfind(family, 0) == 0 && s.find(type) != std::string::npos;
    });
  };
  EXPECT_TRUE(has("LiberationSans ", "CID TrueType")) << ::testing::PrintToString(seen);
  EXPECT_TRUE(has("LiberationSans-Bold ", "CID TrueType")) << ::testing::PrintToString(seen);
  EXPECT_TRUE(has("NotoSansCJK", "CID Type 0C")) << ::testing::PrintToString(seen);
  // Subset once per font per document: no font appears twice.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// Names written right to left or in joined scripts: printed shaped, in visual order, and
// given back by pdftotext in the order they were typed.
const NameCase kShapedNames[] = {
    // مريم سلامة: its lam and alef print as one glyph
    {"Arabic", "\xD9\x85\xD8\xB1\xD9\x8A\xD9\x85 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\xD8\xA9", true},
    {"Hebrew", "\xD7\xA9\xD7\xA8\xD7\x94 \xD7\x9B\xD7\x94\xD7\x9F", true}, // שרה כהן
    {"Devanagari",
     "\xE0\xA4\xAA\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE "
     "\xE0\xA4\xB6\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE\xE0\xA4\xBE",
     true}, // प्रिया शर्मा
    {"Thai",
     "\xE0\xB8\xAA\xE0\xB8\xA1\xE0\xB8\x8A\xE0\xB8\xB2\xE0\xB8\xA2 "
     "\xE0\xB9\x83\xE0\xB8\x88\xE0\xB8\x94\xE0\xB8\xB5",
     true}, // สมชาย ใจดี
};

TEST_F(UnicodeDocuments, ShapedNamesReadBackInTheirOwnOrder) {
  for (const auto &c : kShapedNames) {
    SCOPED_TRACE(c.label);
    in_both_pdfs(c, [](const std::string &, const std::string &text) {
      EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text; // every letter has a glyph
    });
  }
}

TEST_F(UnicodeDocuments, RightToLeftWordsSitInVisualOrderBesideLatinOnes) {
  // In a left-to-right line the Arabic name keeps its place between the Latin words; read
  // back in content order, every word is in typed order.
  const std::string arabic = "\xD9\x85\xD8\xB1\xD9\x8A\xD9\x85"; // مريم
  const std::string id = trust_of("Ana " + arabic + " Grant");
  const std::string text = without_embedding_marks(
      pdftotext(export_pdf("export_certificate_pdf", id, "mixed.pdf"), "-raw "));
  EXPECT_NE(text.find("Ana " + arabic + " Grant"), std::string::npos) << text;
}

TEST_F(UnicodeDocuments, AnAddressOpeningWithDigitsStaysAfterARightToLeftName) {
  // The bidi rules read digits after Arabic letters as Arabic numbers: unless the name is
  // isolated, ", 12" joins its run and the line prints "12 ,<name> Ocean Ave".
  const std::string arabic = "\xD9\x85\xD8\xB1\xD9\x8A\xD9\x85"; // مريم
  // pdftotext -bbox gives the letters of a right-to-left word in the order they print.
  const std::string printed = "\xD9\x85\xD9\x8A\xD8\xB1\xD9\x85"; // ميرم
  const std::string id = trust("Family Trust");
  add("grantor", id, arabic, {{"address", "12 Ocean Ave"}});
  add("trustee", id, "Ann Lee", {{"role", "primary"}});
  reveal(true);
  const std::string file = export_pdf("export_certificate_pdf", id, "address.pdf");
  auto boxes = run_command("pdftotext -bbox " + quoted(file) + " -");
  ASSERT_EQ(boxes.exit_code, 0) << boxes.output;
  const std::regex word(R"re(<word xMin="([^"]*)" yMin="([^"]*)" [^>]*>([^<]*)</word>)re");
  struct Word {
    double x, y;
    std::string text;
  };
  // The name is on the first page; other pages have lines at the same height.
  const std::string first_page =
      boxes.output.substr(0, boxes.output.find("<page", boxes.output.find("<page") + 1));
  std::vector<Word> words;
  for (std::sregex_iterator it(first_page.begin(), first_page.end(), word), end; it != end; ++it)
    words.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str()),
                     without_embedding_marks((*it)[3].str())});
  auto named = std::find_if(words.begin(), words.end(), [&](const Word &w) {
    return w.text.find(printed) != std::string::npos;
  });
  ASSERT_NE(named, words.end()) << boxes.output;
  // The words of the grantor's line (the one with the name), left to right.
  std::vector<std::pair<double, std::string>> line;
  for (const auto &w : words)
    if (std::abs(w.y - named->y) < 1)
      line.emplace_back(w.x, w.text);
  std::sort(line.begin(), line.end());
  std::string shown;
  for (const auto &[x, text] : line)
    shown += (shown.empty() ? "" : " ") + text;
  EXPECT_EQ(shown, printed + ", 12 Ocean Ave");
}

TEST_F(UnicodeDocuments, EmojiPrintFromTheMonochromeEmojiFont) {
  const std::string emoji = "\xF0\x9F\x98\x80";     // 😀
  const std::string uncovered = "\xF3\xBF\xBF\xBD"; // U+FFFFD: no font has it
  const std::string id = trust_of("Ana " + emoji + " Grant " + uncovered);
  const std::string file = export_pdf("export_terms_pdf", id, "emoji.pdf");
  const std::string text = pdftotext(file);
  // The text layer keeps each character, whatever glyph printed it.
  EXPECT_NE(text.find("Ana " + emoji + " Grant " + uncovered), std::string::npos) << text;
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << text;
  EXPECT_EQ(text.find('?'), std::string::npos) << text;
  std::vector<std::string> names;
  for (const auto &font : pdffonts(file))
    names.push_back(font.name.substr(font.name.find('+') + 1));
  EXPECT_NE(std::find(names.begin(), names.end(), "Symbola"), names.end())
      << ::testing::PrintToString(names);
  expect_qpdf_check_passes(file);
}

// A name with characters no installed font has (U+10FFFD, U+F0000 in private use) still
// exports, each printed as the replacement mark and kept in the text layer; the reply gives
// the path and says how many characters that was, as many as the page's text holds.
TEST_F(UnicodeDocuments, CharactersNoFontHasAreCountedInTheReply) {
  const std::string unprintable = "\xF4\x8F\xBF\xBD\xF3\xB0\x80\x80";
  const std::string id = trust_of("Ada " + unprintable + " Lovelace");
  for (const char *command : {"export_terms_pdf", "export_certificate_pdf"}) {
    SCOPED_TRACE(command);
    const std::string file = path(std::string(command) + ".pdf");
    const Json reply = Json::parse(t.call(command, {{"trustId", id}, {"outputPath", file}}));
    ASSERT_TRUE(reply.is_object()) << reply.dump();
    EXPECT_EQ(reply["output_path"], file);
    const std::string text = pdftotext(file);
    std::size_t printed = 0;
    for (std::size_t at = 0; (at = text.find(unprintable, at)) != std::string::npos; ++at)
      printed += 2;
    ASSERT_GE(printed, 2u) << text;
    EXPECT_EQ(reply["notice"], fmt::format("{} characters could not be printed: no installed "
                                           "font has them",
                                           printed));
    expect_qpdf_check_passes(file);
  }
  // The DOCX leaves drawing to its reader: its reply stays the path.
  EXPECT_EQ(t.call("export_terms_docx", {{"trustId", id}, {"outputPath", path("t.docx")}}),
            Json(path("t.docx")).dump());
}

TEST_F(UnicodeDocuments, LongCjkTextWrapsWithinTheRightMargin) {
  // A name of 150 CJK characters: one "word" without spaces, far wider than the page.
  std::string name;
  for (int i = 0; i < 50; ++i)
    name += "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E";
  const std::string id = trust_of(name);
  const std::string file = export_pdf("export_terms_pdf", id, "long.pdf");
  auto boxes = run_command("pdftotext -bbox " + quoted(file) + " -");
  ASSERT_EQ(boxes.exit_code, 0) << boxes.output;

  const double right_margin = 612 - 20 * 72 / 25.4;
  const std::regex word(
      R"re(<word xMin="([^"]*)" yMin="[^"]*" xMax="([^"]*)" [^>]*>([^<]*)</word>)re");
  std::string all;
  int words = 0;
  for (std::sregex_iterator it(boxes.output.begin(), boxes.output.end(), word), end; it != end;
       ++it, ++words) {
    EXPECT_LE(std::stod((*it)[2].str()), right_margin + 0.5) << (*it)[3].str();
    EXPECT_GE(std::stod((*it)[1].str()), 20 * 72 / 25.4 - 0.5) << (*it)[3].str();
    all += (*it)[3].str();
  }
  ASSERT_GT(words, 0);
  // Nothing was lost at the breaks: the name is there whole, line pieces joined.
  EXPECT_NE(all.find(name), std::string::npos);
}

} // namespace
} // namespace vellacorde::exports_test
