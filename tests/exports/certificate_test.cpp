// The certificate of trust through the dispatcher: the text certificate line by line, the
// certificate PDF's texts with the reveal flag on and off, audit records and failures.
#include <fmt/format.h>

#include <functional>
#include <sstream>

#include "exports_fixture.hpp"
#include "services/certificate_document.hpp"

namespace vellacorde::exports_test {
namespace {

// The newline that ends a text adds no empty last line, so back() gives the last printed line,
// while blank lines inside the text stay as empty strings. An empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class Certificate : public ExportsTest {
public:
  // The trust that both helpers name in their calls. A test must set it first, normally from
  // trust(), and may replace it to move on to another trust.
  std::string id;

  // Returns the decoded text, or the raw reply on failure so that a test can compare the error
  // itself. A successful reply is a JSON string and begins with a quote, so it can't be taken for
  // an error. Keys in `extra` are added to the arguments and win over those already there.
  std::string certificate(const Json &extra = Json::object()) {
    Json args = {{"trustId", id}};
    args.update(extra);
    std::string reply = t.call("generate_certificate", args);
    if (reply.rfind("ERR", 0) == 0)
      return reply;
    return Json::parse(reply).get<std::string>();
  }
  // For exports that are expected to succeed. The check is an EXPECT because gtest's ASSERT macros
  // can't be used in a function that returns a value. Each call writes to the same path, so a test
  // reads the lines of one export before it starts the next.
  std::vector<std::string> certificate_pdf(const Json &extra = Json::object()) {
    Json args = {{"trustId", id}, {"outputPath", path("certificate.pdf")}};
    args.update(extra);
    std::string reply = t.call("export_certificate_pdf", args);
    EXPECT_EQ(reply, Json(path("certificate.pdf")).dump());
    return pdf_lines(path("certificate.pdf"));
  }
  // Replaces the whole settings column by SQL, so it drops earlier settings and can store text
  // that isn't JSON.
  void settings(const std::string &json) {
    run("UPDATE trusts SET trust_settings = ?1 WHERE id = ?2", {json, id});
  }
};

TEST_F(Certificate, WholeText) {
  id = trust();
  // Changes only the established date. Sections 1 and 8 both print 2023-06-01, so this date wins
  // over the one trust() gives.
  run("UPDATE trusts SET established_date = '2023-06-01' WHERE id = ?1", {id});
  add("grantor", id, "Ann Smith",
      {{"address", "1 Main St"}, {"city", "Springfield"}, {"state", "IL"}, {"zip", "62701"}});
  add("grantor", id, "Bob Smith");
  add("trustee", id, "Carol Jones",
      {{"role", "primary"},
       {"address", "9 Elm Rd"},
       {"city", "Albany"},
       {"state", "NY"},
       {"zip", "12207"},
       {"powers", "borrow_money, invest_assets"}});
  // An acting trustee with no address prints "Address on file" instead of masks. Dan is the only
  // one with this role, so section 6 counts 1 although section 3 lists two trustees.
  add("trustee", id, "Dan Co", {{"role", "co_trustee"}});
  // A successor with no address still gets the separators of the empty fields, so its line in the
  // expected text ends in two spaces. An editor that strips trailing blanks would break the
  // comparison.
  add("trustee", id, "Eve Next", {{"role", "successor"}});
  ASSERT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");

  // The comparison is exact, down to the final newline. The three-space indent stands only before
  // the first grantor and the first trustee; the next ones follow after a bare newline. The single
  // {} takes the trust id, so any literal brace added here must be doubled for fmt.
  const std::string expected = fmt::format(
      R"(CERTIFICATE OF TRUST

1. TRUST NAME AND DATE
   Family Trust (the "Trust") was established on 2023-06-01 under the laws of CA.

2. SETTLOR/GRANTOR
   Ann Smith, ****, **** **** ****
Bob Smith

3. CURRENTLY ACTING TRUSTEE(S)
   Carol Jones - ****, ****, **** ****
Dan Co - Address on file

   Successor Trustee: Eve Next - , ,  

4. REVOCABILITY
   This is a Revocable trust.
   Person(s) holding power to revoke: Ann Smith, Bob Smith

5. TRUSTEE POWERS (relevant to this transaction)
   • Borrow money and pledge trust property as security
   • Invest trust assets

6. CO-TRUSTEE AUTHORITY
   Any one (1) of the 1 co-trustee(s) may act independently to exercise the powers of the trustee.

7. TAX IDENTIFICATION NUMBER
   *****6789

8. MANNER OF TAKING TITLE
   Carol Jones, Trustee of the Family Trust dated 2023-06-01

9. CONFIRMATION
   The undersigned certifies that the Trust is in full force and has not been
   revoked, modified, or amended in any manner that would cause the
   representations in this Certificate to be incorrect.

10. TRUST DETAILS
    Trust ID: {}
    Date Issued: 2026-03-04

11. NOTARY ACKNOWLEDGMENT

    State of _______, County of _______
    Subscribed and sworn to before me this ___ day of __________, 20__

    Notary Public: ________________________
    My Commission Expires: ________________

    Trustee Signature: _____________________  Date: _______
    Printed Name: __________________________
)",
      id);
  EXPECT_EQ(certificate(), expected);
  auto rows = audits("certificate");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::make_tuple(std::string("create"), std::string("certificate"), id,
                                     std::string("Generated enhanced certificate of trust")));
}

