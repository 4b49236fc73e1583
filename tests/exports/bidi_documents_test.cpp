// Values beside Arabic and Hebrew names in the terms PDF and DOCX, read back as drawn: the
// PDF's words by position (pdftotext -bbox), the DOCX as LibreOffice lays it out. An amount,
// a bracket or digits after a right-to-left name stay after it, where the line puts them,
// instead of joining the name's run; the preview and the JSON file keep the plain text.
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "exports_fixture.hpp"
#include "services/services_test_support.hpp"

namespace vellacorde::exports_test {
namespace {

using services::testing::have_tool;
using services::testing::quoted;
using services::testing::run_command;

const std::string kArabic = "\xD9\x85\xD8\xAD\xD9\x85\xD8\xAF"; // محمد
const std::string kArabic2 = "\xD8\xB9\xD8\xA8\xD8\xAF";        // عبد
const std::string kWill = "\xD9\x88\xD8\xB5\xD9\x8A\xD8\xA9";   // وصية
const std::string kHebrew = "\xD7\xA9\xD7\xA8\xD7\x94";         // שרה
const std::string kHebrew2 = "\xD7\x9B\xD7\x94\xD7\x9F";        // כהן
const std::string kDavid = "\xD7\x93\xD7\x95\xD7\x93";          // דוד
const std::string kLevi = "\xD7\x9C\xD7\x95\xD7\x99";           // לוי
const std::vector<std::string> kTypedWords = {kArabic,  kArabic2, kWill, kHebrew,
                                              kHebrew2, kDavid,   kLevi};

std::u32string decoded(const std::string &s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (int k = 1; k < n && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += c;
    i += n;
  }
  return out;
}

std::string encoded(const std::u32string &s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Hebrew, Arabic and their presentation forms.
bool right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF);
}

// A word as drawn: without the isolates, marks and embeddings that readers give back around
// right-to-left text; a right-to-left word as it was typed, whether the reader gives its
// letters in the order they print (poppler on our PDF) or the order they were typed.
std::string as_typed(const std::string &word) {
  std::u32string letters;
  bool rtl = false;
  for (char32_t c : decoded(word)) {
    if ((c >= 0x2066 && c <= 0x2069) || (c >= 0x202A && c <= 0x202E) || c == 0x200E || c == 0x200F)
      continue;
    rtl = rtl || right_to_left(c);
    letters += c;
  }
  if (!rtl)
    return encoded(letters);
  std::u32string reversed(letters.rbegin(), letters.rend());
  for (const auto &typed : kTypedWords) {
    if (decoded(typed) == letters || decoded(typed) == reversed)
      return typed;
  }
  return "[" + encoded(letters) + "]"; // a word broken up or run into its neighbours
}

// Every line of the PDF as drawn: words on one baseline (within 3 pt) left to right.
std::vector<std::string> drawn_lines(const std::string &pdf) {
  auto boxes = run_command("pdftotext -bbox " + quoted(pdf) + " -");
  EXPECT_EQ(boxes.exit_code, 0) << boxes.output;
  const std::regex token(R"re(<page |<word xMin="([^"]*)" yMin="([^"]*)" xMax="[^"]*" )re"
                         R"re(yMax="([^"]*)">([^<]*)</word>)re");
  struct Word {
    int page;
    double y, x;
    std::string text;
  };
  std::vector<Word> words;
  int page = 0;
  for (std::sregex_iterator it(boxes.output.begin(), boxes.output.end(), token), end; it != end;
       ++it) {
    if ((*it)[1].length() == 0) {
      ++page;
      continue;
    }
    std::string text = as_typed((*it)[4].str());
    if (!text.empty())
      words.push_back({page, (std::stod((*it)[2].str()) + std::stod((*it)[3].str())) / 2,
                       std::stod((*it)[1].str()), text});
  }
  std::sort(words.begin(), words.end(), [](const Word &a, const Word &b) {
    return std::tie(a.page, a.y, a.x) < std::tie(b.page, b.y, b.x);
  });
  // Words whose middles lie within 3 pt of a line's first word share its line.
  std::vector<std::vector<Word>> grouped;
  for (const auto &w : words) {
    if (grouped.empty() || grouped.back()[0].page != w.page ||
        std::abs(grouped.back()[0].y - w.y) > 3)
      grouped.emplace_back();
    grouped.back().push_back(w);
  }
  std::vector<std::string> lines;
  for (auto &line : grouped) {
    std::sort(line.begin(), line.end(), [](const Word &a, const Word &b) { return a.x < b.x; });
    std::string joined;
    for (const auto &w : line)
      joined += (joined.empty() ? "" : " ") + w.text;
    lines.push_back(joined);
  }
  return lines;
}

// The lines, one per line, for a failure's message.
std::string listed(const std::vector<std::string> &lines) {
  std::string out;
  for (const auto &line : lines)
    out += "\n  " + line;
  return out;
}

// Lines as drawn: the name's words follow each other right to left, so in the line read left
// to right its last word comes first.
const std::vector<std::string> kDrawn = {
    // digits after an Arabic name, in the terms body
    "Grantor " + kArabic2 + " " + kArabic + " 12 Ocean Ave",
    // a bracket, digits and an amount after a Hebrew name
    "Trustee " + kHebrew2 + " " + kHebrew + " (2) holds $60740.70",
    // the schedules: an amount after each name
    kLevi + " " + kDavid + " - $50000.00",
    "Asset 6 investment " + kArabic2 + " " + kArabic + " - $10740.70",
    // the exhibit: a bracket and digits after the name
    kWill + " (12)",
};

class BidiDocuments : public ExportsTest {
protected:
  std::string id;

  void SetUp() override {
    ExportsTest::SetUp();
    for (const char *tool : {"pdftotext", "soffice"})
      ASSERT_TRUE(have_tool(tool)) << tool << " is missing: run scripts/install-deps";
    id = trust();
    const std::string body = "Grantor {{GRANTOR_NAME}} 12 Ocean Ave\n"
                             "Trustee {{TRUSTEE_NAME}} (2) holds {{TOTAL_ASSET_VALUE}}\n"
                             // A name broken after its first word by the PDF's 80-byte wrap
                             "Grantor aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa "
                             "aaaa {{GRANTOR_NAME}} 34 Ocean Ave";
    ASSERT_EQ(t.call("save_trust_clause_configs", {{"trustId", id},
                                                   {"clauses", Json::array({{{"clause_id", "own"},
                                                                             {"is_included", true},
                                                                             {"custom_text", body},
                                                                             {"order", 1}}})
                                                                   .dump()}}),
              "null");
    add("grantor", id, kArabic + " " + kArabic2);
    add("trustee", id, kHebrew + " " + kHebrew2, {{"role", "primary"}});
    add("asset", id, kDavid + " " + kLevi, {{"type", "real_estate"}, {"value", 5000000}});
    add("asset", id, "Asset 6 investment " + kArabic + " " + kArabic2,
        {{"type", "investment"}, {"value", 1074070}});
    add("document", id, kWill, {{"type", "12"}});
  }

  std::string export_to(const char *command, const std::string &file) {
    EXPECT_EQ(t.call(command, {{"trustId", id},
                               {"outputPath", path(file)},
                               {"includeAssets", true},
                               {"includeDocuments", true}}),
              Json(path(file)).dump());
    return path(file);
  }
};

TEST_F(BidiDocuments, TheTermsPdfDrawsEachValueInItsPlace) {
  const auto lines = drawn_lines(export_to("export_terms_pdf", "terms.pdf"));
  SCOPED_TRACE("drawn:" + listed(lines));
  for (const auto &line : kDrawn)
    EXPECT_TRUE(contains(lines, line)) << line;
  // The wrapped line goes on inside the name: the digits after it stay on the right.
  EXPECT_TRUE(contains(lines, kArabic2 + " 34 Ocean Ave"));
  // The isolates are laid out, never drawn.
  const std::string text =
      run_command("pdftotext -enc UTF-8 " + quoted(path("terms.pdf")) + " -").output;
  for (const char *isolate : {"\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"})
    EXPECT_EQ(text.find(isolate), std::string::npos) << text;
}

TEST_F(BidiDocuments, LibreOfficeShowsEachValueOfTheDocxInItsPlace) {
  const std::string docx = export_to("export_terms_docx", "terms.docx");
  const std::string profile = "file://" + path("profile");
  auto converted =
      run_command("soffice --headless --norestore -env:UserInstallation=" + quoted(profile) +
                  " --convert-to pdf --outdir " + quoted(path("lo")) + " " + quoted(docx));
  ASSERT_EQ(converted.exit_code, 0) << converted.output;
  const auto lines = drawn_lines(path("lo/terms.pdf"));
  SCOPED_TRACE("drawn:" + listed(lines));
  for (const auto &line : kDrawn)
    EXPECT_TRUE(contains(lines, line)) << line;
}

TEST_F(BidiDocuments, ThePreviewAndTheJsonFileKeepThePlainText) {
  const std::string expected = "Grantor " + kArabic + " " + kArabic2 + " 12 Ocean Ave\n" +
                               "Trustee " + kHebrew + " " + kHebrew2 + " (2) holds $60740.70\n";
  const std::string preview =
      t.call_json("generate_terms_preview_command", {{"trustId", id}}).get<std::string>();
  EXPECT_EQ(preview.rfind(expected, 0), 0u) << preview;
  ASSERT_EQ(t.call("export_terms_json_to_file", {{"trustId", id}, {"outputPath", path("t.json")}}),
            Json(path("t.json")).dump());
  EXPECT_EQ(Json::parse(read_file(path("t.json")))["terms"], preview);
  // The DOCX carries the isolates in its text, where Word and LibreOffice lay them out.
  const auto paragraphs = docx_paragraphs(export_to("export_terms_docx", "terms.docx"));
  EXPECT_TRUE(
      contains(paragraphs, "Grantor \u2068" + kArabic + " " + kArabic2 + "\u2069 12 Ocean Ave"))
      << ::testing::PrintToString(paragraphs);
}

// A name with its vowel marks, as a reader copies it out of the PDFs: as typed, without spaces
// inside its words. A reader places a cluster's text where the glyph that carries it stands;
// carried by a mark set off onto its base, the letters came out broken apart.
TEST_F(ExportsTest, AMarkedRightToLeftNameCopiesOutAsTyped) {
  ASSERT_TRUE(have_tool("pdftotext")) << "pdftotext is missing: run scripts/install-deps";
  // عَبْدُ الرَّحْمَٰنِ بْنُ خَالِد
  const std::string name =
      "\u0639\u064e\u0628\u0652\u062f\u064f "
      "\u0627\u0644\u0631\u064e\u0651\u062d\u0652\u0645\u064e\u0670\u0646\u0650 "
      "\u0628\u0652\u0646\u064f \u062e\u064e\u0627\u0644\u0650\u062f";
  const std::string id = trust();
  add("grantor", id, name, {{"address", "1 Palm Rd"}});
  add("trustee", id, "Tom Trust", {{"role", "primary"}});
  for (const char *command : {"export_terms_pdf", "export_certificate_pdf"}) {
    SCOPED_TRACE(command);
    const std::string file = path("out.pdf");
    ASSERT_EQ(t.call(command, {{"trustId", id}, {"outputPath", file}}), Json(file).dump());
    const auto copied = run_command("pdftotext -enc UTF-8 " + quoted(file) + " -");
    ASSERT_EQ(copied.exit_code, 0) << copied.output;
    // Without the marks readers add around a right-to-left run.
    std::u32string letters;
    for (char32_t c : decoded(copied.output)) {
      if (!((c >= 0x2066 && c <= 0x2069) || (c >= 0x202A && c <= 0x202E) || c == 0x200E ||
            c == 0x200F))
        letters += c;
    }
    EXPECT_NE(encoded(letters).find(name), std::string::npos) << copied.output;
  }
}

} // namespace
} // namespace vellacorde::exports_test
