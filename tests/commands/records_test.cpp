// The two JSON forms of the records and reading a record back from an untyped object.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commands/records.hpp"

namespace vellacorde::commands {
namespace {

// Collects member names in the order the object holds them, so comparing the result with a literal
// list checks order as well as presence. That only means something for OrderedJson, which keeps
// insertion order; the sorted Json type would give alphabetical names.
std::vector<std::string> keys_in_order(const OrderedJson &object) {
  std::vector<std::string> keys;
  for (const auto &item : object.items())
    keys.push_back(item.key());
  return keys;
}

// Sets three fields and leaves the others untouched, so the expected text shows that an unset
// field is written as null and not left out. The comparison covers the whole text: adding,
// renaming or moving a Grantor field must be matched here.
TEST(RecordForms, ReplyFormListsEveryFieldInDeclaredOrderWithNulls) {
  Grantor g;
  g.id = "g1";
  g.trust_id = "t1";
  g.name = "Ann \"A\" Lee\n";
  EXPECT_EQ(reply_text(g),
            R"({"id":"g1","trust_id":"t1","name":"Ann \"A\" Lee\n","address":null,"city":null,)"
            R"("state":null,"zip":null,"email":null,"phone":null,"conditions":null,)"
            R"("created_at":null,"updated_at":null})");

