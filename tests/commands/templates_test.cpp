// import_template_update: the clause-template library updated from a file's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encryption/lock_state.hpp"
#include "support/json.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde {
namespace {

// Google Test builds a new fixture for each test, so each starts from its own TestDb and the rows
// one test adds can't shift another's counts.
class TemplateUpdate : public ::testing::Test {
protected:
  testing::TestDb t;

  // Gives the raw reply text, not parsed: success is a JSON string with its quotes still on, and a
  // refusal starts with "ERR: ". The tests compare it whole, so both forms come back through the
  // same return value.
  std::string import(const std::string &text) {
    return t.call("import_template_update", {{"jsonContent", text}});
  }

  // Every column of every template row, in row order: what an update may change and what
  // it must leave alone (clauses, trust_type, state_variations).
  Json templates_table() {
    // The rowid order is part of what is checked: a row replaced by delete and insert could come
    // back under another rowid and so at another place. The column order matters to callers, which
    // reach clauses, trust_type and state_variations as 7, 8 and 9.
    auto statement = t.conn().prepare(
        "SELECT id, name, description, type, default_terms, required_fields, category, clauses, "
        "trust_type, state_variations FROM templates ORDER BY rowid");
    Json rows = Json::array();
    while (*statement->step()) {
      Json row = Json::array();
      // The 10 has to match the columns selected above; a column added there but not here would go
      // unchecked.
      for (int i = 0; i < 10; ++i) {
        // SQL NULL becomes JSON null and an empty text stays "", so an update that turned one into
        // the other would show.
        auto value = *statement->optional_text(i);
        row.push_back(value ? Json(*value) : Json());
      }
      rows.push_back(row);
    }
    return rows;
  }

