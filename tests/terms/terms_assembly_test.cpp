// Assembly of the terms text: layout, the configuration reading rules, templates with state
// variations and the included amendment clauses.
#include <gtest/gtest.h>

#include "services/terms_clause_config.hpp"
#include "terms/terms_fixture.hpp"

namespace vellacorde::testing {
namespace {

using services::read_clause_entry;

// Entry y has order 1 and comes first; x and z share order 2 and keep their array order. Each
// entry ends with two newlines and an amendment block starts with one of its own, so three
// newlines stand between C and the header.
TEST(TermsAssembly, LayoutOfEntriesAndAmendmentBlock) {
  TermsDb t;
  t.add_trust("t1");
  t.set_config("t1", R"([{"clause_id":"x","is_included":true,"order":2,"custom_text":"B"},
                         {"clause_id":"y","is_included":true,"order":1,"custom_text":"A"},
                         {"clause_id":"z","is_included":true,"order":2,"custom_text":"C"}])");
  t.add_amendment("a1", "t1", "M", "2026-01-01T00:00:00.000000+00:00");
  t.add_amendment_clause("c1", "a1", "N", "2026-01-01T00:00:00.000000+00:00");
  EXPECT_EQ(t.terms("t1"), "A\n\nB\n\nC\n\n\n--- Amendment: M ---\n\nN\n\n");
}

TEST(TermsAssembly, EmptyConfiguration) {
  TermsDb t;
  t.add_trust("t1");
  t.set_config("t1", "[]");
  // An empty array is a valid configuration and gives empty text, unlike a missing row, which is
  // an error.
  EXPECT_EQ(t.terms("t1"), "");
  t.add_amendment("a1", "t1", "M", "2026-01-01T00:00:00.000000+00:00");
  t.add_amendment_clause("c1", "a1", "N", "2026-01-01T00:00:00.000000+00:00");
  // The newline before the header is there even when no entry precedes it.
  EXPECT_EQ(t.terms("t1"), "\n--- Amendment: M ---\n\nN\n\n");
}

// An element of any shape gives an entry instead of an error: a member that is missing or of the
// wrong type leaves its default, which is false, an empty id, order 0 or no custom text.
TEST(ClauseConfigReading, MembersOfOneEntry) {
  struct Case {
    const char *element;
    bool included;
    std::string clause_id;
    std::int32_t order;
    std::optional<std::string> custom_text;
  };
  // Only integer JSON numbers count as an order, so 2.5 and even 2.0 give 0. Integers that fit 64
  // bits keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, 2147483648 wraps to the
  // smallest 32-bit value, and 9223372036854775807 has all low bits set and gives -1. One more
  // than that no longer fits a signed 64-bit integer and gives 0.
  const Case cases[] = {
      {R"({"is_included":true,"clause_id":"a","order":3,"custom_text":"x"})", true, "a", 3, "x"},
      {R"({"is_included":1})", false, "", 0, std::nullopt},
      {R"({"is_included":"true"})", false, "", 0, std::nullopt},
      {R"({"is_included":null})", false, "", 0, std::nullopt},
      {R"({"is_included":false})", false, "", 0, std::nullopt},
      {R"({"clause_id":"a"})", false, "a", 0, std::nullopt},
      {R"([true])", false, "", 0, std::nullopt},
      {R"("text")", false, "", 0, std::nullopt},
      {R"({"clause_id":7})", false, "", 0, std::nullopt},
      {R"({"order":"2"})", false, "", 0, std::nullopt},
      {R"({"order":2.5})", false, "", 0, std::nullopt},
      {R"({"order":2.0})", false, "", 0, std::nullopt},
      {R"({"order":-1})", false, "", -1, std::nullopt},
      {R"({"order":4294967297})", false, "", 1, std::nullopt},
      {R"({"order":2147483648})", false, "", -2147483647 - 1, std::nullopt},
      {R"({"order":9223372036854775807})", false, "", -1, std::nullopt},
      {R"({"order":9223372036854775808})", false, "", 0, std::nullopt},
      {R"({"order":-9223372036854775808})", false, "", 0, std::nullopt},
      {R"({"custom_text":""})", false, "", 0, std::nullopt},
      {R"({"custom_text":" "})", false, "", 0, " "},
      {R"({"custom_text":5})", false, "", 0, std::nullopt},
      {R"({"custom_text":null})", false, "", 0, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.element);
    auto entry = read_clause_entry(Json::parse(c.element));
    EXPECT_EQ(entry.included, c.included);
    EXPECT_EQ(entry.clause_id, c.clause_id);
    EXPECT_EQ(entry.order, c.order);
    EXPECT_EQ(entry.custom_text, c.custom_text);
  }
}

TEST(TermsAssembly, OnlyLiteralTrueIncludesAndOrderSortsStably) {
  TermsDb t;
  t.add_trust("t1");
  // Four of the fourteen elements drop out: the flag 1, the flag "true", the missing flag and the
  // plain string. The string order, the fraction and the missing order count as 0, so those three
  // stand between -1 and 1 in array order. "five a" stays ahead of "five b" for the same reason,
  // and 1000 after 5 shows a numeric sort, not one by text.
  t.set_config("t1", R"([
    {"is_included":true,"order":3,"custom_text":"three"},
    {"is_included":true,"order":1,"custom_text":"one"},
    {"is_included":1,"order":0,"custom_text":"int one"},
    {"is_included":"true","order":0,"custom_text":"string true"},
    {"order":0,"custom_text":"no flag"},
    "not an object",
    {"is_included":true,"order":"2","custom_text":"string order"},
    {"is_included":true,"order":5,"custom_text":"five a"},
    {"is_included":true,"order":2.5,"custom_text":"fraction"},
    {"is_included":true,"order":-1,"custom_text":"minus one"},
    {"is_included":true,"order":1000,"custom_text":"thousand"},
    {"is_included":true,"custom_text":"no order"},
    {"is_included":true,"order":5,"custom_text":"five b"},
    {"is_included":true,"order":2,"custom_text":"two"}])");
  t.add_amendment("a1", "t1", "M", "2026-01-01T00:00:00.000000+00:00");
  t.add_amendment_clause("c1", "a1", "N", "2026-01-01T00:00:00.000000+00:00");
  EXPECT_EQ(t.terms("t1"),
            "minus one\n\nstring order\n\nfraction\n\nno order\n\none\n\ntwo\n\nthree\n\n"
            "five a\n\nfive b\n\nthousand\n\n\n--- Amendment: M ---\n\nN\n\n");
}