  // Non-ASCII text is written as it is.
  g.name = "Zoë";
  EXPECT_NE(reply_text(g).find("\"name\":\"Zoë\""), std::string::npos);
}

// The reply text is written straight from the record; it must be exactly the serializer's text.
TEST(RecordForms, ReplyTextMatchesTheSerializer) {
  // Each text takes a different path through string escaping: short escapes such as \n, control
  // bytes without a short form, multi-byte characters, bytes that are not valid UTF-8, and nothing
  // at all. The text with a NUL needs its explicit length of 12, because a plain literal would end
  // at the NUL and leave "nul " only.
  const std::string texts[] = {"plain",
                               "quote \" backslash \\ slash /",
                               std::string("controls \b\f\n\r\t \x01\x1f \x7f end"),
                               std::string("nul \0 inside", 12),
                               "ünïcödé ✓ 𝄞",
                               "broken \xff\xfe utf-8",
                               ""};
  for (const auto &text : texts) {
    Trustee r;
    r.id = text;
    r.name = text;
    r.compensation = text;
    EXPECT_EQ(reply_text(r), compact(reply_form(r))) << text;
  }
  Beneficiary b;
  // The values vary the number's shape: the sign of negative zero, whole numbers that must keep
  // their ".0", magnitudes at which a writer may switch to an exponent, and a whole number above
  // 2^53, where doubles no longer hold every integer.
  for (double v : {0.0, -0.0, 50.0, 12.5, 0.1, 1e21, 1e-7, 123456789012345678.0, -3.25}) {
    b.percentage = v;
    EXPECT_EQ(reply_text(b), compact(reply_form(b))) << v;
  }
  MeetingMinute m;
  // The lowest 32-bit value has no positive counterpart, so a writer that negates before printing
  // digits would overflow on it. Zero next to unset votes shows that 0 and null stay apart.
  m.votes_for = std::numeric_limits<std::int32_t>::min();
  m.votes_abstain = 0;
  EXPECT_EQ(reply_text(m), compact(reply_form(m)));
  EntityResponse e;
  // Two elements make the separator between records appear, while the lists left empty must still
  // be written as arrays.
  e.grantors.resize(2);
  e.trust.terms_notarized = true;
  EXPECT_EQ(reply_text(e), compact(reply_form(e)));
  EXPECT_EQ(reply_text(std::vector<AuditLogEntry>{}), "[]");
}

// Default-constructed records are enough, since the forms list a key even when its value is unset.
// Each list fixes the names and their order for one kind, so a changed record type needs the same
// change here.
TEST(RecordForms, KeyListsOfEveryKind) {
  struct Case {
    OrderedJson form;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {reply_form(Trust{}),
       {"id", "name", "type", "state", "created_at", "updated_at", "established_date",
        "effective_date", "terms", "is_draft", "is_encrypted", "trust_settings",
        "terms_notarized"}},
      {reply_form(Trustee{}),
       {"id", "trust_id", "name", "role", "date_of_birth", "address", "city", "state", "zip",
        "email", "phone", "powers", "compensation", "successor_for", "created_at", "updated_at"}},
      {reply_form(Beneficiary{}),
       {"id", "trust_id", "name", "relationship", "date_of_birth", "address", "city", "state",
        "zip", "email", "phone", "percentage", "is_primary", "conditions", "created_at",
        "updated_at"}},
      {reply_form(Representative{}),
       {"id", "trust_id", "name", "role", "phone", "email", "address", "city", "state", "zip",
        "authority", "created_at", "updated_at"}},
      {reply_form(TrustProtector{}),
       {"id", "trust_id", "name", "role", "phone", "email", "address", "city", "state", "zip",
        "contact", "powers", "conditions", "created_at", "updated_at"}},
      {reply_form(Asset{}),
       {"id", "trust_id", "name", "asset_type", "description", "value", "account_number",
        "institution", "location", "allocated_to", "notes", "address", "city", "state", "zip",
        "created_at", "updated_at"}},
      {reply_form(Document{}),
       {"id", "trust_id", "name", "doc_type", "file_path", "file_hash", "is_notarized",
        "notarization_date", "notarization_doc", "created_at", "updated_at"}},
      {reply_form(MeetingMinute{}),
       {"id",
        "trust_id",
        "name",
        "meeting_date",
        "meeting_time",
        "meeting_type",
        "location",
        "attendees",
        "agenda",
        "discussion",
        "decisions",
        "votes_for",
        "votes_against",
        "votes_abstain",
        "action_items",
        "next_meeting_date",
        "conducted_by",
        "notes",
        "created_at",
        "updated_at"}},
      {reply_form(GrantorVersion{}),
       {"id", "grantor_id", "version", "name", "address", "city", "state", "zip", "email", "phone",
        "conditions", "created_at"}},
      {reply_form(AuditLogEntry{}),
       {"id", "trust_id", "action", "entity_type", "entity_id", "details", "timestamp"}},
      {reply_form(EntityResponse{}),
       {"trust", "beneficiaries", "trustees", "grantors", "representatives", "trust_protectors",
        "assets", "documents", "meeting_minutes"}},
  };
  // Vector equality also compares length, so an extra key fails just as a missing or misplaced one
  // does.
  for (const auto &c : cases)
    EXPECT_EQ(keys_in_order(c.form), c.keys) << c.form.dump();
}

TEST(RecordForms, NumbersAndFlags) {
  MeetingMinute m;
  // Zero votes are a recorded value and must not turn into null. Searching for two neighbouring
  // members in one string also checks that they stay adjacent.
  m.votes_for = 0;
  auto reply = reply_text(m);
  EXPECT_NE(reply.find("\"votes_for\":0,\"votes_against\":null"), std::string::npos) << reply;

  Beneficiary b;
  // A whole percentage keeps its fraction, 50.0 and not 50, so a reader that tells integers from
  // floats still sees a float.
  b.percentage = 50.0;
  b.is_primary = false;
  reply = reply_text(b);
  EXPECT_NE(reply.find("\"percentage\":50.0,\"is_primary\":false"), std::string::npos) << reply;

  // A float reads back to the same 64-bit value.
  b.percentage = 0.1 + 0.2;
  // The sum is 0.30000000000000004, not 0.3. A writer that rounds to 15 digits would print 0.3,
  // which parses to a different double and fails the exact comparison.
  auto back = Json::parse(reply_text(b))["percentage"].get<double>();
  EXPECT_EQ(back, *b.percentage);

  // JSON has no notation for NaN or infinity, so both forms give null. The value form is checked
  // separately because a Json number holding NaN prints as null yet still counts as a number;
  // is_null() passes only if a real null was stored.
  for (double odd : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    b.percentage = odd;
    EXPECT_NE(reply_text(b).find("\"percentage\":null"), std::string::npos);
    EXPECT_TRUE(value_form(b)["percentage"].is_null());
  }
}

// Unlike the reply form, which puts established_date before effective_date, the value form comes
// out alphabetically. Unset fields are still present as nulls.
TEST(RecordForms, ValueFormHasSortedKeys) {
  Trust trust;
  trust.id = "t1";
  trust.terms_notarized = false;
  auto value = value_form(trust);
  std::vector<std::string> keys;
  for (const auto &item : value.items())
    keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"created_at", "effective_date", "established_date", "id",
                                      "is_draft", "is_encrypted", "name", "state", "terms",
                                      "terms_notarized", "trust_settings", "type", "updated_at"}));
  EXPECT_TRUE(value["state"].is_null());
  EXPECT_EQ(value["terms_notarized"], false);

  Asset asset;
  asset.asset_type = "vehicle";
  // The key must stay asset_type, because from_value reads an asset's kind from that key and
  // passes over "type".
  EXPECT_EQ(value_form(asset)["asset_type"], "vehicle");
  EXPECT_FALSE(value_form(asset).contains("type"));
}

