// The terms exports through the dispatcher: what the PDF and DOCX files print, the terms JSON
// document, the audit records, and what a failed export leaves behind.
#include <sys/stat.h>

#include <fmt/format.h>

#include "exports_fixture.hpp"

namespace vellacorde::exports_test {
namespace {

// Selects the command, the file name and the reader together, so one set of expectations can be
// run over both formats.
enum class Format { pdf, docx };
const char *command_of(Format f) {
  return f == Format::pdf ? "export_terms_pdf" : "export_terms_docx";
}
const char *file_of(Format f) { return f == Format::pdf ? "terms.pdf" : "terms.docx"; }

// PDF strings and DOCX paragraphs both come back as lines. Long text may be wrapped in the PDF, so
// the body is searched through joined() and only short lines are compared whole.
std::vector<std::string> printed(Format f, const std::string &file) {
  return f == Format::pdf ? pdf_lines(file) : docx_paragraphs(file);
}

class TermsExports : public ExportsTest {
protected:
  std::string id;
  // The account number exactly as the column holds it, for tests in which the export cannot open
  // it.
  std::string account_stored;

  // A trust with a grantor, a bank account with an account number, a house without one, an
  // asset row the schedules cannot read and one document, written with the data key held.
  void make_trust() {
    // Has to come before the records are added, or the address and the account number would not be
    // encrypted with this key.
    hold_key();
    id = trust();
    add("grantor", id, "Ann Smith", {{"address", "12 Oak Lane"}, {"city", "Springfield"}});
    // Values are whole cents: 2500000 is printed as $25000.00, and the house's 25000000 as
    // $250000.00.
    add("asset", id, "Checking",
        {{"type", "bank_account"},
         {"value", 2500000},
         {"account_number", "123456789012"},
         {"institution", "First Bank"}});
    add("asset", id, "House", {{"type", "real_estate"}, {"value", 25000000}});
    auto odd = add("asset", id, "Odd", {{"type", "vehicle"}});
    // Written by SQL to put text where the schedules expect a number.
    run("UPDATE assets SET value = 'lots' WHERE id = ?1", {odd});
    add("document", id, "Deed", {{"type", "deed"}});
    auto statement = t.conn().prepare("SELECT account_number FROM assets WHERE name = 'Checking'");
    (void)statement->step();
    account_stored = *statement->text(0);
    // If the number were stored plain, the tests that look for ciphertext would compare the wrong
    // thing. A failure here ends only make_trust, not the test that called it.
    ASSERT_TRUE(encryption::is_encrypted_data(account_stored));
  }