TEST(TermsAssembly, CustomTextAndTemplateText) {
  TermsDb t;
  t.add_trust("t1");
  t.add_template("tpl", "Template {{TRUST_NAME}}.");
  // Empty custom text falls back to the template; a space is kept; a non-empty custom text
  // never looks its clause id up; placeholders stay unfilled.
  t.set_config("t1", R"([
    {"clause_id":"tpl","is_included":true,"order":1,"custom_text":""},
    {"clause_id":"tpl","is_included":true,"order":2,"custom_text":" "},
    {"clause_id":"missing","is_included":true,"order":3,"custom_text":"Own {{GRANTOR_NAME}}"},
    {"clause_id":"tpl","is_included":true,"order":4,"custom_text":null}])");
  // The third entry names a template that does not exist and still succeeds, because its own text
  // is used. The second entry gives a single space followed by the usual two newlines.
  EXPECT_EQ(t.terms("t1"), "Template {{TRUST_NAME}}.\n\n \n\nOwn {{GRANTOR_NAME}}\n\n"
                           "Template {{TRUST_NAME}}.\n\n");
}

TEST(TermsAssembly, Failures) {
  TermsDb t;
  t.add_trust("t1");
  // No configuration row.
  EXPECT_EQ(t.terms("t1"), "ERR: Query returned no rows");
  // An unknown trust answers with the same text as a trust without a configuration row, so callers
  // cannot tell the two apart by the message.
  EXPECT_EQ(t.terms("nobody"), "ERR: Query returned no rows");

  // A missing template fails the whole generation; so does a NULL template text.
  t.set_config("t1", R"([{"custom_text":"kept","is_included":true},
                         {"clause_id":"missing","is_included":true}])");
  // The first entry has usable text, yet none of it is returned next to the error.
  EXPECT_EQ(t.terms("t1"), "ERR: Query returned no rows");
  t.add_template("null_text", nullptr);
  t.set_config("t1", R"([{"clause_id":"null_text","is_included":true}])");
  // Here the template row exists but its text is NULL, so the message differs from the one for a
  // missing row.
  EXPECT_EQ(t.terms("t1"), "ERR: Invalid column type Null at index: 0, name: default_terms");
  // An excluded entry is never looked up.
  t.set_config("t1", R"([{"clause_id":"missing","is_included":false}])");
  EXPECT_EQ(t.terms("t1"), "");

  // Documents that are not a JSON array fail with the parser's message.
  for (const char *bad : {"not json", "{}", "\"[]\"", "[] x", ""}) {
    SCOPED_TRACE(bad);
    t.set_config("t1", bad);
    std::string result = t.terms("t1");
    // Only the start of the message is compared, since the rest is the JSON library's wording.
    // "{}" and a quoted "[]" are valid JSON and fail all the same because they are not arrays.
    EXPECT_EQ(result.rfind("ERR: [json.exception.", 0), 0u) << result;
  }
}

