// What the documents show of protected values: empty stays empty (also an empty text stored
// encrypted), a hidden value gives nothing away but the tax id's and a number's last four
// digits, and the text certificate hides whatever the export-reveal flag says.
#include <fmt/format.h>

#include "exports_fixture.hpp"

namespace vellacorde::exports_test {
namespace {

// Each test sets id from trust() before it uses the helpers, since all of them but stored() send
// it as the trust to export.
class HiddenValues : public ExportsTest {
public:
  std::string id;

  // The reply is a JSON string; decoding it restores real line breaks, which the searches below
  // rely on.
  std::string text_certificate() {
    return t.call_json("generate_certificate", {{"trustId", id}}).get<std::string>();
  }
  std::string certificate_pdf() {
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(t.call("export_certificate_pdf", {{"trustId", id}, {"outputPath", path("c.pdf")}}),
              Json(path("c.pdf")).dump());
    return joined(pdf_lines(path("c.pdf")));
  }
  // Asks for both optional sections, so the whole document is searched. The reader is picked by
  // the file name, so a PDF command needs a name with .pdf in it.
  std::string terms(const char *command, const std::string &file) {
    EXPECT_EQ(t.call(command, {{"trustId", id},
                               {"outputPath", path(file)},
                               {"includeAssets", true},
                               {"includeDocuments", true}}),
              Json(path(file)).dump());
    return file.find(".pdf") != std::string::npos ? joined(pdf_lines(path(file)))
                                                  : joined(docx_paragraphs(path(file)));
  }
  // Reads the first column of the first row directly from the database, where an encrypted value
  // still shows as ciphertext. The query has to match at least one row.
  std::string stored(const std::string &sql) {
    auto statement = t.conn().prepare(sql);
    (void)statement->step();
    return *statement->text(0);
  }
};

TEST_F(HiddenValues, AnEmptyProtectedValueIsStoredEmpty) {
  hold_key();
  id = trust();
  // As the wizard sends them: every field, the unfilled ones as empty texts.
  add("grantor", id, "Ann Grant",
      {{"address", "1 Main St"}, {"city", ""}, {"state", ""}, {"zip", ""}, {"email", ""}});
  EXPECT_EQ(stored("SELECT city FROM grantors"), "");
  EXPECT_EQ(stored("SELECT zip FROM grantors"), "");
  // The filled field beside the empty ones is encrypted, which shows that a key was in use and
  // that the empty texts were left as they are on purpose.
  EXPECT_TRUE(encryption::is_encrypted_data(stored("SELECT address FROM grantors")));
  auto entities = t.call_json("get_entities", {{"trustId", id}});
  EXPECT_EQ(entities["grantors"][0]["city"], "");
  EXPECT_EQ(entities["grantors"][0]["address"], "1 Main St");
}

// Records written before empty values were kept empty: each field an encrypted empty text.
TEST_F(HiddenValues, AnEncryptedEmptyTextPrintsAsAnEmptyValue) {
  hold_key();
  id = trust();
  // Encrypted here and written by SQL further down, because create_entity stores an empty text as
  // empty and could not produce such a record.
  const std::string sealed_empty = *testing::encrypt_with_key_hex(kKey, "");
  add("grantor", id, "Ann Grant");
  add("trustee", id, "Tom Trust", {{"role", "primary"}});
  add("asset", id, "Savings", {{"type", "bank_account"}, {"value", 100}});
  for (const char *column : {"address", "city", "state", "zip", "email", "phone"}) {
    // A column name cannot be a bound parameter, so it is formatted into the statement. No WHERE
    // is needed with one grantor and one trustee.
    run(fmt::format("UPDATE grantors SET {0} = ?1", column), {sealed_empty});
    run(fmt::format("UPDATE trustees SET {0} = ?1", column), {sealed_empty});
  }
  run("UPDATE assets SET account_number = ?1", {sealed_empty});

  // Both settings must print the same: an opened empty text is no value, so there is nothing to
  // reveal and nothing to mask.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "revealed" : "hidden");
    reveal(shown);
    const std::string pdf = certificate_pdf();
    // "3." starts the line that follows the name, so this match leaves no room for a comma, a mask
    // or an address between the two.
    EXPECT_NE(pdf.find("Ann Grant 3."), std::string::npos) << "the grantor name alone: " << pdf;
    EXPECT_NE(pdf.find("Tom Trust Successor"), std::string::npos) << pdf;
    EXPECT_EQ(pdf.find("****"), std::string::npos) << pdf;

    const std::string text = text_certificate();
    EXPECT_NE(text.find("   Ann Grant\n"), std::string::npos) << text;
    // A trustee whose address parts are all empty gets this fixed phrase, just as if no address
    // had been stored.
    EXPECT_NE(text.find("   Tom Trust - Address on file\n"), std::string::npos) << text;

    for (auto [command, file] :
         {std::pair{"export_terms_pdf", "t.pdf"}, std::pair{"export_terms_docx", "t.docx"}}) {
      const std::string doc = terms(command, file);
      // With an empty account number the line is left out altogether, label included.
      EXPECT_EQ(doc.find("Account:"), std::string::npos) << command << ": " << doc;
      EXPECT_EQ(doc.find("****"), std::string::npos) << command << ": " << doc;
      EXPECT_EQ(doc.find(sealed_empty), std::string::npos) << command;
    }
  }
}

TEST_F(HiddenValues, AHiddenValueGivesNothingAway) {
  hold_key();
  id = trust();
  add("grantor", id, "Ann Grant",
      {{"address", "12 Ocean Ave"},
       {"city", "Malibu"},
       {"state", "CA"},
       {"zip", "90265"},
       {"phone", "(310) 555-0123"}});
  add("trustee", id, "Tom Trust",
      {{"role", "primary"}, {"address", "5 Elm St"}, {"city", "Fresno"}, {"zip", "93650"}});
  add("asset", id, "Checking",
      {{"type", "bank_account"}, {"value", 100}, {"account_number", "000123456789"}});
  ASSERT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");

  reveal(false);
  const std::string pdf = certificate_pdf();
  // The PDF prints one mask for the whole address. The space at the end comes from joined() and
  // shows that the line stops there.
  EXPECT_NE(pdf.find("Ann Grant, **** "), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("Tom Trust - **** "), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("*****6789"), std::string::npos) << "the tax id keeps its mask: " << pdf;

  const std::string text = text_certificate();
  // The text certificate masks part by part: one mask each for address, city, state and zip.
  EXPECT_NE(text.find("   Ann Grant, ****, **** **** ****\n"), std::string::npos) << text;
  // The trustee has no state. A part without a value stays empty between its separators and gets
  // no mask, since a mask would claim that something is stored.
  EXPECT_NE(text.find("   Tom Trust - ****, , **** ****\n"), std::string::npos) << text;

  for (auto [command, file] :
       {std::pair{"export_terms_pdf", "t.pdf"}, std::pair{"export_terms_docx", "t.docx"}}) {
    const std::string doc = terms(command, file);
    // A number keeps its last four digits: 000123456789 ends in 6789. The search also matches when
    // more than four stars stand before them.
    EXPECT_NE(doc.find("Account: ****6789"), std::string::npos) << command << ": " << doc;
    EXPECT_NE(doc.find("Ann Grant, residing at ****"), std::string::npos) << command;
  }
  for (const std::string &doc : {pdf, text, terms("export_terms_pdf", "t.pdf")}) {
    // Mostly the last four characters of the hidden values, 90265 giving 0265 and Malibu giving
    // libu. They would turn up if a mask meant for numbers were used on these fields.
    for (const char *part : {"0265", "libu", "Ocean", "esno", "3650", "Elm St"})
      EXPECT_EQ(doc.find(part), std::string::npos) << part << " in " << doc;
  }
}

TEST_F(HiddenValues, TheTextCertificateNeverReadsTheRevealFlag) {
  hold_key();
  id = trust();
  add("grantor", id, "Ann Grant", {{"address", "12 Ocean Ave"}, {"city", "Malibu"}});
  add("trustee", id, "Tom Trust", {{"role", "primary"}, {"address", "5 Elm St"}});
  add("trustee", id, "Sam Later", {{"role", "successor"}, {"zip", "89501"}});
  ASSERT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");

  reveal(false);
  const std::string hidden = text_certificate();
  // The PDF check at the end proves that this call took effect; without it, equal certificates
  // could simply mean that the flag was never on.
  reveal(true);
  const std::string after_reveal = text_certificate();
  EXPECT_EQ(after_reveal, hidden);
  // Equality alone would also hold if both certificates printed the values, so the plain texts are
  // searched for as well.
  for (const char *plain : {"Ocean", "Malibu", "Elm", "89501", "12-3456789"})
    EXPECT_EQ(after_reveal.find(plain), std::string::npos) << plain << " in " << after_reveal;
  EXPECT_NE(after_reveal.find("   Successor Trustee: Sam Later - , , **** \n"), std::string::npos)
      << after_reveal;
  // The PDF still reveals on request.
  EXPECT_NE(certificate_pdf().find("Ann Grant, 12 Ocean Ave"), std::string::npos);
}

} // namespace
} // namespace vellacorde::exports_test