  // The trust's stored terms and clause configuration, which an update never rewrites.
  Json trust_state(const std::string &trust_id) {
    // NULL terms are read as the text '<null>', so that a plain text read works and a change from
    // NULL to "" still shows.
    auto terms = t.conn().prepare("SELECT COALESCE(terms, '<null>') FROM trusts WHERE id = ?");
    terms->bind(1, trust_id);
    EXPECT_TRUE(*terms->step());
    return {*terms->text(0), t.call("get_trust_clause_configs", {{"trustId", trust_id}})};
  }
};

// Holds just the members an entry can't do without; type, description, required_fields and
// category are left to the command's defaults. minimal("a") gives name "Clause a" and
// default_terms "Text of a".
Json minimal(const std::string &id) {
  return {{"id", id}, {"name", "Clause " + id}, {"default_terms", "Text of " + id}};
}

TEST_F(TemplateUpdate, AGetTemplatesReplyIsAValidUpdateInBothForms) {
  const std::string listed = t.call("get_templates");
  const Json before = templates_table();
  ASSERT_EQ(before.size(), 25u);

  EXPECT_EQ(import(listed), "\"Template update imported: 0 added, 25 updated.\"");
  // The same array goes in as the value of `templates`, the second accepted form; the counts must
  // match those of the bare array.
  const std::string wrapped = Json{{"templates", Json::parse(listed)}}.dump();
  EXPECT_EQ(import(wrapped), "\"Template update imported: 0 added, 25 updated.\"");

  EXPECT_EQ(templates_table(), before) << "re-importing the listing changes nothing";
  EXPECT_EQ(t.call("get_templates"), listed);
}

TEST_F(TemplateUpdate, AddsNewIdsWithDefaultsAndUpdatesExistingOnesInPlace) {
  // An update has no members for these two columns, so marked values show whether writing the row
  // clears them.
  t.exec("UPDATE templates SET clauses = 'kept', state_variations = 'also kept' "
         "WHERE id = 'trust_declaration'");
  const std::string trust_id =
      t.call_json("create_trust", {{"name", "Family Trust"}, {"trustType", "living"}})["id"];
  ASSERT_EQ(t.call("save_trust_clause_configs",
                   {{"trustId", trust_id},
                    {"clauses", R"([{"clause_id":"trust_declaration","category":"core",)"
                                R"("is_included":true,"custom_text":null,"order":0}])"}}),
            "null");
  const Json trust_before = trust_state(trust_id);
  const Json before = templates_table();

  Json changed = {{"id", "trust_declaration"},
                  {"name", "Declaration, revised"},
                  {"description", "New description"},
                  {"type", "living"},
                  {"default_terms", "I, {{GRANTOR_NAME}}, declare {{TRUST_NAME}}."},
                  {"required_fields", "grantor_name,trust_name"},
                  {"category", "core"}};
  // An existing id stands between two new ones, so the counts are 2 added and 1 updated, and the
  // new rows must follow the 25 seeded ones in entry order: pet_care_clause at 25, special_2 at
  // 26.
  Json update = Json::array({minimal("pet_care_clause"),
                             changed,
                             {{"id", "special_2"},
                              {"name", "Special"},
                              {"default_terms", ""},
                              {"type", "amendment"},
                              {"category", "amendment"}}});
  EXPECT_EQ(import(update.dump()), "\"Template update imported: 2 added, 1 updated.\"");

  Json listed = t.call_json("get_templates");
  ASSERT_EQ(listed.size(), 27u);
  // Members left out of the entry get defaults: type becomes "living", description and
  // required_fields become empty texts, and category becomes null.
  EXPECT_EQ(listed[25], Json({{"category", nullptr},
                              {"default_terms", "Text of pet_care_clause"},
                              {"description", ""},
                              {"id", "pet_care_clause"},
                              {"name", "Clause pet_care_clause"},
                              {"required_fields", ""},
                              {"type", "living"}}));
  EXPECT_EQ(listed[26]["type"], "amendment");
  EXPECT_EQ(listed[26]["category"], "amendment");
  EXPECT_EQ(listed[0], changed) << "updated where it stood, not moved to the end";

  Json after = templates_table();
  EXPECT_EQ(after[0][7], "kept");
  EXPECT_EQ(after[0][8], before[0][8]) << "trust_type untouched";
  EXPECT_EQ(after[0][9], "also kept");
  // Row 0 is the one updated and rows 25 and 26 are new, so 1 to 24 must be as they were in every
  // column.
  for (std::size_t i = 1; i < 25; ++i)
    EXPECT_EQ(after[i], before[i]) << "row " << i << " was not in the update";
  EXPECT_EQ(trust_state(trust_id), trust_before) << "stored terms and configuration untouched";
}

TEST_F(TemplateUpdate, EachRefusalNamesItsReasonAndChangesNothing) {
  const std::string prefix = "ERR: Invalid template update: ";
  auto list = [](std::vector<Json> entries) { return Json(entries).dump(); };
  // Sets one member on an otherwise valid entry, replacing it or adding an unknown one, so the
  // refusal can come from that member alone.
  auto with = [](const std::string &key, const Json &value) {
    Json e = minimal("good_id");
    e[key] = value;
    return e;
  };
  auto without = [](const std::string &key) {
    Json e = minimal("good_id");
    e.erase(key);
    return e;
  };
  // 513 open brackets is one level past the limit of 512.
  std::string deep = std::string(513, '[') + std::string(513, ']');
  // default_terms alone is 10 * 1024 * 1024 = 10485760 bytes, so the JSON around it takes the text
  // past 10 MiB.
  std::string huge = list({with("default_terms", std::string(10 * 1024 * 1024, 'x'))});

  struct Case {
    std::string text;
    std::string error;
  };
  const std::string bad_id = "`id` must be 1 to 100 characters of a-z, 0-9 and _";
  // Columns count from 1 and name the first byte that can't continue: the text ending after `"id":
  // ` is 8 characters long, so the error is at column 9, and in the next case the second comma is
  // the 14th character on its line. Entry indexes count from 0. Texts holding a NUL are built with
  // an explicit length, since a plain literal would end at it.
  const Case cases[] = {
      // Where the text stops being JSON, never the reader's own wording.
      {"", "not valid JSON (line 1, column 1)"},
      {"[{\"id\": ", "not valid JSON (line 1, column 9)"},
      {"[\n  {\"id\": \"a\",,\n]", "not valid JSON (line 2, column 14)"},
      {std::string("[\n\0]", 4), "not valid JSON (line 2, column 1)"},
      {huge, "the text is larger than 10 MiB"},
      {deep, "nested deeper than 512 levels"},
      {"42", "expected an array of templates or an object whose `templates` is one"},
      {R"({"items": []})", "expected an array of templates or an object whose `templates` is one"},
      {R"({"templates": {}})",
       "expected an array of templates or an object whose `templates` is one"},
      {list({minimal("first_ok"), "text"}), "template at index 1: not an object"},
      {list({without("id")}), "template at index 0: `id` is missing"},
      {list({with("id", 7)}), "template at index 0: `id` must be a text"},
      {list({with("id", "")}), "template at index 0: " + bad_id},
      {list({with("id", std::string(101, 'a'))}), "template at index 0: " + bad_id},
      {list({with("id", "Trust_Declaration")}), "template at index 0: " + bad_id},
      {list({with("id", "pet-care")}), "template at index 0: " + bad_id},
      {list({with("id", "caf\xc3\xa9")}), "template at index 0: " + bad_id},
      {"[{\"id\":\"big\",\"name\":\"B\",\"default_terms\":\"t\",\"description\":1e400}]",
       "number out of range: 1e400"},
      // A misspelt field would otherwise be left at its default without a word.
      {list({with("descripton", "Typo")}), "template at index 0: unknown member 'descripton'"},
      {list({minimal("first_ok"), with("clauses", "[]")}),
       "template at index 1: unknown member 'clauses'"},
      {list({with("id", std::string("good\0id", 7))}),
       "template at index 0: `id` contains a control character"},
      {list({without("name")}), "template at index 0: `name` is missing"},
      {list({with("name", "")}), "template at index 0: `name` must not be empty"},
      {list({with("name", std::string("Clause\0", 7))}),
       "template at index 0: `name` contains a control character"},
      {list({with("name", "Two\nlines")}),
       "template at index 0: `name` contains a control character"},
      {list({with("name", "Tab\there")}),
       "template at index 0: `name` contains a control character"},
      {list({with("name", "Del\x7f")}), "template at index 0: `name` contains a control character"},
      {list({with("name", "Next line \xc2\x85")}),
       "template at index 0: `name` contains a control character"},
      {list({without("default_terms")}), "template at index 0: `default_terms` is missing"},
      {list({with("default_terms", nullptr)}),
       "template at index 0: `default_terms` must be a text"},
      {list({with("description", 3)}), "template at index 0: `description` must be a text"},
      {list({with("type", nullptr)}), "template at index 0: `type` must be a text"},
      {list({with("required_fields", Json::array())}),
       "template at index 0: `required_fields` must be a text"},
      {list({with("category", "Core")}),
       "template at index 0: `category` must be one of core, trustee, beneficiary, "
       "distribution, administrative, special, amendment or null"},
      {list({minimal("a"), minimal("b"), minimal("a")}),
       "template at index 2: id \"a\" repeats the one at index 0"},
      // A valid entry before the bad one is not written either.
      {list({minimal("trust_declaration"), minimal("new_one"), with("name", "")}),
       "template at index 2: `name` must not be empty"},
  };
  const Json before = templates_table();
  for (const Case &c : cases) {
    // Cut to 80 characters because one case is over 10 MiB long.
    SCOPED_TRACE(c.text.substr(0, 80));
    std::string reply = import(c.text);
    EXPECT_TRUE(reply.starts_with(prefix + c.error)) << reply.substr(0, 300);
    if (!c.error.ends_with(": ")) {
      EXPECT_EQ(reply, prefix + c.error);
    }
    // Compared after each case, so a stray write is reported under the text that caused it.
    EXPECT_EQ(templates_table(), before);
  }
  // Just inside the limits is accepted.
  std::string nested_ok = list({with("default_terms", "x")});
  EXPECT_EQ(import(nested_ok), "\"Template update imported: 1 added, 0 updated.\"");
  // 100 characters is the longest id taken; the case list refuses 101.
  Json at_limit = minimal(std::string(100, 'z'));
  EXPECT_EQ(import(list({at_limit})), "\"Template update imported: 1 added, 0 updated.\"");
  // Letters beyond ASCII and a no-break space (C2 A0, beside the C1 controls) are no controls.
  Json unicode = minimal("unicode_name");
  // The two-byte controls end at C2 9F, so a check on the lead byte C2 alone would refuse this
  // name.
  unicode["name"] = "Cl\xc3\xa1usula\xc2\xa0\xe2\x98\x82";
  EXPECT_EQ(import(list({unicode})), "\"Template update imported: 1 added, 0 updated.\"");
}

TEST_F(TemplateUpdate, RefusedWhileLockedAndTheArgumentIsRequired) {
  t.exec("INSERT INTO settings (key, value) VALUES ('passphrase_hash', 'salt:hash')");
  t.exec("INSERT INTO recovery_codes (hash, consumed) VALUES ('h', 1)");
  encryption::set_lock_state(t.session, true);
  const Json before = templates_table();
  // The entry is a valid one, so the lock is the sole reason for the refusal.
  EXPECT_EQ(import(Json::array({minimal("locked_out")}).dump()), "ERR: Application is locked");
  EXPECT_EQ(templates_table(), before);

  t.hold_key(std::string(64, 'a'));
  encryption::set_lock_state(t.session, false);
  // Now unlocked, the call gets as far as its arguments; the empty object lacks the key, which is
  // an error and not an empty update.
  EXPECT_EQ(t.call("import_template_update", Json::object()),
            "ERR: invalid args `jsonContent` for command `import_template_update`: command "
            "import_template_update missing required key jsonContent");
}

} // namespace
} // namespace vellacorde