TEST(TermsAssembly, StateVariations) {
  struct Case {
    Json trust_state;
    Json variations;
    std::string expected;
  };
  // The state has to match a key exactly, including case, so "ca" and "California" get the
  // default. An empty variation is used as it is, unlike an empty custom text, which falls back to
  // the template. A variation that is not a string, or a document that is malformed, an array or
  // NULL, gives the default without an error.
  const Case cases[] = {
      {"CA", R"({"CA":"California text","TX":"Texas"})", "California text"},
      {"ca", R"({"CA":"California text"})", "Default"},
      {"California", R"({"CA":"California text"})", "Default"},
      {nullptr, R"({"CA":"California text"})", "Default"},
      {"CA", R"({"CA":""})", ""},
      {"CA", R"({"CA":5})", "Default"},
      {"CA", "not json", "Default"},
      {"CA", R"(["CA"])", "Default"},
      {"CA", nullptr, "Default"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.trust_state.dump() + " " + c.variations.dump());
    // Each case needs its own database because the trust and template ids repeat.
    TermsDb t;
    t.add_trust("t1", "living", c.trust_state);
    t.add_template("law", "Default", c.variations);
    t.set_config("t1", R"([{"clause_id":"law","is_included":true}])");
    EXPECT_EQ(t.terms("t1"), c.expected + "\n\n");
  }
}

TEST(TermsAssembly, SeedGoverningLawFollowsTheState) {
  TermsDb t;
  t.add_trust("t1", "living", "TX");
  t.set_config("t1", R"([{"clause_id":"governing_law","is_included":true}])");
  auto texas = services::TermsService::get_default_terms(t.conn(), "governing_law", "TX");
  auto plain = services::TermsService::get_default_terms(t.conn(), "governing_law", std::nullopt);
  ASSERT_TRUE(texas && plain);
  // Without this check the last comparison would also pass if the state were ignored and both
  // texts were the same.
  EXPECT_NE(*texas, *plain);
  EXPECT_EQ(t.terms("t1"), *texas + "\n\n");
}

TEST(TermsAssembly, AmendmentOrderAndUnreadableClauses) {
  TermsDb t;
  t.add_trust("t1");
  t.add_trust("t2");
  t.set_config("t1", R"([{"is_included":true,"custom_text":"Body"}])");
  t.add_amendment("old", "t1", "Old", "2026-01-01T00:00:00.000000+00:00");
  t.add_amendment("new", "t1", "New", "2026-03-01T00:00:00.000000+00:00");
  t.add_amendment("other", "t2", "Other trust", "2026-04-01T00:00:00.000000+00:00");
  // The later clause is inserted first, so the expected order cannot come from insertion.
  t.add_amendment_clause("o2", "old", "old second", "2026-01-03T00:00:00.000000+00:00");
  t.add_amendment_clause("o1", "old", "old first", "2026-01-02T00:00:00.000000+00:00");
  t.add_amendment_clause("n1", "new", "new first", "2026-03-02T00:00:00.000000+00:00");
  t.add_amendment_clause("n0", "new", "not included", "2026-03-01T00:00:00.000000+00:00", 0);
  t.add_amendment_clause("x1", "other", "elsewhere", "2026-04-02T00:00:00.000000+00:00");
  // A clause without new text drops only itself.
  t.add_amendment_clause("n2", "new", nullptr, "2026-03-03T00:00:00.000000+00:00");
  // The March amendment comes before the January one, while clauses within an amendment run from
  // oldest to newest. The header belongs to the clause, not to the amendment, so "Old" is printed
  // twice.
  EXPECT_EQ(t.terms("t1"), "Body\n\n"
                           "\n--- Amendment: New ---\n\nnew first\n\n"
                           "\n--- Amendment: Old ---\n\nold first\n\n"
                           "\n--- Amendment: Old ---\n\nold second\n\n");

  auto clauses = services::TermsService::get_included_amendment_clauses(t.conn(), "t1");
  ASSERT_TRUE(clauses) << clauses.error();
  // The three are n1, o1 and o2. n0 is left out by its flag, n2 by its NULL text and x1 because
  // its amendment belongs to t2.
  EXPECT_EQ(clauses->size(), 3u);
}

TEST(TermsAssembly, NewTrustDefaultConfiguration) {
  TermsDb t;
  Json trust = t.call_json("create_trust", {{"name", "Rivera Family Trust"},
                                            {"trustType", "living"},
                                            {"state", nullptr},
                                            {"effectiveDate", nullptr}});
  std::string id = trust["id"];
  std::string expected;
  // These are the clauses a new living trust includes by default, in output order. Their texts are
  // read through the service, so rewording a seeded template does not break this test, but
  // including another clause or moving one does.
  for (const char *clause : {"grantor_identification", "revocability_statement",
                             "trust_declaration", "trust_effective_date"}) {
    auto text = services::TermsService::get_default_terms(t.conn(), clause, std::nullopt);
    ASSERT_TRUE(text) << text.error();
    expected += *text + "\n\n";
  }
  EXPECT_EQ(t.terms(id), expected);
}

} // namespace
} // namespace vellacorde::testing
