// Every document against the record kinds' column tables: each column a document can print is
// filled with a marker, so the protected ones are stored encrypted exactly as the tables say.
// No document may print a stored ciphertext; a hidden document prints no protected marker; a
// revealed one prints them in plain. A column made protected in its table is covered at once,
// and a reader that picks its own columns or decides by itself what to decrypt fails here.
#include <fmt/format.h>

#include <set>

#include "exports_fixture.hpp"
#include "store/record_columns.hpp"

namespace vellacorde::exports_test {
namespace {

// Columns whose value the documents choose by, or that the record commands fill themselves.
bool set_by_test(std::string_view key) {
  static const std::set<std::string_view> kFixed = {
      "id",   "trust_id",   "name",       "created_at", "updated_at",
      "role", "asset_type", "percentage", "is_primary", "value"};
  return kFixed.count(key) != 0;
}

std::string marker(std::string_view table, std::string_view key) {
  return fmt::format("Mk{}{}Q-97531", table, key);
}

// Every placeholder a protected value or a party's text can fill, so the terms print them all.
constexpr const char *kAllValues =
    "{{GRANTOR_NAME}} {{GRANTOR_ADDRESS}} {{GRANTOR_CITY}} {{GRANTOR_STATE}} {{GRANTOR_ZIP}} "
    "{{GRANTOR_EMAIL}} {{TRUSTEE_NAME}} {{TRUSTEE_ADDRESS}} {{TRUSTEE_CITY}} {{TRUSTEE_STATE}} "
    "{{TRUSTEE_ZIP}} {{TRUSTEE_EMAIL}} {{TRUSTEE_PHONE}} {{BENEFICIARY_NAME}} "
    "{{BENEFICIARY_RELATIONSHIP}} {{BENEFICIARY_ADDRESS}} {{BENEFICIARY_CITY}} "
    "{{BENEFICIARY_STATE}} {{BENEFICIARY_ZIP}} {{TRUST_PROTECTOR_NAME}} {{TRUST_PROTECTOR_POWERS}}";

class DocumentColumns : public ExportsTest {
public:
  std::string id;

  // One record of `type` whose every free column holds its marker.
  void add_marked(const std::string &type, Json fixed) {
    const store::TableInfo *table = store::find_entity_table(type);
    ASSERT_NE(table, nullptr) << type;
    Json data = std::move(fixed);
    for (const auto &column : table->columns) {
      if (column.kind == store::ValueKind::text && column.written && !set_by_test(column.key) &&
          !data.contains(std::string(column.key)))
        data[std::string(column.key)] = marker(table->name, column.key);
    }
    add(type, id, fmt::format("Name of {}", table->name), data);
  }

  // Every protected value as stored, non-empty ones only.
  std::vector<std::string> stored_protected_values() {
    std::vector<std::string> values;
    for (const auto &table : store::record_tables()) {
      for (const auto &column : table.columns) {
        if (!column.is_protected)
          continue;
        auto statement = t.conn().prepare(fmt::format("SELECT {} FROM {} WHERE {} IS NOT NULL",
                                                      column.column, table.name, column.column));
        if (!statement)
          continue; // a kind not kept per trust
        while (*statement->step()) {
          if (auto value = statement->optional_text(0); value && *value && !(*value)->empty())
            values.push_back(**value);
        }
      }
    }
    return values;
  }

  // The markers of the protected columns of the kinds the documents print.
  std::vector<std::string> protected_markers() {
    std::vector<std::string> markers;
    for (const char *type : {"grantor", "trustee", "beneficiary", "trust_protector", "asset"}) {
      const store::TableInfo *table = store::find_entity_table(type);
      for (const auto &column : table->columns) {
        if (column.is_protected && column.kind == store::ValueKind::text)
          markers.push_back(marker(table->name, column.key));
      }
    }
    return markers;
  }

