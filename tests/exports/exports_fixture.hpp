/*
 * Reads exported files back into lists of text lines, so that tests can compare what a reader of
 * the document would see. A test usually holds a key, creates records, sets the flag, exports to a
 * path in the test folder, then passes the file to the PDF or DOCX reader and searches the lines.
 * The key must be held before records are created if their protected fields are to be stored
 * encrypted. Some helpers go straight to the database with SQL, to set up or check stored values
 * without the dispatcher in between. The pinned clock lies outside the fixture object, so it is
 * set before each test and cleared after it.
 */
#pragma once
// A fresh database per test with the export-reveal flag off, no data key held and a pinned
// clock; helpers that create records through the dispatcher and read back what an exported
// PDF or DOCX file prints.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <zip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "encryption/field_encryption.hpp"
#include "encryption/lock_state.hpp"
#include "services/export_reveal.hpp"
#include "support/json.hpp"
#include "support/time.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde::exports_test {

// 64 hex digits, so 32 bytes. It is the default of hold_key, and tests that encrypt a value
// themselves use it too, so that the session can open the result.
inline constexpr const char *kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// Same length as kKey but different bytes: a well-formed key that fails to open what kKey wrote.
inline constexpr const char *kOtherKey =
    "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
// The date part of the time pinned in SetUp. The two must change together, or tests that look for
// the date in a footer fail.
inline constexpr const char *kToday = "2026-03-04";

// The strings a PDF shows, page by page, in content order (the layouts write one string per
// line of text).
inline std::vector<std::vector<std::string>> pdf_pages(const std::string &path) {
  // QPDF hands over each object of the content stream in turn. Operators and numbers are passed
  // over and strings are kept. A string inside an array would not be seen, because the array
  // arrives as one object.
  struct Collect : QPDFObjectHandle::ParserCallbacks {
    std::vector<std::string> *lines;
    void handleObject(QPDFObjectHandle obj) override {
      if (obj.isString())
        lines->push_back(obj.getStringValue());
    }
    // The base class declares this as pure virtual, so it needs a body even with nothing to do.
    void handleEOF() override {}
  };
  QPDF pdf;
  pdf.processFile(path.c_str());
  std::vector<std::vector<std::string>> pages;
  for (auto &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    pages.emplace_back();
    Collect collect;
    // Points into pages without owning anything. The next emplace_back may move the vectors, so
    // each page gets a new Collect with a new pointer.
    collect.lines = &pages.back();
    page.parseContents(&collect);
  }
  return pages;
}

inline std::vector<std::string> pdf_lines(const std::string &path) {
  std::vector<std::string> all;
  for (auto &page : pdf_pages(path))
    all.insert(all.end(), page.begin(), page.end());
  return all;
}

// Throws when the archive cannot be opened, where ZIP_CHECKCONS makes libzip apply stricter
// consistency checks. An archive without the named entry gives an empty string instead.
inline std::string zip_entry(const std::string &path, const char *name) {
  int error = 0;
  zip_t *archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr)
    throw std::runtime_error("not a zip archive: " + path);
  zip_stat_t st;
  std::string data;
  if (zip_stat(archive, name, 0, &st) == 0) {
    // The size from zip_stat is the uncompressed length, so the buffer fits the decoded entry.
    data.resize(st.size);
    zip_file_t *file = zip_fopen(archive, name, 0);
    zip_fread(file, data.data(), st.size);
    zip_fclose(file);
  }
  zip_close(archive);
  return data;
}

// The text of each paragraph of a DOCX body, XML escapes undone.
inline std::vector<std::string> docx_paragraphs(const std::string &path) {
  const std::string xml = zip_entry(path, "word/document.xml");
  auto unescape = [](std::string s) {
    const std::pair<const char *, const char *> escapes[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    // The ampersand comes last. For the escaped text "&amp;lt;" this order gives "&lt;"; undoing
    // it first would go on to turn that into "<".
    for (auto [from, to] : escapes) {
      // Moving one past the inserted character keeps it from being read again: "&amp;amp;" becomes
      // "&amp;" and not "&".
      for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += 1)
        s.replace(at, std::string(from).size(), to);
    }
    return s;
  };
  std::vector<std::string> paragraphs;
  std::size_t at = 0;
  while ((at = xml.find("<w:p", at)) != std::string::npos) {
    char next = xml[at + 4];
    // "<w:p" also begins longer tag names such as "<w:pPr>". There the next character is 'P', so
    // the search moves on without adding a paragraph.
    if (next != '>' && next != '/' && next != ' ') {
      at += 4;
      continue;
    }
    // "<w:p/>" is a paragraph without content. It counts as an empty line, and 6 is the length of
    // the tag.
    if (next == '/') {
      paragraphs.emplace_back();
      at += 6;
      continue;
    }
    std::size_t end = xml.find("</w:p>", at);
    std::string body = xml.substr(at, end - at);
    std::string text;
    // The text of one paragraph may be split over several runs; the pieces are joined into one
    // line. Looking for '>' first skips attributes on the tag.
    for (std::size_t t = 0; (t = body.find("<w:t", t)) != std::string::npos;) {
      std::size_t open = body.find('>', t) + 1;
      std::size_t close = body.find("</w:t>", open);
      text += unescape(body.substr(open, close - open));
      t = close;
    }
    paragraphs.push_back(text);
    at = end + 6;
  }
  return paragraphs;
}