// Trusts that differ in one respect each, and the lines that show it.
TEST_F(Certificate, PiecesOfTheText) {
  struct Case {
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char *what;
    // Creates the case's trust and must store its id in the fixture. The cases run in one fixture,
    // so the earlier trusts are still in the database.
    std::function<void(Certificate &)> setup;
    Json extra;
    // Whole lines, indentation included, in the order in which the certificate prints them. Lines
    // between them needn't be listed.
    std::vector<std::string> lines;
  };
  const std::string title = R"(   Title Trust (the "Trust") was established on )";
  // The returned function captures by value because it runs after make's parameters are gone.
  auto make = [](const char *type, Json state, Json effective) {
    return [=](Certificate &c) { c.id = c.trust("Title Trust", type, state, effective); };
  };
  const Case cases[] = {
      {"no dates, no state",
       make("living", nullptr, nullptr),
       Json::object(),
       {title + "N/A under the laws of N/A.", "   N/A", "   N/A",
        "   Successor Trustee: None designated", "   Person(s) holding power to revoke: ",
        "   N/A - Single trustee", "   N/A", "   Title Trust dated N/A"}},
      {"special needs",
       make("special_needs", "TX", "2024-02-02"),
       Json::object(),
       {title + "2024-02-02 under the laws of TX.", "   This is a Irrevocable trust.",
        "   Person(s) holding power to revoke: N/A",
        "   \u2022 Power to conduct financial transactions on behalf of the trust"}},
      {"successor only",
       [&](Certificate &c) {
         // A successor isn't an acting trustee: section 3 stays N/A and section 8 names the trust
         // alone. Sam has an address and a city, and the masks stand in the first and last of the
         // four slots.
         make("revocable", "CA", "2024-01-15")(c);
         c.add("trustee", c.id, "Sam Later",
               {{"role", "successor"}, {"address", "5 Pine"}, {"city", "Reno"}});
       },
       Json::object(),
       {"3. CURRENTLY ACTING TRUSTEE(S)", "   N/A",
        "   Successor Trustee: Sam Later - ****, ,  ****", "   Title Trust dated 2024-01-15"}},
      {"two co-trustees, chosen powers",
       [&](Certificate &c) {
         // With no primary trustee, section 8 takes the first co-trustee. The powers come from the
         // request: a known code prints its wording and an unknown one prints as it was given.
         make("living", "CA", "2024-01-15")(c);
         c.add("trustee", c.id, "One", {{"role", "co_trustee"}, {"powers", "invest_assets"}});
         c.add("trustee", c.id, "Two", {{"role", "co_trustee"}});
       },
       {{"selectedPowers", {"tax_matters", "my_own_power"}}},
       {"   One - Address on file", "Two - Address on file", "   \u2022 Handle tax matters",
        "   \u2022 my_own_power",
        "   Any one (1) of the 2 co-trustee(s) may act independently to exercise the powers of "
        "the trustee.",
        "   One, Trustee of the Title Trust dated 2024-01-15"}},
      {"empty choice of powers",
       [&](Certificate &c) {
         // An empty array is a choice of no powers, not a missing choice, so the general power
         // line appears although Solo holds invest_assets.
         make("living", "CA", "2024-01-15")(c);
         c.add("trustee", c.id, "Solo", {{"role", "primary"}, {"powers", "invest_assets"}});
       },
       {{"selectedPowers", Json::array()}},
       {"   \u2022 Power to conduct financial transactions on behalf of the trust",
        "   N/A - Single trustee"}},
      {"acting trustee without powers",
       [&](Certificate &c) {
         // A null choice leaves the powers to the trustee. Solo has none, which gives a bullet
         // with nothing after it, in line with split_powers turning an empty string into one empty
         // piece.
         make("living", "CA", "2024-01-15")(c);
         c.add("trustee", c.id, "Solo", {{"role", "primary"}});
       },
       {{"selectedPowers", nullptr}},
       {"5. TRUSTEE POWERS (relevant to this transaction)", "   \u2022 ",
        "6. CO-TRUSTEE AUTHORITY"}},
      {"title format and tax id in settings",
       [&](Certificate &c) {
         // A tax id of four characters is masked whole, whereas 12-3456789 keeps its last four
         // digits. The title format is printed as it stands in place of the usual title.
         make("living", "CA", "2024-01-15")(c);
         c.settings(R"({"title_format":"Solo, as Trustee","tax_id":"1234"})");
       },
       Json::object(),
       {"   ****", "   Solo, as Trustee"}},
      {"settings of the wrong kinds",
       [&](Certificate &c) {
         // Numbers where strings are expected count as absent, so both sections print their
         // defaults.
         make("living", "CA", "2024-01-15")(c);
         c.settings(R"({"title_format":7,"tax_id":12345})");
       },
       Json::object(),
       {"7. TAX IDENTIFICATION NUMBER", "   N/A", "8. MANNER OF TAKING TITLE",
        "   Title Trust dated 2024-01-15"}},
      {"settings that are no JSON",
       [&](Certificate &c) {
         // Settings that can't be parsed don't fail the command; the tax id just becomes N/A.
         make("living", "CA", "2024-01-15")(c);
         c.settings("not json");
       },
       Json::object(),
       {"7. TAX IDENTIFICATION NUMBER", "   N/A"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.setup(*this);
    std::string text = certificate(c.extra);
    auto lines = lines_of(text);
    // Checks that the certificate is complete before its parts are searched. An error reply has a
    // different last line and stops the test here, with the reply in the message.
    ASSERT_EQ(lines.back(), "    Printed Name: __________________________") << text;
    // Moves only forward through the text, so an expected line that stands before an earlier match
    // isn't found.
    std::size_t at = 0;
    for (const auto &line : c.lines) {
      while (at < lines.size() && lines[at] != line)
        ++at;
      ASSERT_LT(at, lines.size()) << "missing or out of order: [" << line << "]\n" << text;
    }
  }
}

TEST(CertificatePowers, CutAtCommasTrimmedOfUnicodeWhiteSpaceKeepingEmptyPieces) {
  using services::certificate::split_powers;
  // Three commas make four pieces. The no-break space and the ideographic space are trimmed like
  // ordinary blanks, and the lone tab trims down to the last empty piece.
  EXPECT_EQ(split_powers(" tax_matters ,\u00a0invest_assets\u3000,,\t"),
            (std::vector<std::string>{"tax_matters", "invest_assets", "", ""}));
  EXPECT_EQ(split_powers(""), std::vector<std::string>{""});
  EXPECT_EQ(services::certificate::power_wording("invest_assets"), "Invest trust assets");
  // The lookup is case-sensitive, and an unknown code comes back unchanged.
  EXPECT_EQ(services::certificate::power_wording("Invest_assets"), "Invest_assets");
}

// Whether any word of `text` has the stored form of an encrypted value.
bool holds_ciphertext(const std::string &text) {
  std::string word;
  // The added newline closes the last word, which would otherwise never be tested. Splitting works
  // only while the stored form holds no space, newline or comma, since a value cut at one would be
  // missed.
  for (char c : text + "\n") {
    if (c == ' ' || c == '\n' || c == ',') {
      if (encryption::is_encrypted_data(word))
        return true;
      word.clear();
    } else {
      word += c;
    }
  }
  return false;
}

// The text certificate hides the parties' protected values whatever the export-reveal flag
// says, and never prints them as stored ciphertext.
TEST_F(Certificate, TextHidesProtectedValuesWhateverTheFlagAndSkipsUnreadableRows) {
  // The key must be held before the parties are added, so that their values are stored encrypted;
  // the check on the grantor's address below confirms it.
  hold_key();
  id = trust();
  add("grantor", id, "Ann", {{"address", "1 Main St"}});
  add("trustee", id, "Carol",
      {{"role", "primary"},
       {"address", "9 Elm Road"},
       {"city", "Albany"},
       {"state", "NY"},
       {"zip", "12207"}});
  add("trustee", id, "Eve", {{"role", "successor"}, {"address", "5 Oak Lane"}});
  auto bad = add("trustee", id, "Broken", {{"role", "primary"}});
  // A blob in a text column makes this row unreadable. The certificate must still be produced,
  // without this trustee.
  run("UPDATE trustees SET city = X'00' WHERE id = ?1", {bad});
  ASSERT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");
  auto statement = t.conn().prepare("SELECT address FROM grantors");
  (void)statement->step();
  ASSERT_TRUE(encryption::is_encrypted_data(*statement->text(0)));

  struct Case {
    bool reveal;
    bool key;
    std::string grantor, trustee, successor, tax_id;
  };
  // Ann and Eve have only an address, and its mask takes the last slot of their lines. The rows
  // differ only in the tax id: without the key its last four digits can't be read, so it is masked
  // whole.
  const Case cases[] = {
      {true, true, "   Ann, ,   ****", "   Carol - ****, ****, **** ****",
       "   Successor Trustee: Eve - , ,  ****", "   *****6789"},
      {false, true, "   Ann, ,   ****", "   Carol - ****, ****, **** ****",
       "   Successor Trustee: Eve - , ,  ****", "   *****6789"},
      {false, false, "   Ann, ,   ****", "   Carol - ****, ****, **** ****",
       "   Successor Trustee: Eve - , ,  ****", "   ****"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "reveal " << c.reveal << " key " << c.key);
    // Dropping the key first gives each case a known start, whatever the one before left.
    drop_key();
    if (c.key)
      hold_key();
    reveal(c.reveal);
    const std::string text = certificate();
    auto lines = lines_of(text);
    EXPECT_TRUE(contains(lines, c.grantor)) << text;
    EXPECT_TRUE(contains(lines, c.trustee));
    EXPECT_TRUE(contains(lines, c.successor));
    // The text certificate masks the tax id whatever the flag says.
    EXPECT_TRUE(contains(lines, c.tax_id));
    EXPECT_FALSE(holds_ciphertext(text));
    EXPECT_FALSE(mentions(lines, "Broken")) << "the unreadable trustee is left out";
  }
}

TEST_F(Certificate, UnknownTrustFailsWithoutAuditOrFile) {
  id = trust();
  // Counted after trust(), so that records made by creating the trust don't disturb the
  // comparison.
  auto before = audit_count();
  id = "no-such-trust";
  EXPECT_EQ(certificate(), "ERR: Query returned no rows");
  // Called directly because certificate_pdf() expects success and then reads the file.
  EXPECT_EQ(t.call("export_certificate_pdf",
                   {{"trustId", id}, {"outputPath", path("c.pdf")}, {"selectedPowers", nullptr}}),
            "ERR: Query returned no rows");
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(audit_count(), before);
}

class CertificatePdf : public Certificate {
public:
  std::string tax_stored;

  // A trust with a primary trustee, a successor and a grantor, addresses and tax id written
  // under the data key.
  void make_trust(const std::string &type = "living") {
    hold_key();
    id = trust("Family Trust", type);
    add("trustee", id, "Carol Jones",
        {{"role", "primary"},
         {"address", "9 Elm Road"},
         {"powers", "borrow_money, invest_assets"}});
    add("trustee", id, "Eve Next", {{"role", "successor"}});
    add("grantor", id, "Ann Smith", {{"address", "1 Main Street"}});
    ASSERT_EQ(t.call("set_trust_tax_id", {{"trustId", id}, {"taxId", "12-3456789"}}), "null");
  }
};

TEST_F(CertificatePdf, ProtectedValuesFollowTheRevealFlag) {
  make_trust();
  auto stored_address = [&](const char *table) {
    auto statement = t.conn().prepare(fmt::format("SELECT address FROM {}", table));
    (void)statement->step();
    return *statement->text(0);
  };
  // Read as stored, before any export, to be searched for in the PDF lines of each case.
  const std::string trustee_stored = stored_address("trustees");
  const std::string grantor_stored = stored_address("grantors");
  struct Case {
    bool reveal;
    bool key;
    std::string grantor, trustee, tax_id;
  };
  const Case cases[] = {
      {true, true, "Ann Smith, 1 Main Street", "Carol Jones - 9 Elm Road", "12-3456789"},
      {false, true, "Ann Smith, ****", "Carol Jones - ****", "*****6789"},
      {false, false, "Ann Smith, ****", "Carol Jones - ****", "****"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(::testing::Message() << "reveal " << c.reveal << " key " << c.key);
    drop_key();
    if (c.key)
      hold_key();
    reveal(c.reveal);
    auto lines = certificate_pdf();
    EXPECT_TRUE(contains(lines, c.grantor)) << joined(lines);
    EXPECT_TRUE(contains(lines, c.trustee));
    EXPECT_TRUE(contains(lines, c.tax_id));
    EXPECT_FALSE(mentions(lines, trustee_stored));
    EXPECT_FALSE(mentions(lines, grantor_stored));
  }
}

TEST_F(CertificatePdf, SectionsFromTheSingleRowQueries) {
  make_trust();
  auto lines = certificate_pdf();
  // The PDF lines come without the text certificate's indentation. Powers are joined by "; " and
  // wrapped, so the first one ends its line with the semicolon.
  const std::vector<std::string> expected = {
      "CERTIFICATE OF TRUST",
      "1. TRUST NAME AND DATE",
      R"(Family Trust (the "Trust") was established on 2024-01-15 under the laws of CA.)",
      "Successor Trustee: Eve Next",
      "This is a Revocable trust.",
      "Person(s) holding power to revoke: Ann Smith",
      "Borrow money and pledge trust property as security;",
      "Invest trust assets",
      "N/A - Single trustee",
      "Carol Jones, Trustee of the Family Trust dated 2024-01-15",
      "Trust ID: " + id,
      std::string("Date Issued: ") + kToday,
  };
  std::size_t at = 0;
  for (const auto &line : expected) {
    while (at < lines.size() && lines[at] != line)
      ++at;
    ASSERT_LT(at, lines.size()) << "missing or out of order: " << line;
  }
  auto rows = audits("certificate_pdf");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], std::make_tuple(std::string("export"), std::string("certificate_pdf"), id,
                                     "Exported certificate PDF: " + path("certificate.pdf")));
}

TEST_F(CertificatePdf, PowersChosenOrNone) {
  make_trust("irrevocable");
  auto lines = certificate_pdf({{"selectedPowers", {"buy_sell_property", "tax_matters"}}});
  // The two chosen powers form one wrapped paragraph, so the second begins in the middle of a
  // line. A change of font or column width moves these breaks.
  EXPECT_TRUE(contains(lines, "Buy, sell, convey, pledge, mortgage, lease, or transfer"));
  EXPECT_TRUE(contains(lines, "title to real or personal property; Handle tax matters"));
  EXPECT_TRUE(contains(lines, "This is a Irrevocable trust."));
  EXPECT_TRUE(contains(lines, "Person(s) holding power to revoke: N/A"));

  lines = certificate_pdf({{"selectedPowers", Json::array()}});
  EXPECT_TRUE(contains(lines, "Power to conduct financial transactions on behalf of"));
  EXPECT_TRUE(contains(lines, "the trust"));
}

TEST_F(CertificatePdf, NoPartiesGiveTheDefaults) {
  id = trust("Empty Trust", "living", nullptr, nullptr);
  run("UPDATE trusts SET trust_settings = NULL WHERE id = ?1", {id});
  auto lines = certificate_pdf();
  const std::string blank = "_____________________";
  EXPECT_TRUE(contains(
      lines, R"(Empty Trust (the "Trust") was established on N/A under the laws of N/A.)"));
  // Counts only lines that are nothing but the blank. The two further uses checked below stand
  // inside longer lines and don't add to it.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), blank), 2) << "grantor and trustee";
  EXPECT_TRUE(contains(lines, "Successor Trustee: None designated"));
  EXPECT_TRUE(contains(lines, "Person(s) holding power to revoke: " + blank));
  EXPECT_TRUE(contains(lines, blank + ", Trustee of the Empty Trust dated N/A"));
  EXPECT_TRUE(contains(lines, "N/A"));
  // No trustee powers: section 5 prints no line before section 6.
  auto powers =
      std::find(lines.begin(), lines.end(), "5. TRUSTEE POWERS (relevant to this transaction)");
  ASSERT_NE(powers, lines.end());
  // Here the PDF differs from the text certificate, which prints the general power line for a
  // trust without trustees.
  EXPECT_EQ(*(powers + 1), "6. CO-TRUSTEE AUTHORITY");
}

TEST_F(CertificatePdf, UnwritablePathFailsWithoutAuditAndLeavesNothing) {
  make_trust();
  auto before = audit_count();
  // The directory "no" doesn't exist, so the file can't be created. The audit count below shows
  // that a failed export isn't recorded.
  EXPECT_EQ(t.call("export_certificate_pdf", {{"trustId", id}, {"outputPath", path("no/c.pdf")}}),
            "ERR: No such file or directory");
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(audit_count(), before);
}

} // namespace
} // namespace vellacorde::exports_test