  // The text of every document, by name.
  std::vector<std::pair<std::string, std::string>> documents() {
    std::vector<std::pair<std::string, std::string>> out;
    const Json lists = {{"trustId", id}, {"includeAssets", true}, {"includeDocuments", true}};
    auto file = [&](const char *command, const std::string &name, Json args) {
      args["outputPath"] = path(name);
      EXPECT_EQ(t.call(command, args), Json(path(name)).dump()) << command;
    };
    file("export_terms_pdf", "terms.pdf", lists);
    out.emplace_back("terms PDF", joined(pdf_lines(path("terms.pdf"))));
    file("export_terms_docx", "terms.docx", lists);
    out.emplace_back("terms DOCX", joined(docx_paragraphs(path("terms.docx"))));
    file("export_terms_json_to_file", "terms.json", {{"trustId", id}});
    out.emplace_back("terms JSON", Json::parse(read_file(path("terms.json")))["terms"]);
    file("export_certificate_pdf", "certificate.pdf", {{"trustId", id}});
    out.emplace_back("certificate PDF", joined(pdf_lines(path("certificate.pdf"))));
    out.emplace_back("certificate text",
                     t.call_json("generate_certificate", {{"trustId", id}}).get<std::string>());
    return out;
  }
};

TEST_F(DocumentColumns, EveryDocumentShowsProtectedColumnsAsTheirTablesSay) {
  hold_key();
  id = trust();
  ASSERT_EQ(
      t.call("save_trust_clause_configs", {{"trustId", id},
                                           {"clauses", Json::array({{{"clause_id", "own"},
                                                                     {"is_included", true},
                                                                     {"custom_text", kAllValues},
                                                                     {"order", 1}}})
                                                           .dump()}}),
      "null");
  add_marked("grantor", Json::object());
  add_marked("trustee", {{"role", "primary"}});
  add_marked("trustee", {{"role", "successor"}});
  add_marked("beneficiary", {{"percentage", 100}, {"is_primary", true}});
  add_marked("trust_protector", Json::object());
  add_marked("representative", Json::object());
  add_marked("asset", {{"type", "bank_account"}, {"value", 100}});

  const auto stored = stored_protected_values();
  const auto markers = protected_markers();
  ASSERT_FALSE(stored.empty());
  for (const auto &value : stored)
    ASSERT_TRUE(encryption::is_encrypted_data(value)) << "the fixture stores ciphertext: " << value;

  for (bool shown : {false, true}) {
    reveal(shown);
    for (const auto &[name, text] : documents()) {
      SCOPED_TRACE(name + (shown ? ", revealed" : ", hidden"));
      for (const auto &value : stored)
        EXPECT_EQ(text.find(value), std::string::npos) << "stored text printed: " << value;
      // The text certificate never reveals.
      const bool revealed = shown && name != "certificate text";
      if (!revealed) {
        for (const auto &m : markers)
          EXPECT_EQ(text.find(m), std::string::npos) << "hidden value printed: " << m;
      }
    }
  }

  // What each revealed document prints of them comes back in plain.
  reveal(true);
  auto docs = documents();
  const std::pair<const char *, std::vector<std::string>> expected[] = {
      {"terms PDF",
       {marker("grantors", "address"), marker("trustees", "phone"), marker("beneficiaries", "zip"),
        marker("assets", "account_number")}},
      {"terms DOCX", {marker("grantors", "email"), marker("assets", "account_number")}},
      {"terms JSON", {marker("trustees", "address"), marker("beneficiaries", "city")}},
      {"certificate PDF", {marker("grantors", "address"), marker("trustees", "address")}},
  };
  for (const auto &[name, values] : expected) {
    auto doc =
        std::find_if(docs.begin(), docs.end(), [&](const auto &d) { return d.first == name; });
    ASSERT_NE(doc, docs.end());
    for (const auto &value : values)
      EXPECT_NE(doc->second.find(value), std::string::npos) << name << " lacks " << value;
  }
}

// What a document decides from a record reads the opened value; only what it prints is hidden.
// A trustee's powers choose the terms' distribution standard and bond statement and the
// certificate's powers: marked protected (the one-line change to its table), stored encrypted,
// every document decides as before, hidden or revealed.
TEST_F(DocumentColumns, OneMoreProtectedColumnChangesNoDecision) {
  struct Unmark {
    ~Unmark() { store::protect_column_for_tests("", ""); }
  } unmark;
  store::protect_column_for_tests("trustees", "powers");
  hold_key();
  id = trust();
  ASSERT_EQ(
      t.call("save_trust_clause_configs",
             {{"trustId", id},
              {"clauses", Json::array({{{"clause_id", "own"},
                                        {"is_included", true},
                                        {"custom_text",
                                         "Standard: {{DISTRIBUTION_STANDARD}}. {{BOND_STATEMENT}}"},
                                        {"order", 1}}})
                              .dump()}}),
      "null");
  add("trustee", id, "Tom Trustee", {{"role", "primary"}});
  run("UPDATE trustees SET powers = ? WHERE trust_id = ?",
      {*testing::encrypt_with_key_hex(kKey, "make_distributions, no_bond"), id});

  for (bool shown : {false, true}) {
    reveal(shown);
    for (const auto &[name, text] : documents()) {
      SCOPED_TRACE(name + (shown ? ", revealed" : ", hidden"));
      if (name.rfind("terms", 0) == 0) {
        EXPECT_NE(text.find("health, education, maintenance, and support (HEMS)"),
                  std::string::npos);
        EXPECT_NE(text.find("No bond shall be required of any Trustee in any jurisdiction."),
                  std::string::npos);
      } else {
        EXPECT_NE(text.find("Make distributions to beneficiaries"), std::string::npos);
        EXPECT_NE(text.find("no_bond"), std::string::npos);
      }
    }
  }
}

} // namespace
} // namespace vellacorde::exports_test