// Compares the reply texts of both records instead of picking out fields, so a value lost on the
// way back shows up as null in one text. Text, float and boolean fields are all filled for this
// reason.
TEST(RecordForms, ValueFormReadsBackUnchanged) {
  Beneficiary b;
  b.id = "b1";
  b.trust_id = "t1";
  b.name = "Bo";
  b.email = "bo@example.com";
  b.percentage = 12.5;
  b.is_primary = true;
  auto back = from_value<Beneficiary>(value_form(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(reply_text(*back), reply_text(b));
}

// from_value either gives a record or an empty result. A missing or null required field fails the
// read, and so does an optional field of the wrong type: "email":5 rejects the whole grantor and
// is not treated as an absent email.
TEST(RecordForms, ReadingFromAnObject) {
  struct Case {
    const char *label;
    const char *json;
    bool ok;
  };
  // Grantor cases.
  const Case grantor[] = {
      {"required only", R"({"id":"g","trust_id":"t","name":"n"})", true},
      {"no name", R"({"id":"g","trust_id":"t"})", false},
      {"null id", R"({"id":null,"trust_id":"t","name":"n"})", false},
      {"number for text", R"({"id":"g","trust_id":"t","name":"n","email":5})", false},
      {"unknown keys passed over", R"({"id":"g","trust_id":"t","name":"n","x":[1,{}]})", true},
      {"keys are case-sensitive", R"({"ID":"g","trust_id":"t","name":"n"})", false},
      {"not an object", R"(["g","t","n"])", false},
  };
  // Json::parse throws on malformed text, so an empty result here means that from_value refused
  // well-formed JSON.
  for (const auto &c : grantor)
    EXPECT_EQ(from_value<Grantor>(Json::parse(c.json)).has_value(), c.ok) << c.label;

  // An optional text given null is absent.
  auto g = from_value<Grantor>(Json::parse(R"({"id":"g","trust_id":"t","name":"n","city":null})"));
  // Stops the test when the read failed, since the next line dereferences the result.
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->city.has_value());

  // A trust protector's name is optional.
  auto p = from_value<TrustProtector>(Json::parse(R"({"id":"p","trust_id":"t"})"));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->name.has_value());

  // An asset's kind is read from asset_type only.
  auto a = from_value<Asset>(Json::parse(R"({"id":"a","trust_id":"t","name":"n","type":"car"})"));
  ASSERT_TRUE(a);
  // "type":"car" is passed over like any unknown key: the read succeeds and the kind stays unset.
  EXPECT_FALSE(a->asset_type.has_value());

  // Optional floats take integers; booleans only true or false.
  auto b = from_value<Beneficiary>(
      Json::parse(R"({"id":"b","trust_id":"t","name":"n","percentage":50,"is_primary":null})"));
  ASSERT_TRUE(b);
  // The integer 50 in the input is widened to 50.0, while the 1 given for is_primary below is not
  // converted to true and fails the read.
  EXPECT_EQ(*b->percentage, 50.0);
  EXPECT_FALSE(b->is_primary.has_value());
  EXPECT_FALSE(from_value<Beneficiary>(
      Json::parse(R"({"id":"b","trust_id":"t","name":"n","is_primary":1})")));

  // The version must be a JSON integer within signed 32 bits, -2147483648 to 2147483647, so the
  // cases sit on the limit or one step beyond it. 3.0 is refused although its value is whole,
  // because it parses as a float. None of the cases has a name, so a version can be read without
  // one, but not without created_at.
  const Case version[] = {
      {"integer", R"({"id":"v","grantor_id":"g","version":3,"created_at":"c"})", true},
      {"fraction", R"({"id":"v","grantor_id":"g","version":2.5,"created_at":"c"})", false},
      {"integral float", R"({"id":"v","grantor_id":"g","version":3.0,"created_at":"c"})", false},
      {"above 32 bits", R"({"id":"v","grantor_id":"g","version":2147483648,"created_at":"c"})",
       false},
      {"lowest", R"({"id":"v","grantor_id":"g","version":-2147483648,"created_at":"c"})", true},
      {"below 32 bits", R"({"id":"v","grantor_id":"g","version":-2147483649,"created_at":"c"})",
       false},
      {"no created_at", R"({"id":"v","grantor_id":"g","version":1})", false},
  };
  for (const auto &c : version)
    EXPECT_EQ(from_value<GrantorVersion>(Json::parse(c.json)).has_value(), c.ok) << c.label;
}

} // namespace
} // namespace vellacorde::commands