  // Returns the raw reply, so callers can compare it with a path or an error. Members of extra are
  // added to the two standard arguments and replace them on equal names.
  std::string export_to(Format f, const Json &extra = Json::object()) {
    Json args = {{"trustId", id}, {"outputPath", path(file_of(f))}};
    args.update(extra);
    return t.call(command_of(f), args);
  }
};

TEST_F(TermsExports, AccountNumbersFollowTheRevealFlag) {
  make_trust();
  enum class Key { held, none };
  struct Case {
    bool reveal;
    Key key;
    std::string account_line; // empty: the ciphertext as stored
  };
  // With the key, 123456789012 becomes five stars and 9012. Without it a hidden number shows no
  // digits, and a revealed one is printed as the stored ciphertext.
  const Case cases[] = {
      {true, Key::held, "    Account: 123456789012"},
      {false, Key::held, "    Account: *****9012"},
      {false, Key::none, "    Account: ****"},
      {true, Key::none, ""},
  };
  for (Format f : {Format::pdf, Format::docx}) {
    for (const auto &c : cases) {
      // The restart takes away the key of the previous case while the trust stays in the database,
      // so one set of records serves all the cases.
      drop_key();
      if (c.key == Key::held)
        hold_key();
      // The session holds the flag, so it is set after the restart and not before.
      reveal(c.reveal);
      ASSERT_EQ(export_to(f, {{"includeAssets", true}}), Json(path(file_of(f))).dump());
      auto lines = printed(f, path(file_of(f)));
      // The ciphertext is known only once make_trust has run, so the table marks that case with an
      // empty text and the line is put together here.
      std::string expected =
          c.account_line.empty() ? "    Account: " + account_stored : c.account_line;
      SCOPED_TRACE(::testing::Message() << command_of(f) << " reveal " << c.reveal << " key "
                                        << static_cast<int>(c.key));
      EXPECT_TRUE(contains(lines, expected)) << joined(lines);
      EXPECT_TRUE(contains(lines, "    Institution: First Bank"));
      // This matters most without a key, where the stored text is all the export has: hiding must
      // not fall back to printing it.
      if (!c.reveal) {
        EXPECT_FALSE(mentions(lines, account_stored)) << "ciphertext printed";
      }
    }
  }
}

TEST_F(TermsExports, TermsBodyIsFilledWithTheRevealFlag) {
  make_trust();
  for (Format f : {Format::pdf, Format::docx}) {
    reveal(true);
    ASSERT_EQ(export_to(f), Json(path(file_of(f))).dump());
    // Joined because the PDF may wrap the sentence in the middle of the address.
    std::string shown = joined(printed(f, path(file_of(f))));
    EXPECT_NE(shown.find("Ann Smith, residing at 12 Oak Lane, Springfield"), std::string::npos)
        << command_of(f) << ": " << shown;
    reveal(false);
    ASSERT_EQ(export_to(f), Json(path(file_of(f))).dump());
    shown = joined(printed(f, path(file_of(f))));
    EXPECT_EQ(shown.find("12 Oak Lane"), std::string::npos) << command_of(f);
    // In the terms body a hidden address keeps its last four characters: 12 Oak Lane becomes five
    // stars and "Lane".
    EXPECT_NE(shown.find("Ann Smith, residing at *****Lane"), std::string::npos) << shown;
  }
}

TEST_F(TermsExports, SchedulesAndExhibitOnlyWhenAsked) {
  make_trust();
  struct Case {
    Json extra;
    bool schedules, exhibit;
  };
  // An absent, a null and a false option all mean no, and each section follows its own option
  // alone.
  const Case cases[] = {
      {Json::object(), false, false},
      {{{"includeAssets", nullptr}, {"includeDocuments", nullptr}}, false, false},
      {{{"includeAssets", false}, {"includeDocuments", false}}, false, false},
      {{{"includeAssets", true}}, true, false},
      {{{"includeDocuments", true}}, false, true},
      {{{"includeAssets", true}, {"includeDocuments", true}}, true, true},
  };
  for (Format f : {Format::pdf, Format::docx}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(::testing::Message() << command_of(f) << " " << c.extra.dump());
      ASSERT_EQ(export_to(f, c.extra), Json(path(file_of(f))).dump());
      auto lines = printed(f, path(file_of(f)));
      // Comparing with the expected boolean checks both ways: the heading must appear when asked
      // for and must be missing otherwise.
      EXPECT_EQ(contains(lines, "SCHEDULE A - REAL PROPERTY"), c.schedules);
      EXPECT_EQ(contains(lines, "House  - $250000.00"), c.schedules);
      EXPECT_EQ(contains(lines, "SCHEDULE B - FINANCIAL ACCOUNTS"), c.schedules);
      EXPECT_EQ(contains(lines, "Checking  - $25000.00"), c.schedules);
      // The row whose value is not a number is left out; the others are exported.
      EXPECT_FALSE(mentions(lines, "Odd"));
      // House goes to schedule A and Checking to schedule B. With the vehicle row left out nothing
      // remains for C, and a schedule without rows gets no heading.
      EXPECT_FALSE(contains(lines, "SCHEDULE C - PERSONAL PROPERTY"));
      EXPECT_EQ(contains(lines, "EXHIBIT - TRUST DOCUMENTS"), c.exhibit);
      EXPECT_EQ(contains(lines, "Deed (deed)"), c.exhibit);
    }
  }
}

TEST_F(TermsExports, TrustWithoutStateOrDatesOrAssets) {
  // No key is held and there are no other records, so this is the least a trust can have and still
  // be exported.
  id = trust("Plain Trust", "irrevocable", nullptr, nullptr);
  for (Format f : {Format::pdf, Format::docx}) {
    ASSERT_EQ(export_to(f, {{"includeAssets", true}, {"includeDocuments", true}}),
              Json(path(file_of(f))).dump());
    auto lines = printed(f, path(file_of(f)));
    EXPECT_TRUE(contains(lines, "Plain Trust")) << command_of(f);
    // A missing state is printed as Unknown, while a missing date drops its whole line. The trust
    // type goes into the sentence as it is stored.
    EXPECT_TRUE(contains(lines, "A irrevocable Trust governed by the laws of Unknown"));
    EXPECT_FALSE(mentions(lines, "Effective Date:"));
    // Both sections were asked for, but with no assets and no documents neither prints a heading.
    EXPECT_FALSE(mentions(lines, "SCHEDULE"));
    EXPECT_FALSE(mentions(lines, "EXHIBIT"));
    // The footer takes its date from the pinned clock, which is why it can be compared as a whole
    // line.
    EXPECT_TRUE(contains(lines, std::string("Generated by Vellacorde - ") + kToday));
  }
}

TEST_F(TermsExports, EachFileExportIsAuditedWithItsPath) {
  make_trust();
  struct Case {
    const char *command, *file, *entity_type, *details;
  };
  const Case cases[] = {
      {"export_terms_pdf", "a.pdf", "terms_pdf", "Exported terms PDF: {}"},
      {"export_terms_docx", "a.docx", "terms_docx", "Exported terms DOCX: {}"},
      {"export_terms_json_to_file", "a.json", "terms_json", "Exported terms JSON: {}"},
  };
  for (const auto &c : cases) {
    ASSERT_EQ(t.call(c.command, {{"trustId", id}, {"outputPath", path(c.file)}}),
              Json(path(c.file)).dump());
    // Each command writes its own entity type, so one row is expected each time, although the
    // earlier exports have left rows in the same table.
    auto rows = audits(c.entity_type);
    ASSERT_EQ(rows.size(), 1u) << c.command;
    // fmt::runtime is needed because the pattern comes from the table and is not a compile-time
    // constant.
    EXPECT_EQ(rows[0], std::make_tuple(std::string("export"), std::string(c.entity_type), id,
                                       fmt::format(fmt::runtime(c.details), path(c.file))));
  }
  // The JSON text is only returned: nothing written, nothing audited.
  auto before = audit_count();
  auto files_before = files();
  // The reply is a JSON string whose content is itself a JSON object, so it starts with a quote
  // and then a brace.
  ASSERT_EQ(t.call("export_terms_json", {{"trustId", id}}).rfind("\"{", 0), 0u);
  EXPECT_EQ(audit_count(), before);
  EXPECT_EQ(files(), files_before);
}

// Exported documents hold the trust's personal data: other accounts on the machine get no
// access, whatever the usual file-creation mask would let them read.
TEST_F(TermsExports, ExportedFilesAreReadableByTheUserAlone) {
  make_trust();
  // Under mask 022 a file created in the usual way gets mode 0644, readable by everyone. Finding
  // 0600 below therefore shows that the export sets the mode itself.
  const mode_t saved_mask = ::umask(022);
  const std::pair<const char *, const char *> exports[] = {
      {"export_terms_pdf", "private.pdf"},
      {"export_terms_docx", "private.docx"},
      {"export_terms_json_to_file", "private.json"},
      {"export_certificate_pdf", "certificate.pdf"},
  };
  for (const auto &[command, file] : exports) {
    ASSERT_EQ(t.call(command, {{"trustId", id}, {"outputPath", path(file)}}),
              Json(path(file)).dump());
    struct stat st {};
    ASSERT_EQ(::stat(path(file).c_str(), &st), 0) << command;
    // 07777 drops the file type bits from st_mode and keeps the permissions together with the
    // special bits, which must be clear too.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << command;
  }
  ::umask(saved_mask);
}

TEST_F(TermsExports, UnknownTrustWritesNoFileAndNoAuditRecord) {
  make_trust();
  auto before = audit_count();
  // export_terms_json only returns text, so it has no file name here and is called without
  // outputPath.
  const std::pair<const char *, const char *> commands[] = {{"export_terms_pdf", "x.pdf"},
                                                            {"export_terms_docx", "x.docx"},
                                                            {"export_terms_json_to_file", "x.json"},
                                                            {"export_terms_json", nullptr}};
  for (auto [command, file] : commands) {
    Json args = {{"trustId", "no-such-trust"}, {"includeAssets", true}};
    if (file)
      args["outputPath"] = path(file);
    // The same error for all four commands: the trust is looked up before anything is written or
    // recorded.
    EXPECT_EQ(t.call(command, args), "ERR: Query returned no rows") << command;
  }
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(audit_count(), before);
}

TEST_F(TermsExports, UnwritablePathFailsWithTheSystemTextAndLeavesNothing) {
  make_trust();
  // A folder with the name of the output file is an obstacle that appears only when the finished
  // file is to take its place.
  std::filesystem::create_directory(path("taken"));
  for (const char *command :
       {"export_terms_pdf", "export_terms_docx", "export_terms_json_to_file"}) {
    auto before = audit_count();
    // The parent folder does not exist, and an export does not create it.
    EXPECT_EQ(t.call(command, {{"trustId", id}, {"outputPath", path("missing/out.file")}}),
              "ERR: No such file or directory")
        << command;
    // A folder in the way: the write fails at the last step and no temporary file stays.
    EXPECT_EQ(t.call(command, {{"trustId", id}, {"outputPath", path("taken")}}),
              "ERR: Is a directory")
        << command;
    // The folder is the only thing left, so neither a partial file nor a temporary one remains
    // beside it.
    EXPECT_EQ(files(), std::vector<std::string>{"taken"}) << command;
    EXPECT_TRUE(std::filesystem::is_empty(path("taken")));
    EXPECT_EQ(audit_count(), before) << command;
  }
}

TEST_F(TermsExports, ReExportReplacesTheWholeFile) {
  make_trust();
  // A longer old file must not leave its tail behind.
  std::ofstream(path("terms.json"), std::ios::binary) << std::string(1 << 20, 'x');
  ASSERT_EQ(
      t.call("export_terms_json_to_file", {{"trustId", id}, {"outputPath", path("terms.json")}}),
      Json(path("terms.json")).dump());
  // The parser takes the whole file as one document, so a single leftover 'x' after the closing
  // brace would make it throw.
  EXPECT_EQ(Json::parse(read_file(path("terms.json")))["trust_id"], id);
}

TEST_F(TermsExports, TermsJsonDocument) {
  make_trust();
  std::string none = trust("Stateless Trust", "charitable", nullptr, nullptr);
  // The pinned time with six decimals and a numeric UTC offset.
  const std::string generated_at = "2026-03-04T12:00:00.000000+00:00";

  // As text: the assembled terms with placeholders left in place; no file, no record.
  std::string reply = t.call("export_terms_json", {{"trustId", id}});
  ASSERT_EQ(reply.rfind("ERR", 0), std::string::npos) << reply;
  // Two layers: the first parse takes the text out of the reply, the second reads the document in
  // that text.
  std::string text = Json::parse(reply).get<std::string>();
  Json document = Json::parse(text);
  // Printing the parsed document again must give the same text, which fixes spacing and member
  // order without a long literal.
  EXPECT_EQ(text, indented(document)) << "two-space indentation, members in name order";
  // Together with the members checked below, the count rules out any extra one.
  ASSERT_EQ(document.size(), 6u);
  EXPECT_EQ(document["generated_at"], generated_at);
  EXPECT_EQ(document["state"], "CA");
  EXPECT_EQ(document["trust_id"], id);
  EXPECT_EQ(document["trust_name"], "Family Trust");
  EXPECT_EQ(document["trust_type"], "living");
  std::string assembled = document["terms"];
  // The returned text is the unfilled form, with markers where the grantor's details belong, so it
  // holds no protected value whatever the flag says.
  EXPECT_NE(assembled.find("{{GRANTOR_NAME}}, residing at {{GRANTOR_ADDRESS}}"), std::string::npos)
      << assembled;

  // As a file: the final terms, exactly the serialised text, no line break after the brace.
  reveal(true);
  ASSERT_EQ(t.call("export_terms_json_to_file", {{"trustId", id}, {"outputPath", path("t.json")}}),
            Json(path("t.json")).dump());
  std::string written = read_file(path("t.json"));
  Json filed = Json::parse(written);
  // An exact comparison, so a line break added when the file is written would show up here.
  EXPECT_EQ(written, indented(filed));
  EXPECT_EQ(written.back(), '}');
  EXPECT_EQ(filed["generated_at"], generated_at);
  std::string final_terms = filed["terms"];
  // Unlike the returned text, the file must have every marker filled in, and the values in it
  // follow the flag.
  EXPECT_EQ(final_terms.find("{{"), std::string::npos) << final_terms;
  EXPECT_NE(final_terms.find("Ann Smith, residing at 12 Oak Lane"), std::string::npos);
  reveal(false);
  ASSERT_EQ(t.call("export_terms_json_to_file", {{"trustId", id}, {"outputPath", path("t.json")}}),
            Json(path("t.json")).dump());
  // The same path is exported again with the flag off, so the address has to come from the new
  // file: 12 Oak Lane is now masked down to its last four characters.
  final_terms = Json::parse(read_file(path("t.json")))["terms"];
  EXPECT_NE(final_terms.find("Ann Smith, residing at *****Lane"), std::string::npos) << final_terms;

  // A trust without a state has "state": null in both forms.
  Json stateless =
      Json::parse(Json::parse(t.call("export_terms_json", {{"trustId", none}})).get<std::string>());
  // The JSON keeps the missing state as null, where the printed terms say Unknown.
  EXPECT_TRUE(stateless["state"].is_null());
  EXPECT_EQ(stateless["trust_type"], "charitable");
}

} // namespace
} // namespace vellacorde::exports_test