inline std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole line has to match, leading spaces included. Use mentions for a part of a line.
inline bool contains(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether any line holds `part`.
inline bool mentions(const std::vector<std::string> &lines, const std::string &part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string &line) { return line.find(part) != std::string::npos; });
}

// The lines joined by spaces, so a value split by the PDF's word wrap is found whole.
inline std::string joined(const std::vector<std::string> &lines) {
  std::string all;
  // Every line gets a space after it, the last one too, so searches can span the end of a line and
  // may end in a space.
  for (const auto &line : lines)
    all += line + " ";
  return all;
}

class ExportsTest : public ::testing::Test {
public:
  vellacorde::testing::TestDb t;

  void SetUp() override {
    // 2026-03-04T12:00:00Z, in seconds since the epoch (this file also builds as C++17).
    timeutil::set_clock_for_tests([] {
      // The clock's time_point takes its own duration type, which need not be seconds, hence the
      // cast.
      return timeutil::Clock::time_point{std::chrono::duration_cast<timeutil::Clock::duration>(
          std::chrono::seconds{1772625600})};
    });
  }
  void TearDown() override { timeutil::set_clock_for_tests({}); }

  void hold_key(const char *key = kKey) { t.hold_key(key); }
  // As a fresh process before the first unlock: no data key held.
  void drop_key() { t.restart_session(false); }

  std::string path(const std::string &name) const { return (t.dir.path / name).string(); }
  // The names in the test folder other than the database's own files.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(t.dir.path)) {
      std::string name = entry.path().filename().string();
      // A prefix test, so files that the database keeps beside itself under a longer name are left
      // out as well.
      if (name.rfind("vellacorde.db", 0) != 0)
        names.push_back(name);
    }
    // Directory order is unspecified; sorting lets tests compare the result with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The command has no result, so success reads "null". A failed ASSERT here leaves only this
  // helper, and the calling test runs on.
  void reveal(bool on) { ASSERT_EQ(t.call("set_export_reveal", {{"reveal", on}}), "null"); }

  // Returns the new trust's id. State and effective date are Json, not strings, so that a test can
  // pass null for either.
  std::string trust(const std::string &name = "Family Trust", const std::string &type = "living",
                    const Json &state = "CA", const Json &effective = "2024-01-15") {
    return t.call_json("create_trust", {{"name", name},
                                        {"trustType", type},
                                        {"state", state},
                                        {"effectiveDate", effective}})["id"];
  }
  // Returns the new record's id, which this command sends as a bare string, unlike create_trust,
  // whose reply is an object.
  std::string add(const std::string &type, const std::string &trust_id, const std::string &name,
                  const Json &data = Json::object()) {
    return t
        .call_json("create_entity",
                   {{"entityType", type}, {"trustId", trust_id}, {"name", name}, {"data", data}})
        .get<std::string>();
  }
  void run(const std::string &sql, const std::vector<std::string> &params) {
    auto statement = t.conn().prepare(sql);
    if (!statement)
      throw std::runtime_error(statement.error().text);
    // SQL parameters count from 1: params[0] fills ?1.
    for (std::size_t i = 0; i < params.size(); ++i)
      statement->bind(static_cast<int>(i + 1), params[i]);
    auto done = statement->run();
    if (!done)
      throw std::runtime_error(done.error().text);
  }

  // (action, entity_type, entity_id, details) of the trust's audit records of `entity_type`.
  std::vector<std::tuple<std::string, std::string, std::string, std::string>>
  audits(const std::string &entity_type) {
    // Rows are chosen by entity type over the whole table, whichever trust they concern.
    auto statement = t.conn().prepare("SELECT action, entity_type, entity_id, details FROM "
                                      "audit_logs WHERE entity_type = ?1 ORDER BY timestamp");
    statement->bind(1, entity_type);
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> rows;
    while (*statement->step()) {
      rows.emplace_back(*statement->text(0), *statement->text(1), *statement->text(2),
                        *statement->text(3));
    }
    return rows;
  }
  long long audit_count() { return t.scalar("SELECT COUNT(*) FROM audit_logs"); }
};

} // namespace vellacorde::exports_test
