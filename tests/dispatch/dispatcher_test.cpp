/*
 * Checks how a command's JSON arguments become typed values, which error text each misfit gives,
 * and in what order a command's refusals come. The first tests find a command in the table and
 * hand it to read_args directly, then compare the error or the values read back by position. Later
 * ones go through TestDb's call, where the reply is text and a refusal starts with "ERR: ". Error
 * texts are compared whole, so rewording a message means changing it here too. Tests share no
 * state: those that run commands make their own TestDb.
 */
#include <gtest/gtest.h>

#include <set>

#include "encryption/lock_state.hpp"
#include "dispatch/dispatcher.hpp"
#include "support_files/test_support.hpp"

namespace vellacorde {
namespace {

using dispatch::read_args;

// One row of the argument table. The arguments stay JSON text until the loop parses them, because
// the spelling matters: 5, 5.0 and 5e0 must reach read_args as the kinds the parser gives them.
struct ArgCase {
  const char *label;
  const char *command;
  const char *args_json;
  const char *error; // nullptr: reading succeeds
};

const std::string kPrefixGetTrust = "invalid args `id` for command `get_trust`: ";

// Absent and null differ by kind: for a required text or list null is a type mismatch, for an
// optional it counts as absent, and for a required JSON value it is a valid value, so that only a
// missing key is refused. Arguments that are not an object behave like an object without keys.
TEST(Dispatcher, ArgumentRules) {
  // The u32 rows sit on both edges of the range: 4294967295 is 2^32 - 1 and is read, 4294967296 is
  // one more and is refused. A wrong kind is an "invalid type", while an integer out of range is
  // an "invalid value". 5e0 is reported as `5.0`, so the message shows the parsed number and not
  // the caller's spelling.
  const ArgCase cases[] = {
      {"missing required text", "get_trust", "{}",
       "invalid args `id` for command `get_trust`: command get_trust missing required key id"},
      {"null for required text", "get_trust", R"({"id": null})",
       "invalid args `id` for command `get_trust`: invalid type: null, expected a string"},
      {"number for text", "get_trust", R"({"id": 7})",
       "invalid args `id` for command `get_trust`: invalid type: integer `7`, expected a string"},
      {"args not an object: required key counts as absent", "get_trust", "[1,2]",
       "invalid args `id` for command `get_trust`: command get_trust missing required key id"},
      {"case matters in keys", "get_trust", R"({"ID": "x"})",
       "invalid args `id` for command `get_trust`: command get_trust missing required key id"},
      {"extra members ignored", "get_trust", R"({"id": "x", "other": 1})", nullptr},
      {"null optional boolean is absent", "update_trust", R"({"id": "x", "isDraft": null})",
       nullptr},
      {"absent optional boolean", "update_trust", R"({"id": "x"})", nullptr},
      {"string for boolean", "update_trust", R"({"id": "x", "isDraft": "true"})",
       "invalid args `isDraft` for command `update_trust`: invalid type: string \"true\", "
       "expected a boolean"},
      {"u32 absent", "get_audit_logs", "{}", nullptr},
      {"u32 null", "get_audit_logs", R"({"limit": null})", nullptr},
      {"u32 max", "get_audit_logs", R"({"limit": 4294967295})", nullptr},
      {"u32 zero", "get_audit_logs", R"({"limit": 0})", nullptr},
      {"u32 fraction", "get_audit_logs", R"({"limit": 5.0})",
       "invalid args `limit` for command `get_audit_logs`: invalid type: floating point `5.0`, "
       "expected u32"},
      {"u32 exponent", "get_audit_logs", R"({"limit": 5e0})",
       "invalid args `limit` for command `get_audit_logs`: invalid type: floating point `5.0`, "
       "expected u32"},
      {"u32 negative", "get_audit_logs", R"({"limit": -1})",
       "invalid args `limit` for command `get_audit_logs`: invalid value: integer `-1`, expected "
       "u32"},
      {"u32 too large", "get_audit_logs", R"({"limit": 4294967296})",
       "invalid args `limit` for command `get_audit_logs`: invalid value: integer `4294967296`, "
       "expected u32"},
      {"u32 as string", "set_inactivity_timeout", R"({"minutes": "5"})",
       "invalid args `minutes` for command `set_inactivity_timeout`: invalid type: string \"5\", "
       "expected u32"},
      {"optionals of a non-object are absent", "get_audit_logs", "\"text\"", nullptr},
      {"json value null accepted", "create_entity",
       R"({"entityType": "grantor", "trustId": "t", "name": "n", "data": null})", nullptr},
      {"json value missing", "create_entity",
       R"({"entityType": "grantor", "trustId": "t", "name": "n"})",
       "invalid args `data` for command `create_entity`: command create_entity missing required "
       "key data"},
      {"empty text list", "set_asset_beneficiaries", R"({"assetId": "a", "beneficiaryIds": []})",
       nullptr},
      {"text list holding a number", "set_asset_beneficiaries",
       R"({"assetId": "a", "beneficiaryIds": ["b", 1]})",
       "invalid args `beneficiaryIds` for command `set_asset_beneficiaries`: invalid type: "
       "integer `1`, expected a string"},
      {"text list null is a mismatch", "set_asset_beneficiaries",
       R"({"assetId": "a", "beneficiaryIds": null})",
       "invalid args `beneficiaryIds` for command `set_asset_beneficiaries`: invalid type: null, "
       "expected a sequence"},
      {"first missing key only", "create_trust", "{}",
       "invalid args `name` for command `create_trust`: command create_trust missing required key "
       "name"},
      {"keys read in table order", "create_trust", R"({"name": 1})",
       "invalid args `name` for command `create_trust`: invalid type: integer `1`, expected a "
       "string"},
      {"optional list of texts absent", "generate_certificate", R"({"trustId": "t"})", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    const auto *command = dispatch::find_command(c.command);
    // The pointer is dereferenced next, so an unknown name has to stop the test here; the rows
    // after it are then not run.
    ASSERT_NE(command, nullptr);
    auto read = read_args(*command, Json::parse(c.args_json));
    if (c.error == nullptr) {
      // The streamed error is evaluated only when the expectation fails, which is the only time
      // the result holds one.
      EXPECT_TRUE(read.has_value()) << read.error();
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

// Values are fetched by the argument's position in the command's table entry, not by its key: for
// update_trust, 0 is id, 1 is name and 5 is isDraft. Reordering a table entry therefore shifts
// what these indexes return.
TEST(Dispatcher, ReadValuesKeepTheirKinds) {
  auto read = read_args(*dispatch::find_command("update_trust"),
                        Json::parse(R"({"id": "t1", "name": "N", "isDraft": false})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text(0), "t1");
  EXPECT_EQ(read->optional_text(1), "N");
  EXPECT_EQ(read->optional_text(2), std::nullopt);
  // A given false must not turn into absent: an empty optional compares unequal to false, so this
  // would fail if the two were merged.
  EXPECT_EQ(read->optional_boolean(5), false);

  auto data = read_args(*dispatch::find_command("create_entity"),
                        Json::parse(R"({"entityType": "a", "trustId": "t", "name": "n",
                                        "data": {"x": [1, 2.5]}})"));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->json(3), Json::parse(R"({"x": [1, 2.5]})"));
}

TEST(Dispatcher, UnsignedArgumentsAcceptSignedNonNegativeValues) {
  const auto *command = dispatch::find_command("get_audit_logs");
  // A Json made from a C++ int holds a signed integer, whereas parsing the text 3 gives an
  // unsigned one. Both forms have to be accepted, and the sign checked by value: 3 is read and -3
  // refused.
  auto read = read_args(*command, Json{{"limit", 3}});
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->optional_u32(1), 3u);
  EXPECT_FALSE(read_args(*command, Json{{"limit", -3}}));
}

TEST(Dispatcher, TableHasEveryCommandOnce) {
  const auto &table = dispatch::command_table();
  // The count is fixed on purpose of this check: adding or removing a command means updating it.
  EXPECT_EQ(table.size(), 73u);
  // insert reports false in second for a name already present, which is how a duplicate shows up.
  std::set<std::string_view> names;
  for (const auto &command : table)
    EXPECT_TRUE(names.insert(command.name).second) << command.name;
  for (auto no_db : {"ping", "check_lock_status", "set_export_reveal"}) {
    EXPECT_FALSE(dispatch::find_command(no_db)->takes_db) << no_db;
  }
  EXPECT_TRUE(dispatch::find_command("get_trusts")->takes_db);
}

TEST(Dispatcher, NamesMatchExactly) {
  testing::TestDb t;
  // The name comes back unchanged in the reply, with no trimming or case folding. For the empty
  // name the text therefore has two spaces in a row: "Command  not found".
  for (const char *name :
       {"Get_trusts", "get_trusts ", " ping", "PING", "", "plugin:dialog|open"}) {
    EXPECT_EQ(t.call(name), std::string("ERR: Command ") + name + " not found") << name;
  }
}

// With the key held the gate passes without the connection; then the arguments are read, a
// command's own checks run, and only then is the guard taken: each refusal before the guard
// wins over a connection poisoned by an earlier failure.
TEST(Dispatcher, RefusalsBeforeTheGuardWinOverAPoisonedConnection) {
  testing::TestDb t;
  encryption::DataKey key;
  key.bytes.fill(7);
  // Without a held key the gate would answer first, and the rows below would not reach the
  // argument checks.
  encryption::hold_data_key(t.session, key);
  t.poison();
  const std::string poisoned = std::string("ERR: ") + db::kPoisoned;
  struct Case {
    const char *command;
    Json args;
    std::string reply;
  };
  // Several commands appear twice, once with a bad argument and once with acceptable ones. The
  // first gets its own refusal and the second the poisoned reply, which proves the order. In the
  // UTF-8 rows, 0xff can never begin a sequence, hence "invalid" at index 0; 0xc3 begins a
  // two-byte sequence that the text cuts off after "C", hence "incomplete" from index 1.
  const Case cases[] = {
      {"get_trust", Json::object(),
       "ERR: invalid args `id` for command `get_trust`: command get_trust missing required key "
       "id"},
      {"get_trust", {{"id", "t1"}}, poisoned},
      {"create_trust",
       {{"name", "\xff"}, {"trustType", "living"}},
       "ERR: Invalid value for name: the text is not valid UTF-8 (invalid utf-8 sequence of 1 "
       "bytes from index 0)"},
      {"create_trust", {{"name", "Family"}, {"trustType", "living"}}, poisoned},
      {"update_trust",
       {{"id", "t1"}, {"state", "C\xc3"}},
       "ERR: Invalid value for state: the text is not valid UTF-8 (incomplete utf-8 byte "
       "sequence from index 1)"},
      {"set_passphrase",
       {{"passphrase", "short"}},
       "ERR: Passphrase must be at least 8 characters"},
      {"change_passphrase",
       {{"currentPassphrase", "x"}, {"newPassphrase", "short"}},
       "ERR: Passphrase must be at least 8 characters"},
      {"change_passphrase",
       {{"currentPassphrase", "x"}, {"newPassphrase", "Long-enough-1"}},
       poisoned},
      {"reset_passphrase_with_recovery",
       {{"recoveryCode", "A"}, {"newPassphrase", "short"}},
       "ERR: Passphrase must be at least 8 characters"},
      {"import_template_update",
       {{"jsonContent", "[{}]"}},
       "ERR: Invalid template update: template at index 0: `id` is missing"},
      {"import_template_update", {{"jsonContent", "[]"}}, poisoned},
      {"ping", Json::object(), "\"pong\""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(t.call(c.command, c.args), c.reply) << c.command << " " << c.args.dump();
  }
  // lock_app locks the session before it takes the guard, so that it locks even when the flag
  // cannot be stored.
  EXPECT_EQ(t.call("lock_app"), poisoned);
  // This command takes no database, so it can still answer here; true shows that the session was
  // locked although lock_app itself replied with an error.
  EXPECT_EQ(t.call("check_lock_status"), "true");
  t.reopen();
}

TEST(Dispatcher, PingAnswersPongWhateverItsArguments) {
  testing::TestDb t;
  for (const char *args : {"{}", "null", R"({"a": 1})", "[]"}) {
    EXPECT_EQ(t.call("ping", Json::parse(args)), "\"pong\"") << args;
  }
  // ping needs no database at all.
  auto reply = dispatch::dispatch_or_reject(nullptr, t.session, "ping", Json::object());
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "\"pong\"");
}

// A JSON argument nested too deep for the commands (which copy and write it) is refused as an
// argument error, before the command runs; one at the limit goes through.
TEST(Dispatcher, DeeplyNestedJsonArgumentsAreRefused) {
  testing::TestDb t;
  const std::string trust =
      t.call_json("create_trust", {{"name", "T"}, {"trustType", "living"}})["id"];
  // Builds arrays inside arrays with a loop, starting from one empty array and wrapping it depth -
  // 1 times: nested(1) is [] and nested(3) is [[[]]]. The inner value is moved at each step, since
  // copying it would walk all the levels built so far.
  auto nested = [](int depth) {
    Json value = Json::array();
    for (int i = 1; i < depth; ++i) {
      Json outer = Json::array();
      outer.push_back(std::move(value));
      value = std::move(outer);
    }
    return value;
  };
  // Puts the nested value under data, which adds one level to its depth, and returns the reply
  // text.
  auto create = [&](Json notes) {
    Json data = Json::object();
    data["notes"] = std::move(notes);
    return t.call("create_entity", {{"entityType", "beneficiary"},
                                    {"trustId", trust},
                                    {"name", "B"},
                                    {"data", std::move(data)}});
  };
  EXPECT_EQ(create(nested(200000)), "ERR: invalid args `data` for command `create_entity`: nested "
                                    "deeper than 512 levels");
  // 512 arrays plus the data object around them make 513 levels, one too many; 511 arrays make
  // exactly 512 and pass.
  EXPECT_EQ(create(nested(512)), "ERR: invalid args `data` for command `create_entity`: nested "
                                 "deeper than 512 levels");
  // Counting rows shows that the two refused calls stored nothing, beyond having replied with an
  // error.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM beneficiaries"), 0);
  // `data` itself is the first level.
  EXPECT_EQ(create(nested(511)).rfind("ERR: ", 0), std::string::npos);
  // One row in total: the accepted call stored its beneficiary.
  EXPECT_EQ(t.scalar("SELECT COUNT(*) FROM beneficiaries"), 1);
}

} // namespace
} // namespace vellacorde
